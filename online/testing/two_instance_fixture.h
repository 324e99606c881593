// The fixture of the two-instance tests: the real club server on a free loopback port with a
// fresh data folder, and helpers that play Backgammon programs (online/testing/game_instance.h)
// as players do: sign in, create, filter and join tables, play turns chosen by the engine.
#pragma once

#include "online/testing/game_instance.h"
#include "server/testing/club_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace online_test {

// Component ids of the screens the tests tap.
constexpr int kMenuPlayOnline = 8;
constexpr int kLoginGuest = 3, kLoginName = 6, kLoginPassword = 7, kLoginRemember = 9, kLoginNext = 14;
constexpr int kLobbyFilter = 7, kLobbyCreate = 9, kLobbyRefresh = 10;
constexpr int kFilterDone = 70, kFilterSingle = 71, kFilterMatch = 72, kFilterStakeLeft = 85, kFilterStakeRight = 86;
constexpr int kCreateDone = 90, kCreateMatch = 92, kCreatePointsDown = 93, kCreateFast = 99, kCreateStakeRight = 103;
constexpr int kRow0 = 120, kRowJoin2 = 124;
constexpr int kLobbyPlayNow = 3;
constexpr int kIdOk = 1, kIdYes = 6, kIdNo = 7;
constexpr int kTableCube = 15, kTableMoveClock = 91, kTablePlayBot = 95, kTableMenuButton = 61, kTableMenu = 60;
constexpr int kMenuMainMenu = 5, kMenuSettings = 7, kMenuLeaveTable = 11, kMenuStore = 13;
constexpr int kMainMenuResume = 2;

// An account as the server's database holds it.
struct Account {
  std::string name;
  double balance = 0, rating = 0;
  int played = 0, won = 0;
};

inline std::vector<Account> ReadAccounts(const std::string& database) {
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

inline bool AtTable(const InstanceState& s) {
  return s.Is("screen", "WndGameOnline");
}

class TwoInstanceClubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bg-club-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_clubData = pattern;
    PrepareClubData();
    ASSERT_TRUE(m_club.Start(m_clubData, {"--allow-registration", "1"}));
  }
  // What a test puts into the club's data folder before the server starts.
  virtual void PrepareClubData() {}
  void TearDown() override {
    m_club.Stop();
    std::error_code ignored;
    if (HasFailure()) {
      std::fprintf(stderr, "club data kept in %s\n", m_clubData.c_str());
    } else {
      std::filesystem::remove_all(m_clubData, ignored);
    }
  }

  // From the main menu through NEXT with a name and password (typed, REMEMBER ticked) or with
  // what the login screen remembered.
  static void SignInByName(GameInstance& instance, const std::string& name, bool type) {
    InstanceState state;
    ASSERT_TRUE(instance.WaitScreen("WndMainMenu", 20000, &state)) << state.Brief();
    ASSERT_TRUE(instance.TapComponent({kMenuPlayOnline}));
    ASSERT_TRUE(instance.WaitScreen("WndLogin", 10000, &state)) << state.Brief();
    if (type) {
      ASSERT_TRUE(instance.TapComponent({kLoginName}));
      ASSERT_TRUE(instance.Type(name));
      ASSERT_TRUE(instance.TapComponent({kLoginPassword}));
      ASSERT_TRUE(instance.Type("pass-" + name));
      ASSERT_TRUE(instance.TapComponent({kLoginRemember}));
    }
    instance.SavePng("login_" + name + (type ? "_typed" : "_remembered"), BG_SCREENSHOT_DIR);
    ASSERT_TRUE(instance.TapComponent({kLoginNext}));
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
  // Whether a component of the topmost screen is shown.
  static bool Shown(GameInstance& instance, int id) {
    const std::string answer = instance.Request("rect " + std::to_string(id));
    return answer.rfind("ok", 0) == 0 && answer.back() == '1';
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
    if (s.Int("bstate") == 1) return p.TapComponent({TableIds{}.roll}) || true;
    if (s.Int("bstate") != 2) return true;
    ++*turns;
    return PlayChosenMove(p, s);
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

}  // namespace online_test
