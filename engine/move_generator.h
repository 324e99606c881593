// BG::MoveGenerator: enumerates the legal moves of one side for a roll.
#pragma once

#include "engine/position.h"

#include <cstdint>

namespace BG {

// One move under construction or found: steps 1-4 as source and destination
// points of the mover (25 = bar, destination 0 = borne off, a negative
// destination marks a hit there); a source of 0 means no step.
struct MoveRecord {
  int32_t lead = 0;  // 0 for a finished move of two steps, 1 otherwise
  int32_t from[4] = {0, 0, 0, 0};
  int32_t to[4] = {0, 0, 0, 0};
};

// The form OnMove receives: four (from, to) pairs in playing order, points of
// the mover (from 25 = bar, to 0 = off, always positive); after the last step
// the next pair's from is -1.
struct GeneratorMove {
  int32_t step[4][2];
};

// The work array: [1..25] the opponent's points 1-24 and bar, [26] the mover's
// checkers borne off during the move, [27..51] the mover's points 1-24 (index
// 26 + p) and bar. Index 0 is always 0.
constexpr int kWorkSize = 52;
using WorkArray = int32_t[kWorkSize];

class MoveGenerator {
 public:
  static constexpr int kStoreSize = 225;

  virtual ~MoveGenerator() = default;
  // Called once per legal move with the position after it (mover still in the
  // second half).
  virtual void OnMove(const Position& after, const GeneratorMove& move) = 0;

  // Every legal move of the side on roll (second half) for the dice; returns
  // their number.
  int Generate(const Position& pos, int die1, int die2);

  // Building blocks, also used by the rules' listing generator.
  static void BuildWorkArray(const Position& pos, WorkArray w);
  static int Rearmost(const int32_t* w);
  static bool TryStep(int32_t* w, int die, int source, int rearmost, MoveRecord& rec, int step);
  static void UndoStep(int32_t* w, const MoveRecord& rec, int step);
  static void RedoMove(int32_t* w, const MoveRecord& rec);
  static void UndoMove(int32_t* w, const MoveRecord& rec);
  static int StepCount(const MoveRecord& rec);
  // Two different dice: fills the store with every distinct move of both dice,
  // or, when none exists, the single steps that move farthest. Returns the count.
  int GenerateSingles(int32_t* w, int a, int b);
  // Doubles: reports every four-step move, or the first shorter sequence the
  // search cannot continue, through Report. Returns the count.
  int GenerateDoubles(int32_t* w, int die);
  const MoveRecord& GetRecord(int index) const { return m_store[index]; }

 protected:
  void Report(const int32_t* w, const MoveRecord& rec);

 private:
  MoveRecord m_store[kStoreSize];
};

}  // namespace BG
