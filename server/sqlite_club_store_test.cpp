// Tests of the club's SQLite storage: accounts, results, refusals at start and failed commits.
#include "server/sqlite_club_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/player.h"
#include "server/testing/club_fixture.h"

namespace {

// Runs the SQLite store against real database files and pins down what a caller may rely on:
// generated ids and names, all-or-nothing bookings, refused opens and data that survives a
// restart. Most tests work through the same path: open a store in an emptied folder, write through
// it, then read back with a separate record so that the stored values are compared. The folder
// takes its name from the running test, so tests do not share files, and the helper must be called
// from inside a test body. The last test needs no database and checks the engine's rating
// arithmetic alone.
std::string Folder() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return club_test::FreshFolder(std::string("store.") + info->name());
}

TEST(SqliteClubStore, AccountsAndGuests) {
  std::string error;
  std::string path = Folder() + "/club.sqlite";
  auto store = SqliteClubStore::Open(path, &error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->UserVersion(), SqliteClubStore::kSchemaVersion);
  AccountRecord alice;
  alice.name = "Alice";
  alice.secretHash = "hash";
  ASSERT_EQ(store->CreateAccount(&alice), StoreStatus::Ok);
  AccountRecord clash;
  // Names are unique regardless of case: ALICE collides with the stored Alice, and the lookup of
  // alice below finds the same account.
  clash.name = "ALICE";
  EXPECT_EQ(store->CreateAccount(&clash), StoreStatus::Exists);
  AccountRecord found;
  ASSERT_EQ(store->FindAccount("alice", &found), StoreStatus::Ok);
  EXPECT_EQ(found.id, alice.id);
  EXPECT_DOUBLE_EQ(found.balance, 500.0);
  EXPECT_DOUBLE_EQ(found.rating, 1500.0);
  EXPECT_EQ(store->FindAccount("bob", &found), StoreStatus::NotFound);
  AccountRecord guest;
  ASSERT_EQ(store->CreateGuest("secret-hash", &guest), StoreStatus::Ok);
  // The name of a guest is built from the id the database assigned, so id 7 would give GUEST_7,
  // and the caller supplies only the secret hash.
  EXPECT_EQ(guest.name, "GUEST_" + std::to_string(guest.id));
  AccountRecord back;
  ASSERT_EQ(store->FindGuest("secret-hash", &back), StoreStatus::Ok);
  EXPECT_EQ(back.id, guest.id);
  // A name with SQL in it is only a name.
  AccountRecord odd;
  odd.name = "x'); DROP TABLE account;--";
  ASSERT_EQ(store->CreateAccount(&odd), StoreStatus::Ok);
  // Finding alice again shows that the account table survived the insert above.
  EXPECT_EQ(store->FindAccount("alice", &found), StoreStatus::Ok);
}

TEST(SqliteClubStore, FailedCommitsKeepNothing) {
  std::string error;
  std::string path = Folder() + "/club.sqlite";
  auto store = SqliteClubStore::Open(path, &error);
  ASSERT_TRUE(store) << error;
  AccountRecord a, b;
  a.name = "a";
  b.name = "b";
  ASSERT_EQ(store->CreateAccount(&a), StoreStatus::Ok);
  ASSERT_EQ(store->CreateAccount(&b), StoreStatus::Ok);
  // The result of a stored game given up: its record goes in the same commit.
  StoredGameRecord stored;
  // The ids exist only because CreateAccount wrote them into a and b. SaveStoredGame does the same
  // for stored.id, which the booking below passes on.
  stored.account[0] = a.id;
  stored.account[1] = b.id;
  stored.snapshot = "snapshot";
  ASSERT_EQ(store->SaveStoredGame(&stored), StoreStatus::Ok);
  // Raise N until a booking goes through; every failure leaves the figures and the record as they were.
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    // Fresh copies on each pass keep the figures of a failed booking out of the next attempt.
    AccountRecord winner = a, loser = b;
    winner.balance = 600;
    loser.balance = 400;
    store->FailNthWrite(n);
    ResultRecord result{a.id, b.id, 1, 100, false, stored.id};
    StoreStatus status = store->BookResult(result, &winner, &loser);
    // Disarms the hook before the checks, so a count not yet used up cannot carry over into a
    // later write.
    store->FailNthWrite(0);
    AccountRecord check;
    ASSERT_EQ(store->LoadAccount(a.id, &check), StoreStatus::Ok);
    StoredGameRecord left;
    if (status == StoreStatus::Ok) {
      EXPECT_DOUBLE_EQ(check.balance, 600.0);
      EXPECT_EQ(store->FindStoredGame(a.id, &left), StoreStatus::NotFound);
      break;
    }
    EXPECT_EQ(status, StoreStatus::Failed);
    EXPECT_DOUBLE_EQ(check.balance, 500.0);
    // The stored game must still be there after a failure, because the next pass books against the
    // same stored.id.
    EXPECT_EQ(store->FindStoredGame(a.id, &left), StoreStatus::Ok);
  }
}

TEST(SqliteClubStore, RefusesNewerDamagedAndLockedDatabases) {
  std::string folder = Folder();
  std::string error;
  {
    std::string path = folder + "/newer.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Any version above kSchemaVersion counts as newer; 99 against 1 leaves ample room. The raw
    // connection is closed before the store opens the file.
    sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_FALSE(SqliteClubStore::Open(path, &error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << "the message names the file";
  }
  {
    std::string path = folder + "/damaged.sqlite";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its size is taken. A page of x characters lacks the header every SQLite database
    // starts with.
    std::ofstream(path) << std::string(4096, 'x');
    auto before = std::filesystem::file_size(path);
    EXPECT_FALSE(SqliteClubStore::Open(path, &error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    EXPECT_EQ(std::filesystem::file_size(path), before) << "left untouched";
  }
  {
    std::string path = folder + "/locked.sqlite";
    // The first store stays alive to the end of the block, so its lock is still held when the
    // second Open runs.
    auto first = SqliteClubStore::Open(path, &error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(SqliteClubStore::Open(path, &error));
    EXPECT_NE(error.find("another server"), std::string::npos) << error;
  }
}

TEST(SqliteClubStore, MigratesAnEmptyDatabaseOnce) {
  std::string path = Folder() + "/club.sqlite";
  std::string error;
  {
    // The inner scope destroys this store before the path is opened again; otherwise the second
    // Open would be refused as locked.
    auto store = SqliteClubStore::Open(path, &error);
    ASSERT_TRUE(store) << error;
    AccountRecord a;
    a.name = "kept";
    ASSERT_EQ(store->CreateAccount(&a), StoreStatus::Ok);
  }
  auto again = SqliteClubStore::Open(path, &error);
  ASSERT_TRUE(again) << error;
  AccountRecord a;
  EXPECT_EQ(again->FindAccount("kept", &a), StoreStatus::Ok) << "a second start keeps the data";
}

// The rating rule the club books with (the engine's), on its own figures.
TEST(ClubRating, FollowsTheRule) {
  struct Case {
    const char* id;
    double loser, winner, loserExperience, winnerExperience;
    int length;
    // The expected changes list the winner first, while the inputs above list the loser first.
    // They are separate columns because the two need not be equal: a gap of 400 points gives 7.74
    // to the winner and takes 12.26 from the loser.
    double winnerGain, loserLoss;
  };
  const Case cases[] = {
      {"equal ratings", 1500, 1500, 0, 0, 1, 10.0, 10.0},
      {"1500 loses to 1900", 1500, 1900, 0, 0, 1, 7.74, 12.26},
      {"1900 loses to 1500", 1900, 1500, 0, 0, 1, 7.74, 12.26},
      {"experienced players", 1500, 1500, 400, 250, 1, 5.0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    BGammonPlayer loser, winner;
    loser.SetRating(c.loser);
    loser.SetExperience(c.loserExperience);
    winner.SetRating(c.winner);
    winner.SetExperience(c.winnerExperience);
    // The losing player is the first argument, and both objects are changed in place.
    BGammonPlayer::UpdateRatingsAfterUserLoss(loser, winner, c.length);
    // Both differences are arranged to come out positive, and the tolerance covers table figures
    // rounded to two decimals.
    EXPECT_NEAR(winner.GetRating() - c.winner, c.winnerGain, 0.01);
    EXPECT_NEAR(c.loser - loser.GetRating(), c.loserLoss, 0.01);
  }
}

}  // namespace
