// Race positions from self-play and their rolled-out results.
#include "tools/endgame/race_rollout.h"

#include "engine/plied_best_move.h"
#include "tools/pubeval/benchmark_game.h"

#include <cstring>

namespace BG {

void PlayBestMove(CubelessEvaluator& evaluator, Position& pos, int d1, int d2) {
  static const MatchState money;
  GeneratorMove best;
  FindBestMoveWith(evaluator, money, best, d1, d2, pos);
}

void RolloutRace(const Position& start, CubelessEvaluator& evaluator, const BearoffTable* exact,
                 const OneSidedBearoff* oneSided, int games, std::mt19937_64& rng, Probabilities& result) {
  double acc[5] = {};
  for (int g = 0; g < games; ++g) {
    Position pos = start;
    int d1 = g % 6 + 1, d2 = (g / 6) % 6 + 1;
    // After each move the mover is in the first half; `rootMoved` tells
    // whether that mover is the side on roll of the start position.
    bool rootMoved = false;
    Probabilities p{};
    for (int turn = 0; turn < 10000; ++turn) {
      if (turn > 0) {
        d1 = static_cast<int>(rng() % 6) + 1;
        d2 = static_cast<int>(rng() % 6) + 1;
      }
      PlayBestMove(evaluator, pos, d1, d2);
      rootMoved = !rootMoved;
      if (CheckersInPlay(pos.board[0]) == 0) {
        // The mover has won.
        const int points = GamePoints(pos);
        std::memset(p.p, 0, sizeof(p.p));
        p.p[kWin] = 1.0f;
        if (points >= 2) p.p[kWinGammon] = 1.0f;
        if (points >= 3) p.p[kWinBackgammon] = 1.0f;
        break;
      }
      if (ClassifyPosition(pos) == Bearoff) {
        // Valued for the side now on roll, turned to the mover's view.
        float win = 0;
        if (exact && exact->IsComputed() && exact->Lookup(pos, &win)) {
          std::memset(p.p, 0, sizeof(p.p));
          p.p[kWin] = win;
        } else if (exact && oneSided && exact->IsComputed()) {
          BearoffTarget(pos, *exact, *oneSided, p);
        } else {
          evaluator.Evaluate(pos, p);
        }
        FlipProbabilities(p);
        break;
      }
    }
    // p is from the view of the last mover.
    if (!rootMoved) FlipProbabilities(p);
    for (int k = 0; k < 5; ++k) acc[k] += p.p[k];
  }
  for (int k = 0; k < 5; ++k) result.p[k] = static_cast<float>(acc[k] / games);
}

}  // namespace BG
