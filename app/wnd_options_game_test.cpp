// Tests of the game options: the limits of the points, what each control shows and enables, DONE's message, keys.
#include "app/wnd_options_game.h"

#include "app/k7_screen_test.h"
#include "controls/app_check_box.h"
#include "controls/app_radio_button.h"
#include "engine/game.h"
#include "framework/app_text.h"

#include <memory>

namespace {

using G = WndOptionsGame;

// Every test follows the same order: store the options and set the game first, then Open(),
// because the screen takes its working values when it is shown. What is set afterwards would not
// reach the controls.
class WndOptionsGameTest : public K7ScreenTest {
 public:
  void SetUp() override {
    K7ScreenTest::SetUp();
    ToMenu();
  }
  void TearDown() override {
    // The screen was built with the app's main menu as its owner, so it is destroyed before the
    // base class tears down.
    m_screen.reset();
    K7ScreenTest::TearDown();
  }
  K7Options& Options() { return *App().GetOptions(); }
  // Opens the screen over the menu; its controls then take taps.
  G* Open() {
    // In tests that loop over cases the new screen is constructed while the previous one still
    // exists; the assignment then destroys the old one.
    m_screen = std::make_unique<G>(App().GetMainMenu());
    m_screen->Open();
    // Sounds recorded up to here are dropped, so a test counts only the clicks of its own taps.
    Cues().clear();
    return m_screen.get();
  }
  // SetGame hands back the game it replaces and the caller deletes it; with no earlier game the
  // delete of null does nothing.
  void SetGame(bool online) { delete App().SetGame(new BGammonGame(online)); }
  LumComponent* C(int id) { return m_screen->GetComponent(id); }
  // Takes the id of a box or radio button, never of a caption: whatever is not a check box is cast
  // to a radio button unchecked.
  bool Checked(int id) {
    if (auto* box = dynamic_cast<AppCheckBox*>(C(id))) return box->IsChecked();
    return static_cast<AppRadioButton*>(C(id))->IsChecked();
  }
  std::u16string Points() { return static_cast<AppText*>(C(G::IDC_POINTS))->GetText(); }

  std::unique_ptr<G> m_screen;
};

// Each case goes in through the options and comes out through DONE: a stored 150 is shown as 99
// with plus disabled, and DONE writes 99 back; -7 becomes 2 with minus disabled.
TEST_F(WndOptionsGameTest, StoredPointsAreKeptWithinTwoAndNinetyNine) {
  struct Case {
    int stored;
    const char16_t* shown;
    bool downEnabled, upEnabled;
  } cases[] = {{0, u"2", false, true}, {1, u"2", false, true}, {2, u"2", false, true}, {3, u"3", true, true},
               {98, u"98", true, true}, {99, u"99", true, false}, {150, u"99", true, false}, {-7, u"2", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Options().SetMatchPlay(1);
    Options().SetMatchLength(c.stored);
    Open();
    EXPECT_EQ(Points(), c.shown);
    EXPECT_EQ(!C(G::IDC_POINTS_DOWN)->IsDisabled(), c.downEnabled);
    EXPECT_EQ(!C(G::IDC_POINTS_UP)->IsDisabled(), c.upEnabled);
    Tap(C(G::IDC_DONE));
    // The shown text is plain digits, so narrowing it character by character gives a string that
    // stoi can read.
    EXPECT_EQ(Options().GetMatchLength(), std::stoi(std::string(c.shown, c.shown + std::char_traits<char16_t>::length(c.shown))));
  }
}

// Three steps lead from 96 to 99, while two seconds at 200 ms leave time for about ten, so the
// hold runs well past the limit.
TEST_F(WndOptionsGameTest, HoldingPlusStopsAtNinetyNine) {
  Options().SetMatchPlay(1);
  Options().SetMatchLength(96);
  Open();
  const POINT at{C(G::IDC_POINTS_UP)->GetRect()->left + 2, C(G::IDC_POINTS_UP)->GetRect()->top + 2};
  // Down and up are sent separately so that the button stays held during the wait.
  SendMessageW(Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  Wait(2000);  // the arrow repeats every 200 ms
  SendMessageW(Window(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  EXPECT_EQ(Points(), u"99");
  EXPECT_TRUE(C(G::IDC_POINTS_UP)->IsDisabled());
  EXPECT_EQ(m_screen->GetPoints(), 99);
}

// The stored length of 7 is kept while the points are hidden and appears unchanged once MATCH is
// chosen.
TEST_F(WndOptionsGameTest, SingleHidesThePointsAndMatchShowsThem) {
  Options().SetMatchPlay(0);
  Options().SetMatchLength(7);
  Open();
  for (int id : {G::IDC_POINTS, G::IDC_POINTS_FRAME, G::IDC_POINTS_DOWN, G::IDC_POINTS_UP})
    EXPECT_FALSE(C(id)->IsVisible()) << id;
  Snapshot("game_options_single");
  Tap(C(G::IDC_MATCH_CAPTION));
  EXPECT_TRUE(Checked(G::IDC_MATCH));
  EXPECT_FALSE(Checked(G::IDC_SINGLE));
  for (int id : {G::IDC_POINTS, G::IDC_POINTS_FRAME, G::IDC_POINTS_DOWN, G::IDC_POINTS_UP})
    EXPECT_TRUE(C(id)->IsVisible()) << id;
  EXPECT_EQ(Points(), u"7");
  EXPECT_TRUE(Cues().empty());  // SINGLE and MATCH play no click
  Snapshot("game_options");
}

// Doubling disables auto roll but leaves its tick as it was, so switching doubling off again
// brings back a usable, still ticked box.
TEST_F(WndOptionsGameTest, DoubleFreezesAutoRoll) {
  Options().SetAutoRoll(1);
  Options().SetCubeOn(0);
  Open();
  EXPECT_FALSE(C(G::IDC_AUTO_ROLL)->IsDisabled());
  Tap(C(G::IDC_DOUBLE));
  EXPECT_TRUE(Checked(G::IDC_DOUBLE));
  EXPECT_TRUE(Checked(G::IDC_AUTO_ROLL));
  EXPECT_TRUE(C(G::IDC_AUTO_ROLL)->IsDisabled());
  EXPECT_TRUE(C(G::IDC_AUTO_ROLL_CAPTION)->IsDisabled());
  Tap(C(G::IDC_AUTO_ROLL_CAPTION));  // no change while disabled
  EXPECT_TRUE(Checked(G::IDC_AUTO_ROLL));
  Tap(C(G::IDC_DOUBLE_CAPTION));
  EXPECT_FALSE(Checked(G::IDC_DOUBLE));
  EXPECT_FALSE(C(G::IDC_AUTO_ROLL)->IsDisabled());
  // One click each for the DOUBLE box and its caption; the tap on the disabled caption adds none.
  EXPECT_EQ(Count(K7SoundCue::Click), 2);
}

// The three zeros preselect SINGLE, BEGINNER and WHITE, so the first taps all hit a choice already
// made and must stay silent.
TEST_F(WndOptionsGameTest, TappingTheSelectedChoiceDoesNothing) {
  Options().SetMatchPlay(0);
  Options().SetComputerStrength(0);
  Options().SetUserColorRed(0);
  Open();
  for (int id : {G::IDC_SINGLE, G::IDC_SINGLE_CAPTION, G::IDC_BEGINNER, G::IDC_BEGINNER_CAPTION, G::IDC_WHITE,
                 G::IDC_WHITE_CAPTION}) {
    SCOPED_TRACE(id);
    Tap(C(id));
    EXPECT_TRUE(Cues().empty());
  }
  EXPECT_TRUE(Checked(G::IDC_SINGLE));
  EXPECT_TRUE(Checked(G::IDC_BEGINNER));
  EXPECT_TRUE(Checked(G::IDC_WHITE));
  Tap(C(G::IDC_ADVANCED));
  Tap(C(G::IDC_RED_CAPTION));
  EXPECT_TRUE(Checked(G::IDC_ADVANCED) && !Checked(G::IDC_BEGINNER));
  EXPECT_TRUE(Checked(G::IDC_RED) && !Checked(G::IDC_WHITE));
  EXPECT_EQ(Count(K7SoundCue::Click), 2);
}

// The message needs both a device game and a change to a setting of play. Colour and help mode do
// not count, and neither does a match change with no game running.
TEST_F(WndOptionsGameTest, DoneWarnsOnlyWhenTheRunningDeviceGameIsAffected) {
  struct Case {
    const char* id;
    int game;  // 0 none, 1 device, 2 online
    int control;
    bool message;
  } cases[] = {
      {"no game, match", 0, G::IDC_MATCH, false},     {"device game, match", 1, G::IDC_MATCH, true},
      {"device game, double", 1, G::IDC_DOUBLE, true}, {"device game, points", 1, G::IDC_POINTS_UP, true},
      {"device game, colour", 1, G::IDC_RED, false},  {"device game, help mode", 1, G::IDC_HELP_MODE, false},
      {"device game, nothing", 1, 0, false},           {"online game, colour", 2, G::IDC_RED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Plus is hidden in a single game, so its case starts as a match. The others start as single,
    // which makes the tap on MATCH a real change. A length of 5 leaves room to go up.
    Options().SetMatchPlay(c.control == G::IDC_POINTS_UP ? 1 : 0);
    Options().SetMatchLength(5);
    Options().SetUserColorRed(0);
    delete App().SetGame(nullptr);
    if (c.game != 0) SetGame(c.game == 2);
    Open();
    if (c.control != 0) Tap(C(c.control));
    // Cleared right before DONE, so only a box raised by DONE itself is counted; the answer is set
    // up before the tap that may raise it.
    boxTexts.clear();
    AnswerBoxes(IDOK);
    Tap(C(G::IDC_DONE));
    if (c.message) {
      ASSERT_EQ(boxTexts.size(), 1u);
      EXPECT_EQ(boxTexts[0], u"Changes will take affect the next time you restart the game.");
    } else {
      EXPECT_TRUE(boxTexts.empty());
    }
    EXPECT_EQ(m_screen->GetResult(), 1);
  }
}

TEST_F(WndOptionsGameTest, AnOnlineGameFixesThePlaySettings) {
  // A match is stored on purpose: the points must stay hidden online even then.
  Options().SetMatchPlay(1);
  SetGame(true);
  Open();
  for (int id : {G::IDC_DOUBLE, G::IDC_DOUBLE_CAPTION, G::IDC_SINGLE, G::IDC_SINGLE_CAPTION, G::IDC_MATCH,
                 G::IDC_MATCH_CAPTION, G::IDC_BEGINNER, G::IDC_BEGINNER_CAPTION, G::IDC_ADVANCED,
                 G::IDC_ADVANCED_CAPTION, G::IDC_AUTO_ROLL, G::IDC_AUTO_ROLL_CAPTION})
    EXPECT_TRUE(C(id)->IsDisabled()) << id;
  for (int id : {G::IDC_WHITE, G::IDC_RED, G::IDC_HELP_MODE, G::IDC_JOYSTICK}) EXPECT_FALSE(C(id)->IsDisabled()) << id;
  EXPECT_FALSE(C(G::IDC_POINTS)->IsVisible());
  // The key row starts at 9 instead of 6, past the rows whose settings are fixed online.
  EXPECT_EQ(m_screen->GetKeyRow(), 9);
}

// The walk wraps at both ends. Offline it covers rows 6 to 10: from 6, five steps down give 7, 8,
// 9, 10 and 6 again. Online only 9 and 10 remain, so each step swaps them.
TEST_F(WndOptionsGameTest, UpAndDownWalkTheRows) {
  struct Case {
    bool online;
    std::vector<int> downs, ups;
  } cases[] = {{false, {7, 8, 9, 10, 6, 7}, {6, 10, 9}}, {true, {10, 9, 10}, {9, 10, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.online);
    delete App().SetGame(nullptr);
    if (c.online) SetGame(true);
    Open();
    for (int row : c.downs) {
      // The key handler returns 0 even though the row moves.
      EXPECT_EQ(m_screen->OnKeyDown(&App(), 1), 0);
      EXPECT_EQ(m_screen->GetKeyRow(), row);
    }
    for (int row : c.ups) {
      m_screen->OnKeyUp(&App(), 1);
      EXPECT_EQ(m_screen->GetKeyRow(), row);
    }
    // Escape must leave the screen open and on top.
    Key(VK_ESCAPE);
    EXPECT_EQ(Top(), m_screen.get());
  }
}

}  // namespace
