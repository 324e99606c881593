// BGammonGame: the device's turn, the hint, the opponent's replayed moves and the online reset.
#include "engine/game.h"

#include "engine/game_options.h"
#include "engine/game_services.h"

#include "platform/clock.h"

using BG::CurrentView;

// Pause after each step of a whole move, ms.
static constexpr DWORD kStepPauseMs = 400;
// Pause before the automatic roll after the device's move, ms.
static constexpr DWORD kAutoRollPauseMs = 500;

bool BGammonGame::StepOpponent(int slot) {
  if (!m_online || m_board->GetCheckers(slot, kSideOpponent) <= 0) return false;
  IGameView& view = CurrentView();
  view.SetStatusText(nullptr, kStatusColour, 0);
  const CDice* dice = m_board->GetDice();
  const int n = m_board->GetMovesUsed();
  const int die = (n % 2 == 0) ? dice->GetFirst() : dice->GetSecond();
  const int from = slot;
  int to = slot - die;
  if (to < 0) to = kSlotOff;
  CDice copy;
  int k = 0;
  StepDice(copy, k);
  CMove move;
  move.steps[k] = {from, to};
  if (!m_rules->ApplyMove(*m_board, copy, move, k, kSideOpponent)) return false;

  m_board->SetMovesUsed(k + 1);
  m_board->UpdatePipCounts();
  if (TurnComplete(copy, k, kSideOpponent)) {
    m_board->SetState(BoardState::Moved);
    m_board->SetMovesUsed(0);
  }
  view.AnimateCheckerMove(from, to, kSideOpponent);
  view.UpdateCheckers(0);
  view.UpdateDice(0);
  view.UpdateButtons();
  view.UpdatePipCounts(0, 1);
  view.Repaint();
  return true;
}

bool BGammonGame::PlayComputerTurn() {
  if (m_busy) return false;
  // Only the device's own turn of a running game against the device; a stray tick stops the
  // timer that sent it.
  if (m_online || m_status != GameStatus::Playing || IsUserTurn() ||
      m_board->GetState() == BoardState::Over) {
    StopTimer(GameTimer::OpponentTurn);
    return false;
  }
  CurrentView().SetStatusText(nullptr, kStatusColour, 0);

  if (m_board->GetState() == BoardState::ToRoll) {
    if (CanDouble(kSideOpponent) && m_rules->ShouldDouble(*m_board, kSideOpponent)) {
      CurrentView().CloseToolbars(1, 1, 1);
      m_busy = 1;
      BG::ShowShellNotification(u"Opponent requests doubling.");
      const bool accepted = CurrentView().HandleDoubleOffer(1);
      if (!accepted) {
        StopTimer(GameTimer::OpponentTurn);
        m_busy = 0;
        Resign();  // the game may be gone now
        return true;
      }
      m_board->DoubleCube();
      m_board->SetCubeAccess(CubeAccess::User);
      CurrentView().UpdateCube(1);
    }
    m_rules->RollDice(*m_board);
    m_board->SetMovesUsed(0);
    m_board->SetState(BoardState::Moving);
    IGameView& view = CurrentView();
    view.UpdateButtons();
    view.Repaint();
    view.AnimateDiceRoll();
    view.UpdateDice(0);
    view.UpdateButtons();
    view.Repaint();
    m_busy = 0;
    return true;
  }

  if (m_board->GetState() != BoardState::Moving || m_board->GetMovesUsed() != 0) return false;

  CurrentView().CloseToolbars(1, 1, 1);
  const CDice* dice = m_board->GetDice();
  CMove move;
  m_rules->FindBestMove(move, *m_board, dice->GetFirst(), dice->GetSecond(), kSideOpponent,
                        BG::CurrentOptions().GetComputerStrength());
  PlayOpponentSteps(move);

  m_board->SetState(BoardState::ToRoll);
  m_board->SetMovesUsed(0);
  m_rules->SwitchTurn(*m_board);
  IGameView& view = CurrentView();
  view.UpdateTurnIndicator(1);
  view.UpdateCheckers(0);
  view.UpdateDice(0);
  view.UpdateButtons();
  view.UpdateCube(0);
  view.Repaint();
  StopTimer(GameTimer::OpponentTurn);

  if (CheckGameOver()) return true;  // the game may be gone now

  BG::ShowShellNotification(u"Your turn.");
  IGameView& after = CurrentView();
  after.SetStatusText(u"Your turn", kStatusColour, after.IsFrontmost() ? 1 : 0);
  if (BG::CurrentOptions().GetAutoRoll() && !m_doublingEnabled) {
    Sleep(kAutoRollPauseMs);
    RollDice(true);
  }
  return true;
}

namespace {

// Whether a generated move of two different dice uses the second die first (a step that bears
// off with a larger die counts for the die the other step does not use).
bool StartsWithSecondDie(const CMove& move, int first, int second) {
  if (first == second || move.IsEmptyStep(0)) return false;
  auto distance = [](const CMove::Step& step) { return (step.to >= 24 ? 24 : step.to) - step.from; };
  const int d0 = distance(move.steps[0]);
  if (d0 == second) return true;
  return d0 != first && !move.IsEmptyStep(1) && distance(move.steps[1]) == first;
}

}  // namespace

void BGammonGame::PlayBestMoveForUser() {
  if (m_status != GameStatus::Playing || m_board->GetState() != BoardState::Moving) return;
  if (m_board->GetMovesUsed() != 0 || !IsUserTurn()) return;
  IGameView& view = CurrentView();
  view.SetStatusText(nullptr, kStatusColour, 0);
  view.SetCursorIndex(30);
  view.UpdateCursor(0);

  CDice* dice = m_board->GetDice();
  CMove move;
  m_rules->FindBestMove(move, *m_board, dice->GetFirst(), dice->GetSecond(), kSideUser, 1);
  // Online the steps are sent as origins that the receiver pairs with the dice in turn, first die
  // first: a move that starts with the second die goes out with the dice swapped.
  if (m_online && StartsWithSecondDie(move, dice->GetFirst(), dice->GetSecond())) {
    const int first = dice->GetFirst();
    dice->SetFirst(dice->GetSecond());
    dice->SetSecond(first);
    view.UpdateDice(0);
  }
  for (int i = 0; i < CMove::kSteps && !move.IsEmptyStep(i); ++i) {
    if (i == 0) PushSnapshot();
    const CMove::Step step = move.steps[i];
    RecordMoveOrigin(step.from, i);
    m_rules->PlayGeneratedStep(*m_board, step.from, step.to, kSideUser);
    IGameView& stepView = CurrentView();
    stepView.AnimateCheckerMove(step.from, step.to, kSideUser);
    m_board->SetMovesUsed(m_board->GetMovesUsed() + 1);
    m_board->UpdatePipCounts();
    stepView.UpdatePipCounts(0, 1);
    stepView.UpdateCheckers(0);
    stepView.Repaint();
    Sleep(kStepPauseMs);
  }

  IGameView& after = CurrentView();
  after.SetCursorIndex(30);
  after.UpdateCursor(0);
  m_board->SetState(BoardState::Moved);
  m_board->SetMovesUsed(0);
  after.UpdateCheckers(0);
  after.UpdateDice(0);
  after.UpdateButtons();
  after.Repaint();
}

void BGammonGame::PlayOpponentSteps(const CMove& move) {
  for (int i = 0; i < CMove::kSteps && !move.IsEmptyStep(i); ++i) {
    const CMove::Step step = move.steps[i];
    m_rules->PlayGeneratedStep(*m_board, step.from, step.to, kSideOpponent);
    m_board->UpdatePipCounts();
    IGameView& view = CurrentView();
    view.AnimateCheckerMove(step.from, step.to, kSideOpponent);
    view.UpdatePipCounts(0, 1);
    view.UpdateCheckers(0);
    view.Repaint();
    Sleep(kStepPauseMs);
  }
}

bool BGammonGame::PlayReceivedMoves(const CMove& move) {
  // The whole move is checked before anything is played, so a refused move leaves the board
  // as it was (the online screen then asks for the table state).
  if (!m_rules->IsLegalMove(*m_board, *m_board->GetDice(), move, kSideOpponent)) return false;
  PlayOpponentSteps(move);
  m_board->SetState(BoardState::Moved);
  m_board->SetMovesUsed(0);
  IGameView& view = CurrentView();
  view.UpdateTurnIndicator(1);
  view.UpdateCheckers(0);
  view.UpdateDice(0);
  view.UpdateButtons();
  view.Repaint();
  return true;
}

void BGammonGame::ResetBoard() {
  m_rules->SetupStartPosition(*m_board);
  m_board->SetCubeAccess(CubeAccess::Nobody);
  m_board->SetTurn(-1);
  m_board->SetState(BoardState::Over);
  DiscardTurnState();
  IGameView& view = CurrentView();
  view.UpdateButtons();
  view.UpdateCheckers(0);
  view.UpdateDice(0);
  view.UpdatePipCounts(0, 1);
  view.UpdateScores(0);
  view.UpdateCube(0);
  view.UpdateTurnIndicator(0);
}
