// BG::OneSidedBearoff: roll-count distributions of one side's bear-off, up to 15 checkers.
#pragma once

#include "engine/position.h"
#include "tools/endgame/bearoff_table.h"
#include "tools/endgame/home_board.h"

#include <vector>

namespace BG {

// For every home board of up to 15 checkers, the distribution of the number
// of rolls needed to bear off all checkers (playing to minimise the expected
// number), and for boards of 15 checkers the distribution of rolls to bear
// off the first one. Two such distributions, taken as independent, estimate
// a two-sided bear-off; the exact table replaces the estimate where it can.
class OneSidedBearoff {
 public:
  static constexpr int kMaxRolls = 32;

  OneSidedBearoff() : m_indexer(15) {}

  void Compute();
  const HomeIndexer& GetIndexer() const { return m_indexer; }
  // P(all off in exactly n rolls), n = 0 .. kMaxRolls - 1.
  const float* GetOffDistribution(int rank) const { return &m_off[static_cast<size_t>(rank) * kMaxRolls]; }
  // P(first checker off in exactly n rolls); a board of fewer than 15 has n = 0.
  const float* GetFirstOffDistribution(int rank) const {
    return &m_first[static_cast<size_t>(rank) * kMaxRolls];
  }
  float GetMeanRolls(int rank) const { return m_mean[rank]; }

  // Estimate of the five probabilities for the side on roll with board
  // onRoll against board other (neither empty).
  void Estimate(const HomeCounts& onRoll, const HomeCounts& other, Probabilities& probs) const;

  // One ply deeper: the average over the rolls of the best move's value (by
  // money equity), valuing the boards after it with the exact table where
  // both sides have at most 6 checkers and with Estimate elsewhere. The
  // table may be null.
  void Lookahead(const HomeCounts& onRoll, const HomeCounts& other, const BearoffTable* exact,
                 Probabilities& probs) const;

 private:
  HomeIndexer m_indexer;
  std::vector<float> m_off;    // [rank x kMaxRolls + n]
  std::vector<float> m_first;  // same layout
  std::vector<float> m_mean;
};

// Exact or estimated five probabilities of a bear-off position (every checker
// of both sides on indices 0-5): the exact table for up to 6 checkers a side,
// otherwise the one-ply lookahead over the one-sided estimates.
void BearoffTarget(const Position& pos, const BearoffTable& exact, const OneSidedBearoff& oneSided,
                   Probabilities& probs);

}  // namespace BG
