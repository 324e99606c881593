// BGBrain::CADMoveGenerator: the variant listing generator, which lists no moves.
#include "engine/ad_move_generator.h"

namespace BGBrain {

void CADMoveGenerator::GetLegalMoves(const CBoard&, int, int, int, std::vector<CMove>&) {}

}  // namespace BGBrain
