// The lobby and the online table against the real club server on the real clock: a guest signs
// in, creates a table, asks for the computer opponent and plays turns chosen by the engine.
#include "online/wnd_game_online.h"

#include "app/k7_message_box.h"
#include "engine/board.h"
#include "engine/game_rules.h"
#include "engine/move.h"
#include "engine/game.h"
#include "engine/player.h"
#include "online/testing/club_screen_test.h"
#include "online/wnd_join.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

class WndGameOnlineClubTest : public online_test::ClubScreenTest {
 protected:
  void SetUp() override {
    ClubScreenTest::SetUp();
    if (HasFatalFailure()) return;
    m_app.GetOptions()->SetAnimationOn(0);
    StartClub();
  }

  // Every box that opens is answered: doubles are taken, everything else is confirmed.
  void AnswerBoxes() {
    m_app.onIdle = [this] {
      auto* box = dynamic_cast<K7MessageBox*>(GetTopmostScreen());
      if (box == nullptr || !box->IsRunning()) return;
      const std::u16string text = box->GetText();
      seen.push_back(text);
      if (text.find(u"Please  wait") != std::u16string::npos || text.find(u"joined the table") != std::u16string::npos ||
          text.find(u"Successfully") != std::u16string::npos) {
        return;  // the waits end by themselves
      }
      int answer = IDOK;
      if (text.find(u"doubling") != std::u16string::npos) answer = IDYES;
      if (text.find(u"Would you like") != std::u16string::npos) answer = IDNO;  // back to the lobby
      box->EndModal(answer, true);
    };
  }

  // The engine's choice for the position shown, played as the player does: the dice swapped
  // when the first step needs the second die, then one tap per step on its origin.
  static void PlayBestMoveByTaps(BGammonGame* game, WndGameOnline* screen) {
    CBoard* board = game->GetBoard();
    const CDice* dice = board->GetDice();
    const int first = dice->GetFirst();
    const int second = dice->GetSecond();
    CMove move;
    game->GetRules()->FindBestMove(move, *board, first, second, kSideUser, 1);
    const int steps = move.StepCount();
    auto exact = [](const CMove::Step& step) { return (step.to >= 24 ? 24 : step.to) - step.from; };
    if (steps > 0 && first != second) {
      const int d0 = exact(move.steps[0]);
      const bool needsSecond = d0 == second || (d0 != first && steps > 1 && exact(move.steps[1]) == first);
      if (needsSecond) screen->OnDiceClicked(nullptr, nullptr, LUMN_CLICKED);
    }
    for (int i = 0; i < steps; ++i) {
      const int from = move.steps[i].from < 0 ? 24 : move.steps[i].from;
      if (!game->MoveFromPoint(from)) break;
    }
  }

  std::vector<std::u16string> seen;
};

TEST_F(WndGameOnlineClubTest, GuestPlaysTheComputerOpponentResignsAndReturnsToTheLobby) {
  ASSERT_EQ(m_driver.RunModalLogin(true), WndLogin::kSignedIn);
  AnswerBoxes();
  auto* lobby = new WndJoin();
  m_app.SetLobby(lobby);
  lobby->Open();  // fetches the list: no table yet
  ASSERT_EQ(m_app.GetLobby(), lobby);
  lobby->OnCreatePanelCommand(&m_app, lobby->GetComponent(WndJoin::IDC_CREATE_DONE), LUMN_CLICKED);
  m_app.Pump();
  EXPECT_EQ(m_app.GetLobby(), nullptr);
  auto* screen = dynamic_cast<WndGameOnline*>(m_app.GetGameScreen());
  ASSERT_NE(screen, nullptr);
  BGammonGame* game = m_app.GetGame();
  ASSERT_NE(game, nullptr);
  EXPECT_GT(game->m_tableId, 0);
  EXPECT_EQ(game->GetLocalSeat(), 0);

  EXPECT_EQ(screen->OnPlayBotClicked(&m_app, nullptr, LUMN_CLICKED), 1);
  EXPECT_EQ(screen->OnPlayBotClicked(&m_app, nullptr, LUMN_CLICKED), 0);  // once per screen
  ASSERT_TRUE(PumpUntil([&] { return game->IsSeatTaken(1) && game->GetStatus() == GameStatus::Playing; }, 20000));
  EXPECT_EQ(game->GetPlayer(1)->GetKind(), PlayerKind::Computer);

  // Six of our turns, chosen by the engine: rolled, played by taps and sent with Done; then the
  // player gives up, and the result box (answered NO) takes the player back to the lobby.
  const int played = m_app.GetOptions()->GetOnlineGamesPlayed();
  const int balance = m_app.GetOptions()->GetBalance();
  int turns = 0;
  int resyncs = 0;
  const bool over = PumpUntil(
      [&] {
        if (m_app.GetGameScreen() != screen) return true;
        resyncs = screen->GetResyncCount();
        if (game->GetStatus() != GameStatus::Playing || !game->IsUserTurn() || game->IsBusy()) return false;
        CBoard* board = game->GetBoard();
        if (turns >= 6 && board->GetState() == BoardState::ToRoll) {
          game->Resign();
          return false;
        }
        if (board->GetState() == BoardState::ToRoll) {
          screen->OnRollClicked(&m_app, nullptr, LUMN_CLICKED);
          if (m_app.GetGameScreen() != screen) return true;
          if (board->GetState() != BoardState::Moving) ++turns;  // no legal move: the roll ended the turn
          return false;
        }
        if (board->GetState() == BoardState::Moving) {
          PlayBestMoveByTaps(game, screen);
          screen->OnDoneClicked(&m_app, nullptr, LUMN_CLICKED);
          ++turns;
        }
        return false;
      },
      120000);
  if (!over) {
    ADD_FAILURE() << "turns " << turns << " status " << static_cast<int>(game->GetStatus()) << " state "
                  << static_cast<int>(game->GetBoard()->GetState()) << " user " << game->IsUserTurn() << " busy "
                  << game->IsBusy() << " resyncs " << resyncs << " boxes " << seen.size();
    for (const auto& t : seen) ADD_FAILURE() << std::string(t.begin(), t.end());
    return;
  }
  EXPECT_GE(turns, 6);
  EXPECT_EQ(resyncs, 0);  // every message of the server fitted the game
  EXPECT_EQ(m_app.GetOptions()->GetOnlineGamesPlayed(), played + 1);
  EXPECT_EQ(m_app.GetOptions()->GetBalance(), balance - 10);  // the stake of the table, from the result
  EXPECT_EQ(m_app.GetGame(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return dynamic_cast<WndJoin*>(m_app.GetLobby()) != nullptr; }, 5000));
  bool resultShown = false;
  for (const auto& text : seen) resultShown = resultShown || text.find(u"point") != std::u16string::npos;
  EXPECT_TRUE(resultShown);
}

}  // namespace
