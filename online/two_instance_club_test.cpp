// Two Backgammon programs against the real club server, each driven through its test control
// channel as a player drives it: taps on the screen, the engine choosing the moves from the
// position the program shows.
#include "online/testing/game_instance.h"
#include "server/testing/club_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <thread>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using online_test::GameInstance;
using online_test::AnswerLobbyBox;
using online_test::InLobby;
using online_test::InstanceState;
using online_test::SelfEndingBox;
using online_test::SignInAsGuest;

// Component ids of the screens the tests tap.
constexpr int kLobbyFilter = 7, kLobbyCreate = 9, kLobbyRefresh = 10;
constexpr int kFilterDone = 70, kFilterSingle = 71, kFilterMatch = 72, kFilterStakeLeft = 85, kFilterStakeRight = 86;
constexpr int kCreateDone = 90, kCreateStakeRight = 103;
constexpr int kRow0 = 120, kRowJoin2 = 124;
constexpr int kLobbyPlayNow = 3;
constexpr int kIdOk = 1, kIdYes = 6, kIdNo = 7;
constexpr int kTablePlayBot = 95, kTableMenuButton = 61, kTableMenu = 60;
constexpr int kMenuMainMenu = 5, kMenuLeaveTable = 11, kMenuStore = 13;
constexpr int kMainMenuResume = 2;

// An account as the server's database holds it.
struct Account {
  std::string name;
  double balance = 0, rating = 0;
  int played = 0, won = 0;
};

std::vector<Account> ReadAccounts(const std::string& database) {
  std::vector<Account> accounts;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return accounts;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name, balance, rating, games_played, games_won FROM account ORDER BY id", -1,
                         &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      Account a;
      a.name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      a.balance = sqlite3_column_double(statement, 1);
      a.rating = sqlite3_column_double(statement, 2);
      a.played = sqlite3_column_int(statement, 3);
      a.won = sqlite3_column_int(statement, 4);
      accounts.push_back(a);
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return accounts;
}

bool AtTable(const InstanceState& s) {
  return s.Is("screen", "WndGameOnline");
}

class TwoInstanceClubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bg-club-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_clubData = pattern;
    ASSERT_TRUE(m_club.Start(m_clubData, {"--allow-registration", "1"}));
  }
  void TearDown() override {
    m_club.Stop();
    std::error_code ignored;
    if (HasFailure()) {
      std::fprintf(stderr, "club data kept in %s\n", m_clubData.c_str());
    } else {
      std::filesystem::remove_all(m_clubData, ignored);
    }
  }

  // The table ids the lobby keeps after REFRESH.
  static std::string RefreshedTables(GameInstance& instance) {
    EXPECT_TRUE(instance.TapComponent({kLobbyRefresh}));
    AnswerLobbyBox(instance);
    return instance.State().Get("tables");
  }
  // The filter panel opened, `ids` tapped, DONE (which refreshes the list); the tables kept.
  static std::string Filtered(GameInstance& instance, const std::vector<int>& ids) {
    EXPECT_TRUE(instance.TapComponent({kLobbyFilter}));
    for (int id : ids) EXPECT_TRUE(instance.TapComponent({id})) << id;
    EXPECT_TRUE(instance.TapComponent({kFilterDone}));
    AnswerLobbyBox(instance);
    return instance.State().Get("tables");
  }

  // A table created with the create panel's defaults (single game, normal clock, stake 10);
  // its id once the creator sits at it.
  static int CreateTable(GameInstance& instance) {
    InstanceState state;
    EXPECT_TRUE(instance.TapComponent({kLobbyCreate}));
    EXPECT_TRUE(instance.TapComponent({kCreateDone}));
    EXPECT_TRUE(instance.WaitFor([](const InstanceState& s) { return AtTable(s) && s.Is("top", "WndGameOnline"); },
                                 20000, &state))
        << state.Brief();
    return state.Int("table");
  }
  static bool Playing(const InstanceState& s) { return AtTable(s) && s.Int("status") == 3; }
  // Two guests at one table with the game running: A creates it, B takes it with PLAY NOW.
  static void SeatTwoGuests(GameInstance& a, GameInstance& b) {
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    SignInAsGuest(a);
    SignInAsGuest(b);
    const int table = CreateTable(a);
    ASSERT_GT(table, 0);
    ASSERT_NE(RefreshedTables(b), "");  // PLAY NOW needs a listed table
    ASSERT_TRUE(b.TapComponent({kLobbyPlayNow}));
    InstanceState state;
    ASSERT_TRUE(b.WaitFor(Playing, 20000, &state)) << state.Brief();
    EXPECT_EQ(state.Int("table"), table);
    ASSERT_TRUE(a.WaitFor(Playing, 20000, &state)) << state.Brief();
  }
  // One step of play for the instance when it is its turn: roll, or the engine's move by taps.
  // Boxes are answered as PlayToTheEnd does. False when a move could not be tapped.
  static bool PlayStep(GameInstance& p, const InstanceState& s, int* turns) {
    if (s.Is("top", "K7MessageBox")) {
      if (s.BoxHas("Would you like")) {
        p.AnswerBox(kIdNo);
      } else if (s.BoxHas("doubl")) {
        p.AnswerBox(kIdYes);
      } else if (!SelfEndingBox(s)) {
        p.AnswerBox(kIdOk) || p.AnswerBox(kIdYes);
      }
      return true;
    }
    if (!AtTable(s) || !s.MyTurn()) return true;
    if (s.Int("bstate") == 1) return p.TapComponent({online_test::TableIds{}.roll}) || true;
    if (s.Int("bstate") != 2) return true;
    ++*turns;
    return online_test::PlayChosenMove(p, s);
  }
  // Plays both sides until `until` holds for the state of `watched` (checked before each step)
  // or `limitMs` passed.
  static bool PlayUntil(std::vector<GameInstance*> players, GameInstance& watched,
                        const std::function<bool(const InstanceState&)>& until, int limitMs, int* turns) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
      InstanceState w = watched.State();
      if (!w.valid) return false;
      if (until(w)) return true;
      for (GameInstance* p : players) {
        InstanceState s = p == &watched ? w : p->State();
        if (!s.valid || !PlayStep(*p, s, turns)) return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Both instances play their turns (engine's choice, by taps) until each is back in the lobby;
  // the result box is answered NO. False after `limitMs`.
  static bool PlayToTheEnd(std::vector<GameInstance*> players, int limitMs, int* turns, std::string* why) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    std::vector<bool> done(players.size(), false);
    while (std::chrono::steady_clock::now() < end) {
      bool all = true;
      for (size_t i = 0; i < players.size(); ++i) {
        if (done[i]) continue;
        GameInstance& p = *players[i];
        InstanceState s = p.State();
        if (!s.valid) {
          *why = "no answer from player " + std::to_string(i) + " (" + p.Describe() + ")";
          return false;
        }
        if (InLobby(s)) {
          done[i] = true;
          continue;
        }
        all = false;
        if (!PlayStep(p, s, turns)) {
          *why = "a move could not be tapped: " + s.Brief();
          return false;
        }
      }
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    *why = "time ran out";
    for (GameInstance* p : players) *why += "\n  " + p->State().Brief();
    return false;
  }

  club_test::ClubProcess m_club;
  std::string m_clubData;
};

TEST_F(TwoInstanceClubTest, CreateForAStakeFindFilterJoinAndPlayToTheEnd) {
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  GameInstance b(BACKGAMMON_PATH, "b", m_club.Port());
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  ASSERT_NO_FATAL_FAILURE(SignInAsGuest(a));
  ASSERT_NO_FATAL_FAILURE(SignInAsGuest(b));
  const InstanceState a0 = a.State();
  const InstanceState b0 = b.State();

  // A creates a single game for a stake of 15 (the default 10 and five steps up).
  ASSERT_TRUE(a.TapComponent({kLobbyCreate}));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(a.TapComponent({kCreateStakeRight}));
  a.SavePng("lobby_create_panel", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(a.TapComponent({kCreateDone}));
  InstanceState state;
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return AtTable(s) && s.Is("top", "WndGameOnline"); }, 20000, &state))
      << state.Brief();
  const int table = state.Int("table");
  EXPECT_GT(table, 0);
  EXPECT_EQ(state.Int("stake"), 15);
  a.SavePng("game_waiting", BG_SCREENSHOT_DIR);

  // B sees it, filters it out by type and by stake, and back in.
  const std::string listed = std::to_string(table) + ":1:";
  ASSERT_EQ(RefreshedTables(b).rfind(listed, 0), 0u) << b.State().Get("tables");
  b.SavePng("lobby_one_table", BG_SCREENSHOT_DIR);
  EXPECT_EQ(Filtered(b, {kFilterMatch}), "");
  EXPECT_EQ(Filtered(b, {kFilterMatch, kFilterSingle}).rfind(listed, 0), 0u);
  // The stake filter down from 200 to 14 (a table of 15 is above it), then up to 15.
  ASSERT_TRUE(b.TapComponent({kLobbyFilter}));
  for (int i = 0; i < 186; ++i) ASSERT_TRUE(b.TapComponent({kFilterStakeLeft}));
  b.SavePng("lobby_filter_panel", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(b.TapComponent({kFilterDone}));
  AnswerLobbyBox(b);
  EXPECT_EQ(b.State().Get("filter"), "1|0,1,1|2|3|4,14");
  EXPECT_EQ(b.State().Get("tables"), "");
  EXPECT_EQ(Filtered(b, {kFilterStakeRight}).rfind(listed, 0), 0u);

  // B joins at seat 2 of the first row; both tables fill and the game runs.
  ASSERT_TRUE(b.TapComponent({kRow0, kRowJoin2}));
  ASSERT_TRUE(b.WaitFor([](const InstanceState& s) { return AtTable(s) && s.Int("status") == 3; }, 20000, &state))
      << state.Brief();
  EXPECT_EQ(state.Int("table"), table);
  EXPECT_EQ(state.Int("seat"), 1);
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return AtTable(s) && s.Int("status") == 3; }, 20000, &state))
      << state.Brief();

  const auto started = std::chrono::steady_clock::now();
  int turns = 0;
  std::string why;
  ASSERT_TRUE(PlayToTheEnd({&a, &b}, 240000, &turns, &why)) << why;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "whole game: %d turns in %.1f s\n", turns, seconds);

  // Both balances, ratings and counters changed, in the programs and in the server's accounts.
  const InstanceState a1 = a.State();
  const InstanceState b1 = b.State();
  EXPECT_EQ(a1.Int("played"), a0.Int("played") + 1);
  EXPECT_EQ(b1.Int("played"), b0.Int("played") + 1);
  const int aGain = a1.Int("balance") - a0.Int("balance");
  const int bGain = b1.Int("balance") - b0.Int("balance");
  EXPECT_TRUE((aGain == 15 && bGain == -15) || (aGain == -15 && bGain == 15)) << aGain << " " << bGain;
  EXPECT_NE(a1.Int("rating"), a0.Int("rating"));
  EXPECT_NE(b1.Int("rating"), b0.Int("rating"));
  const std::vector<Account> accounts = ReadAccounts(m_clubData + "/club.sqlite");
  ASSERT_EQ(accounts.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const InstanceState& after = i == 0 ? a1 : b1;
    EXPECT_EQ(accounts[i].played, 1);
    EXPECT_EQ(static_cast<int>(accounts[i].balance), after.Int("balance")) << accounts[i].name;
    EXPECT_EQ(static_cast<int>(accounts[i].rating), after.Int("rating")) << accounts[i].name;
  }
  EXPECT_EQ(accounts[0].won + accounts[1].won, 1);
}

TEST_F(TwoInstanceClubTest, TheComputerOpponentPlayedToTheEnd) {
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  ASSERT_TRUE(a.Start());
  SignInAsGuest(a);
  const InstanceState before = a.State();
  ASSERT_GT(CreateTable(a), 0);
  ASSERT_TRUE(a.TapComponent({kTablePlayBot}));
  InstanceState state;
  ASSERT_TRUE(a.WaitFor(Playing, 20000, &state)) << state.Brief();
  EXPECT_EQ(state.Int("p1kind"), 2) << state.Brief();  // the computer
  const auto started = std::chrono::steady_clock::now();
  int turns = 0;
  std::string why;
  ASSERT_TRUE(PlayToTheEnd({&a}, 240000, &turns, &why)) << why;
  std::fprintf(stderr, "game against the computer: %d turns in %.1f s\n", turns,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  const InstanceState after = a.State();
  EXPECT_EQ(after.Int("played"), before.Int("played") + 1);
  EXPECT_EQ(std::abs(after.Int("balance") - before.Int("balance")), 10);
}

TEST_F(TwoInstanceClubTest, PlayNowLinkCutBrieflyAndMainMenuDuringTheOpponentsTurn) {
  club_test::TcpRelay relay(m_club.Port());
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  GameInstance b(BACKGAMMON_PATH, "b", relay.Port());
  SeatTwoGuests(a, b);
  if (HasFatalFailure()) return;
  int turns = 0;
  // A few turns, then B's link is cut: play goes on after the transport reconnects, no box.
  ASSERT_TRUE(PlayUntil({&a, &b}, a, [&](const InstanceState&) { return turns >= 4; }, 60000, &turns));
  const int connections = relay.Connections();
  relay.Cut();
  const int before = turns;
  ASSERT_TRUE(PlayUntil({&a, &b}, a, [&](const InstanceState&) { return turns >= before + 4; }, 90000, &turns))
      << a.State().Brief() << "\n" << b.State().Brief();
  EXPECT_GT(relay.Connections(), connections);  // B came back through the relay
  EXPECT_TRUE(AtTable(b.State()));
  EXPECT_EQ(b.State().Int("resyncs"), 0);

  // MAIN MENU while B is to move; B moves; RESUME shows the new position.
  ASSERT_TRUE(PlayUntil({&a, &b}, a, [](const InstanceState& s) { return Playing(s) && !s.Is("userturn", "1") && s.Is("busy", "0"); }, 60000, &turns));
  ASSERT_TRUE(a.TapComponent({kTableMenuButton}));
  ASSERT_TRUE(a.TapComponent({kTableMenu, kMenuMainMenu}));
  InstanceState state;
  ASSERT_TRUE(a.WaitScreen("WndMainMenu", 5000, &state)) << state.Brief();
  const std::string shownBefore = state.Get("opponent");
  ASSERT_TRUE(PlayUntil({&b}, a, [&](const InstanceState& s) { return s.Get("opponent") != shownBefore && s.Is("busy", "0"); }, 60000, &turns));
  a.SavePng("main_menu_over_the_table", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(a.TapComponent({kMainMenuResume}));
  ASSERT_TRUE(a.WaitScreen("WndGameOnline", 5000, &state)) << state.Brief();
  EXPECT_NE(state.Get("opponent"), shownBefore);
  a.SavePng("resumed_table", BG_SCREENSHOT_DIR);
}

TEST_F(TwoInstanceClubTest, ServerStoppedShowsTheLostConnectionBoxThenSignInAgainAfterItsRestart) {
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  ASSERT_TRUE(a.Start());
  SignInAsGuest(a);
  ASSERT_GT(CreateTable(a), 0);
  ASSERT_TRUE(a.TapComponent({kTablePlayBot}));
  InstanceState state;
  ASSERT_TRUE(a.WaitFor(Playing, 20000, &state)) << state.Brief();
  int turns = 0;
  ASSERT_TRUE(PlayUntil({&a}, a, [&](const InstanceState&) { return turns >= 2; }, 60000, &turns));

  const int port = m_club.Port();
  m_club.Stop();
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.BoxHas("Connection  lost"); }, 30000, &state))
      << state.Brief();
  a.SavePng("lost_connection_box", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(a.AnswerBox(kIdOk));
  ASSERT_TRUE(a.WaitScreen("WndMainMenu", 10000, &state)) << state.Brief();
  EXPECT_FALSE(state.Has("game"));
  EXPECT_EQ(state.Int("online"), 0);

  ASSERT_TRUE(m_club.Start(m_clubData, {"--allow-registration", "1", "--port", std::to_string(port)}));
  SignInAsGuest(a);
  EXPECT_TRUE(InLobby(a.State()));
}

TEST_F(TwoInstanceClubTest, TheSameAccountSigningInOnAnotherInstance) {
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  GameInstance c(BACKGAMMON_PATH, "c", m_club.Port());
  ASSERT_TRUE(a.Start());
  SignInAsGuest(a);
  ASSERT_EQ(a.Stop(), 0);
  // The other instance has the same data, so the same guest identity.
  std::filesystem::copy(a.Folder() + "/home", c.Folder() + "/home",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(a.Start());
  SignInAsGuest(a);
  ASSERT_TRUE(c.Start());

  // In the lobby: string 10, then the main menu.
  SignInAsGuest(c);
  InstanceState state;
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.BoxHas("signed  in  on  another  device"); }, 20000, &state))
      << state.Brief();
  ASSERT_TRUE(a.AnswerBox(kIdOk));
  ASSERT_TRUE(a.WaitScreen("WndMainMenu", 10000, &state)) << state.Brief();
  EXPECT_EQ(state.Int("online"), 0);

  // At a table: the table's box, then the main menu with no game.
  ASSERT_GT(CreateTable(c), 0);
  SignInAsGuest(a);
  ASSERT_TRUE(c.WaitFor([](const InstanceState& s) { return s.BoxHas("signed  in  on  another  device"); }, 20000, &state))
      << state.Brief();
  c.SavePng("signed_in_elsewhere_at_the_table", BG_SCREENSHOT_DIR);
  ASSERT_TRUE(c.AnswerBox(kIdOk));
  ASSERT_TRUE(c.WaitScreen("WndMainMenu", 10000, &state)) << state.Brief();
  EXPECT_FALSE(state.Has("game"));
  EXPECT_TRUE(InLobby(a.State()));
}

}  // namespace
