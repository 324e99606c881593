// BG::BearoffTable: exact cubeless winning chances of two-sided bear-offs of up to 6 checkers a side.
#pragma once

#include "engine/position.h"
#include "tools/endgame/home_board.h"

#include <string>
#include <vector>

namespace BG {

// For every pair of home boards with at most 6 checkers each, the chance that
// the side on roll wins, both sides playing to win. With at most 6 checkers
// left a side has borne off at least 9, so no gammon can happen here.
class BearoffTable {
 public:
  static constexpr int kMaxCheckers = 6;

  // A larger table (up to 9 checkers a side) serves to check nets and estimates beyond 6.
  explicit BearoffTable(int maxCheckers = kMaxCheckers) : m_indexer(maxCheckers) {}

  // Dynamic programming over the pairs in order of their total pip count,
  // each pip level shared out over the threads.
  void Compute(int threads);
  // Raw little-endian float32 file with a small header; false on an I/O error
  // or a file of the wrong shape.
  bool Save(const std::string& path) const;
  bool Load(const std::string& path);

  bool IsComputed() const { return !m_win.empty(); }
  const HomeIndexer& GetIndexer() const { return m_indexer; }
  // Ranks of the home boards of the side on roll and the other side. An empty
  // board of the side on roll counts as won (1), of the other as lost (0).
  float GetWin(int onRollRank, int otherRank) const {
    return m_win[static_cast<size_t>(onRollRank) * m_indexer.GetCount() + otherRank];
  }
  int GetMaxCheckers() const { return m_indexer.GetMaxCheckers(); }
  // The side on roll's chance for an engine position; false when a checker
  // stands outside a home board or a side has more than the table's checkers.
  bool Lookup(const Position& pos, float* win) const;

 private:
  HomeIndexer m_indexer;
  std::vector<float> m_win;  // [onRoll x count + other]
};

// The home board of a half, when all its checkers are on indices 0-5.
bool HomeBoardOf(const int32_t* half, HomeCounts& counts);

}  // namespace BG
