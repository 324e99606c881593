// Tests of the exact bear-off table, the home-board moves and the one-sided estimates.
#include "tools/endgame/bearoff_table.h"

#include "engine/move_generator.h"
#include "tools/endgame/home_board.h"
#include "tools/endgame/one_sided_bearoff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>

namespace {

using namespace BG;

class BearoffTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_table = new BearoffTable();
    s_table->Compute(2);
  }
  static void TearDownTestSuite() {
    delete s_table;
    s_table = nullptr;
  }
  static float Win(const HomeCounts& onRoll, const HomeCounts& other) {
    const HomeIndexer& ix = s_table->GetIndexer();
    return s_table->GetWin(ix.Rank(onRoll), ix.Rank(other));
  }
  static BearoffTable* s_table;
};
BearoffTable* BearoffTableTest::s_table = nullptr;

TEST(HomeIndexer, RanksEveryBoardOnce) {
  for (int max : {0, 1, 6, 15}) {
    SCOPED_TRACE(max);
    const HomeIndexer ix(max);
    int expected = 1;  // C(max + 6, 6)
    for (int k = 1; k <= 6; ++k) expected = expected * (max + k) / k;
    ASSERT_EQ(ix.GetCount(), expected);
    for (int r = 0; r < ix.GetCount(); ++r) {
      const HomeCounts c = ix.Unrank(r);
      ASSERT_LE(HomeCheckers(c), max);
      ASSERT_EQ(ix.Rank(c), r);
    }
  }
  EXPECT_EQ(HomeIndexer(6).GetCount(), 924);
  EXPECT_EQ(HomeIndexer(6).Rank(HomeCounts{}), 0);
}

// The home-board moves are the engine's legal moves of the same position.
TEST(HomeMoves, MatchTheEngineMoveGenerator) {
  struct Collector : MoveGenerator {
    std::set<HomeCounts> boards;
    void OnMove(const Position& after, const GeneratorMove&) override {
      HomeCounts c{};
      for (int i = 0; i < kHomePoints; ++i) c[i] = after.board[kOnRoll][i];
      boards.insert(c);
    }
  };
  std::mt19937_64 rng(7);
  for (int trial = 0; trial < 300; ++trial) {
    HomeCounts c{};
    const int n = 1 + static_cast<int>(rng() % 15);
    for (int k = 0; k < n; ++k) c[rng() % 6]++;
    Position pos{};
    for (int i = 0; i < kHomePoints; ++i) pos.board[kOnRoll][i] = c[i];
    pos.board[kNotOnRoll][5] = 2;  // the other side, far from contact
    for (const Roll& roll : kAllRolls) {
      SCOPED_TRACE(std::to_string(trial) + ": " + std::to_string(roll.high) + "-" + std::to_string(roll.low));
      Collector engine;
      engine.Generate(pos, roll.high, roll.low);
      std::vector<HomeCounts> ours;
      HomeMoves(c, roll.high, roll.low, ours);
      ASSERT_EQ(std::set<HomeCounts>(ours.begin(), ours.end()), engine.boards);
    }
  }
}

TEST_F(BearoffTableTest, HandCheckablePositions) {
  const HomeCounts ace{1, 0, 0, 0, 0, 0};
  const HomeCounts twoOnAce{2, 0, 0, 0, 0, 0};
  const HomeCounts six{0, 0, 0, 0, 0, 1};
  // One checker each on the ace point: the side on roll bears off at once.
  EXPECT_EQ(Win(ace, ace), 1.0f);
  EXPECT_EQ(Win(ace, six), 1.0f);
  // Any roll bears off two checkers from the ace point.
  EXPECT_EQ(Win(twoOnAce, ace), 1.0f);
  // A lone checker on the 6 point comes off with every roll of 6 pips or more:
  // all but 2-1, 3-1, 4-1, 3-2 (twice each) and 1-1, so 27 of 36.
  EXPECT_NEAR(Win(six, ace), 27.0 / 36.0, 1e-6);
  // Both on the 6 point: a side that misses is left on the 3 point or lower
  // and comes off next time, so the side on roll wins 3/4 + 1/4 x 1/4.
  EXPECT_NEAR(Win(six, six), 0.75 + 0.25 * 0.25, 1e-6);
}

TEST_F(BearoffTableTest, SymmetryAndMonotonicity) {
  const HomeIndexer& ix = s_table->GetIndexer();
  std::mt19937_64 rng(3);
  for (int trial = 0; trial < 20000; ++trial) {
    const int a = 1 + static_cast<int>(rng() % (ix.GetCount() - 1));
    const int b = 1 + static_cast<int>(rng() % (ix.GetCount() - 1));
    const float w = s_table->GetWin(a, b);
    ASSERT_GE(w, 0.0f);
    ASSERT_LE(w, 1.0f);
    // Being on roll is worth something: with the same board each side, the
    // side on roll wins at least half of the time.
    if (a == b) {
      ASSERT_GE(w, 0.5f);
    }
    // Having the roll never hurts: P(a on roll beats b) >= 1 - P(b on roll beats a).
    ASSERT_GE(w + s_table->GetWin(b, a), 1.0f - 1e-6f);
    // One checker fewer (taken off the board) never lowers the side on roll's
    // chance, nor raises the other side's. (Moving a checker one point lower
    // can hurt: a smooth board beats a stacked one, pips aside.)
    const HomeCounts ca = ix.Unrank(a), cb = ix.Unrank(b);
    for (int p = 0; p < kHomePoints; ++p) {
      if (ca[p] > 0) {
        HomeCounts fewer = ca;
        --fewer[p];
        ASSERT_GE(s_table->GetWin(ix.Rank(fewer), b), w - 1e-6f);
      }
      if (cb[p] > 0) {
        HomeCounts fewer = cb;
        --fewer[p];
        ASSERT_LE(s_table->GetWin(a, ix.Rank(fewer)), w + 1e-6f);
      }
    }
  }
}

TEST_F(BearoffTableTest, SavesLoadsAndLooksUpEnginePositions) {
  const std::string dir = std::getenv("BACKGAMMON_HOME") ? std::getenv("BACKGAMMON_HOME") : ".";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/bearoff-test.tbl";
  ASSERT_TRUE(s_table->Save(path));
  BearoffTable loaded;
  ASSERT_TRUE(loaded.Load(path));
  Position pos{};
  pos.board[kOnRoll][5] = 1;
  pos.board[kNotOnRoll][0] = 1;
  float win = 0;
  ASSERT_TRUE(loaded.Lookup(pos, &win));
  EXPECT_EQ(win, Win(HomeCounts{0, 0, 0, 0, 0, 1}, HomeCounts{1, 0, 0, 0, 0, 0}));
  pos.board[kNotOnRoll][6] = 1;  // a checker outside the home board
  EXPECT_FALSE(loaded.Lookup(pos, &win));
  pos.board[kNotOnRoll][6] = 0;
  pos.board[kOnRoll][0] = 6;  // seven checkers
  EXPECT_FALSE(loaded.Lookup(pos, &win));
  // A truncated file is refused.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 4);
  BearoffTable broken;
  EXPECT_FALSE(broken.Load(path));
  EXPECT_FALSE(broken.IsComputed());
  std::remove(path.c_str());
}

TEST_F(BearoffTableTest, OneSidedEstimateIsCloseToTheExactTable) {
  OneSidedBearoff oneSided;
  oneSided.Compute();
  // A lone checker on the ace point is off in one roll.
  EXPECT_NEAR(oneSided.GetOffDistribution(oneSided.GetIndexer().Rank({1, 0, 0, 0, 0, 0}))[1], 1.0f, 1e-6);
  // Fifteen checkers: a gammon is possible; the first one comes off in at least one roll.
  const int full = oneSided.GetIndexer().Rank({0, 0, 0, 0, 0, 15});
  EXPECT_EQ(oneSided.GetFirstOffDistribution(full)[0], 0.0f);
  EXPECT_GT(oneSided.GetMeanRolls(full), 10.0f);
  const HomeIndexer& ix = s_table->GetIndexer();
  std::mt19937_64 rng(5);
  double sum = 0;
  const int n = 3000;
  for (int t = 0; t < n; ++t) {
    const HomeCounts a = ix.Unrank(1 + static_cast<int>(rng() % (ix.GetCount() - 1)));
    const HomeCounts b = ix.Unrank(1 + static_cast<int>(rng() % (ix.GetCount() - 1)));
    Probabilities est, look;
    oneSided.Estimate(a, b, est);
    oneSided.Lookahead(a, b, nullptr, look);
    sum += std::abs(est.p[kWin] - Win(a, b));
    ASSERT_NEAR(look.p[kWin], Win(a, b), 0.05);
    ASSERT_EQ(est.p[kWinGammon], 0.0f);
  }
  EXPECT_LT(sum / n, 0.01);
}

}  // namespace
