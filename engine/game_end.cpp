// BGammonGame: doubling, game end, scoring, statistics and the move clock.
#include "engine/game.h"

#include "engine/game_net_client.h"
#include "engine/game_options.h"
#include "engine/game_services.h"

#include <algorithm>
#include <cstdint>

using BG::CurrentView;

// Settles how a game's stakes rise, how it ends and what gets counted. A win by bearing off, a
// declined double and a resignation against the device all meet in FinishGame, which books the
// points that GameValueOf reads from the board and then hands over to the screen. An online double
// or resignation only sends its message and changes the board state. The move clock, the loss
// booking and the statistics copy stand apart from that path. SetTimeControl sets limits, not the
// running clocks, and treats any kind outside 2-4 as Off.
void BGammonGame::SetTimeControl(int kind) {
  switch (kind) {
    case 2:
      m_timeControl = TimeControl::Slow;
      m_moveLimit = 60;
      m_reserveLimit = 600;
      return;
    case 3:
      m_timeControl = TimeControl::Normal;
      m_moveLimit = 30;
      m_reserveLimit = 300;
      return;
    case 4:
      m_timeControl = TimeControl::Fast;
      m_moveLimit = 15;
      m_reserveLimit = 150;
      return;
    default:
      m_timeControl = TimeControl::Off;
      m_moveLimit = 0;
      m_reserveLimit = 0;
      return;
  }
}

bool BGammonGame::CanDouble(int side) const {
  if (m_status != GameStatus::Playing || !m_doublingEnabled) return false;
  // Requiring ToRoll keeps a double ahead of the roll and also refuses a second offer while an
  // online one is pending in DoubleOffered.
  if (m_board->GetCubeValue() >= 64 || m_board->GetState() != BoardState::ToRoll) return false;
  if (m_match) {
    // The match length may come from the table: compare without overflow.
    const int64_t last = static_cast<int64_t>(m_matchLength) - 1;
    // One player a single point short of the match blocks doubling for both sides: at length 5 a
    // score of 4 is enough. At length 1 the limit is 0, so a match of one point has no doubling.
    for (const auto& player : m_players)
      if (player && player->GetScore() >= last) return false;
  }
  const CubeAccess access = m_board->GetCubeAccess();
  // Sides and turns are numbered the opposite way round: the user is side 1 but moves when the
  // turn is 0.
  if (side == kSideUser)
    return m_board->GetTurn() == 0 && (access == CubeAccess::User || access == CubeAccess::Both);
  return m_board->GetTurn() != 0 && (access == CubeAccess::Opponent || access == CubeAccess::Both);
}

void BGammonGame::OfferDouble() {
  if (!CanDouble(kSideUser)) return;
  IGameView& view = CurrentView();
  if (m_online) {
    if (IGameNetClient* net = BG::CurrentNetClient()) net->SendDoubleOffer();
    m_board->SetState(BoardState::DoubleOffered);
    view.UpdateDice(0);
    view.UpdateButtons();
    view.UpdateCube(0);
    view.Repaint();
    return;
  }
  // On a take the cube passes to the opponent, so CanDouble refuses the user while that access
  // lasts. The state stays ToRoll and the user still has to roll.
  if (m_rules->ShouldTake(*m_board, kSideOpponent)) {
    m_board->DoubleCube();
    m_board->SetCubeAccess(CubeAccess::Opponent);
    view.UpdateCube(0);
    view.HandleDoubleOffer(0);
    return;
  }
  view.SetStatusText(u"Challenge declined", kStatusColour, 0);
  // The cube has not been doubled on this path, so the value is worked out from the old cube.
  FinishGame(kSideUser, GetGameValue(kSideUser));
}

bool BGammonGame::CheckGameOver() {
  if (m_board->GetCheckers(kSlotOff, kSideUser) == kCheckersPerSide) {
    FinishGame(kSideUser, GetGameValue(kSideUser));
    return true;
  }
  if (m_board->GetCheckers(kSlotOff, kSideOpponent) == kCheckersPerSide) {
    FinishGame(kSideOpponent, GetGameValue(kSideOpponent));
    return true;
  }
  return false;
}

// The order matters because OnGameOver may start the next game on this same object: the state,
// snapshots, timer and score must be settled before that call. An empty winner's seat skips only
// the scoring.
void BGammonGame::FinishGame(int winner, int value) {
  m_board->SetState(BoardState::Over);
  m_busy = 0;
  DiscardTurnState();
  StopTimer(GameTimer::OpponentTurn);
  if (BGammonPlayer* player = GetPlayer(winner == kSideUser ? 0 : 1))
    player->SetScore(player->GetScore() + value);
  IGameView& view = CurrentView();
  view.UpdateButtons();
  view.UpdateScores(0);
  // Last call: the screen may start the next game or delete this one.
  view.OnGameOver(winner == kSideUser ? 1 : 0, value);
}

int BGammonGame::GetGameValue(int winner) const { return GameValueOf(*m_board, winner); }

// One checker borne off by the loser limits the result to the cube, even with another on the bar.
// Otherwise it is double, or triple with a loser's checker on the bar or in the winner's home:
// with cube 2, none off and one on slot 20, a winning user gets 6.
int BGammonGame::GameValueOf(const CBoard& board, int winner) {
  if (winner != kSideUser && winner != kSideOpponent) return 0;
  const int loser = winner == kSideUser ? kSideOpponent : kSideUser;
  const int cube = board.GetCubeValue();
  if (board.GetCheckers(kSlotOff, loser) > 0) return cube;
  bool backgammon = board.GetCheckers(kSlotBar, loser) > 0;
  if (!backgammon) {
    // The loser's rearmost checker still in the winner's home board.
    const int lo = loser == kSideOpponent ? 18 : 0;
    const int hi = loser == kSideOpponent ? 23 : 5;
    for (int s = lo; s <= hi; ++s) backgammon = backgammon || board.GetCheckers(s, loser) > 0;
  }
  return (backgammon ? 3 : 2) * cube;
}

void BGammonGame::Resign() {
  // The board state is tested as well because ending a game here sets it to Over but leaves
  // m_status at Playing.
  if (m_status != GameStatus::Playing || m_board->GetState() == BoardState::Over) return;
  if (m_online) {
    if (IGameNetClient* net = BG::CurrentNetClient()) net->SendResign();
    m_board->SetState(BoardState::Over);
    DiscardTurnState();
    IGameView& view = CurrentView();
    view.UpdateButtons();
    view.UpdateDice(0);
    view.UpdateScores(0);
    view.Repaint();
    return;
  }
  FinishGame(kSideOpponent, GetGameValue(kSideOpponent));
}

// Nothing here marks the loss as booked, so call it once per abandoned game, while the status is
// still Playing.
void BGammonGame::RecordUserLoss() {
  if (m_status != GameStatus::Playing) return;
  IGameOptions& options = BG::CurrentOptions();
  // The stake comes from the table: keep the difference inside the store's range.
  const int64_t balance = static_cast<int64_t>(options.GetBalance()) - m_stake;
  options.SetBalance(static_cast<int>(std::clamp<int64_t>(balance, INT32_MIN, INT32_MAX)));
  if (m_match)
    options.SetOnlineMatchLosses(options.GetOnlineMatchLosses() + 1);
  else
    options.SetOnlineGameLosses(options.GetOnlineGameLosses() + 1);
  BGammonPlayer* user = GetPlayer(0);
  BGammonPlayer* opponent = GetPlayer(1);
  // The rating changes only against a seated opponent; the stake and the loss count are booked
  // regardless.
  if (user && opponent && IsSeatTaken(1))
    BGammonPlayer::UpdateRatingsAfterUserLoss(*user, *opponent, m_matchLength);
}

void BGammonGame::ShowPlayerStats() {
  IGameOptions& options = BG::CurrentOptions();
  // Online only the user's counters are filled; the opponent's stay as they are.
  if (m_online) {
    if (BGammonPlayer* user = GetPlayer(0)) {
      user->m_gamesWon = options.GetOnlineGameWins();
      user->m_gamesPlayed = options.GetOnlineGameWins() + options.GetOnlineGameLosses();
      user->m_matchesWon = options.GetOnlineMatchWins();
      user->m_matchesPlayed = options.GetOnlineMatchWins() + options.GetOnlineMatchLosses();
    }
    return;
  }
  const int games = options.GetDeviceGameWins() + options.GetDeviceGameLosses();
  const int matches = options.GetDeviceMatchWins() + options.GetDeviceMatchLosses();
  if (BGammonPlayer* user = GetPlayer(0)) {
    user->m_gamesWon = options.GetDeviceGameWins();
    user->m_gamesPlayed = games;
    user->m_matchesWon = options.GetDeviceMatchWins();
    user->m_matchesPlayed = matches;
  }
  if (BGammonPlayer* device = GetPlayer(1)) {
    // The store counts from the user's view, so the device's wins are the user's losses: 7 wins
    // and 3 losses show as 7 of 10 for the user and 3 of 10 for the device.
    device->m_gamesWon = options.GetDeviceGameLosses();
    device->m_gamesPlayed = games;
    device->m_matchesWon = options.GetDeviceMatchLosses();
    device->m_matchesPlayed = matches;
  }
}
