// The computer opponent's answers for a board: its move and its cube decisions.
#pragma once

#include "engine/move.h"

class CBoard;

namespace BG {

// The move the computer chooses for the side with the dice in the order given: skill 0 plays
// with the beginner's noise (deviation 0.3), any other skill without. Every step empty when
// there is no legal move.
void ChooseMove(CMove& out, const CBoard& board, int first, int second, int side, int skill);
// Whether the side, on roll, wants to double now.
bool WantsToDouble(const CBoard& board, int side);
// Whether the side takes a double offered to it (the side is put in the on-roll half).
bool WantsToTake(const CBoard& board, int side);

}  // namespace BG
