// BGBrain::CBGMoveGenerator: the rules object's listing of every legal move in board slots.
#pragma once

#include "engine/move.h"
#include "engine/move_generator.h"

#include <vector>

class CBoard;

namespace BGBrain {

class CBGMoveGenerator : public BG::MoveGenerator {
 public:
  // Appends the move to the generator's own list; the position is not used.
  void OnMove(const BG::Position& after, const BG::GeneratorMove& move) override;
  // Empties `out` and fills it with every legal move of the side for (first, second) as CMoves
  // (the bar written -1 for side 1 and 24 for side 0), in the generator's order.
  virtual void GetLegalMoves(const CBoard& board, int first, int second, int side,
                             std::vector<CMove>& out);

 protected:
  std::vector<BG::GeneratorMove> m_moves;
};

}  // namespace BGBrain
