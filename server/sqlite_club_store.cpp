// SqliteClubStore: the club's storage on SQLite.
#include "server/sqlite_club_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "server/club_log.h"

namespace {

// One prepared statement, finalized on scope exit.
class Statement {
 public:
  // A failed prepare leaves m_stmt null. Binding then has no effect and Step returns SQLITE_ERROR,
  // so callers may bind first and check only the step.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
  ~Statement() { sqlite3_finalize(m_stmt); }
  // A copy would finalize the same statement twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool Ok() const { return m_stmt != nullptr; }
  // Parameters count from 1, result columns from 0. SQLITE_TRANSIENT makes SQLite copy the bytes,
  // so the string may change or go away before Step.
  void Bind(int index, const std::string& text) { sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT); }
  void Bind(int index, int64_t value) { sqlite3_bind_int64(m_stmt, index, value); }
  void Bind(int index, double value) { sqlite3_bind_double(m_stmt, index, value); }
  void BindBlob(int index, const std::string& bytes) { sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT); }
  int Step() { return m_stmt != nullptr ? sqlite3_step(m_stmt) : SQLITE_ERROR; }
  int64_t Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
  double Real(int column) const { return sqlite3_column_double(m_stmt, column); }
  std::string Text(int column) const {
    // The text is fetched before its byte count, because fetching may convert the value and change
    // its size. NULL becomes an empty string.
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
  }
  std::string Blob(int column) const {
    // SQLite returns a null pointer for an empty blob as well, which gives an empty string.
    const void* data = sqlite3_column_blob(m_stmt, column);
    return data != nullptr ? std::string(static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
  }

 private:
  sqlite3_stmt* m_stmt = nullptr;
};

// LoadBy reads these columns by position, 0 to 10, so a change in the order here must be made
// there too.
constexpr const char* kAccountColumns =
    "id, name, secret, guest, balance, rating, experience, games_played, games_won, matches_played, matches_won";

// Migrations, index i brings the schema from version i to i + 1.
const char* const kMigrations[] = {
    "CREATE TABLE account ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " secret TEXT NOT NULL,"
    " guest INTEGER NOT NULL DEFAULT 0,"
    " balance REAL NOT NULL DEFAULT 500,"
    " rating REAL NOT NULL DEFAULT 1500,"
    " experience REAL NOT NULL DEFAULT 0,"
    " games_played INTEGER NOT NULL DEFAULT 0,"
    " games_won INTEGER NOT NULL DEFAULT 0,"
    " matches_played INTEGER NOT NULL DEFAULT 0,"
    " matches_won INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX account_secret ON account(secret) WHERE guest = 1;"
    "CREATE TABLE result ("
    " id INTEGER PRIMARY KEY,"
    " winner INTEGER NOT NULL, loser INTEGER NOT NULL,"
    " points INTEGER NOT NULL, stake INTEGER NOT NULL, is_match INTEGER NOT NULL,"
    " booked TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);"
    "CREATE TABLE stored_game ("
    " id INTEGER PRIMARY KEY,"
    " account1 INTEGER NOT NULL, account2 INTEGER NOT NULL,"
    " snapshot BLOB NOT NULL);",
};
// A new migration must raise kSchemaVersion with it. Append entries and leave old ones alone: a
// database already past a step does not run it again.
static_assert(sizeof kMigrations / sizeof kMigrations[0] == SqliteClubStore::kSchemaVersion, "one migration per version");

}  // namespace

// The database is closed before the lock is given up, so the next server does not open it while
// this one still has it open. m_lockFd is set only after the lock was won; a refused Open
// therefore leaves the other server's lock file in place.
SqliteClubStore::~SqliteClubStore() {
  if (m_db != nullptr) {
    sqlite3_close(m_db);
  }
  if (m_lockFd >= 0) {
    unlink(m_lockPath.c_str());
    close(m_lockFd);
  }
}

// The order matters: lock, open, check for damage, compare versions, and only then change settings
// or schema. Every failure fills *error and returns null, and the store's destructor undoes what
// was done so far.
std::unique_ptr<SqliteClubStore> SqliteClubStore::Open(const std::string& path, std::string* error) {
  std::unique_ptr<SqliteClubStore> store(new SqliteClubStore());
  // The lock file: one server per database.
  store->m_lockPath = path + ".lock";
  // The lock belongs to the open file, so a child process that inherited the descriptor would keep
  // it after the server ended. O_CLOEXEC prevents that.
  int fd = ::open(store->m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot create the lock file " + store->m_lockPath + ": " + std::strerror(errno);
    return nullptr;
  }
  // LOCK_NB refuses at once instead of waiting. The system drops the lock when the process ends,
  // so a file left by a crash does not block the next start.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    *error = "the database " + path + " is in use by another server (lock file " + store->m_lockPath + ")";
    return nullptr;
  }
  store->m_lockFd = fd;
  // SQLite usually hands back a handle even when opening fails; it supplies the message here and
  // is closed by the destructor. Only a null handle means out of memory.
  if (sqlite3_open_v2(path.c_str(), &store->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    *error = "cannot open the database " + path + ": " + (store->m_db != nullptr ? sqlite3_errmsg(store->m_db) : "out of memory");
    return nullptr;
  }
  // A lock held by another connection is waited for up to 2000 ms before a call fails as busy.
  sqlite3_busy_timeout(store->m_db, 2000);
  // A damaged file is found before anything writes to it.
  {
    // A healthy file gives the single row "ok"; otherwise the rows describe the damage. The block
    // finalizes the statement before the journal mode is changed, which needs the connection free
    // of open reads.
    Statement check(store->m_db, "PRAGMA quick_check");
    if (!check.Ok() || check.Step() != SQLITE_ROW || check.Text(0) != "ok") {
      *error = "the database " + path + " is damaged";
      return nullptr;
    }
  }
  // A newly created file reports 0, so it runs through all migrations; a failed read gives -1.
  int version = store->UserVersion();
  if (version < 0) {
    *error = "the database " + path + " is damaged";
    return nullptr;
  }
  if (version > kSchemaVersion) {
    *error = "the database " + path + " is newer (version " + std::to_string(version) + ") than this server (version " +
             std::to_string(kSchemaVersion) + ")";
    return nullptr;
  }
  // WAL mode is stored in the file, but the other two settings belong to the connection and must
  // be made at each open. FULL syncs the log at each commit, so a booked result survives a power
  // cut.
  if (!store->Exec("PRAGMA journal_mode=WAL") || !store->Exec("PRAGMA synchronous=FULL") ||
      !store->Exec("PRAGMA foreign_keys=ON")) {
    *error = "cannot set up the database " + path + ": " + sqlite3_errmsg(store->m_db);
    return nullptr;
  }
  std::string detail;
  if (!store->Migrate(&detail)) {
    *error = "cannot migrate the database " + path + ": " + detail;
    return nullptr;
  }
  return store;
}

int SqliteClubStore::UserVersion() {
  Statement statement(m_db, "PRAGMA user_version");
  if (!statement.Ok() || statement.Step() != SQLITE_ROW) return -1;
  return static_cast<int>(statement.Int(0));
}

// Each step and its new version number commit together, so an interrupted migration leaves the old
// version whole and is repeated at the next start. A file at version 0 runs entry 0 and becomes
// version 1; at kSchemaVersion the loop does not run.
bool SqliteClubStore::Migrate(std::string* error) {
  for (int version = UserVersion(); version < kSchemaVersion; ++version) {
    if (!Begin()) {
      *error = sqlite3_errmsg(m_db);
      return false;
    }
    std::string sql = std::string(kMigrations[version]) + "PRAGMA user_version=" + std::to_string(version + 1) + ";";
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK || !Commit()) {
      *error = sqlite3_errmsg(m_db);
      Rollback();
      return false;
    }
  }
  return true;
}

bool SqliteClubStore::Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
// IMMEDIATE takes the write lock at the start, so a conflict shows here and not halfway through
// the work. Transactions do not nest: a second Begin before Commit or Rollback fails.
bool SqliteClubStore::Begin() { return Exec("BEGIN IMMEDIATE"); }
// On false the transaction is still open, and the caller must call Rollback.
bool SqliteClubStore::Commit() {
  if (!WriteAllowed()) {
    return false;
  }
  return Exec("COMMIT");
}
void SqliteClubStore::Rollback() {
  // What failed, said before the rollback replaces the connection's error; a taken name is no fault.
  int code = sqlite3_errcode(m_db);
  // The fault hook leaves no error in SQLite, so it is asked about first; the code would describe
  // an earlier call.
  if (m_hookFired) {
    LogError("database write failed", {{"detail", "failed by the fault hook"}});
  } else if (code != SQLITE_CONSTRAINT) {
    LogError("database write failed", {{"detail", sqlite3_errmsg(m_db)}});
  }
  // Cleared so that the next real failure is not logged as the hook's.
  m_hookFired = false;
  Exec("ROLLBACK");
}

// Counts commits down to one planned failure. With m_failAt 3 two commits pass, the third reaches
// 0 and fails, and later ones pass again because 0 means off.
bool SqliteClubStore::WriteAllowed() {
  if (m_failAt <= 0) return true;
  m_hookFired = --m_failAt == 0;
  return !m_hookFired;
}

// The condition must be fixed text with one ?1; the value is bound, not pasted in. A non-null text
// is bound, otherwise the number. *out is written only when a row was found.
StoreStatus SqliteClubStore::LoadBy(const char* where, const std::string* text, int64_t number, AccountRecord* out) {
  std::string sql = std::string("SELECT ") + kAccountColumns + " FROM account WHERE " + where;
  Statement statement(m_db, sql.c_str());
  if (!statement.Ok()) return StoreStatus::Failed;
  if (text != nullptr) statement.Bind(1, *text);
  else statement.Bind(1, number);
  int rc = statement.Step();
  if (rc == SQLITE_DONE) return StoreStatus::NotFound;
  if (rc != SQLITE_ROW) return StoreStatus::Failed;
  out->id = statement.Int(0);
  out->name = statement.Text(1);
  out->secretHash = statement.Text(2);
  out->guest = statement.Int(3) != 0;
  out->balance = statement.Real(4);
  out->rating = statement.Real(5);
  out->experience = statement.Real(6);
  out->gamesPlayed = static_cast<int>(statement.Int(7));
  out->gamesWon = static_cast<int>(statement.Int(8));
  out->matchesPlayed = static_cast<int>(statement.Int(9));
  out->matchesWon = static_cast<int>(statement.Int(10));
  return StoreStatus::Ok;
}

// The column compares without regard to ASCII case, so "Anna" finds "anna". Guests are left out
// and count as not found.
StoreStatus SqliteClubStore::FindAccount(const std::string& name, AccountRecord* out) {
  return LoadBy("name = ?1 AND guest = 0", &name, 0, out);
}

StoreStatus SqliteClubStore::LoadAccount(int64_t id, AccountRecord* out) { return LoadBy("id = ?1", nullptr, id, out); }

// The lookup is by equality, so the same guest secret must give the same hash each time; a salted
// hash would not be found. The partial index on secret covers just these rows.
StoreStatus SqliteClubStore::FindGuest(const std::string& secretHash, AccountRecord* out) {
  return LoadBy("secret = ?1 AND guest = 1", &secretHash, 0, out);
}

// Only balance and rating come from the record; experience and the counters start at the column
// defaults. The id is set after the commit, so a failed call leaves the record unchanged.
StoreStatus SqliteClubStore::CreateAccount(AccountRecord* account) {
  if (!Begin()) return StoreStatus::Failed;
  Statement insert(m_db, "INSERT INTO account (name, secret, guest, balance, rating) VALUES (?1, ?2, 0, ?3, ?4)");
  insert.Bind(1, account->name);
  insert.Bind(2, account->secretHash);
  insert.Bind(3, account->balance);
  insert.Bind(4, account->rating);
  int rc = insert.Step();
  if (rc != SQLITE_DONE) {
    Rollback();
    // The step's own result is used, since the rollback has replaced the connection's error. A
    // constraint failure here is the UNIQUE name.
    return rc == SQLITE_CONSTRAINT ? StoreStatus::Exists : StoreStatus::Failed;
  }
  // This is the connection's latest insert, so it must be read before another one runs.
  int64_t id = sqlite3_last_insert_rowid(m_db);
  if (!Commit()) {
    Rollback();
    return StoreStatus::Failed;
  }
  account->id = id;
  return StoreStatus::Ok;
}

StoreStatus SqliteClubStore::CreateGuest(const std::string& secretHash, AccountRecord* out) {
  if (!Begin()) return StoreStatus::Failed;
  // The row gets a provisional unique name, then the name of its number.
  Statement insert(m_db, "INSERT INTO account (name, secret, guest) VALUES ('GUEST_?' || ?1, ?1, 1)");
  // One bind fills both uses of ?1, the provisional name and the secret.
  insert.Bind(1, secretHash);
  if (insert.Step() != SQLITE_DONE) {
    Rollback();
    return StoreStatus::Failed;
  }
  int64_t id = sqlite3_last_insert_rowid(m_db);
  // The number exists only after the insert: row 42 becomes GUEST_42. Both statements are in one
  // transaction, so other connections do not see the provisional name.
  std::string name = "GUEST_" + std::to_string(id);
  Statement rename(m_db, "UPDATE account SET name = ?1 WHERE id = ?2");
  rename.Bind(1, name);
  rename.Bind(2, id);
  if (rename.Step() != SQLITE_DONE || !Commit()) {
    Rollback();
    return StoreStatus::Failed;
  }
  *out = AccountRecord{};
  // The row took balance 500 and rating 1500 from the column defaults and is not read back, so the
  // defaults of AccountRecord have to agree with them.
  out->id = id;
  out->name = name;
  out->secretHash = secretHash;
  out->guest = true;
  return StoreStatus::Ok;
}

bool SqliteClubStore::SaveFigures(const AccountRecord& a) {
  Statement update(m_db,
                   "UPDATE account SET balance = ?1, rating = ?2, experience = ?3, games_played = ?4, games_won = ?5,"
                   " matches_played = ?6, matches_won = ?7 WHERE id = ?8");
  update.Bind(1, a.balance);
  update.Bind(2, a.rating);
  update.Bind(3, a.experience);
  // The cast is needed: a plain int converts equally well to int64_t and double, and the call to
  // Bind would be ambiguous.
  update.Bind(4, static_cast<int64_t>(a.gamesPlayed));
  update.Bind(5, static_cast<int64_t>(a.gamesWon));
  update.Bind(6, static_cast<int64_t>(a.matchesPlayed));
  update.Bind(7, static_cast<int64_t>(a.matchesWon));
  update.Bind(8, a.id);
  // An UPDATE that matches no row still ends with SQLITE_DONE; the change count is what catches an
  // unknown id. The caller holds the transaction.
  return update.Step() == SQLITE_DONE && sqlite3_changes(m_db) == 1;
}

// The result, both accounts' figures and the removal of the stored game are saved together or not
// at all. A null account is skipped.
StoreStatus SqliteClubStore::BookResult(const ResultRecord& result, const AccountRecord* first, const AccountRecord* second) {
  if (!Begin()) return StoreStatus::Failed;
  Statement insert(m_db, "INSERT INTO result (winner, loser, points, stake, is_match) VALUES (?1, ?2, ?3, ?4, ?5)");
  insert.Bind(1, result.winner);
  insert.Bind(2, result.loser);
  insert.Bind(3, static_cast<int64_t>(result.points));
  insert.Bind(4, static_cast<int64_t>(result.stake));
  insert.Bind(5, static_cast<int64_t>(result.match ? 1 : 0));
  bool ok = insert.Step() == SQLITE_DONE;
  // After the first failure the later steps are skipped, so SQLite's error is still the one
  // Rollback logs.
  ok = ok && (first == nullptr || SaveFigures(*first));
  ok = ok && (second == nullptr || SaveFigures(*second));
  // 0 means that the result came from no stored game; SQLite numbers rows from 1 by itself.
  if (ok && result.storedGame != 0) {
    Statement remove(m_db, "DELETE FROM stored_game WHERE id = ?1");
    remove.Bind(1, result.storedGame);
    ok = remove.Step() == SQLITE_DONE;
  }
  if (!ok || !Commit()) {
    Rollback();
    return StoreStatus::Failed;
  }
  return StoreStatus::Ok;
}

StoreStatus SqliteClubStore::SaveStoredGame(StoredGameRecord* game) {
  if (!Begin()) return StoreStatus::Failed;
  Statement insert(m_db, "INSERT INTO stored_game (account1, account2, snapshot) VALUES (?1, ?2, ?3)");
  insert.Bind(1, game->account[0]);
  insert.Bind(2, game->account[1]);
  insert.BindBlob(3, game->snapshot);
  if (insert.Step() != SQLITE_DONE) {
    Rollback();
    return StoreStatus::Failed;
  }
  int64_t id = sqlite3_last_insert_rowid(m_db);
  if (!Commit()) {
    Rollback();
    return StoreStatus::Failed;
  }
  // Set only after the commit, so an id in the record means that the game is on disk.
  game->id = id;
  return StoreStatus::Ok;
}

StoreStatus SqliteClubStore::FindStoredGame(int64_t account, StoredGameRecord* out) {
  // One bind covers both seats. The lowest id comes first, so an account with several stored games
  // gets the oldest.
  Statement select(m_db, "SELECT id, account1, account2, snapshot FROM stored_game WHERE account1 = ?1 OR account2 = ?1 ORDER BY id LIMIT 1");
  if (!select.Ok()) return StoreStatus::Failed;
  select.Bind(1, account);
  int rc = select.Step();
  if (rc == SQLITE_DONE) return StoreStatus::NotFound;
  if (rc != SQLITE_ROW) return StoreStatus::Failed;
  out->id = select.Int(0);
  out->account[0] = select.Int(1);
  out->account[1] = select.Int(2);
  out->snapshot = select.Blob(3);
  return StoreStatus::Ok;
}

StoreStatus SqliteClubStore::DeleteStoredGame(int64_t id) {
  if (!Begin()) return StoreStatus::Failed;
  Statement remove(m_db, "DELETE FROM stored_game WHERE id = ?1");
  remove.Bind(1, id);
  // Deleting an id that does not exist also ends with SQLITE_DONE and returns Ok.
  if (remove.Step() != SQLITE_DONE || !Commit()) {
    Rollback();
    return StoreStatus::Failed;
  }
  return StoreStatus::Ok;
}
