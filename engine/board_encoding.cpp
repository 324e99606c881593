// Conversions between the board's coordinates and the computer opponent's formats.
#include "engine/board_encoding.h"

#include "engine/board.h"

#include <cstdlib>

namespace BG {

// Translates between the board's fixed slots and the generator's numbering, which counts from the
// mover's own end. EncodeBoard carries a position over, and the two move converters bring
// generated moves back through the shared ConvertStep.
void EncodeBoard(const CBoard& board, Position& pos, int side) {
  const bool userOnRoll = side == kSideUser;
  int32_t* user = pos.board[userOnRoll ? kOnRoll : kNotOnRoll];
  int32_t* opponent = pos.board[userOnRoll ? kNotOnRoll : kOnRoll];
  for (int i = 0; i < 24; ++i) {
    // Index i holds checkers i + 1 pips from bearing off, so side 1's slot 23 and side 0's slot 0
    // both land in index 0.
    user[i] = board.GetCheckers(23 - i, kSideUser);
    opponent[i] = board.GetCheckers(i, kSideOpponent);
  }
  user[kBarIndex] = board.GetCheckers(kSlotBar, kSideUser);
  opponent[kBarIndex] = board.GetCheckers(kSlotBar, kSideOpponent);
}

static void ConvertStep(int side, int from, int to, CMove::Step& out) {
  if (side != 0) {
    out.from = 24 - from;  // the bar, 25, becomes -1
    // Zero is tested first because 24 - 0 would give the bar. The sign is dropped: 13 to -7
    // becomes slot 11 to 17.
    out.to = to == 0 ? kSlotOff : 24 - std::abs(to);
  } else {
    out.from = from - 1;  // the bar becomes 24
    out.to = to == 0 ? kSlotOff : std::abs(to) - 1;
  }
}

void ConvertMove(int side, CMove& out, const GeneratorMove& move) {
  out.Clear();
  for (int i = 0; i < CMove::kSteps; ++i) {
    if (move.step[i][0] <= 0) break;
    ConvertStep(side, move.step[i][0], move.step[i][1], out.steps[i]);
  }
}

void ConvertMoveRecord(int side, CMove& out, const MoveRecord& record) {
  out.Clear();
  for (int i = 0; i < CMove::kSteps; ++i) {
    if (record.from[i] == 0) break;
    ConvertStep(side, record.from[i], record.to[i], out.steps[i]);
  }
}

}  // namespace BG
