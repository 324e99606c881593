// CGameRules: the game's entry into the rules of backgammon and the computer opponent.
#pragma once

#include "engine/brain.h"
#include "engine/move.h"

class CBoard;
class CDice;

class CGameRules {
 public:
  CGameRules();
  virtual ~CGameRules();
  CGameRules(const CGameRules&) = delete;
  CGameRules& operator=(const CGameRules&) = delete;

  // Unused hooks kept in the rules object's interface.
  virtual int ReservedQuery() { return 0; }
  virtual void ReservedHook() {}
  // Turn 0 becomes 1; any other turn (1 or -1) becomes 0.
  virtual void SwitchTurn(CBoard& board);

  // Rolls a CDice and writes both values into the board in the order rolled.
  void RollDice(CBoard& board);
  // Start position, pip counts, cube 1, access Both, turn 0 (state and dice as Reset leaves them).
  void SetupStartPosition(CBoard& board);
  // Number of legal moves of the side for the dice (0 = none).
  int HasLegalMove(const CBoard& board, const CDice& dice, int side);
  // Validates step k of the move for the side and plays it; true when played.
  bool ApplyMove(CBoard& board, const CDice& dice, const CMove& move, int k, int side);
  // Up to four (from, to) targets of the checker on `from` for step k; (-1, -1) when unused.
  void GetTargets(int targets[4][2], const CBoard& board, const CDice& dice, int from, int k,
                  int side);
  // The move the computer chooses (skill 0 beginner with noise, else advanced); all steps empty
  // when there is no legal move.
  void FindBestMove(CMove& out, const CBoard& board, int first, int second, int side, int skill);
  bool ShouldDouble(const CBoard& board, int side);
  bool ShouldTake(const CBoard& board, int side);
  // dst becomes a full copy of src.
  void CopyBoard(const CBoard& src, CBoard& dst);

  // A whole move checked against the rules for the dice (moves received from the network).
  bool IsLegalMove(const CBoard& board, const CDice& dice, const CMove& move, int side);
  // Plays one step of a move that came from the move generator, as generated.
  bool PlayGeneratedStep(CBoard& board, int from, int to, int side);

 private:
  BGBrain::CBrain m_brain;
};
