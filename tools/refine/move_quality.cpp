// A fixed set of positions with dice, each legal move valued once by a deeper search.
#include "tools/refine/move_quality.h"

#include "engine/move_generator.h"
#include "tools/endgame/race_rollout.h"
#include "tools/refine/lookahead.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <sstream>
#include <unordered_set>

namespace BG {

// Hashes positions to 64-bit keys, values each distinct move of a position and dice, keeps these
// lists in a text file and scores an evaluator's picks against them. ValueMoves builds the list
// best first, WriteQualitySet and ReadQualitySet carry it to and from disk in that order, and
// ScorePick looks up the key of the position its pick leads to. The lookup works because stored
// and looked-up keys are both taken after the move, with the opponent on roll. The keys are saved
// in files, so a change to the hash makes old files useless for scoring.
uint64_t PositionKey(const Position& pos) {
  uint64_t h = 1469598103934665603ull;
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < 25; ++i) h = (h ^ static_cast<uint64_t>(pos.board[s][i] + 1)) * 1099511628211ull;
  return h;
}

// keys and equities are parallel: entry i of both describes the same move. Both stay empty if the
// dice allow no move.
QualityPosition ValueMoves(CubelessEvaluator& evaluator, const Position& pos, int d1, int d2) {
  QualityPosition q;
  q.pos = pos;
  q.d1 = d1;
  q.d2 = d2;
  std::unordered_set<uint64_t> seen;
  std::vector<std::pair<float, uint64_t>> valued;
  for (const MoveChoice& m : RankedMoves(evaluator, pos, d1, d2)) {
    const uint64_t key = PositionKey(m.after);
    // One entry a key, so that looking a pick up by its key has a single answer.
    if (!seen.insert(key).second) continue;
    Probabilities p;
    LookaheadAfterMove(evaluator, m.after, p);
    valued.emplace_back(CubelessEquity(p), key);
  }
  // Stable, so that moves of equal lookahead equity keep the one-ply order from RankedMoves.
  std::stable_sort(valued.begin(), valued.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [equity, key] : valued) {
    q.keys.push_back(key);
    q.equities.push_back(equity);
  }
  return q;
}

bool WriteQualitySet(const std::string& path, const std::vector<QualityPosition>& set) {
  // Written beside the target and renamed at the end, so a failed write leaves an existing file at
  // path as it was.
  const std::string tmp = path + ".new";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return false;
  for (const QualityPosition& q : set) {
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < 25; ++i) std::fprintf(f, "%d ", q.pos.board[s][i]);
    std::fprintf(f, "%d %d %zu", q.d1, q.d2, q.keys.size());
    // The reader insists on exactly 16 hex digits, hence the zero padding. Four decimals move an
    // equity by at most about 0.00005.
    for (size_t i = 0; i < q.keys.size(); ++i) std::fprintf(f, " %016" PRIx64 " %.4f", q.keys[i], q.equities[i]);
    std::fprintf(f, "\n");
  }
  // Buffered output may reach the disk only here, so a full disk can first show as a failing
  // fclose.
  bool ok = std::fclose(f) == 0;
  if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

bool ReadQualitySet(const std::string& path, std::vector<QualityPosition>& set) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream s(line);
    QualityPosition q;
    bool ok = true;
    for (int side = 0; side < 2 && ok; ++side)
      for (int i = 0; i < 25 && ok; ++i) ok = static_cast<bool>(s >> q.pos.board[side][i]) && q.pos.board[side][i] >= 0;
    size_t n = 0;
    ok = ok && (s >> q.d1 >> q.d2 >> n) && q.d1 >= 1 && q.d1 <= 6 && q.d2 >= 1 && q.d2 <= 6 && n >= 1 && n < 10000;
    for (size_t i = 0; i < n && ok; ++i) {
      std::string hex;
      float e = 0;
      ok = static_cast<bool>(s >> hex >> e) && hex.size() == 16 && std::isfinite(e);
      if (!ok) break;
      char* end = nullptr;
      q.keys.push_back(std::strtoull(hex.c_str(), &end, 16));
      // strtoull stops at the first character that is not hex; anything before the end of the word
      // makes the line malformed.
      ok = *end == 0;
      q.equities.push_back(e);
    }
    std::string rest;
    if (!ok || (s >> rest)) {
      std::fprintf(stderr, "%s:%d: not a position with valued moves\n", path.c_str(), lineNo);
      return false;
    }
    set.push_back(std::move(q));
  }
  return true;
}

double QualityScore::LossError() const {
  if (positions < 2) return 0;
  const double n = static_cast<double>(positions), mean = lossSum / n;
  // Sample variance (n - 1) over n, then the root. Losses 0 and 0.2: mean 0.1, 0.02 - 0.01 = 0.01,
  // times 2/1 is 0.02, over 2 is 0.01, error 0.1. The max keeps rounding from putting a negative
  // number under the root.
  return std::sqrt(std::max(0.0, (lossSq / n - mean * mean) * n / (n - 1)) / n);
}

void QualityScore::Add(const QualityScore& o) {
  positions += o.positions;
  agreed += o.agreed;
  unknown += o.unknown;
  lossSum += o.lossSum;
  lossSq += o.lossSq;
}

void ScorePick(CubelessEvaluator& evaluator, const QualityPosition& q, QualityScore& score) {
  Position after = q.pos;
  PlayBestMove(evaluator, after, q.d1, q.d2);
  const uint64_t key = PositionKey(after);
  const auto at = std::find(q.keys.begin(), q.keys.end(), key);
  score.positions++;
  if (at == q.keys.end()) {
    // An unknown pick counts as a position but adds no loss, so it enters MeanLoss as zero.
    score.unknown++;
    return;
  }
  const double loss = q.equities.front() - q.equities[at - q.keys.begin()];
  // Agreement goes by place in the list, not equity: a pick tied with the first entry loses 0 but
  // does not count as agreed.
  if (at == q.keys.begin()) score.agreed++;
  score.lossSum += loss;
  score.lossSq += loss * loss;
}

}  // namespace BG
