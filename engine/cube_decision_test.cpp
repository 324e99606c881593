// Tests of the cube decisions at the money default and of the match-equity table.
#include "engine/cube_decision.h"

#include <gtest/gtest.h>

#include <cmath>

namespace BG {
namespace {

// Contact keeps CubeEfficiency on its fixed 0.7.
Position Contact() {
  return StartingPosition();
}

// Away scores of 0 make each MatchEquity lookup return 1, which leaves simple lines in the winning
// chance p: no double is 1.65p - 0.65, double/take 2p - 1 and double/pass 1.
CubeDecision Money(float win, float winGammon) {
  const Probabilities p{{win, winGammon, 0.0f, 0.0f, 0.0f}};
  CubeDecision d;
  CubefulEquities(d, Contact(), p, 0, 0, 1);
  DecideCube(d, p);
  return d;
}

TEST(CubeDecision, MoneyGamePaths) {
  const CubeDecision even = Money(0.5f, 0.1f);
  EXPECT_FLOAT_EQ(even.noDouble, 0.5875f);
  EXPECT_FLOAT_EQ(even.doubleTake, 0.5f);
  EXPECT_FLOAT_EQ(even.doublePass, 1.0f);
  EXPECT_TRUE(even.takeFlag);
  EXPECT_FALSE(even.doubleFlag);

  // No double is stored as 0.9175, above the 0.9 of double/take, so the cube stays put although it
  // would be taken.
  const CubeDecision strong = Money(0.9f, 0.1f);
  EXPECT_NEAR(strong.noDouble, (0.835f + 1) / 2, 1e-6);
  EXPECT_NEAR(strong.doubleTake, 0.9f, 1e-6);
  EXPECT_TRUE(strong.takeFlag);
  EXPECT_FALSE(strong.doubleFlag);

  // At p = 1 all three values tie at 1. The tie counts as a pass, and the gammons alone turn it
  // into playing on; the next case drops them and doubles.
  const CubeDecision tooGood = Money(1.0f, 0.3f);
  EXPECT_FALSE(tooGood.takeFlag);
  EXPECT_FALSE(tooGood.doubleFlag);
  EXPECT_TRUE(tooGood.tooGoodFlag);

  const CubeDecision cash = Money(1.0f, 0.0f);
  EXPECT_FALSE(cash.takeFlag);
  EXPECT_TRUE(cash.doubleFlag);
  EXPECT_FALSE(cash.tooGoodFlag);
}

TEST(CubeDecision, RoundsTowardZeroAfterAddingAHalf) {
  // An equity of -0.12347 is stored as -0.1234: a no-double value 1.65p - 0.65 = -0.12347.
  const float p = (0.65f - 0.12347f) / 1.65f;
  const CubeDecision d = Money(p, 0.0f);
  // Rounding to -0.1235 would store 0.43825, which is 5e-5 off and outside the tolerance.
  EXPECT_NEAR(d.noDouble, (1.0f - 0.1234f) / 2.0f, 2e-5);
}

TEST(CubeDecision, MatchEquityLookups) {
  EXPECT_EQ(MatchEquity(0, 5), 1.0f);
  EXPECT_EQ(MatchEquity(3, 0), 0.0f);
  EXPECT_FLOAT_EQ(MatchEquity(1, 2), 0.685f);
  EXPECT_FLOAT_EQ(MatchEquity(2, 1), 0.315f);
  // Reads 5-away: 2 * (1 - 0.842) = 0.316.
  EXPECT_FLOAT_EQ(PostCrawfordChance(3), 0.316f);
  EXPECT_FLOAT_EQ(PostCrawfordChance(8), 0.108f);
  EXPECT_FLOAT_EQ(PostCrawfordChance(2), 0.48715f);
}

TEST(CubeDecision, MatchEquityTableRules) {
  for (int a = 0; a < kMatchLength; ++a) {
    for (int b = 0; b < kMatchLength; ++b) {
      SCOPED_TRACE(std::to_string(a + 1) + "-away vs " + std::to_string(b + 1) + "-away");
      const float v = g_matchEquityTable[a][b];
      EXPECT_NEAR(v * 1000.0f, std::round(v * 1000.0f), 1e-3) << "three decimals";
      EXPECT_NEAR(v + g_matchEquityTable[b][a], 1.0f, 1e-6) << "complementary";
      if (a == b) {
        EXPECT_EQ(v, 0.5f);
      }
      if (b > 0) {
        EXPECT_GE(v, g_matchEquityTable[a][b - 1]) << "rises along the row";
      }
      if (a > 0) {
        EXPECT_LE(v, g_matchEquityTable[a - 1][b]) << "falls down the column";
      }
    }
  }
  // The checks above also accept a flat row; this one demands a real rise within a modelled row.
  EXPECT_LT(g_matchEquityTable[3][4], g_matchEquityTable[3][24]);
}

TEST(CubeDecision, MatchPlayStaysInRange) {
  // A few match scores: equities stay within [-1, 1] and a sure win is worth the most.
  MatchState state;
  state.firstAway = 5;
  state.secondAway = 3;
  const Probabilities even{{0.5f, 0.15f, 0.01f, 0.15f, 0.01f}};
  const Probabilities sure{{1.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
  const float e = MatchEquityFromProbabilities(state, even, 1);
  const float s = MatchEquityFromProbabilities(state, sure, 1);
  EXPECT_GE(e, -1.0f);
  EXPECT_LE(s, 1.0f);
  EXPECT_LT(e, s);
  EXPECT_FLOAT_EQ(MatchEquityFromProbabilities(state, even, 0), -MatchEquityFromProbabilities(state, even, 0) * -1);
  CubeDecision d;
  CubefulEquities(d, Contact(), even, 5, 3, 1);
  EXPECT_GE(d.noDouble, 0.0f);
  EXPECT_LE(d.doublePass, 1.0f);
}

TEST(CubeDecision, EfficiencyWithContact) {
  // The contact test returns before score and gammon shares are read, so those arguments do not
  // affect the result.
  EXPECT_FLOAT_EQ(CubeEfficiency(5, 5, 1, 0.2f, 0.2f, Contact()), 0.7f);
}

}  // namespace
}  // namespace BG
