// Whole games of the device against a hint-driven user through the game table, on virtual time:
// after every engine call the table shows what the board holds.
#include "app/wnd_game.h"

#include "app/game_table_test_fixture.h"
#include "app/k7_options.h"
#include "controls/app_checker_image.h"
#include "engine/move.h"
#include "engine/random.h"
#include "framework/app_text.h"

#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Fewer games are played under AddressSanitizer, which slows the run down considerably.
constexpr int kGames = 2;
#else
constexpr int kGames = 4;
#endif

// Decimal digits and the minus sign are plain ASCII, so widening each char gives correct UTF-16.
std::u16string U16(int value) {
  std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// Drives whole games through the fixture's engine and table. UserActs plays the user's side, the
// clock and message pump let the device play its own, and CheckTable compares the controls with
// the board in between.
class WndGamePlayTest : public GameTableTest {
 protected:
  // A game against the device takes a few minutes of platform time (pauses and animations).
  uint64_t GuardVirtualMs() const override { return 12ull * 3600 * 1000; }
  AppCheckerImage* Stack(int id) { return dynamic_cast<AppCheckerImage*>(m_screen->GetComponent(id)); }
  std::u16string Text(int id) { return dynamic_cast<AppText*>(m_screen->GetComponent(id))->GetText(); }
  bool Visible(int id) { return m_screen->GetComponent(id)->IsVisible(); }

  // What the table shows against the board.
  void CheckTable(const char* after) {
    // The ASSERTs only leave this function, not the test, so the calling loop has to look at
    // HasFatalFailure itself.
    SCOPED_TRACE(after);
    CBoard* board = Board();
    const bool help = Options()->GetHelpMode() != 0;
    for (int p = 0; p < 24; ++p) {
      const int a = board->GetCheckers(p, kSideUser);
      const int b = board->GetCheckers(p, kSideOpponent);
      AppCheckerImage* s = Stack(IDC_GB_POINT0 + p);
      // A ghost on top is counted by the stack but is not on the board, so it is taken off before
      // comparing. A stack showing 3 with a ghost stands for 2 real checkers.
      const int shown = s->GetCount() - (s->m_ghostTop ? 1 : 0);
      if (!help) {
        ASSERT_FALSE(s->m_ghostTop);
      }
      // A point holds checkers of one side at most, so whichever count is above zero is the one to
      // expect. An empty point must show 0, and its colour is not checked.
      ASSERT_EQ(shown, a > 0 ? a : b) << "point " << p;
      if (a > 0) {
        ASSERT_TRUE(s->IsSide1()) << "point " << p;
      } else if (b > 0) {
        ASSERT_FALSE(s->IsSide1()) << "point " << p;
      }
    }
    ASSERT_EQ(Stack(IDC_GB_BAR_USER)->GetCount(), board->GetCheckers(kSlotBar, kSideUser));
    ASSERT_EQ(Stack(IDC_GB_BAR_OPPONENT)->GetCount(), board->GetCheckers(kSlotBar, kSideOpponent));
    AppCheckerImage* tray = Stack(IDC_GB_TRAY_USER);
    ASSERT_EQ(tray->GetCount() - (tray->m_ghostTop ? 1 : 0), board->GetCheckers(kSlotOff, kSideUser));
    ASSERT_EQ(Stack(IDC_GB_TRAY_OPPONENT)->GetCount(), board->GetCheckers(kSlotOff, kSideOpponent));
    if (m_game->GetStatus() == GameStatus::Playing) {
      ASSERT_EQ(Text(48), U16(board->GetPipCount(kSideUser)));
      ASSERT_EQ(Text(49), U16(board->GetPipCount(kSideOpponent)));
      ASSERT_EQ(Text(46), U16(m_game->GetPlayer(0)->GetScore()));
      ASSERT_EQ(Text(47), U16(m_game->GetPlayer(1)->GetScore()));
    }
    if (board->GetState() == BoardState::Moving) {
      const int first = board->GetDice()->GetFirst();
      const int second = board->GetDice()->GetSecond();
      const int used = board->GetMovesUsed();
      // A double gives four moves and other rolls give two, so one move is left after 3 or 1 used.
      // After a 6-6, the first die disappears once three sixes have been played.
      const bool oneLeft = first == second ? used == 3 : used == 1;
      ASSERT_EQ(Visible(IDC_GB_DICE1), first >= 1 && !oneLeft);
      ASSERT_EQ(Visible(IDC_GB_DICE2), second >= 1);
    } else if (m_game->GetStatus() == GameStatus::Playing) {
      // While a game is on, the dice may be seen only in the Moving state.
      ASSERT_FALSE(Visible(IDC_GB_DICE1));
      ASSERT_FALSE(Visible(IDC_GB_DICE2));
    }
    if (m_game->m_doublingEnabled && m_game->GetStatus() == GameStatus::Playing) {
      ASSERT_TRUE(Visible(IDC_GB_CUBE));
      ASSERT_EQ(dynamic_cast<AppButton*>(m_screen->GetComponent(IDC_GB_CUBE))->GetText(),
                U16(board->GetCubeValue()));
    }
  }

  // One action of the user, tapped or keyed through the table where the table offers it.
  void UserActs(uint32_t& mix) {
    CBoard* board = Board();
    mix = mix * 1103515245u + 12345u;
    switch (board->GetState()) {
      case BoardState::ToRoll:
        m_game->RollDice(true);
        return;
      case BoardState::Moving:
        // Bit 16 decides, because the lowest bits of such a generator repeat after very few steps;
        // bit 0 would simply alternate.
        if ((mix >> 16) % 2 == 0) {
          m_game->PlayBestMoveForUser();
          return;
        }
        PlayHintByTaps();
        return;
      case BoardState::Moved:
        m_game->EndTurn();
        return;
      case BoardState::Over:
      case BoardState::DoubleOffered:
        // Callers let the device act when it is not the user's turn or the board is Over, so
        // arriving here means the turn logic went wrong.
        FAIL() << "nothing for the user in state " << static_cast<int>(board->GetState());
    }
  }

  // The hint's steps tapped on the table's stacks (the dice swapped by the first die's tap when
  // the move starts with the second die).
  void PlayHintByTaps() {
    CBoard* board = Board();
    CMove move;
    const CDice* dice = board->GetDice();
    m_game->GetRules()->FindBestMove(move, *board, dice->GetFirst(), dice->GetSecond(), kSideUser, 1);
    const int steps = move.StepCount();
    ASSERT_GT(steps, 0);
    const CMove::Step first = move.steps[0];
    // A step from the bar has from == -1, so the difference is still the die: entering on point 4
    // gives 4 - (-1) = 5. Bearing off is left out, since its distance need not match the die.
    if (first.to != kSlotOff && first.to - first.from != dice->GetFirst())
      m_game->SwapDice();
    for (int i = 0; i < steps; ++i) {
      const int slot = move.steps[i].from == -1 ? kSlotBar : move.steps[i].from;
      // The count before the tap is kept, because a move has been accepted only if the count rises
      // by one or the turn leaves the Moving state.
      const int used = board->GetMovesUsed();
      TapStack(slot);
      if (board->GetMovesUsed() == used + 1 || board->GetState() != BoardState::Moving)
        continue;
      // Only the first step may need the other die. The swap must come before any die is used, so
      // a refusal later on is a real failure.
      ASSERT_EQ(i, 0) << "step " << i << " refused";
      m_game->SwapDice();
      TapStack(slot);
      ASSERT_EQ(board->GetMovesUsed(), used + 1);
    }
  }
  // Taps the centre of the stack with real mouse messages. SendMessageW returns after the window
  // has handled them, so the board can be read straight away.
  void TapStack(int slot) {
    const RECT* r = m_screen->GetStack(slot)->GetRect();
    const int x = (r->left + r->right) / 2;
    const int y = (r->top + r->bottom) / 2;
    SendMessageW(m_app->GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(m_app->GetWindow(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
};

TEST_F(WndGamePlayTest, SeededGamesShowTheBoardAfterEveryCall) {
  struct Case {
    uint32_t seed;
    int animations, doubling;
  };
  const Case cases[] = {{7, 1, 0}, {2026, 0, 1}, {31337, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    BG::Random();
    BG::SeedRandom(c.seed);
    uint32_t mix = c.seed;
    // The seeds cover animations and doubling in different combinations, and the options are set
    // before the table is built.
    Options()->SetAnimationOn(c.animations);
    Options()->SetJoystickCursor(1);
    NewGame(false);
    m_game->m_doublingEnabled = static_cast<BYTE>(c.doubling);
    int ended = 0;
    // The next game starts from inside the callback, while the engine call that ended the last one
    // is still running. This tests that re-entry as well as the restart.
    m_screen->onGameOver = [&](int userWon, int) {
      ++ended;
      m_game->StartGame(!userWon);
    };
    m_game->StartGame(true);
    CheckTable("start");
    int actions = 0;
    while (ended < kGames && !HasFatalFailure()) {
      // The ceiling turns a game that hangs into a failure: with kGames at 4, a seed gets fewer
      // than 16000 actions.
      ASSERT_LT(++actions, 4000 * kGames) << "the games do not end";
      if (m_game->IsUserTurn() && m_game->GetBoard()->GetState() != BoardState::Over) {
        UserActs(mix);
      } else {
        // Virtual time moves on by a second and the pump then delivers the timers that have come
        // due, which is how the device gets its turn.
        bg::clock::Advance(1000);
        m_app->Pump();
      }
      CheckTable("an engine call");
    }
  }
}

TEST_F(WndGamePlayTest, ScreenDeletedFromInsideGameOverIsLeftAlone) {
  BG::Random();
  BG::SeedRandom(99);
  Options()->SetAnimationOn(1);
  NewGame(false);
  bool ended = false;
  m_screen->onGameOver = [&](int, int) {
    // What the device game does when the player stops: the screen goes, later.
    ended = true;
    // The pointer is copied first because m_screen is cleared below. DeleteLater is needed because
    // the screen is still on the call stack when this callback runs.
    WndGameTestScreen* screen = m_screen;
    m_app->SetGameScreen(nullptr);
    screen->Close();
    Lum::DeleteLater(screen);
    m_screen = nullptr;
  };
  m_game->StartGame(true);
  uint32_t mix = 5;
  for (int actions = 0; !ended; ++actions) {
    ASSERT_LT(actions, 4000);
    if (m_game->IsUserTurn() && m_game->GetBoard()->GetState() != BoardState::Over) {
      UserActs(mix);
      m_app->Pump();
    } else {
      bg::clock::Advance(1000);
      m_app->Pump();
    }
  }
  // The engine and the loop go on without the screen.
  for (int i = 0; i < 5; ++i) {
    // These extra rounds give the delayed deletion and any leftover timers a chance to run, so a
    // late use of the screen would show up here.
    bg::clock::Advance(1000);
    m_app->Pump();
  }
  EXPECT_EQ(m_app->GetGameScreen(), nullptr);
}

}  // namespace
