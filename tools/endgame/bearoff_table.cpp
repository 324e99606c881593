// BG::BearoffTable: exact cubeless winning chances of two-sided bear-offs of up to 6 checkers a side.
#include "tools/endgame/bearoff_table.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace BG {
namespace {

// Builds, stores and queries a square table of win chances, one float per pair of home boards,
// indexed by the rank of the side on roll times the board count plus the other side's rank.
// Compute fills it from low total pips to high, and Save and Load carry the same array behind an
// eight-byte header. Lookup turns an engine position into two ranks, so Compute or a successful
// Load must come before it.
constexpr uint32_t kTableMagic = 0x54424742u;  // "BGBT"

}  // namespace

bool HomeBoardOf(const int32_t* half, HomeCounts& counts) {
  for (int i = kHomePoints; i < 25; ++i)
    if (half[i] != 0) return false;
  for (int i = 0; i < kHomePoints; ++i) counts[i] = half[i];
  return true;
}

void BearoffTable::Compute(int threads) {
  const int count = m_indexer.GetCount();
  // Move lists: for each board and roll the distinct boards after it.
  std::vector<std::vector<int>> moves(static_cast<size_t>(count) * 21);
  std::vector<int> pips(count);
  std::vector<HomeCounts> after;
  for (int r = 0; r < count; ++r) {
    const HomeCounts board = m_indexer.Unrank(r);
    pips[r] = HomePips(board);
    for (int k = 0; k < 21; ++k) {
      HomeMoves(board, kAllRolls[k].high, kAllRolls[k].low, after);
      std::vector<int>& list = moves[static_cast<size_t>(r) * 21 + k];
      for (const HomeCounts& a : after) list.push_back(m_indexer.Rank(a));
    }
  }
  // Pairs grouped by total pips: a move lowers the mover's pips, so every
  // pair a level refers to lies on a lower level.
  const int maxPips = 2 * GetMaxCheckers() * kHomePoints;
  std::vector<std::vector<int>> levels(maxPips + 1);
  // The pair is packed as a * count + b and later split with / and %; with 924 boards the largest
  // value is 853,775, well inside an int.
  for (int a = 0; a < count; ++a)
    for (int b = 0; b < count; ++b) levels[pips[a] + pips[b]].push_back(a * count + b);

  std::vector<double> win(static_cast<size_t>(count) * count, 0.0);
  for (const std::vector<int>& level : levels) {
    std::atomic<size_t> next{0};
    auto work = [&]() {
      // Each fetch_add claims up to 256 pairs that no other thread gets, and reads go to lower
      // levels whose threads have been joined, so win needs no lock.
      for (size_t i; (i = next.fetch_add(256)) < level.size();) {
        const size_t end = std::min(level.size(), i + 256);
        for (; i < end; ++i) {
          const int a = level[i] / count, b = level[i] % count;
          if (a == 0) {
            win[level[i]] = 1.0;  // the side on roll has borne off everything
            continue;
          }
          if (b == 0) continue;  // the other side has: lost
          double sum = 0.0;
          for (int k = 0; k < 21; ++k) {
            double best = 0.0;
            for (int a2 : moves[static_cast<size_t>(a) * 21 + k]) {
              // After the move the other side is on roll, so the mover's chance is one minus that
              // side's. With a lone checker each on the 6 point, 27 rolls win outright and 9 leave
              // 1 - 0.75, giving (27 + 9 x 0.25) / 36 = 0.8125.
              const double w = a2 == 0 ? 1.0 : 1.0 - win[static_cast<size_t>(b) * count + a2];
              best = std::max(best, w);
            }
            sum += kAllRolls[k].weight * best;
          }
          win[level[i]] = sum / 36.0;
        }
      }
    };
    const int n = level.size() < 4096 ? 1 : std::max(1, threads);
    std::vector<std::thread> pool;
    for (int t = 1; t < n; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
  }
  m_win.assign(win.begin(), win.end());
}

bool BearoffTable::Lookup(const Position& pos, float* win) const {
  HomeCounts other, onRoll;
  if (!HomeBoardOf(pos.board[kNotOnRoll], other) || !HomeBoardOf(pos.board[kOnRoll], onRoll)) return false;
  if (HomeCheckers(other) > GetMaxCheckers() || HomeCheckers(onRoll) > GetMaxCheckers()) return false;
  *win = GetWin(m_indexer.Rank(onRoll), m_indexer.Rank(other));
  return true;
}

bool BearoffTable::Save(const std::string& path) const {
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  const uint32_t header[2] = {kTableMagic, static_cast<uint32_t>(m_indexer.GetCount())};
  bool ok = std::fwrite(header, sizeof(header), 1, f) == 1 &&
            std::fwrite(m_win.data(), sizeof(float), m_win.size(), f) == m_win.size();
  // fclose can report a failed flush, so its result counts too; only a completely written
  // temporary file is then renamed onto path.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

bool BearoffTable::Load(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint32_t header[2] = {};
  const size_t n = static_cast<size_t>(m_indexer.GetCount()) * m_indexer.GetCount();
  std::vector<float> data(n);
  bool ok = std::fread(header, sizeof(header), 1, f) == 1 && header[0] == kTableMagic &&
            header[1] == static_cast<uint32_t>(m_indexer.GetCount()) &&
            std::fread(data.data(), sizeof(float), n, f) == n && std::fgetc(f) == EOF;
  std::fclose(f);
  // NaN fails both comparisons, so it is refused like a value outside 0 to 1. m_win keeps its old
  // contents unless the whole file passes.
  for (size_t i = 0; ok && i < n; ++i) ok = data[i] >= 0.0f && data[i] <= 1.0f;
  if (ok) m_win.swap(data);
  return ok;
}

}  // namespace BG
