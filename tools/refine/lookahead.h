// Targets of a position better than the net's own value: one- and two-ply lookahead and truncated rollouts.
#pragma once

#include "engine/evaluator.h"
#include "engine/position.h"

#include <random>
#include <vector>

namespace BG {

// The mean over the 21 rolls (doubles 1/36, others 2/36) of the evaluator's
// probabilities after the side on roll's best move (one ply, money equity),
// from the view of the side on roll. A roll without a legal move passes.
void LookaheadTarget(CubelessEvaluator& evaluator, const Position& pos, Probabilities& result);

// The mean over the 21 rolls of the one-ply lookahead (above) of the position
// after the side on roll's best move, from the view of the side on roll. The
// best move is the one of the `candidates` best by the evaluator (one ply)
// whose lookahead is best; with one candidate it is the advanced level's move.
void TwoPlyTarget(CubelessEvaluator& evaluator, const Position& pos, int candidates, Probabilities& result);

// The money equity (cubeless) of probabilities, as the move search weighs them.
float CubelessEquity(const Probabilities& p);

// Every distinct result of the legal moves for the dice (opponent on roll),
// each with the evaluator's probabilities from the mover's view, best first.
// Without a legal move: empty.
struct MoveChoice {
  Position after;
  Probabilities value;
  float equity;
};
std::vector<MoveChoice> RankedMoves(CubelessEvaluator& evaluator, const Position& pos, int d1, int d2);

// The one-ply lookahead of a position after a move (opponent on roll), from the mover's view.
void LookaheadAfterMove(CubelessEvaluator& evaluator, const Position& after, Probabilities& result);

// The mean of `trials` games from the position, each played `plies` moves
// deep with the best moves and then valued by the evaluator (a finished game
// by its result), from the view of the side on roll. Trial t starts with the
// (t mod 36)-th ordered first roll, so each first roll comes up equally often;
// later dice come from rng. With one ply and 36 trials this is the lookahead.
void RolloutTarget(CubelessEvaluator& evaluator, const Position& pos, int trials, int plies, std::mt19937_64& rng,
                   Probabilities& result);

}  // namespace BG
