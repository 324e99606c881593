// Conversions between the board's coordinates and the computer opponent's formats.
#pragma once

#include "engine/move.h"
#include "engine/move_generator.h"
#include "engine/position.h"

class CBoard;

namespace BG {

// The opponent's position of the board with `side` on roll (second half): side 1 reads its slot
// 23 - i into index i, side 0 its slot i; the bar is index 24.
void EncodeBoard(const CBoard& board, Position& pos, int side);

// A generator move (points of the mover) as a CMove of the side: side 1 (any non-zero value)
// maps point p to slot 24 - p and the bar to -1, side 0 maps p to p - 1 and the bar to 24; a
// destination of 0 is 26 (borne off). Conversion stops at a from of 0 or below.
void ConvertMove(int side, CMove& out, const GeneratorMove& move);
// The same for a generator record (stops at a from of 0); hit marks are dropped.
void ConvertMoveRecord(int side, CMove& out, const MoveRecord& record);

}  // namespace BG
