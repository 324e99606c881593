// Tests of the main menu: RESUME, the questions, the click rule, music, keys and its modal screens.
#include "app/wnd_main_menu.h"

#include "app/k7_screen_test.h"
#include "framework/app_button.h"

namespace {

// Every test starts in the real main menu, with the sounds made on the way there forgotten.
// FakeGameScreen puts in a plain compositor, which is enough because the menu asks whether a game
// screen exists and opens it.
class WndMainMenuTest : public K7ScreenTest {
 public:
  void SetUp() override {
    K7ScreenTest::SetUp();
    ToMenu();
    ASSERT_NE(Menu(), nullptr);
    Cues().clear();
  }
  // Null if the application's menu is of another type, which the check in SetUp turns into a
  // failure.
  WndMainMenu* Menu() { return dynamic_cast<WndMainMenu*>(App().GetMainMenu()); }
  LumComponent* Button(int id) { return Menu()->GetComponent(id); }
  // A screen that stands for a game in progress.
  void FakeGameScreen() { App().SetGameScreen(new WndCompositor(7, 0, 0, 240, 320, nullptr)); }
};

// A screen opened from the menu is left with its BACK or DONE button, whose id is given.
std::function<void(LumCompositor*)> Leave(K7ScreenTest* test, int button, std::vector<std::string>* seen) {
  // Copies the pointers, not what they point to, so the list must outlive the returned function.
  // The type names are collected to count the screens visited.
  return [test, button, seen](LumCompositor* screen) {
    seen->push_back(typeid(*screen).name());
    test->Tap(screen->GetComponent(button));
  };
}

TEST_F(WndMainMenuTest, ResumeFollowsTheGameScreen) {
  auto* resume = static_cast<AppButton*>(Button(WndMainMenu::IDC_RESUME));
  EXPECT_TRUE(resume->IsDisabled());
  EXPECT_EQ(resume->GetOpacity(), WndMainMenu::kDisabledOpacity);
  Snapshot("main_menu");
  FakeGameScreen();
  // Putting in a game screen does not by itself refresh the button here, so the test asks for it
  // as OnOpen would.
  Menu()->UpdateResumeButton(false);
  EXPECT_FALSE(resume->IsDisabled());
  EXPECT_EQ(resume->GetOpacity(), 100);
  Tap(resume);
  EXPECT_EQ(Count(K7SoundCue::Click), 1);
  // The tap must have closed the menu and opened the very screen that was put in.
  EXPECT_EQ(Active(), App().GetGameScreen());
}

TEST_F(WndMainMenuTest, QuestionsAskedWithTheStringsAsWritten) {
  struct Case {
    const char* id;
    bool game;
    int button;
    std::u16string question;  // empty: no question
  } cases[] = {
      {"exit, no game", false, WndMainMenu::IDC_EXIT, u"Are  you  sure  you  want  to  exit?"},
      {"exit, a game", true, WndMainMenu::IDC_EXIT,
       u"A  game  is  in  progress.  Are  you  sure  you  want  to  exit?"},
      {"play device, a game", true, WndMainMenu::IDC_PLAY_DEVICE,
       u"Starting  a  new  game  will  end  the  current  game.  Are  you  sure  you  want  to  continue?"},
      {"play device, no game", false, WndMainMenu::IDC_PLAY_DEVICE, u""},
  };
  // The rows share one menu, so their order matters: the last one is not stopped by a question,
  // starts a real game and leaves the menu.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // SetGameScreen returns the screen it replaces, which is now the test's to delete. This clears
    // the fake of the row before.
    delete App().SetGameScreen(nullptr);
    if (c.game) FakeGameScreen();
    WndCompositor* screen = App().GetGameScreen();
    boxTexts.clear();
    AnswerBoxes(IDNO);
    Tap(Button(c.button));
    if (c.question.empty()) {
      EXPECT_TRUE(boxTexts.empty());
    } else {
      ASSERT_EQ(boxTexts.size(), 1u);
      EXPECT_EQ(boxTexts[0], c.question);
      // NO leaves everything as it was.
      EXPECT_EQ(Active(), Menu());
      // The pointer was taken before the tap, so this also holds for rows without a game, where
      // both are null.
      EXPECT_EQ(App().GetGameScreen(), screen);
      EXPECT_TRUE(IsWindow(Window()));
    }
  }
}

TEST_F(WndMainMenuTest, ExitWithYesFadesAndClosesWithoutAClick) {
  AnswerBoxes(IDYES);
  EXPECT_TRUE(MusicPlaying());
  const uint64_t before = bg::clock::Now();
  Tap(Button(WndMainMenu::IDC_EXIT));
  // Eleven fade levels with a delay of 10 make at least 110.
  EXPECT_GE(bg::clock::Now() - before, 11u * 10);
  EXPECT_EQ(Count(K7SoundCue::Click), 0);
  EXPECT_FALSE(MusicPlaying());
  EXPECT_FALSE(IsWindow(Window()));
  EXPECT_EQ(Active(), nullptr);
}

TEST_F(WndMainMenuTest, EveryOtherButtonClicksAndTheModalScreensReturn) {
  // Records the screens that Leave closes. There are five rows but four entries at the end, as
  // PLAY ONLINE opens none that is left this way and the menu stays active.
  std::vector<std::string> seen;
  struct Case {
    int button;
    int leave;   // the button that leaves the screen opened
    int clicks;  // the menu's, and that of BACK or DONE (the scoreboard's BACK plays none)
  } cases[] = {{WndMainMenu::IDC_SCOREBOARD, 5, 1}, {WndMainMenu::IDC_SETTINGS, 5, 2},
               {WndMainMenu::IDC_GAME_OPTIONS, 5, 2}, {WndMainMenu::IDC_HELP, 8, 2},
               {WndMainMenu::IDC_PLAY_ONLINE, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Cues().clear();
    // Answers message boxes with OK and leaves an opened screen by the given button. SETTINGS thus
    // gives two clicks, the menu's own and that of the button that leaves.
    AnswerBoxes(IDOK, Leave(this, c.leave, &seen));
    Tap(Button(c.button));
    EXPECT_EQ(Count(K7SoundCue::Click), c.clicks);
    EXPECT_EQ(Active(), Menu());
    // Active and top must both be the menu, so no modal screen is left over it.
    EXPECT_EQ(Top(), Menu());
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(WndMainMenuTest, KeysMoveAndPressNothing) {
  // The handlers are called directly for their return values first; the keys below then take the
  // whole way through the application.
  EXPECT_EQ(Menu()->OnKeyEscape(&App(), 1), 1);
  EXPECT_EQ(Menu()->OnKeyUp(&App(), 1), 0);
  EXPECT_EQ(Menu()->OnKeyDown(&App(), 1), 1);
  Key(VK_ESCAPE);
  Key(VK_UP);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(Active(), Menu());
  // Silence shows that Return pressed no button, since the menu buttons other than EXIT click.
  EXPECT_TRUE(Cues().empty());
}

TEST_F(WndMainMenuTest, MusicStartsWithTheMenuUnlessOffOrMuted) {
  struct Case {
    const char* id;
    int music, muted;
    bool plays;
  } cases[] = {{"on", 1, 0, true}, {"off", 0, 0, false}, {"muted", 1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Stops what an earlier row started, so that music heard afterwards comes from this opening.
    App().PlayMusic(false);
    App().GetOptions()->SetMusicOn(c.music);
    App().GetOptions()->SetMuted(c.muted);
    // The menu asks for music in OnOpen, so it has to be closed and opened again for the changed
    // options to count.
    Menu()->Close();
    Menu()->Open();
    EXPECT_EQ(MusicPlaying(), c.plays);
  }
}

}  // namespace
