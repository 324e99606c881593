// The computer opponent's answers for a board: its move and its cube decisions.
#include "engine/opponent.h"

#include "engine/board_encoding.h"
#include "engine/eval_context.h"
#include "engine/plied_best_move.h"

namespace BG {

// Each answer encodes the board for the asking side and puts the position to a new EvalContext, so
// no context is carried from one call to the next.
void ChooseMove(CMove& out, const CBoard& board, int first, int second, int side, int skill) {
  Position pos;
  EncodeBoard(board, pos, side);
  EvalContext context;
  GeneratorMove best;
  const float noise = skill != 0 ? 0.0f : 0.3f;
  // Zero means no move was found, so out is cleared and best is not converted.
  if (FindBestMove(context, best, first, second, pos, noise) == 0) {
    out.Clear();
    return;
  }
  ConvertMove(side, out, best);
}

bool WantsToDouble(const CBoard& board, int side) {
  Position pos;
  EncodeBoard(board, pos, side);
  EvalContext context;
  return context.ShouldDouble(pos);
}

bool WantsToTake(const CBoard& board, int side) {
  Position pos;
  EncodeBoard(board, pos, side);
  EvalContext context;
  return context.ShouldTake(pos);
}

}  // namespace BG
