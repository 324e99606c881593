// Tests of BGammonGame: seats, turn flow, undo, doubling, game end, online paths and faults.
#include "engine/game.h"

#include "engine/fake_game_host.h"
#include "engine/random.h"
#include "engine/test_board_layout.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>

namespace {

// Runs a real BGammonGame against a fake host and a virtual clock. A test seats two players, puts
// the board into a chosen position with SetPosition and UserRolled, calls the game as the screen
// or the network would, and then reads both the board and what the fake host recorded: view calls,
// sounds, notifications, stopped timers and network messages. Throughout, turn 0 is the local user
// and turn 1 the other player, whereas side 1 is the user and side 0 the opponent.
class GameTest : public ::testing::Test {
 protected:
  GameTest() {
    // The destructor sets this to 5 again, so the change does not outlast the test.
    bg::clock::SetQuietPeriod(0);
    BG::Random();  // the first draw seeds from the clock; reseed after it
    BG::SeedRandom(4357);
  }
  ~GameTest() override { bg::clock::SetQuietPeriod(5); }

  // A device game with "You" and "Bot" seated, started with the user to move.
  BGammonGame* NewDeviceGame(bool userFirst = true) {
    // Assigning deletes the game of an earlier call, so pointers to that game or its board must be
    // fetched again.
    game = std::make_unique<BGammonGame>(false);
    auto* you = new BGammonPlayer;
    you->SetName(u"You");
    auto* bot = new BGammonPlayer;
    bot->SetName(u"Bot");
    bot->SetKind(PlayerKind::Computer);
    // The seat takes ownership of the player when SetPlayer accepts it, so the raw pointers are
    // not deleted here.
    game->SetPlayer(0, you);
    game->SetPlayer(1, bot);
    game->StartGame(userFirst);
    return game.get();
  }
  BGammonGame* NewOnlineGame(int localSeat) {
    host.online = true;
    game = std::make_unique<BGammonGame>(true);
    game->SetPlayer(0, new BGammonPlayer);
    game->SetPlayer(1, new BGammonPlayer);
    // An online game begins with local seat -1, so the seat has to be given before the game
    // starts.
    game->SetLocalSeat(localSeat);
    game->StartGame(true);
    return game.get();
  }
  // The user to move in state Moving with the given dice (first, second as given).
  void UserRolled(int a, int b) {
    // Bypasses RollDice, so nothing is drawn at random and the dice keep the order given, even
    // with the lower one first. Undo snapshots are left alone.
    CBoard* board = game->GetBoard();
    board->SetTurn(0);
    board->SetDie(0, a);
    board->SetDie(1, b);
    board->SetMovesUsed(0);
    board->SetState(BoardState::Moving);
  }
  int Kills(GameTimer timer) const {
    return static_cast<int>(std::count(host.kills.begin(), host.kills.end(), timer));
  }

  // The order of these members matters: game is declared last and so destroyed first, while the
  // host and the clock still exist.
  bg::clock::VirtualTime time;
  FakeGameHost host;
  std::unique_ptr<BGammonGame> game;
};

}  // namespace

TEST_F(GameTest, ConstructionDefaults) {
  for (bool online : {false, true}) {
    SCOPED_TRACE(online);
    BGammonGame g(online);
    EXPECT_EQ(g.m_online, online ? 1 : 0);
    EXPECT_EQ(g.m_doublingEnabled, online ? 1 : 0);
    EXPECT_EQ(g.GetStatus(), GameStatus::Stopped);
    // A device game knows its user sits at seat 0; an online game has no local seat until one is
    // set.
    EXPECT_EQ(g.GetLocalSeat(), online ? -1 : 0);
    EXPECT_EQ(g.m_matchLength, 1);
    EXPECT_EQ(g.GetTimeControl(), TimeControl::Off);
    EXPECT_EQ(g.GetSnapshotCount(), 0);
    EXPECT_EQ(g.GetMoveOrigin(0), kNoOrigin);
    EXPECT_EQ(g.GetHighlightFrom(0), -1);
    EXPECT_FALSE(g.IsSeatTaken(0));
  }
}

TEST_F(GameTest, SeatsAreRangeChecked) {
  BGammonGame g(true);
  EXPECT_EQ(g.GetPlayer(-1), nullptr);
  EXPECT_EQ(g.GetPlayer(2), nullptr);
  EXPECT_EQ(g.GetPlayer(0), nullptr);
  // Lives on the stack, so a seat that took it over would later delete memory it does not own.
  // Returning false is the sign that ownership stays with the caller.
  BGammonPlayer stray;
  EXPECT_FALSE(g.SetPlayer(2, &stray));  // refused: the caller keeps it
  EXPECT_FALSE(g.SetPlayer(-1, &stray));
  EXPECT_EQ(stray.GetSeat(), -1);
  auto* p = new BGammonPlayer;
  EXPECT_TRUE(g.SetPlayer(1, p));
  EXPECT_EQ(p->GetSeat(), 1);
  EXPECT_TRUE(g.IsSeatTaken(1));
  EXPECT_FALSE(g.IsSeatTaken(5));
  EXPECT_EQ(g.GetPlayer(1), p);
  EXPECT_EQ(g.DetachPlayer(7), nullptr);
  // DetachPlayer gives ownership back and empties the seat; the unique_ptr then deletes the
  // player.
  std::unique_ptr<BGammonPlayer> back(g.DetachPlayer(1));
  EXPECT_EQ(back.get(), p);
  EXPECT_FALSE(g.IsSeatTaken(1));
  EXPECT_EQ(g.GetPlayer(1), nullptr);
  // With a seat empty the statistics and the loss booking still run.
  g.m_status = GameStatus::Playing;
  g.ShowPlayerStats();
  g.RecordUserLoss();
}

TEST_F(GameTest, NetworkValuesAreRangeChecked) {
  BGammonGame g(true);
  // A pair with one bad die is refused as a whole, whichever of the two it is. Dice run from 1 to
  // 6.
  EXPECT_FALSE(g.SetDice(0, 3));
  EXPECT_FALSE(g.SetDice(3, 7));
  EXPECT_TRUE(g.SetDice(2, 5));
  EXPECT_EQ(g.GetBoard()->GetDice()->GetFirst(), 2);
  EXPECT_EQ(g.GetBoard()->GetDice()->GetSecond(), 5);
  EXPECT_FALSE(g.SetReceivedDice(-1, 3));
  // An impossible seat leaves the unknown seat -1 in place.
  g.SetLocalSeat(5);
  EXPECT_EQ(g.GetLocalSeat(), -1);
  g.SetLocalSeat(1);
  EXPECT_EQ(g.GetLocalSeat(), 1);
  g.GetBoard()->SetTurn(0);
  // A bad seat number must not change the turn, which stays at 0.
  g.SetTurnForSeat(3);
  EXPECT_EQ(g.GetBoard()->GetTurn(), 0);
  g.SetTurnForSeat(0);
  EXPECT_EQ(g.GetBoard()->GetTurn(), 1);  // mirrored for seat 1
  // In turn a slot above the board, an index past the four steps and a negative slot; none of them
  // may be recorded.
  g.RecordMoveOrigin(30, 0);
  g.RecordMoveOrigin(3, 4);
  g.RecordMoveOrigin(-7, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g.GetMoveOrigin(i), kNoOrigin);
  // Seat 1 sees the board mirrored, so slot 3 is stored as 23 - 3 = 20. The bar is the same for
  // both seats and stays 24; mirroring it would give -1.
  g.RecordMoveOrigin(3, 0);
  g.RecordMoveOrigin(24, 1);
  g.RecordMoveOrigin(5, 1);  // taken already
  EXPECT_EQ(g.GetMoveOrigin(0), 20);
  EXPECT_EQ(g.GetMoveOrigin(1), 24);
  // With true just the latest origin goes, which matches taking back one step; the one at index 0
  // stays.
  g.ClearMoveOrigins(true);
  EXPECT_EQ(g.GetMoveOrigin(1), kNoOrigin);
  EXPECT_EQ(g.GetMoveOrigin(0), 20);

  // Numbers from outside that name no known status fall back to Waiting, and unknown board states
  // to Over.
  EXPECT_EQ(BGammonGame::NormalizeStatus(0), GameStatus::Waiting);
  EXPECT_EQ(BGammonGame::NormalizeStatus(3), GameStatus::Playing);
  EXPECT_EQ(BGammonGame::NormalizeStatus(9), GameStatus::Waiting);
  EXPECT_EQ(BGammonGame::NormalizeBoardState(4), BoardState::DoubleOffered);
  EXPECT_EQ(BGammonGame::NormalizeBoardState(5), BoardState::Over);
  EXPECT_EQ(BGammonGame::NormalizeBoardState(-1), BoardState::Over);
  // Received moves with slots off the board are refused, the board untouched.
  g.m_status = GameStatus::Playing;
  g.GetBoard()->SetTurn(1);
  CMove bad;
  bad.steps[0] = {77, 75};
  bad.steps[1] = {-9, -4};
  EXPECT_FALSE(g.PlayReceivedMoves(bad));
}

TEST_F(GameTest, TimeControlKinds) {
  struct Case {
    int kind;
    TimeControl stored;
    int move, reserve;
  };
  const Case cases[] = {{1, TimeControl::Off, 0, 0},     {2, TimeControl::Slow, 60, 600},
                        {3, TimeControl::Normal, 30, 300}, {4, TimeControl::Fast, 15, 150},
                        {0, TimeControl::Off, 0, 0},     {5, TimeControl::Off, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    BGammonGame g(true);
    // Sets the limits to 15 and 150 first, so the kinds that end as Off have to clear them and
    // cannot pass on leftover zeros.
    g.SetTimeControl(4);
    g.SetTimeControl(c.kind);
    EXPECT_EQ(g.GetTimeControl(), c.stored);
    EXPECT_EQ(g.m_moveLimit, c.move);
    EXPECT_EQ(g.m_reserveLimit, c.reserve);
    // An online start gives the running clocks their limits.
    g.StartGame(true);
    EXPECT_EQ(g.m_moveClock, c.move);
    EXPECT_EQ(g.m_reserveClock, c.reserve);
    EXPECT_EQ(g.GetBoard()->GetState(), BoardState::Over);
  }
}

TEST_F(GameTest, StartGame) {
  host.options.autoRoll = 1;
  NewDeviceGame(true);
  CBoard* board = game->GetBoard();
  EXPECT_EQ(game->GetStatus(), GameStatus::Playing);
  // Auto roll is switched on, yet the opening turn still waits for the user to roll.
  EXPECT_EQ(board->GetState(), BoardState::ToRoll);
  EXPECT_EQ(board->GetTurn(), 0);
  EXPECT_EQ(board->GetPipCount(kSideUser), 167);
  EXPECT_EQ(host.view.cursor, 33);
  EXPECT_EQ(host.view.status, u"You play first");
  EXPECT_EQ(host.options.autoRoll, 1);
  EXPECT_FALSE(host.view.opponentTimerRunning);
  NewDeviceGame(false);
  EXPECT_EQ(game->GetBoard()->GetTurn(), 1);
  EXPECT_EQ(host.view.status, u"Opponent plays first");
  // StartGame does not play the device's turn itself. It starts the timer whose ticks lead to
  // PlayComputerTurn.
  EXPECT_TRUE(host.view.opponentTimerRunning);
}

TEST_F(GameTest, RollPutsTheHigherDieFirst) {
  NewDeviceGame(true);
  // An unsorted pair has its first die at least as high in 21 of 36 cases, so one roll would prove
  // little; thirty in a row hardly succeed by luck.
  for (int i = 0; i < 30; ++i) {
    CBoard* board = game->GetBoard();
    // The start position is restored for each roll because it offers a legal move for any dice.
    // Without one the roll would pass the turn and not stop in Moving.
    SetPosition(*board, {{0, 2}, {11, 5}, {16, 3}, {18, 5}}, {{23, 2}, {12, 5}, {7, 3}, {5, 5}});
    board->SetTurn(0);
    board->SetState(BoardState::ToRoll);
    game->RollDice(true);
    ASSERT_EQ(board->GetState(), BoardState::Moving);
    EXPECT_GE(board->GetDice()->GetFirst(), board->GetDice()->GetSecond());
  }
  // Not in state Moving, and not for the device.
  const int rolls = host.view.diceRolls;
  // The board is still in Moving after the loop, so this call must be ignored; the later one is
  // ignored because the turn is 1.
  game->RollDice(true);
  game->GetBoard()->SetTurn(1);
  game->GetBoard()->SetState(BoardState::ToRoll);
  game->RollDice(true);
  EXPECT_EQ(host.view.diceRolls, rolls);
}

TEST_F(GameTest, RollWithoutLegalMovePassesAfterAPause) {
  NewDeviceGame(true);
  CBoard* board = game->GetBoard();
  // Every entry point closed: nothing can be played from the bar.
  SetPosition(*board, {{24, 1}, {10, 14}}, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}});
  board->SetTurn(0);
  board->SetState(BoardState::ToRoll);
  const DWORD before = GetTickCount();
  game->RollDice(true);
  // The user has time to read the message before the turn passes. The pause is measured on the
  // fixture's virtual clock.
  EXPECT_GE(GetTickCount() - before, 1000u);
  EXPECT_EQ(board->GetTurn(), 1);
  EXPECT_EQ(board->GetState(), BoardState::ToRoll);
  EXPECT_EQ(host.view.status, u"No legal moves. Passing turn.");
  EXPECT_TRUE(host.view.opponentTimerRunning);
}

TEST_F(GameTest, OnlineRollWithoutLegalMoveSendsAnEmptyMove) {
  NewOnlineGame(0);
  CBoard* board = game->GetBoard();
  SetPosition(*board, {{24, 1}, {10, 14}}, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}});
  board->SetTurn(0);
  board->SetState(BoardState::ToRoll);
  game->RollDice(false);  // no dice received yet: nothing happens
  EXPECT_EQ(board->GetState(), BoardState::ToRoll);
  // Online, RollDice takes the dice stored here and draws none of its own.
  ASSERT_TRUE(game->SetReceivedDice(2, 5));
  game->RollDice(false);
  ASSERT_EQ(host.net.moves.size(), 1u);
  // The turn is reported even without steps, as a count of 0. The dice go out as received, 2 then
  // 5, without the higher one being moved to the front.
  EXPECT_EQ(host.net.moves[0].count, 0);
  EXPECT_EQ(host.net.moves[0].first, 2);
  EXPECT_EQ(host.net.moves[0].second, 5);
}

TEST_F(GameTest, UserStepsSwapAndUndo) {
  NewDeviceGame(true);
  CBoard* board = game->GetBoard();
  UserRolled(6, 5);
  // A refused step: sound, message, no snapshot left behind.
  EXPECT_FALSE(game->MoveFromPoint(5));  // no checker there
  EXPECT_TRUE(host.cues.empty());
  EXPECT_FALSE(game->MoveFromPoint(18));  // 18 + 6 = 24 is off: not all home
  EXPECT_EQ(host.cues.back(), K7SoundCue::IllegalMove);
  EXPECT_EQ(host.view.status, u"Illegal move");
  EXPECT_EQ(game->GetSnapshotCount(), 0);
  // Swap, then play the 5 first.
  game->SwapDice();
  EXPECT_EQ(board->GetDice()->GetFirst(), 5);
  // The 5 is now first: 11 + 5 = 16, where three checkers become four.
  ASSERT_TRUE(game->MoveFromPoint(11));
  EXPECT_EQ(board->GetCheckers(16, kSideUser), 4);
  EXPECT_EQ(board->GetMovesUsed(), 1);
  EXPECT_EQ(board->GetState(), BoardState::Moving);
  game->SwapDice();  // too late
  EXPECT_EQ(board->GetDice()->GetFirst(), 5);
  // The second step uses the 6 that the swap moved back: 0 + 6 = 6.
  ASSERT_TRUE(game->MoveFromPoint(0));
  EXPECT_EQ(board->GetCheckers(6, kSideUser), 1);
  EXPECT_EQ(board->GetState(), BoardState::Moved);
  // The count of used steps returns to 0 when the move is complete, so Moved with 0 means
  // finished, not untouched.
  EXPECT_EQ(board->GetMovesUsed(), 0);
  // One snapshot per step played, which is why it takes two undos to get back to the roll.
  EXPECT_EQ(game->GetSnapshotCount(), 2);
  EXPECT_EQ(host.view.animated.back().side, 1);
  // Two undos take both steps back; a third does nothing.
  EXPECT_TRUE(game->CanUndo());
  game->Undo();
  // Undoing the last step also reopens the finished move: the state goes from Moved back to
  // Moving, with one step used.
  EXPECT_EQ(board->GetState(), BoardState::Moving);
  EXPECT_EQ(board->GetMovesUsed(), 1);
  EXPECT_EQ(board->GetCheckers(16, kSideUser), 4);
  EXPECT_EQ(board->GetCheckers(0, kSideUser), 2);
  game->Undo();
  EXPECT_EQ(board->GetMovesUsed(), 0);
  EXPECT_EQ(board->GetCheckers(11, kSideUser), 5);
  EXPECT_FALSE(game->CanUndo());
  // With no snapshot left the call changes nothing: the two checkers on 0 and the 167 pips remain.
  game->Undo();
  EXPECT_EQ(board->GetCheckers(0, kSideUser), 2);
  EXPECT_EQ(board->GetPipCount(kSideUser), 167);
}

TEST_F(GameTest, DoublesTakeFourStepsAndStopWhenBlocked) {
  NewDeviceGame(true);
  CBoard* board = game->GetBoard();
  UserRolled(2, 2);
  // 11 + 2 = 13 four times leaves one of five checkers on 11.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(game->MoveFromPoint(11)) << i;
  EXPECT_EQ(board->GetState(), BoardState::Moved);
  EXPECT_EQ(board->GetCheckers(11, kSideUser), 1);
  EXPECT_EQ(board->GetCheckers(13, kSideUser), 4);
  // One checker left in front of a wall: the move ends after the steps that can be played.
  SetPosition(*board, {{11, 1}}, {{20, 2}});
  UserRolled(3, 3);
  // 11 to 14 to 17 uses two of the four steps; 17 + 3 = 20 is closed, so the move ends there.
  ASSERT_TRUE(game->MoveFromPoint(11));
  ASSERT_TRUE(game->MoveFromPoint(14));
  EXPECT_EQ(board->GetState(), BoardState::Moved);
}

TEST_F(GameTest, SecondDieUnplayableCompletesTheMove) {
  NewDeviceGame(true);
  CBoard* board = game->GetBoard();
  // One checker on 14; 14+6 = 20 open, then 20+2 = 22 closed and 14+2 = 16 then 22 closed.
  SetPosition(*board, {{14, 1}}, {{22, 2}});
  UserRolled(6, 2);
  // Just one of the two dice can be played, so it has to be the larger, and the move is complete
  // after that single step.
  ASSERT_TRUE(game->MoveFromPoint(14));
  EXPECT_EQ(board->GetState(), BoardState::Moved);
}

TEST_F(GameTest, HintPlaysTheWholeMoveAndOneUndoTakesItBack) {
  NewDeviceGame(true);
  CBoard* board = game->GetBoard();
  UserRolled(3, 1);
  const DWORD before = GetTickCount();
  game->PlayBestMoveForUser();
  EXPECT_EQ(board->GetState(), BoardState::Moved);
  EXPECT_EQ(GetTickCount() - before, 800u);  // 400 ms per step
  // 3 + 1 pips played: 167 - 4 = 163.
  EXPECT_EQ(board->GetPipCount(kSideUser), 163);
  // The hint takes one snapshot for the whole move, unlike steps made by hand, so a single undo
  // restores the roll.
  EXPECT_EQ(game->GetSnapshotCount(), 1);
  game->Undo();
  EXPECT_EQ(board->GetState(), BoardState::Moving);
  EXPECT_EQ(board->GetPipCount(kSideUser), 167);
  EXPECT_EQ(board->GetCheckers(0, kSideUser), 2);
}

TEST_F(GameTest, HintBearsOffWithTheSecondDieFirst) {
  // 23 off with the 1 and 19 off with the 6 in either order: played as generated.
  NewDeviceGame(true);
  CBoard* board = game->GetBoard();
  SetPosition(*board, {{19, 1}, {23, 1}}, {{10, 15}});
  UserRolled(6, 1);
  game->PlayBestMoveForUser();
  EXPECT_EQ(board->GetCheckers(kSlotOff, kSideUser), 15);
  EXPECT_EQ(board->GetState(), BoardState::Moved);
  game->EndTurn();
  ASSERT_EQ(host.view.gameOvers.size(), 1u);
  // The opponent still has all 15 checkers on slot 10, with none off, none on the bar and none in
  // the user's home: a gammon, 2 times cube 1.
  EXPECT_EQ(host.view.gameOvers[0].points, 2);
}

TEST_F(GameTest, HelpModeListsTargetsAndFitsTheDiceToTheChoice) {
  NewDeviceGame(true);
  CBoard* board = game->GetBoard();
  UserRolled(6, 5);
  game->SelectPoint(11);
  std::set<int> targets;
  for (int i = 0; i < 4; ++i) {
    if (game->GetHighlightTo(i) != -1) {
      EXPECT_EQ(game->GetHighlightFrom(i), 11);
      targets.insert(game->GetHighlightTo(i));
    }
  }
  // 11 + 6 = 17 and 11 + 5 = 16. The sum 22 is open too but is not offered, because a target
  // stands for a single step.
  EXPECT_EQ(targets, (std::set<int>{16, 17}));
  game->SelectPoint(11);  // the same checker again: deselect
  EXPECT_EQ(game->GetHighlightTo(0), -1);
  game->SelectPoint(0);  // 0 + 5 is closed: only the 6
  // 0 + 5 = 5 holds five opponent checkers. The remaining target moves up to entry 0 and leaves no
  // gap.
  EXPECT_EQ(game->GetHighlightTo(0), 6);
  EXPECT_EQ(game->GetHighlightTo(1), -1);
  game->SelectPoint(11);
  // Choosing a target plays the step at once and clears the highlights, so no separate call is
  // needed.
  game->SelectPoint(16);  // the 5-target: the dice are swapped first
  EXPECT_EQ(board->GetDice()->GetFirst(), 5);
  EXPECT_EQ(board->GetCheckers(16, kSideUser), 4);
  EXPECT_EQ(game->GetHighlightTo(0), -1);
  // Bearing off with the larger first die is not allowed from 21 while 19 is occupied: the
  // target made by the exact 3 swaps the dice.
  SetPosition(*board, {{19, 1}, {21, 1}}, {{0, 2}});
  UserRolled(6, 3);
  game->SelectPoint(21);
  // FindHighlightTarget gives -1 when the slot is no target, so this proves that the bear-off was
  // offered.
  ASSERT_NE(game->FindHighlightTarget(kSlotOff), -1);
  game->SelectPoint(kSlotOff);
  EXPECT_EQ(board->GetCheckers(21, kSideUser), 0);
  // Two checkers were on the board and 13 off; the one from 21 makes 14, and the one on 19 stays.
  EXPECT_EQ(board->GetCheckers(kSlotOff, kSideUser), 14);
}

TEST_F(GameTest, SnapCursor) {
  NewDeviceGame(true);
  CBoard* board = game->GetBoard();
  SetPosition(*board, {{24, 1}, {3, 1}, {20, 1}}, {{0, 2}});
  // The bar is reached through a cursor index of its own, 34, not through its slot number 24.
  game->SnapCursor(24);
  EXPECT_EQ(host.view.cursor, 34);
  game->SnapCursor(3);
  EXPECT_EQ(host.view.cursor, 3);
  game->SnapCursor(1);  // right first: 2 empty, then 3
  EXPECT_EQ(host.view.cursor, 3);
  game->SnapCursor(22);  // 23, 0, 1, 2, 3 to the right; 23, 22, 21, 20 to the left
  EXPECT_EQ(host.view.cursor, 20);
  SetPosition(*board, {{12, 1}}, {{0, 2}});
  // A value that no snap in this position would give, so finding it again proves that the cursor
  // was not written.
  host.view.cursor = 7;
  game->SnapCursor(0);  // nothing within seven tries: unchanged
  EXPECT_EQ(host.view.cursor, 7);
  // A highlighted target counts as a stop as well, although slot 2 holds no checker of the user.
  game->AddHighlight(12, 2);
  game->SnapCursor(0);
  EXPECT_EQ(host.view.cursor, 2);
}

TEST_F(GameTest, EndTurnHandsTheTurnToTheDevice) {
  NewDeviceGame(true);
  UserRolled(3, 1);
  game->PlayBestMoveForUser();
  game->EndTurn();
  CBoard* board = game->GetBoard();
  EXPECT_EQ(board->GetTurn(), 1);
  EXPECT_EQ(board->GetState(), BoardState::ToRoll);
  // The snapshots are dropped with the turn, so an undo cannot reach back across it.
  EXPECT_EQ(game->GetSnapshotCount(), 0);
  EXPECT_TRUE(host.view.opponentTimerRunning);
  // The device's first tick rolls, the second plays.
  EXPECT_TRUE(game->PlayComputerTurn());
  EXPECT_EQ(board->GetState(), BoardState::Moving);
  EXPECT_TRUE(host.view.opponentTimerRunning);
  EXPECT_TRUE(game->PlayComputerTurn());
  EXPECT_EQ(board->GetTurn(), 0);
  EXPECT_EQ(board->GetState(), BoardState::ToRoll);
  // Handing the turn back also stops the timer, as no further device tick is due.
  EXPECT_FALSE(host.view.opponentTimerRunning);
  EXPECT_EQ(host.view.status, u"Your turn");
  EXPECT_EQ(host.notifications.back(), u"Your turn.");
}

TEST_F(GameTest, AutoRollOnlyWithoutTheCube) {
  // With the cube in play an automatic roll would take away the user's chance to double, which
  // exists in ToRoll and is gone in Moving.
  for (int doubling : {0, 1}) {
    SCOPED_TRACE(doubling);
    host.options.autoRoll = 1;
    NewDeviceGame(false);
    game->m_doublingEnabled = static_cast<BYTE>(doubling);
    game->PlayComputerTurn();
    const DWORD before = GetTickCount();
    // This call plays the device's move, passes the turn and, if allowed, rolls for the user after
    // a pause of at least half a second.
    game->PlayComputerTurn();
    if (doubling) {
      EXPECT_EQ(game->GetBoard()->GetState(), BoardState::ToRoll);
    } else {
      EXPECT_EQ(game->GetBoard()->GetState(), BoardState::Moving);
      EXPECT_GE(GetTickCount() - before, 500u);
    }
  }
}

TEST_F(GameTest, OnlineEndTurnSendsTheMirroredOrigins) {
  NewOnlineGame(1);
  // Seat 1 makes the mirroring visible; from seat 0 the origins would be sent unchanged.
  ASSERT_TRUE(game->SetReceivedDice(3, 1));
  CBoard* board = game->GetBoard();
  board->SetTurn(0);
  board->SetState(BoardState::ToRoll);
  game->RollDice(true);
  ASSERT_EQ(board->GetState(), BoardState::Moving);
  ASSERT_TRUE(game->MoveFromPoint(16));  // the 3: 16 to 19
  ASSERT_TRUE(game->MoveFromPoint(18));  // the 1: 18 to 19
  ASSERT_EQ(board->GetState(), BoardState::Moved);
  game->EndTurn();
  ASSERT_EQ(host.net.moves.size(), 1u);
  const auto& m = host.net.moves[0];
  EXPECT_EQ(m.count, 2);
  // Origins are sent in the sender's seat numbering: 23 - 16 = 7 and 23 - 18 = 5. The unused
  // entries hold kNoOrigin, and count says how many are valid.
  EXPECT_EQ(m.origins[0], 7);
  EXPECT_EQ(m.origins[1], 5);
  EXPECT_EQ(m.origins[2], kNoOrigin);
  EXPECT_EQ(m.first, 3);
  EXPECT_EQ(m.second, 1);
  // Online, EndTurn leaves the board in Over and does not open the opponent's turn itself.
  EXPECT_EQ(board->GetState(), BoardState::Over);
  EXPECT_EQ(Kills(GameTimer::MoveClock), 1);
  // The origins are cleared once they are sent, so the next move starts recording at index 0.
  EXPECT_EQ(game->GetMoveOrigin(0), kNoOrigin);
}

TEST_F(GameTest, OnlineOpponentStepsAndReplayedMoves) {
  NewOnlineGame(0);
  CBoard* board = game->GetBoard();
  // On turn 1 MoveFromPoint moves an opponent checker downwards, taking the dice in order like the
  // user's steps.
  board->SetTurn(1);
  board->SetDie(0, 3);
  board->SetDie(1, 1);
  board->SetState(BoardState::Moving);
  EXPECT_FALSE(game->MoveFromPoint(20));  // no opponent checker
  ASSERT_TRUE(game->MoveFromPoint(7));    // 7 - 3 = 4
  ASSERT_TRUE(game->MoveFromPoint(5));    // 5 - 1 = 4
  EXPECT_EQ(board->GetCheckers(4, kSideOpponent), 2);
  EXPECT_EQ(board->GetState(), BoardState::Moved);
  // The refused step from 20 made no sound either; the illegal-move cue belongs to the user's own
  // steps.
  EXPECT_TRUE(host.cues.empty());

  game->ResetBoard();
  // After ResetBoard the turn belongs to nobody, so the test has to set turn and dice before it
  // replays a move.
  EXPECT_EQ(board->GetTurn(), -1);
  EXPECT_EQ(board->GetCubeAccess(), CubeAccess::Nobody);
  EXPECT_EQ(board->GetState(), BoardState::Over);
  board->SetTurn(1);
  board->SetDie(0, 6);
  board->SetDie(1, 5);
  CMove illegal;  // 23 - 6 = 17 then 17 - 6: the 6 twice
  illegal.steps[0] = {23, 17};
  illegal.steps[1] = {17, 11};
  EXPECT_FALSE(game->PlayReceivedMoves(illegal));
  // The move is checked as a whole before its first step is played, so the valid 23 to 17 has not
  // been made either.
  EXPECT_EQ(board->GetCheckers(23, kSideOpponent), 2);
  CMove legal;
  legal.steps[0] = {23, 17};
  legal.steps[1] = {17, 12};
  ASSERT_TRUE(game->PlayReceivedMoves(legal));
  // 23 - 6 = 17 and 17 - 5 = 12, where five checkers become six.
  EXPECT_EQ(board->GetCheckers(12, kSideOpponent), 6);
  EXPECT_EQ(board->GetState(), BoardState::Moved);
}

TEST_F(GameTest, CanDouble) {
  NewDeviceGame(true);
  game->m_doublingEnabled = 1;
  CBoard* board = game->GetBoard();
  EXPECT_TRUE(game->CanDouble(kSideUser));
  EXPECT_FALSE(game->CanDouble(kSideOpponent));  // not its turn
  // 32 can still be doubled to 64, which is the highest cube value.
  board->SetCubeValue(32);
  EXPECT_TRUE(game->CanDouble(kSideUser));
  board->SetCubeValue(64);
  EXPECT_FALSE(game->CanDouble(kSideUser));
  board->SetCubeValue(2);
  // Once the cube has an owner, doubling is up to that side alone; the turn condition still
  // applies on top.
  board->SetCubeAccess(CubeAccess::Opponent);
  EXPECT_FALSE(game->CanDouble(kSideUser));
  board->SetTurn(1);
  EXPECT_TRUE(game->CanDouble(kSideOpponent));
  board->SetTurn(0);
  board->SetCubeAccess(CubeAccess::User);
  game->m_match = 1;
  game->m_matchLength = 5;
  // At 4 of 5 points the opponent is one point from the match, and the user may not double. At 3
  // of 5 it is allowed again.
  game->GetPlayer(1)->SetScore(4);
  EXPECT_FALSE(game->CanDouble(kSideUser));
  game->GetPlayer(1)->SetScore(3);
  EXPECT_TRUE(game->CanDouble(kSideUser));
  game->m_matchLength = 1;
  game->GetPlayer(1)->SetScore(0);
  EXPECT_FALSE(game->CanDouble(kSideUser));  // a match of one point never doubles
  // The match length and the scores count just while m_match is set; with it cleared the same
  // length of 1 no longer blocks the cube.
  game->m_match = 0;
  EXPECT_TRUE(game->CanDouble(kSideUser));
  board->SetState(BoardState::Moving);
  EXPECT_FALSE(game->CanDouble(kSideUser));
  board->SetState(BoardState::ToRoll);
  game->m_doublingEnabled = 0;
  EXPECT_FALSE(game->CanDouble(kSideUser));
}

TEST_F(GameTest, DeviceTakesTheUsersDouble) {
  NewDeviceGame(true);
  game->m_doublingEnabled = 1;
  // The device answers within this call: the cube goes from 1 to 2 and passes to the side that
  // took it.
  game->OfferDouble();
  CBoard* board = game->GetBoard();
  EXPECT_EQ(board->GetCubeValue(), 2);
  EXPECT_EQ(board->GetCubeAccess(), CubeAccess::Opponent);
  EXPECT_EQ(host.view.doublesAnnounced, 1);
  game->OfferDouble();  // the device owns the cube now
  EXPECT_EQ(board->GetCubeValue(), 2);
}

TEST_F(GameTest, OnlineDoubleWaitsForTheAnswer) {
  NewOnlineGame(0);
  CBoard* board = game->GetBoard();
  board->SetTurn(0);
  board->SetState(BoardState::ToRoll);
  game->OfferDouble();
  EXPECT_EQ(host.net.doubleOffers, 1);
  EXPECT_EQ(board->GetState(), BoardState::DoubleOffered);
  // The cube keeps its value until the other player has accepted; sending the offer changes the
  // state alone.
  EXPECT_EQ(board->GetCubeValue(), 1);
}

TEST_F(GameTest, GameValues) {
  struct Case {
    const char* id;
    Layout user, opponent;
    int cube, winner, value;
  };
  // The value is the cube times 1, 2 or 3. A loser with at least one checker off loses a single
  // game. With none off it is a gammon, and a backgammon if a checker is also on the bar or in the
  // winner's home, 18 to 23 for the user and 0 to 5 for the device. Thus the bar case gives 4 * 3
  // = 12, and the same bar checker with one borne off counts 1.
  const Case cases[] = {
      {"single", {}, {{3, 1}, {26 - 26, 0}}, 1, 1, 1},
      {"gammon", {}, {{3, 15}}, 2, 1, 4},
      {"backgammon from the user's home", {}, {{20, 1}, {3, 14}}, 1, 1, 3},
      {"backgammon from the bar", {}, {{24, 1}, {3, 14}}, 4, 1, 12},
      {"borne off one, one on the bar", {}, {{24, 1}, {3, 13}}, 1, 1, 1},
      {"device wins a gammon", {{10, 15}}, {}, 1, 0, 2},
      {"device wins a backgammon", {{2, 1}, {10, 14}}, {}, 2, 0, 6},
      {"no such winner", {}, {{3, 1}}, 1, 2, 0},
  };
  NewDeviceGame(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SetPosition(*game->GetBoard(), c.user, c.opponent);
    game->GetBoard()->SetCubeValue(c.cube);
    EXPECT_EQ(game->GetGameValue(c.winner), c.value);
  }
}

TEST_F(GameTest, GameEndAfterTheUsersLastStep) {
  NewDeviceGame(true);
  game->GetPlayer(0)->SetScore(3);
  CBoard* board = game->GetBoard();
  SetPosition(*board, {{23, 1}}, {{20, 1}, {10, 14}});
  board->SetCubeValue(2);
  UserRolled(4, 2);
  // 23 + 4 passes the end, and the last checker goes off. The move is complete although the 2 is
  // left over.
  ASSERT_TRUE(game->MoveFromPoint(23));
  EXPECT_EQ(board->GetState(), BoardState::Moved);
  // Set by hand, so the check below can see that EndTurn stopped the timer.
  host.view.opponentTimerRunning = true;
  game->EndTurn();
  ASSERT_EQ(host.view.gameOvers.size(), 1u);
  EXPECT_EQ(host.view.gameOvers[0].userWon, 1);
  EXPECT_EQ(host.view.gameOvers[0].points, 6);  // backgammon, cube 2
  // The points are added to the score the player already had: 3 + 6 = 9.
  EXPECT_EQ(game->GetPlayer(0)->GetScore(), 9);
  EXPECT_EQ(board->GetState(), BoardState::Over);
  EXPECT_FALSE(host.view.opponentTimerRunning);
  // The end of the game is detected before the turn is handed over, so the device's timer is not
  // started again.
  EXPECT_EQ(host.view.timerStarts, 0);
}

TEST_F(GameTest, DeviceBearsOffWithTheSecondDieFirst) {
  // The generator lists both orders of 4 off with the 6 and 0 off with the 1; the advanced
  // device takes the later one (0 off with the 1 first), played as generated, never judged by
  // the die of its step index.
  for (int strength : {0, 1}) {
    SCOPED_TRACE(strength);
    host.options.strength = strength;
    NewDeviceGame(false);
    CBoard* board = game->GetBoard();
    SetPosition(*board, {{10, 15}}, {{0, 1}, {4, 1}});
    board->SetTurn(1);
    board->SetDie(0, 6);
    board->SetDie(1, 1);
    board->SetState(BoardState::Moving);
    host.view.gameOvers.clear();
    ASSERT_TRUE(game->PlayComputerTurn());
    board->UpdatePipCounts();
    if (strength == 0) {
      // The beginner's noise may also choose 4 to 3 and 3 off: every move is played whole.
      EXPECT_LE(board->GetPipCount(kSideOpponent), 1);
      // 13 were off before the move. Bearing both off gives 15; 4 to 3 and then 3 off leaves the
      // checker on 0, which is one pip and 14 off.
      EXPECT_GE(board->GetCheckers(kSlotOff, kSideOpponent), 14);
      continue;
    }
    EXPECT_EQ(board->GetCheckers(kSlotOff, kSideOpponent), 15);
    ASSERT_EQ(host.view.gameOvers.size(), 1u);
    EXPECT_EQ(host.view.gameOvers[0].userWon, 0);
    // The user has all 15 checkers on 10, outside the device's home: a gammon at cube 1.
    EXPECT_EQ(host.view.gameOvers[0].points, 2);
  }
}

TEST_F(GameTest, ResignScoresTheGameValueForTheDevice) {
  NewDeviceGame(true);
  game->Resign();
  ASSERT_EQ(host.view.gameOvers.size(), 1u);
  EXPECT_EQ(host.view.gameOvers[0].userWon, 0);
  EXPECT_EQ(host.view.gameOvers[0].points, 3);  // nothing off, two checkers on slot 0
  EXPECT_EQ(game->GetPlayer(1)->GetScore(), 3);
  // The device's timer is stopped too, so no tick can arrive for the finished game.
  EXPECT_EQ(Kills(GameTimer::OpponentTurn), 1);
  game->Resign();  // the game is over: nothing is booked twice
  EXPECT_EQ(host.view.gameOvers.size(), 1u);
  EXPECT_EQ(game->GetPlayer(1)->GetScore(), 3);

  NewOnlineGame(0);
  // An online start leaves the board in Over, so a turn is opened first; otherwise the final check
  // for Over would prove nothing.
  game->GetBoard()->SetState(BoardState::ToRoll);
  game->Resign();
  EXPECT_EQ(host.net.resigns, 1);
  EXPECT_EQ(game->GetBoard()->GetState(), BoardState::Over);
}

// Undo snapshots, move origins and highlights of a game never reach the next one.
TEST_F(GameTest, TurnLeftoversDoNotSurviveIntoTheNextGame) {
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how == 0 ? "resign" : "start again");
    NewOnlineGame(0);
    CBoard* board = game->GetBoard();
    board->SetTurn(0);
    board->SetDie(0, 3);
    board->SetDie(1, 1);
    board->SetState(BoardState::Moving);
    ASSERT_TRUE(game->MoveFromPoint(16));
    game->AddHighlight(18, 19);
    ASSERT_EQ(game->GetSnapshotCount(), 1);
    ASSERT_NE(game->GetMoveOrigin(0), kNoOrigin);
    // The second pass skips the resignation, so StartGame alone has to clear what the turn left
    // behind.
    if (how == 0) game->Resign();
    game->StartGame(true);
    EXPECT_EQ(game->GetSnapshotCount(), 0);
    EXPECT_EQ(game->GetMoveOrigin(0), kNoOrigin);
    EXPECT_EQ(game->GetHighlightFrom(0), -1);
    // An undo in the new game cannot bring back the old position.
    board->SetTurn(0);
    // Puts the board in the state where steps can be undone, so that CanUndo is false for want of
    // a snapshot and not because of the state.
    board->SetState(BoardState::Moving);
    EXPECT_FALSE(game->CanUndo());
  }
}

// A device double needs a position it is sure to win: all of its checkers off.
TEST_F(GameTest, DeviceDoubleRefusedEndsTheGameAsAResignation) {
  NewDeviceGame(false);
  game->m_doublingEnabled = 1;
  CBoard* board = game->GetBoard();
  SetPosition(*board, {{10, 14}}, {});
  host.view.acceptDoubles = false;
  // The device decides about the cube before it rolls, so the whole exchange happens in this one
  // call.
  ASSERT_TRUE(game->PlayComputerTurn());
  EXPECT_EQ(host.view.doublesAsked, 1);
  EXPECT_EQ(host.notifications.at(0), u"Opponent requests doubling.");
  ASSERT_EQ(host.view.gameOvers.size(), 1u);
  EXPECT_EQ(host.view.gameOvers[0].userWon, 0);
  // The cube is still 1 because the double was refused, and the user's one borne-off checker makes
  // it a single game.
  EXPECT_EQ(host.view.gameOvers[0].points, 1);
  // The busy mark has to be lifted on this early way out as well, or the game would stay blocked.
  EXPECT_FALSE(game->IsBusy());
  EXPECT_FALSE(host.view.opponentTimerRunning);
  EXPECT_EQ(board->GetState(), BoardState::Over);
}

TEST_F(GameTest, DeviceDoubleAcceptedGivesTheCubeToTheUser) {
  NewDeviceGame(false);
  game->m_doublingEnabled = 1;
  CBoard* board = game->GetBoard();
  SetPosition(*board, {{10, 14}}, {});
  ASSERT_TRUE(game->PlayComputerTurn());
  EXPECT_EQ(board->GetCubeValue(), 2);
  EXPECT_EQ(board->GetCubeAccess(), CubeAccess::User);
  // After the acceptance the same call goes on to roll, so the device does not need another tick
  // for its dice.
  EXPECT_EQ(board->GetState(), BoardState::Moving);
  ASSERT_TRUE(game->PlayComputerTurn());  // no move; the device has won
  ASSERT_EQ(host.view.gameOvers.size(), 1u);
  // Cube 2 times a single game, as the user has one checker off.
  EXPECT_EQ(host.view.gameOvers[0].points, 2);
}

TEST_F(GameTest, UsersDoubleDeclinedIsBookedLikeAFinishedGame) {
  NewDeviceGame(true);
  game->m_doublingEnabled = 1;
  CBoard* board = game->GetBoard();
  // The device declines only a position it has already won (its equity of a take rounds to 1).
  SetPosition(*board, {{10, 15}}, {});
  board->SetCubeValue(2);
  // At a cube of 2 the user can double just when the cube is free or his own.
  board->SetCubeAccess(CubeAccess::User);
  host.view.opponentTimerRunning = true;
  game->OfferDouble();
  ASSERT_EQ(host.view.gameOvers.size(), 1u);
  EXPECT_EQ(host.view.statusLog.back(), u"Challenge declined");
  EXPECT_EQ(host.view.gameOvers[0].userWon, 1);
  // The booking uses the ordinary game value at the cube before the declined double: 2 times 1
  // here, as the device has checkers off.
  EXPECT_EQ(host.view.gameOvers[0].points, game->GetGameValue(kSideUser));
  EXPECT_EQ(game->GetPlayer(0)->GetScore(), host.view.gameOvers[0].points);
  EXPECT_FALSE(host.view.opponentTimerRunning);
  // The value of a decline counts gammons: a middle game without borne-off checkers.
  SetPosition(*board, {{0, 15}}, {{10, 15}});
  // All 15 opponent checkers are on slot 10, none off: a gammon, 2 * 2 = 4.
  EXPECT_EQ(game->GetGameValue(kSideUser), 4);
}

TEST_F(GameTest, ComputerTurnOnlyOnTheDevicesTurnOfARunningGame) {
  NewDeviceGame(true);
  CBoard* board = game->GetBoard();
  host.view.opponentTimerRunning = true;
  EXPECT_FALSE(game->PlayComputerTurn());  // the user's turn
  EXPECT_EQ(board->GetState(), BoardState::ToRoll);
  EXPECT_EQ(board->GetDice()->GetFirst(), 0);
  // A tick at the wrong moment stops the timer as well, so it does not keep firing through the
  // user's turn.
  EXPECT_FALSE(host.view.opponentTimerRunning);
  board->SetTurn(1);
  game->m_status = GameStatus::Stopped;
  EXPECT_FALSE(game->PlayComputerTurn());
  game->m_status = GameStatus::Playing;
  board->SetState(BoardState::Over);
  EXPECT_FALSE(game->PlayComputerTurn());
  // The dice are still 0, which shows that neither refused call got as far as rolling.
  EXPECT_EQ(board->GetDice()->GetFirst(), 0);
  NewOnlineGame(0);
  // Online the other side's moves come from the network, so the device must not play even when
  // turn and state would allow it.
  game->GetBoard()->SetTurn(1);
  game->GetBoard()->SetState(BoardState::ToRoll);
  EXPECT_FALSE(game->PlayComputerTurn());
  EXPECT_EQ(game->GetBoard()->GetState(), BoardState::ToRoll);
}

// OnGameOver may delete the game (the screen's No answer); the engine must not touch it after.
TEST_F(GameTest, GameDeletedInsideOnGameOver) {
  enum Path { EndTurn, ComputerTurn, Resign, DeclinedDouble, RefusedDeviceDouble };
  for (Path path : {EndTurn, ComputerTurn, Resign, DeclinedDouble, RefusedDeviceDouble}) {
    SCOPED_TRACE(static_cast<int>(path));
    // The two device paths need the device to move first; the other three begin on the user's
    // turn.
    NewDeviceGame(path != ComputerTurn && path != RefusedDeviceDouble);
    // Deletes the game in the middle of its own call. From then on g and board dangle, so each
    // path ends with the call that triggers this, and just the owning pointer is examined
    // afterwards.
    host.view.onGameOver = [this](int, int) {
      game.reset();
      host.viewGone = true;
    };
    host.viewGone = false;
    BGammonGame* g = game.get();
    CBoard* board = g->GetBoard();
    g->m_doublingEnabled = 1;
    switch (path) {
      case EndTurn:
        SetPosition(*board, {{23, 1}}, {{10, 15}});
        UserRolled(3, 2);
        g->MoveFromPoint(23);
        g->EndTurn();
        break;
      case ComputerTurn:
        SetPosition(*board, {{10, 15}}, {{0, 1}});
        board->SetDie(0, 3);
        board->SetDie(1, 2);
        board->SetState(BoardState::Moving);
        g->PlayComputerTurn();
        break;
      case Resign:
        g->Resign();
        break;
      case DeclinedDouble:
        SetPosition(*board, {{10, 15}}, {});
        g->OfferDouble();
        break;
      case RefusedDeviceDouble:
        SetPosition(*board, {{10, 14}}, {});
        host.view.acceptDoubles = false;
        g->PlayComputerTurn();
        host.view.acceptDoubles = true;
        break;
    }
    EXPECT_EQ(game, nullptr);
    host.view.onGameOver = nullptr;
    host.viewGone = false;
  }
}

TEST_F(GameTest, RecordUserLoss) {
  NewOnlineGame(0);
  game->m_stake = 100;
  host.options.balance = 150;
  game->GetPlayer(0)->SetRating(1500);
  game->GetPlayer(1)->SetRating(1500);
  game->RecordUserLoss();
  EXPECT_EQ(host.options.balance, 100);
  EXPECT_EQ(host.options.onlineGameLosses, 1);
  // Equal ratings move by 10 points in opposite directions, and the options store receives the
  // local player's new value.
  EXPECT_DOUBLE_EQ(game->GetPlayer(0)->GetRating(), 1490);
  EXPECT_DOUBLE_EQ(game->GetPlayer(1)->GetRating(), 1510);
  EXPECT_EQ(host.options.rating, 1490);
  // In a match the loss goes to the match counter; the game counter stays at 1, as the last check
  // confirms.
  game->m_match = 1;
  game->RecordUserLoss();
  EXPECT_EQ(host.options.onlineMatchLosses, 1);
  game->m_stake = INT32_MIN;  // a stake from the table cannot overflow the balance
  game->RecordUserLoss();
  // Subtracting a negative stake raises the balance, and the result stops at the largest value the
  // type can hold.
  EXPECT_EQ(host.options.balance, INT32_MAX);
  // Outside a running game nothing is booked, so both counters keep their values.
  game->m_status = GameStatus::Stopped;
  game->RecordUserLoss();
  EXPECT_EQ(host.options.onlineMatchLosses, 2);
  EXPECT_EQ(host.options.onlineGameLosses, 1);
}

TEST_F(GameTest, ShowPlayerStats) {
  host.options.deviceGameWins = 3;
  host.options.deviceGameLosses = 5;
  host.options.deviceMatchWins = 1;
  host.options.deviceMatchLosses = 2;
  host.options.onlineGameWins = 7;
  host.options.onlineGameLosses = 1;
  NewDeviceGame(true);
  game->ShowPlayerStats();
  const BGammonPlayer* you = game->GetPlayer(0);
  const BGammonPlayer* bot = game->GetPlayer(1);
  EXPECT_EQ(you->m_gamesWon, 3);
  // Games played are derived as wins plus losses: 3 + 5 = 8, and 1 + 2 = 3 for the matches.
  EXPECT_EQ(you->m_gamesPlayed, 8);
  EXPECT_EQ(you->m_matchesWon, 1);
  EXPECT_EQ(you->m_matchesPlayed, 3);
  // In a device game each loss of the user is a win of the device, so its figures are read from
  // the same store with the roles exchanged.
  EXPECT_EQ(bot->m_gamesWon, 5);
  EXPECT_EQ(bot->m_matchesWon, 2);
  NewOnlineGame(0);
  game->ShowPlayerStats();
  EXPECT_EQ(game->GetPlayer(0)->m_gamesWon, 7);
  EXPECT_EQ(game->GetPlayer(0)->m_gamesPlayed, 8);
  // The local store knows nothing of an online opponent's record, so that player keeps 0.
  EXPECT_EQ(game->GetPlayer(1)->m_gamesWon, 0);
}

TEST_F(GameTest, OnlineHintSendsItsStepsPairedWithTheDiceInTurn) {
  // The receiver plays origin i with the first die for even i and the second for odd i; the
  // hint's move played that way from the position before must give the position after.
  struct Case {
    int a, b, seat;
  };
  // Covers both dice orders and both seats, so a wrong pairing of step and die or a wrong
  // mirroring shows up in at least one case.
  for (const Case& c : {Case{3, 1, 0}, Case{1, 3, 0}, Case{6, 5, 1}, Case{5, 6, 1}, Case{2, 4, 0}, Case{4, 2, 1}}) {
    SCOPED_TRACE(std::to_string(c.a) + "-" + std::to_string(c.b) + " seat " + std::to_string(c.seat));
    host.net.moves.clear();
    NewOnlineGame(c.seat);
    CBoard* board = game->GetBoard();
    UserRolled(c.a, c.b);
    // Has to be copied before the hint is played, since the sent move is replayed from here.
    CBoard before;
    game->GetRules()->CopyBoard(*board, before);
    game->PlayBestMoveForUser();
    ASSERT_EQ(board->GetState(), BoardState::Moved);
    game->EndTurn();
    ASSERT_EQ(host.net.moves.size(), 1u);
    const auto& m = host.net.moves[0];
    ASSERT_EQ(m.count, 2);
    // Compares the sum because the dice may be sent in the other order to fit the steps.
    EXPECT_EQ(m.first + m.second, c.a + c.b);
    for (int i = 0; i < m.count; ++i) {
      const int origin = m.origins[i];
      // Undoes the mirroring of the sender: for seat 1 an origin of 7 is slot 16 again. The bar
      // becomes -1, so that adding a die gives the entry slot.
      const int from = origin == kSlotBar ? -1 : (c.seat == 1 ? 23 - origin : origin);
      const int to = from + (i % 2 == 0 ? m.first : m.second);
      // The result is not checked here; a step that failed would leave before different from the
      // board in the comparison below.
      game->GetRules()->PlayGeneratedStep(before, from, to > 23 ? kSlotOff : to, kSideUser);
    }
    for (int slot = 0; slot < kSlotCount; ++slot)
      EXPECT_EQ(before.GetCheckers(slot, kSideUser), board->GetCheckers(slot, kSideUser)) << slot;
  }
}
