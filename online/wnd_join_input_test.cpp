// Received lobby replies with values no table can have: list blocks are not listed, join,
// play-now and create replies start nothing and leave the wait running; a good reply then
// works and the stored "Options" and "Stats" records stay whole.
#include "online/wnd_join.h"

#include "engine/game.h"
#include "online/club_codes.h"
#include "online/testing/online_screen_test.h"
#include "online/testing/stored_records.h"
#include "online/wnd_table_line.h"
#include "transport/net_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using online_test::StoredRecords;
using Parts = std::vector<std::string>;

// The eight parts of a table-list block: key, type, points, timer, stake, seats, ratings.
Parts Block(const std::string& key = "1,500", const std::string& type = "2", const std::string& points = "5",
            const std::string& timer = "3", const std::string& stake = "10", const std::string& seats = "1,ann",
            const std::string& rating1 = "1600", const std::string& rating2 = "0") {
  // The order is the wire order and the size is exactly eight strings, so two blocks and a closing
  // online count make a list reply of 17 parts.
  return {key, type, points, timer, stake, seats, rating1, rating2};
}

// Drives a real lobby through its modal waits by feeding replies from the application's driver
// hook. Each case sends an unusable reply first and a good one after it, then compares the started
// game and the stored records with what they were at SetUp.
class WndJoinInputTest : public online_test::OnlineScreenTest {
 protected:
  void SetUp() override {
    OnlineScreenTest::SetUp();
    App().GetOptions()->SetBalance(150);
    App().GetOptions()->SetOnlineGamesPlayed(4);
    // Taken after both setters, so the baseline holds balance 150 and 4 games; a later difference
    // can then only come from the replies under test.
    m_baseline = Records();
  }
  void TearDown() override {
    App().driver = nullptr;
    OnlineScreenTest::TearDown();
  }

  // Opens a lobby whose first list wait is answered with `parts`.
  WndJoin* OpenLobby(const Parts& parts) {
    auto* lobby = new WndJoin();
    App().SetLobby(lobby);
    // Installed before Open, because Open sits in the modal list wait until the driver answers it.
    // The closure copies `parts` and returns 1 when it acted, 0 when there was nothing to do.
    App().driver = [this, lobby, parts](int) {
      if (lobby->GetWaitBox() != nullptr && lobby->GetWaitBox()->IsRunning()) {
        Deliver(lobby, NETMSG_TABLE_LIST, parts);
        return 1;
      }
      return 0;
    };
    lobby->Open();
    Pump();
    App().driver = nullptr;
    // Reads the application's pointer again instead of returning `lobby`: a lobby that left during
    // the wait has cleared it, and the caller then gets null.
    return dynamic_cast<WndJoin*>(App().GetLobby());
  }
  // Runs `start` (which opens a wait) and answers the wait with `bad`, then with `good`; the
  // wait must still run after `bad`.
  void AnswerWait(WndJoin* lobby, int type, const Parts& bad, const Parts& good, const std::function<void()>& start,
                  std::u16string* textAfterBad = nullptr) {
    // 0 means nothing sent, 1 means the bad reply went out, 2 means the good one did too.
    int step = 0;
    App().driver = [&, lobby](int) {
      // Fetched on every call, since each wait makes a new box and deletes the old one.
      K7MessageBox* wait = lobby->GetWaitBox();
      if (auto* box = dynamic_cast<K7MessageBox*>(Top()); box != nullptr && box != wait && box->IsRunning()) {
        // Any other box is a failure of the case; it is closed so that the case can end.
        ADD_FAILURE() << "a box opened";
        box->EndModal(IDOK, true);
        return 1;
      }
      // A reply is given only while the wait itself is on top and running, so it can't arrive
      // before the request or after the wait's end.
      if (wait == nullptr || !wait->IsRunning() || Top() != wait) return 0;
      if (step == 0) {
        // Advanced before Deliver, so a driver call made from inside the delivery would not send
        // the same reply again.
        step = 1;
        Deliver(lobby, type, bad);
        if (textAfterBad != nullptr && lobby->GetWaitBox() != nullptr) *textAfterBad = lobby->GetWaitBox()->GetText();
        return 1;
      }
      if (step == 1) {
        step = 2;
        Deliver(lobby, type, good);
        return 1;
      }
      return 0;
    };
    // Blocks in the wait while the driver feeds both replies; Pump then runs what was left for the
    // loop, such as the lobby's deletion.
    start();
    Pump();
    App().driver = nullptr;
    // Had the bad reply ended the wait, no running box would be left to take the good one and
    // `step` would stay at 1.
    EXPECT_EQ(step, 2) << "the wait ended before the good reply";
  }
  // Reads the stored data back and checks that the stats record still parses with balance 150 and
  // 4 games, then returns both records for a whole comparison with the baseline.
  StoredRecords Records() {
    StoredRecords stored = online_test::ReadStoredRecords(App().GetOptions());
    K7StatsRecord s{};
    EXPECT_TRUE(K7ReadStatsRecord(stored.stats.data(), stored.stats.size(), &s, nullptr));
    EXPECT_EQ(s.balance, 150);
    EXPECT_EQ(s.onlineGamesPlayed, 4);
    return stored;
  }
  struct Joined {
    int seat, table, match, length, stake;
    TimeControl timer;
    bool operator==(const Joined&) const = default;
  };
  Joined GameJoined() {
    BGammonGame* game = App().GetGame();
    // Without a game the result is all zeros, which matches no expectation here because the
    // expected table ids are 77, 900 and 61.
    if (game == nullptr) return {};
    return {game->GetLocalSeat(), game->m_tableId, game->m_match, game->m_matchLength, game->m_stake,
            game->GetTimeControl()};
  }

  StoredRecords m_baseline;
};

// The tested block stands before a good one, so a refused block must be skipped as a whole without
// shifting the parts of the next. With "1,-5" only table 77 is listed, in row 0; with a listed
// block it moves to row 1.
TEST_F(WndJoinInputTest, ListBlocks) {
  struct Case {
    const char* id;
    Parts block;
    bool listed;
  } cases[] = {
      {"good", Block(), true},
      {"key without comma", Block("500"), false},
      {"key with a negative id", Block("1,-5"), false},
      {"key with a text id", Block("1,x"), false},
      {"game type 0", Block("1,500", "0"), false},
      {"game type 3", Block("1,500", "3"), false},
      {"match of 0 points", Block("1,500", "2", "0"), false},
      {"match of 100 points", Block("1,500", "2", "100"), false},
      {"match of huge points", Block("1,500", "2", "99999999999"), false},
      {"single game, points not read", Block("1,500", "1", "0"), true},
      {"timer 0", Block("1,500", "2", "5", "0"), false},
      {"timer 5", Block("1,500", "2", "5", "5"), false},
      {"stake negative", Block("1,500", "2", "5", "3", "-5"), false},
      {"stake beyond 32 bits", Block("1,500", "2", "5", "3", "99999999999"), false},
      {"stake beyond the balance", Block("1,500", "2", "5", "3", "2000000000"), true},
      {"ratings not numbers", Block("1,500", "2", "5", "3", "10", "1,ann,2,bob", "x", "1e9"), true},
      {"seat 3 only", Block("1,500", "2", "5", "3", "10", "3,zed"), false},
      {"seats text 1,1,2,,x", Block("1,500", "2", "5", "3", "10", "1,1,2,,x"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Parts list = c.block;
    // Seat 2 is taken by bob, which leaves the first seat free for the join below; the stake of 20
    // is within the balance of 150.
    const Parts good = Block("1,77", "1", "1", "2", "20", "2,bob");
    list.insert(list.end(), good.begin(), good.end());
    list.push_back("12");
    WndJoin* lobby = OpenLobby(list);
    ASSERT_NE(lobby, nullptr);
    ASSERT_EQ(lobby->GetTables().size(), c.listed ? 2u : 1u);
    const int goodRow = c.listed ? 1 : 0;
    EXPECT_EQ(lobby->GetRow(goodRow)->GetTable().tableId, 77);
    EXPECT_EQ(lobby->GetOnlineCount(), 12);
    if (c.listed) {
      // The table shown can be joined only as its stake allows.
      const TableRecord& shown = lobby->GetRow(0)->GetTable();
      // A stake of 2000000000 is listed but its button must not be usable; with stake 10 and only
      // seat 1 taken it must be. Where both seats are taken, the stake makes no difference.
      EXPECT_EQ(lobby->GetRow(0)->FindChild(WndTableLine::IDC_JOIN2)->IsVisible() &&
                    !lobby->GetRow(0)->FindChild(WndTableLine::IDC_JOIN2)->IsDisabled(),
                shown.seats[1].free && shown.stake <= 150);
    }
    // The good table is joined.
    AnswerWait(lobby, NETMSG_TABLE_JOIN, {"9"}, {"1", "", "", "1", "77", "1", "1", "2", "20"},
               [&] { lobby->OnJoinSeat(&App(), lobby->GetRow(goodRow), WndTableLine::kJoinFirstSeat); });
    // The reply counts from 1 and the game from 0: seat 1 becomes 0 and game type 1 becomes match
    // 0. Timer 2 is Slow.
    EXPECT_EQ(GameJoined(), (Joined{0, 77, 0, 1, 20, TimeControl::Slow}));
    EXPECT_EQ(Records(), m_baseline);
  }
}

TEST_F(WndJoinInputTest, JoinAndPlayNowReplies) {
  // From index 3 on: seat 2, table 900, game type 2, 7 points, timer 4, stake 25. `with` replaces
  // one of these and leaves the rest good, so each case fails for a single reason.
  const Parts good = {"1", "", "", "2", "900", "2", "7", "4", "25"};
  const auto with = [&](int at, const char* value) {
    Parts parts = good;
    parts[static_cast<size_t>(at)] = value;
    return parts;
  };
  struct Case {
    const char* id;
    Parts reply;
  } cases[] = {
      {"status 7", {"7"}},
      {"status -1", {"-1"}},
      {"status text", {"x"}},
      {"no parts", {}},
      {"cut short", Parts(good.begin(), good.end() - 1)},
      {"seat 0", with(3, "0")},
      {"seat 3", with(3, "3")},
      {"table 0", with(4, "0")},
      {"table -1", with(4, "-1")},
      {"game type 0", with(5, "0")},
      {"game type 3", with(5, "3")},
      {"match of 0 points", with(6, "0")},
      {"match of 100 points", with(6, "100")},
      {"timer 0", with(7, "0")},
      {"timer 5", with(7, "5")},
      {"stake negative", with(8, "-1")},
      {"stake beyond 32 bits", with(8, "99999999999")},
  };
  // JOIN and PLAY NOW wait for the same reply type, so the 17 cases run through both, each with a
  // newly opened lobby.
  for (bool playNow : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(playNow ? "play now, " : "join, ") + c.id);
      WndJoin* lobby = OpenLobby({"1,900", "2", "7", "4", "25", "1,ann", "1600", "0", "3"});
      ASSERT_NE(lobby, nullptr);
      AnswerWait(lobby, NETMSG_TABLE_JOIN, c.reply, good, [&] {
        if (playNow) {
          lobby->OnPlayNow(&App(), nullptr, LUMN_CLICKED);
        } else {
          lobby->OnJoinSeat(&App(), lobby->GetRow(0), WndTableLine::kJoinSecondSeat);
        }
      });
      // Seat 2 becomes 1, game type 2 becomes match 1 and timer 4 is Fast; nothing of the bad
      // reply may be mixed in.
      EXPECT_EQ(GameJoined(), (Joined{1, 900, 1, 7, 25, TimeControl::Fast}));
      EXPECT_EQ(App().GetLobby(), nullptr);
      EXPECT_EQ(Records(), m_baseline);
    }
  }
}

// A full reply with a bad flag or key changes the wait's text, while one with a part missing
// leaves the text alone. In both cases the wait goes on and the good key "9,61" still starts the
// game.
TEST_F(WndJoinInputTest, CreateReplies) {
  struct Case {
    const char* id;
    Parts reply;
    bool refused;  // the wait says so
  } cases[] = {
      {"key without comma", {"1", "77"}, true},
      {"key with a negative id", {"1", "9,-3"}, true},
      {"key with a text id", {"1", "9,x"}, true},
      {"key empty", {"1", ""}, true},
      {"key with an empty id", {"1", "9,"}, true},
      {"flag 2", {"2", "9,77"}, true},
      {"flag text", {"x", "9,77"}, true},
      {"cut short", {"1"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    WndJoin* lobby = OpenLobby({"1,3", "1", "1", "3", "10", "1,ann", "1600", "0", "2"});
    ASSERT_NE(lobby, nullptr);
    std::u16string waitText;
    AnswerWait(lobby, NETMSG_TABLE_CREATE, c.reply, {"1", "9,61"}, [&] {
      lobby->OnCreatePanelCommand(&App(), lobby->GetComponent(WndJoin::IDC_CREATE_DONE), LUMN_CLICKED);
    }, &waitText);
    EXPECT_EQ(waitText.find(u"Unable  to  create") != std::u16string::npos, c.refused);
    // The reply brings just the table id, 61; the rest comes from the create panel's starting
    // values. Type 1 is a single game, so the length is 1 although the panel's points stand at 5.
    EXPECT_EQ(GameJoined(), (Joined{0, 61, 0, 1, 10, TimeControl::Normal}));
    EXPECT_EQ(Records(), m_baseline);
  }
}

}  // namespace
