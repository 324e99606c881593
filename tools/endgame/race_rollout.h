// Race positions from self-play and their rolled-out results.
#pragma once

#include "engine/evaluator.h"
#include "engine/position.h"
#include "tools/endgame/bearoff_table.h"
#include "tools/endgame/one_sided_bearoff.h"

#include <cstdint>
#include <random>

namespace BG {

// Plays `games` games of one position (side on roll in the second half) to
// the end or until the bear-off class is reached, which is valued by the
// exact table where it reaches, then by the one-sided estimates
// (BearoffTarget), then by the evaluator (either may be null).
// Game g starts with the g-th of the 36 ordered first rolls (so each roll
// comes up equally often), later dice come from rng. Writes the mean of the
// five probabilities of the side on roll.
void RolloutRace(const Position& pos, CubelessEvaluator& evaluator, const BearoffTable* exact,
                 const OneSidedBearoff* oneSided, int games, std::mt19937_64& rng, Probabilities& result);

// Plays one self-play game from the start with the evaluator and calls
// take(position) for each position of class Race with the side on roll to
// move (second half), before its move, with probability `share`.
template <typename Take>
void SelfPlayRaces(CubelessEvaluator& evaluator, std::mt19937_64& rng, double share, Take&& take);

// Moves the side on roll with the dice (one ply, money equity): the advanced level's move choice.
void PlayBestMove(CubelessEvaluator& evaluator, Position& pos, int d1, int d2);

}  // namespace BG

#include "tools/endgame/race_rollout_impl.h"
