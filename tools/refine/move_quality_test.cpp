// Tests of the move-quality set: the valued moves, the file, and the score of a pick.
#include "tools/refine/move_quality.h"

#include "engine/neural_net.h"
#include "tools/endgame/net_file.h"
#include "tools/endgame/race_rollout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_set>

#include <unistd.h>

namespace {

using namespace BG;

// Checks the path from valued moves to a score, with four nets filled by RandomNet in place of
// trained ones. The tests therefore rest on properties that hold for any weights: order, distinct
// keys, the pick being listed, and losses worked out from equities set by hand. The fixture owns
// the nets and hands their addresses to one evaluator, which both values the moves and makes the
// picks.
class MoveQualityTest : public ::testing::Test {
 protected:
  MoveQualityTest() {
    for (int n = 0; n < kNetCount; ++n) RandomNet(m_nets[n], kNetInputs[n], 60 + n);
  }
  // A file of this process alone: the same test may run at once in another build.
  std::string TempPath(const char* name) const {
    // The process id keeps two running builds from writing to the same file.
    return ::testing::TempDir() + "move-quality-" + std::to_string(getpid()) + "-" + name;
  }
  // Declared before the evaluator, which takes their addresses, so the nets are destroyed after
  // it.
  NeuralNet m_nets[kNetCount];
  CubelessEvaluator m_evaluator{&m_nets[0], &m_nets[1], &m_nets[2], &m_nets[3]};
};

// The pick must be found among the keys, which ties PlayBestMove to RankedMoves: both have to
// leave the position in the same view, or the hashes would differ.
TEST_F(MoveQualityTest, ValuedMovesAreDistinctBestFirstAndHoldThePick) {
  // Two ordinary rolls and a double, which is played as four moves and reaches many results by
  // several orders of play.
  for (auto [d1, d2] : {std::pair{3, 1}, {6, 6}, {5, 2}}) {
    const QualityPosition q = ValueMoves(m_evaluator, StartingPosition(), d1, d2);
    ASSERT_GE(q.keys.size(), 2u);
    ASSERT_EQ(q.keys.size(), q.equities.size());
    EXPECT_EQ(std::unordered_set<uint64_t>(q.keys.begin(), q.keys.end()).size(), q.keys.size());
    for (size_t i = 1; i < q.equities.size(); ++i) EXPECT_GE(q.equities[i - 1], q.equities[i]);
    QualityScore score;
    ScorePick(m_evaluator, q, score);
    EXPECT_EQ(score.positions, 1);
    EXPECT_EQ(score.unknown, 0);
    // The first equity is the highest, so no listed pick can have a negative loss.
    EXPECT_GE(score.lossSum, 0.0);
  }
}

// The lists are made up around the real pick, so the expected loss is known: with the pick second,
// 0.5 - 0.2 = 0.3.
TEST_F(MoveQualityTest, ScoreIsTheEquityBelowTheBest) {
  QualityPosition q;
  q.pos = StartingPosition();
  q.d1 = 3;
  q.d2 = 1;
  Position picked = q.pos;
  PlayBestMove(m_evaluator, picked, 3, 1);
  // Flipping the lowest bit gives a key that surely differs from the pick's; it need not belong to
  // a real position.
  const uint64_t pick = PositionKey(picked), other = pick ^ 1;
  struct Case {
    const char* name;
    std::vector<uint64_t> keys;
    std::vector<float> equities;
    long long agreed, unknown;
    double loss;
  };
  const Case cases[] = {
      {"pick is best", {pick, other}, {0.5f, 0.2f}, 1, 0, 0.0},
      {"pick is second", {other, pick}, {0.5f, 0.2f}, 0, 0, 0.3},
      {"pick not listed", {other}, {0.5f}, 0, 1, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    q.keys = c.keys;
    q.equities = c.equities;
    QualityScore score;
    ScorePick(m_evaluator, q, score);
    EXPECT_EQ(score.agreed, c.agreed);
    EXPECT_EQ(score.unknown, c.unknown);
    // The equities are floats, so 0.5f - 0.2f is only close to the double 0.3.
    EXPECT_NEAR(score.lossSum, c.loss, 1e-6);
  }
}

TEST_F(MoveQualityTest, FileRoundTripAndMalformedLines) {
  std::vector<QualityPosition> set = {ValueMoves(m_evaluator, StartingPosition(), 4, 2),
                                      ValueMoves(m_evaluator, StartingPosition(), 2, 2)};
  const std::string path = TempPath("quality.txt");
  ASSERT_TRUE(WriteQualitySet(path, set));
  std::vector<QualityPosition> back;
  ASSERT_TRUE(ReadQualitySet(path, back));
  ASSERT_EQ(back.size(), set.size());
  for (size_t i = 0; i < set.size(); ++i) {
    // Compares the raw bytes, so all 50 counts must come back exactly.
    EXPECT_EQ(std::memcmp(&back[i].pos, &set[i].pos, sizeof(Position)), 0);
    EXPECT_EQ(back[i].d1, set[i].d1);
    EXPECT_EQ(back[i].keys, set[i].keys);
    // Half a unit of the fourth decimal, the most that rounding in the file can change.
    for (size_t k = 0; k < set[i].equities.size(); ++k) EXPECT_NEAR(back[i].equities[k], set[i].equities[k], 5e-5);
  }
  // 50 counts, each a digit and a space. The reader checks only that they are not negative, so
  // this need not be a position that can occur in play.
  std::string good;
  for (int i = 0; i < 50; ++i) good += i == 5 ? "2 " : "0 ";
  // Each line breaks one rule of the format. In the last, substr(6) drops the first three counts
  // (\"0 0 0 \") and three others take their place, so the number of counts stays 50 and only the
  // -1 is wrong.
  const std::string bad[] = {
      good + "3 1 1 00000000000000ab",               // equity missing
      good + "3 1 2 00000000000000ab 0.5",           // fewer moves than counted
      good + "7 1 1 00000000000000ab 0.5",           // no such die
      good + "3 1 1 00000000000000ab 0.5 extra",     // trailing text
      good + "3 1 1 0000000000000zab 0.5",           // not hex
      "0 0 -1 " + good.substr(6) + "3 1 1 00000000000000ab 0.5",  // negative count
  };
  for (const std::string& line : bad) {
    SCOPED_TRACE(line);
    // A valid line comes first, so the reader has to get past it and fail on the second. The
    // temporary stream closes at the end of the statement, before the file is read back.
    std::ofstream(path) << good << "3 1 1 00000000000000ab 0.5\n" << line << "\n";
    std::vector<QualityPosition> read;
    EXPECT_FALSE(ReadQualitySet(path, read));
  }
  std::remove(path.c_str());
}

}  // namespace
