// Home-board positions of one side bearing off: ranking and move lists.
#include "tools/endgame/home_board.h"

#include <algorithm>
#include <cassert>

namespace BG {

// Home boards are turned into dense ranks and back, and rolls are expanded into the boards they
// can lead to. Rank and Unrank walk one count table in the same point order, so each undoes the
// other. HomeMoves collects the results of the recursive PlaySteps, then drops duplicates.
const Roll kAllRolls[21] = {
    {1, 1, 1}, {2, 1, 2}, {2, 2, 1}, {3, 1, 2}, {3, 2, 2}, {3, 3, 1}, {4, 1, 2},
    {4, 2, 2}, {4, 3, 2}, {4, 4, 1}, {5, 1, 2}, {5, 2, 2}, {5, 3, 2}, {5, 4, 2},
    {5, 5, 1}, {6, 1, 2}, {6, 2, 2}, {6, 3, 2}, {6, 4, 2}, {6, 5, 2}, {6, 6, 1},
};

HomeIndexer::HomeIndexer(int maxCheckers) : m_max(maxCheckers) {
  assert(maxCheckers >= 0 && maxCheckers <= 15 && "one side has at most 15 checkers");
  for (int n = 0; n <= 15; ++n) m_ways[0][n] = 1;
  for (int k = 1; k <= kHomePoints; ++k) {
    for (int n = 0; n <= 15; ++n) {
      int sum = 0;
      // With v checkers on one point, at most n - v remain for the other k - 1; m_ways[1][2] is 1
      // + 1 + 1 = 3.
      for (int v = 0; v <= n; ++v) sum += m_ways[k - 1][n - v];
      m_ways[k][n] = sum;
    }
  }
}

int HomeIndexer::Rank(const HomeCounts& counts) const {
  int rank = 0, left = m_max;
  for (int i = 0; i < kHomePoints; ++i) {
    // Skips the boards with fewer checkers on this point: with m_max 2 and one checker on index 4,
    // v = 0 adds m_ways[1][2], giving rank 3.
    for (int v = 0; v < counts[i]; ++v) rank += m_ways[kHomePoints - 1 - i][left - v];
    left -= counts[i];
  }
  assert(left >= 0 && "too many checkers for this indexer");
  return rank;
}

HomeCounts HomeIndexer::Unrank(int rank) const {
  HomeCounts counts{};
  int left = m_max;
  for (int i = 0; i < kHomePoints; ++i) {
    int v = 0;
    // rank must be below GetCount(); nothing else keeps v from passing left.
    while (rank >= m_ways[kHomePoints - 1 - i][left - v]) {
      rank -= m_ways[kHomePoints - 1 - i][left - v];
      ++v;
    }
    counts[i] = v;
    left -= v;
  }
  return counts;
}

int HomePips(const HomeCounts& counts) {
  int pips = 0;
  for (int i = 0; i < kHomePoints; ++i) pips += (i + 1) * counts[i];
  return pips;
}

int HomeCheckers(const HomeCounts& counts) {
  int n = 0;
  for (int c : counts) n += c;
  return n;
}

// Plays `steps` more dice of `die` (dice[0..steps-1]) in every way.
static void PlaySteps(HomeCounts counts, const int* dice, int steps, std::vector<HomeCounts>& out) {
  if (steps == 0 || HomeCheckers(counts) == 0) {
    out.push_back(counts);
    return;
  }
  const int die = dice[0];
  int highest = kHomePoints - 1;
  while (counts[highest] == 0) --highest;
  for (int p = highest; p >= 0; --p) {
    if (counts[p] == 0) continue;
    // Exactly -1 bears off from any point; die 5 on index 2 gives -3, allowed only if no checker
    // stands higher.
    const int to = p - die;
    // Bearing off with a higher die than needed only from the highest point.
    if (to < -1 && p != highest) continue;
    HomeCounts next = counts;
    --next[p];
    if (to >= 0) ++next[to];
    PlaySteps(next, dice + 1, steps - 1, out);
  }
}

void HomeMoves(const HomeCounts& counts, int die1, int die2, std::vector<HomeCounts>& out) {
  out.clear();
  if (die1 == die2) {
    const int dice[4] = {die1, die1, die1, die1};
    PlaySteps(counts, dice, 4, out);
  } else {
    // Order can matter: with checkers on indices 2 and 0 and dice 3 and 1, only playing the 1
    // first can leave a checker on index 0.
    const int ab[2] = {die1, die2}, ba[2] = {die2, die1};
    PlaySteps(counts, ab, 2, out);
    PlaySteps(counts, ba, 2, out);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace BG
