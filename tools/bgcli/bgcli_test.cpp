// Tests of the bgcli commands: answers pinned for a few positions, and malformed input.
#include "tools/bgcli/bgcli_commands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

const char* kStart = "0,-2,0,0,0,0,5,0,3,0,0,0,-5,5,0,0,0,-3,0,-5,0,0,0,0,2,0";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(BgCli, MovesFromTheStart) {
  const std::vector<std::string> lines = Lines(BgCli::RunCommand(std::string("moves ") + kStart + " 3 1"));
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "24/21 24/23\t0,-2,0,0,0,0,5,0,3,0,0,0,-5,5,0,0,0,-3,0,-5,0,1,0,1,0,0");
  EXPECT_EQ(lines[8], "8/5 6/5\t0,-2,0,0,0,2,4,0,2,0,0,0,-5,5,0,0,0,-3,0,-5,0,0,0,0,2,0");
}

TEST(BgCli, MovesWithAHitAndTheBar) {
  // A checker on the bar: the 6 would enter on 19, which is made; the 5 enters on 20 and hits.
  const std::string answer = BgCli::RunCommand("moves 0,0,0,0,0,0,0,0,0,0,0,0,0,14,0,0,0,0,0,-2,-1,0,0,0,0,1 6 5");
  const std::vector<std::string> lines = Lines(answer);
  ASSERT_FALSE(lines.empty());
  for (const std::string& l : lines) EXPECT_EQ(l.rfind("25/20 ", 0), 0u) << l;
  // The hit checker appears on the opponent's bar (P[0] = -1).
  EXPECT_EQ(lines[0].substr(lines[0].find('\t') + 1, 3), "-1,");
}

TEST(BgCli, BestAndEvalOnSettledPositions) {
  // The last two checkers come off with any roll that bears both off.
  EXPECT_EQ(BgCli::RunCommand("best 0,2,0,0,0,0,0,0,0,0,0,0,0,-15,0,0,0,0,0,0,0,0,0,0,0,0 6 5 1"),
            "1/0 1/0\t0,0,0,0,0,0,0,0,0,0,0,0,0,-15,0,0,0,0,0,0,0,0,0,0,0,0\n");
  // A roll that cannot be played, and a finished game, each say so.
  const std::string blocked = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,-2,-2,-2,-2,-2,-2,0,1 6 5";
  EXPECT_EQ(BgCli::RunCommand("best " + blocked + " 0"), "no legal move\n");
  EXPECT_EQ(BgCli::RunCommand("moves " + blocked), "no legal move\n");
  const std::string finished = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,15,0 6 5";
  EXPECT_EQ(BgCli::RunCommand("moves " + finished), "game over\n");
  EXPECT_EQ(BgCli::RunCommand("best " + finished + " 1"), "game over\n");
  // The opponent has borne everything off: the side to move has lost a backgammon.
  EXPECT_EQ(BgCli::RunCommand("eval 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,15,0"),
            "over 0.000000 0.000000 0.000000 1.000000 1.000000\n");
  EXPECT_EQ(BgCli::RunCommand(std::string("eval ") + kStart).rfind("contact ", 0), 0u);
  EXPECT_EQ(BgCli::RunCommand("seed 42"), "");
}

TEST(BgCli, HelpsExampleLineRuns) {
  const std::string help = BgCli::RunCommand("help");
  const std::string marker = "Example, the starting position with 3 and 1 to play:\n  ";
  const size_t at = help.find(marker);
  ASSERT_NE(at, std::string::npos);
  const std::string example = help.substr(at + marker.size(), help.find('\n', at + marker.size()) - at - marker.size());
  EXPECT_EQ(BgCli::RunCommand(example).substr(0, 8), "8/5 6/5\t");
}

TEST(BgCli, MalformedLines) {
  const std::vector<std::string> bad = {
      "",
      "fly 1 2",
      "moves 1,2,3 3 1",
      std::string("moves ") + kStart + " 7 1",
      std::string("moves ") + kStart + " 3",
      "moves 0,16,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0 3 1",
      "moves 0,9,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,7,0 3 1",
      "moves 1,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0 3 1",
      "moves 0,2,x,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0 3 1",
      // Bar entries far out of range, which once overflowed the checker sums.
      "moves -9223372036854775808,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0 3 1",
      "moves 0,15,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,9223372036854775807 3 1",
      "moves 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,16 3 1",
      std::string("best ") + kStart + " 3 1 2",
      "eval",
      "seed -1",
  };
  for (const std::string& line : bad) {
    SCOPED_TRACE(line);
    const std::string answer = BgCli::RunCommand(line);
    EXPECT_EQ(answer.rfind("error: ", 0), 0u) << answer;
    EXPECT_EQ(Lines(answer).size(), 1u);
  }
}

}  // namespace
