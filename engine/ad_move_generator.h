// BGBrain::CADMoveGenerator: the variant listing generator, which lists no moves.
#pragma once

#include "engine/bg_move_generator.h"

namespace BGBrain {

class CADMoveGenerator : public CBGMoveGenerator {
 public:
  // Leaves `out` as it was.
  void GetLegalMoves(const CBoard& board, int first, int second, int side,
                     std::vector<CMove>& out) override;
};

}  // namespace BGBrain
