// Tests of the scoreboard: values as stored, the rating line, CLEAR and its state, the soft keys.
#include "app/wnd_scoreboard.h"

#include "app/k7_screen_test.h"
#include "framework/app_button.h"

namespace {

// Runs the real scoreboard modally over the main menu and checks its texts, CLEAR's state and the
// stored options. RunModal returns only when the page closes, so the checks run inside it, from
// the application's driver callback. A test first seeds the options, then passes its checks to
// Run, which taps BACK afterwards to end the loop. The soft-key test installs its own driver,
// since it leaves by another way.
class WndScoreboardTest : public K7ScreenTest {
 public:
  // The menu must be reached first, because each board takes it as its owner.
  void SetUp() override {
    K7ScreenTest::SetUp();
    ToMenu();
  }
  K7Options& Options() { return *App().GetOptions(); }
  // Runs the scoreboard over the menu; `inside` acts while it is shown, then BACK leaves it.
  void Run(const std::function<void(WndScoreboard*)>& inside) {
    bool done = false;
    // Installed before RunModal, which would otherwise wait with nobody to close the page. It
    // returns 0 while it has nothing to do and 1 once it has acted.
    App().driver = [&](int) {
      auto* board = dynamic_cast<WndScoreboard*>(Top());
      if (board == nullptr || done) return 0;
      // Limits the checks to a single run, however often the driver is called.
      done = true;
      inside(board);
      Tap(board->GetComponent(WndScoreboard::IDC_BACK));
      return 1;
    };
    WndScoreboard board(App().GetMainMenu());
    board.RunModal();
    // Catches a run in which the board never came to the top and the checks were silently skipped.
    EXPECT_TRUE(done);
  }
};

TEST_F(WndScoreboardTest, FreshInstallationShowsZerosAndNoClear) {
  Run([&](WndScoreboard* board) {
    EXPECT_EQ(board->GetValueText(WndScoreboard::IDC_RATING), u"YOUR CURRENT ONLINE RATING    0");
    for (int id : {18, 20, 24, 26, 30, 32, 36, 38, 42, 44, 48, 50}) EXPECT_EQ(board->GetValueText(id), u"0") << id;
    EXPECT_TRUE(board->GetComponent(WndScoreboard::IDC_CLEAR)->IsDisabled());
    // Emptied first, so that a cue recorded later can only come from the soft key.
    Cues().clear();
    board->OnSoftKeyLeft(&App(), 1);  // a disabled CLEAR is not pressed
    board->OnSoftKeyLeft(&App(), 0);
    EXPECT_TRUE(Cues().empty());
    Snapshot("scoreboard_fresh");
  });
}

TEST_F(WndScoreboardTest, ValuesAsStoredAndClearKeepsTheRating) {
  Options().SetRating(-5);
  Options().SetDeviceGameWins(1);
  Options().SetDeviceGamesPlayed(1);
  Options().SetOnlineGameLosses(-3);
  Run([&](WndScoreboard* board) {
    EXPECT_EQ(board->GetValueText(WndScoreboard::IDC_RATING), u"YOUR CURRENT ONLINE RATING    ###");
    // One device game won gives 1 in both TOTAL columns, 48 and 50, while the OPP wins at 38 stay
    // 0.
    const std::pair<int, const char16_t*> expected[] = {{36, u"1"}, {38, u"0"}, {48, u"1"}, {50, u"1"}, {20, u"-3"}};
    for (const auto& [id, text] : expected) EXPECT_EQ(board->GetValueText(id), text) << id;
    EXPECT_FALSE(board->GetComponent(WndScoreboard::IDC_CLEAR)->IsDisabled());
    Snapshot("scoreboard");
    Cues().clear();
    Tap(board->GetComponent(WndScoreboard::IDC_CLEAR));
    EXPECT_TRUE(Cues().empty());  // CLEAR plays no click
    for (int id : {18, 20, 24, 26, 30, 32, 36, 38, 42, 44, 48, 50}) EXPECT_EQ(board->GetValueText(id), u"0") << id;
    EXPECT_TRUE(board->GetComponent(WndScoreboard::IDC_CLEAR)->IsDisabled());
  });
  EXPECT_EQ(Options().GetRating(), -5);
  // CLEAR saved: a new store reads the zeros.
  K7Options reread;
  // Reads the stored values into a separate object, so zeros that exist only in the application's
  // options would not pass.
  reread.LoadSave(0);
  EXPECT_EQ(reread.GetDeviceGameWins(), 0);
  EXPECT_EQ(reread.GetOnlineGameLosses(), 0);
  EXPECT_EQ(reread.GetRating(), -5);
}

TEST_F(WndScoreboardTest, RightSoftKeyAndEscape) {
  WndScoreboard board(App().GetMainMenu());
  bool shown = false;
  App().driver = [&](int) {
    if (Top() != &board || shown) return 0;
    shown = true;
    Key(VK_ESCAPE);  // swallowed
    // Checked between the two keys, so the page is known to have been closed by F2 and not by
    // Escape.
    EXPECT_EQ(Top(), &board);
    Key(VK_F2);  // BACK
    return 1;
  };
  EXPECT_EQ(board.RunModal(), 1);
}

}  // namespace
