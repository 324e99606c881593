// Tests of the single-net files, the combined weights file and the supervised trainer.
#include "tools/endgame/net_file.h"

#include "engine/encoders.h"
#include "tools/endgame/bearoff_table.h"
#include "tools/endgame/net_trainer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace BG;

// Writes randomly filled nets to disk and compares what is read back, then trains a random net on
// exact bear-off results and measures its error before and after. Paths come from TempPath, which
// uses the directory in BACKGAMMON_HOME, or the working directory when that is unset, and creates
// it so a save does not fail for want of it. File names are fixed, so two runs sharing a directory
// would disturb each other. The file tests delete their files at the end; a failing ASSERT returns
// earlier and leaves them behind.
std::string TempPath(const char* name) {
  const char* home = std::getenv("BACKGAMMON_HOME");
  const std::string dir = home ? home : ".";
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}

TEST(NetFile, SingleNetRoundTripsAndRefusesOtherShapes) {
  NeuralNet net;
  RandomNet(net, kRaceInputs, 4);
  const std::string path = TempPath("race-test.net");
  ASSERT_TRUE(SaveSingleNet(path, net));
  NeuralNet loaded;
  ASSERT_TRUE(LoadSingleNet(path, kRaceInputs, loaded));
  EXPECT_EQ(loaded.HiddenWeights(), net.HiddenWeights());
  EXPECT_EQ(loaded.OutputWeights(), net.OutputWeights());
  EXPECT_EQ(loaded.OutputBiases(), net.OutputBiases());
  NeuralNet other;
  EXPECT_FALSE(LoadSingleNet(path, kBearoffInputs, other));  // a race net is no bear-off net
  EXPECT_FALSE(LoadSingleNet(TempPath("missing.net"), kRaceInputs, other));
  std::remove(path.c_str());
}

TEST(NetFile, CombineReplacesOnlyTheRaceAndBearoffNets) {
  NeuralNet base[kNetCount];
  // Every net gets its own seed, 10 + n, so one that lands in the wrong slot shows up as different
  // weights.
  for (int n = 0; n < kNetCount; ++n) RandomNet(base[n], kNetInputs[n], 10 + n);
  const NeuralNet* ptrs[kNetCount] = {&base[0], &base[1], &base[2], &base[3]};
  const std::string basePath = TempPath("base.bgnet"), out = TempPath("combined.bgnet");
  const std::string race = TempPath("race.net"), bearoff = TempPath("bearoff.net");
  ASSERT_TRUE(SaveNetWeightsFile(basePath.c_str(), ptrs));
  NeuralNet newRace, newBearoff;
  // Seeds 99 and 98 lie outside those of the base nets, so a net kept by mistake cannot pass for a
  // replaced one.
  RandomNet(newRace, kRaceInputs, 99);
  RandomNet(newBearoff, kBearoffInputs, 98);
  ASSERT_TRUE(SaveSingleNet(race, newRace));
  ASSERT_TRUE(SaveSingleNet(bearoff, newBearoff));

  ASSERT_EQ(CombineWeights(basePath, race, bearoff, out), "");
  NeuralNet got[kNetCount];
  NeuralNet* gptrs[kNetCount] = {&got[0], &got[1], &got[2], &got[3]};
  ASSERT_TRUE(LoadNetWeightsFile(out.c_str(), gptrs));
  EXPECT_EQ(got[kContactNet].HiddenWeights(), base[kContactNet].HiddenWeights());
  EXPECT_EQ(got[kCrashedNet].OutputWeights(), base[kCrashedNet].OutputWeights());
  EXPECT_EQ(got[kRaceNet].HiddenWeights(), newRace.HiddenWeights());
  EXPECT_EQ(got[kBearoffNet].HiddenBiases(), newBearoff.HiddenBiases());

  // A swapped argument is refused and writes nothing.
  std::remove(out.c_str());
  EXPECT_NE(CombineWeights(basePath, bearoff, race, out), "");
  // This proves something only because `out` was removed first; the file of the successful call
  // above would still open.
  EXPECT_EQ(std::fopen(out.c_str(), "rb"), nullptr);
  for (const std::string& p : {basePath, race, bearoff}) std::remove(p.c_str());
}

TEST(NetTrainer, FitsExactBearoffResults) {
  BearoffTable table;
  table.Compute(2);
  const HomeIndexer& ix = table.GetIndexer();
  std::vector<TrainingSample> samples;
  for (int a = 1; a < ix.GetCount(); a += 37) {
    for (int b = 1; b < ix.GetCount(); b += 41) {
      Position pos{};
      const HomeCounts ca = ix.Unrank(a), cb = ix.Unrank(b);
      for (int i = 0; i < kHomePoints; ++i) {
        pos.board[kOnRoll][i] = ca[i];
        pos.board[kNotOnRoll][i] = cb[i];
      }
      Probabilities p{};
      // Only the win target is set; the other four stay zero and are trained towards zero.
      p.p[kWin] = table.GetWin(a, b);
      samples.push_back(MakeSample(pos, p));
    }
  }
  NeuralNet net;
  RandomNet(net, kBearoffInputs, 1);
  const double before = MeanAbsoluteWinError(net, EncodeBearoffInputs, samples, 2);
  TrainerSettings s;
  s.epochs = 150;
  s.batch = 32;
  // 3 does not divide 32, so the threads take unequal shares of a full batch: 10, 11 and 11
  // samples.
  s.threads = 3;
  s.rate = 0.003f;
  s.finalRate = 0.0003f;
  NetTrainer trainer(net, EncodeBearoffInputs, s);
  int epochs = 0;
  trainer.Train(samples, [&](int, double) { return ++epochs < 150; });
  EXPECT_EQ(epochs, 150);
  const double after = MeanAbsoluteWinError(net, EncodeBearoffInputs, samples, 2);
  // Guards the next check: a net that started out accurate would pass it without learning.
  EXPECT_GT(before, 0.2);
  EXPECT_LT(after, 0.03) << "before " << before;
}

}  // namespace
