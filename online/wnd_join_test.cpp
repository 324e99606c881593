// Tests of the lobby, its table rows and the online table's first messages, over a recording client.
#include "online/wnd_join.h"

#include "app/k7_screen_test.h"
#include "app/message_parts.h"
#include "engine/board.h"
#include "engine/game.h"
#include "engine/player.h"
#include "controls/app_volume_slider.h"
#include "framework/app_button.h"
#include "framework/app_text.h"
#include "online/club_codes.h"
#include "online/testing/online_screen_test.h"
#include "online/wnd_game_online.h"
#include "online/wnd_table_info.h"
#include "online/wnd_table_line.h"
#include "transport/net_error.h"
#include "transport/net_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using online_test::FakeNetClient;
using online_test::FakeNetLog;
using online_test::TestK7Client;

// Copies a message's parts into strings that can be compared in one expectation and outlive the
// message.
std::vector<std::string> Parts(const NetMessage& message) {
  std::vector<std::string> out;
  const ListObjects& list = message.GetConstDataList();
  for (int i = 0; i < list.GetCount(); ++i) {
    char* data = nullptr;
    int length = 0;
    list.GetAt(i, &data, &length);
    // A part without data becomes an empty string, so the positions of the later parts don't
    // shift. The text is read up to its terminator; `length` isn't used.
    out.emplace_back(data != nullptr ? data : "");
  }
  return out;
}

// A table block of a list reply.
std::vector<std::string> Table(const std::string& id, const std::string& seats, const std::string& type = "1",
                               const std::string& stake = "10") {
  // Points 5, timer 3 and the two ratings are fixed. The parameters are not in wire order: `seats`
  // comes second here but sixth in the block.
  return {"1," + id, type, "5", "3", stake, seats, "1600", "1500"};
}

// Works on the lobby over a client that records what is sent: replies are delivered by hand, and
// the requests are read back from the log through Sent.
class WndJoinTest : public online_test::OnlineScreenTest {
 protected:
  void SetUp() override {
    OnlineScreenTest::SetUp();
    // Sets the limit that the stake tests count on: with 150, the create panel's maximum is 150
    // instead of 200.
    App().GetOptions()->SetBalance(150);
  }
  void TearDown() override {
    App().driver = nullptr;
    OnlineScreenTest::TearDown();
  }

  // Opens a new lobby; `reply` is given to it while its first list wait runs.
  WndJoin* OpenLobby(std::function<void(WndJoin*)> reply) {
    auto* lobby = new WndJoin();
    App().SetLobby(lobby);
    App().driver = [this, lobby, reply](int) {
      if (lobby->GetWaitBox() != nullptr && lobby->GetWaitBox()->IsRunning()) {
        // Clearing the driver frees this closure: what it needs is taken first.
        WndJoin* target = lobby;
        auto answer = reply;
        // Cleared before the answer, so the list is answered once and a later wait needs a driver
        // of its own.
        App().driver = nullptr;
        answer(target);
        return 1;
      }
      return 0;
    };
    lobby->Open();
    Pump();
    // Null when the lobby left while the reply was handled.
    return dynamic_cast<WndJoin*>(App().GetLobby());
  }
  std::vector<std::string> Sent(int type) const {
    // Searched from the newest back, so a test that makes several requests of one type sees the
    // last. The result is empty when none was sent.
    for (auto it = m_log.sent.rbegin(); it != m_log.sent.rend(); ++it)
      if ((*it)->GetType() == type) return Parts(**it);
    return {};
  }
  // Joins the blocks into one flat list with the online count as the last part, the shape a list
  // reply has; with no tables just the count is left.
  std::vector<std::string> ListOf(std::vector<std::vector<std::string>> tables, const std::string& online) {
    std::vector<std::string> parts;
    for (auto& table : tables) parts.insert(parts.end(), table.begin(), table.end());
    parts.push_back(online);
    return parts;
  }

  bool m_stop = false;  // a driver that has answered once
};

// The first two flags choose the game types and the last four the timer kinds. A group with no
// flag set asks for everything, the same as with all set. Otherwise an unchosen kind keeps its
// place as 0: OFF and FAST give "1|0|0|4".
TEST_F(WndJoinTest, FilterParts) {
  struct Case {
    const char* id;
    std::array<unsigned char, 6> flags;
    std::vector<std::string> parts;
  } cases[] = {
      {"none", {0, 0, 0, 0, 0, 0}, {"1|2", "1", "1|2|3|4", "200"}},
      {"single", {1, 0, 0, 0, 0, 0}, {"1|0", "1", "1|2|3|4", "200"}},
      {"match", {0, 1, 0, 0, 0, 0}, {"0|2", "1", "1|2|3|4", "200"}},
      {"both, off and fast", {1, 1, 1, 0, 0, 1}, {"1|2", "1", "1|0|0|4", "200"}},
      {"slow and fast", {0, 0, 0, 1, 0, 1}, {"1|2", "1", "0|2|0|4", "200"}},
  };
  WndJoin lobby;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // All six flags are overwritten, so one lobby serves every case without carrying choices over.
    std::copy(c.flags.begin(), c.flags.end(), lobby.m_filter);
    EXPECT_EQ(lobby.FilterParts(), c.parts);
  }
}

TEST_F(WndJoinTest, ListKeepsTablesWithPeopleAndPages) {
  // Of the six tables, 11 has no player and 12 has just a computer, so both are dropped. Table 14
  // stays because bob sits opposite the computer. That leaves 13, 14, 15 and 16.
  WndJoin* lobby = OpenLobby([&](WndJoin* l) {
    Deliver(l, NETMSG_TABLE_LIST,
            ListOf({Table("11", ""), Table("12", "1,BOT_7"), Table("13", "1,ann"), Table("14", "1,bob,2,BOT_3"),
                    Table("15", "1,cid,2,dan"), Table("16", "2,eve")},
                   "42"));
  });
  ASSERT_NE(lobby, nullptr);
  // Opening sends the request by itself, with the untouched filter: all types, all timers, stake
  // up to 200.
  EXPECT_EQ(Sent(NETMSG_TABLE_LIST), (std::vector<std::string>{"1|2", "1", "1|2|3|4", "200"}));
  ASSERT_EQ(lobby->GetTables().size(), 4u);
  EXPECT_EQ(lobby->GetTables()[0].tableId, 13);
  EXPECT_EQ(lobby->GetTables()[3].tableId, 16);
  EXPECT_EQ(lobby->GetOnlineCount(), 42);
  auto* up = dynamic_cast<AppButton*>(lobby->GetComponent(WndJoin::IDC_SCROLL_UP));
  auto* down = dynamic_cast<AppButton*>(lobby->GetComponent(WndJoin::IDC_SCROLL_DOWN));
  // Four tables on three rows leave one scroll step. At the top the up arrow stays visible but
  // disabled, and after one step down the two arrows change roles.
  EXPECT_TRUE(up->IsVisible() && up->IsDisabled());
  EXPECT_TRUE(down->IsVisible() && !down->IsDisabled());
  EXPECT_FALSE(lobby->GetComponent(WndJoin::IDC_PLAY_NOW)->IsDisabled());
  Snapshot("lobby_full");
  lobby->OnScrollDownClicked(&App(), down, LUMN_CLICKED);
  EXPECT_EQ(lobby->GetScrollIndex(), 1);
  EXPECT_FALSE(up->IsDisabled());
  EXPECT_TRUE(down->IsDisabled());
  // Row 2 at scroll index 1 shows the list's entry 3, which is table 16.
  EXPECT_EQ(lobby->GetRow(2)->GetTable().tableId, 16);
  Tap(lobby->GetComponent(WndJoin::IDC_FILTER));
  Pump();
  ASSERT_TRUE(lobby->GetComponent(WndJoin::IDC_FILTER_DONE)->IsVisible());
  Snapshot("lobby_filter_panel");
  Tap(lobby->GetComponent(WndJoin::IDC_CREATE));
  Pump();
  ASSERT_TRUE(lobby->GetComponent(WndJoin::IDC_CREATE_DONE)->IsVisible());
  Tap(lobby->GetComponent(WndJoin::IDC_CREATE_MATCH));
  // Each press adds 1 to the starting stake of 10, so 40 presses reach 50.
  for (int i = 0; i < 40; ++i)
    lobby->OnCreatePanelCommand(&App(), lobby->GetComponent(WndJoin::IDC_CREATE_STAKE_RIGHT), LUMN_CLICKED);
  Snapshot("lobby_create_panel");  // the stake of 50 as the panel's own repaint left it
}

TEST_F(WndJoinTest, CountOnlyReplyShowsNoTableBox) {
  AnswerBoxes(IDOK);
  std::vector<std::u16string>* texts = &boxTexts;
  WndJoin* lobby = nullptr;
  // Opened by hand instead of through OpenLobby, whose driver goes away after one answer: here the
  // same driver must answer the list wait and then close the box that follows it.
  auto* created = new WndJoin();
  App().SetLobby(created);
  App().driver = [&](int) {
    LumCompositor* top = Top();
    // The wait is a K7MessageBox too, so it must be recognised before the general branch;
    // otherwise its text would be recorded and OK tapped in place of the reply.
    if (top == created->GetWaitBox() && created->GetWaitBox()->IsRunning()) {
      Deliver(created, NETMSG_TABLE_LIST, {"7"});
      return 1;
    }
    if (auto* box = dynamic_cast<K7MessageBox*>(top)) {
      texts->push_back(box->GetText());
      Tap(box->GetComponent(IDOK));
      return 1;
    }
    return 0;
  };
  created->Open();
  Pump();
  lobby = dynamic_cast<WndJoin*>(App().GetLobby());
  ASSERT_NE(lobby, nullptr);
  ASSERT_FALSE(texts->empty());
  EXPECT_NE(texts->back().find(u"No  game  table"), std::u16string::npos);
  // The count is taken over even though the reply lists no table.
  EXPECT_EQ(lobby->GetOnlineCount(), 7);
  Snapshot("lobby_empty");
}

TEST_F(WndJoinTest, JoinReplyBecomesTheGame) {
  WndJoin* lobby = OpenLobby([&](WndJoin* l) { Deliver(l, NETMSG_TABLE_LIST, ListOf({Table("815", "1,ann")}, "2")); });
  ASSERT_NE(lobby, nullptr);
  App().driver = [&](int) {
    // `m_stop` limits this to one reply, as the driver stays installed after the wait has ended.
    if (!m_stop && lobby->GetWaitBox() != nullptr && lobby->GetWaitBox()->IsRunning()) {
      m_stop = true;
      // Differs from the listed table on purpose: the list said a single game with stake 10, the
      // reply says a match to 5 with stake 50. The game has to follow the reply.
      Deliver(lobby, NETMSG_TABLE_JOIN, {"1", "x", "x", "2", "815", "2", "5", "3", "50"});
      return 1;
    }
    return 0;
  };
  lobby->OnJoinSeat(&App(), lobby->GetRow(0), WndTableLine::kJoinSecondSeat);
  // The request sends the table's key back whole, "1,815", with the seat counted from 1.
  EXPECT_EQ(Sent(NETMSG_TABLE_JOIN), (std::vector<std::string>{"1,815", "2"}));
  Pump();
  // The lobby has left and Pump may have deleted it, so `lobby` must not be used from here on.
  EXPECT_EQ(App().GetLobby(), nullptr);
  BGammonGame* game = App().GetGame();
  ASSERT_NE(game, nullptr);
  // Seat 2 of the reply is seat 1 in the game.
  EXPECT_EQ(game->GetLocalSeat(), 1);
  EXPECT_EQ(game->m_tableId, 815);
  EXPECT_EQ(game->m_match, 1);
  EXPECT_EQ(game->m_matchLength, 5);
  EXPECT_EQ(game->GetTimeControl(), TimeControl::Normal);
  EXPECT_EQ(game->m_stake, 50);
  EXPECT_NE(dynamic_cast<WndGameOnline*>(App().GetGameScreen()), nullptr);
  Snapshot("game_waiting_for_opponent");
}

// Delivers the replies straight to a lobby that was never opened, so the checks on the parts must
// hold without a running wait as well.
TEST_F(WndJoinTest, BadJoinRepliesStartNothing) {
  struct Case {
    const char* id;
    std::vector<std::string> parts;
  } cases[] = {
      {"seat 0", {"1", "x", "x", "0", "815", "1", "1", "3", "50"}},
      {"seat 3", {"1", "x", "x", "3", "815", "1", "1", "3", "50"}},
      {"game type 3", {"1", "x", "x", "1", "815", "3", "1", "3", "50"}},
      {"timer 5", {"1", "x", "x", "1", "815", "1", "1", "5", "50"}},
      {"negative stake", {"1", "x", "x", "1", "815", "1", "1", "3", "-5"}},
      {"table id text", {"1", "x", "x", "1", "abc", "1", "1", "3", "50"}},
      {"status 7", {"7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // A new lobby for each case starts with table id 0, so a 0 afterwards shows that nothing of
    // the reply was stored.
    WndJoin lobby;
    Deliver(&lobby, NETMSG_TABLE_JOIN, c.parts);
    EXPECT_EQ(lobby.GetJoined().tableId, 0);
    EXPECT_EQ(App().GetGame(), nullptr);
  }
}

TEST_F(WndJoinTest, CreateStartsOnlyOnSuccess) {
  WndJoin* lobby = OpenLobby([&](WndJoin* l) { Deliver(l, NETMSG_TABLE_LIST, ListOf({Table("3", "1,ann")}, "2")); });
  ASSERT_NE(lobby, nullptr);
  // A stray list reply without tables ends the create wait with 51: refused, string 26, no game.
  App().driver = [&](int) {
    LumCompositor* top = Top();
    if (lobby->GetWaitBox() != nullptr && top == lobby->GetWaitBox()) {
      Deliver(lobby, NETMSG_TABLE_LIST, {"2"});
      return 1;
    }
    if (auto* box = dynamic_cast<K7MessageBox*>(top)) {
      boxTexts.push_back(box->GetText());
      Tap(box->GetComponent(IDOK));
      return 1;
    }
    return 0;
  };
  // Returns after both the wait and the refusal box are closed, so the request and the box text
  // can be checked right away.
  lobby->OnCreatePanelCommand(&App(), lobby->GetComponent(WndJoin::IDC_CREATE_DONE), LUMN_CLICKED);
  // Game type 1, points 5, timer 3, stake 10: the points are sent even for a single game.
  EXPECT_EQ(Sent(NETMSG_TABLE_CREATE), (std::vector<std::string>{"1", "5", "3", "10"}));
  EXPECT_EQ(App().GetGame(), nullptr);
  ASSERT_FALSE(boxTexts.empty());
  EXPECT_NE(boxTexts.back().find(u"Unable  to  create"), std::u16string::npos);
  // The create reply with a good key starts the game at seat 0.
  App().driver = [&](int) {
    if (!m_stop && lobby->GetWaitBox() != nullptr && Top() == lobby->GetWaitBox()) {
      m_stop = true;
      Deliver(lobby, NETMSG_TABLE_CREATE, {"1", "9,77"});
      return 1;
    }
    return 0;
  };
  // The refusal left the lobby in place, so the same object can ask again.
  lobby->OnCreatePanelCommand(&App(), lobby->GetComponent(WndJoin::IDC_CREATE_DONE), LUMN_CLICKED);
  Pump();
  ASSERT_NE(App().GetGame(), nullptr);
  // The id is what follows the comma in "9,77".
  EXPECT_EQ(App().GetGame()->m_tableId, 77);
  EXPECT_EQ(App().GetGame()->GetLocalSeat(), 0);
}

TEST_F(WndJoinTest, CreatePointsStayInRangeAndStakeFollowsBalance) {
  WndJoin lobby;
  // Known as soon as the lobby is constructed; it need not be opened.
  EXPECT_EQ(lobby.m_createStakeMaximum, 150);
  lobby.OnCreatePanelCommand(&App(), lobby.GetComponent(WndJoin::IDC_CREATE_MATCH), LUMN_CLICKED);
  // Three presses take the points from 5 to the minimum of 2. The other two still call the
  // handler, although the button is disabled by then, and must change nothing.
  for (int i = 0; i < 5; ++i)
    lobby.OnCreatePanelCommand(&App(), lobby.GetComponent(WndJoin::IDC_CREATE_POINTS_DOWN), LUMN_CLICKED);
  EXPECT_EQ(lobby.m_createPoints, 2);
  EXPECT_TRUE(lobby.GetComponent(WndJoin::IDC_CREATE_POINTS_DOWN)->IsDisabled());
  // 97 presses go from 2 to 99, and the remaining 23 must not pass it.
  for (int i = 0; i < 120; ++i)
    lobby.OnCreatePanelCommand(&App(), lobby.GetComponent(WndJoin::IDC_CREATE_POINTS_UP), LUMN_CLICKED);
  EXPECT_EQ(lobby.m_createPoints, 99);
  EXPECT_TRUE(lobby.GetComponent(WndJoin::IDC_CREATE_POINTS_UP)->IsDisabled());
  // From 10, 140 presses reach the balance of 150; the other 160 have no effect.
  for (int i = 0; i < 300; ++i)
    lobby.OnCreatePanelCommand(&App(), lobby.GetComponent(WndJoin::IDC_CREATE_STAKE_RIGHT), LUMN_CLICKED);
  EXPECT_EQ(lobby.m_createStake, 150);
}

// The stake sliders: the create maximum is the balance below 200; the arrows and the pen move the
// slider, its text and the stake that goes out.
TEST_F(WndJoinTest, StakeSlidersFollowTheBalanceArrowsAndPen) {
  struct Case {
    int balance, maximum, stake;
  } cases[] = {{150, 150, 10}, {250, 200, 10}, {200, 200, 10}, {5, 100, 10}};  // the balance never falls below 100
  for (const Case& c : cases) {
    SCOPED_TRACE(c.balance);
    App().GetOptions()->SetBalance(c.balance);
    // Built after the balance is set, because the slider gets its maximum during construction.
    WndJoin lobby;
    auto* slider = dynamic_cast<AppVolumeSlider*>(lobby.GetComponent(WndJoin::IDC_CREATE_STAKE_SLIDER));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMaximum(), c.maximum);
    EXPECT_EQ(slider->GetValue(), c.stake);
    EXPECT_EQ(lobby.m_createStake, c.stake);
  }
  App().GetOptions()->SetBalance(150);
  WndJoin lobby;
  auto* create = dynamic_cast<AppVolumeSlider*>(lobby.GetComponent(WndJoin::IDC_CREATE_STAKE_SLIDER));
  auto* filter = dynamic_cast<AppVolumeSlider*>(lobby.GetComponent(WndJoin::IDC_FILTER_STAKE_SLIDER));
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetMaximum(), 200);
  EXPECT_EQ(filter->GetValue(), 200);
  auto text = [&](int id) { return dynamic_cast<AppText*>(lobby.GetComponent(id))->GetText(); };
  // Presses an arrow by calling the handler of its panel. The two panels have separate handlers,
  // so `filterPanel` must agree with the id.
  auto press = [&](int id, int times, bool filterPanel) {
    for (int i = 0; i < times; ++i) {
      LumComponent* arrow = lobby.GetComponent(id);
      if (filterPanel) {
        lobby.OnFilterPanelCommand(&App(), arrow, LUMN_CLICKED);
      } else {
        lobby.OnCreatePanelCommand(&App(), arrow, LUMN_CLICKED);
      }
    }
  };
  // Three steps down from 10. The member, the slider and the text are checked separately because
  // all three must move together.
  press(WndJoin::IDC_CREATE_STAKE_LEFT, 3, false);
  EXPECT_EQ(lobby.m_createStake, 7);
  EXPECT_EQ(create->GetValue(), 7);
  EXPECT_EQ(text(WndJoin::IDC_CREATE_STAKE_TEXT), u"7");
  // Seven presses reach 0 and the other 13 must not make the stake negative.
  press(WndJoin::IDC_CREATE_STAKE_LEFT, 20, false);
  EXPECT_EQ(lobby.m_createStake, 0);
  press(WndJoin::IDC_CREATE_STAKE_RIGHT, 300, false);
  EXPECT_EQ(lobby.m_createStake, 150);
  // The filter starts at its maximum of 200, so a press to the right leaves it there and two to
  // the left give 198.
  press(WndJoin::IDC_FILTER_STAKE_RIGHT, 1, true);
  EXPECT_EQ(lobby.m_filterStake, 200);
  press(WndJoin::IDC_FILTER_STAKE_LEFT, 2, true);
  EXPECT_EQ(lobby.m_filterStake, 198);
  EXPECT_EQ(text(WndJoin::IDC_FILTER_STAKE_TEXT), u"198");
  // A tap at the left end of the track takes the minimum.
  const RECT* r = create->GetRect();
  // One pixel inside the left edge and at half height, so the press lands on the slider. The stake
  // is 150 before it, which makes the fall to 0 the work of the pen.
  const LPARAM left = MAKELPARAM(r->left + 1, r->top + create->GetHeight() / 2);
  int handled = 0;
  create->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, left, &handled);
  create->SendMessage(WM_LBUTTONUP, 0, left, &handled);
  EXPECT_EQ(lobby.m_createStake, 0);
  EXPECT_EQ(text(WndJoin::IDC_CREATE_STAKE_TEXT), u"0");
  // The create slider's moves leave the filter alone: the next list request would still carry 198.
  EXPECT_EQ(lobby.FilterParts().back(), "198");
}

TEST_F(WndJoinTest, LostConnectionWhileIdleDropsClientAndLobby) {
  WndJoin* lobby = OpenLobby([&](WndJoin* l) { Deliver(l, NETMSG_TABLE_LIST, ListOf({Table("3", "1,ann")}, "2")); });
  ASSERT_NE(lobby, nullptr);
  // Has to be in place before the error arrives, since OnNetError shows a box that needs an
  // answer.
  AnswerBoxes(IDOK);
  NetError error;
  error.SetErrorCode(NETERR_CONNECTION_ENDED);
  lobby->OnNetError(m_client, &error);
  // Both pointers are already cleared when the handler returns, and the client is deleted by then.
  // The lobby object lives on until the loop runs, so the handler could finish on it.
  EXPECT_EQ(App().GetLobby(), nullptr);
  EXPECT_EQ(App().GetNetClient(), nullptr);
  EXPECT_TRUE(m_log.deleted);
  ASSERT_FALSE(boxTexts.empty());
  EXPECT_NE(boxTexts.back().find(u"Connection  lost"), std::u16string::npos);
  Pump();  // the lobby is deleted from the loop
}

// A name is cut at the underscore, put in capitals and held to five letters: "BOT_Anna" gives BOT
// and "Alexandra" gives ALEXA.
TEST(WndTableLineTest, NamesAndBadges) {
  struct NameCase {
    std::u16string in, out;
  } names[] = {{u"GUEST_123", u"GUEST"}, {u"BOT_Anna", u"BOT"}, {u"Alexandra", u"ALEXA"}, {u"bo", u"BO"}};
  for (const auto& c : names) EXPECT_EQ(WndTableLine::ShownName(c.in), c.out);
  // The pairs 1501 and 1500, and 1 and 0, lie on either side of a badge limit. A rating of 0 or
  // below gets the last badge.
  struct BadgeCase {
    int rating;
    const char* badge;
  } badges[] = {{1800, "wndJoinRatings1"}, {1700, "wndJoinRatings2"}, {1600, "wndJoinRatings3"},
                {1501, "wndJoinRatings4"}, {1500, "wndJoinRatings5"}, {1, "wndJoinRatings5"},
                {0, "wndJoinRatings6"}, {-4, "wndJoinRatings6"}};
  for (const auto& c : badges) EXPECT_STREQ(WndTableLine::BadgeFor(c.rating), c.badge) << c.rating;
}

TEST_F(WndJoinTest, TableLineStakeAgainstBalance) {
  WndTableLine row(120, RECT{0, 0, 200, 50}, nullptr);
  struct Case {
    int balance;
    unsigned char affordable;
  } cases[] = {{149, 0}, {150, 1}};
  for (const Case& c : cases) {
    App().GetOptions()->SetBalance(c.balance);
    // Starts as 9, which is neither answer, so the check also proves that SetTable wrote the flag.
    unsigned char out = 9;
    // The stake may equal the balance: 150 against 150 can be joined, while 149 falls one short
    // and disables the button.
    row.SetTable(TableRecord("1,5", "1", "1", "0", "150", "1,ann", 1500, 0), &out);
    EXPECT_EQ(out, c.affordable) << c.balance;
    EXPECT_EQ(row.FindChild(WndTableLine::IDC_JOIN2)->IsDisabled(), c.affordable == 0);
  }
  unsigned char out = 9;
  // With both seats taken the flag is 0 even for a stake of 0, and the join buttons are hidden
  // instead of disabled.
  row.SetTable(TableRecord("1,5", "2", "7", "5", "0", "1,ann,2,bob", 1500, 0), &out);
  EXPECT_EQ(out, 0);
  EXPECT_FALSE(row.FindChild(WndTableLine::IDC_JOIN1)->IsVisible());
  EXPECT_FALSE(row.FindChild(WndTableLine::IDC_JOIN2)->IsVisible());
}

// For seat 1 the points 0 to 23 are mirrored as 23 minus the point, so 5 becomes 18. Slots 24 and
// 26 keep their number, and seat 0 sees the points unchanged.
TEST(WndGameOnlineTest, SeatOneMirrorsPoints) {
  struct Case {
    int point, seat, slot;
  } cases[] = {{5, 1, 18}, {0, 1, 23}, {23, 1, 0}, {24, 1, 24}, {26, 1, 26}, {5, 0, 5}};
  for (const Case& c : cases) EXPECT_EQ(WndGameOnline::BoardPoint(c.point, c.seat), c.slot) << c.point;
}

// A table state with one player at seat 0, board state 1, the start position for both seats.
std::vector<std::string> State(int players = 1) {
  // Seven leading parts, the last being the number of players, which decides where everything
  // after the player blocks begins. Each player adds 11 parts, so one player puts the board at
  // index 18 and gives 79 parts in all.
  std::vector<std::string> p = {"1", "0", "1", "3", "0", "3", std::to_string(players)};
  for (int k = 0; k < players; ++k) {
    std::vector<std::string> block = {std::to_string(k), k ? "bob" : "ann", "1", "0", "100", "1500", "0", "0", "0", "0", "0"};
    p.insert(p.end(), block.begin(), block.end());
  }
  std::vector<std::string> board = {"1", "1", "3", "3", "1", "167", "167"};
  p.insert(p.end(), board.begin(), board.end());
  for (int seat = 0; seat < 2; ++seat) {
    // Both seats use the same counts because each numbers the points from its own side. They add
    // up to 5 + 3 + 5 + 2 = 15 checkers, and the distance is 5×6 + 3×8 + 5×13 + 2×24 = 167, the
    // figure in the board parts.
    std::vector<int> counts(26, 0);
    counts[5] = 5;
    counts[7] = 3;
    counts[12] = 5;
    counts[23] = 2;
    for (int c : counts) p.push_back(std::to_string(c));
  }
  p.push_back("0");
  p.push_back("100");
  return p;
}

// Changes one part of a good state at a time. Index 25 is the first count: making it 1 gives the
// side 16 checkers although no single point is overfull. Index 30 holds the 5 on a point and
// becomes 16. The last part, index 78, is refused at 301 because the limit passed is 300.
TEST(WndGameOnlineTest, TableStateRanges) {
  const int board = 7 + 11;  // board state part with one player
  struct Case {
    const char* id;
    int part;
    const char* value;
    bool sane;
  } cases[] = {
      {"good", 0, "1", true},
      {"players 3", 6, "3", false},
      {"players -1", 6, "-1", false},
      {"players 1000", 6, "1000", false},
      {"seat 2", 7, "2", false},
      {"cube 3", board + 1, "3", false},
      {"cube 128", board + 1, "128", false},
      {"die 7", board + 3, "7", false},
      {"16 on a point", board + 7 + 5, "16", false},
      {"16 a side", board + 7 + 0, "1", false},
      {"reserve negative", board + 59 + 1, "-1", false},
      {"reserve above limit", board + 59 + 1, "301", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Built anew for each case, so one case's bad value does not reach the next.
    std::vector<std::string> parts = State();
    parts[static_cast<size_t>(c.part)] = c.value;
    auto message = online_test::TextMessage(NETMSG_GAME, parts);
    const MessageParts read(*message);
    EXPECT_EQ(WndGameOnline::IsSaneTableState(read, 300), c.sane);
  }
}

}  // namespace
