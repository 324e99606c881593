// Tests of BG::NeuralNet: the table sigmoid, evaluation and the weights file checks.
#include "engine/neural_net.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace BG {
namespace {

// Checks the table sigmoid at its ends and between them, one small net worked out by hand, the
// trip of four nets through a weights file, and the compiled-in nets. The file test builds its own
// source and target nets, so the global ones stay as start-up left them for the last test. Both
// saturated results come from the same e^|x| of 19930.37109375, which keeps them just inside 0 and
// 1.
TEST(NeuralNet, Sigmoid) {
  EXPECT_EQ(Sigmoid(0.0f), 0.5f);
  const float saturated = static_cast<float>(19930.37109375 / 19931.37109375);
  EXPECT_EQ(Sigmoid(-12.0f), saturated);
  EXPECT_EQ(Sigmoid(-10.0f), saturated);
  EXPECT_EQ(Sigmoid(12.0f), static_cast<float>(1.0 / 19931.37109375));
  for (float x : {-7.3f, -1.05f, -0.2f, 0.33f, 2.5f, 9.95f}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(Sigmoid(x), 1.0 / (1.0 + std::exp(x)), 2e-3);
  }
}

TEST(NeuralNet, EvaluateByHand) {
  // Two inputs: hidden unit j gets weight (j + 1) / 128 from input 0 and -1 from input 1.
  const unsigned inputs = 2;
  std::vector<float> hw(inputs * kHiddenUnits), ow(kOutputs * kHiddenUnits, 0.0f), hb(kHiddenUnits, 0.5f), ob(kOutputs);
  for (unsigned j = 0; j < kHiddenUnits; ++j) {
    hw[j] = (j + 1) / 128.0f;
    hw[kHiddenUnits + j] = -1.0f;
  }
  ow[0] = 2.0f;                    // output 0 reads hidden unit 0
  ow[kHiddenUnits + 127] = -1.0f;  // output 1 reads hidden unit 127
  ob = {0.0f, 0.25f, -1.0f, 0.0f, 0.0f};
  NeuralNet net;
  net.Init(inputs, kHiddenUnits, kOutputs, kHiddenScale, kOutputScale, hw.data(), ow.data(), hb.data(), ob.data());
  const float in[2] = {1.0f, 0.5f};  // the exact 1.0 path and the multiply path
  float out[kOutputs];
  net.Evaluate(in, out);
  // Unit 0 sums bias 0.5, 1.0 * 1/128 and 0.5 * -1 to 1/128, then scales by 0.1; the minus is
  // there because Sigmoid falls as x grows. That gives h0 of about 0.5002, and output 0 of about
  // 0.731.
  const float h0 = Sigmoid(-((0.5f + 1.0f / 128 - 0.5f) * 0.1f));
  const float h127 = Sigmoid(-((0.5f + 1.0f - 0.5f) * 0.1f));
  EXPECT_FLOAT_EQ(out[0], Sigmoid(-(2.0f * h0)));
  EXPECT_FLOAT_EQ(out[1], Sigmoid(-(0.25f - h127)));
  EXPECT_FLOAT_EQ(out[2], Sigmoid(1.0f));
  EXPECT_FLOAT_EQ(out[3], 0.5f);
}

std::string TempPath(const char* name) {
  const char* home = std::getenv("BACKGAMMON_HOME");
  return std::string(home ? home : "/tmp") + "/" + name;
}

TEST(NeuralNet, WeightsFileRoundTripAndRefusals) {
  NeuralNet src[kNetCount];
  for (int n = 0; n < kNetCount; ++n) {
    InitEmptyNet(src[n], kNetInputs[n]);
    // Differs per net, so that nets stored or read in the wrong order show up: the race net, n =
    // 2, must come back with 3.5.
    src[n].HiddenWeights()[7] = 1.5f + n;
    src[n].OutputBiases()[4] = -0.25f;
  }
  const NeuralNet* const srcPtrs[kNetCount] = {&src[0], &src[1], &src[2], &src[3]};
  std::filesystem::create_directories(TempPath(""));
  const std::string path = TempPath("nets.bgnet");
  ASSERT_TRUE(SaveNetWeightsFile(path.c_str(), srcPtrs));

  NeuralNet dst[kNetCount];
  NeuralNet* const dstPtrs[kNetCount] = {&dst[0], &dst[1], &dst[2], &dst[3]};
  ASSERT_TRUE(LoadNetWeightsFile(path.c_str(), dstPtrs));
  EXPECT_EQ(dst[kRaceNet].GetInputCount(), 218u);
  EXPECT_EQ(dst[kRaceNet].HiddenWeights()[7], 3.5f);
  EXPECT_EQ(dst[kBearoffNet].OutputBiases()[4], -0.25f);

  // Read the file back and break it in a few ways: each is refused and leaves the nets alone.
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Must be larger than the file, since a copy cut at 600000 bytes would be refused for its size
  // whatever else was broken.
  std::vector<unsigned char> bytes(600000);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  struct Break {
    const char* id;
    size_t offset;  // byte to change, or the new size when truncating
    bool truncate;
  };
  // The offsets follow the header: the net count is its third uint32 and the per-net triples start
  // at byte 12, so the race net's inputs lie at 12 + 6 * 4 = 36.
  const Break breaks[] = {{"magic", 0, false}, {"net count", 8, false}, {"race inputs", 12 + 6 * 4, false},
                          {"truncated", bytes.size() - 4, true}, {"empty", 0, true}};
  for (const Break& b : breaks) {
    SCOPED_TRACE(b.id);
    std::vector<unsigned char> broken = bytes;
    if (b.truncate)
      broken.resize(b.offset);
    else
      broken[b.offset] ^= 0x40;
    EXPECT_FALSE(LoadNetWeights(broken.data(), broken.size(), dstPtrs));
    EXPECT_EQ(dst[kRaceNet].HiddenWeights()[7], 3.5f);
  }
  std::vector<unsigned char> nan = bytes;
  const float bad = std::nanf("");
  // Byte 60 is the first weight after the header, so shape and size stay right and only the finite
  // check can refuse this copy.
  std::memcpy(nan.data() + 60, &bad, sizeof(bad));
  EXPECT_FALSE(LoadNetWeights(nan.data(), nan.size(), dstPtrs));
  EXPECT_FALSE(LoadNetWeightsFile(TempPath("missing.bgnet").c_str(), dstPtrs));
}

TEST(NeuralNet, CompiledInWeightsAreAccepted) {
  EXPECT_TRUE(CompiledNetWeightsLoaded());
  EXPECT_EQ(GetContactNet().GetInputCount(), 250u);
  EXPECT_EQ(GetBearoffNet().GetInputCount(), 102u);
}

}  // namespace
}  // namespace BG
