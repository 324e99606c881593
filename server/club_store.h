// ClubStore: the one storage interface of the club (accounts, guests, figures, results, stored games).
#pragma once

#include <cstdint>
#include <string>

// A person of the club: a named account or a guest.
struct AccountRecord {
  int64_t id = 0;
  std::string name;
  std::string secretHash;  // Argon2id string of a password; SHA-256 hex of a guest id
  bool guest = false;
  double balance = 500.0;
  double rating = 1500.0;
  double experience = 0.0;
  int gamesPlayed = 0;
  int gamesWon = 0;
  int matchesPlayed = 0;
  int matchesWon = 0;
};

// One booked result: a single game, a match, or a game given up.
struct ResultRecord {
  int64_t winner = 0;  // account ids; 0 for the computer
  int64_t loser = 0;
  int points = 0;
  int stake = 0;
  bool match = false;
  int64_t storedGame = 0;  // a stored game that this result ends: deleted in the same commit
};

// A game put aside by both players, to be finished later.
struct StoredGameRecord {
  int64_t id = 0;
  int64_t account[2] = {0, 0};  // seat 1 and seat 2
  std::string snapshot;         // the table, as the table writes it
};

enum class StoreStatus { Ok, NotFound, Exists, Failed };

// Every write commits before it returns Ok; Failed means nothing of it was kept. One thread at a
// time (the database worker).
class ClubStore {
 public:
  virtual ~ClubStore() = default;
  // Names compare without regard to case.
  virtual StoreStatus FindAccount(const std::string& name, AccountRecord* out) = 0;
  // Sets the id; Exists when the name is taken.
  virtual StoreStatus CreateAccount(AccountRecord* account) = 0;
  virtual StoreStatus FindGuest(const std::string& secretHash, AccountRecord* out) = 0;
  // A new guest named "GUEST_n" after its number; fills the record.
  virtual StoreStatus CreateGuest(const std::string& secretHash, AccountRecord* out) = 0;
  virtual StoreStatus LoadAccount(int64_t id, AccountRecord* out) = 0;
  // The result and the figures of the people in it (null for the computer), in one commit.
  virtual StoreStatus BookResult(const ResultRecord& result, const AccountRecord* first, const AccountRecord* second) = 0;
  virtual StoreStatus SaveStoredGame(StoredGameRecord* game) = 0;
  // The stored game that the account takes part in.
  virtual StoreStatus FindStoredGame(int64_t account, StoredGameRecord* out) = 0;
  virtual StoreStatus DeleteStoredGame(int64_t id) = 0;
};
