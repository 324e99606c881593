// CGameRules: the game's entry into the rules of backgammon and the computer opponent.
#include "engine/game_rules.h"

#include "engine/board.h"

// Splits the rules of the game in two: questions about legal moves, targets and cube decisions go
// on to m_brain, while turns, dice, the start position and board copies are done here on the board
// directly. The caller passes the board into each call, and nothing about the current game is kept
// here.
CGameRules::CGameRules() : m_brain(0) {}

CGameRules::~CGameRules() = default;

void CGameRules::SwitchTurn(CBoard& board) { board.SetTurn(board.GetTurn() == 0 ? 1 : 0); }

void CGameRules::RollDice(CBoard& board) {
  CDice dice;
  dice.Roll();
  board.SetDie(0, dice.GetFirst());
  board.SetDie(1, dice.GetSecond());
}

void CGameRules::SetupStartPosition(CBoard& board) {
  // The loops below draw from the bar, so Reset has to come first and leave 15 checkers of each
  // side there; 5 + 5 + 3 + 2 = 15 empties it again. The two sides mirror each other: slot s of
  // the user matches 23 - s of the opponent, as 11 and 12 or 0 and 23.
  board.Reset();
  for (int i = 0; i < 5; ++i) {
    board.MoveChecker(kSlotBar, 11, kSideUser);
    board.MoveChecker(kSlotBar, 18, kSideUser);
    board.MoveChecker(kSlotBar, 12, kSideOpponent);
    board.MoveChecker(kSlotBar, 5, kSideOpponent);
  }
  for (int i = 0; i < 3; ++i) {
    board.MoveChecker(kSlotBar, 16, kSideUser);
    board.MoveChecker(kSlotBar, 7, kSideOpponent);
  }
  for (int i = 0; i < 2; ++i) {
    board.MoveChecker(kSlotBar, 0, kSideUser);
    board.MoveChecker(kSlotBar, 23, kSideOpponent);
  }
  // Moving checkers does not update the pip counts, so this has to follow the last placement.
  board.UpdatePipCounts();
  board.SetCubeValue(1);
  board.SetCubeAccess(CubeAccess::Both);
  SwitchTurn(board);
}

int CGameRules::HasLegalMove(const CBoard& board, const CDice& dice, int side) {
  return m_brain.GetLegalMoves(board, dice, side);
}

bool CGameRules::ApplyMove(CBoard& board, const CDice& dice, const CMove& move, int k, int side) {
  return m_brain.ApplyMoveStep(board, dice, move, k, side);
}

void CGameRules::GetTargets(int targets[4][2], const CBoard& board, const CDice& dice, int from,
                            int k, int side) {
  m_brain.GetTargetsFromPoint(targets, board, dice, from, k, side);
}

void CGameRules::FindBestMove(CMove& out, const CBoard& board, int first, int second, int side,
                              int skill) {
  m_brain.GetBestMove(out, board, first, second, side, skill);
}

bool CGameRules::ShouldDouble(const CBoard& board, int side) {
  return m_brain.ShouldDouble(board, side);
}

bool CGameRules::ShouldTake(const CBoard& board, int side) {
  return m_brain.ShouldTake(board, side);
}

void CGameRules::CopyBoard(const CBoard& src, CBoard& dst) {
  // src and dst must be two different boards, because Reset clears dst before anything is read
  // from src.
  dst.Reset();
  dst.SetCubeAccess(src.GetCubeAccess());
  dst.SetCubeValue(src.GetCubeValue());
  dst.SetDie(0, src.GetDice()->GetFirst());
  dst.SetDie(1, src.GetDice()->GetSecond());
  dst.SetTurn(src.GetTurn());
  dst.SetState(src.GetState());
  dst.SetMovesUsed(src.GetMovesUsed());
  // The stored counts are copied, not recomputed, so a count that lags behind the checkers stays
  // that way in the copy.
  dst.SetPipCount(kSideUser, src.GetPipCount(kSideUser));
  dst.SetPipCount(kSideOpponent, src.GetPipCount(kSideOpponent));
  for (int s = 0; s < kSlotCount; ++s) {
    dst.SetCheckers(s, src.GetCheckers(s, kSideUser), kSideUser);
    dst.SetCheckers(s, src.GetCheckers(s, kSideOpponent), kSideOpponent);
  }
}

bool CGameRules::IsLegalMove(const CBoard& board, const CDice& dice, const CMove& move,
                             int side) {
  return m_brain.IsLegalMove(board, dice, move, side);
}

bool CGameRules::PlayGeneratedStep(CBoard& board, int from, int to, int side) {
  // Takes no dice and no step index, so the caller has to pass steps that the generator listed for
  // this board.
  return BGBrain::CBrain::PlayStep(board, from, to, side);
}
