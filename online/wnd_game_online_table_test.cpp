// The online table's controls as a player uses them (popups, taps on the board) and what the
// device table shares with it, over a recording client.
#include "online/wnd_game_online.h"

#include "app/k7_app.h"
#include "app/wnd_game_standalone.h"
#include "controls/app_check_box.h"
#include "engine/game.h"
#include "online/testing/online_screen_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class WndGameOnlineTableTest : public online_test::OnlineScreenTest {
 protected:
  // Opens a device table with a fresh device game.
  WndGame* OpenDeviceTable() {
    delete App().SetGame(new BGammonGame(false));
    auto* screen = new WndGameStandalone();
    if (WndCompositor* old = App().SetGameScreen(screen)) {
      old->Close();
      delete old;
    }
    screen->Open();
    Pump();
    return screen;
  }
  WndGame* OpenOnlineTable(int seat) {
    if (!WndGameOnline::StartOnlineGame(seat, 815, false, 0, 0, 0, 0)) return nullptr;
    Pump();
    return dynamic_cast<WndGame*>(App().GetGameScreen());
  }
};

// Both tables open and close their popups the same way, by the soft keys and by the toggles.
TEST_F(WndGameOnlineTableTest, PopupsToggleAlikeOnBothTables) {
  for (bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "device");
    WndGame* screen = online ? OpenOnlineTable(0) : OpenDeviceTable();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(Active(), screen);
    auto open = [&](int id) { return screen->GetComponent(id)->IsVisible(); };
    auto checked = [&](int id) { return dynamic_cast<AppCheckBox*>(screen->GetComponent(id))->IsChecked(); };
    struct Step {
      const char* id;
      UINT key;     // a soft key, or 0 for a tap on the toggle
      int toggle;   // the toggle tapped when key is 0
      bool menu, game;
    } steps[] = {
        {"right soft key opens MENU", VK_F2, 0, true, false},
        {"left soft key opens GAME and closes MENU", VK_F1, 0, false, true},
        {"left soft key closes GAME", VK_F1, 0, false, false},
        {"MENU toggle opens MENU", 0, IDC_GB_BUTTON_MENU, true, false},
        {"GAME toggle swaps to GAME", 0, IDC_GB_BUTTON_GAME, false, true},
        {"GAME toggle closes GAME", 0, IDC_GB_BUTTON_GAME, false, false},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.id);
      const int cues = Count(K7SoundCue::Popup);
      if (step.key != 0) {
        Key(step.key);
      } else {
        Tap(screen->GetComponent(step.toggle));
      }
      Pump();
      EXPECT_EQ(Count(K7SoundCue::Popup), cues + 1);
      EXPECT_EQ(open(IDC_GB_TOOLBAR_MENU), step.menu);
      EXPECT_EQ(checked(IDC_GB_BUTTON_MENU), step.menu);
      EXPECT_EQ(open(IDC_GB_TOOLBAR_GAME), step.game);
      EXPECT_EQ(checked(IDC_GB_BUTTON_GAME), step.game);
    }
  }
}

}  // namespace
