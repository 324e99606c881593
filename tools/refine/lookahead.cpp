// Targets of a position better than the net's own value: the one-ply lookahead and truncated rollouts.
#include "tools/refine/lookahead.h"

#include "engine/neural_net.h"
#include "tools/endgame/race_rollout.h"

namespace BG {
namespace {

// The evaluator's probabilities of pos after the side on roll plays d1-d2, from that side's view.
void AfterBestMove(CubelessEvaluator& evaluator, Position& pos, int d1, int d2, Probabilities& p) {
  PlayBestMove(evaluator, pos, d1, d2);
  evaluator.Evaluate(pos, p);  // the opponent is on roll now
  FlipProbabilities(p);
}

}  // namespace

void LookaheadTarget(CubelessEvaluator& evaluator, const Position& pos, Probabilities& result) {
  double acc[kOutputs] = {};
  for (int d1 = 1; d1 <= 6; ++d1)
    for (int d2 = d1; d2 <= 6; ++d2) {
      Position after = pos;
      Probabilities p;
      AfterBestMove(evaluator, after, d1, d2, p);
      const double w = d1 == d2 ? 1.0 : 2.0;
      for (unsigned k = 0; k < kOutputs; ++k) acc[k] += w * p.p[k];
    }
  for (unsigned k = 0; k < kOutputs; ++k) result.p[k] = static_cast<float>(acc[k] / 36.0);
}

void RolloutTarget(CubelessEvaluator& evaluator, const Position& start, int trials, int plies, std::mt19937_64& rng,
                   Probabilities& result) {
  double acc[kOutputs] = {};
  for (int t = 0; t < trials; ++t) {
    Position pos = start;
    int d1 = t % 6 + 1, d2 = (t / 6) % 6 + 1;
    Probabilities p{};
    bool rootMoved = false;  // whether the last mover is the side on roll at the start
    for (int ply = 0; ply < plies; ++ply) {
      if (ply > 0) {
        d1 = static_cast<int>(rng() % 6) + 1;
        d2 = static_cast<int>(rng() % 6) + 1;
      }
      PlayBestMove(evaluator, pos, d1, d2);
      rootMoved = !rootMoved;
      if (CheckersInPlay(pos.board[0]) == 0) break;  // the mover has won: valued below as a finished game
    }
    evaluator.Evaluate(pos, p);  // the view of the side on roll, the other one than the last mover
    if (rootMoved) FlipProbabilities(p);
    for (unsigned k = 0; k < kOutputs; ++k) acc[k] += p.p[k];
  }
  for (unsigned k = 0; k < kOutputs; ++k) result.p[k] = static_cast<float>(acc[k] / trials);
}

}  // namespace BG
