// End-to-end tests of clubserver through the real transport client: logins, lobby, refereed games.
#include "server/testing/club_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "engine/board.h"
#include "engine/opponent.h"
#include "server/club_table.h"

using namespace club_test;

namespace {

// Plays whole sessions against a running server: clients sign in, create and join tables, and play
// games to the end by asking for a snapshot and answering it with a chosen move. Game traffic goes
// out as message kGame, whose first part selects the action. The fixture gives each test its own
// data folder and server, and PlayOut drives one seat from start and turn messages until the
// result arrives. Other tests cut the connection, drop an acknowledgement or restart the server on
// the same folder, then check that the game carries on without a second table, start or result.
constexpr int kGame = 250;

class ClubPlayTest : public ::testing::Test {
 protected:
  // Adds the common flags after the test's own. With registration allowed, a first login under a
  // new name such as "alice" is accepted, so these tests need no account set up. A failed ASSERT
  // in here only leaves this helper.
  void StartServer(std::vector<std::string> flags = {}) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_data = FreshFolder(std::string(info->test_suite_name()) + "." + info->name());
    flags.insert(flags.end(), {"--allow-registration", "1", "--time-scale", "0.05", "--robot-pause", "0", "--log-level", "debug"});
    ASSERT_TRUE(m_server.Start(m_data, flags));
  }
  // Plays the seat's turns from snapshots until the game ends; false on a refusal or a stall.
  bool PlayOut(Player& player, int seat, int maxTurns = 600) {
    for (int turn = 0; turn < maxTurns; ++turn) {
      Received r;
      bool got = player.WaitFor([](const Received& x) { return IsGame(x, 3) || IsGame(x, 2) || IsGame(x, 11); }, &r, 30000);
      if (!got) return false;
      if (IsGame(r, 3)) return true;
      // The two messages carry the seat in different places, part 5 of a start and part 3 of a
      // turn. Seats count from 0 here.
      bool mine = IsGame(r, 2) ? std::atoi(r.Part(5).c_str()) == seat : std::atoi(r.Part(3).c_str()) == seat;
      if (!mine) continue;
      player.Send(kGame, {"1"});
      Received state;
      Snapshot s;
      if (!player.WaitFor([](const Received& x) { return IsGame(x, 1); }, &state) || !ReadSnapshot(state, &s)) return false;
      // Any status but 3 means that there is no move left to make, which counts as a finished
      // game.
      if (s.status != 3) return true;
      player.Send(kGame, ChosenMove(s, seat));
    }
    return false;
  }

  std::string m_data;
  ClubProcess m_server;

 public:
  // Lets the free function PlayFromSnapshot reach the protected PlayOut.
  bool PlayOutPublic(Player& player, int seat) { return PlayOut(player, seat); }
};

// Does not use StartServer, because registration must stay off: "bob" has no account and has to be
// refused rather than created. The account for "alice" is added with the command-line tool before
// the server starts on the same folder.
TEST_F(ClubPlayTest, LoginsByNameAndAsGuest) {
  {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_data = FreshFolder(std::string(info->test_suite_name()) + "." + info->name());
  }
  ASSERT_EQ(ClubProcess::RunTool({"--data", m_data, "account", "add", "alice"}, "secret\n"), 0);
  EXPECT_NE(ClubProcess::RunTool({"--data", m_data, "account", "add", "ALICE"}, "other\n"), 0) << "names are unique ignoring case";
  ASSERT_TRUE(m_server.Start(m_data, {"--time-scale", "0.05", "--login-attempts", "50"}));

  struct Case {
    const char* id;
    const char* name;
    const char* password;
    bool accepted;
  };
  const Case cases[] = {
      {"name and password", "alice", "secret", true},
      {"name in other case", "Alice", "secret", true},
      {"wrong password", "alice", "wrong", false},
      {"unknown name", "bob", "secret", false},
      {"reserved name", "BOT_1", "secret", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Player player(m_server.Port());
    EXPECT_EQ(player.Login(c.name, c.password), c.accepted);
    if (!c.accepted) {
      // A refused login brings exactly one error, and its code is 0.
      EXPECT_EQ(player.Count([](const Received& r) { return r.kind == PACKAGE_ERROR && r.code == 0; }), 1);
    }
  }

  // A guest gets a secret id; coming back with it makes no new guest.
  std::string guestId;
  {
    Player guest(m_server.Port());
    ASSERT_TRUE(guest.Login("", ""));
    // The id comes in the second part of the type 1 answer, which is looked up among all messages
    // received during the login.
    for (const Received& r : guest.All()) {
      if (r.type == 1) guestId = r.Part(1);
    }
    EXPECT_FALSE(guestId.empty());
    EXPECT_LE(guestId.size(), 79u);
  }
  {
    Player guest(m_server.Port());
    ASSERT_TRUE(guest.Login("", guestId));
    for (const Received& r : guest.All()) {
      if (r.type == 1) {
        EXPECT_EQ(r.Part(1), "") << "a returning guest keeps its id";
      }
    }
  }

  // Signing in elsewhere ends the older session with code 4.
  Player first(m_server.Port());
  ASSERT_TRUE(first.Login("alice", "secret"));
  Player second(m_server.Port());
  ASSERT_TRUE(second.Login("alice", "secret"));
  // The first connection is still open at this point, so the error reaches it as a direct result
  // of the second login.
  EXPECT_TRUE(first.WaitError(4));
  EXPECT_EQ(m_server.Stop(), 0);
}

// Creates a table, has the computer take the second seat, plays seat 0 to the end and checks the
// figures in the result message.
TEST_F(ClubPlayTest, GameAgainstTheComputer) {
  StartServer();
  Player alice(m_server.Port());
  ASSERT_TRUE(alice.Login("alice", "pw"));
  alice.Send(3, {"1", "1", "1", "0"});
  Received created;
  ASSERT_TRUE(alice.WaitMessage(3, "1", &created));
  EXPECT_EQ(created.Part(1).substr(0, 2), "1,");
  alice.Send(kGame, {"10", "0", "0", "0", "0"});
  ASSERT_TRUE(alice.WaitVerdict(true));
  alice.Send(5, {"3", "2"});
  Received joined;
  ASSERT_TRUE(alice.WaitFor([](const Received& r) { return IsGame(r, 13); }, &joined));
  // Game messages count seats from 0, so the seat asked for as "2" is reported as "1".
  EXPECT_EQ(joined.Part(1), "1");
  // With start position 0, rfind tests only the beginning of the name, so this means "starts with
  // BOT_".
  EXPECT_EQ(joined.Part(2).rfind("BOT_", 0), 0u);
  ASSERT_TRUE(PlayOut(alice, 0));
  Received result;
  // PlayOut has already waited for the result itself, so either a further wait finds it or exactly
  // one is on record.
  ASSERT_TRUE(alice.WaitFor([](const Received& r) { return IsGame(r, 3); }, &result, 1000) ||
              alice.Count([](const Received& r) { return IsGame(r, 3); }) == 1);
  // Takes the result from the full record, since the wait above may have left it unset.
  for (const Received& r : alice.All()) {
    if (IsGame(r, 3)) result = r;
  }
  EXPECT_EQ(result.Part(2), "1") << "a single game is over";
  EXPECT_EQ(result.Part(3), "1") << "the person's figures follow";
  EXPECT_EQ(result.Part(7), "0") << "the computer's figures do not move";
  // Every move came from ChosenMove on a fresh snapshot, so the server had nothing to refuse.
  EXPECT_EQ(alice.Count([](const Received& r) { return r.kind == PACKAGE_ERROR && r.code == NETERR_MESSAGE_REFUSED; }), 0);
  EXPECT_EQ(m_server.Stop(), 0);
}

// Sets up 30 tables, of which 1 to 10 are full and 11 to 30 have a free seat, and checks the order
// of the list and where it is cut. Eight parts describe a table, and one last part holds the
// number of people signed in.
TEST_F(ClubPlayTest, TheTableListPutsFreeSeatsFirstAndEndsWithAWholeTableInOneEnvelope) {
  StartServer({"--login-attempts", "100"});
  // Thirty guests each create a table (ids 1 to 30); ten more fill tables 1 to 10.
  std::vector<std::unique_ptr<RawClient>> guests;
  auto data = [](unsigned number, const std::string& session, const std::string& body) {
    return "<b44><h44>2<p>" + std::to_string(number) + "</p><p>" + session + "</p></h44>" + body + "</b44>";
  };
  for (int i = 0; i < 40; ++i) {
    guests.push_back(std::make_unique<RawClient>(m_server.Port()));
    std::string session = guests.back()->LoginAsGuest();
    ASSERT_FALSE(session.empty());
    // The first 30 guests create a table; guest 30 then joins table 1 and guest 39 joins table 10.
    std::string body = i < 30 ? "<g44>3<p>1</p><p>1</p><p>1</p><p>0</p></g44>" : "<g44>4<p>1," + std::to_string(i - 29) + "</p><p>2</p></g44>";
    guests.back()->Write(data(1, session, body));
    ASSERT_NE(guests.back()->Read(5000, i < 30 ? "<g44>3<p>1</p>" : "<g44>4<p>1</p>").find("<p>1</p>"), std::string::npos) << i;
  }
  Player lobby(m_server.Port());
  ASSERT_TRUE(lobby.Login("lobby", "pw"));
  lobby.Send(2, {"1|2", "1", "1|2|3|4", "0"});
  Received list;
  ASSERT_TRUE(lobby.WaitFor([](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 2; }, &list));
  ASSERT_EQ((list.parts.size() - 1) % 8, 0u);
  size_t tables = (list.parts.size() - 1) / 8;
  // Estimates the envelope's length: 40 for the frame, and for each part its text plus the 7
  // characters of its <p> and </p>.
  size_t length = 40;
  for (const std::string& part : list.parts) length += part.size() + 7;
  EXPECT_LE(length, 2400u + 7 + list.parts.back().size()) << "the tables fit one envelope";
  // More than 20 means that all open tables are there and at least one full table follows them, so
  // both halves of the order get checked.
  ASSERT_GT(tables, 20u);
  EXPECT_LT(tables, 30u) << "cut at a whole table";
  for (size_t k = 0; k < tables; ++k) {
    // Position 0 expects table 11 and position 19 table 30; the full tables follow, with table 1
    // at position 20.
    int id = k < 20 ? static_cast<int>(k) + 11 : static_cast<int>(k) - 19;
    EXPECT_EQ(list.Part(8 * k), "1," + std::to_string(id)) << "free seats first, each part in id order";
  }
  // The 40 guests and the lobby player itself.
  EXPECT_EQ(list.parts.back(), "41") << "the signed-in count";
  EXPECT_EQ(m_server.Stop(), 0);
}

// Takes two people through the lobby filters, the seating, a double and a whole game for a stake
// of 50. Along the way it tries what the server must refuse: a taken seat, a double before the
// opening move, an illegal move and an answer to one's own double.
TEST_F(ClubPlayTest, RefereedGameBetweenTwoPeopleWithADouble) {
  StartServer();
  Player alice(m_server.Port());
  Player bob(m_server.Port());
  ASSERT_TRUE(alice.Login("alice", "pw"));
  ASSERT_TRUE(bob.Login("bob", "pw"));
  alice.Send(3, {"1", "1", "1", "50"});
  Received created;
  ASSERT_TRUE(alice.WaitMessage(3, "1", &created));
  alice.Send(kGame, {"10", "0", "0", "0", "0"});
  ASSERT_TRUE(alice.WaitVerdict(true));

  // The lobby lists the table for matching filters only.
  struct Filter {
    const char* id;
    std::vector<std::string> parts;
    bool listed;
  };
  // The table was created with 1, 1, 1 and a stake of 50. A list such as "0|2" leaves out its
  // value 1 and hides the table, and the last part is the highest stake wanted: 50 passes under
  // 100 but not under 10.
  const Filter filters[] = {
      {"everything", {"1|2", "1", "1|2|3|4", "100"}, true},
      {"matches only", {"0|2", "1", "1|2|3|4", "100"}, false},
      {"other clocks", {"1|2", "1", "0|2|3|4", "100"}, false},
      {"stake too low", {"1|2", "1", "1|2|3|4", "10"}, false},
  };
  for (const Filter& f : filters) {
    SCOPED_TRACE(f.id);
    bob.Send(2, f.parts);
    Received list;
    ASSERT_TRUE(bob.WaitFor([](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 2; }, &list));
    // Nine parts are one table of eight and the closing count; a single part is the count alone.
    EXPECT_EQ(list.parts.size(), f.listed ? 9u : 1u);
    if (f.listed) {
      EXPECT_EQ(list.Part(0), created.Part(1));
      EXPECT_EQ(list.Part(5), "1,alice");
    }
  }
  // Alice sits in seat 1 as the creator, so bob is turned away there and gets seat 2 below.
  bob.Send(4, {created.Part(1), "1"});
  ASSERT_TRUE(bob.WaitMessage(4, "0")) << "a taken seat";
  bob.Send(4, {created.Part(1), "2"});
  Received joined;
  ASSERT_TRUE(bob.WaitMessage(4, "1", &joined));
  EXPECT_EQ(joined.Part(3), "2");
  bob.Send(kGame, {"10", "0", "0", "0", "0"});
  ASSERT_TRUE(bob.WaitFor([](const Received& r) { return IsGame(r, 13) && r.Part(2) == "alice"; }));
  ASSERT_TRUE(alice.WaitFor([](const Received& r) { return IsGame(r, 13) && r.Part(2) == "bob"; }));
  Received start;
  ASSERT_TRUE(alice.WaitFor([](const Received& r) { return IsGame(r, 2); }, &start));
  // The server decides who opens, so the rest is written for mover and other; seat 0 is alice and
  // seat 1 is bob.
  int first = std::atoi(start.Part(5).c_str());
  Player& mover = first == 0 ? alice : bob;
  Player& other = first == 0 ? bob : alice;

  // A double before the opening move is refused; on the next turn the other side doubles.
  mover.Send(kGame, {"7"});
  ASSERT_TRUE(mover.WaitVerdict(false));
  mover.Send(kGame, {"1"});
  Received state;
  Snapshot s;
  ASSERT_TRUE(mover.WaitFor([](const Received& r) { return IsGame(r, 1); }, &state));
  ASSERT_TRUE(ReadSnapshot(state, &s));
  // An illegal move is refused with a snapshot, and nothing changes.
  mover.Send(kGame, {"5", std::to_string(s.die1), std::to_string(s.die2), "1", "24"});
  // The text after << is built only when the assertion fails, and lists each message received as
  // kind, type, code and first part.
  ASSERT_TRUE(mover.WaitVerdict(false)) << [&] {
    std::string all;
    for (const Received& r : mover.All()) all += std::to_string(r.kind) + ":" + std::to_string(r.type) + ":" + std::to_string(r.code) + ":" + r.Part(0) + " ";
    return all;
  }();
  ASSERT_TRUE(mover.WaitFor([](const Received& r) { return IsGame(r, 1); }));
  // The snapshot taken before the refused move still describes the position, so the move can be
  // chosen from it.
  mover.Send(kGame, ChosenMove(s, first));
  ASSERT_TRUE(other.WaitFor([](const Received& r) { return IsGame(r, 5); }));
  // The opponent first hears of the move (5) and then that it is its own turn (11); only from
  // there may it double.
  ASSERT_TRUE(other.WaitFor([](const Received& r) { return IsGame(r, 11); }));
  // Sent before the doubler asks for its snapshot, which it does only after the double has been
  // answered.
  other.Send(kGame, {"7"});
  ASSERT_TRUE(other.WaitVerdict(true));
  ASSERT_TRUE(mover.WaitFor([](const Received& r) { return IsGame(r, 7); }));
  other.Send(kGame, {"8", "1"});
  ASSERT_TRUE(other.WaitVerdict(false)) << "only the other seat answers";
  mover.Send(kGame, {"8", "1"});
  ASSERT_TRUE(mover.WaitVerdict(true));
  Received taken;
  ASSERT_TRUE(other.WaitFor([](const Received& r) { return IsGame(r, 8); }, &taken));
  EXPECT_EQ(taken.Part(2), "1");
  // The owner is counted from 1, so a mover in seat 0 is reported as "1".
  EXPECT_EQ(taken.Part(4), std::to_string(first + 1)) << "the taker owns the cube";

  // The doubler plays its roll; then both play it out.
  int otherSeat = first == 0 ? 1 : 0;
  other.Send(kGame, {"1"});
  ASSERT_TRUE(other.WaitFor([](const Received& r) { return IsGame(r, 1); }, &state));
  ASSERT_TRUE(ReadSnapshot(state, &s));
  other.Send(kGame, ChosenMove(s, otherSeat));
  ASSERT_TRUE(other.WaitVerdict(true));
  bool aliceDone = false, bobDone = false;
  // Each PlayOut blocks until the other side has moved, so the two seats need a thread each.
  std::thread bobThread([&] { bobDone = PlayOut(bob, 1); });
  aliceDone = PlayOut(alice, 0);
  bobThread.join();
  ASSERT_TRUE(aliceDone);
  ASSERT_TRUE(bobDone);
  Received result;
  for (const Received& r : alice.All()) {
    if (IsGame(r, 3)) result = r;
  }
  EXPECT_EQ(result.Part(2), "1");
  EXPECT_EQ(result.Part(3), "1");
  double aliceBalance = std::atof(result.Part(4).c_str());
  double bobBalance = std::atof(result.Part(8).c_str());
  EXPECT_DOUBLE_EQ(aliceBalance + bobBalance, 1000.0) << "the stake moves from one to the other";
  // With the sum of 1000 this leaves only 550 and 450: the stake of 50 has changed hands once.
  EXPECT_DOUBLE_EQ(std::abs(aliceBalance - bobBalance), 100.0);
  EXPECT_EQ(m_server.Stop(), 0);
}

// Alice plays the computer through a relay; returns once the game has started.
void StartRobotGame(Player& alice) {
  ASSERT_TRUE(alice.Login("alice", "pw"));
  alice.Send(3, {"1", "1", "1", "0"});
  ASSERT_TRUE(alice.WaitMessage(3, "1"));
  alice.Send(kGame, {"10", "0", "0", "0", "0"});
  ASSERT_TRUE(alice.WaitVerdict(true));
  alice.Send(5, {"3", "2"});
  // Returns only after the start message, so the caller can ask for a snapshot at once.
  ASSERT_TRUE(alice.WaitFor([](const Received& r) { return IsGame(r, 2); }, nullptr));
}

// Counts errors of every code, so a lost connection shows up here as well as a refused move.
int Refusals(Player& p) {
  return p.Count([](const Received& r) { return r.kind == PACKAGE_ERROR; });
}

// Plays against the computer through a relay that is cut right after each of alice's first three
// moves. Each turn begins with a new snapshot, so the loop follows the server's view of the game
// and not its own count of moves.
TEST_F(ClubPlayTest, CutConnectionsResumeWithNothingLostOrDoubled) {
  StartServer();
  TcpRelay relay(m_server.Port());
  Player alice(relay.Port());
  StartRobotGame(alice);
  // Cut the connection at alice's moves (before or after they arrive), three times.
  int cuts = 0;
  for (int turn = 0; turn < 600; ++turn) {
    alice.Send(kGame, {"1"});
    Received state;
    Snapshot s;
    ASSERT_TRUE(alice.WaitFor([](const Received& x) { return IsGame(x, 1); }, &state, 30000));
    ASSERT_TRUE(ReadSnapshot(state, &s));
    // Also the way out after a result: the waits below accept message 3, and the next snapshot
    // then shows that play is over.
    if (s.status != 3) break;
    if (s.toMove != 0) {
      ASSERT_TRUE(alice.WaitFor([](const Received& x) { return IsGame(x, 11) || IsGame(x, 3); }, nullptr, 30000));
      continue;
    }
    alice.Send(kGame, ChosenMove(s, 0));
    if (cuts < 3) {
      // Cut straight after the send, so the move may or may not have reached the server; either
      // way the next turn or the result must still come.
      relay.Cut();
      ++cuts;
      ASSERT_TRUE(alice.WaitFor([](const Received& x) { return IsGame(x, 11) || IsGame(x, 3); }, nullptr, 30000)) << "resumed";
    } else {
      ASSERT_TRUE(alice.WaitFor([](const Received& x) { return IsGame(x, 11) || IsGame(x, 3); }, nullptr, 30000));
    }
  }
  EXPECT_EQ(cuts, 3);
  // The first connection and one more for each of the three cuts.
  EXPECT_GE(relay.Connections(), 4);
  EXPECT_EQ(alice.Count([](const Received& r) { return IsGame(r, 3); }), 1) << "one result";
  // A message delivered twice after a resume would raise this count or the one above to 2.
  EXPECT_EQ(alice.Count([](const Received& r) { return IsGame(r, 2); }), 1) << "one start";
  EXPECT_EQ(Refusals(alice), 0) << "no move refused, no connection given up";
  EXPECT_EQ(m_server.Stop(), 0);
}

TEST_F(ClubPlayTest, ALostAcknowledgementIsAnsweredOnce) {
  StartServer();
  TcpRelay relay(m_server.Port());
  Player alice(relay.Port());
  ASSERT_TRUE(alice.Login("alice", "pw"));
  // The server's acknowledgement of the next message is lost: the client sends it again after
  // its acknowledgement time-out, and the server does not create a second table.
  relay.DropFromServer("<h44>5<p>1</p>", 1);
  alice.Send(3, {"1", "1", "1", "0"});
  // The answer to the request is a message of its own and arrives although the acknowledgement was
  // dropped.
  ASSERT_TRUE(alice.WaitMessage(3, "1"));
  // The client looks at its acknowledgements every 30 s and resends one that is 30 s late.
  ASSERT_TRUE(alice.WaitVerdict(true, 75000)) << "the repeat gets a verdict";
  alice.Send(3, {"1", "1", "1", "0"});
  ASSERT_TRUE(alice.WaitMessage(3, "0")) << "still seated at the one table";
  Player bob(m_server.Port());
  ASSERT_TRUE(bob.Login("bob", "pw"));
  bob.Send(2, {"1|2", "1", "1|2|3|4", "100"});
  Received list;
  ASSERT_TRUE(bob.WaitFor([](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 2; }, &list));
  // A second table would make it 17 parts: two tables of eight and the count.
  EXPECT_EQ(list.parts.size(), 9u) << "one table";
  EXPECT_EQ(m_server.Stop(), 0);
}

// Plays the seat's game from its current snapshot to the end.
bool PlayFromSnapshot(ClubPlayTest* test, Player& player, int seat, const Received& state);

// Two people agree to store their game, leave, and take it up again after a server restart.
// Message 123 carries the agreement, with its first part as the step: 1 asks, 2 answers, 3 asks to
// restore and 5 reports the outcome to both. The test then plays the restored game to its result
// and checks that the stored record is gone.
TEST_F(ClubPlayTest, AStoredGameIsRestoredAfterNewLoginsAndPlayedOut) {
  StartServer();
  // Held by pointer, so that both connections can be closed in the middle of the test.
  auto alice = std::make_unique<Player>(m_server.Port());
  auto bob = std::make_unique<Player>(m_server.Port());
  ASSERT_TRUE(alice->Login("alice", "pw"));
  ASSERT_TRUE(bob->Login("bob", "pw"));
  alice->Send(3, {"1", "1", "1", "0"});
  Received created;
  ASSERT_TRUE(alice->WaitMessage(3, "1", &created));
  alice->Send(kGame, {"10", "0", "0", "0", "0"});
  ASSERT_TRUE(alice->WaitVerdict(true));
  bob->Send(4, {created.Part(1), "2"});
  ASSERT_TRUE(bob->WaitMessage(4, "1"));
  bob->Send(kGame, {"10", "0", "0", "0", "0"});
  Received start;
  ASSERT_TRUE(alice->WaitFor([](const Received& r) { return IsGame(r, 2); }, &start));
  int first = std::atoi(start.Part(5).c_str());
  Player* mover = first == 0 ? alice.get() : bob.get();
  Player* other = first == 0 ? bob.get() : alice.get();
  other->Send(123, {"1"});
  ASSERT_TRUE(other->WaitVerdict(false)) << "only on the own turn";
  ASSERT_TRUE(other->WaitMessage(123, "0"));
  mover->Send(123, {"1"});
  ASSERT_TRUE(mover->WaitVerdict(true));
  Received request;
  ASSERT_TRUE(other->WaitMessage(123, "1", &request));
  // Names the asking seat, counted from 1.
  EXPECT_EQ(request.Part(1), std::to_string(first + 1));
  other->Send(123, {"2", "1"});
  ASSERT_TRUE(mover->WaitFor([](const Received& r) { return r.type == 123 && r.Part(0) == "5" && r.Part(1) == "1"; }));
  ASSERT_TRUE(other->WaitFor([](const Received& r) { return r.type == 123 && r.Part(0) == "5" && r.Part(1) == "1"; }));
  // Both sides send their part before the second report, "5" with "2", is awaited on either side.
  mover->Send(323, {"b"});
  other->Send(323, {"b"});
  ASSERT_TRUE(mover->WaitFor([](const Received& r) { return r.type == 123 && r.Part(0) == "5" && r.Part(1) == "2"; }));
  ASSERT_TRUE(other->WaitFor([](const Received& r) { return r.type == 123 && r.Part(0) == "5" && r.Part(1) == "2"; }));
  // Both go away without giving it up; the server stops and starts again in between.
  alice.reset();
  bob.reset();
  EXPECT_EQ(m_server.Stop(), 0);
  // Starts on the same folder, where the stored game and both accounts are kept; registration is
  // not needed any more.
  ASSERT_TRUE(m_server.Start(m_data, {"--time-scale", "0.05", "--robot-pause", "0"}));

  Player alice2(m_server.Port()), bob2(m_server.Port());
  ASSERT_TRUE(alice2.Login("alice", "pw"));
  ASSERT_TRUE(bob2.Login("bob", "pw"));
  Player* players[2] = {&alice2, &bob2};
  for (int seat = 0; seat < 2; ++seat) {
    SCOPED_TRACE(seat);
    players[seat]->Send(22, {"1", "1"});
    Received stored;
    ASSERT_TRUE(players[seat]->WaitMessage(22, "1", &stored));
    EXPECT_EQ(stored.parts.size(), 10u);
    EXPECT_EQ(stored.Part(1), "1,alice,2,bob");
    // Each player is told its own seat, counted from 1, so alice keeps seat 1 and bob seat 2.
    EXPECT_EQ(stored.Part(3), std::to_string(seat + 1));
    EXPECT_EQ(stored.Part(9), "1");
  }
  alice2.Send(kGame, {"1"});
  bob2.Send(kGame, {"1"});
  alice2.Send(123, {"3", "1"});
  bob2.Send(123, {"3", "1"});
  Received states[2];
  for (int seat = 0; seat < 2; ++seat) {
    ASSERT_TRUE(players[seat]->WaitFor([](const Received& r) { return r.type == 123 && r.Part(0) == "5" && r.Part(1) == "3"; }));
    // Keeps each side's snapshot of the restored position, from which the game goes on.
    ASSERT_TRUE(players[seat]->WaitFor([](const Received& r) { return IsGame(r, 1); }, &states[seat]));
  }
  bool done[2] = {false, false};
  std::thread bobThread([&] { done[1] = PlayFromSnapshot(this, bob2, 1, states[1]); });
  done[0] = PlayFromSnapshot(this, alice2, 0, states[0]);
  bobThread.join();
  EXPECT_TRUE(done[0]);
  EXPECT_TRUE(done[1]);
  // Checks that the restored game gave alice one result and no repeat.
  EXPECT_EQ(alice2.Count([](const Received& r) { return IsGame(r, 3); }), 1);
  // The record is gone: a third login finds nothing stored.
  Player alice3(m_server.Port());
  ASSERT_TRUE(alice3.Login("alice", "pw"));
  alice3.Send(22, {"1", "1"});
  ASSERT_TRUE(alice3.WaitMessage(22, "0"));
  EXPECT_EQ(m_server.Stop(), 0);
}

// PlayOut acts on start and turn messages and knows nothing of a snapshot that has already been
// read. The side to move therefore sends its first move from here, and both sides then go on with
// PlayOut. An unreadable snapshot gives false before anything is sent.
bool PlayFromSnapshot(ClubPlayTest* test, Player& player, int seat, const Received& state) {
  Snapshot s;
  if (!ReadSnapshot(state, &s)) return false;
  if (s.toMove == seat) player.Send(kGame, ChosenMove(s, seat));
  return test->PlayOutPublic(player, seat);
}

}  // namespace
