// Tests of the one-ply move search and the noisy evaluator.
#include "engine/plied_best_move.h"

#include "engine/eval_context.h"
#include "engine/noisy_cubeless.h"
#include "engine/random.h"

#include <gtest/gtest.h>

#include <cstring>

namespace BG {
namespace {

// Every position is worth the same: ties everywhere.
class FlatEvaluator : public Evaluator {
 public:
  void Evaluate(const Position&, Probabilities& probs) override { probs = Probabilities{{0.5f, 0, 0, 0, 0}}; }
};

class Collect : public MoveGenerator {
 public:
  void OnMove(const Position& after, const GeneratorMove& move) override {
    last = after;
    lastMove = move;
  }
  Position last{};
  GeneratorMove lastMove{};
};

Position Start() {
  return StartingPosition();
}

TEST(PliedBestMove, EqualEquityGoesToTheLaterMove) {
  FlatEvaluator flat;
  const MatchState money;
  Position pos = Start();
  GeneratorMove best;
  ASSERT_EQ(FindBestMoveWith(flat, money, best, 3, 1, pos), 16);
  Collect all;
  all.Generate(Start(), 3, 1);
  EXPECT_EQ(0, std::memcmp(&best, &all.lastMove, sizeof(best)));
  Position expected;
  CopyPosition(expected, all.last);
  EXPECT_EQ(0, std::memcmp(&pos, &expected, sizeof(pos)));
}

TEST(PliedBestMove, NoLegalMoveSwapsTheHalves) {
  Position pos{};
  pos.board[1][24] = 1;
  pos.board[1][5] = 14;
  for (int i = 0; i < 6; ++i) pos.board[0][i] = 2;  // the other side has closed its home board
  const Position before = pos;
  EvalContext context;
  GeneratorMove best;
  EXPECT_EQ(FindBestMove(context, best, 6, 5, pos, 0.0f), 0);
  EXPECT_EQ(best.step[0][0], -1);
  Position swapped;
  CopyPosition(swapped, before);
  EXPECT_EQ(0, std::memcmp(&pos, &swapped, sizeof(pos)));
}

TEST(PliedBestMove, AdvancedTakesTheWinningBearOff) {
  // Two checkers left on the ace point: any 2+ roll bears both off and wins.
  Position pos{};
  pos.board[1][0] = 2;
  pos.board[0][12] = 15;
  EvalContext context;
  GeneratorMove best;
  ASSERT_GT(FindBestMove(context, best, 6, 5, pos, 0.0f), 0);
  EXPECT_EQ(CheckersInPlay(pos.board[0]), 0);
}

TEST(NoisyCubeless, NoiseClampsAndCaches) {
  NoisyCubeless noisy;
  Random();  // the first call seeds from the clock; seed explicitly after it
  SeedRandom(4357u);
  const float g1 = noisy.Gaussian(1.0f);
  EXPECT_TRUE(noisy.HasCachedGaussian());
  noisy.SetNoise(0.0f);  // the current deviation: the cached value stays
  EXPECT_TRUE(noisy.HasCachedGaussian());
  noisy.SetNoise(0.3f);
  EXPECT_FALSE(noisy.HasCachedGaussian());
  // Same seed, same first value.
  SeedRandom(4357u);
  NoisyCubeless again;
  EXPECT_EQ(again.Gaussian(1.0f), g1);
  // Noise of 0 leaves the evaluation as the base evaluator's.
  CubelessEvaluator base;
  NoisyCubeless quiet;
  Probabilities a, b;
  base.Evaluate(Start(), a);
  quiet.Evaluate(Start(), b);
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));
  // With a big deviation the winning chance is clamped into [0, 1].
  NoisyCubeless wild;
  wild.SetNoise(1.0e6f);
  for (int i = 0; i < 20; ++i) {
    Probabilities p;
    wild.Evaluate(Start(), p);
    EXPECT_TRUE(p.p[kWin] == 0.0f || p.p[kWin] == 1.0f);
  }
}

}  // namespace
}  // namespace BG
