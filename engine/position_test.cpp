// Tests of position classes, contact and the position helpers.
#include "engine/position.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace BG {
namespace {

// Checks position classes, contact and side changes on small boards written by hand. Make turns
// two lists of index and count pairs into a position, the side not on roll first; unlisted indices
// stay zero and a repeated index would keep its last count. Totals need not be 15, which lets the
// cases isolate one rule at a time.
Position Make(std::initializer_list<std::pair<int, int>> notOnRoll, std::initializer_list<std::pair<int, int>> onRoll) {
  Position p{};
  for (auto [i, n] : notOnRoll) p.board[0][i] = n;
  for (auto [i, n] : onRoll) p.board[1][i] = n;
  return p;
}

TEST(Position, Classify) {
  struct Case {
    const char* id;
    Position pos;
    PositionClass expected;
  };
  // The cases sit on both sides of each limit. With t = 10 and a = 3, d = 2 gives 10 - 3 - 2 + 1 =
  // 6 and is crashed, while d = 1 skips that rule and leaves 10 - 3 = 7, one too many.
  const std::vector<Case> cases = {
      {"a side without checkers", Make({}, {{3, 2}}), Over},
      {"both rearmost at 5", Make({{5, 15}}, {{5, 15}}), Bearoff},
      {"one rearmost at 6", Make({{5, 15}}, {{6, 1}, {0, 14}}), Race},
      {"n + m = 22 is a race", Make({{11, 15}}, {{11, 15}}), Race},
      {"n + m = 23 is contact", Make({{11, 8}, {0, 7}}, {{12, 8}, {0, 7}}), Contact},
      {"bar means contact", Make({{24, 1}, {0, 14}}, {{0, 15}}), Crashed},
      {"six checkers left: crashed", Make({{23, 6}}, {{23, 10}, {5, 5}}), Crashed},
      {"t = 8 all on index 1 is not crashed by rule 2", Make({{1, 8}}, {{23, 2}, {12, 5}, {7, 3}, {5, 5}}),
       Contact},
      {"t = 9, a = 3: crashed", Make({{0, 3}, {23, 2}, {12, 4}}, {{23, 2}, {12, 5}, {7, 3}, {5, 5}}), Crashed},
      {"t = 10, a = 3, d = 2: crashed", Make({{0, 3}, {1, 2}, {23, 2}, {12, 3}}, {{23, 2}, {12, 5}, {7, 3}, {5, 5}}),
       Crashed},
      {"t = 10, a = 3, d = 1: contact", Make({{0, 3}, {1, 1}, {23, 2}, {12, 4}}, {{23, 2}, {12, 5}, {7, 3}, {5, 5}}),
       Contact},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(ClassifyPosition(c.pos), c.expected);
  }
}

TEST(Position, NoContact) {
  // Rearmost of the side on roll on index 10; the other side only on indices 0-13.
  EXPECT_TRUE(IsNoContact(Make({{13, 15}}, {{10, 15}})));
  // Index 14 is 23 - 14 = 9 in the other side's count, a point the checkers on 10 have yet to
  // pass.
  EXPECT_FALSE(IsNoContact(Make({{14, 15}}, {{10, 15}})));
  EXPECT_FALSE(IsNoContact(Make({{24, 1}, {0, 14}}, {{0, 15}})));
  // An empty half has no rearmost checker, so there is nothing left to meet.
  EXPECT_TRUE(IsNoContact(Make({{20, 15}}, {})));
}

TEST(Position, FlipAndSwap) {
  Probabilities p{{0.6f, 0.2f, 0.05f, 0.1f, 0.01f}};
  FlipProbabilities(p);
  EXPECT_FLOAT_EQ(p.p[kWin], 0.4f);
  EXPECT_FLOAT_EQ(p.p[kWinGammon], 0.1f);
  EXPECT_FLOAT_EQ(p.p[kWinBackgammon], 0.01f);
  EXPECT_FLOAT_EQ(p.p[kLoseGammon], 0.2f);
  EXPECT_FLOAT_EQ(p.p[kLoseBackgammon], 0.05f);
  FlipProbabilities(p);
  // A tolerance is needed because each flip rounds 1 - win back to float.
  EXPECT_NEAR(p.p[kWin], 0.6f, 1e-7);

  const Position a = Make({{3, 2}}, {{7, 1}, {24, 1}});
  Position b;
  CopyPosition(b, a);
  EXPECT_EQ(b.board[0][7], 1);
  EXPECT_EQ(b.board[0][24], 1);
  EXPECT_EQ(b.board[1][3], 2);
  SwapSides(b);
  // Exchanging the halves twice must restore every count, so the whole record is compared.
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(a)));
}

}  // namespace
}  // namespace BG
