// Targets of a position better than the net's own value: the one-ply lookahead and truncated rollouts.
#pragma once

#include "engine/evaluator.h"
#include "engine/position.h"

#include <random>

namespace BG {

// The mean over the 21 rolls (doubles 1/36, others 2/36) of the evaluator's
// probabilities after the side on roll's best move (one ply, money equity),
// from the view of the side on roll. A roll without a legal move passes.
void LookaheadTarget(CubelessEvaluator& evaluator, const Position& pos, Probabilities& result);

// The mean of `trials` games from the position, each played `plies` moves
// deep with the best moves and then valued by the evaluator (a finished game
// by its result), from the view of the side on roll. Trial t starts with the
// (t mod 36)-th ordered first roll, so each first roll comes up equally often;
// later dice come from rng. With one ply and 36 trials this is the lookahead.
void RolloutTarget(CubelessEvaluator& evaluator, const Position& pos, int trials, int plies, std::mt19937_64& rng,
                   Probabilities& result);

}  // namespace BG
