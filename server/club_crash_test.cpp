// The club after a crash and on a full disk: a clubserver killed at random moments and started
// again holds exactly what it committed; a server that cannot write refuses, and says so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "engine/player.h"
#include "server/club_table.h"
#include "server/testing/club_fixture.h"
#include "transport/net_codes.h"

using namespace club_test;

namespace {

constexpr int kGame = 250;
constexpr int kStake = 10;

std::string Money(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string Password(const std::string& name) { return "pw-" + name; }

int EnvNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

std::string LastLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string text;
  for (size_t i = lines.size() > 5 ? lines.size() - 5 : 0; i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}

const std::vector<std::string> kServerFlags = {"--allow-registration", "1", "--login-attempts", "100000", "--robot-pause", "0"};

// ---- Reading the database as the dead server left it ------------------------------------------

struct Figures {
  int64_t id = 0;
  std::string secret;
  double balance = 500.0;
  double rating = 1500.0;
  double experience = 0.0;
  int played = 0;
  int won = 0;
};

struct Result {
  int64_t winner = 0, loser = 0;
  int stake = 0;
};

struct StoredRow {
  int64_t id = 0;
  int64_t account[2] = {0, 0};
  std::string snapshot;
};

struct ClubFile {
  std::string integrity;
  std::map<std::string, Figures> accounts;  // by name
  std::vector<Result> results;              // in commit order
  std::vector<StoredRow> stored;
};

// Reads the whole database; the connection neither checkpoints nor removes the WAL, so the next
// server start finds the files as the crash left them.
bool ReadClub(const std::string& path, ClubFile* out) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
  auto rows = [db](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
    int rc = 0;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) row(statement);
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
  };
  auto text = [](sqlite3_stmt* s, int column) {
    const unsigned char* t = sqlite3_column_text(s, column);
    return t != nullptr ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  bool ok = rows("PRAGMA integrity_check", [&](sqlite3_stmt* s) { out->integrity += text(s, 0); });
  ok = ok && rows("SELECT id, name, secret, balance, rating, experience, games_played, games_won FROM account", [&](sqlite3_stmt* s) {
    Figures& f = out->accounts[text(s, 1)];
    f.id = sqlite3_column_int64(s, 0);
    f.secret = text(s, 2);
    f.balance = sqlite3_column_double(s, 3);
    f.rating = sqlite3_column_double(s, 4);
    f.experience = sqlite3_column_double(s, 5);
    f.played = sqlite3_column_int(s, 6);
    f.won = sqlite3_column_int(s, 7);
  });
  ok = ok && rows("SELECT winner, loser, stake FROM result ORDER BY id", [&](sqlite3_stmt* s) {
    out->results.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int(s, 2)});
  });
  ok = ok && rows("SELECT id, account1, account2, snapshot FROM stored_game", [&](sqlite3_stmt* s) {
    StoredRow row;
    row.id = sqlite3_column_int64(s, 0);
    row.account[0] = sqlite3_column_int64(s, 1);
    row.account[1] = sqlite3_column_int64(s, 2);
    const void* blob = sqlite3_column_blob(s, 3);
    row.snapshot.assign(static_cast<const char*>(blob), static_cast<size_t>(sqlite3_column_bytes(s, 3)));
    out->stored.push_back(row);
  });
  sqlite3_close(db);
  return ok;
}

// Every account's figures are those that its booked results give, replayed in commit order with
// the server's rule (single games between people: the loser pays the stake, down to 100 at most).
void ExpectFiguresFollowTheResults(const ClubFile& club) {
  std::map<int64_t, Figures> replay;
  for (const auto& [name, f] : club.accounts) replay[f.id].id = f.id;
  for (const Result& r : club.results) {
    ASSERT_TRUE(replay.count(r.winner) == 1 && replay.count(r.loser) == 1) << "a result of an unknown account";
    Figures& w = replay[r.winner];
    Figures& l = replay[r.loser];
    double paid = std::min<double>(r.stake, std::max(0.0, l.balance - 100.0));
    BGammonPlayer winner, loser;
    winner.SetRating(w.rating);
    winner.SetExperience(w.experience);
    loser.SetRating(l.rating);
    loser.SetExperience(l.experience);
    BGammonPlayer::UpdateRatingsAfterUserLoss(loser, winner, 1);
    w.balance += paid;
    l.balance -= paid;
    w.rating = winner.GetRating();
    l.rating = loser.GetRating();
    w.experience += 1;
    l.experience += 1;
    ++w.played;
    ++w.won;
    ++l.played;
  }
  double total = 0;
  for (const auto& [name, f] : club.accounts) {
    SCOPED_TRACE(name);
    const Figures& want = replay[f.id];
    EXPECT_EQ(f.secret.rfind("$argon2id$", 0), 0u) << "the password hash is whole";
    EXPECT_EQ(f.balance, want.balance);
    EXPECT_EQ(f.rating, want.rating);
    EXPECT_EQ(f.experience, want.experience);
    EXPECT_EQ(f.played, want.played);
    EXPECT_EQ(f.won, want.won);
    total += f.balance;
  }
  EXPECT_EQ(total, 500.0 * static_cast<double>(club.accounts.size())) << "stakes move between people; none is made or lost";
}

// ---- The load ---------------------------------------------------------------------------------

// What a pair of players has sent whose commit it has not seen yet.
enum class Pending { None, Result, Store, Restore, GiveUp, Register };

// A pair of named players that play single games against each other, one thing at a time, so
// that the database tells exactly which of their steps committed.
struct PairLedger {
  std::string name[2];
  size_t results = 0;     // booked results between the two, known committed
  bool stored = false;    // their stored game, known committed
  Pending pending = Pending::None;
  std::map<std::string, std::string> shownBalance;  // the balance each last saw in a booked result
};

struct Registrations {
  std::vector<std::string> confirmed;  // logins that made the account
  std::string pending;                 // the registration under way
};

// One life of the server: drivers announce the moments before a commit; the killer may wait for
// one of them.
class Life {
 public:
  std::atomic<bool> killed{false};

  void Announce(Pending what) {
    std::lock_guard lock(m_mutex);
    if (what == m_wanted) m_seen = true;
    m_changed.notify_all();
  }
  void Want(Pending what) {
    std::lock_guard lock(m_mutex);
    m_wanted = what;
    m_seen = false;
  }
  void WaitWanted(int ms) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_seen; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  Pending m_wanted = Pending::None;
  bool m_seen = false;
};

class Driver {
 public:
  Driver(Life& life, int port, uint32_t seed) : m_life(life), m_port(port), m_rng(seed) {}

 protected:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
  bool Killed() const { return m_life.killed; }
  // Waits for a matching package while the server lives; a stall of a living server fails.
  bool Await(Player& p, const std::function<bool(const Received&)>& match, Received* out = nullptr) {
    for (int waited = 0; waited < 20000; waited += 50) {
      if (p.WaitFor(match, out, 50)) return true;
      if (Killed()) return false;
    }
    ADD_FAILURE() << "the living server gave no answer within 20 s";
    return false;
  }
  // The verdict on the last message: accepted, else a failure while the server lives.
  bool Accepted(Player& p) {
    Received r;
    auto verdict = [](const Received& x) {
      return (x.kind == PACKAGE_INFORMATION && x.code == INFO_MESSAGE_ACCEPTED) || (x.kind == PACKAGE_ERROR && x.code == NETERR_MESSAGE_REFUSED);
    };
    if (!Await(p, verdict, &r)) {
      return false;
    }
    if (r.kind == PACKAGE_ERROR && r.code == NETERR_MESSAGE_REFUSED) {
      ADD_FAILURE() << "a message was refused";
      return false;
    }
    return true;
  }
  std::unique_ptr<Player> LoggedIn(const std::string& name) {
    auto p = std::make_unique<Player>(m_port);
    Received r;
    auto answer = [](const Received& x) { return (x.kind == PACKAGE_MESSAGE && x.type == 1) || x.kind == PACKAGE_ERROR; };
    if (p->StartLogin(name, Password(name)) && Await(*p, answer, &r) && r.kind == PACKAGE_MESSAGE && r.Part(0) == "1") return p;
    if (!Killed()) ADD_FAILURE() << name << " could not log in to the living server";
    return nullptr;
  }

  Life& m_life;
  int m_port;
  std::mt19937 m_rng;
};

static auto Message(int type, const std::string& part0, const std::string& part1 = "") {
  return [type, part0, part1](const Received& r) {
    return r.kind == PACKAGE_MESSAGE && r.type == type && r.Part(0) == part0 && (part1.empty() || r.Part(1) == part1);
  };
}
static auto GameCode(int code) {
  return [code](const Received& r) { return IsGame(r, code); };
}

class PairDriver : public Driver {
 public:
  PairDriver(Life& life, int port, uint32_t seed, PairLedger& ledger, const std::map<std::string, Figures>& committed)
      : Driver(life, port, seed), m_ledger(ledger), m_committed(committed) {}

  void Run() {
    Play();
    // The two clients end at once: each waits a moment for its threads.
    std::thread closing([this] { m_player[0].reset(); });
    m_player[1].reset();
    closing.join();
  }
  void Play() {
    if (!LogInBoth()) return;
    while (!Killed()) {
      bool going = m_ledger.stored ? (Pick(2) == 0 ? Restore() : GiveUp()) : NewGame();
      if (!going) return;
    }
  }

 private:
  bool LogInBoth() {
    for (int i = 0; i < 2; ++i) {
      m_player[i].reset();
      m_player[i] = LoggedIn(m_ledger.name[i]);
      if (!m_player[i]) return false;
    }
    return true;
  }

  // The figures shown at the table are the committed ones.
  bool ExpectCommittedStats(Player& p) {
    bool seen[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
      Received stats;
      auto unseen = [&seen](const Received& r) { return IsGame(r, 10) && (r.Part(1) == "0" || r.Part(1) == "1") && !seen[r.Part(1) == "1"]; };
      if (!Await(p, unseen, &stats)) return false;
      int seat = stats.Part(1) == "1" ? 1 : 0;
      seen[seat] = true;
      auto it = m_committed.find(m_ledger.name[seat]);
      Figures f = it != m_committed.end() ? it->second : Figures{};
      EXPECT_EQ(stats.Part(2), Money(f.balance)) << m_ledger.name[seat];
      EXPECT_EQ(stats.Part(3), Money(f.rating)) << m_ledger.name[seat];
      EXPECT_EQ(stats.Part(5), std::to_string(f.played)) << m_ledger.name[seat];
    }
    return true;
  }

  bool NewGame() {
    Player& a = *m_player[0];
    Player& b = *m_player[1];
    a.Send(3, {"1", "1", "1", std::to_string(kStake)});
    Received created;
    if (!Await(a, Message(3, "1"), &created)) return false;
    a.Send(kGame, {"10", "0", "0", "0", "0"});
    if (!Accepted(a)) return false;
    b.Send(4, {created.Part(1), "2"});
    if (!Await(b, Message(4, "1"))) return false;
    b.Send(kGame, {"10", "0", "0", "0", "0"});
    if (m_checkStats) {
      if (!ExpectCommittedStats(a) || !ExpectCommittedStats(b)) return false;
      m_checkStats = false;
    }
    Received start;
    if (!Await(a, GameCode(2), &start) || !Await(b, GameCode(2))) return false;
    return PlayOn(std::atoi(start.Part(5).c_str()));
  }

  // A few turns, then the game ends by resigning or leaving, or it is stored.
  bool PlayOn(int mover) {
    for (int turns = Pick(4); turns > 0; --turns) {
      Player& m = *m_player[mover];
      m.Send(kGame, {"1"});
      Received state;
      Snapshot s;
      if (!Await(m, GameCode(1), &state)) return false;
      if (!ReadSnapshot(state, &s) || s.status != 3) break;
      m.Send(kGame, ChosenMove(s, mover));
      if (!Accepted(m) || !Await(*m_player[0], GameCode(11)) || !Await(*m_player[1], GameCode(11))) return false;
      mover = 1 - mover;
    }
    switch (Pick(3)) {
      case 0: return EndGame(true);
      case 1: return EndGame(false);
      default: return Store(mover);
    }
  }

  bool EndGame(bool resign) {
    int quitter = Pick(2);
    Player& q = *m_player[quitter];
    Player& other = *m_player[1 - quitter];
    m_ledger.pending = Pending::Result;
    if (resign) {
      q.Send(kGame, {"6"});
    } else {
      q.Send(5, {"1"});
    }
    m_life.Announce(Pending::Result);
    if (!Accepted(q)) return false;
    Received result;
    if (!Await(other, GameCode(3), &result)) return false;
    if (result.Part(3) != "1" || result.Part(7) != "1") {
      ADD_FAILURE() << "a result was not booked";
      return false;
    }
    ++m_ledger.results;
    m_ledger.pending = Pending::None;
    m_checkStats = false;
    m_ledger.shownBalance[m_ledger.name[0]] = result.Part(4);
    m_ledger.shownBalance[m_ledger.name[1]] = result.Part(8);
    // Both away from the table for the next game.
    if (resign) {
      q.Send(5, {"1"});
      if (!Accepted(q)) return false;
    }
    other.Send(5, {"1"});
    return Accepted(other);
  }

  bool Store(int mover) {
    Player& m = *m_player[mover];
    Player& o = *m_player[1 - mover];
    m.Send(123, {"1"});
    if (!Accepted(m) || !Await(o, Message(123, "1"))) return false;
    o.Send(123, {"2", "1"});
    if (!Await(m, Message(123, "5", "1")) || !Await(o, Message(123, "5", "1"))) return false;
    m_ledger.pending = Pending::Store;
    m.Send(323, {"b"});
    o.Send(323, {"b"});
    m_life.Announce(Pending::Store);
    if (!Await(m, Message(123, "5", "2"))) return false;
    m_ledger.stored = true;
    m_ledger.pending = Pending::None;
    if (!Await(o, Message(123, "5", "2"))) return false;
    // Both go away without giving it up, and come back.
    return LogInBoth();
  }

  bool AskStored(Player& p, bool* offered) {
    p.Send(22, {"1", "1"});
    Received answer;
    if (!Await(p, [](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 22; }, &answer)) return false;
    *offered = answer.Part(0) == "1";
    return true;
  }

  bool Restore() {
    for (auto& p : m_player) {
      bool offered = false;
      if (!AskStored(*p, &offered)) return false;
      if (!offered) {
        ADD_FAILURE() << "the committed stored game is not offered";
        return false;
      }
      p->Send(kGame, {"1"});
    }
    m_ledger.pending = Pending::Restore;
    for (auto& p : m_player) p->Send(123, {"3", "1"});
    m_life.Announce(Pending::Restore);
    Received state;
    for (auto& p : m_player) {
      if (!Await(*p, Message(123, "5", "3"))) return false;
    }
    m_ledger.stored = false;
    m_ledger.pending = Pending::None;
    for (auto& p : m_player) {
      if (!Await(*p, GameCode(1), &state)) return false;
    }
    Snapshot s;
    if (!ReadSnapshot(state, &s)) {
      ADD_FAILURE() << "no snapshot of the restored game";
      return false;
    }
    return PlayOn(s.toMove);
  }

  // One player takes the stored game and leaves it: a loss, and the record goes.
  bool GiveUp() {
    int quitter = Pick(2);
    Player& q = *m_player[quitter];
    bool offered = false;
    if (!AskStored(q, &offered)) return false;
    if (!offered) {
      ADD_FAILURE() << "the committed stored game is not offered";
      return false;
    }
    m_ledger.pending = Pending::GiveUp;
    q.Send(5, {"1"});
    m_life.Announce(Pending::GiveUp);
    if (!Accepted(q)) return false;
    // The database works in order: the other's question comes after the booking.
    if (!AskStored(*m_player[1 - quitter], &offered)) return false;
    if (offered) {
      ADD_FAILURE() << "a stored game given up is offered again";
      return false;
    }
    ++m_ledger.results;
    m_ledger.stored = false;
    m_ledger.pending = Pending::None;
    m_checkStats = false;
    m_ledger.shownBalance.clear();
    return true;
  }

  PairLedger& m_ledger;
  const std::map<std::string, Figures>& m_committed;
  std::unique_ptr<Player> m_player[2];
  bool m_checkStats = true;  // until a result of this life changes the figures
};

class RegistrationDriver : public Driver {
 public:
  RegistrationDriver(Life& life, int port, uint32_t seed, Registrations& registrations, int round)
      : Driver(life, port, seed), m_registrations(registrations), m_round(round) {}

  void Run() {
    // An account made before the crash logs in with its password.
    if (!m_registrations.confirmed.empty()) {
      if (!LoggedIn(m_registrations.confirmed[static_cast<size_t>(Pick(static_cast<int>(m_registrations.confirmed.size())))])) return;
    }
    for (int k = 0; !Killed(); ++k) {
      std::string name = "r" + std::to_string(m_round) + "x" + std::to_string(k);
      m_registrations.pending = name;
      m_life.Announce(Pending::Register);
      if (!LoggedIn(name)) return;
      m_registrations.confirmed.push_back(name);
      m_registrations.pending.clear();
    }
  }

 private:
  Registrations& m_registrations;
  int m_round;
};

// Checks the database of a killed server against what the clients saw, and takes its truth
// for the next life.
void CheckAfterCrash(const std::string& path, std::vector<PairLedger>& pairs, Registrations& registrations,
                     std::map<std::string, Figures>* committed) {
  ClubFile club;
  ASSERT_TRUE(ReadClub(path, &club)) << "the database can be read";
  EXPECT_EQ(club.integrity, "ok");
  ExpectFiguresFollowTheResults(club);
  for (const std::string& name : registrations.confirmed) EXPECT_EQ(club.accounts.count(name), 1u) << "registered: " << name;
  if (!registrations.pending.empty() && club.accounts.count(registrations.pending) == 1) {
    registrations.confirmed.push_back(registrations.pending);
  }
  registrations.pending.clear();
  for (const StoredRow& row : club.stored) {
    AccountRecord accounts[2];
    EXPECT_NE(ClubTable::FromSnapshot(1, row.snapshot, accounts, row.id, nullptr, nullptr, 1.0), nullptr) << "a stored game is whole";
  }
  for (PairLedger& pair : pairs) {
    SCOPED_TRACE(pair.name[0]);
    int64_t id[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      auto it = club.accounts.find(pair.name[i]);
      if (it != club.accounts.end()) id[i] = it->second.id;
    }
    size_t results = 0;
    for (const Result& r : club.results) {
      results += (r.winner == id[0] && r.loser == id[1]) || (r.winner == id[1] && r.loser == id[0]) ? 1 : 0;
    }
    size_t stored = 0;
    for (const StoredRow& row : club.stored) stored += row.account[0] == id[0] && row.account[1] == id[1] ? 1 : 0;
    EXPECT_LE(stored, 1u);
    bool booked = results == pair.results + 1;
    switch (pair.pending) {
      case Pending::Result: EXPECT_TRUE(results == pair.results || booked); EXPECT_EQ(stored, pair.stored ? 1u : 0u); break;
      case Pending::GiveUp: EXPECT_TRUE((results == pair.results && stored == 1) || (booked && stored == 0)) << "given up once, whole"; break;
      case Pending::Store:
      case Pending::Restore: EXPECT_EQ(results, pair.results); break;
      default: EXPECT_EQ(results, pair.results); EXPECT_EQ(stored, pair.stored ? 1u : 0u); break;
    }
    if (results == pair.results) {
      // Whatever a client was shown as booked is what the database holds.
      for (const auto& [name, balance] : pair.shownBalance) EXPECT_EQ(Money(club.accounts[name].balance), balance) << name;
    }
    pair.results = results;
    pair.stored = stored == 1;
    pair.pending = Pending::None;
    pair.shownBalance.clear();
  }
  *committed = club.accounts;
}

TEST(ClubCrashTest, KilledAtRandomMomentsTheClubKeepsWhatItCommitted) {
  const uint32_t seed = static_cast<uint32_t>(EnvNumber("CLUB_CRASH_SEED", 25));
  const int rounds = EnvNumber("CLUB_CRASH_ROUNDS", 16);
  std::printf("club crash test: seed %u, %d rounds (CLUB_CRASH_SEED, CLUB_CRASH_ROUNDS)\n", seed, rounds);
  std::mt19937 rng(seed);
  std::string data = FreshFolder("crash");
  std::vector<PairLedger> pairs(3);
  for (size_t i = 0; i < pairs.size(); ++i) {
    pairs[i].name[0] = "pa" + std::to_string(i);
    pairs[i].name[1] = "pb" + std::to_string(i);
  }
  Registrations registrations;
  std::map<std::string, Figures> committed;
  int kills[6] = {0, 0, 0, 0, 0, 0};
  auto begin = std::chrono::steady_clock::now();
  for (int round = 1; round <= rounds && !::testing::Test::HasFatalFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ClubProcess server;
    ASSERT_TRUE(server.Start(data, kServerFlags)) << "the server starts on what the crash left: " << LastLines(data + "/stderr.log");
    Life life;
    // The moment: a random time, or a few microseconds after a commit of a kind was asked for.
    int mode = std::uniform_int_distribution<int>(0, 5)(rng);
    int delayUs = mode == 0 ? std::uniform_int_distribution<int>(50000, 1500000)(rng) : std::uniform_int_distribution<int>(0, 4000)(rng);
    life.Want(static_cast<Pending>(mode));
    std::vector<std::thread> drivers;
    for (PairLedger& pair : pairs) {
      uint32_t driverSeed = static_cast<uint32_t>(rng());
      drivers.emplace_back([&life, &server, &pair, &committed, driverSeed] { PairDriver(life, server.Port(), driverSeed, pair, committed).Run(); });
    }
    uint32_t registrationSeed = static_cast<uint32_t>(rng());
    drivers.emplace_back([&life, &server, &registrations, registrationSeed, round] {
      RegistrationDriver(life, server.Port(), registrationSeed, registrations, round).Run();
    });
    if (mode != 0) life.WaitWanted(5000);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    server.Kill();
    life.killed = true;
    ++kills[mode];
    for (std::thread& t : drivers) t.join();
    CheckAfterCrash(data + "/club.sqlite", pairs, registrations, &committed);
  }
  // A last clean life: the club starts, and every registered account logs in.
  ClubProcess server;
  ASSERT_TRUE(server.Start(data, kServerFlags));
  size_t results = 0;
  for (const PairLedger& pair : pairs) results += pair.results;
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf("club crash test: %d kills (%d at a random time, %d at results, %d at stores, %d at restores, %d at give-ups, "
              "registrations %d), %zu results, %zu accounts, %.1f s\n",
              rounds, kills[0], kills[1], kills[2], kills[3], kills[4], kills[5], results, committed.size(), seconds);
  EXPECT_GT(results, 0u);
  EXPECT_EQ(server.Stop(), 0);
}

// ---- A full disk ------------------------------------------------------------------------------

// Seats both players at a new table with a stake and waits for the start; the seat that moves.
int StartGame(Player& a, Player& b) {
  a.Send(3, {"1", "1", "1", std::to_string(kStake)});
  Received created;
  if (!a.WaitMessage(3, "1", &created)) return -1;
  a.Send(kGame, {"10", "0", "0", "0", "0"});
  b.Send(4, {created.Part(1), "2"});
  if (!b.WaitMessage(4, "1")) return -1;
  b.Send(kGame, {"10", "0", "0", "0", "0"});
  Received start;
  if (!a.WaitFor(GameCode(2), &start) || !b.WaitFor(GameCode(2))) return -1;
  return std::atoi(start.Part(5).c_str());
}

// Both ask to store the game and confirm; the state the club answers with ("2" stored, "0" not).
std::string StoreGame(Player& mover, Player& other) {
  mover.Send(123, {"1"});
  if (!other.WaitMessage(123, "1")) return "no request";
  other.Send(123, {"2", "1"});
  if (!mover.WaitFor(Message(123, "5", "1"))) return "no confirmation asked";
  mover.Send(323, {"b"});
  other.Send(323, {"b"});
  Received answer;
  auto outcome = [](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 123 && r.Part(0) == "5" && r.Part(1) != "1"; };
  if (!mover.WaitFor(outcome, &answer)) return "no answer";
  return answer.Part(1);
}

// Resigns; whether the result came with booked figures for both ("1") or without ("0").
std::string Resign(Player& resigner, Player& other) {
  resigner.Send(kGame, {"6"});
  Received result;
  if (!other.WaitFor(GameCode(3), &result)) return "no result";
  // Each seat: "1" and three figures, or "0".
  return result.Part(3) + (result.Part(3) == "1" ? result.Part(7) : result.Part(4));
}

bool LeaveTable(Player& p) {
  p.Send(5, {"1"});
  return p.WaitVerdict(true);
}

bool Registers(int port, const std::string& name) {
  Player p(port);
  return p.Login(name, Password(name));
}

// The database's files may not grow (a file size limit on the server, as a full disk gives):
// every change is refused with a log line naming it and the client's refusal; nothing is shown
// as done that was not committed; with room again the club commits as before.
TEST(ClubFullDiskTest, NothingIsReportedDoneThatWasNotCommitted) {
  std::string data = FreshFolder("full");
  ClubProcess server;
  ASSERT_TRUE(server.Start(data, kServerFlags));
  Player alice(server.Port()), bob(server.Port());
  ASSERT_TRUE(alice.Login("alice", Password("alice")));
  ASSERT_TRUE(bob.Login("bob", Password("bob")));
  int mover = StartGame(alice, bob);
  ASSERT_GE(mover, 0);
  Player* seat[2] = {&alice, &bob};

  // The write-ahead log only grows while it is this small: a limit at its size stops every commit.
  std::error_code error;
  auto walSize = std::filesystem::file_size(data + "/club.sqlite-wal", error);
  ASSERT_FALSE(error);
  ASSERT_LT(std::filesystem::file_size(data + "/stderr.log") + 8192, walSize) << "the log has room under the limit";
  rlimit full{static_cast<rlim_t>(walSize), RLIM_INFINITY};
  rlimit room{};
  if (prlimit(server.Pid(), RLIMIT_FSIZE, &full, &room) != 0) GTEST_SKIP() << "no file size limit can be set on the server here";

  EXPECT_EQ(StoreGame(*seat[mover], *seat[1 - mover]), "0") << "storing refused: the game goes on";
  EXPECT_EQ(Resign(*seat[mover], *seat[1 - mover]), "00") << "the result is shown without figures";
  EXPECT_FALSE(Registers(server.Port(), "carol")) << "a registration is refused";
  EXPECT_FALSE(Registers(server.Port(), "")) << "a new guest is refused";
  EXPECT_TRUE(server.Running());

  ASSERT_EQ(prlimit(server.Pid(), RLIMIT_FSIZE, &room, nullptr), 0);
  EXPECT_TRUE(Registers(server.Port(), "carol"));
  ASSERT_TRUE(LeaveTable(alice) && LeaveTable(bob));
  mover = StartGame(alice, bob);
  ASSERT_GE(mover, 0);
  EXPECT_EQ(StoreGame(*seat[mover], *seat[1 - mover]), "2");
  alice.Send(123, {"3", "1"});
  bob.Send(123, {"3", "1"});
  ASSERT_TRUE(alice.WaitFor(Message(123, "5", "3")));
  EXPECT_EQ(Resign(*seat[mover], *seat[1 - mover]), "11");
  EXPECT_EQ(server.Stop(), 0);

  // Each refusal has its line in the log, with what the database said.
  std::ifstream in(data + "/stderr.log");
  std::stringstream log;
  log << in.rdbuf();
  for (const char* line : {"\"stored game not committed\"", "\"result not booked: commit failed\"",
                           "\"account not registered: commit failed\"", "\"guest not created: commit failed\"",
                           "\"database write failed\""}) {
    EXPECT_NE(log.str().find(line), std::string::npos) << line;
  }
  ClubFile club;
  ASSERT_TRUE(ReadClub(data + "/club.sqlite", &club));
  EXPECT_EQ(club.integrity, "ok");
  EXPECT_EQ(club.results.size(), 1u) << "only the result after the disk had room";
  EXPECT_EQ(club.stored.size(), 0u);
  EXPECT_EQ(club.accounts.size(), 3u);
  ExpectFiguresFollowTheResults(club);
}

}  // namespace
