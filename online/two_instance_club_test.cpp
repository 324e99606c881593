// Two Backgammon programs against the real club server, each driven through its test control
// channel as a player drives it: taps on the screen, the engine choosing the moves from the
// position the program shows.
#include "online/testing/game_instance.h"
#include "server/testing/club_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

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
constexpr int kIdOk = 1, kIdYes = 6, kIdNo = 7;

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
          *why = "no answer from player " + std::to_string(i);
          return false;
        }
        if (InLobby(s)) {
          done[i] = true;
          continue;
        }
        all = false;
        if (s.Is("top", "K7MessageBox")) {
          if (s.BoxHas("Would you like")) {
            p.AnswerBox(kIdNo);
          } else if (s.BoxHas("doubl")) {
            p.AnswerBox(kIdYes);
          } else if (!SelfEndingBox(s)) {
            p.AnswerBox(kIdOk) || p.AnswerBox(kIdYes);
          }
          continue;
        }
        if (!AtTable(s) || !s.MyTurn()) continue;
        if (s.Int("bstate") == 1) {
          p.TapComponent({online_test::TableIds{}.roll});
        } else if (s.Int("bstate") == 2) {
          if (!online_test::PlayChosenMove(p, s)) {
            *why = "a move could not be tapped: " + s.Brief();
            return false;
          }
          ++*turns;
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

}  // namespace
