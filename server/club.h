// Club: the club's duties: sessions, accounts, the lobby, tables, relays and the computer opponent.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server/club_config.h"
#include "server/club_store.h"
#include "server/club_table.h"
#include "server/club_wire.h"
#include "server/session_machine.h"

// What the club needs of the I/O around it. Every Club operation runs on the club strand; the
// io posts callbacks back onto it.
class ClubIo {
 public:
  enum class Pool { Database, Hash, Move };
  virtual ~ClubIo() = default;
  virtual void Write(uint64_t connection, const std::string& text) = 0;
  virtual void Close(uint64_t connection) = 0;  // after the pending writes
  virtual int64_t NowMs() = 0;
  virtual void Post(std::function<void()> job) = 0;  // onto the club strand
  virtual void PostAfter(int64_t ms, std::function<void()> job) = 0;
  // Runs the job on a worker; false when that pool is full.
  virtual bool Submit(Pool pool, std::function<void()> job) = 0;
  // Argon2id of a password, and its check; blocking, called on the hashing workers (and once by
  // the club's constructor).
  virtual bool HashPassword(const std::string& password, std::string* hash) = 0;
  virtual bool VerifyPassword(const std::string& hash, const std::string& password) = 0;
};

class Club : public TableSink {
 public:
  Club(const ClubConfig& config, ClubStore* store, ClubIo* io);
  ~Club() override;

  // A new connection from the address (a proxy counts as one address). False: too many.
  bool OnConnect(uint64_t connection, const std::string& address);
  void OnEnvelope(uint64_t connection, const std::string& text);
  void OnDisconnect(uint64_t connection);
  // Shutdown: every session gets an end of session "12".
  void Shutdown();
  // Periodic: expired sessions and idle connections.
  void Sweep();

  size_t SessionCount() const { return m_sessions.size(); }
  // Reads the data folder's pictures ("pictures/*.bmp") and the update file; false with a
  // message when the update file is set but unusable.
  bool LoadDataFolder(std::string* error);

  // TableSink.
  void Push(ClubTable& table, int seat, const WireMessage& message) override;
  void GameEnded(ClubTable& table, int winner, int points, int continuation, bool book) override;
  void RobotToAct(ClubTable& table) override;
  void StoreTable(ClubTable& table) override;
  void RestoreTable(ClubTable& table) override;

  // Name rules of named accounts: 1 to 20 letters, digits, "_-."; never "BOT_" or "GUEST_".
  static bool ValidAccountName(const std::string& name);
  static bool ValidPassword(const std::string& password);
  // Chat text as relayed: "<" and bytes below 0x20 removed, cut to `limit` characters.
  static std::string CleanText(const std::string& text, size_t limit);

 private:
  struct Session;
  struct Connection {
    uint64_t id = 0;
    std::string address;
    uint64_t session = 0;  // 0 until a login or resume
    bool loginPending = false;
    bool closing = false;  // closed by the club: what it still sent is ignored
    int64_t opened = 0;
    int64_t lastInput = 0;
    int64_t windowStart = 0;  // the input rate's window and the envelopes in it
    int windowCount = 0;
  };
  struct Session {
    uint64_t key = 0;
    SessionMachine machine;
    AccountRecord account;
    uint64_t connection = 0;  // 0 while dropped
    int64_t droppedAt = 0;
    int table = 0;  // 0: none
    int seat = -1;
    std::deque<int64_t> chatTimes;
    std::deque<int64_t> binaryTimes;
    // The binary payload being joined from the session's fragments.
    std::string binaryText;
    int binaryNext = 0;
    int binaryCount = 0;
    Session(uint64_t k, std::string id, size_t maxHeld) : key(k), machine(std::move(id), maxHeld) {}
  };
  struct LoginRequest {
    uint64_t connection = 0;
    std::string address;
    std::string name;
    std::string password;
    bool guest = false;
  };
  struct LoginOutcome {
    bool ok = false;
    bool created = false;
    AccountRecord account;
    std::string guestId;  // given to a new guest
  };

  void HandleFirst(Connection& connection, const Envelope& envelope);
  void StartLogin(Connection& connection, const WireMessage& login);
  void FinishLogin(const LoginRequest& request, const LoginOutcome& outcome);
  void Resume(Connection& connection, const Envelope& envelope);
  void EndSession(uint64_t key, const char* reason, int closeCode);
  void DetachConnection(uint64_t connection);
  bool RateAllowed(std::deque<int64_t>& times, int perMinute);
  bool LoginAllowed(const std::string& name, const std::string& address);

  // Messages of a logged-in session.
  void Dispatch(Session& session, const WireMessage& message);
  void Answer(Session& session, const WireMessage& message);
  void Verdict(Session& session, bool accepted);
  void PushTo(Session& session, const WireMessage& message);
  // A session holding more unacknowledged messages than allowed ends, once the current work is done.
  void EndOverflowing();
  void OnTableList(Session& session, const WireMessage& message);
  void OnTableCreate(Session& session, const WireMessage& message);
  void OnTableJoin(Session& session, const WireMessage& message);
  void OnPlayNow(Session& session);
  void OnTableCommand(Session& session, const WireMessage& message);
  void OnRelay(Session& session, const WireMessage& message);
  void OnBinary(Session& session, const WireMessage& message);
  void OnNotice(Session& session, const WireMessage& message);
  void OnPictures(Session& session, const WireMessage& message);
  void OnUpdate(Session& session, const WireMessage& message);
  void OnGame(Session& session, const WireMessage& message);
  WireMessage JoinReply(const ClubTable& table, int seat) const;
  void SeatSession(Session& session, ClubTable& table, int seat);
  // keepStored: the session ends without giving up a stored game.
  void LeaveTable(Session& session, bool keepStored = false);
  void OnStore(Session& session, const WireMessage& message);
  void OnStoredGameRequest(Session& session, const WireMessage& message);
  void SeatAtStoredGame(uint64_t sessionKey, const StoredGameRecord& record, const AccountRecord accounts[2]);
  ClubTable* FindTable(int id);
  Session* SessionAtSeat(ClubTable& table, int seat);
  void AfterTableChange(int tableId);
  void ScheduleTable(int tableId);
  void RunRobot(int tableId);
  void FlushDeferred();
  void BookingDone(int tableId, int winner, int continuation, bool ok, std::vector<AccountRecord> figures);

  ClubConfig m_config;
  ClubStore* m_store;  // owned by the server; used only on the database worker
  ClubIo* m_io;        // owned by the server; outlives the club
  std::map<uint64_t, Connection> m_connections;
  std::map<uint64_t, std::unique_ptr<Session>> m_sessions;
  std::map<std::string, uint64_t> m_sessionIds;   // session id -> key
  std::map<int64_t, uint64_t> m_accountSessions;  // account id -> key
  std::map<int, std::unique_ptr<ClubTable>> m_tables;
  std::map<int64_t, int> m_storedTables;  // stored game id -> the table that holds it in memory
  std::map<int, uint64_t> m_tableTimers;  // table id -> generation of its pending timer
  std::set<int> m_robotQueued;            // tables whose computer seat is to act
  std::set<int> m_robotBusy;              // tables whose computer decision is being computed
  std::map<std::string, std::deque<int64_t>> m_loginTimes;  // "n:" name or "a:" address
  std::map<std::string, std::string> m_pictures;  // name (without ".bmp") -> file bytes
  std::string m_update;                          // the update file's bytes
  std::string m_updateSha;                       // its SHA-256, hex
  std::string m_dummyHash;  // verified for unknown names, so that they take as long as a wrong password
  uint64_t m_nextSession = 1;
  int m_nextTable = 1;
  uint64_t m_timerGeneration = 0;
  bool m_shuttingDown = false;
  bool m_deferring = false;  // pushes of a table wait until the sender's verdict is out
  std::vector<std::pair<uint64_t, WireMessage>> m_deferred;
  std::set<uint64_t> m_overflowing;  // sessions whose held messages passed the limit
};
