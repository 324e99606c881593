// BGBrain::CBrain: the rules work of CGameRules between board coordinates and the generator.
#pragma once

#include "engine/move.h"

#include <memory>
#include <vector>

class CBoard;
class CDice;

namespace BGBrain {

class CBGMoveGenerator;

class CBrain {
 public:
  // kind 0: the full generator (the only kind the game makes); 1: the variant that lists nothing.
  explicit CBrain(int kind = 0);
  ~CBrain();
  CBrain(const CBrain&) = delete;
  CBrain& operator=(const CBrain&) = delete;

  int GetKind() const { return m_kind; }

  // Number of legal moves of the side for the two dice (0 = none).
  int GetLegalMoves(const CBoard& board, const CDice& dice, int side);
  // Every legal move of the side for (first, second), in the generator's order.
  void ListLegalMoves(const CBoard& board, int first, int second, int side,
                      std::vector<CMove>& out);

  // Validates step k of `move` for the side and plays it (hit included); true when played.
  // With equal dice 4 - k steps of that die remain; with different dice step 0 uses the first
  // die with both remaining, any later step the second die alone. The step must be playable
  // now (own checker, bar first, open point, bearing off only with every checker home, a larger
  // die only from the rearmost point), and after it as many dice must stay playable as the turn
  // still owes, so that the steps of a turn always add up to a legal move. When only one die of
  // two can be played at all, the step must be one the generator lists (the farther move).
  bool ApplyMoveStep(CBoard& board, const CDice& dice, const CMove& move, int k, int side);

  // Up to four (from, to) targets of the checker on `from` that ApplyMoveStep would accept for
  // step k, trying each die that step k may use; unused entries are (-1, -1).
  void GetTargetsFromPoint(int targets[4][2], const CBoard& board, const CDice& dice, int from,
                           int k, int side);

  // True when `move` as a whole is a legal move of the side for the dice: its steps in order
  // each playable with one unused die, as many steps as the roll allows, the larger move when
  // only one die can be played.
  bool IsLegalMove(const CBoard& board, const CDice& dice, const CMove& move, int side);

  // Plays one step as generated (a hit sends the opposing blot to its bar); no rule check.
  // False when the source holds no checker of the side or a slot is out of range.
  static bool PlayStep(CBoard& board, int from, int to, int side);

  void GetBestMove(CMove& out, const CBoard& board, int first, int second, int side, int skill);
  bool ShouldDouble(const CBoard& board, int side);
  bool ShouldTake(const CBoard& board, int side);

 private:
  int32_t m_kind = 0;
  std::unique_ptr<CBGMoveGenerator> m_generator;
};

}  // namespace BGBrain
