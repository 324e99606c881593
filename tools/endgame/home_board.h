// Home-board positions of one side bearing off: ranking and move lists.
#pragma once

#include <array>
#include <vector>

namespace BG {

constexpr int kHomePoints = 6;
using HomeCounts = std::array<int, kHomePoints>;  // checkers on indices 0-5 (ace point first)

// Ranks the home boards of at most maxCheckers checkers lexicographically
// (rank 0 is the empty board); there are C(maxCheckers + 6, 6) of them.
class HomeIndexer {
 public:
  explicit HomeIndexer(int maxCheckers);

  int GetCount() const { return m_ways[kHomePoints][m_max]; }
  int GetMaxCheckers() const { return m_max; }
  // counts must hold at most GetMaxCheckers checkers in all.
  int Rank(const HomeCounts& counts) const;
  HomeCounts Unrank(int rank) const;

 private:
  int m_max;
  int m_ways[kHomePoints + 1][16] = {};  // boards of at most n checkers on k points
};

int HomePips(const HomeCounts& counts);
int HomeCheckers(const HomeCounts& counts);

// Every distinct board after a legal move of the dice, for a side whose
// checkers are all in its home board (any die can then be played until the
// board is empty). An empty board gives the empty board.
void HomeMoves(const HomeCounts& counts, int die1, int die2, std::vector<HomeCounts>& out);

// The 21 different rolls (higher die first) and their weights out of 36.
struct Roll {
  int high, low, weight;
};
extern const Roll kAllRolls[21];

}  // namespace BG
