// Received game and storing messages with values no table can have: each is dropped (or cut to
// what the game can hold), the table plays on with a good table state and an opponent's move,
// and the stored "Options" and "Stats" records stay whole.
#include "online/wnd_game_online.h"

#include "app/k7_app.h"
#include "app/k7_options.h"
#include "app/message_parts.h"
#include "engine/board.h"
#include "engine/game.h"
#include "engine/player.h"
#include "online/club_codes.h"
#include "online/testing/online_screen_test.h"
#include "online/testing/stored_records.h"
#include "platform/clock.h"
#include "transport/net_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using online_test::StoredRecords;
using Parts = std::vector<std::string>;

// The part numbers in this test all follow from this count: 7 leading parts, then 11 parts for
// each player. Seat 0's block is parts 7 to 17 and seat 1's is parts 18 to 28.
constexpr int kPlayers = 2;
// With two players this is 7 + 22 = 29. The cube is then part 30 and the dice are parts 32 and 33.
constexpr int kBoard = 7 + 11 * kPlayers;  // the board state part of a two-player table state
// The 59 is the 7 board figures plus two lists of 26 checker counts, so the seat to move is part
// 88. The reserve follows it as part 89, the last of the 90 parts.
constexpr int kToMove = kBoard + 59;

// The whole table, wire numbering: a single game at the normal clock, both seated, the start
// position, seat 1 to move with 3 and 1.
Parts GoodState() {
  // Part 3 is the timer and part 6 the number of player blocks that follow. The out-of-range cases
  // overwrite these by number, so a part added or removed here shifts the indices they use.
  Parts p = {"1", "0", "1", "3", "10", "3", std::to_string(kPlayers)};
  const Parts blocks[kPlayers] = {{"0", "ann", "1", "0", "150", "1500", "0", "0", "0", "0", "0"},
                                  {"1", "bob", "1", "0", "300", "1620", "0", "4", "2", "1", "0"}};
  for (const Parts& block : blocks) p.insert(p.end(), block.begin(), block.end());
  const Parts board = {"2", "1", "3", "3", "1", "167", "167"};
  p.insert(p.end(), board.begin(), board.end());
  for (int seat = 0; seat < 2; ++seat) {
    // Each side has 26 counts that add up to 15 checkers: 2 + 5 + 3 + 5. The cases that expect 16
    // or 14 a side to be refused start from this total.
    std::vector<int> counts(26, 0);
    if (seat == 0) {
      counts[0] = 2, counts[11] = 5, counts[16] = 3, counts[18] = 5;
    } else {
      // Seat 1 is the mirror image of seat 0, with point p becoming 23 - p: 0 gives 23, 11 gives
      // 12, 16 gives 7 and 18 gives 5.
      counts[23] = 2, counts[12] = 5, counts[7] = 3, counts[5] = 5;
    }
    for (int c : counts) p.push_back(std::to_string(c));
  }
  p.push_back("1");
  p.push_back("100");
  return p;
}

// Works on its own copy, so one good message can serve many cases. An index must lie inside the
// message, because the subscript is not checked and the list is never extended.
Parts With(Parts parts, std::initializer_list<std::pair<int, const char*>> changes) {
  for (const auto& [at, value] : changes) parts[static_cast<size_t>(at)] = value;
  return parts;
}
// Drops the last part, so the code and every other value stay valid and the length alone is wrong.
// The message must have at least one part.
Parts CutShort(Parts parts) {
  parts.pop_back();
  return parts;
}

// What a dropped message must leave as it was.
struct TableView {
  // Holds both sides one after the other, the user's 27 slots first and then the opponent's 27, so
  // a checker moved on either side makes two views differ.
  std::vector<int> checkers;
  int cube = 0, state = 0, status = 0, die1 = 0, die2 = 0, stage = 0;
  bool seated = false;
  std::u16string opponent;
  double opponentBalance = 0;
  // Compares the fields in order of declaration. A new field is compared without further work
  // here, but it shows a change only once View() fills it.
  bool operator==(const TableView&) const = default;
};

// Holds one online table at a time with the player at seat 0. FreshTable must run before the other
// helpers, since Deliver and View go through m_screen and the current game. Tests then send a
// message, compare View() before and after, and finish with PlaysOnWithRecordsIntact.
class WndGameOnlineInputTest : public online_test::OnlineScreenTest {
 public:
  void SetUp() override {
    OnlineScreenTest::SetUp();
    // The balance and rating set here are the 150 and 1500 that GoodState carries for seat 0, so a
    // good state brings no new figures for the player.
    K7Options* options = App().GetOptions();
    options->SetAnimationOn(0);
    options->SetBalance(150);
    options->SetRating(1500);
    options->SetOnlineGameWins(3);
    options->SetOnlineGamesPlayed(5);
    // Every box that opens is counted and answered NO.
    App().driver = [this](int) {
      // Answering at once keeps a modal box from holding up the test. Its text is stored first, so
      // a test can tell afterwards that a box was opened. The driver returns 1 when it has
      // answered a box and 0 otherwise.
      if (auto* box = dynamic_cast<K7MessageBox*>(Top()); box != nullptr && box->IsRunning()) {
        boxTexts.push_back(box->GetText());
        box->EndModal(IDNO, true);
        return 1;
      }
      return 0;
    };
  }

  // A fresh table: the screen, the opponent seated by a good table state; the stored records
  // are taken as the baseline.
  void FreshTable() {
    // An ASSERT that fails in here leaves this helper but not its caller, so a caller that must
    // stop has to look at HasFatalFailure() itself, as Run does.
    ASSERT_TRUE(WndGameOnline::StartOnlineGame(0, 815, false, 0, 3, 10, 0));
    m_screen = dynamic_cast<WndGameOnline*>(App().GetGameScreen());
    ASSERT_NE(m_screen, nullptr);
    Pump();
    ASSERT_EQ(Deliver(NETMSG_GAME, GoodState()), 1);
    ASSERT_NE(Game()->GetPlayer(1), nullptr);
    // Boxes and records are taken after the good state has arrived, so whatever seating the
    // opponent caused is not charged to the message under test.
    boxTexts.clear();
    m_baseline = Records();
  }

  int Deliver(int type, const Parts& parts) { return OnlineScreenTest::Deliver(m_screen, type, parts); }
  BGammonGame* Game() { return App().GetGame(); }
  int StateRequests() const {
    // A request for the table state is a game message whose single part is "1"; the part count
    // tells it from longer messages that begin with the same code. The log keeps growing through a
    // test, so callers compare two counts instead of using the total.
    int n = 0;
    for (const auto& sent : m_log.sent) {
      if (sent->GetType() != NETMSG_GAME) continue;
      // Clone hands over a new message, and the unique_ptr frees it at the end of each pass.
      std::unique_ptr<NetMessage> message(sent->Clone());
      n += MessageParts(*message).Text(0) == "1" && message->GetConstDataList().GetCount() == 1;
    }
    return n;
  }
  TableView View() {
    TableView v;
    BGammonGame* game = Game();
    CBoard* board = game->GetBoard();
    for (int side : {kSideUser, kSideOpponent})
      for (int slot = 0; slot <= 26; ++slot) v.checkers.push_back(board->GetCheckers(slot, side));
    v.cube = board->GetCubeValue();
    v.state = static_cast<int>(board->GetState());
    v.status = static_cast<int>(game->GetStatus());
    v.die1 = board->GetDice()->GetFirst();
    v.die2 = board->GetDice()->GetSecond();
    v.stage = m_screen->GetStoreState();
    v.seated = game->IsSeatTaken(1);
    // With seat 1 empty there is no player to ask, so the name and balance keep their defaults and
    // two views of an empty seat compare equal.
    if (v.seated) {
      v.opponent = game->GetPlayer(1)->GetLongName();
      v.opponentBalance = game->GetPlayer(1)->GetBalance();
    }
    return v;
  }
  StoredRecords Records() { return online_test::ReadStoredRecords(App().GetOptions()); }
  // The table plays on: a good table state is taken and the opponent's 3-1 is replayed; the
  // records are those of before the message.
  void PlaysOnWithRecordsIntact() {
    // The good state comes first because it undoes what a case prepared: it seats the opponent
    // again, sets the cube back to 1 and gives seat 1 the 3-1 that the next message plays.
    EXPECT_EQ(Deliver(NETMSG_GAME, GoodState()), 1);
    EXPECT_EQ(Deliver(NETMSG_GAME, {"5", "3", "1", "2", "7", "5", "0", "0", "0"}), 1);
    // The opponent moves down: 7 - 3 = 4 and 5 - 1 = 4. Point 4 goes from 0 to 2 checkers and
    // point 7 from 3 to 2.
    EXPECT_EQ(Game()->GetBoard()->GetCheckers(4, kSideOpponent), 2);
    EXPECT_EQ(Game()->GetBoard()->GetCheckers(7, kSideOpponent), 2);
    EXPECT_EQ(Records(), m_baseline);
  }

  WndGameOnline* m_screen = nullptr;  // owned by the application
  StoredRecords m_baseline;
};

// A received message, what to do before it, and what it must leave.
struct Case {
  const char* id;
  int type;
  Parts parts;
  bool asksState;                     // the table state is asked for
  // Takes the base fixture because InputCases is declared further down. The functions given here
  // cast it back, which holds because Run passes its own object.
  std::function<void(WndGameOnlineInputTest*)> before = nullptr;
};

// Runs tables of bad messages, each on a new table, so no case depends on what an earlier one left
// behind. A case passes when the view is unchanged, the number of state requests is exactly as
// given, no box opened and the table still plays.
class InputCases : public WndGameOnlineInputTest {
 public:
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      FreshTable();
      if (HasFatalFailure()) return;
      // Runs before the view is taken, so an emptied seat or a changed cube is part of the state
      // the message must leave alone.
      if (c.before) c.before(this);
      const TableView before = View();
      const int requests = StateRequests();
      Deliver(c.type, c.parts);
      EXPECT_EQ(View(), before);
      // The count must match both ways: a case marked false fails if the table asks for the state,
      // and a case marked true fails if it asks twice.
      EXPECT_EQ(StateRequests() - requests, c.asksState ? 1 : 0);
      EXPECT_TRUE(boxTexts.empty());
      PlaysOnWithRecordsIntact();
    }
  }
  // Code 14 for seat 1 makes the opponent leave. The result 1 shows that the message was taken,
  // without which the cases needing an empty seat would prove nothing.
  void Unseat() { ASSERT_EQ(Deliver(NETMSG_GAME, {"14", "1"}), 1); }
};

TEST_F(InputCases, TableStateOutOfRange) {
  // Each case changes one part of this state, so the refusal can be put down to that value. "16 a
  // side" adds a checker on point 1, giving 2 + 1 + 5 + 3 + 5 = 16; "14 a side in play" lowers
  // point 0 from 2 to 1.
  const Parts good = GoodState();
  const auto state = [&](std::initializer_list<std::pair<int, const char*>> changes) { return With(good, changes); };
  Run({
      {"cut short", NETMSG_GAME, CutShort(good), true},
      {"players 3", NETMSG_GAME, state({{6, "3"}}), true},
      {"players -1", NETMSG_GAME, state({{6, "-1"}}), true},
      {"players 1000", NETMSG_GAME, state({{6, "1000"}}), true},
      {"timer 0", NETMSG_GAME, state({{3, "0"}}), true},
      {"timer 5", NETMSG_GAME, state({{3, "5"}}), true},
      {"seat 2", NETMSG_GAME, state({{18, "2"}}), true},
      {"seat -1", NETMSG_GAME, state({{7, "-1"}}), true},
      {"one seat twice", NETMSG_GAME, state({{18, "0"}}), true},
      {"cube 3", NETMSG_GAME, state({{kBoard + 1, "3"}}), true},
      {"cube 128", NETMSG_GAME, state({{kBoard + 1, "128"}}), true},
      {"cube 0", NETMSG_GAME, state({{kBoard + 1, "0"}}), true},
      {"die 7", NETMSG_GAME, state({{kBoard + 3, "7"}}), true},
      {"die -1", NETMSG_GAME, state({{kBoard + 4, "-1"}}), true},
      {"16 on a point", NETMSG_GAME, state({{kBoard + 7 + 18, "16"}}), true},
      {"16 a side", NETMSG_GAME, state({{kBoard + 7 + 1, "1"}}), true},
      {"14 a side in play", NETMSG_GAME, state({{kBoard + 7 + 0, "1"}}), true},
      {"count negative", NETMSG_GAME, state({{kBoard + 33 + 24, "-1"}}), true},
      {"reserve negative", NETMSG_GAME, state({{kToMove + 1, "-1"}}), true},
      {"reserve above the limit", NETMSG_GAME, state({{kToMove + 1, "301"}}), true},
  });
}

TEST_F(InputCases, TableStateAfterABadOneIsAskedForOnlyOnce) {
  FreshTable();
  const int requests = StateRequests();
  // Run cannot show this, as it starts a new table for each message. Here three bad states reach
  // the same table in a row and must cause one request between them.
  for (int i = 0; i < 3; ++i) Deliver(NETMSG_GAME, With(GoodState(), {{6, "3"}}));
  EXPECT_EQ(StateRequests() - requests, 1);
  PlaysOnWithRecordsIntact();
  Deliver(NETMSG_GAME, With(GoodState(), {{6, "3"}}));
  EXPECT_EQ(StateRequests() - requests, 2);  // a good state in between lets it ask again
}

TEST_F(InputCases, MovesOutOfRange) {
  // The parts are the code, two dice, the number of steps, four places for starting points and a
  // last part. Code 17 instead carries four from-to pairs, with -1 in the unused ones. Its pair
  // from 9 to 6 has numbers in range, but no checker stands on point 9 in the start position.
  const Parts moves = {"5", "3", "1", "2", "7", "5", "0", "0", "0"};
  Run({
      {"moves cut short", NETMSG_GAME, CutShort(moves), true},
      {"moves die 7", NETMSG_GAME, With(moves, {{1, "7"}}), true},
      {"moves die 0", NETMSG_GAME, With(moves, {{2, "0"}}), true},
      {"moves count 5", NETMSG_GAME, With(moves, {{3, "5"}}), true},
      {"moves count -1", NETMSG_GAME, With(moves, {{3, "-1"}}), true},
      {"moves point 25", NETMSG_GAME, With(moves, {{4, "25"}}), true},
      {"moves point -3", NETMSG_GAME, With(moves, {{5, "-3"}}), true},
      {"pairs cut short", NETMSG_GAME, {"17", "7", "4", "5", "4", "-1", "-1", "-1", "-1"}, true},
      {"pairs from 27", NETMSG_GAME, {"17", "27", "4", "5", "4", "-1", "-1", "-1", "-1", "0"}, true},
      {"pairs to -2", NETMSG_GAME, {"17", "7", "-2", "5", "4", "-1", "-1", "-1", "-1", "0"}, true},
      {"pairs from an empty point", NETMSG_GAME, {"17", "9", "6", "-1", "-1", "-1", "-1", "-1", "-1", "0"}, true},
  });
}

TEST_F(InputCases, TurnsAndStartsOutOfRange) {
  // The dice are parts 3 and 4 and the seat is part 5; in the next-turn message below they are
  // parts 1, 2 and 3, with the reserve in part 4. The start without opponent is sent unchanged, so
  // the emptied seat alone must be the ground for refusing it.
  const Parts start = {"2", "0", "0", "3", "1", "1"};
  const Parts next = {"11", "3", "1", "1", "100"};
  Run({
      {"start cut short", NETMSG_GAME, CutShort(start), true},
      {"start die 7", NETMSG_GAME, With(start, {{3, "7"}}), true},
      {"start die 0", NETMSG_GAME, With(start, {{4, "0"}}), true},
      {"start seat 2", NETMSG_GAME, With(start, {{5, "2"}}), true},
      {"start without opponent", NETMSG_GAME, start, true, [](auto* t) { static_cast<InputCases*>(t)->Unseat(); }},
      {"next turn cut short", NETMSG_GAME, CutShort(next), true},
      {"next turn die 7", NETMSG_GAME, With(next, {{1, "7"}}), true},
      {"next turn seat 2", NETMSG_GAME, With(next, {{3, "2"}}), true},
      {"next turn reserve negative", NETMSG_GAME, With(next, {{4, "-1"}}), true},
      {"next turn reserve above the limit", NETMSG_GAME, With(next, {{4, "301"}}), true},
  });
}

TEST_F(InputCases, ResultsAndDoublesOutOfRange) {
  // The winner is part 1 and the continuation part 2. Among the doubles, a wrong seat is dropped
  // quietly while a short message asks for the state. The last answer has valid parts but meets a
  // cube already at 64; doubling that would give 128, which is refused in a table state as well.
  const Parts result = {"3", "1", "1", "1", "150", "1500", "0", "1", "300", "1620", "0"};
  Run({
      {"result cut short", NETMSG_GAME, CutShort(result), true},
      {"result winner 2", NETMSG_GAME, With(result, {{1, "2"}}), true},
      {"result winner -1", NETMSG_GAME, With(result, {{1, "-1"}}), true},
      {"result continuation 3", NETMSG_GAME, With(result, {{2, "3"}}), true},
      {"result continuation -1", NETMSG_GAME, With(result, {{2, "-1"}}), true},
      {"double cut short", NETMSG_GAME, {"7"}, true},
      {"double seat 2", NETMSG_GAME, {"7", "2"}, false},
      {"double from the own seat", NETMSG_GAME, {"7", "0"}, false},
      {"answer cut short", NETMSG_GAME, {"8", "1", "1", "x"}, true},
      {"answer seat 2", NETMSG_GAME, {"8", "2", "1", "x", "1"}, true},
      {"answer flag 2", NETMSG_GAME, {"8", "1", "2", "x", "1"}, true},
      {"answer beyond cube 64", NETMSG_GAME, {"8", "1", "1", "x", "1"}, true,
       [](auto* t) { static_cast<InputCases*>(t)->Game()->GetBoard()->SetCubeValue(64); }},
  });
}

TEST_F(InputCases, SeatsAndPlayersOutOfRange) {
  // Joining is tested on an emptied seat so that the bad part is the reason for the refusal;
  // "joined on a taken seat" leaves the opponent in place and expects his name to stay. Stats,
  // leaving, resigning and time-outs for a wrong seat are ignored without a request, but cut short
  // they ask for the state.
  const auto unseat = [](WndGameOnlineInputTest* t) { static_cast<InputCases*>(t)->Unseat(); };
  Run({
      {"stats cut short", NETMSG_GAME, {"10", "1", "1", "1", "1", "1", "1", "1"}, true},
      {"stats for seat 2", NETMSG_GAME, {"10", "2", "1", "1", "1", "9", "9", "9", "9"}, false},
      {"stats for seat -1", NETMSG_GAME, {"10", "-1", "1", "1", "1", "9", "9", "9", "9"}, false},
      {"stats for an empty seat", NETMSG_GAME, {"10", "1", "1", "1", "1", "9", "9", "9", "9"}, false, unseat},
      {"joined cut short", NETMSG_GAME, {"13", "1", "eve", "1", "1"}, true, unseat},
      {"joined seat 2", NETMSG_GAME, {"13", "2", "eve", "1", "1", "1"}, true, unseat},
      {"joined on the own seat", NETMSG_GAME, {"13", "0", "eve", "1", "1", "1"}, true, unseat},
      {"joined on a taken seat", NETMSG_GAME, {"13", "1", "eve", "1", "1", "1"}, true},
      {"left cut short", NETMSG_GAME, {"14"}, true},
      {"left seat 2", NETMSG_GAME, {"14", "2"}, false},
      {"left the own seat", NETMSG_GAME, {"14", "0"}, false},
      {"left an empty seat", NETMSG_GAME, {"14", "1"}, false, unseat},
      {"resign cut short", NETMSG_GAME, {"6", "1"}, true},
      {"resign seat 2", NETMSG_GAME, {"6", "2", "1"}, false},
      {"time-out cut short", NETMSG_GAME, {"15"}, true},
      {"time-out seat 2", NETMSG_GAME, {"15", "2"}, false},
      {"time-out of an empty seat", NETMSG_GAME, {"15", "1"}, false, unseat},
  });
}

TEST_F(InputCases, UnknownCodesChangeNothing) {
  // An unknown code asks for nothing, unlike a known code with parts missing. In the relay message
  // the unknown code is the second part, after a valid first one.
  Run({
      {"game code 4", NETMSG_GAME, {"4", "1", "2"}, false},
      {"game code 99", NETMSG_GAME, {"99"}, false},
      {"game code text", NETMSG_GAME, {"x", "1"}, false},
      {"game code -1", NETMSG_GAME, {"-1"}, false},
      {"store code 6", NETMSG_STORE, {"6", "1"}, false},
      {"store code 99", NETMSG_STORE, {"99"}, false},
      {"relay code 99", NETMSG_RELAY, {"2", "99", "x"}, false},
      {"no parts", NETMSG_GAME, {}, false},
  });
}

TEST_F(InputCases, StoringMessagesOutOfRange) {
  // Storing messages count seats from 1, so 1 is the player, 2 the opponent, and 0 and 3 are both
  // out of range. A message that is too short asks for the state, while a bad value in a complete
  // one is just dropped. The storing stage is part of the view, so an answer wrongly taken would
  // show there.
  Run({
      {"request cut short", NETMSG_STORE, {"1"}, true},
      {"answer cut short", NETMSG_STORE, {"2", "1"}, true},
      {"answer flag 2", NETMSG_STORE, {"2", "2", "2"}, false},
      {"answer seat 3", NETMSG_STORE, {"2", "1", "3"}, false},
      {"answer seat -1", NETMSG_STORE, {"2", "1", "-1"}, false},
      {"restore cut short", NETMSG_STORE, {"3"}, true},
      {"presence cut short", NETMSG_STORE, {"4", "1"}, true},
      {"presence seat 3", NETMSG_STORE, {"4", "1", "3"}, false},
      {"presence seat 0", NETMSG_STORE, {"4", "1", "0"}, false},
      {"presence of the own seat", NETMSG_STORE, {"4", "0", "1"}, false},
      {"presence without opponent", NETMSG_STORE, {"4", "1", "2"}, false,
       [](auto* t) { static_cast<InputCases*>(t)->Unseat(); }},
      {"state cut short", NETMSG_STORE, {"5"}, true},
      {"state 4", NETMSG_STORE, {"5", "4"}, false},
      {"state -1", NETMSG_STORE, {"5", "-1"}, false},
      {"state text", NETMSG_STORE, {"5", "x"}, false},
      {"store code text", NETMSG_STORE, {"x"}, false},
  });
}

// A storing request puts the table into the storing stage whatever its seat; only the
// opponent's seat asks for consent.
TEST_F(WndGameOnlineInputTest, StoreRequestSeats) {
  struct SeatCase {
    const char* seat;
    bool asks;
  } cases[] = {{"0", false}, {"3", false}, {"-1", false}, {"x", false}, {"1", false}, {"2", true}};
  for (const SeatCase& c : cases) {
    SCOPED_TRACE(c.seat);
    FreshTable();
    // Marks the end of the log after the table is set up, so the search below sees just what this
    // request caused.
    const size_t sent = m_log.sent.size();
    EXPECT_EQ(Deliver(NETMSG_STORE, {"1", c.seat}), 1);
    EXPECT_EQ(m_screen->GetStoreState(), STORE_STAGE_STORING);
    EXPECT_EQ(boxTexts.size(), c.asks ? 1u : 0u);
    bool answered = false;
    // The driver answers NO, and a storing message must still go out: a refusal is sent too.
    // Requests that open no box send no answer.
    for (size_t i = sent; i < m_log.sent.size(); ++i) answered |= m_log.sent[i]->GetType() == NETMSG_STORE;
    EXPECT_EQ(answered, c.asks);
    // The table is still in the storing stage here, so this also shows that play goes on during
    // storing.
    PlaysOnWithRecordsIntact();
  }
}

TEST_F(WndGameOnlineInputTest, RestoreSeatTexts) {
  // The text lists the seats counted from 1. Naming 2 turns the opponent's presence from 2 to 1,
  // while naming 1, the player's own seat, changes nothing. Empty entries, letters, seats out of
  // range and a number too big for 32 bits are skipped without spoiling the rest, as "1,1,2,,x"
  // shows.
  struct TextCase {
    const char* seats;
    int opponent, own;  // presences after it
  } cases[] = {{"1,1,2,,x", 1, 2}, {"", 2, 2}, {"3,-1,99999999999", 2, 2}, {",,,,,", 2, 2}, {"2,2,2", 1, 2},
               {"1", 2, 2}};
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.seats);
    FreshTable();
    const TableView before = View();
    EXPECT_EQ(Deliver(NETMSG_STORE, {"3", c.seats}), 1);
    EXPECT_EQ(Game()->GetPlayer(1)->GetPresence(), c.opponent);
    EXPECT_EQ(Game()->GetPlayer(0)->GetPresence(), c.own);
    // The view does not include presence, so it must be equal even where the opponent's presence
    // has just changed.
    EXPECT_EQ(View(), before);
    EXPECT_TRUE(boxTexts.empty());
    PlaysOnWithRecordsIntact();
  }
}

// Values that are taken but cut to what the game can hold.
TEST_F(WndGameOnlineInputTest, ReceivedNamesAndFiguresAreCut) {
  FreshTable();
  const std::string longName(300, 'n');
  // An empty name is shown as "?", a long one is cut to 5 characters for the short name and at
  // most 15 for the long one, and "BOT_x" gives the short name "BOT".
  struct NameCase {
    const char* id;
    std::string name;
    std::u16string shortName;
  } names[] = {{"empty", "", u"?"}, {"300 characters", longName, u"nnnnn"}, {"computer", "BOT_x", u"BOT"}};
  for (const NameCase& c : names) {
    SCOPED_TRACE(c.id);
    // The seat has to be emptied first, because a join on a taken seat is refused.
    ASSERT_EQ(Deliver(NETMSG_GAME, {"14", "1"}), 1);
    ASSERT_EQ(Deliver(NETMSG_GAME, {"13", "1", c.name, "100", "0", "1500"}), 1);
    EXPECT_EQ(std::u16string(Game()->GetPlayer(1)->GetShortName()), c.shortName);
    EXPECT_LE(std::u16string(Game()->GetPlayer(1)->GetLongName()).size(), 15u);
    // The same name in a table state seats the opponent alike.
    ASSERT_EQ(Deliver(NETMSG_GAME, {"14", "1"}), 1);
    // Part 19 is the name in seat 1's block, which begins at part 18. The text belongs to the case
    // and outlives the call, so passing its pointer is enough.
    ASSERT_EQ(Deliver(NETMSG_GAME, With(GoodState(), {{19, c.name.c_str()}})), 1);
    EXPECT_EQ(std::u16string(Game()->GetPlayer(1)->GetShortName()), c.shortName);
  }
  // A figure too large is held at INT32_MAX and a fraction is dropped, so 2500.75 gives 2500. A
  // figure below the range does not become the smallest integer: like "nan" and plain text it
  // gives 100.
  struct FigureCase {
    const char* id;
    const char* value;
    int balance;
  } figures[] = {{"huge", "1e300", INT32_MAX}, {"below 32 bits", "-1e12", 100}, {"not a number", "nan", 100},
                 {"text", "lots", 100}, {"in range", "2500.75", 2500}};
  for (const FigureCase& c : figures) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(Deliver(NETMSG_GAME, {"10", "0", c.value, "1500", "0", "0", "0", "0", "0"}), 1);
    // Reads the stored bytes back and decodes them, so the check covers what was saved and not
    // just the value held in memory.
    const StoredRecords stored = Records();
    K7StatsRecord record{};
    ASSERT_TRUE(K7ReadStatsRecord(stored.stats.data(), stored.stats.size(), &record, nullptr));
    EXPECT_EQ(record.balance, c.balance);
    EXPECT_EQ(record.rating, 1500);
  }
}

// The table that notes when the board's checkers are drawn.
class StepRecorder : public WndGameOnline {
 public:
  void UpdateCheckers(int repaint) override {
    if (repaint != 0 && IsFrontmost()) drawnAt.push_back(bg::clock::Now());
    WndGameOnline::UpdateCheckers(repaint);
  }
  std::vector<uint64_t> drawnAt;
};

// Without animations each received step is shown before the pause that follows it.
TEST_F(WndGameOnlineInputTest, EachReceivedStepIsDrawnBeforeItsPause) {
  FreshTable();
  auto* recorder = new StepRecorder();
  // SetGameScreen gives back the screen it replaces, and the caller has to close and free it.
  // DeleteLater puts off the freeing instead of destroying the screen on the spot.
  if (WndCompositor* old = App().SetGameScreen(recorder)) {
    old->Close();
    Lum::DeleteLater(old);
  }
  recorder->Open();
  Pump();
  // Deliver sends to m_screen, so it must point to the new screen before the next message; the old
  // one is already closed.
  m_screen = recorder;
  ASSERT_EQ(Deliver(NETMSG_GAME, GoodState()), 1);
  // The good state draws the board too, and those entries would upset the count of two below.
  recorder->drawnAt.clear();
  const uint64_t arrival = bg::clock::Now();
  ASSERT_EQ(Deliver(NETMSG_GAME, {"5", "3", "1", "2", "7", "5", "0", "0", "0"}), 1);
  EXPECT_EQ(Game()->GetBoard()->GetCheckers(4, kSideOpponent), 2);
  ASSERT_EQ(recorder->drawnAt.size(), 2u);
  EXPECT_EQ(recorder->drawnAt[0], arrival);
  // The step from 7 to 4 is drawn on arrival and the step from 5 to 4 comes 500 later. If the
  // pause came before the drawing, the first entry would already be late.
  EXPECT_EQ(recorder->drawnAt[1], arrival + 500);
}

}  // namespace
