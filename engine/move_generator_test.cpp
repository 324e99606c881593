// Tests of BG::MoveGenerator against an independent brute-force generator.
#include "engine/move_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace BG {
namespace {

using Key = std::array<int32_t, 50>;

Key KeyOf(const Position& p) {
  Key k;
  std::copy(&p.board[0][0], &p.board[0][0] + 50, k.begin());
  return k;
}

// Collects every reported move.
class Collector : public MoveGenerator {
 public:
  void OnMove(const Position& after, const GeneratorMove& move) override {
    positions.push_back(KeyOf(after));
    moves.push_back(move);
  }
  int Steps(size_t i) const {
    int n = 0;
    while (n < 4 && moves[i].step[n][0] > 0) ++n;
    return n;
  }
  std::vector<Key> positions;
  std::vector<GeneratorMove> moves;
};

// The rules of backgammon, written plainly: play the dice in every order,
// keep the sequences that use the most dice (the larger die when only one
// can be played), and collect the resulting positions.
struct BruteForce {
  // Positions reached by the longest sequences seen so far; cleared when a longer one turns up.
  std::set<Key> results;
  int maxSteps = 0;
  int maxSingleDie = 0;  // the die of one-step results

  static bool AllHome(const Position& p) {
    for (int i = 6; i <= 24; ++i)
      if (p.board[1][i]) return false;
    return true;
  }
  // Mover index i (0-23, 24 bar) moves by die; false when illegal.
  static bool Step(Position& p, int i, int die) {
    int32_t* me = p.board[1];
    int32_t* opp = p.board[0];
    if (me[i] == 0) return false;
    if (me[24] > 0 && i != 24) return false;
    const int target = i - die;  // mover index; bar is 24 so entering lands on 24 - die
    if (target < 0) {
      if (!AllHome(p)) return false;
      // Target -1 is an exact bear-off. Past that, no checker may stand farther back: index 3 with
      // a 6 gives -3 and needs indexes 4 and 5 empty.
      if (target != -1) {
        for (int j = i + 1; j < 6; ++j)
          if (me[j]) return false;
      }
      --me[i];
      return true;
    }
    // The mover's index target is the opponent's index 23 - target: entering with a 5 gives target
    // 19 and tests the opponent's index 4.
    const int oppIndex = 23 - target;
    if (opp[oppIndex] >= 2) return false;
    --me[i];
    ++me[target];
    if (opp[oppIndex] == 1) {
      opp[oppIndex] = 0;
      ++opp[24];
    }
    return true;
  }
  // Recurses over the dice in the given order, on a copy per step, so nothing has to be undone. A
  // position is final when the next die has no legal step or no dice are left. A blocked die is
  // not skipped, which is why Run plays both orders.
  void Play(const Position& p, const std::vector<int>& dice, size_t next, int steps, int firstDie) {
    bool moved = false;
    if (next < dice.size()) {
      for (int i = 24; i >= 0; --i) {
        Position q = p;
        if (!Step(q, i, dice[next])) continue;
        moved = true;
        Play(q, dice, next + 1, steps + 1, steps == 0 ? dice[next] : firstDie);
      }
    }
    if (moved) return;
    if (steps > maxSteps) {
      maxSteps = steps;
      results.clear();
      maxSingleDie = 0;
    }
    // The steps > 0 test keeps the untouched position out, so a roll without a legal step leaves
    // results empty, matching a count of 0.
    if (steps == maxSteps && steps > 0) {
      // Two entries mean unequal dice; a double has four. When only one step can be played, the
      // larger die wins: a 6 clears results gathered for a 2.
      if (steps == 1 && dice.size() == 2) {
        if (firstDie < maxSingleDie) return;
        if (firstDie > maxSingleDie) {
          results.clear();
          maxSingleDie = firstDie;
        }
      }
      results.insert(KeyOf(p));
    }
  }
  void Run(const Position& p, int a, int b) {
    if (a == b) {
      Play(p, {a, a, a, a}, 0, 0, 0);
    } else {
      Play(p, {a, b}, 0, 0, 0);
      Play(p, {b, a}, 0, 0, 0);
    }
  }
};

Position RandomPosition(std::mt19937& rng) {
  Position p{};
  // Styles 0 and 3 spread the checkers over the whole board, 1 keeps them on the six home points
  // for bearing off, and 2 uses the nearer half.
  const int style = rng() % 4;
  for (int side = 0; side < 2; ++side) {
    const int spread = style == 0 ? 24 : (style == 1 ? 6 : (style == 2 ? 12 : 24));
    for (int c = 0; c < 15; ++c) {
      const int r = rng() % 100;
      if (r < 4) {
        p.board[side][24]++;
        continue;
      }
      if (r < 12) continue;  // borne off
      // A point held by the other side is refused, since both sides cannot share one. After 20
      // failed draws the checker is left out, so a side may have fewer than 15.
      for (int tries = 0; tries < 20; ++tries) {
        const int i = rng() % spread;
        if (p.board[1 - side][23 - i] == 0) {
          p.board[side][i]++;
          break;
        }
      }
    }
  }
  return p;
}

TEST(MoveGenerator, MatchesBruteForceOnRandomPositions) {
  // The fixed seed repeats the same positions and rolls on each run, so the case number in the
  // trace identifies a failure.
  std::mt19937 rng(12345);
  int checkedPositions = 0;
  for (int n = 0; n < 3000; ++n) {
    const Position p = RandomPosition(rng);
    if (RearmostIndex(p.board[1]) < 0) continue;
    const int a = rng() % 6 + 1;
    const int b = rng() % 6 + 1;
    Collector gen;
    const int count = gen.Generate(p, a, b);
    ASSERT_EQ(count, static_cast<int>(gen.positions.size()));
    BruteForce brute;
    brute.Run(p, a, b);
    SCOPED_TRACE("case " + std::to_string(n) + " dice " + std::to_string(a) + std::to_string(b));
    // For a double that cannot be played in full, the generator reports one sequence while the
    // brute force collects all results, so only its length and membership are checked.
    if (a == b && brute.maxSteps < 4 && brute.maxSteps > 0) {
      ASSERT_EQ(count, 1);
      EXPECT_EQ(gen.Steps(0), brute.maxSteps);
      EXPECT_TRUE(brute.results.count(gen.positions[0]));
    } else {
      const std::set<Key> got(gen.positions.begin(), gen.positions.end());
      EXPECT_EQ(got, brute.results);
      if (a != b) {
        EXPECT_EQ(got.size(), gen.positions.size()) << "duplicates reported";
      }
    }
    ++checkedPositions;
  }
  // Guards against a pass in which the skip above leaves few positions compared.
  EXPECT_GT(checkedPositions, 2500);
}

Position FromPoints(std::initializer_list<std::pair<int, int>> mine, std::initializer_list<std::pair<int, int>> theirs) {
  // Points are the mover's 1-24 (25 = bar) and the opponent's own 1-24 (25 = bar).
  Position p{};
  for (auto [pt, n] : mine) p.board[1][pt - 1] = n;
  for (auto [pt, n] : theirs) p.board[0][pt - 1] = n;
  return p;
}

Position StartPosition() {
  return FromPoints({{24, 2}, {13, 5}, {8, 3}, {6, 5}}, {{24, 2}, {13, 5}, {8, 3}, {6, 5}});
}

std::string MoveText(const GeneratorMove& m) {
  std::string s;
  for (int i = 0; i < 4 && m.step[i][0] > 0; ++i)
    s += (s.empty() ? "" : " ") + std::to_string(m.step[i][0]) + "/" + std::to_string(m.step[i][1]);
  return s;
}

TEST(MoveGenerator, RulesCases) {
  struct Case {
    const char* id;
    Position pos;
    int a, b;
    std::vector<std::string> moves;  // empty: only the count is checked
    int count;
  };
  // A count of -1 skips the count check. In the stuck double 3, the step after 12/9 9/6 would land
  // on point 3, the opponent's 22, which holds two. In the 6-2 case, both 9/3 and 9/7 would have
  // to continue to the blocked point 1, so only the 6 is played.
  const std::vector<Case> cases = {
      {"start 3-1", StartPosition(), 3, 1, {}, 16},
      {"bar, 6 point blocked: enter with the 5", FromPoints({{25, 1}, {13, 14}}, {{6, 2}, {1, 13}}), 6, 5, {}, -1},
      {"two on the bar, 4-4 open", FromPoints({{25, 2}, {13, 13}}, {{1, 15}}), 4, 4, {}, -1},
      {"two on the bar, 4-4 closed", FromPoints({{25, 2}, {13, 13}}, {{4, 2}, {1, 13}}), 4, 4, {}, 0},
      {"bear off 4 and 3 with 6-5", FromPoints({{4, 1}, {3, 1}, {2, 2}}, {{20, 15}}), 6, 5, {"4/0 3/0"}, 1},
      {"either die but not both: the 6", FromPoints({{9, 1}}, {{24, 2}, {19, 2}, {1, 11}}), 6, 2, {"9/3"}, 1},
      {"double 3 stuck after two", FromPoints({{12, 1}}, {{22, 2}, {1, 13}}), 3, 3, {"12/9 9/6"}, 1},
      {"nothing in play", FromPoints({}, {{1, 15}}), 6, 1, {}, 0},
      {"a die of 0 plays nothing", StartPosition(), 0, 0, {}, 0},
      {"a die of 7 plays nothing", StartPosition(), 7, 3, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Collector gen;
    const int count = gen.Generate(c.pos, c.a, c.b);
    if (c.count >= 0) {
      EXPECT_EQ(count, c.count);
    }
    std::vector<std::string> got;
    for (const GeneratorMove& m : gen.moves) got.push_back(MoveText(m));
    if (!c.moves.empty()) {
      EXPECT_EQ(got, c.moves);
    }
    // These extra checks are selected by the id text, so rewording an id switches them off.
    if (std::string(c.id).rfind("bar, 6", 0) == 0) {
      ASSERT_FALSE(got.empty());
      // 2520 is 25 x 100 + 20: the 5 enters on point 20, while the 6 would need point 19, the
      // opponent's blocked 6 point.
      for (const GeneratorMove& m : gen.moves) EXPECT_EQ(m.step[0][0] * 100 + m.step[0][1], 2520);
    }
    if (std::string(c.id) == "two on the bar, 4-4 open") {
      ASSERT_FALSE(got.empty());
      for (const GeneratorMove& m : gen.moves) {
        EXPECT_EQ(m.step[0][0], 25);
        EXPECT_EQ(m.step[1][0], 25);
      }
    }
  }
}

// Sources run from high to low, first with the 3 leading, then with the 1. 24/23 23/20 is absent
// because 24/21 21/20 already gives that position.
TEST(MoveGenerator, ReportOrderIsPinned) {
  Collector gen;
  gen.Generate(StartPosition(), 3, 1);
  std::vector<std::string> got;
  for (const GeneratorMove& m : gen.moves) got.push_back(MoveText(m));
  const std::vector<std::string> expected = {
      "24/21 24/23", "24/21 21/20", "24/21 8/7", "24/21 6/5",  "13/10 10/9", "13/10 8/7",
      "13/10 6/5",   "8/5 8/7",     "8/5 6/5",   "8/5 5/4",    "6/3 6/5",    "6/3 3/2",
      "24/23 13/10", "24/23 8/5",   "24/23 6/3", "8/7 6/3"};
  // min keeps the range valid when fewer moves come back. Extra moves would not show here; the
  // start 3-1 case above checks the count.
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + std::min<size_t>(got.size(), 16)), expected);
}

}  // namespace
}  // namespace BG
