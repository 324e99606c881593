// Pubeval: the public linear benchmark evaluator, as a move chooser for tools.
#pragma once

#include "engine/move_generator.h"
#include "engine/position.h"

namespace BG {

// Score of the position after a move, seen by the side that has just moved
// (its checkers in the second half). race: the position before the move had
// no contact.
float PubevalScore(const Position& after, bool race);

// Chooses pubeval's move for the side on roll (second half); the position is
// replaced by the one after the move with the opponent on roll (halves
// swapped, also when no move exists). Returns the number of legal moves.
int PubevalMove(Position& pos, int die1, int die2);

}  // namespace BG
