// The online table's controls as a player uses them (popups, taps on the board) and what the
// device table shares with it, over a recording client.
#include "online/wnd_game_online.h"

#include "app/k7_app.h"
#include "app/k7_options.h"
#include "app/wnd_options.h"
#include "app/wnd_options_game.h"
#include "app/wnd_game_standalone.h"
#include "controls/app_check_box.h"
#include "engine/board.h"
#include "engine/game.h"
#include "engine/player.h"
#include "framework/app_text.h"
#include "app/toolbar_menu.h"
#include "online/club_codes.h"
#include "online/online_register.h"
#include "online/wnd_table_info.h"
#include "online/testing/online_screen_test.h"
#include "transport/net_error.h"
#include "app/k7_message_box.h"

#include <gtest/gtest.h>

#include <map>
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
      if (&step - steps < 2)
        Snapshot(std::string("popup_") + (step.menu ? "menu_" : "game_") + (online ? "online" : "device"));
    }
  }
}

}  // namespace

namespace {

// A table state as the club server sends it: two people (seat 0 "ann", seat 1 "bob"), a game
// running from the start position in the server's own board (seat 0 moves up from point 0, seat
// 1 down from point 23), `toMove` to roll with the dice as given.
std::vector<std::string> StartState(int toMove, int die1, int die2) {
  std::vector<std::string> p = {"1", "0", "1", "3", "0", "3", "2"};
  for (int seat = 0; seat < 2; ++seat) {
    std::vector<std::string> block = {std::to_string(seat), seat ? "bob" : "ann", "1", "0", "100", "1500",
                                      "0", "0", "0", "0", "0"};
    p.insert(p.end(), block.begin(), block.end());
  }
  std::vector<std::string> board = {"1", "1", "3", std::to_string(die1), std::to_string(die2), "167", "167"};
  p.insert(p.end(), board.begin(), board.end());
  for (int seat = 0; seat < 2; ++seat) {
    std::vector<int> counts(26, 0);
    const int start[4][2] = {{0, 2}, {11, 5}, {16, 3}, {18, 5}};
    for (const auto& [point, count] : start) counts[static_cast<size_t>(seat == 0 ? point : 23 - point)] = count;
    for (int c : counts) p.push_back(std::to_string(c));
  }
  p.push_back(std::to_string(toMove));
  p.push_back("100");
  return p;
}

// The player's own 13-point is slot 11 of the table at either seat; a tap there plays the 4 of a
// 4-1, whichever order the server gives the dice in, from a table state or a next turn.
TEST_F(WndGameOnlineTableTest, TapOnTheOwnMidpointPlaysTheFourAtEitherSeat) {
  for (int seat : {0, 1}) {
    for (bool nextTurn : {false, true}) {
      for (const auto& [die1, die2] : {std::pair{4, 1}, std::pair{1, 4}}) {
        SCOPED_TRACE(testing::Message() << "seat " << seat << (nextTurn ? ", next turn " : ", table state ") << die1
                                        << "-" << die2);
        WndGame* screen = OpenOnlineTable(seat);
        ASSERT_NE(screen, nullptr);
        if (nextTurn) {
          ASSERT_EQ(Deliver(screen, NETMSG_GAME, StartState(1 - seat, 6, 5)), 1);
          ASSERT_EQ(Deliver(screen, NETMSG_GAME,
                            {"11", std::to_string(die1), std::to_string(die2), std::to_string(seat), "100"}),
                    1);
          Pump();
          Tap(screen->GetComponent(IDC_GB_ROLL));
        } else {
          ASSERT_EQ(Deliver(screen, NETMSG_GAME, StartState(seat, die1, die2)), 1);
        }
        Pump();
        BGammonGame* game = App().GetGame();
        ASSERT_TRUE(game->IsUserTurn());
        ASSERT_EQ(game->GetBoard()->GetState(), BoardState::Moving);
        ASSERT_EQ(game->GetBoard()->GetCheckers(11, kSideUser), 5);
        const int illegal = Count(K7SoundCue::IllegalMove);
        Tap(screen->GetComponent(IDC_GB_POINT0 + 11));
        Pump();
        EXPECT_EQ(game->GetBoard()->GetCheckers(11, kSideUser), 4);
        EXPECT_EQ(game->GetBoard()->GetCheckers(15, kSideUser), 1);
        EXPECT_EQ(Count(K7SoundCue::IllegalMove), illegal);
      }
    }
  }
}

// The move clock as it runs on the player's turn: full, with the move time used up, and with the
// reserve down to its last seconds.
TEST_F(WndGameOnlineTableTest, MoveClockScreenshots) {
  WndGame* screen = OpenOnlineTable(0);
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(Deliver(screen, NETMSG_GAME, StartState(0, 4, 1)), 1);
  Pump();
  BGammonGame* game = App().GetGame();
  ASSERT_TRUE(screen->GetComponent(IDC_GB_MOVE_CLOCK)->IsVisible());
  Snapshot("online_clock_full");
  Wait(static_cast<uint64_t>(game->m_moveLimit + 2) * 1000);
  EXPECT_EQ(game->m_moveClock, 0);
  Snapshot("online_clock_move_used");
  game->m_reserveClock = 3;
  Wait(2000);
  Snapshot("online_clock_last_seconds");
}

// The table information popup: its lines, geometry and CLOSE, online and for a device match.
TEST_F(WndGameOnlineTableTest, TableInformationLines) {
  struct Case {
    const char* id;
    bool online, match, seated;
    TimeControl timer;
    int height, top;
    std::map<int, std::u16string> lines;  // by control id; a missing id must not exist
  } cases[] = {
      {"online single", true, false, true, TimeControl::Normal, 116, 102,
       {{WndTableInfo::IDC_TABLE, u"TABLE ID      815"}, {WndTableInfo::IDC_STAKE, u"STAKE         50"},
        {WndTableInfo::IDC_TYPE, u"GAME TYPE    SINGLE"}, {WndTableInfo::IDC_TIMER, u"TIMER         NORMAL"},
        {WndTableInfo::IDC_SCORE, u"SCORE         1-0"}}},
      {"online match, empty seat, no clock", true, true, false, TimeControl::Off, 116, 102,
       {{WndTableInfo::IDC_TABLE, u"TABLE ID      815"}, {WndTableInfo::IDC_STAKE, u"STAKE         50"},
        {WndTableInfo::IDC_TYPE, u"GAME TYPE    MATCH 5"}, {WndTableInfo::IDC_TIMER, u"TIMER       OFF"},
        {WndTableInfo::IDC_SCORE, u" "}}},
      {"device match", false, true, true, TimeControl::Off, 60, 130,
       {{WndTableInfo::IDC_TYPE, u"GAME TYPE    MATCH 5"}, {WndTableInfo::IDC_SCORE, u"SCORE         1-0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto* game = new BGammonGame(c.online);
    delete App().SetGame(game);
    game->SetPlayer(0, new BGammonPlayer());
    game->GetPlayer(0)->SetScore(1);
    if (c.seated) game->SetPlayer(1, new BGammonPlayer());
    game->m_tableId = 815;
    game->m_stake = 50;
    game->m_match = c.match ? 1 : 0;
    game->m_matchLength = c.match ? 5 : 1;
    game->SetTimeControl(static_cast<int>(c.timer));
    WndTableInfo info(nullptr);
    EXPECT_EQ(info.GetRect()->top, c.top);
    EXPECT_EQ(info.GetHeight(), c.height);
    EXPECT_EQ(info.GetComponent(WndTableInfo::IDC_CLOSE)->GetRect()->top, c.height - 25);
    for (int id = WndTableInfo::IDC_TABLE; id <= WndTableInfo::IDC_SCORE; ++id) {
      auto* line = dynamic_cast<AppText*>(info.GetComponent(id));
      const auto want = c.lines.find(id);
      if (want == c.lines.end()) {
        EXPECT_EQ(line, nullptr) << id;
      } else if (line != nullptr) {
        EXPECT_EQ(line->GetText(), want->second) << id;
      } else {
        ADD_FAILURE() << "no line " << id;
      }
    }
  }
}

// TABLE INFO of either table's menu runs the popup (the device table through the maker the online
// code registers); Escape leaves it open, the left soft key closes it.
TEST_F(WndGameOnlineTableTest, TableInfoFromBothMenus) {
  RegisterOnlineScreens();
  for (bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "device");
    WndGame* screen = online ? OpenOnlineTable(0) : OpenDeviceTable();
    ASSERT_NE(screen, nullptr);
    if (online) Deliver(screen, NETMSG_GAME, StartState(0, 4, 1));
    int shown = 0;
    App().driver = [&](int) {
      auto* info = dynamic_cast<WndTableInfo*>(Top());
      if (info == nullptr) return 0;
      if (shown++ == 0) {
        Snapshot(online ? "table_info_online" : "table_info_device");
        Key(VK_ESCAPE);
        return 1;
      }
      Key(VK_F1);
      return 1;
    };
    screen->OnMenuCommand(&App(), nullptr, IDC_MENU_TABLE_INFO);
    App().driver = nullptr;
    EXPECT_GE(shown, 2);  // still open after Escape
    EXPECT_EQ(Top(), screen);
  }
  K7App::SetTableInfoMaker(nullptr);
  K7App::SetLoginScreenMaker(nullptr);
}

// SETTINGS and GAME OPTIONS over a running table: the opponent's move and the clock go on while
// they are open. In SETTINGS the online rows are enabled, and afterwards the changed avatar is sent
// and the talk button follows the share-voice row.
TEST_F(WndGameOnlineTableTest, SettingsAndGameOptionsOverARunningTable) {
  for (bool settingsScreen : {true, false}) {
    SCOPED_TRACE(settingsScreen ? "settings" : "game options");
    WndGame* screen = OpenOnlineTable(0);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(Deliver(screen, NETMSG_GAME, StartState(1, 6, 5)), 1);
    ASSERT_EQ(Deliver(screen, NETMSG_GAME, {"11", "6", "5", "1", "100"}), 1);
    Pump();
    K7Options* options = App().GetOptions();
    options->SetShareVoice(0);
    BGammonGame* game = App().GetGame();
    const int moveClock = game->m_moveClock;
    auto relays = [&] {
      int n = 0;
      for (const auto& m : m_log.sent) n += m->GetType() == NETMSG_RELAY;
      return n;
    };
    const int relaysBefore = relays();
    bool seen = false;
    App().driver = [&](int) {
      LumCompositor* top = Top();
      auto* settings = dynamic_cast<WndOptions*>(top);
      auto* gameOptions = dynamic_cast<WndOptionsGame*>(top);
      if ((settings == nullptr && gameOptions == nullptr) || seen) return 0;
      seen = true;
      // The opponent's 6-5 from its 24-point arrives through the network client meanwhile.
      auto moves = online_test::MessagePackage(NETMSG_GAME, {"5", "6", "5", "2", "23", "17", "-1", "-1", "0"});
      Lum::LumNetClient::OnTransportPackage(moves.get());
      Wait(3000);
      if (gameOptions != nullptr) {
        Tap(gameOptions->GetComponent(WndOptionsGame::IDC_DONE));
        return 1;
      }
      for (int id : {WndOptions::IDC_CHAT, WndOptions::IDC_PICTURE, WndOptions::IDC_VOICE})
        EXPECT_FALSE(settings->GetComponent(id)->IsDisabled()) << id;
      Snapshot("settings_at_the_table");
      Tap(settings->GetComponent(WndOptions::IDC_VOICE));
      settings->GetAvatarGroup()->SetSelectedIndex(3);  // as the chooser leaves it
      Tap(settings->GetComponent(WndOptions::IDC_BACK));
      return 1;
    };
    screen->OnMenuCommand(&App(), nullptr, settingsScreen ? IDC_MENU_SETTINGS : IDC_MENU_GAME_OPTIONS);
    App().driver = nullptr;
    ASSERT_TRUE(seen);
    EXPECT_EQ(Top(), screen);
    EXPECT_EQ(m_client->GetListener(), screen);
    EXPECT_EQ(game->GetBoard()->GetCheckers(23, kSideOpponent), 1);
    EXPECT_EQ(game->GetBoard()->GetCheckers(12, kSideOpponent), 6);
    EXPECT_LT(game->m_moveClock, moveClock);
    if (!settingsScreen) continue;
    EXPECT_EQ(game->GetPlayer(0)->GetAvatarIndex(), 3);
    EXPECT_EQ(relays(), relaysBefore + 1);
    EXPECT_EQ(options->GetShareVoice(), 1);
    EXPECT_TRUE(screen->GetComponent(WndGameOnline::IDC_TALK)->IsVisible());
  }
}

// The boxes of the online table, each saved as a picture and answered: the opponent's double, the
// result, the store consent, the three leave questions, the lost connection; and the restore overlay.
TEST_F(WndGameOnlineTableTest, BoxScreenshots) {
  struct Step {
    const char* picture;
    int answer;
  };
  std::vector<Step> steps;
  size_t next = 0;
  App().driver = [&](int) {
    auto* box = dynamic_cast<K7MessageBox*>(Top());
    if (box == nullptr || next >= steps.size()) return 0;
    Snapshot(steps[next].picture);
    boxTexts.push_back(box->GetText());
    Tap(box->GetComponent(steps[next++].answer));
    return 1;
  };
  auto table = [&](int stage) {
    WndGame* screen = OpenOnlineTable(0);
    EXPECT_EQ(Deliver(screen, NETMSG_GAME, StartState(0, 4, 1)), 1);
    screen->SetStoreState(stage);
    Pump();
    return dynamic_cast<WndGameOnline*>(screen);
  };
  auto run = [&](std::vector<Step> boxes, const std::function<void()>& act) {
    steps = std::move(boxes);
    next = 0;
    act();
    Pump();
    EXPECT_EQ(next, steps.size()) << steps.front().picture;
  };
  WndGameOnline* screen = table(STORE_STAGE_NONE);
  ASSERT_NE(screen, nullptr);
  run({{"box_double_offer", IDYES}}, [&] { Deliver(screen, NETMSG_GAME, {"7", "1"}); });
  run({{"box_result", IDYES}}, [&] { Deliver(screen, NETMSG_GAME, {"3", "0", "1", "0", "0"}); });
  screen = table(STORE_STAGE_NONE);
  run({{"box_store_consent", IDNO}}, [&] { Deliver(screen, NETMSG_STORE, {"1", "2"}); });
  screen = table(STORE_STAGE_NONE);
  run({{"box_leave", IDNO}}, [&] { screen->OnMenuCommand(&App(), nullptr, IDC_MENU_LEAVE_TABLE); });
  screen = table(STORE_STAGE_STORING);
  run({{"box_leave_storing", IDNO}}, [&] { screen->OnMenuCommand(&App(), nullptr, IDC_MENU_LEAVE_TABLE); });
  screen = table(STORE_STAGE_STORED);
  screen->ShowRestoreOverlay(true, true);
  Snapshot("restore_overlay");
  run({{"box_lost_connection", IDOK}}, [&] {
    NetError error;
    error.SetErrorCode(NETERR_CONNECTION_LOST);
    screen->OnNetError(m_client, &error);
  });
  m_client = new online_test::TestK7Client(nullptr, new online_test::FakeNetClient(&m_log));
  App().SetNetClient(m_client);
  screen = table(STORE_STAGE_STORED);
  run({{"box_leave_stored", IDYES}, {"box_leave_stored_keep", IDYES}},
      [&] { screen->OnMenuCommand(&App(), nullptr, IDC_MENU_LEAVE_TABLE); });
  App().driver = nullptr;
  EXPECT_EQ(App().GetGameScreen(), nullptr);
}

}  // namespace
