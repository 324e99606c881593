// CBoard: the backgammon position with dice, cube, turn and turn state.
#include "engine/board.h"

// Holds the checkers as two rows of slot counts, side 1 in row 0, next to the dice, cube and turn
// state. Construction goes through Reset, which writes to m_dice, so the dice must exist first.
// Pip counts are stored values that moving or setting checkers leaves unchanged until
// UpdatePipCounts or SetPipCount runs.
CBoard::CBoard() : m_dice(std::make_unique<CDice>()) { Reset(); }

CBoard::~CBoard() = default;

int CBoard::GetCheckers(int slot, int side) const {
  if (slot == -1) slot = kSlotBar;
  if (slot < 0 || slot >= kSlotCount) return 0;
  return m_checkers[SideIndex(side)][slot];
}

bool CBoard::MoveChecker(int from, int to, int side) {
  if (from == -1) from = kSlotBar;
  if (from < 0 || from >= kSlotCount || to < 0 || to >= kSlotCount) return false;
  int32_t* counts = m_checkers[SideIndex(side)];
  // Both counters change only after every check has passed, so the side's total stays constant.
  if (counts[from] <= 0) return false;
  --counts[from];
  ++counts[to];
  return true;
}

void CBoard::Reset() {
  for (auto& side : m_checkers)
    for (int32_t& c : side) c = 0;
  m_checkers[0][kSlotBar] = kCheckersPerSide;
  m_checkers[1][kSlotBar] = kCheckersPerSide;
  m_dice->Clear();
  m_cubeValue = 1;
  m_turn = -1;
  m_cubeAccess = CubeAccess::Nobody;
  m_state = BoardState::Over;
  m_pipUser = 0;
  m_pipOpponent = 0;
  m_movesUsed = 0;
}

// Overwrites one counter alone, so the side's total may differ from 15 while a position is built
// slot by slot.
bool CBoard::SetCheckers(int slot, int count, int side) {
  if (slot < 0 || slot >= kSlotCount || count < 0 || count > kCheckersPerSide) return false;
  m_checkers[SideIndex(side)][slot] = count;
  return true;
}

void CBoard::SetDie(int index, int value) {
  if (value < 0 || value > 6) return;
  if (index == 0)
    m_dice->SetFirst(value);
  else if (index == 1)
    m_dice->SetSecond(value);
}

bool CBoard::SetCubeValue(int value) {
  if (value < 1 || value > 64) return false;
  m_cubeValue = value;
  return true;
}

void CBoard::SetTurn(int turn) {
  if (turn < -1 || turn > 1) return;
  m_turn = turn;
}

void CBoard::SetCubeAccess(CubeAccess access) {
  const int value = static_cast<int>(access);
  m_cubeAccess = (value >= 0 && value <= 3) ? access : CubeAccess::Nobody;
}

void CBoard::SetMovesUsed(int count) {
  if (count < 0) return;
  // The limit follows the dice held now, so they must be set before the count: 3 and 5 allow up to
  // 1, 4 and 4 up to 3. Cleared dice (0/0) count as equal.
  const bool doubles = m_dice->GetFirst() == m_dice->GetSecond();
  if (count > (doubles ? 3 : 1)) return;
  m_movesUsed = count;
}

void CBoard::SetPipCount(int side, int value) {
  if (side == kSideUser)
    m_pipUser = value;
  else
    m_pipOpponent = value;
}

void CBoard::UpdatePipCounts() {
  int user = 24 * m_checkers[0][kSlotBar];
  int opponent = 24 * m_checkers[1][kSlotBar];
  for (int s = 0; s < 24; ++s) {
    // The sides run in opposite directions: slot 0 costs side 1 24 pips but side 0 only 1.
    // Borne-off checkers add nothing.
    user += (24 - s) * m_checkers[0][s];
    opponent += (s + 1) * m_checkers[1][s];
  }
  m_pipUser = user;
  m_pipOpponent = opponent;
}
