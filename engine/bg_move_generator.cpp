// BGBrain::CBGMoveGenerator: the rules object's listing of every legal move in board slots.
#include "engine/bg_move_generator.h"

#include "engine/board_encoding.h"

namespace BGBrain {

// Turns a board position into the generator's form, runs the generator and converts its results to
// board slots. Doubles come back through m_moves, which OnMove fills, while other rolls are read
// as indexed records once GenerateSingles has returned their count.
void CBGMoveGenerator::OnMove(const BG::Position&, const BG::GeneratorMove& move) {
  m_moves.push_back(move);
}

void CBGMoveGenerator::GetLegalMoves(const CBoard& board, int first, int second, int side,
                                     std::vector<CMove>& out) {
  // The generator object is reused between calls, so moves left from an earlier double would be
  // listed again.
  m_moves.clear();
  out.clear();
  BG::Position pos;
  BG::EncodeBoard(board, pos, side);
  BG::WorkArray w;
  BG::MoveGenerator::BuildWorkArray(pos, w);
  if (first == second) {
    if (GenerateDoubles(w, first) == 0) return;
    for (const BG::GeneratorMove& m : m_moves) {
      CMove move;
      BG::ConvertMove(side, move, m);
      out.push_back(move);
    }
    return;
  }
  const int count = GenerateSingles(w, first, second);
  for (int i = 0; i < count; ++i) {
    CMove move;
    BG::ConvertMoveRecord(side, move, GetRecord(i));
    out.push_back(move);
  }
}

}  // namespace BGBrain
