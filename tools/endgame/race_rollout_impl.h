// Template part of race_rollout.h.
#pragma once

#include "tools/pubeval/benchmark_game.h"

namespace BG {

// Plays a single game from StartingPosition, passing fresh dice to PlayBestMove each turn. The
// coin is drawn only at Race positions, before the dice. Class Bearoff, an empty board[0] or 10000
// turns end it.
template <typename Take>
void SelfPlayRaces(CubelessEvaluator& evaluator, std::mt19937_64& rng, double share, Take&& take) {
  Position pos = StartingPosition();
  std::uniform_real_distribution<double> coin(0.0, 1.0);
  for (int turn = 0; turn < 10000; ++turn) {
    if (ClassifyPosition(pos) == Race && coin(rng) < share) take(pos);
    const int d1 = static_cast<int>(rng() % 6) + 1, d2 = static_cast<int>(rng() % 6) + 1;
    PlayBestMove(evaluator, pos, d1, d2);
    if (CheckersInPlay(pos.board[0]) == 0 || ClassifyPosition(pos) == Bearoff) return;
  }
}

}  // namespace BG
