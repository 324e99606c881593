// A fixed set of positions with dice, each legal move valued once by a deeper
// search: how often a set of nets picks the best of them, and what its picks give away.
#pragma once

#include "engine/evaluator.h"
#include "engine/position.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BG {

// A key of a position (both halves; collisions are left to chance).
uint64_t PositionKey(const Position& pos);

struct QualityPosition {
  Position pos;  // side on roll in the second half
  int d1 = 0, d2 = 0;
  // Each distinct result of a legal move (its key, opponent on roll) and its
  // reference equity from the mover's view, best first.
  std::vector<uint64_t> keys;
  std::vector<float> equities;
};

// Every distinct result of the legal moves for the dice, valued by the
// two-ply lookahead of the evaluator (each move's result, the opponent's
// 21 rolls and best replies, then the nets); best first.
QualityPosition ValueMoves(CubelessEvaluator& evaluator, const Position& pos, int d1, int d2);

// One line a position: the 50 counts of both halves, the dice, the number of
// moves, then key (hex) and equity of each. False on a malformed file.
bool WriteQualitySet(const std::string& path, const std::vector<QualityPosition>& set);
bool ReadQualitySet(const std::string& path, std::vector<QualityPosition>& set);

struct QualityScore {
  long long positions = 0, agreed = 0, unknown = 0;  // unknown: the pick is not among the listed moves
  double lossSum = 0, lossSq = 0;                     // equity given away by the picks
  double AgreedShare() const { return positions ? static_cast<double>(agreed) / positions : 0; }
  double MeanLoss() const { return positions ? lossSum / positions : 0; }
  double LossError() const;  // standard error of the mean loss
  void Add(const QualityScore& o);
};

// Scores the move the evaluator's one-ply search (the advanced level) picks for one position.
void ScorePick(CubelessEvaluator& evaluator, const QualityPosition& q, QualityScore& score);

}  // namespace BG
