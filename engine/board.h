// CBoard: the backgammon position with dice, cube, turn and turn state.
#pragma once

#include "engine/dice.h"

#include <cstdint>
#include <memory>

// Side arguments: 1 is the local user, any other value the opponent (side 0).
constexpr int kSideUser = 1;
constexpr int kSideOpponent = 0;

// Slots of each side: 0-23 points, 24 the bar, 25 unused, 26 borne off.
constexpr int kSlotBar = 24;
constexpr int kSlotOff = 26;
constexpr int kSlotCount = 27;
constexpr int kCheckersPerSide = 15;

// Who may double next.
enum class CubeAccess : int32_t { Nobody = 0, User = 1, Opponent = 2, Both = 3 };

// Phase of the current turn.
enum class BoardState : int32_t { Over = 0, ToRoll = 1, Moving = 2, Moved = 3, DoubleOffered = 4 };

// The abstract board.
class IBGBoard {
 public:
  virtual int GetCheckers(int slot, int side) const = 0;
  virtual bool MoveChecker(int from, int to, int side) = 0;
  virtual void Reset() = 0;
  virtual ~IBGBoard() = default;
};

class CBoard : public IBGBoard {
 public:
  CBoard();
  ~CBoard() override;
  CBoard(const CBoard&) = delete;
  CBoard& operator=(const CBoard&) = delete;

  // The side's count on a slot; -1 reads the bar (24); other slots outside 0-26 give 0.
  int GetCheckers(int slot, int side) const override;
  // Moves one checker of the side (from -1 means 24); false and no change when a slot lies
  // outside 0-26 or the source is empty. Hits are the caller's business.
  bool MoveChecker(int from, int to, int side) override;
  // Every checker on its bar, dice 0/0, cube 1, turn -1, access Nobody, state Over.
  void Reset() override;

  // Writes one counter; a slot outside 0-26 or a count outside 0-15 is ignored (false).
  bool SetCheckers(int slot, int count, int side);
  CDice* GetDice() { return m_dice.get(); }
  const CDice* GetDice() const { return m_dice.get(); }
  // Writes die 0 (first) or 1 (second) with a value 0 (none) to 6; anything else is ignored.
  void SetDie(int index, int value);
  int GetCubeValue() const { return m_cubeValue; }
  // A value outside 1-64 is ignored (false).
  bool SetCubeValue(int value);
  void DoubleCube() { m_cubeValue *= 2; }
  int GetTurn() const { return m_turn; }
  // 0 the user, 1 the opponent, -1 nobody; other values are ignored.
  void SetTurn(int turn);
  CubeAccess GetCubeAccess() const { return m_cubeAccess; }
  // A value outside the four kinds means nobody.
  void SetCubeAccess(CubeAccess access);
  BoardState GetState() const { return m_state; }
  void SetState(BoardState state) { m_state = state; }
  int GetMovesUsed() const { return m_movesUsed; }
  // Ignores a negative count, and a count above 3 (doubles) or above 1 (other rolls).
  void SetMovesUsed(int count);
  int GetPipCount(int side) const { return side == kSideUser ? m_pipUser : m_pipOpponent; }
  void SetPipCount(int side, int value);
  void UpdatePipCounts();

 private:
  static int SideIndex(int side) { return side == kSideUser ? 0 : 1; }

  int32_t m_checkers[2][kSlotCount] = {};  // [0] side 1, [1] side 0
  std::unique_ptr<CDice> m_dice;
  int32_t m_cubeValue = 1;
  int32_t m_turn = -1;
  int32_t m_pipUser = 0;
  int32_t m_pipOpponent = 0;
  CubeAccess m_cubeAccess = CubeAccess::Nobody;
  BoardState m_state = BoardState::Over;
  int32_t m_movesUsed = 0;
};
