// End-to-end tests of clubserver: relays, payloads, clocks, matches and the HTTP connection modes.
#include "server/testing/club_fixture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace club_test;

// Runs the real server as a child process and talks to it over loopback TCP, comparing the exact
// parts of what comes back. A test starts the server in a folder of its own, opens Player clients
// on its port, usually seats two of them at a table, and then alternates sends with waits. The
// waits set the order: a verdict or message is awaited before the next step that depends on it.
// Clients need the port, so the server has to be up before a Player is built. Raw byte exchanges
// and one-shot runs of the program cover what a well-behaved client cannot produce.
extern char** environ;

namespace {

// Message type for play at a table. The first part selects the action: "10" reports presence, "6"
// resigns and "12" asks for another game.
constexpr int kGame = 250;

class ClubRelayTest : public ::testing::Test {
 protected:
  // The folder is named after suite and test, for example "ClubRelayTest.PostModeWorks", so no two
  // tests share a database. A failed ASSERT in this helper returns from the helper only; the
  // calling test carries on.
  void StartServer(std::vector<std::string> flags = {}) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_data = FreshFolder(std::string(info->test_suite_name()) + "." + info->name());
    // Registration must be allowed because the tests log in with names the new database does not
    // know; the first login creates the account.
    flags.insert(flags.end(), {"--allow-registration", "1", "--robot-pause", "0"});
    ASSERT_TRUE(m_server.Start(m_data, flags));
  }
  // Alice creates a table with the settings, bob joins seat 2, both are present; the game starts.
  void SeatBoth(Player& alice, Player& bob, std::vector<std::string> create, Received* start = nullptr) {
    ASSERT_TRUE(alice.Login("alice", "pw"));
    ASSERT_TRUE(bob.Login("bob", "pw"));
    alice.Send(3, create);
    Received created;
    ASSERT_TRUE(alice.WaitMessage(3, "1", &created));
    // Alice reports presence and gets her verdict before bob joins, so the start can only follow
    // bob's own report.
    alice.Send(kGame, {"10", "0", "0", "0", "0"});
    ASSERT_TRUE(alice.WaitVerdict(true));
    // Part 1 of the creation reply identifies the new table, and bob sends it back to join that
    // one.
    bob.Send(4, {created.Part(1), "2"});
    ASSERT_TRUE(bob.WaitMessage(4, "1"));
    bob.Send(kGame, {"10", "0", "0", "0", "0"});
    ASSERT_TRUE(bob.WaitVerdict(true));
    Received started;
    // The start is awaited at alice only. Its part 5 names the seat that moves first, "0" for
    // alice and "1" for bob.
    ASSERT_TRUE(alice.WaitFor([](const Received& r) { return IsGame(r, 2); }, &started));
    if (start != nullptr) *start = started;
  }

  // A member because some tests put files here before the start or point a second server at the
  // same folder.
  std::string m_data;
  ClubProcess m_server;
};

TEST_F(ClubRelayTest, ChatGoesOnceToTheOtherSeatCleaned) {
  StartServer();
  Player alice(m_server.Port()), bob(m_server.Port());
  SeatBoth(alice, bob, {"1", "1", "1", "0"});
  // The name and the text are both wrong on purpose. The name must come back as "alice", and
  // "Hi\x01 <b>there" must lose its control byte and the "<" but keep the ">", giving "Hi
  // b>there".
  alice.Send(6, {"", "1", "0", "Someone else", "Hi\x01 <b>there"});
  ASSERT_TRUE(alice.WaitVerdict(true));
  Received chat;
  ASSERT_TRUE(bob.WaitFor([](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 6; }, &chat));
  EXPECT_EQ(chat.parts, (std::vector<std::string>{"1", "1", "0", "alice", "Hi b>there"})) << "the sender's own name, no tags";
  // Index 12 must be refused and 7 accepted. Each verdict is awaited before the next send, so that
  // it belongs to the right message.
  alice.Send(6, {"", "2", "12"});
  ASSERT_TRUE(alice.WaitVerdict(false)) << "avatar index out of range";
  alice.Send(6, {"", "2", "7"});
  ASSERT_TRUE(alice.WaitVerdict(true));
  ASSERT_TRUE(bob.WaitFor([](const Received& r) { return r.type == 6 && r.Part(1) == "2"; }, &chat));
  EXPECT_EQ(chat.Part(2), "7");
  // Count also includes messages an earlier WaitFor has returned, so bob's total is the chat line
  // plus the avatar.
  EXPECT_EQ(alice.Count([](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 6; }), 0) << "never echoed";
  EXPECT_EQ(bob.Count([](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 6; }), 2) << "each once";
}

// Four bytes, lowest first: 10200 is 0x27D8 and becomes D8 27 00 00. The string is built with its
// length, so zero bytes stay in it.
std::string Le32(uint32_t v) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
  return b;
}

TEST_F(ClubRelayTest, PicturesAndVoiceArriveWholeAndBadPayloadsAreRefused) {
  StartServer();
  Player alice(m_server.Port()), bob(m_server.Port());
  SeatBoth(alice, bob, {"1", "1", "1", "0"});
  // A 68 x 50 picture: 40 + 10200 bytes, in six fragments.
  std::string picture = Le32(0) + Le32(1) + Le32(68) + Le32(0) + Le32(50) + Le32(0) + Le32(10200) + std::string(12, '\0');
  // 68 * 50 pixels of three bytes make the 10200. Steps of 7 run through all 256 byte values,
  // including zero and "<", so a relay that treats the body as text would damage it.
  for (int i = 0; i < 10200; ++i) picture += static_cast<char>(i * 7);
  alice.SendBinary("", picture);
  Received got;
  ASSERT_TRUE(bob.WaitFor([](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 10; }, &got));
  EXPECT_EQ(got.Part(0), "1");
  EXPECT_EQ(got.Part(2), picture);
  // The id appears in the failure trace, since the payloads are unreadable there.
  struct Case {
    const char* id;
    std::string payload;
  };
  // Each payload breaks one rule. The small picture is consistent in itself, 10 * 10 * 3 = 300
  // bytes plus the 12 that end the header, so only its dimensions can be the reason. The first
  // voice announces 10 bytes and carries 20; the second is honest about 17000 but passes 16384.
  const Case bad[] = {
      {"picture of another size", Le32(0) + Le32(1) + Le32(10) + Le32(0) + Le32(10) + Le32(0) + Le32(300) + std::string(312, 'x')},
      {"voice longer than its header says", Le32(0) + Le32(2) + Le32(10) + Le32(0) + std::string(20, 'v')},
      {"voice beyond 16 KiB", Le32(0) + Le32(2) + Le32(17000) + Le32(0) + std::string(17000, 'v')},
      {"unknown kind", Le32(0) + Le32(9) + Le32(0) + Le32(0)},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.id);
    alice.SendBinary("", c.payload);
    // A bad payload is answered with an error package, not a verdict, and alice's connection has
    // to survive it, as the next case uses it again.
    ASSERT_TRUE(alice.WaitFor([](const Received& r) { return r.kind == PACKAGE_ERROR && r.code == NETERR_MESSAGE_REFUSED; }));
  }
  // A valid voice comes last, so by the time bob has it, a bad payload relayed before it would
  // show in the count below.
  std::string voice = Le32(0) + Le32(2) + Le32(3000) + Le32(0) + std::string(3000, 'g');
  alice.SendBinary("", voice);
  ASSERT_TRUE(bob.WaitFor([](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 10; }, &got));
  EXPECT_EQ(got.Part(2), voice);
  EXPECT_EQ(bob.Count([](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 10; }), 2) << "nothing bad relayed";
}

TEST_F(ClubRelayTest, TheMoverWhoseTimeRunsOutForfeits) {
  // Fast clock (15 s and 150 s) scaled down to 30 ms and 300 ms.
  StartServer({"--time-scale", "0.002"});
  Player alice(m_server.Port()), bob(m_server.Port());
  Received start;
  // The "4" in third place is what sets this table apart from the others, which pass "1".
  SeatBoth(alice, bob, {"1", "1", "4", "0"}, &start);
  // Nobody moves in this test, so the seat that starts is the one whose time runs out.
  std::string first = start.Part(5);
  Received clock;
  // Bob must be told which seat's clock is meant, even if it is his own. The ten seconds are only
  // an upper bound for slow machines.
  ASSERT_TRUE(bob.WaitFor([](const Received& r) { return IsGame(r, 15); }, &clock, 10000));
  EXPECT_EQ(clock.Part(1), first);
  Received result;
  ASSERT_TRUE(alice.WaitFor([](const Received& r) { return IsGame(r, 3); }, &result, 10000));
  EXPECT_EQ(result.Part(1), first == "0" ? "1" : "0") << "the other seat wins";
}

TEST_F(ClubRelayTest, AMatchEndsWithAResignationAndStartsOver) {
  StartServer({"--time-scale", "0.05"});
  Player alice(m_server.Port()), bob(m_server.Port());
  Received start;
  SeatBoth(alice, bob, {"2", "3", "1", "20"}, &start);
  int first = std::atoi(start.Part(5).c_str());
  // Which seat starts differs from run to run, so the roles are bound by reference and the test
  // holds for both.
  Player& mover = first == 0 ? alice : bob;
  Player& other = first == 0 ? bob : alice;
  // The mover gives up at once: a resignation at the start counts a backgammon, 3 points of 3.
  mover.Send(kGame, {"6"});
  ASSERT_TRUE(mover.WaitVerdict(true));
  Received result;
  ASSERT_TRUE(other.WaitFor([](const Received& r) { return IsGame(r, 3); }, &result));
  // Seats are 0 and 1, so 1 - first is the opponent: if seat 0 resigns, "1" wins.
  EXPECT_EQ(result.Part(1), std::to_string(1 - first));
  EXPECT_EQ(result.Part(2), "2") << "the match is over";
  EXPECT_EQ(result.Part(3), "1");
  // Both play again: a new match starts at 0:0.
  alice.Send(kGame, {"12"});
  bob.Send(kGame, {"12"});
  Received again;
  ASSERT_TRUE(alice.WaitFor([](const Received& r) { return IsGame(r, 2); }, &again));
  EXPECT_EQ(again.Part(1), "0");
  EXPECT_EQ(again.Part(2), "0");
}

// Plays a login and a lobby round trip through a client in the given mode.
void LoginAndList(int port, int mode) {
  Player carol(port, mode);
  ASSERT_TRUE(carol.Login("carol", "pw"));
  carol.Send(2, {"1|2", "1", "1|2|3|4", "100"});
  ASSERT_TRUE(carol.WaitFor([](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 2; }));
  carol.Send(20, {"1", "1"});
  Received notice;
  ASSERT_TRUE(carol.WaitFor([](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 20; }, &notice));
  EXPECT_EQ(notice.Part(0), "1");
  EXPECT_EQ(notice.Part(2), "Welcome");
  // Checked last, after several exchanges, because a client that had switched modes on the way
  // could still have passed everything above.
  EXPECT_EQ(carol.Mode(), mode) << "no fallback to another mode";
}

TEST_F(ClubRelayTest, PostModeWorks) {
  StartServer({"--notice", "Welcome"});
  LoginAndList(m_server.Port(), 2);
}

TEST_F(ClubRelayTest, TunnelThroughTinyproxyWorks) {
  // A developer without the proxy gets a skipped test, but where CI is "true" its absence is a
  // failure, so the tunnel cannot go untested there unnoticed.
  if (access("/usr/bin/tinyproxy", X_OK) != 0) {
    const char* ci = std::getenv("CI");
    ASSERT_FALSE(ci != nullptr && std::string(ci) == "true") << "tinyproxy is missing (tools/install-deps.sh)";
    GTEST_SKIP() << "tinyproxy is not installed (tools/install-deps.sh)";
  }
  StartServer({"--notice", "Welcome"});
  int proxyPort = FreeLoopbackPort();
  ASSERT_GT(proxyPort, 0);
  std::string config = m_data + "/tinyproxy.conf";
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the proxy reads it. ConnectPort needs the server's real port, which is why the server starts
  // first.
  std::ofstream(config) << "Port " << proxyPort << "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 60\nMaxClients 4\n"
                        << "ConnectPort " << m_server.Port() << "\nLogLevel Error\nPidFile \"" << m_data << "/tinyproxy.pid\"\n";
  std::string configArg = config;
  // The "-d" keeps tinyproxy in the foreground, so the spawned process id is the proxy itself and
  // can be signalled below. The list must end with a null pointer.
  char* argv[] = {const_cast<char*>("tinyproxy"), const_cast<char*>("-d"), const_cast<char*>("-c"), configArg.data(), nullptr};
  pid_t proxy = -1;
  ASSERT_EQ(posix_spawn(&proxy, "/usr/bin/tinyproxy", nullptr, nullptr, argv, environ), 0);
  // Spawning returns before the proxy has opened its port, so a client started right away could be
  // turned down.
  ASSERT_TRUE(WaitListening(proxyPort, 4000)) << "tinyproxy did not start";
  SetProxyPort(proxyPort);
  LoginAndList(m_server.Port(), 1);
  // Reached even if a check inside LoginAndList fails, as that leaves only the helper. Waiting for
  // the process afterwards keeps it from staying behind as a zombie.
  kill(proxy, SIGTERM);
  int status = 0;
  waitpid(proxy, &status, 0);
}

TEST_F(ClubRelayTest, VersionsUpdateAndPicturesFromTheDataFolder) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // StartServer is not used here, because it would empty the folder and start at once, while the
  // update file and the pictures have to be in place first.
  m_data = FreshFolder(std::string(info->test_suite_name()) + "." + info->name());
  std::string update;
  // The period of 251 does not divide the chunk size: the chunks start with bytes 0, 30 and 60, so
  // swapped or repeated chunks would spoil the comparison.
  for (int i = 0; i < 4000; ++i) update += static_cast<char>(i % 251);
  std::ofstream(m_data + "/update.bin", std::ios::binary) << update;
  std::string picture = "BM" + std::string(3000, '\x7f');
  std::filesystem::create_directories(m_data + "/pictures");
  std::ofstream(m_data + "/pictures/face1.bmp", std::ios::binary) << picture;
  // Has the right extension but not the leading "BM", so a check by file name alone would let it
  // through.
  std::ofstream(m_data + "/pictures/notabmp.bmp", std::ios::binary) << "GIF89a";
  ASSERT_TRUE(m_server.Start(m_data, {"--allow-registration", "1", "--latest-version", "40", "--minimum-version", "33",
                                      "--update-file", "update.bin"}));
  Player carol(m_server.Port());
  ASSERT_TRUE(carol.Login("carol", "pw"));
  Received reply;
  // Login has already consumed the reply of type 1, so it is looked up among all the messages
  // received.
  for (const Received& r : carol.All()) {
    if (r.type == 1) reply = r;
  }
  EXPECT_EQ(reply.Part(2), "update.bin");
  EXPECT_EQ(reply.Part(3), "40");
  EXPECT_EQ(reply.Part(4).size(), 64u) << "SHA-256 in hex";
  EXPECT_EQ(reply.Part(5), "4000");
  EXPECT_EQ(reply.Part(6), "33");
  EXPECT_EQ(reply.Part(7), "3") << "chunks of 1536 bytes";
  std::string joined;
  // Chunks count from 1. The 4000 bytes split into 1536, 1536 and 928, so number 4 below is the
  // first that does not exist.
  for (int chunk = 1; chunk <= 3; ++chunk) {
    carol.Send(9, {"1", "update.bin", std::to_string(chunk)});
    Received got;
    ASSERT_TRUE(carol.WaitMessage(9, "2", &got));
    EXPECT_EQ(got.Part(2), std::to_string(chunk));
    joined += got.Part(3);
  }
  EXPECT_EQ(joined, update);
  carol.Send(9, {"1", "update.bin", "4"});
  ASSERT_TRUE(carol.WaitMessage(9, "0")) << "no such chunk";
  carol.Send(9, {"1", "../club.sqlite", "1"});
  ASSERT_TRUE(carol.WaitMessage(9, "0")) << "only the update file";
  carol.Send(8, {"1", "aaaaaaaaaaaaaaaaaaaa", "zzzzzzzzzzzzzzzzzzzzz"});
  Received names;
  ASSERT_TRUE(carol.WaitMessage(8, "2", &names));
  EXPECT_EQ(names.parts, (std::vector<std::string>{"2", "face1"})) << "a file that is no BMP is not offered";
  carol.Send(8, {"3", "face1"});
  Received data;
  ASSERT_TRUE(carol.WaitMessage(8, "4", &data));
  EXPECT_EQ(data.Part(1), "face1");
  EXPECT_EQ(data.Part(3), picture);
  // A path out of the picture folder gets a negative verdict, unlike the refused file requests
  // above, which get message 9 with "0".
  carol.Send(8, {"3", "../update"});
  ASSERT_TRUE(carol.WaitVerdict(false));
}

TEST_F(ClubRelayTest, PlayNowLeavingAndShutdown) {
  StartServer();
  Player alice(m_server.Port()), bob(m_server.Port());
  ASSERT_TRUE(alice.Login("alice", "pw"));
  ASSERT_TRUE(bob.Login("bob", "pw"));
  // With no table open, the request is answered as a failed join, type 4 with "2". The same
  // request succeeds further down, once alice is waiting at hers.
  bob.Send(11, {"1"});
  ASSERT_TRUE(bob.WaitMessage(4, "2")) << "no table to play at";
  alice.Send(3, {"1", "1", "1", "600"});
  ASSERT_TRUE(alice.WaitMessage(3, "0")) << "a stake beyond the balance";
  alice.Send(3, {"1", "1", "1", "10"});
  ASSERT_TRUE(alice.WaitMessage(3, "1"));
  alice.Send(kGame, {"10", "0", "0", "0", "0"});
  ASSERT_TRUE(alice.WaitVerdict(true));
  bob.Send(11, {"1"});
  Received joined;
  ASSERT_TRUE(bob.WaitMessage(4, "1", &joined));
  EXPECT_EQ(joined.Part(3), "2");
  bob.Send(kGame, {"10", "0", "0", "0", "0"});
  ASSERT_TRUE(alice.WaitFor([](const Received& r) { return IsGame(r, 2); }));
  // Leaving a running game loses it: the other hears and wins, with the stake.
  bob.Send(5, {"1"});
  ASSERT_TRUE(bob.WaitVerdict(true));
  ASSERT_TRUE(alice.WaitFor([](const Received& r) { return IsGame(r, 14) && r.Part(1) == "1"; }));
  Received result;
  ASSERT_TRUE(alice.WaitFor([](const Received& r) { return IsGame(r, 3); }, &result));
  EXPECT_EQ(result.Part(1), "0");
  // A balance of 500 plus the stake of 10, which is also why the 600 was refused.
  EXPECT_EQ(result.Part(4), "510.00");
  // Shutdown: every session hears that the server ended the connection.
  EXPECT_EQ(m_server.Stop(), 0);
  // The messages can be read after the process has ended, because the server leaves time for them
  // to go out before it stops its loop.
  EXPECT_TRUE(alice.WaitError(12, 5000));
  EXPECT_TRUE(bob.WaitError(12, 5000));
}

TEST_F(ClubRelayTest, BadFirstBytesCloseTheConnectionAndTheServerGoesOn) {
  StartServer({"--login-attempts", "3"});
  // An empty answer means that the server closes without a word; the two login cases get an error
  // package first.
  struct Case {
    const char* id;
    std::string bytes;
    std::string answer;  // what the server writes before it closes
  };
  const Case cases[] = {
      {"an HTTP GET", "GET / HTTP/1.1\r\n\r\n", ""},
      {"data before the login", "<b44><h44>2<p>1</p><p>x</p></h44><g44>2<p>1</p></g44></b44>", ""},
      {"a tag inside a part", "<b44><h44>1<p>0</p><p></p></h44><g44>1<p>a<x</p></g44></b44>", ""},
      {"a login that is no Base64", "<b44><h44>1<p>0</p><p></p></h44><g44>1<p>!!</p><p></p><p>d</p><p>22</p><p>2</p><p>PPC</p><p>M</p></g44></b44>",
       "<b44><h44>1<p>0</p><p></p></h44><g44>0<p>0</p></g44></b44>"},
      {"an unknown session", "<b44><h44>1<p>3</p><p>nosuchsession</p></h44></b44>",
       "<b44><h44>1<p>0</p><p></p></h44><g44>0<p>2</p></g44></b44>"},
      {"an endless envelope", "<b44>" + std::string(3000, 'x'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Starts as false in each round, so a close seen in one case cannot count for the next.
    bool closed = false;
    EXPECT_EQ(RawExchange(m_server.Port(), c.bytes, 5000, &closed), c.answer);
    EXPECT_TRUE(closed);
  }
  // A keep-alive is echoed and the connection stays.
  bool closed = false;
  // The short wait of 300 ms is enough, since here no close is expected.
  EXPECT_EQ(RawExchange(m_server.Port(), "<b44><g44>12<p>Keep-Alive</p></g44></b44>", 300, &closed),
            "<b44><g44>12<p>Keep-Alive</p></g44></b44>");
  EXPECT_FALSE(closed);
  // Login attempts per name are limited: after three wrong ones the right password is refused too.
  for (int i = 0; i < 3; ++i) {
    // Each attempt uses a new connection that ends with the loop body, so the count has to outlive
    // connections. The expected results are true, false, false: three attempts, registration
    // included.
    Player wrong(m_server.Port());
    EXPECT_EQ(wrong.Login("dave", i == 0 ? "pw" : "bad"), i == 0);  // the first one registers dave
  }
  Player right(m_server.Port());
  EXPECT_FALSE(right.Login("dave", "pw")) << "limited";
  Player other(m_server.Port());
  // This name has not been tried before and registration is open, so nothing about the name itself
  // can explain the refusal.
  EXPECT_FALSE(other.Login("erin", "pw")) << "and the address is limited as well";
}

TEST_F(ClubRelayTest, HelpBadFlagsAndASecondServerOnTheSameDatabase) {
  std::string help;
  // The exit codes differ by cause: 0 for help, 2 for flags that cannot be used, 1 for a start
  // that fails.
  EXPECT_EQ(ClubProcess::RunTool({"--help"}, "", &help), 0);
  EXPECT_NE(help.find("--port"), std::string::npos);
  EXPECT_NE(help.find("--allow-registration"), std::string::npos);
  EXPECT_EQ(ClubProcess::RunTool({"--no-such-setting", "1"}, ""), 2);
  EXPECT_EQ(ClubProcess::RunTool({"--port", "70000"}, ""), 2);
  StartServer();
  // The database is held: a second server stops at once and leaves it alone.
  EXPECT_EQ(ClubProcess::RunTool({"--port", "0", "--data", m_data}, ""), 1);
  Player carol(m_server.Port());
  EXPECT_TRUE(carol.Login("carol", "pw")) << "the first one still serves";
}

}  // namespace
