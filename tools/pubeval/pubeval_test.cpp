// Tests of the benchmark evaluator: textbook opening moves and a natural rate of backgammons.
#include "tools/pubeval/pubeval.h"

#include "tools/pubeval/benchmark_game.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace {

using namespace BG;

// The mover's checkers as "point:count" from its own side, ace point first.
std::string MoverPoints(const Position& afterSwap) {
  std::string out;
  // Index 0 is the ace point, hence the i + 1. Empty points are skipped, so the text holds
  // occupied points only.
  for (int i = 0; i < 25; ++i) {
    if (afterSwap.board[0][i] == 0) continue;
    if (!out.empty()) out += ' ';
    out += std::to_string(i + 1) + ":" + std::to_string(afterSwap.board[0][i]);
  }
  return out;
}

TEST(Pubeval, PlaysTheTextbookOpenings) {
  struct Case {
    int d1, d2;
    // For 3-1, the 8 point drops from 3 to 2 and the 6 point from 5 to 4, making 5:2.
    const char* mover;
  } cases[] = {
      {3, 1, "5:2 6:4 8:2 13:5 24:2"},  // 8/5 6/5
      {4, 2, "4:2 6:4 8:2 13:5 24:2"},  // 8/4 6/4
      {5, 3, "3:2 6:4 8:2 13:5 24:2"},  // 8/3 6/3
      {6, 1, "6:5 7:2 8:2 13:4 24:2"},  // 13/7 8/7
      {6, 5, "6:5 8:3 13:6 24:1"},      // 24/13
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.d1) + "-" + std::to_string(c.d2));
    Position p = StartingPosition();
    ASSERT_GT(PubevalMove(p, c.d1, c.d2), 0);
    // PubevalMove has swapped the halves, so the mover's checkers are now in board[0].
    EXPECT_EQ(MoverPoints(p), c.mover);
  }
}

TEST(Pubeval, SelfPlayEndsLikeRealBackgammon) {
  MoveChooser pubeval = [](Position& p, int d1, int d2) { PubevalMove(p, d1, d2); };
  // One generator runs through all games, so they differ from each other but repeat on every run.
  std::mt19937_64 dice(11);
  std::map<int, int> results;
  const int games = 400;
  for (int g = 0; g < games; ++g) ++results[std::abs(PlayBenchmarkGame(pubeval, pubeval, dice))];
  // Zero comes back only when a game hits the turn limit.
  EXPECT_EQ(results[0], 0);
  // Integer division gives 26, so at most 25 backgammons pass.
  EXPECT_LT(results[3], games / 15) << "backgammons are rare between equal players";
  EXPECT_GT(results[1], games / 2);
}

}  // namespace
