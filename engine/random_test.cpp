// Tests of BG::Random: the seeding rule and MT19937 outputs against std::mt19937.
#include "engine/random.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

namespace BG {
namespace {

std::vector<uint32_t> SeedWords(uint32_t x) {
  std::vector<uint32_t> words;
  for (int i = 0; i < 624; ++i) {
    uint32_t w = x & 0xFFFF0000u;
    x = 69069u * x + 1u;
    w |= x >> 16;
    x = 69069u * x + 1u;
    words.push_back(w);
  }
  return words;
}

TEST(Random, SeedingRuleByHand) {
  const std::vector<uint32_t> w = SeedWords(1);
  // x = 1: high half 0; x = 69070 -> low half 0x0001. Then x = 475628535 (0x1C5987F7) ...
  EXPECT_EQ(w[0], 0x00000001u);
  EXPECT_EQ(w[1], 0x1C59C359u);
  EXPECT_EQ(w[2], 0x2E13E723u);
}

TEST(Random, MatchesStdMersenneTwisterFromTheSameState) {
  for (uint32_t seed : {1u, 4357u, 0xDEADBEEFu}) {
    SCOPED_TRACE(seed);
    std::stringstream state;
    for (uint32_t w : SeedWords(seed)) state << w << ' ';
    state << 624;  // the position: the whole vector is used up, regenerate first
    std::mt19937 reference;
    state >> reference;
    ASSERT_FALSE(state.fail());
    SeedRandom(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(NextRandom(), reference()) << "output " << i;
  }
}

TEST(Random, FirstCallSeedsFromTheClockOnce) {
  const uint32_t first = Random();
  EXPECT_TRUE(IsRandomSeededFromClock());
  // An explicit seed after the first call holds: the clock is not read again.
  SeedRandom(4357u);
  const uint32_t a = Random();
  SeedRandom(4357u);
  EXPECT_EQ(Random(), a);
  (void)first;
}

}  // namespace
}  // namespace BG
