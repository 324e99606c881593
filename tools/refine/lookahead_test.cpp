// Tests of the refinement targets: exact where every roll ends the game, and the rollout agreeing with the lookahead.
#include "tools/refine/lookahead.h"

#include "engine/neural_net.h"
#include "tools/endgame/net_file.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace BG;

class LookaheadTest : public ::testing::Test {
 protected:
  LookaheadTest() {
    for (int n = 0; n < kNetCount; ++n) RandomNet(m_nets[n], kNetInputs[n], 40 + n);
  }
  NeuralNet m_nets[kNetCount];
  CubelessEvaluator m_evaluator{&m_nets[0], &m_nets[1], &m_nets[2], &m_nets[3]};
};

// The side on roll has one checker on its 1-point: every roll bears it off, so
// both targets are the exact result, whatever the nets say.
TEST_F(LookaheadTest, EveryRollWinsOutright) {
  struct Case {
    const char* name;
    int otherHome, otherInMoversHome, otherOff;  // checkers of the side not on roll
    Probabilities expected;
  };
  const Case cases[] = {
      {"single", 12, 0, 3, {{1, 0, 0, 0, 0}}},
      {"gammon", 15, 0, 0, {{1, 1, 0, 0, 0}}},
      {"backgammon", 13, 2, 0, {{1, 1, 1, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Position pos{};
    pos.board[kOnRoll][0] = 1;
    pos.board[kNotOnRoll][5] = c.otherHome;
    pos.board[kNotOnRoll][20] = c.otherInMoversHome;
    Probabilities la, ro, two, twoWide;
    LookaheadTarget(m_evaluator, pos, la);
    std::mt19937_64 rng(3);
    RolloutTarget(m_evaluator, pos, 36, 3, rng, ro);
    TwoPlyTarget(m_evaluator, pos, 1, two);
    TwoPlyTarget(m_evaluator, pos, 4, twoWide);
    for (int k = 0; k < 5; ++k) {
      EXPECT_FLOAT_EQ(la.p[k], c.expected.p[k]) << "lookahead output " << k;
      EXPECT_FLOAT_EQ(ro.p[k], c.expected.p[k]) << "rollout output " << k;
      EXPECT_FLOAT_EQ(two.p[k], c.expected.p[k]) << "two-ply output " << k;
      EXPECT_FLOAT_EQ(twoWide.p[k], c.expected.p[k]) << "two-ply (4 candidates) output " << k;
    }
  }
}

// The side on roll cannot finish, the other side bears its last checker off
// with any roll: two ply sees the gammon (none off, none left in the winner's
// home board) whatever the nets say, one ply only the nets' guess.
TEST_F(LookaheadTest, TwoPlySeesTheReplyThatEndsTheGame) {
  Position pos{};
  pos.board[kOnRoll][12] = 15;
  pos.board[kNotOnRoll][0] = 1;
  const Probabilities gammonLoss{{0, 0, 0, 1, 0}};
  for (int candidates : {1, 3}) {
    SCOPED_TRACE(candidates);
    Probabilities two;
    TwoPlyTarget(m_evaluator, pos, candidates, two);
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(two.p[k], gammonLoss.p[k]) << "output " << k;
  }
  Probabilities one;
  LookaheadTarget(m_evaluator, pos, one);
  EXPECT_GT(one.p[kWin], 0.0f);  // the random nets' value of the position after each move
}

// One ply with the 36 first rolls once each is the lookahead: the rollout
// credits the side on roll, weighs the rolls alike and values the move's result the same.
TEST_F(LookaheadTest, RolloutOfOnePlyIsTheLookahead) {
  Position early = StartingPosition();
  std::swap(early.board[kOnRoll][23], early.board[kOnRoll][17]);  // a back checker moved up
  Position crashed{};
  crashed.board[kOnRoll][0] = 4;
  crashed.board[kOnRoll][1] = 2;
  crashed.board[kNotOnRoll][23] = 2;
  crashed.board[kNotOnRoll][5] = 6;
  crashed.board[kNotOnRoll][4] = 4;
  crashed.board[kNotOnRoll][3] = 3;
  ASSERT_EQ(ClassifyPosition(crashed), Crashed);
  for (const Position& pos : {StartingPosition(), early, crashed}) {
    Probabilities la, ro;
    LookaheadTarget(m_evaluator, pos, la);
    std::mt19937_64 rng(5);
    RolloutTarget(m_evaluator, pos, 36, 1, rng, ro);
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(ro.p[k], la.p[k], 1e-5) << "output " << k;
    EXPECT_GT(la.p[kWin], 0.0f);
    EXPECT_LT(la.p[kWin], 1.0f);
  }
}

}  // namespace
