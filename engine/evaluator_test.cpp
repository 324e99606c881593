// Tests of the evaluators' exact results and corrections, and of the money equity.
#include "engine/evaluator.h"

#include <gtest/gtest.h>

namespace BG {
namespace {

Position Make(std::initializer_list<std::pair<int, int>> notOnRoll, std::initializer_list<std::pair<int, int>> onRoll) {
  Position p{};
  for (auto [i, n] : notOnRoll) p.board[0][i] = n;
  for (auto [i, n] : onRoll) p.board[1][i] = n;
  return p;
}

// Counts its calls and answers a fixed winning chance.
class FixedEvaluator : public Evaluator {
 public:
  explicit FixedEvaluator(float win) : m_win(win) {}
  void Evaluate(const Position&, Probabilities& probs) override {
    ++calls;
    probs = Probabilities{{m_win, 0, 0, 0, 0}};
  }
  int calls = 0;

 private:
  float m_win;
};

TEST(Evaluator, GameOver) {
  GameOverEvaluator over;
  Probabilities p;
  over.Evaluate(Make({}, {{5, 15}}), p);
  EXPECT_EQ(p.p[kWin], 0.0f);
  EXPECT_EQ(p.p[kLoseGammon], 1.0f);
  EXPECT_EQ(p.p[kLoseBackgammon], 0.0f);
  over.Evaluate(Make({}, {{5, 14}, {20, 1}}), p);
  EXPECT_EQ(p.p[kLoseBackgammon], 1.0f);
  over.Evaluate(Make({}, {{5, 3}}), p);
  EXPECT_EQ(p.p[kLoseGammon], 0.0f);
  over.Evaluate(Make({{24, 1}, {0, 14}}, {}), p);
  EXPECT_EQ(p.p[kWin], 1.0f);
  EXPECT_EQ(p.p[kWinGammon], 1.0f);
  EXPECT_EQ(p.p[kWinBackgammon], 1.0f);
}

TEST(Evaluator, GammonCorrections) {
  // Contact, both sides with all 15: only the ordering rules and the 0.0001 floor apply.
  Probabilities p{{0.3f, 0.5f, 0.6f, 0.9f, 0.00005f}};
  AdjustGammonChances(Make({{23, 2}, {0, 13}}, {{23, 2}, {0, 13}}), p);
  EXPECT_FLOAT_EQ(p.p[kWinGammon], 0.3f);
  EXPECT_FLOAT_EQ(p.p[kWinBackgammon], 0.3f);
  EXPECT_FLOAT_EQ(p.p[kLoseGammon], 0.7f);
  EXPECT_EQ(p.p[kLoseBackgammon], 0.0f);
  // The side not on roll has borne off: no gammon win for the side on roll.
  Probabilities q{{0.9f, 0.5f, 0.1f, 0.05f, 0.01f}};
  AdjustGammonChances(Make({{0, 14}}, {{23, 2}, {0, 13}}), q);
  EXPECT_EQ(q.p[kWinGammon], 0.0f);
  EXPECT_EQ(q.p[kWinBackgammon], 0.0f);
  EXPECT_GT(q.p[kLoseGammon], 0.0f);
}

TEST(Evaluator, RaceBackgammonTest) {
  // Winner (side on roll) has 8 at home, loser one checker on index 18 (escape 1).
  const Position loserNotOnRoll = Make({{18, 1}, {12, 14}}, {{0, 8}, {9, 7}});
  Probabilities p{{0.9f, 0.5f, 0.3f, 0.0f, 0.0f}};
  FixedEvaluator bearoff(0.25f);
  AdjustRaceChances(loserNotOnRoll, p, &bearoff);  // b = 1: 2 - 1 is not above 1, the bear-off net decides
  EXPECT_EQ(bearoff.calls, 1);
  EXPECT_FLOAT_EQ(p.p[kWinBackgammon], 0.25f);

  const Position loserOnRoll = Make({{0, 8}, {9, 7}}, {{18, 1}, {12, 14}});
  Probabilities q{{0.1f, 0.0f, 0.0f, 0.5f, 0.3f}};
  FixedEvaluator unused(0.5f);
  AdjustRaceChances(loserOnRoll, q, &unused);  // b = 0: 2 > 1, no backgammon, no net call
  EXPECT_EQ(unused.calls, 0);
  EXPECT_EQ(q.p[kLoseBackgammon], 0.0f);
}

TEST(Evaluator, MoneyEquity) {
  const MatchState money;
  const Probabilities p{{0.6f, 0.2f, 0.05f, 0.1f, 0.02f}};
  const float expected = 2 * 0.6f - 1 + 0.2f + 0.05f - 0.1f - 0.02f;
  EXPECT_NEAR(MoneyEquity(money, p, 0), expected, 1e-6);
  EXPECT_NEAR(MoneyEquity(money, p, 1), expected, 1e-6);
  EXPECT_NEAR(EquityFromProbabilities(money, p, 0), expected, 1e-6);
}

TEST(Evaluator, CubelessAlwaysConsistent) {
  CubelessEvaluator evaluator;
  const Position positions[] = {
      Make({{5, 5}, {7, 3}, {12, 5}, {23, 2}}, {{5, 5}, {7, 3}, {12, 5}, {23, 2}}),
      Make({{0, 3}, {3, 4}}, {{1, 2}, {4, 6}}),
      Make({{9, 6}, {2, 9}}, {{19, 2}, {3, 13}}),
  };
  for (const Position& pos : positions) {
    Probabilities p;
    evaluator.Evaluate(pos, p);
    EXPECT_LE(p.p[kWinGammon], p.p[kWin]);
    EXPECT_LE(p.p[kLoseGammon], 1.0f - p.p[kWin] + 1e-7f);
    EXPECT_LE(p.p[kWinBackgammon], p.p[kWinGammon]);
    EXPECT_LE(p.p[kLoseBackgammon], p.p[kLoseGammon]);
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(p.p[i] == 0.0f || p.p[i] >= 0.0001f);
  }
}

}  // namespace
}  // namespace BG
