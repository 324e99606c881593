// SqliteClubStore: the club's storage on SQLite (WAL, synchronous=FULL, bound parameters only).
#pragma once

#include <memory>
#include <string>

#include "server/club_store.h"

struct sqlite3;

class SqliteClubStore : public ClubStore {
 public:
  static constexpr int kSchemaVersion = 1;

  ~SqliteClubStore() override;
  // Opens (creating when missing) and migrates the database. Refuses a database that is newer
  // than this server, damaged, or held by another server (a lock file beside it): nullptr, with
  // a message naming the file, and the file untouched.
  static std::unique_ptr<SqliteClubStore> Open(const std::string& path, std::string* error);

  StoreStatus FindAccount(const std::string& name, AccountRecord* out) override;
  StoreStatus CreateAccount(AccountRecord* account) override;
  StoreStatus FindGuest(const std::string& secretHash, AccountRecord* out) override;
  StoreStatus CreateGuest(const std::string& secretHash, AccountRecord* out) override;
  StoreStatus LoadAccount(int64_t id, AccountRecord* out) override;
  StoreStatus BookResult(const ResultRecord& result, const AccountRecord* first, const AccountRecord* second) override;
  StoreStatus SaveStoredGame(StoredGameRecord* game) override;
  StoreStatus FindStoredGame(int64_t account, StoredGameRecord* out) override;
  StoreStatus DeleteStoredGame(int64_t id) override;

  // Tests: the Nth write statement from now on fails (0: none).
  void FailNthWrite(int n) { m_failAt = n; }
  int UserVersion();

 private:
  SqliteClubStore() = default;
  bool Migrate(std::string* error);
  bool Exec(const char* sql);
  bool Begin();
  bool Commit();
  void Rollback();
  bool WriteAllowed();  // counts a write; false when the fault hook fires
  StoreStatus LoadBy(const char* where, const std::string* text, int64_t number, AccountRecord* out);
  bool SaveFigures(const AccountRecord& account);

  sqlite3* m_db = nullptr;
  int m_lockFd = -1;
  std::string m_lockPath;
  int m_failAt = 0;
  bool m_hookFired = false;  // the last commit was failed by the hook
};
