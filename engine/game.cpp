// BGammonGame: construction, seats, online state, the user's turn and undo.
#include "engine/game.h"

#include "engine/game_net_client.h"
#include "engine/game_options.h"
#include "engine/game_services.h"

#include "platform/clock.h"

using BG::CurrentView;

// Runs the user's side of a backgammon game as a sequence of board states: RollDice goes from
// ToRoll to Moving, MoveFromPoint plays single steps until the state is Moved, and EndTurn hands
// over. These methods check status and state first and do nothing when called out of order. Before
// a step the board is saved, which is what Undo restores. Offline the dice are rolled here and a
// timer starts the opponent; online the dice arrive through SetReceivedDice and the step origins
// go out through the net client. An online game starts with no local seat, shown as -1.
BGammonGame::BGammonGame(bool online)
    : m_online(online ? 1 : 0),
      m_doublingEnabled(online ? 1 : 0),
      m_localSeat(online ? -1 : 0),
      m_board(std::make_unique<CBoard>()),
      m_rules(std::make_unique<CGameRules>()) {}

BGammonGame::~BGammonGame() = default;

// ---- Players and online state ---------------------------------------------------------------

BGammonPlayer* BGammonGame::GetPlayer(int index) {
  if (index < 0 || index > 1) return nullptr;
  return m_players[index].get();
}

// Takes ownership of the player on success; on false the caller still owns it.
bool BGammonGame::SetPlayer(int index, BGammonPlayer* player) {
  if (index < 0 || index > 1 || !player) return false;
  // Setting the same player again must skip reset, which would delete the object that is about to
  // be used.
  if (m_players[index].get() != player) m_players[index].reset(player);
  player->SetSeat(index);
  m_seatTaken[index] = 1;
  return true;
}

// Ownership passes to the caller, who must delete the player. The result is null when the seat
// held nobody.
BGammonPlayer* BGammonGame::DetachPlayer(int index) {
  if (index < 0 || index > 1) return nullptr;
  m_seatTaken[index] = 0;
  return m_players[index].release();
}

bool BGammonGame::IsSeatTaken(int index) const {
  if (index < 0 || index > 1) return false;
  return m_seatTaken[index] != 0;
}

void BGammonGame::SetLocalSeat(int seat) {
  if (seat < -1 || seat > 1) return;
  m_localSeat = seat;
}

static bool IsDie(int value) { return value >= 1 && value <= 6; }

// Both values are checked before either is written, so a bad pair leaves the old dice whole.
bool BGammonGame::SetDice(int a, int b) {
  if (!IsDie(a) || !IsDie(b)) return false;
  m_board->SetDie(0, a);
  m_board->SetDie(1, b);
  return true;
}

// Received dice wait here and reach the board when the user rolls.
bool BGammonGame::SetReceivedDice(int a, int b) {
  if (!IsDie(a) || !IsDie(b)) return false;
  m_receivedDice[0] = a;
  m_receivedDice[1] = b;
  return true;
}

void BGammonGame::SetTurnForSeat(int seat) {
  if (seat < 0 || seat > 1) return;
  // Turn 0 on the board means the local user. For a user in seat 1 the seats are flipped, so seat
  // 1 gives turn 0; with seat 0 or no seat the number passes unchanged.
  m_board->SetTurn(m_localSeat == 1 ? 1 - seat : seat);
  CurrentView().UpdateTurnIndicator(1);
}

// Keeps a plain integer from becoming an undefined enum value: 2 to 4 are cast, and the rest, 1
// included, become Waiting.
GameStatus BGammonGame::NormalizeStatus(int value) {
  if (value >= 2 && value <= 4) return static_cast<GameStatus>(value);
  return GameStatus::Waiting;
}

// Out-of-range values become Over, a state in which rolling, moving and ending the turn are all
// refused.
BoardState BGammonGame::NormalizeBoardState(int value) {
  if (value >= 1 && value <= 4) return static_cast<BoardState>(value);
  return BoardState::Over;
}

void BGammonGame::RecordMoveOrigin(int slot, int step) {
  if (!m_online || step < 0 || step > 3) return;
  if (slot == -1) slot = kSlotBar;
  if (slot < 0 || slot > kSlotBar) return;
  // The first origin recorded for a step stays. Undo has to clear the entry before the step can be
  // recorded again.
  if (m_moveOrigins[step] != kNoOrigin) return;
  // Origins are stored in seat 0's numbering, so seat 1 mirrors its points: 5 becomes 18. The bar
  // is the same for both and is not mirrored.
  m_moveOrigins[step] = (m_localSeat == 1 && slot < kSlotBar) ? 23 - slot : slot;
}

void BGammonGame::ClearMoveOrigins(bool newestOnly) {
  if (!m_online) return;
  if (!newestOnly) {
    for (int32_t& o : m_moveOrigins) o = kNoOrigin;
    return;
  }
  // Searches from the last step down, so a single undo removes just the latest origin.
  for (int i = 3; i >= 0; --i) {
    if (m_moveOrigins[i] != kNoOrigin) {
      m_moveOrigins[i] = kNoOrigin;
      return;
    }
  }
}

int BGammonGame::GetMoveOrigin(int step) const {
  if (step < 0 || step > 3) return kNoOrigin;
  return m_moveOrigins[step];
}

int BGammonGame::GetHighlightFrom(int index) const {
  if (index < 0 || index > 3) return -1;
  return m_highlights[index][0];
}

int BGammonGame::GetHighlightTo(int index) const {
  if (index < 0 || index > 3) return -1;
  return m_highlights[index][1];
}

void BGammonGame::ClearHighlights() {
  for (auto& h : m_highlights) h[0] = h[1] = -1;
}

void BGammonGame::AddHighlight(int from, int to) {
  // A pair of -1 values marks an unused target and is dropped. A source of -1 alone means the bar
  // and is stored as kSlotBar, the number SelectPoint compares with.
  if (from == -1 && to == -1) return;
  if (from == -1) from = kSlotBar;
  for (auto& h : m_highlights) {
    if (h[0] == -1 && h[1] == -1) {
      h[0] = from;
      h[1] = to;
      return;
    }
  }
}

int BGammonGame::FindHighlightTarget(int slot) const {
  // Free entries hold -1 as their target, so a negative slot would otherwise match one of them.
  if (slot < 0) return -1;
  for (int i = 0; i < 4; ++i)
    if (m_highlights[i][1] == slot) return i;
  return -1;
}

void BGammonGame::DiscardTurnState() {
  FreeAllSnapshots();
  // Cleared directly because ClearMoveOrigins does nothing in an offline game.
  for (int32_t& o : m_moveOrigins) o = kNoOrigin;
  ClearHighlights();
}

void BGammonGame::StopTimer(GameTimer timer) { BG::KillGameTimer(timer); }

// ---- The turn -------------------------------------------------------------------------------

void BGammonGame::StartGame(bool userFirst) {
  m_rules->SetupStartPosition(*m_board);
  m_status = GameStatus::Playing;
  m_busy = 0;
  m_board->UpdatePipCounts();
  DiscardTurnState();
  // Online, this method just refills the clocks and sets neither turn nor state; offline it sets
  // both and starts the opponent's timer if the opponent goes first.
  if (m_online) {
    m_reserveClock = m_reserveLimit;
    m_moveClock = m_moveLimit;
  } else {
    if (userFirst) {
      m_board->SetTurn(0);
    } else {
      m_board->SetTurn(1);
      CurrentView().StartOpponentTimer();
    }
    m_board->SetState(BoardState::ToRoll);
  }

  IGameView& view = CurrentView();
  view.UpdateTurnIndicator(1);
  // The first roll is always offered with the Roll button.
  IGameOptions& options = BG::CurrentOptions();
  // Remembered so that the user's setting can be put back once the buttons are drawn. Leaving
  // between the two calls would switch automatic rolling off for good.
  const int autoRoll = options.GetAutoRoll();
  options.SetAutoRoll(0);
  view.UpdateButtons();
  options.SetAutoRoll(autoRoll);
  view.UpdateCheckers(0);
  view.UpdateDice(0);
  view.UpdatePipCounts(0, 1);
  view.UpdateScores(0);
  view.UpdateCube(0);
  view.SetCursorIndex(33);
  view.UpdateCursor(0);
  if (!m_online)
    view.SetStatusText(userFirst ? u"You play first" : u"Opponent plays first", kStatusColour, 0);
  view.Repaint();
}

void BGammonGame::RollDice(bool clearStatus) {
  if (m_status != GameStatus::Playing || m_board->GetState() != BoardState::ToRoll) return;
  if (!IsUserTurn()) return;
  // An online roll is refused until both dice have arrived with values from 1 to 6.
  if (m_online && (!IsDie(m_receivedDice[0]) || !IsDie(m_receivedDice[1]))) return;
  IGameView& view = CurrentView();
  if (clearStatus) view.SetStatusText(nullptr, kStatusColour, 0);
  if (m_online) {
    m_board->SetDie(0, m_receivedDice[0]);
    m_board->SetDie(1, m_receivedDice[1]);
  } else {
    m_rules->RollDice(*m_board);
    CDice* dice = m_board->GetDice();
    if (dice->GetFirst() < dice->GetSecond()) dice->Set(dice->GetFirst(), dice->GetSecond());
  }
  m_board->SetMovesUsed(0);
  m_board->SetState(BoardState::Moving);
  view.UpdateButtons();
  view.UpdateCube(0);
  view.Repaint();
  view.AnimateDiceRoll();

  // With a legal move the method ends here in state Moving and waits for the user. Otherwise the
  // rest of it passes the turn.
  if (m_rules->HasLegalMove(*m_board, *m_board->GetDice(), kSideUser) > 0) {
    view.UpdateDice(0);
    view.UpdateButtons();
    view.SetCursorIndex(33);
    view.UpdateCursor(0);
    view.Repaint();
    return;
  }

  view.UpdateDice(0);
  FreeAllSnapshots();
  m_rules->SwitchTurn(*m_board);
  view.UpdateTurnIndicator(1);
  view.UpdateButtons();
  view.SetStatusText(u"No legal moves. Passing turn.", kStatusColour, 0);
  view.Repaint();
  // Blocks for a second so that the message can be read before the board changes to ToRoll.
  Sleep(1000);
  m_board->SetState(BoardState::ToRoll);
  // Fetched again after the pause, so the calls below do not depend on the reference taken before
  // it.
  IGameView& after = CurrentView();
  after.UpdateDice(0);
  after.Repaint();
  after.UpdateButtons();
  after.Repaint();
  const CDice* dice = m_board->GetDice();
  if (m_online) {
    // A pass is reported as zero moves together with the dice that allowed none.
    const int origins[4] = {0, 0, 0, 0};
    if (IGameNetClient* net = BG::CurrentNetClient())
      net->SendMoves(0, origins, dice->GetFirst(), dice->GetSecond());
  } else {
    after.StartOpponentTimer();
  }
}

// The dice and step index that validate the next step: the k-th step of the roll, where the
// second step of two different dice counts as the last step of a doubles roll of that die.
void BGammonGame::StepDice(CDice& copy, int& k) const {
  const CDice* dice = m_board->GetDice();
  copy.SetFirst(dice->GetFirst());
  copy.SetSecond(dice->GetSecond());
  const int n = m_board->GetMovesUsed();
  k = n;
  // For a roll of 5-2 with one step played, the copy becomes 2-2 with k = 3. For 3-3 it stays 3-3
  // with k = 1.
  if (n == 1 && dice->GetFirst() != dice->GetSecond()) {
    copy.SetFirst(dice->GetSecond());
    k = 3;
  }
}

// Whether the step just played (index k of the dice copy) completes the side's move.
bool BGammonGame::TurnComplete(const CDice& copy, int k, int side) {
  if (m_board->GetCheckers(kSlotOff, side) == kCheckersPerSide) return true;
  const bool equal = copy.GetFirst() == copy.GetSecond();
  // Index 3 is the last step of doubles and also what StepDice gives the second step of a mixed
  // roll, so both end here.
  if (equal && k + 1 == 4) return true;
  if (equal) return m_rules->HasLegalMove(*m_board, copy, side) == 0;
  // After the first step of 5-2, the pair 2-2 asks whether the remaining 2 can be played at all.
  // If it cannot, the turn is complete with one die unused.
  CDice rest;
  rest.SetFirst(copy.GetSecond());
  rest.SetSecond(copy.GetSecond());
  return m_rules->HasLegalMove(*m_board, rest, side) == 0;
}

bool BGammonGame::MoveFromPoint(int slot) {
  if (m_status != GameStatus::Playing || m_board->GetState() != BoardState::Moving) return false;
  if (slot == -1) slot = kSlotBar;
  if (slot < 0 || slot > kSlotBar) return false;
  if (!IsUserTurn()) return StepOpponent(slot);

  const CDice* dice = m_board->GetDice();
  if (m_board->GetCheckers(slot, kSideUser) <= 0) return false;
  IGameView& view = CurrentView();
  ClearHighlights();
  view.SetStatusText(nullptr, kStatusColour, 0);
  // Saved before ApplyMove changes the board. The result matters on failure: when no place was
  // free, popping would throw away the snapshot of an earlier step.
  const bool pushed = PushSnapshot();

  const int n = m_board->GetMovesUsed();
  // The user moves towards higher indices and the bar counts as -1, so a 3 enters on index 2. A
  // result above 23 bears the checker off.
  const int from = slot == kSlotBar ? -1 : slot;
  const int die = (n % 2 == 0) ? dice->GetFirst() : dice->GetSecond();
  int to = from + die;
  if (to > 23) to = kSlotOff;
  CDice copy;
  int k = 0;
  StepDice(copy, k);
  CMove move;
  move.steps[k] = {from, to};
  if (!m_rules->ApplyMove(*m_board, copy, move, k, kSideUser)) {
    if (pushed) PopSnapshot();
    BG::PlaySoundCue(K7SoundCue::IllegalMove);
    view.SetStatusText(u"Illegal move", kStatusColour, 1);
    return false;
  }

  // Uses n and not k, so origins stay packed in playing order: the second step of 5-2 is stored at
  // 1 although its k is 3.
  RecordMoveOrigin(slot, n);
  m_board->SetMovesUsed(k + 1);
  m_board->UpdatePipCounts();
  // A complete move stops at Moved and does not pass the turn, which leaves the user free to undo
  // until EndTurn.
  if (TurnComplete(copy, k, kSideUser)) {
    m_board->SetState(BoardState::Moved);
    m_board->SetMovesUsed(0);
  }

  view.SetCursorIndex(30);
  view.UpdateCursor(0);
  // The board already holds the finished step here, so code that runs during the animation sees
  // the final position.
  view.AnimateCheckerMove(from, to, kSideUser);
  view.UpdateCheckers(0);
  view.UpdateDice(0);
  view.UpdateButtons();
  view.UpdatePipCounts(0, 1);
  SnapCursor(slot);
  view.UpdateCursor(0);
  view.Repaint();
  return true;
}

// Works in two selections: the first highlights where a checker can go, the second plays to a
// highlighted target. Selecting the source again cancels. The result is true only when a step was
// made.
bool BGammonGame::SelectPoint(int slot) {
  if (m_status != GameStatus::Playing || m_board->GetState() != BoardState::Moving) return false;
  if (!IsUserTurn()) return false;
  if (slot == -1) slot = kSlotBar;
  IGameView& view = CurrentView();

  if (m_highlights[0][0] != -1 && slot == m_highlights[0][0]) {
    ClearHighlights();
    view.UpdateCheckers(0);
    view.Repaint();
    return false;
  }

  const int index = FindHighlightTarget(slot);
  if (index != -1) {
    // Read out now because ClearHighlights wipes the entry before the move is played.
    const int src = m_highlights[index][0];
    CDice* dice = m_board->GetDice();
    if (m_board->GetMovesUsed() == 0 && dice->GetFirst() != dice->GetSecond()) {
      // Fit the die order to the chosen target: the first die must make this step.
      CMove step;
      step.steps[0] = {src == kSlotBar ? -1 : src, slot};
      CBoard probe;
      // The trial runs on a copy, since a successful ApplyMove moves the checker. With 5-2 and a
      // target two pips away the 5 fails, so the dice become 2-5 and MoveFromPoint plays the 2.
      m_rules->CopyBoard(*m_board, probe);
      if (!m_rules->ApplyMove(probe, *dice, step, 0, kSideUser)) {
        const int first = dice->GetFirst();
        dice->SetFirst(dice->GetSecond());
        dice->SetSecond(first);
      }
    }
    ClearHighlights();
    view.UpdateCheckers(0);
    return MoveFromPoint(src);
  }

  ClearHighlights();
  if (slot >= 0 && slot <= kSlotBar && m_board->GetCheckers(slot, kSideUser) > 0) {
    CDice copy;
    int k = 0;
    StepDice(copy, k);
    int targets[4][2];
    // The adjusted dice limit the targets to what is still unplayed, and the bar is passed as -1.
    m_rules->GetTargets(targets, *m_board, copy, slot == kSlotBar ? -1 : slot, k, kSideUser);
    for (const auto& t : targets) AddHighlight(t[0], t[1]);
  }
  view.UpdateCheckers(0);
  view.Repaint();
  return false;
}

void BGammonGame::SwapDice() {
  if (m_status != GameStatus::Playing || !IsUserTurn()) return;
  // Allowed before the first step only, because MoveFromPoint picks the die by the number of steps
  // played. Swapping 5-2 after the 5 would offer the 5 again and lose the 2.
  if (m_board->GetState() != BoardState::Moving || m_board->GetMovesUsed() != 0) return;
  CDice* dice = m_board->GetDice();
  const int first = dice->GetFirst();
  dice->SetFirst(dice->GetSecond());
  dice->SetSecond(first);
  CurrentView().UpdateDice(1);
}

// ---- Undo -----------------------------------------------------------------------------------

bool BGammonGame::PushSnapshot() {
  // Fills the lowest free place while PopSnapshot empties the highest, so the four places act as a
  // stack with room for each step of doubles.
  for (auto& place : m_snapshots) {
    if (place) continue;
    place = std::make_unique<CBoard>();
    m_rules->CopyBoard(*m_board, *place);
    return true;
  }
  return false;
}

bool BGammonGame::PopSnapshot() {
  for (int i = 3; i >= 0; --i) {
    if (m_snapshots[i]) {
      m_snapshots[i].reset();
      return true;
    }
  }
  return false;
}

void BGammonGame::FreeSnapshots(bool first, bool second, bool third, bool fourth) {
  const bool which[4] = {first, second, third, fourth};
  for (int i = 0; i < 4; ++i)
    if (which[i]) m_snapshots[i].reset();
}

int BGammonGame::GetSnapshotCount() const {
  int n = 0;
  for (const auto& place : m_snapshots) n += place ? 1 : 0;
  return n;
}

bool BGammonGame::CanUndo() const {
  if (m_status != GameStatus::Playing || !IsUserTurn()) return false;
  const BoardState state = m_board->GetState();
  // Moved is included, so even a complete move can be taken back until EndTurn frees the
  // snapshots.
  if (state != BoardState::Moving && state != BoardState::Moved) return false;
  return GetSnapshotCount() > 0;
}

void BGammonGame::Undo() {
  if (!CanUndo()) return;
  // One origin goes with each snapshot; if it stayed, RecordMoveOrigin would refuse the
  // replacement step.
  ClearMoveOrigins(true);
  for (int i = 3; i >= 0; --i) {
    if (!m_snapshots[i]) continue;
    m_rules->CopyBoard(*m_snapshots[i], *m_board);
    m_snapshots[i].reset();
    break;
  }
  IGameView& view = CurrentView();
  view.UpdateButtons();
  view.UpdateCheckers(0);
  // The checker under the cursor may have gone back with the step, so a usable point is looked up
  // again.
  SnapCursor(view.GetCursorIndex());
  view.UpdateCursor(0);
  view.UpdateDice(0);
  view.Repaint();
}

void BGammonGame::EndTurn() {
  if (m_status != GameStatus::Playing || m_board->GetState() != BoardState::Moved) return;
  if (!IsUserTurn()) return;
  IGameView& view = CurrentView();
  view.SetStatusText(nullptr, kStatusColour, 0);
  if (m_online) {
    int count = 0;
    int origins[4];
    for (int i = 0; i < 4; ++i) {
      // All four entries are copied, unused ones as kNoOrigin, and count tells how many steps were
      // played.
      origins[i] = m_moveOrigins[i];
      if (origins[i] != kNoOrigin) ++count;
    }
    const CDice* dice = m_board->GetDice();
    if (IGameNetClient* net = BG::CurrentNetClient())
      net->SendMoves(count, origins, dice->GetFirst(), dice->GetSecond());
    ClearMoveOrigins(false);
    FreeAllSnapshots();
    ClearHighlights();
    // Over locks the board after sending: rolling, moving and undoing are refused until another
    // state is set.
    m_board->SetState(BoardState::Over);
    StopTimer(GameTimer::MoveClock);
    view.UpdateMoveClock(0);
    view.UpdateButtons();
    view.Repaint();
    return;
  }
  FreeAllSnapshots();
  ClearHighlights();
  m_rules->SwitchTurn(*m_board);
  view.UpdateTurnIndicator(1);
  m_board->SetState(BoardState::ToRoll);
  view.UpdateButtons();
  view.Repaint();
  // When this returns true the method leaves at once without touching a member. The opponent's
  // timer is started last, after the turn and state are in place.
  if (CheckGameOver()) return;  // the game may be gone now
  CurrentView().StartOpponentTimer();
}

// A point the cursor may rest on: a user checker or a highlighted target.
void BGammonGame::SnapCursor(int slot) {
  IGameView& view = CurrentView();
  auto usable = [this](int s) {
    return m_board->GetCheckers(s, kSideUser) > 0 || FindHighlightTarget(s) != -1;
  };
  if (slot >= 0 && usable(slot)) {
    view.SetCursorIndex(slot > 23 ? 34 : slot);
    return;
  }
  // The search starts one point above the slot and widens both ways, upper side first. From 10 it
  // tries 11, then 12 and 10, and ends with 17 and 5. If none is usable the cursor stays where it
  // was.
  int r = (slot >= 24 || slot < 0) ? 0 : slot + 1;
  int l = r;
  for (int tries = 0; tries < 7; ++tries) {
    if (r > 23) r = 0;
    if (l < 0) l = 23;
    if (usable(r)) {
      view.SetCursorIndex(r);
      return;
    }
    if (usable(l)) {
      view.SetCursorIndex(l);
      return;
    }
    ++r;
    --l;
  }
}
