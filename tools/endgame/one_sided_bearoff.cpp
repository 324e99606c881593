// BG::OneSidedBearoff: roll-count distributions of one side's bear-off, up to 15 checkers.
#include "tools/endgame/one_sided_bearoff.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace BG {
namespace {

// Board ranks in order of pips: every move leads to a board earlier in the list.
std::vector<int> RanksByPips(const HomeIndexer& indexer) {
  std::vector<int> order(indexer.GetCount());
  std::iota(order.begin(), order.end(), 0);
  std::vector<int> pips(order.size());
  // `order` is still the identity here, so this fills the pips of every rank before the sort reads
  // them.
  for (int r : order) pips[r] = HomePips(indexer.Unrank(r));
  // The empty board, with 0 pips, comes first; boards of equal pips stay in rank order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return pips[a] < pips[b]; });
  return order;
}

// One distribution step: for each roll the successor with the lowest mean,
// its distribution shifted by one roll.
void Combine(const std::vector<float>& dists, const std::vector<float>& means, const std::vector<int>& best,
             float* out) {
  double acc[OneSidedBearoff::kMaxRolls] = {};
  for (int k = 0; k < 21; ++k) {
    const float* d = &dists[static_cast<size_t>(best[k]) * OneSidedBearoff::kMaxRolls];
    // Needing n rolls after the move means n + 1 from here. If all 21 successors are empty boards,
    // the whole weight of 36 lands on n = 1, which becomes probability 1. Weight in the last entry
    // has no place to go and is dropped.
    for (int n = 0; n + 1 < OneSidedBearoff::kMaxRolls; ++n) acc[n + 1] += kAllRolls[k].weight * d[n];
  }
  (void)means;
  // `out` may lie in the same vector as `dists`, so it is written only after all reading is done.
  for (int n = 0; n < OneSidedBearoff::kMaxRolls; ++n) out[n] = static_cast<float>(acc[n] / 36.0);
}

float Mean(const float* d) {
  double m = 0;
  for (int n = 0; n < OneSidedBearoff::kMaxRolls; ++n) m += n * d[n];
  return static_cast<float>(m);
}

}  // namespace

// Works upwards in pips, so the distributions and means of every successor are final before a
// board uses them. Must run before any distribution or mean is read.
void OneSidedBearoff::Compute() {
  const int count = m_indexer.GetCount();
  m_off.assign(static_cast<size_t>(count) * kMaxRolls, 0.0f);
  m_first.assign(static_cast<size_t>(count) * kMaxRolls, 0.0f);
  m_mean.assign(count, 0.0f);
  std::vector<float> firstMean(count, 0.0f);
  const std::vector<int> order = RanksByPips(m_indexer);
  std::vector<HomeCounts> after;
  std::vector<int> bestOff(21), bestFirst(21);
  for (int r : order) {
    const HomeCounts board = m_indexer.Unrank(r);
    const int checkers = HomeCheckers(board);
    // With a checker already off, the first one takes 0 rolls. Its firstMean stays 0 as well,
    // which makes such a board the best choice for a full board that can bear off at once.
    if (checkers < 15) m_first[static_cast<size_t>(r) * kMaxRolls] = 1.0f;
    if (checkers == 0) {
      m_off[static_cast<size_t>(r) * kMaxRolls] = 1.0f;
      continue;
    }
    for (int k = 0; k < 21; ++k) {
      HomeMoves(board, kAllRolls[k].high, kAllRolls[k].low, after);
      // The two goals are chosen separately, since the move that clears the board soonest need not
      // be the one that gets the first checker off soonest. On equal means the earlier move stays.
      int bo = -1, bf = -1;
      for (const HomeCounts& a : after) {
        const int a2 = m_indexer.Rank(a);
        if (bo < 0 || m_mean[a2] < m_mean[bo]) bo = a2;
        if (bf < 0 || firstMean[a2] < firstMean[bf]) bf = a2;
      }
      bestOff[k] = bo;
      bestFirst[k] = bf;
    }
    Combine(m_off, m_mean, bestOff, &m_off[static_cast<size_t>(r) * kMaxRolls]);
    m_mean[r] = Mean(&m_off[static_cast<size_t>(r) * kMaxRolls]);
    if (checkers == 15) {
      Combine(m_first, firstMean, bestFirst, &m_first[static_cast<size_t>(r) * kMaxRolls]);
      firstMean[r] = Mean(&m_first[static_cast<size_t>(r) * kMaxRolls]);
    }
  }
}

// Example: if both sides need exactly one roll, bAtLeast is still 1 at n = 1 and the side on roll
// wins for certain. If it needs two, bAtLeast has dropped to 0 by n = 2 and it loses.
void OneSidedBearoff::Estimate(const HomeCounts& onRoll, const HomeCounts& other, Probabilities& probs) const {
  const int a = m_indexer.Rank(onRoll), b = m_indexer.Rank(other);
  const float* offA = GetOffDistribution(a);
  const float* offB = GetOffDistribution(b);
  const float* firstA = GetFirstOffDistribution(a);
  const float* firstB = GetFirstOffDistribution(b);
  // The side on roll finishes on its n-th roll before the other's n-th:
  // it wins when the other needs n rolls or more.
  double win = 0, winGammon = 0, loseGammon = 0;
  double bAtLeast = 1.0, bFirstAtLeast = 1.0, aFirstAfter = 1.0;
  for (int n = 0; n < kMaxRolls; ++n) {
    // bAtLeast = P(other needs >= n rolls), bFirstAtLeast likewise for its first checker.
    win += offA[n] * bAtLeast;
    winGammon += offA[n] * bFirstAtLeast;
    aFirstAfter -= firstA[n];  // P(side on roll's first checker needs > n rolls)
    // When the other side finishes on its n-th roll, the side on roll has also rolled n times, so
    // it loses a gammon if its first checker needs more than that.
    loseGammon += offB[n] * std::max(0.0, aFirstAfter);
    bAtLeast -= offB[n];
    bFirstAtLeast -= firstB[n];
    // Repeated subtraction of rounded floats can end slightly below zero, which would take away
    // from the sums.
    bAtLeast = std::max(0.0, bAtLeast);
    bFirstAtLeast = std::max(0.0, bFirstAtLeast);
  }
  std::memset(probs.p, 0, sizeof(probs.p));
  probs.p[kWin] = static_cast<float>(std::min(1.0, win));
  // A gammon needs a loser with all 15 checkers still on the board, and it is capped by the win so
  // that it never exceeds it. The backgammon entries stay 0.
  probs.p[kWinGammon] = HomeCheckers(other) == 15 ? static_cast<float>(std::min(win, winGammon)) : 0.0f;
  probs.p[kLoseGammon] = HomeCheckers(onRoll) == 15 ? static_cast<float>(std::min(1.0 - win, loseGammon)) : 0.0f;
}

void OneSidedBearoff::Lookahead(const HomeCounts& onRoll, const HomeCounts& other, const BearoffTable* exact,
                                Probabilities& probs) const {
  double acc[5] = {};
  std::vector<HomeCounts> after;
  const bool otherFull = HomeCheckers(other) == 15;
  for (int k = 0; k < 21; ++k) {
    HomeMoves(onRoll, kAllRolls[k].high, kAllRolls[k].low, after);
    // Below any possible equity, which is at least -2, so the first move is always accepted.
    float bestEquity = -10.0f;
    Probabilities best{};
    for (const HomeCounts& a : after) {
      Probabilities p{};
      if (HomeCheckers(a) == 0) {
        p.p[kWin] = 1.0f;
        p.p[kWinGammon] = otherFull ? 1.0f : 0.0f;
      } else if (exact && HomeCheckers(a) <= exact->GetMaxCheckers() &&
                 HomeCheckers(other) <= exact->GetMaxCheckers()) {
        const HomeIndexer& ix = exact->GetIndexer();
        // After the move the opponent is on roll, so the table is asked from that side and the
        // answer is turned round. Ranks come from the table's own indexer, not from m_indexer.
        // Gammon entries stay 0.
        p.p[kWin] = 1.0f - exact->GetWin(ix.Rank(other), ix.Rank(a));
      } else {
        // This estimate is also from the opponent's view; the flip makes it comparable with the
        // other branches.
        Estimate(other, a, p);
        FlipProbabilities(p);
      }
      // Backgammons are left out because no branch above produces one. A win chance of 0.7 with
      // 0.1 gammons won gives 1.4 - 1 + 0.1 = 0.5.
      const float equity = 2.0f * p.p[kWin] - 1.0f + p.p[kWinGammon] - p.p[kLoseGammon];
      if (equity > bestEquity) {
        bestEquity = equity;
        best = p;
      }
    }
    for (int i = 0; i < 5; ++i) acc[i] += kAllRolls[k].weight * best.p[i];
  }
  for (int i = 0; i < 5; ++i) probs.p[i] = static_cast<float>(acc[i] / 36.0);
}

void BearoffTarget(const Position& pos, const BearoffTable& exact, const OneSidedBearoff& oneSided,
                   Probabilities& probs) {
  HomeCounts onRoll{}, other{};
  HomeBoardOf(pos.board[kOnRoll], onRoll);
  HomeBoardOf(pos.board[kNotOnRoll], other);
  std::memset(probs.p, 0, sizeof(probs.p));
  float win = 0;
  // The table answers alone when the lookup succeeds, leaving the gammon entries 0. Otherwise the
  // lookahead may still use it for boards that come within its size after the move.
  if (exact.IsComputed() && exact.Lookup(pos, &win)) {
    probs.p[kWin] = win;
    return;
  }
  oneSided.Lookahead(onRoll, other, exact.IsComputed() ? &exact : nullptr, probs);
}

}  // namespace BG
