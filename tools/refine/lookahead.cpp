// Targets of a position better than the net's own value: one- and two-ply lookahead and truncated rollouts.
#include "tools/refine/lookahead.h"

#include "engine/move_generator.h"
#include "engine/neural_net.h"
#include "tools/endgame/race_rollout.h"

#include <algorithm>

namespace BG {
namespace {

// The evaluator's probabilities of pos after the side on roll plays d1-d2, from that side's view.
void AfterBestMove(CubelessEvaluator& evaluator, Position& pos, int d1, int d2, Probabilities& p) {
  PlayBestMove(evaluator, pos, d1, d2);
  evaluator.Evaluate(pos, p);  // the opponent is on roll now
  FlipProbabilities(p);
}

// Collects the position after each legal move, opponent on roll.
class ResultLister : public MoveGenerator {
 public:
  void OnMove(const Position& after, const GeneratorMove&) override {
    Position swapped;
    CopyPosition(swapped, after);
    m_after.push_back(swapped);
  }
  std::vector<Position> m_after;
};

}  // namespace

float CubelessEquity(const Probabilities& p) {
  static const MatchState money;
  return MoneyEquity(money, p, 0);
}

std::vector<MoveChoice> RankedMoves(CubelessEvaluator& evaluator, const Position& pos, int d1, int d2) {
  ResultLister lister;
  lister.Generate(pos, d1, d2);
  std::vector<MoveChoice> moves;
  moves.reserve(lister.m_after.size());
  for (const Position& after : lister.m_after) {
    MoveChoice m{after, {}, 0};
    evaluator.Evaluate(after, m.value);
    FlipProbabilities(m.value);
    m.equity = CubelessEquity(m.value);
    moves.push_back(m);
  }
  std::stable_sort(moves.begin(), moves.end(),
                   [](const MoveChoice& a, const MoveChoice& b) { return a.equity > b.equity; });
  return moves;
}

void LookaheadAfterMove(CubelessEvaluator& evaluator, const Position& after, Probabilities& result) {
  if (CheckersInPlay(after.board[kNotOnRoll]) == 0) {
    evaluator.Evaluate(after, result);  // the mover has won: the result itself
  } else {
    LookaheadTarget(evaluator, after, result);
  }
  FlipProbabilities(result);
}

void TwoPlyTarget(CubelessEvaluator& evaluator, const Position& pos, int candidates, Probabilities& result) {
  double acc[kOutputs] = {};
  for (int d1 = 1; d1 <= 6; ++d1)
    for (int d2 = d1; d2 <= 6; ++d2) {
      Probabilities best{};
      std::vector<MoveChoice> moves;
      if (candidates > 1) moves = RankedMoves(evaluator, pos, d1, d2);
      if (moves.empty()) {
        Position after = pos;
        PlayBestMove(evaluator, after, d1, d2);  // halves swapped when no move is legal
        LookaheadAfterMove(evaluator, after, best);
      } else {
        float bestEquity = -99.0f;
        const size_t n = std::min(moves.size(), static_cast<size_t>(candidates));
        for (size_t i = 0; i < n; ++i) {
          Probabilities p;
          LookaheadAfterMove(evaluator, moves[i].after, p);
          const float e = CubelessEquity(p);
          if (e > bestEquity) {
            bestEquity = e;
            best = p;
          }
        }
      }
      const double w = d1 == d2 ? 1.0 : 2.0;
      for (unsigned k = 0; k < kOutputs; ++k) acc[k] += w * best.p[k];
    }
  for (unsigned k = 0; k < kOutputs; ++k) result.p[k] = static_cast<float>(acc[k] / 36.0);
}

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
