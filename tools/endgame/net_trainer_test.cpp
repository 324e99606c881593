// Tests of the trainer's gradient through the engine's table sigmoid and of its per-sample weights.
#include "tools/endgame/net_trainer.h"

#include "engine/encoders.h"
#include "tools/endgame/bearoff_table.h"
#include "tools/endgame/net_file.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace BG;

TEST(NetTrainer, SlopeRatioGivesTheTableSigmoidsDerivative) {
  // Points inside table steps (away from the kinks at multiples of 0.1), both
  // signs, small and large |x| (negative ones kept where a float near 1 still
  // resolves the difference quotient).
  const struct {
    float x;
  } cases[] = {{0.03f}, {-0.05f}, {0.47f}, {-0.97f}, {1.26f}, {-2.05f}, {3.91f}, {-4.65f}, {7.33f}, {9.85f}, {-3.35f}};
  const float h = 0.004f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const double numeric = (static_cast<double>(Sigmoid(c.x - h)) - Sigmoid(c.x + h)) / (2.0 * h);
    const double s = Sigmoid(c.x);
    const double predicted = s * (1.0 - s) * TableSigmoidSlopeRatio(c.x);
    EXPECT_NEAR(predicted / numeric, 1.0, 2e-3);
  }
  // Saturated: the engine's sigmoid is flat there.
  for (float x : {10.0f, -10.5f, 40.0f}) EXPECT_EQ(TableSigmoidSlopeRatio(x), 0.0f) << x;
}

// Exact results of a spread of table positions (every stepA-th by stepB-th board).
std::vector<TrainingSample> TableSamples(int stepA, int stepB) {
  BearoffTable table;
  table.Compute(2);
  const HomeIndexer& ix = table.GetIndexer();
  std::vector<TrainingSample> out;
  for (int a = 1; a < ix.GetCount(); a += stepA) {
    for (int b = 1; b < ix.GetCount(); b += stepB) {
      Position pos{};
      const HomeCounts ca = ix.Unrank(a), cb = ix.Unrank(b);
      for (int i = 0; i < kHomePoints; ++i) {
        pos.board[kOnRoll][i] = ca[i];
        pos.board[kNotOnRoll][i] = cb[i];
      }
      Probabilities p{};
      p.p[kWin] = table.GetWin(a, b);
      out.push_back(MakeSample(pos, p));
    }
  }
  return out;
}

TEST(NetTrainer, SamplesOfWeightZeroDoNotPullTheNet) {
  const std::vector<TrainingSample> truth = TableSamples(97, 89);
  std::vector<TrainingSample> samples;
  std::vector<float> weights;
  for (TrainingSample s : truth) {
    samples.push_back(s);
    weights.push_back(1.0f);
    // The same position with the opposite result, to be ignored.
    s.target[kWin] = 1.0f - s.target[kWin];
    samples.push_back(s);
    weights.push_back(0.0f);
  }
  for (TrainerLoss loss : {TrainerLoss::kCrossEntropy, TrainerLoss::kAbsolute}) {
    SCOPED_TRACE(static_cast<int>(loss));
    NeuralNet net;
    RandomNet(net, kBearoffInputs, 3);
    TrainerSettings s;
    s.epochs = 120;
    s.batch = 16;
    s.threads = 2;
    s.rate = 0.003f;
    s.finalRate = 0.0003f;
    s.loss = loss;
    NetTrainer trainer(net, EncodeBearoffInputs, s);
    trainer.Train(samples, [](int, double) { return true; }, &weights);
    EXPECT_LT(MeanAbsoluteWinError(net, EncodeBearoffInputs, truth, 2), 0.05);
  }
}

}  // namespace
