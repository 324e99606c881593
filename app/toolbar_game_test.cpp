// ToolbarGame and ToolbarMenu: layouts, enable states, captions and taps on the popups.
#include "app/toolbar_game.h"

#include "app/game_table_test_fixture.h"
#include "app/k7_options.h"
#include "app/toolbar_menu.h"
#include "controls/app_check_box.h"
#include "engine/test_board_layout.h"

#include <string>
#include <vector>

namespace {

// Checks the two popups of the game table against a real window and painter supplied by the
// fixture. Layout tests compare rectangles, ids and captions; state tests change the game, board,
// options or store state and then call DrawPopup, because the enable states are refreshed by
// drawing. Tap tests open a popup through the screen, send mouse messages to the window and read
// the commands the screen recorded. The tap coordinates are window positions worked out from the
// device layouts.
class ToolbarTest : public GameTableTest {
 protected:
  LumComponentGroup* Popup(int id) { return dynamic_cast<LumComponentGroup*>(m_screen->GetComponent(id)); }
  // Popup's result is used unchecked, so the popup must exist; a missing button, or a child of
  // another type, comes back as null.
  AppButton* Button(int popup, int id) { return dynamic_cast<AppButton*>(Popup(popup)->FindChild(id)); }
  // Draws the popup (which recomputes its states) into the back buffer.
  void DrawPopup(int id) {
    Popup(id)->SetVisible(true);
    Popup(id)->Draw(m_painter);
  }
  // SendMessageW returns after the window has processed the message, so a test can check the
  // outcome right after the tap.
  void Tap(int x, int y) {
    SendMessageW(m_app->GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(m_app->GetWindow(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  void ExpectRect(const RECT* r, int left, int top, int right, int bottom) {
    EXPECT_EQ(r->left, left);
    EXPECT_EQ(r->top, top);
    EXPECT_EQ(r->right, right);
    EXPECT_EQ(r->bottom, bottom);
  }
};

// Popups keep their bottom edge at 295 and grow upwards with the number of rows. With buttons 17
// high, four rows take 4 * 18 + 9 = 81 pixels, from 215 to 295; three take 63, from 233 to 295.
TEST_F(ToolbarTest, LayoutsByTheGamesOnlineFlag) {
  struct Row {
    int id;
    std::u16string caption;
  };
  struct Case {
    const char* id;
    bool online;
    int popup;
    RECT rect;
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {"game, device", false, IDC_GB_TOOLBAR_GAME, {3, 215, 116, 295},
       {{8, u"UNDO"}, {9, u"DOUBLE"}, {10, u"FORFEIT"}, {11, u"HINT"}}},
      {"game, online", true, IDC_GB_TOOLBAR_GAME, {3, 233, 116, 295}, {{8, u"UNDO"}, {9, u"DOUBLE"}, {10, u"FORFEIT"}}},
      {"menu, device", false, IDC_GB_TOOLBAR_MENU, {123, 179, 236, 295},
       {{5, u"MAIN MENU"}, {7, u"SETTINGS"}, {9, u"GAME OPTIONS"}, {19, u"TABLE INFO"}, {20, u"PLAYERS INFO"},
        {21, u"MUTE"}}},
      {"menu, online", true, IDC_GB_TOOLBAR_MENU, {123, 107, 236, 295},
       {{5, u"MAIN MENU"}, {7, u"SETTINGS"}, {9, u"GAME OPTIONS"}, {11, u"LEAVE TABLE"}, {13, u"STORE"},
        {15, u"CHAT"}, {17, u"TALK"}, {19, u"TABLE INFO"}, {20, u"PLAYERS INFO"}, {21, u"MUTE"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    NewGame(c.online);
    // Looked up after NewGame, because the online flag decides the layout when the popup is built.
    LumComponentGroup* popup = Popup(c.popup);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->IsVisible());
    ExpectRect(popup->GetRect(), c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
    ASSERT_NE(popup->FindChild(45), nullptr) << "the frame";
    for (size_t r = 0; r < c.rows.size(); ++r) {
      SCOPED_TRACE(c.rows[r].id);
      AppButton* b = Button(c.popup, c.rows[r].id);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->GetText(), c.rows[r].caption);
      // Rows are 18 apart, 17 for the button and 1 for the gap, so row 2 covers y = 41 to 57.
      const int y = 5 + static_cast<int>(r) * 18;
      // The MUTE button gives up 18 pixels to its check box and ends at x = 90. The popup is
      // tested too because ids are reused between popups: 9 is DOUBLE in one and GAME OPTIONS in
      // the other.
      const int width = c.rows[r].id == IDC_MENU_MUTE && c.popup == IDC_GB_TOOLBAR_MENU ? 104 - 18 : 104;
      ExpectRect(b->GetRect(), 5, y, 5 + width - 1, y + 16);
    }
    if (c.popup == IDC_GB_TOOLBAR_MENU) {
      auto* check = dynamic_cast<AppCheckBox*>(popup->FindChild(IDC_MENU_MUTE_CHECK));
      ASSERT_NE(check, nullptr);
      const int y = 5 + static_cast<int>(c.rows.size() - 1) * 18;
      // The box fills x = 91 to 108, ending flush with the full-width buttons above. It sits in
      // the last row: y = 95 with six rows, 167 with ten.
      ExpectRect(check->GetRect(), 91, y, 108, y + 16);
    }
  }
}

// The cases separate the conditions: a used step turns UNDO on and HINT off, an empty seat turns
// off FORFEIT online, and storing turns off UNDO even though a step was made.
TEST_F(ToolbarTest, GameEnableStates) {
  struct Case {
    const char* id;
    bool online;
    BoardState state;
    int used, store;
    bool seatTaken;
    bool hint, forfeit, undo;
  };
  const Case cases[] = {
      {"device, before the first step", false, BoardState::Moving, 0, 0, true, true, true, false},
      {"device, after a step", false, BoardState::Moving, 1, 0, true, false, true, true},
      {"device, to roll", false, BoardState::ToRoll, 0, 0, true, false, true, false},
      {"online, seat taken", true, BoardState::Moving, 0, 0, true, false, true, false},
      {"online, empty seat", true, BoardState::Moving, 0, 0, false, false, false, false},
      {"online, storing", true, BoardState::Moving, 1, 1, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    NewGame(c.online);
    Moving(3, 1);
    Board()->SetState(c.state);
    if (c.used > 0) {
      ASSERT_TRUE(m_game->MoveFromPoint(0)) << "a first step to undo";
      // Sets the state again, so the case's value holds whatever state the move left behind.
      Board()->SetState(c.state);
    }
    if (!c.seatTaken)
      delete m_game->DetachPlayer(1);
    m_screen->SetStoreState(c.store);
    // Drawn after all the setup, since a change made later would not show in the buttons.
    DrawPopup(IDC_GB_TOOLBAR_GAME);
    EXPECT_EQ(!Button(IDC_GB_TOOLBAR_GAME, IDC_GAME_FORFEIT)->IsDisabled(), c.forfeit);
    EXPECT_EQ(!Button(IDC_GB_TOOLBAR_GAME, IDC_GAME_UNDO)->IsDisabled(), c.undo);
    EXPECT_TRUE(Button(IDC_GB_TOOLBAR_GAME, IDC_GAME_DOUBLE)->IsDisabled()) << "no doubling in this game";
    if (!c.online) {
      EXPECT_EQ(!Button(IDC_GB_TOOLBAR_GAME, IDC_GAME_HINT)->IsDisabled(), c.hint);
    } else {
      // The online layout has no HINT row, so the lookup must return null rather than a disabled
      // button.
      EXPECT_EQ(Button(IDC_GB_TOOLBAR_GAME, IDC_GAME_HINT), nullptr);
    }
  }
}

TEST_F(ToolbarTest, DoubleStartsDisabledAndFollowsTheCube) {
  // No popup has been drawn by this test yet, so this checks the state set by the constructor.
  EXPECT_TRUE(Button(IDC_GB_TOOLBAR_GAME, IDC_GAME_DOUBLE)->IsDisabled());
  m_game->m_doublingEnabled = 1;
  Board()->SetCubeAccess(CubeAccess::Both);
  DrawPopup(IDC_GB_TOOLBAR_GAME);
  EXPECT_FALSE(Button(IDC_GB_TOOLBAR_GAME, IDC_GAME_DOUBLE)->IsDisabled());
  // State 2 disables DOUBLE although the cube is still available, as any value other than 0 does.
  m_screen->SetStoreState(2);
  DrawPopup(IDC_GB_TOOLBAR_GAME);
  EXPECT_TRUE(Button(IDC_GB_TOOLBAR_GAME, IDC_GAME_DOUBLE)->IsDisabled());
}

// The first five cases share store state 0 and each of the last four of them changes one condition
// of the first, so a failure points at that condition. The remaining three walk through states 1
// to 3: the caption becomes RESTORE from 2 on, and the button is enabled in 2 but not in 1 or 3.
TEST_F(ToolbarTest, MenuStoreCaptionAndStates) {
  struct Case {
    const char* id;
    int store;
    int guest;
    const char16_t* opponent;  // null: empty seat
    int turn;
    std::u16string caption;
    bool enabled;
  };
  const Case cases[] = {
      {"store, may ask", 0, 0, u"Anna", 0, u"STORE", true},
      {"store, guest login", 0, 1, u"Anna", 0, u"STORE", false},
      {"store, guest opponent", 0, 0, u"GUEST", 0, u"STORE", false},
      {"store, empty seat", 0, 0, nullptr, 0, u"STORE", false},
      {"store, opponent's turn", 0, 0, u"Anna", 1, u"STORE", false},
      {"storing", 1, 0, u"Anna", 0, u"STORE", false},
      {"stored, to restore", 2, 0, u"Anna", 0, u"RESTORE", true},
      {"restoring", 3, 0, u"Anna", 0, u"RESTORE", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    NewGame(true);
    if (c.opponent)
      m_game->GetPlayer(1)->SetName(c.opponent);
    else
      delete m_game->DetachPlayer(1);
    Board()->SetTurn(c.turn);
    Options()->SetGuestLogin(c.guest);
    m_screen->SetStoreState(c.store);
    DrawPopup(IDC_GB_TOOLBAR_MENU);
    AppButton* store = Button(IDC_GB_TOOLBAR_MENU, IDC_MENU_STORE);
    EXPECT_EQ(store->GetText(), c.caption);
    EXPECT_EQ(!store->IsDisabled(), c.enabled);
  }
  // Puts the guest flag back to 0 whichever case ran last, so the order of the table does not
  // matter.
  Options()->SetGuestLogin(0);
}

// Both options change together: muting checks the box, while TALK is disabled when voice sharing
// is off.
TEST_F(ToolbarTest, MenuFollowsMuteAndVoice) {
  NewGame(true);
  for (int on = 0; on <= 1; ++on) {
    SCOPED_TRACE(on);
    Options()->SetMuted(on);
    Options()->SetShareVoice(on);
    DrawPopup(IDC_GB_TOOLBAR_MENU);
    EXPECT_EQ(dynamic_cast<AppCheckBox*>(Popup(IDC_GB_TOOLBAR_MENU)->FindChild(IDC_MENU_MUTE_CHECK))->IsChecked(),
              on == 1);
    EXPECT_EQ(Button(IDC_GB_TOOLBAR_MENU, IDC_MENU_TALK)->IsDisabled(), on == 0);
  }
}

TEST_F(ToolbarTest, ButtonsReportTheirCommands) {
  m_screen->OpenPopup(IDC_GB_TOOLBAR_GAME);
  // Row 2 starts at 215 + 5 + 36 = 256 and the extra 8 hits its middle, y = 264. FORFEIT suits
  // this test because the device game keeps it enabled.
  Tap(50, 215 + 5 + 2 * 18 + 8);  // FORFEIT
  ASSERT_EQ(m_screen->gameCommands.size(), 1u);
  EXPECT_EQ(m_screen->gameCommands[0], IDC_GAME_FORFEIT);
  m_screen->OpenPopup(IDC_GB_TOOLBAR_MENU);
  Tap(130, 179 + 5 + 8);                 // MAIN MENU
  // The point is (223, 282), inside the box, which spans x = 214 to 231 and y = 274 to 290 in the
  // window.
  Tap(123 + 91 + 9, 179 + 5 + 5 * 18 + 8);  // the mute check box
  const std::vector<int> expected = {IDC_MENU_MAIN_MENU, IDC_MENU_MUTE_CHECK};
  EXPECT_EQ(m_screen->menuCommands, expected);
}

TEST_F(ToolbarTest, FrameTapClosesOnlyTheGamePopup) {
  m_screen->OpenPopup(IDC_GB_TOOLBAR_GAME);
  // In popup coordinates this is (1, 1), while the buttons begin at (5, 5).
  Tap(4, 216);  // the frame, outside every button
  EXPECT_FALSE(Popup(IDC_GB_TOOLBAR_GAME)->IsVisible());
  // Closing the popup must also release the GAME button that opened it.
  EXPECT_FALSE(dynamic_cast<AppCheckBox*>(m_screen->GetComponent(IDC_GB_BUTTON_GAME))->IsChecked());
  m_screen->OpenPopup(IDC_GB_TOOLBAR_MENU);
  Tap(124, 180);
  EXPECT_TRUE(Popup(IDC_GB_TOOLBAR_MENU)->IsVisible());
  EXPECT_TRUE(m_screen->menuCommands.empty());
}

TEST_F(ToolbarTest, DisabledButtonSendsNothingAndKeepsThePopup) {
  m_screen->OpenPopup(IDC_GB_TOOLBAR_GAME);
  // The constructor disables only DOUBLE, so a disabled UNDO here shows that opening the popup has
  // also drawn it.
  ASSERT_TRUE(Button(IDC_GB_TOOLBAR_GAME, IDC_GAME_UNDO)->IsDisabled());
  Tap(50, 215 + 5 + 8);  // UNDO, nothing to undo
  EXPECT_TRUE(m_screen->gameCommands.empty());
  // The pen-up lands on a disabled button, which IsOnButton still counts as a button, so the popup
  // must stay open.
  EXPECT_TRUE(Popup(IDC_GB_TOOLBAR_GAME)->IsVisible());
}

// Both key edges must return 1 even though no focus moves, so the screen sees the key as consumed.
TEST_F(ToolbarTest, UpAndDownAreConsumed) {
  auto* game = dynamic_cast<ToolbarGame*>(Popup(IDC_GB_TOOLBAR_GAME));
  auto* menu = dynamic_cast<ToolbarMenu*>(Popup(IDC_GB_TOOLBAR_MENU));
  for (int pressed = 0; pressed <= 1; ++pressed) {
    EXPECT_EQ(game->SelectPrevious(m_app.get(), pressed), 1);
    EXPECT_EQ(game->SelectNext(m_app.get(), pressed), 1);
    EXPECT_EQ(menu->SelectPrevious(m_app.get(), pressed), 1);
    EXPECT_EQ(menu->SelectNext(m_app.get(), pressed), 1);
  }
}

}  // namespace
