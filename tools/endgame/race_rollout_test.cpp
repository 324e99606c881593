// Tests of the race rollouts: results are credited to the side on roll of the start position.
#include "tools/endgame/race_rollout.h"

#include "engine/neural_net.h"
#include "tools/endgame/net_file.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace BG;

class RaceRolloutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_table = new BearoffTable();
    s_table->Compute(2);
  }
  static void TearDownTestSuite() {
    delete s_table;
    s_table = nullptr;
  }
  RaceRolloutTest() {
    for (int n = 0; n < kNetCount; ++n) RandomNet(m_nets[n], kNetInputs[n], 20 + n);
  }
  Probabilities Rollout(const Position& pos, int games) {
    CubelessEvaluator evaluator(&m_nets[0], &m_nets[1], &m_nets[2], &m_nets[3]);
    std::mt19937_64 rng(1);
    Probabilities p{};
    RolloutRace(pos, evaluator, s_table, nullptr, games, rng, p);
    return p;
  }
  static BearoffTable* s_table;
  NeuralNet m_nets[kNetCount];
};
BearoffTable* RaceRolloutTest::s_table = nullptr;

TEST_F(RaceRolloutTest, CreditsTheSideOnRoll) {
  struct Case {
    const char* name;
    int onRollIndex, onRollCount, otherIndex, otherCount;
    float win, winGammon, loseGammon;
  };
  const Case cases[] = {
      // One checker 7 pips out against fifteen on the mid point: a sure gammon.
      {"on roll wins a gammon", 6, 1, 12, 15, 1.0f, 1.0f, 0.0f},
      // The same with the sides exchanged: the side on roll cannot get home in time.
      {"on roll loses a gammon", 12, 15, 6, 1, 0.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Position pos{};
    pos.board[kOnRoll][c.onRollIndex] = c.onRollCount;
    pos.board[kNotOnRoll][c.otherIndex] = c.otherCount;
    ASSERT_EQ(ClassifyPosition(pos), Race);
    const Probabilities p = Rollout(pos, 72);
    EXPECT_FLOAT_EQ(p.p[kWin], c.win);
    EXPECT_FLOAT_EQ(p.p[kWinGammon], c.winGammon);
    EXPECT_FLOAT_EQ(p.p[kLoseGammon], c.loseGammon);
    EXPECT_FLOAT_EQ(p.p[kWinBackgammon], 0.0f);
    EXPECT_FLOAT_EQ(p.p[kLoseBackgammon], 0.0f);
  }
}

TEST_F(RaceRolloutTest, EvenRaceIsNearAnEvenChanceAndSelfPlayFindsRaces) {
  // Mirror positions a few pips into the race (the bear-offs that follow are
  // in the exact table): the side on roll is a favourite.
  Position pos{};
  pos.board[kOnRoll][7] = 3;
  pos.board[kOnRoll][4] = 3;
  pos.board[kNotOnRoll][7] = 3;
  pos.board[kNotOnRoll][4] = 3;
  const Probabilities p = Rollout(pos, 360);
  EXPECT_GT(p.p[kWin], 0.5f);
  EXPECT_LT(p.p[kWin], 0.85f);
  CubelessEvaluator evaluator(&m_nets[0], &m_nets[1], &m_nets[2], &m_nets[3]);
  std::mt19937_64 rng(2);
  int races = 0;
  for (int g = 0; g < 3; ++g)
    SelfPlayRaces(evaluator, rng, 1.0, [&](const Position& race) {
      EXPECT_EQ(ClassifyPosition(race), Race);
      ++races;
    });
  EXPECT_GT(races, 0);
}

}  // namespace
