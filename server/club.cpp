// Club: the club's duties: sessions, accounts, the lobby, tables, relays and the computer opponent.
#include "server/club.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/opponent.h"
#include "engine/player.h"
#include "server/club_log.h"
#include "transport/net_codes.h"
#include "transport/wire_format.h"

namespace {

// Carries client envelopes from a connection through its session's machine to a handler by message
// type, and sends the answers back through that same machine. Connections, sessions and tables
// live in maps keyed by number, and the code that changes them runs on one strand. Database,
// hashing and move work goes to worker pools with copies of what it needs; the result is posted
// back, and the code there looks its connection, session or table up again, because it may be gone
// by then. Tables call back into the club to push messages, book results, store games and ask for
// the computer player. After most table changes the queued robots are run and the table's timer is
// set anew.
enum ClubType {
  kLogin = 1,
  kTableList = 2,
  kTableCreate = 3,
  kTableJoin = 4,
  kTableCommand = 5,
  kRelay = 6,
  kVerdict = 7,
  kPictures = 8,
  kUpdate = 9,
  kBinary = 10,
  kPlayNow = 11,
  kNotice = 20,
  kStoredGame = 22,
  kStore = 123,
  kGame = 250,
  kStoreConfirm = 323,
};

constexpr int kCloseLoginFailed = 0;
constexpr int kCloseConnectionLost = 2;
constexpr int kCloseSignedInElsewhere = 4;
constexpr int kCloseServerEnded = 12;
constexpr size_t kMaxListBody = 2400;  // a table list stays inside one envelope
// An id made here is 24 random bytes in hex, so 48 characters, and fits.
constexpr size_t kMaxGuestId = 79;
constexpr size_t kFragmentChars = 2048;
// Twelve pieces of 2048 characters carry 24576. The largest payload accepted, 16 bytes and
// kMaxVoice more, is 21868 characters in Base64 and takes 11 pieces.
constexpr int kMaxBinaryFragments = 12;
// 68 x 50 pixels of 3 bytes are 10200 bytes; with the 40 bytes before them the payload is 10240.
constexpr size_t kAvatarPayload = 40 + 68 * 50 * 3;
constexpr size_t kMaxVoice = 16 * 1024;
// A multiple of 3, so a full chunk turns into Base64 without padding: 1536 / 3 * 4 = 2048
// characters, the same length as kFragmentChars.
constexpr size_t kUpdateChunk = 1536;
constexpr size_t kMaxPicture = 64 * 1024;
constexpr size_t kMaxPictures = 500;
constexpr size_t kMaxUpdate = 64 * 1024 * 1024;

// Dots and slashes are outside the accepted set, so a name that passes cannot hold a path or an
// extension. The ranges are spelled out so that the result does not depend on the locale.
bool ValidPictureName(const std::string& name) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The size is checked before the content is read, so a file over the limit is not loaded. A
// missing file fails at the size query. An empty file counts as read; the callers test for that
// themselves.
bool ReadFile(const std::filesystem::path& path, size_t limit, std::string* out) {
  std::error_code error;
  auto size = std::filesystem::file_size(path, error);
  if (error || size > limit) return false;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *out = bytes.str();
  return static_cast<bool>(in) || in.eof();
}

std::string Hex(const unsigned char* bytes, size_t count) {
  static const char* const kDigits = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  randombytes_buf(buffer.data(), buffer.size());
  return Hex(buffer.data(), buffer.size());
}

std::string Sha256Hex(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return Hex(digest, sizeof digest);
}

// The draw is 0 to 5 without modulo bias, so the result is 1 to 6. New and restored tables are
// given this function as their dice.
int RollDie() { return static_cast<int>(randombytes_uniform(6)) + 1; }

// The caller must have checked that four bytes stand at this place. Bytes D8 27 00 00 give 10200.
// The cast matters where char is signed: a byte from 0x80 up would otherwise spread ones over the
// higher bits.
uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

// One choice of a set filter: "1|0|3|4"-style text; the value is listed when its own digit stands
// at its place. An empty or malformed filter lists everything.
bool FilterAllows(const std::string& filter, int value) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    size_t bar = filter.find('|', start);
    pieces.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  for (const std::string& piece : pieces) {
    if (piece == std::to_string(value)) return true;
  }
  return false;
}

// Makes the board a robot job works on, so that the worker does not touch the table's own. The pip
// counts come last because they follow from the checkers set above.
void CopyBoard(const CBoard& from, CBoard& to) {
  to.Reset();
  for (int side : {kSideUser, kSideOpponent}) {
    for (int slot = 0; slot < kSlotCount; ++slot) to.SetCheckers(slot, from.GetCheckers(slot, side), side);
  }
  to.SetDie(0, from.GetDice()->GetFirst());
  to.SetDie(1, from.GetDice()->GetSecond());
  to.SetCubeValue(from.GetCubeValue());
  to.SetCubeAccess(from.GetCubeAccess());
  to.SetTurn(from.GetTurn());
  to.SetState(from.GetState());
  to.UpdatePipCounts();
}

}  // namespace

Club::Club(const ClubConfig& config, ClubStore* store, ClubIo* io) : m_config(config), m_store(store), m_io(io) {
  // The random password is not kept. StartLogin checks logins with unknown names against this
  // hash, so it has to exist before the first connection.
  m_io->HashPassword(RandomHex(16), &m_dummyHash);
}

Club::~Club() = default;

// The two reserved words are refused anywhere in the name and in either case, so "xBot_1" fails as
// well as "BOT_1". OnTableCommand names its robots with BOT_, and an account must not look like
// one.
bool Club::ValidAccountName(const std::string& name) {
  if (name.empty() || name.size() > 20) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return upper.find("BOT_") == std::string::npos && upper.find("GUEST_") == std::string::npos;
}

bool Club::ValidPassword(const std::string& password) { return !password.empty() && password.size() <= 50; }

// The limit counts bytes that are kept, not bytes received: dropped characters take no room. The
// loop variable is unsigned because with a signed char the bytes from 0x80 up would compare below
// 0x20 and vanish from UTF-8 text.
std::string Club::CleanText(const std::string& text, size_t limit) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == '<') continue;
    if (out.size() >= limit) break;
    out += static_cast<char>(c);
  }
  return out;
}

// A sliding window of one minute over the times of allowed actions. A refused one is not recorded,
// so trying again does not lengthen the wait. With 3 per minute and actions at 0, 10 and 20
// seconds, one at 30 is refused and one at 60 passes, since the first entry is then 60000 ms old
// and drops out.
bool Club::RateAllowed(std::deque<int64_t>& times, int perMinute) {
  int64_t now = m_io->NowMs();
  while (!times.empty() && now - times.front() >= 60000) times.pop_front();
  if (static_cast<int>(times.size()) >= perMinute) return false;
  times.push_back(now);
  return true;
}

bool Club::LoginAllowed(const std::string& name, const std::string& address) {
  if (m_loginTimes.size() > 100000) m_loginTimes.clear();  // bounded memory under a flood
  // Both counters are charged before the results are combined, so an attempt refused for its
  // address still counts against the name. The prefixes keep a name that looks like an address
  // from sharing its entry. Guests come with an empty name and are limited by address alone.
  bool byAddress = RateAllowed(m_loginTimes["a:" + address], m_config.loginAttemptsPerMinute);
  bool byName = name.empty() || RateAllowed(m_loginTimes["n:" + name], m_config.loginAttemptsPerMinute);
  return byAddress && byName;
}

// ---- Connections ----------------------------------------------------------------------------

bool Club::OnConnect(uint64_t connection, const std::string& address) {
  if (m_shuttingDown || static_cast<int>(m_connections.size()) >= m_config.maxConnections) return false;
  Connection c;
  c.id = connection;
  c.address = address;
  // Three clocks start together: opened for the login deadline and lastInput for the idle limit,
  // both read by Sweep, and windowStart for the flood count in OnEnvelope.
  c.opened = c.lastInput = c.windowStart = m_io->NowMs();
  m_connections[connection] = c;
  return true;
}

void Club::OnDisconnect(uint64_t connection) {
  DetachConnection(connection);
  m_connections.erase(connection);
}

// Parts a connection from its session without ending the session, which then waits for a resume
// until Sweep finds its window passed. The session is marked as dropped only if it still belongs
// to this connection; one that has moved to a newer connection is left alone.
void Club::DetachConnection(uint64_t connection) {
  auto it = m_connections.find(connection);
  if (it == m_connections.end()) return;
  auto session = m_sessions.find(it->second.session);
  if (session != m_sessions.end() && session->second->connection == connection) {
    session->second->connection = 0;
    session->second->droppedAt = m_io->NowMs();
    LogInfo("session dropped", {{"account", session->second->account.name}});
  }
  it->second.session = 0;
}

void Club::OnEnvelope(uint64_t connection, const std::string& text) {
  auto it = m_connections.find(connection);
  if (it == m_connections.end()) return;
  Connection& c = it->second;
  if (c.closing) return;
  c.lastInput = m_io->NowMs();
  // A flood of envelopes, however well formed, closes the connection.
  if (c.lastInput - c.windowStart >= 10000) {
    c.windowStart = c.lastInput;
    c.windowCount = 0;
  }
  // The budget is per ten-second window, so a short burst may exceed the rate: with inputPerSecond
  // at 20, 200 envelopes may come at once and the 201st closes the connection. Setting closing
  // makes envelopes still on their way be ignored.
  if (++c.windowCount > m_config.inputPerSecond * 10) {
    LogWarn("connection closed: input flood", {{"address", c.address}});
    c.closing = true;
    m_io->Close(connection);
    return;
  }
  EnvelopeError error = EnvelopeError::None;
  std::optional<Envelope> envelope = ReadEnvelope(text, &error);
  if (!envelope) {
    LogWarn("bad envelope", {{"reason", EnvelopeErrorName(error)}, {"address", c.address}});
    m_io->Close(connection);
    return;
  }
  auto session = m_sessions.find(c.session);
  if (session == m_sessions.end()) {
    HandleFirst(c, *envelope);
    return;
  }
  Session& s = *session->second;
  SessionMachine::Result result = s.machine.OnEnvelope(*envelope);
  // The machine's own writes go out before the message is handled, so they reach the client ahead
  // of the handler's answers.
  for (const std::string& write : result.writes) m_io->Write(connection, write);
  switch (result.kind) {
    case SessionMachine::Result::Kind::Nothing:
      break;
    case SessionMachine::Result::Kind::Deliver:
      Dispatch(s, result.message);
      break;
    case SessionMachine::Result::Kind::Repeat:
      // Answered as accepted without going through Dispatch, so the handler does not run and
      // nothing is done twice.
      Verdict(s, true);
      break;
    case SessionMachine::Result::Kind::Disconnect:
      // The call destroys the session, so s must not be touched afterwards. The -1 means that no
      // close message is sent.
      EndSession(s.key, "logged out", -1);
      return;
    case SessionMachine::Result::Kind::End:
      LogWarn("session ended", {{"account", s.account.name}, {"reason", result.reason}});
      EndSession(s.key, result.reason, -1);
      return;
  }
}

// Handles input while the connection has no session. Apart from a bare keepalive or close, two
// forms are taken: a session header without an id and with a login body, or a session header with
// an id and no body, which resumes. Anything else closes the connection.
void Club::HandleFirst(Connection& c, const Envelope& envelope) {
  if (!envelope.hasHeader) {
    if (envelope.body.type == NETMSG_KEEPALIVE) {
      m_io->Write(c.id, SessionMachine::KeepAlive());
      return;
    }
    if (envelope.body.type == NETMSG_CLOSE) {
      m_io->Close(c.id);
      return;
    }
  }
  if (envelope.hasHeader && envelope.headerType == HEADER_SESSION) {
    if (envelope.hasBody && envelope.body.type == kLogin && envelope.sessionId.empty()) {
      if (c.loginPending) return;  // one login at a time per connection
      StartLogin(c, envelope.body);
      return;
    }
    if (!envelope.hasBody && !envelope.sessionId.empty()) {
      Resume(c, envelope);
      return;
    }
  }
  LogWarn("unexpected first envelope", {{"address", c.address}});
  m_io->Close(c.id);
}

void Club::Resume(Connection& c, const Envelope& envelope) {
  auto id = m_sessionIds.find(envelope.sessionId);
  if (id == m_sessionIds.end()) {
    m_io->Write(c.id, SessionMachine::Refusal(kCloseConnectionLost));
    m_io->Close(c.id);
    return;
  }
  // Relies on m_sessionIds and m_sessions being changed together, as FinishLogin and EndSession
  // do. An id left behind would make this lookup insert a null session and then follow it.
  Session& s = *m_sessions[id->second];
  if (s.connection != 0 && s.connection != c.id) {
    uint64_t old = s.connection;
    // Detaching comes before closing, so that when the old connection is reported gone it no
    // longer names this session and cannot mark it as dropped. The dropped state set here is
    // undone at once by the new connection below.
    DetachConnection(old);
    m_io->Close(old);
  }
  s.connection = c.id;
  c.session = s.key;
  for (const std::string& write : s.machine.Resume(envelope.number)) m_io->Write(c.id, write);
  LogInfo("session resumed", {{"account", s.account.name}});
}

// ---- Login ------------------------------------------------------------------------------------

void Club::StartLogin(Connection& c, const WireMessage& login) {
  // The checks that need no worker come first, so a malformed, too frequent or surplus login costs
  // no database or hashing time. The reference c must not travel into the workers: the request
  // carries the connection number instead, and FinishLogin looks it up again.
  LoginRequest request;
  request.connection = c.id;
  request.address = c.address;
  // An empty part stands for an empty string, while text that is not Base64 leaves no value and is
  // refused as malformed.
  std::optional<std::string> name = login.Part(0).empty() ? std::string() : FromBase64(login.Part(0));
  std::optional<std::string> password = login.Part(1).empty() ? std::string() : FromBase64(login.Part(1));
  auto refuse = [this, &c](const char* why) {
    LogInfo("login refused", {{"reason", why}, {"address", c.address}});
    m_io->Write(c.id, SessionMachine::Refusal(kCloseLoginFailed));
    m_io->Close(c.id);
  };
  if (!name || !password || login.Count() < 6) {
    refuse("malformed login");
    return;
  }
  request.name = *name;
  request.password = *password;
  // Without a name the login is a guest's, and the password part carries the guest id. That may be
  // empty too, and then a new guest is made.
  request.guest = request.name.empty();
  if (!LoginAllowed(request.guest ? std::string() : request.name, c.address)) {
    refuse("too many attempts");
    return;
  }
  if (m_shuttingDown || static_cast<int>(m_sessions.size()) >= m_config.maxSessions) {
    refuse("club full");
    return;
  }
  if (request.guest ? request.password.size() > kMaxGuestId : (!ValidAccountName(request.name) || request.password.size() > 50)) {
    // The same answer as a wrong password; only the log tells them apart.
    refuse(request.guest ? "bad guest id" : "bad name or password form");
    return;
  }
  // Keeps HandleFirst from starting a second login here, and keeps Sweep from closing the
  // connection as late while the workers are still busy with it.
  c.loginPending = true;
  // Database lookup, then the hash on a hashing worker, then back on the club strand.
  ClubStore* store = m_store;
  ClubIo* io = m_io;
  bool allowRegistration = m_config.allowRegistration;
  std::string dummy = m_dummyHash;
  // Each path through the jobs below has to end in one call of this. A path that left it out would
  // leave loginPending set, and the client would wait without an answer until the idle limit.
  auto finish = [this, io, request](LoginOutcome outcome) { io->Post([this, request, outcome] { FinishLogin(request, outcome); }); };
  bool queued = io->Submit(ClubIo::Pool::Database, [store, io, request, allowRegistration, dummy, finish] {
    LoginOutcome outcome;
    if (request.guest) {
      if (!request.password.empty()) {
        // The store is given the digest of the id, here and when the guest is created, so the id
        // itself is not in the database.
        StoreStatus found = store->FindGuest(Sha256Hex(request.password), &outcome.account);
        if (found == StoreStatus::Ok) {
          outcome.ok = true;
          finish(outcome);
          return;
        }
        // A failed lookup is not the same as an unknown id. Going on would give a guest whose
        // record exists a new account and a new id because of a passing database error.
        if (found == StoreStatus::Failed) {
          finish(outcome);
          return;
        }
      }
      // Unknown or no id: a new guest with a new secret id.
      std::string id = RandomHex(24);
      if (store->CreateGuest(Sha256Hex(id), &outcome.account) == StoreStatus::Ok) {
        outcome.ok = true;
        outcome.created = true;
        outcome.guestId = id;
      } else {
        LogError("guest not created: commit failed");
      }
      finish(outcome);
      return;
    }
    AccountRecord account;
    StoreStatus found = store->FindAccount(request.name, &account);
    // Ends here without trying to register: the name may well exist when the database could not
    // answer.
    if (found == StoreStatus::Failed) {
      finish(outcome);
      return;
    }
    bool known = found == StoreStatus::Ok;
    // Hashing is slow on purpose, so it runs in its own pool and does not hold a database worker.
    // The nested Submit can be refused as well, and then the login ends with an outcome that is
    // not ok.
    bool hashed = io->Submit(ClubIo::Pool::Hash, [store, io, request, allowRegistration, dummy, finish, known, account] {
      LoginOutcome result;
      if (known) {
        result.ok = io->VerifyPassword(account.secretHash, request.password);
        result.account = account;
        finish(result);
        return;
      }
      if (!allowRegistration || !ValidPassword(request.password)) {
        io->VerifyPassword(dummy, request.password);  // the same time as a wrong password
        finish(result);
        return;
      }
      // Signing up is a login with a name nobody has: with registration allowed and a password of
      // 1 to 50 bytes, the account is made on the spot.
      AccountRecord fresh;
      fresh.name = request.name;
      if (!io->HashPassword(request.password, &fresh.secretHash)) {
        finish(result);
        return;
      }
      // Mutable because CreateAccount takes a pointer to this copied record, which then becomes
      // the session's account. A status other than Ok refuses the login, but only Failed is logged
      // as an error.
      bool created = io->Submit(ClubIo::Pool::Database, [store, fresh, finish]() mutable {
        LoginOutcome made;
        StoreStatus status = store->CreateAccount(&fresh);
        if (status == StoreStatus::Ok) {
          made.ok = true;
          made.created = true;
          made.account = fresh;
        } else if (status == StoreStatus::Failed) {
          LogError("account not registered: commit failed", {{"account", fresh.name}});
        }
        finish(made);
      });
      if (!created) finish(result);
    });
    if (!hashed) finish(outcome);
  });
  if (!queued) {
    // No job was queued, so FinishLogin will not run to clear the flag. The code is still on the
    // club strand, and c is still valid.
    c.loginPending = false;
    refuse("workers busy");
  }
}

void Club::FinishLogin(const LoginRequest& request, const LoginOutcome& outcome) {
  auto it = m_connections.find(request.connection);
  if (it == m_connections.end()) return;  // the connection went away meanwhile
  Connection& c = it->second;
  c.loginPending = false;
  if (!outcome.ok || m_shuttingDown) {
    LogInfo("login refused", {{"reason", "unknown name or wrong password"}, {"address", c.address}});
    m_io->Write(c.id, SessionMachine::Refusal(kCloseLoginFailed));
    m_io->Close(c.id);
    return;
  }
  // An older session of the account is told and ended.
  auto older = m_accountSessions.find(outcome.account.id);
  if (older != m_accountSessions.end()) {
    // Has to run before the new session is registered, because an account has one entry in
    // m_accountSessions. It also takes the older session out of its table. The call erases the
    // entry that the iterator points to, so older must not be used after it.
    EndSession(older->second, "signed in elsewhere", kCloseSignedInElsewhere);
  }
  uint64_t key = m_nextSession++;
  std::string id = RandomHex(20);
  auto session = std::make_unique<Session>(key, id, static_cast<size_t>(m_config.maxOutgoing));
  session->account = outcome.account;
  session->connection = c.id;
  c.session = key;
  m_sessionIds[id] = key;
  m_accountSessions[outcome.account.id] = key;
  // Moving the pointer into the map leaves the session object where it is, so this reference stays
  // good.
  Session& s = *session;
  m_sessions[key] = std::move(session);

  std::string update = m_update.empty() ? std::string() : m_config.updateFile;
  std::string updateSha = m_updateSha;
  std::string updateSize = std::to_string(m_update.size());
  // Rounded up, so a last short chunk is counted: 4000 bytes give (4000 + 1535) / 1536 = 3 chunks.
  // OnUpdate uses the same formula, and the two must agree.
  std::string chunks = std::to_string(m_update.empty() ? 0 : (m_update.size() + kUpdateChunk - 1) / kUpdateChunk);
  // The guest id is filled in only when a guest was just created. Afterwards the store holds
  // nothing but its digest, so this reply is the one chance to tell the client.
  WireMessage reply = MakeMessage(kLogin, {"1", outcome.guestId.empty() ? std::string() : ToBase64(outcome.guestId), update,
                                           std::to_string(m_config.latestVersion), updateSha, updateSize,
                                           std::to_string(m_config.minimumVersion), chunks});
  m_io->Write(c.id, s.machine.LoginReply(reply));
  LogInfo("login", {{"account", s.account.name}, {"guest", s.account.guest ? "1" : "0"}, {"new", outcome.created ? "1" : "0"},
                    {"address", c.address}});
}

// Takes a session out of its table, its connection and the three session maps. An unknown key does
// nothing, so a session ended earlier does no harm. A negative closeCode closes the connection
// without a message. References to the session are dead when this returns.
void Club::EndSession(uint64_t key, const char* reason, int closeCode) {
  auto it = m_sessions.find(key);
  if (it == m_sessions.end()) return;
  Session& s = *it->second;
  // First, while the session is still complete, since leaving can end a game and call back into
  // the club. With true a stored game is kept, so a lost connection or a shutdown does not give it
  // up.
  LeaveTable(s, true);
  if (closeCode >= 0 && s.connection != 0) {
    m_io->Write(s.connection, s.machine.Queue(MakeMessage(NETMSG_CLOSE, {std::to_string(closeCode)})));
  }
  if (s.connection != 0) {
    auto c = m_connections.find(s.connection);
    // Cleared before the connection closes, so that a later OnDisconnect finds no session to mark
    // as dropped.
    if (c != m_connections.end()) c->second.session = 0;
    m_io->Close(s.connection);
  }
  LogInfo("session ended", {{"account", s.account.name}, {"reason", reason}});
  m_sessionIds.erase(s.machine.SessionId());
  auto account = m_accountSessions.find(s.account.id);
  // The entry is removed only if it still names this session; one that belongs to another session
  // of the account must stay.
  if (account != m_accountSessions.end() && account->second == key) m_accountSessions.erase(account);
  m_sessions.erase(it);
}

void Club::Shutdown() {
  // Set first, so that new connections are turned away and logins still with the workers are
  // refused in FinishLogin. The keys are copied next, because EndSession erases from the map that
  // the loop would be walking.
  m_shuttingDown = true;
  std::vector<uint64_t> keys;
  for (const auto& [key, session] : m_sessions) keys.push_back(key);
  for (uint64_t key : keys) EndSession(key, "server shutdown", kCloseServerEnded);
  for (const auto& [id, connection] : m_connections) m_io->Close(id);
}

// Collects keys first and acts afterwards, because ending a session changes the maps being walked.
// A connection lands in at most one of the lists idle and late: the idle test comes first, and one
// that is already closing is passed over.
void Club::Sweep() {
  int64_t now = m_io->NowMs();
  std::vector<uint64_t> expired;
  for (const auto& [key, session] : m_sessions) {
    if (session->connection == 0 && now - session->droppedAt >= static_cast<int64_t>(m_config.resumeWindowSeconds) * 1000) {
      expired.push_back(key);
    }
  }
  for (uint64_t key : expired) EndSession(key, "resume window passed", -1);
  std::vector<uint64_t> idle;
  std::vector<uint64_t> late;  // no session in time: a login that never completes holds nothing long
  for (const auto& [id, connection] : m_connections) {
    if (connection.closing) continue;
    if (now - connection.lastInput >= static_cast<int64_t>(m_config.idleSeconds) * 1000) {
      idle.push_back(id);
    } else if (connection.session == 0 && !connection.loginPending && now - connection.opened >= static_cast<int64_t>(m_config.loginSeconds) * 1000) {
      late.push_back(id);
    }
  }
  for (uint64_t id : idle) {
    // Detached at once rather than when the close is reported, so the resume window of its session
    // starts now.
    DetachConnection(id);
    m_io->Close(id);
  }
  for (uint64_t id : late) {
    LogInfo("connection closed: no login in time", {{"address", m_connections[id].address}});
    m_connections[id].closing = true;
    m_io->Close(id);
  }
}

// ---- Messages ---------------------------------------------------------------------------------

void Club::Answer(Session& s, const WireMessage& message) {
  // The message goes into the session's queue even when there is no connection, so that a client
  // that resumes can still be given it.
  std::string text = s.machine.Queue(message);
  if (s.connection != 0) m_io->Write(s.connection, text);
  // Pushes reach a session that reads nothing, or has no connection, too: the limit holds for them.
  if (s.machine.Overflowed() && m_overflowing.insert(s.key).second && m_overflowing.size() == 1) {
    // The session is not ended here because callers up the stack still hold references to it. The
    // insertion that takes the set from empty to one entry posts the clean-up, so one post serves
    // all sessions that overflow before it runs.
    m_io->Post([this] { EndOverflowing(); });
  }
}

void Club::EndOverflowing() {
  std::set<uint64_t> keys;
  // The set is emptied before the sessions are ended: ending one can push messages to another
  // player and overflow that session too. Its key then enters an empty set and posts a new
  // clean-up.
  keys.swap(m_overflowing);
  for (uint64_t key : keys) {
    auto it = m_sessions.find(key);
    // Looked at again because time has passed since the post: the session may have ended, or its
    // queue may be back within the limit.
    if (it == m_sessions.end() || !it->second->machine.Overflowed()) continue;
    LogWarn("session dropped: too many unacknowledged messages", {{"account", it->second->account.name}});
    EndSession(key, "output overflow", -1);
  }
}

void Club::PushTo(Session& s, const WireMessage& message) { Answer(s, message); }

void Club::Verdict(Session& s, bool accepted) { Answer(s, MakeMessage(kVerdict, {accepted ? "1" : "0"})); }

void Club::Dispatch(Session& s, const WireMessage& received) {
  WireMessage message = received;
  if (message.type >= 300 && message.type <= 399) {
    // The transport sends part 0 of these types in Base64, with its NUL.
    std::optional<std::string> decoded = FromBase64(message.Part(0));
    if (!decoded || message.parts.empty()) {
      Verdict(s, false);
      return;
    }
    // With the NUL left in, the text would not compare equal to plain values such as "1".
    if (!decoded->empty() && decoded->back() == '\0') decoded->pop_back();
    message.parts[0] = *decoded;
  }
  switch (message.type) {
    case kTableList: OnTableList(s, message); return;
    case kTableCreate: OnTableCreate(s, message); return;
    case kTableJoin: OnTableJoin(s, message); return;
    case kTableCommand: OnTableCommand(s, message); return;
    case kRelay: OnRelay(s, message); return;
    case kBinary: OnBinary(s, message); return;
    case kPlayNow: OnPlayNow(s); return;
    case kNotice: OnNotice(s, message); return;
    case kGame: OnGame(s, message); return;
    case kPictures: OnPictures(s, message); return;
    case kUpdate: OnUpdate(s, message); return;
    case kStoredGame: OnStoredGameRequest(s, message); return;
    case kStore:
    case kStoreConfirm: OnStore(s, message); return;
    // An unknown type is refused but does not end the session. A second login message inside a
    // session ends up here too.
    default: Verdict(s, false); return;
  }
}

void Club::OnNotice(Session& s, const WireMessage&) {
  if (m_config.notice.empty()) {
    Answer(s, MakeMessage(kNotice, {"0"}));
    return;
  }
  Answer(s, MakeMessage(kNotice, {"1", "", CleanText(m_config.notice, 259)}));
}

void Club::OnTableList(Session& s, const WireMessage& message) {
  long stake = 0;
  if (message.Count() < 4 || !ReadInt(message.Part(3), 0, 1000000000, &stake)) {
    Verdict(s, false);
    return;
  }
  // Tables with a free seat first, then the full ones, each in id order, until the reply is full:
  // the walk stops there, so a long list of tables costs no more than one reply's worth.
  WireMessage reply = MakeMessage(kTableList, {});
  size_t length = 40;
  bool full = false;
  for (bool freeSeat : {true, false}) {
    for (auto it = m_tables.begin(); it != m_tables.end() && !full; ++it) {
      const ClubTable& table = *it->second;
      const TableSettings& t = table.Settings();
      // Tables without a person and tables holding a stored game are left out because OnTableJoin
      // would refuse them. The stake in part 3 is an upper limit: a table that plays for more is
      // not shown.
      if (table.HasFreeSeat() != freeSeat || !table.HasPerson() || table.StoredId() != 0 || !FilterAllows(message.Part(0), t.gameType) ||
          !FilterAllows(message.Part(2), t.timer) || t.stake > stake) {
        continue;
      }
      std::vector<std::string> block = {table.Key(), std::to_string(t.gameType), std::to_string(t.points), std::to_string(t.timer),
                                        std::to_string(t.stake), table.SeatsText(),
                                        std::to_string(static_cast<long>(table.SeatAt(0).account.rating)),
                                        std::to_string(static_cast<long>(table.SeatAt(1).account.rating))};
      size_t blockLength = 0;
      // A part is charged its length plus 7. A table takes 8 parts, so 30 characters of text cost
      // 30 + 56 = 86 of the 2400.
      for (const std::string& part : block) blockLength += part.size() + 7;
      if (length + blockLength > kMaxListBody) {
        // The break leaves just the inner loop; the flag keeps the second pass from starting, even
        // if a smaller table would still fit.
        full = true;
        break;
      }
      length += blockLength;
      for (std::string& part : block) reply.parts.push_back(std::move(part));
    }
  }
  reply.parts.push_back(std::to_string(m_sessions.size()));
  Answer(s, reply);
}

void Club::OnTableCreate(Session& s, const WireMessage& message) {
  long type = 0, points = 0, timer = 0, stake = 0;
  bool ok = message.Count() >= 4 && ReadInt(message.Part(0), 1, 2, &type) && ReadInt(message.Part(1), 0, 99, &points) &&
            ReadInt(message.Part(2), 1, 4, &timer) && ReadInt(message.Part(3), 0, 1000000000, &stake);
  // Type 2 is a match and needs a length of at least 2. For type 1 the points sent are ignored and
  // set to 1 below.
  if (ok && type == 2 && points < 2) ok = false;
  if (!ok || s.table != 0 || stake > s.account.balance || static_cast<int>(m_tables.size()) >= m_config.maxTables) {
    Answer(s, MakeMessage(kTableCreate, {"0"}));
    return;
  }
  TableSettings settings;
  settings.gameType = static_cast<int>(type);
  settings.points = type == 2 ? static_cast<int>(points) : 1;
  settings.timer = static_cast<int>(timer);
  settings.stake = static_cast<int>(stake);
  // Numbers are not used again, so a timer or worker result meant for a table that is gone cannot
  // reach a newer one.
  int id = m_nextTable++;
  auto table = std::make_unique<ClubTable>(id, settings, this, RollDie);
  table->SetTimeScale(m_config.timeScale, m_config.graceSeconds * 1000, m_config.doubleAnswerSeconds * 1000);
  ClubTable& t = *table;
  m_tables[id] = std::move(table);
  SeatSession(s, t, 0);
  Answer(s, MakeMessage(kTableCreate, {"1", t.Key()}));
  LogInfo("table created", {{"table", std::to_string(id)}, {"account", s.account.name}});
}

// Seats are 0 and 1 in the code and 1 and 2 in messages. The + 1 here and the - 1 in the handlers
// convert between them.
WireMessage Club::JoinReply(const ClubTable& table, int seat) const {
  const TableSettings& t = table.Settings();
  return MakeMessage(kTableJoin, {"1", "", "", std::to_string(seat + 1), std::to_string(table.Id()), std::to_string(t.gameType),
                                  std::to_string(t.points), std::to_string(t.timer), std::to_string(t.stake)});
}

void Club::SeatSession(Session& s, ClubTable& table, int seat) {
  table.SeatPerson(seat, s.key, s.account);
  s.table = table.Id();
  s.seat = seat;
}

void Club::OnTableJoin(Session& s, const WireMessage& message) {
  long seat = 0;
  const std::string& key = message.Part(0);
  size_t comma = key.find(',');
  long id = 0;
  // Both halves of the key are read into id, and the second one stays: "1,17" names table 17. The
  // first half has to be a number but is not used further.
  bool ok = message.Count() >= 2 && comma != std::string::npos && ReadInt(key.substr(0, comma), 0, 1000000000, &id) &&
            ReadInt(key.substr(comma + 1), 1, 1000000000, &id) && ReadInt(message.Part(1), 1, 2, &seat);
  ClubTable* table = ok ? FindTable(static_cast<int>(id)) : nullptr;
  // The null test must stand first: after a failed parse seat is still 0, and seat - 1 would be no
  // seat at all.
  if (table == nullptr || s.table != 0 || table->StoredId() != 0 || table->SeatAt(static_cast<int>(seat - 1)).taken ||
      table->Settings().stake > s.account.balance || !table->HasPerson()) {
    Answer(s, MakeMessage(kTableJoin, {"0"}));
    return;
  }
  SeatSession(s, *table, static_cast<int>(seat - 1));
  Answer(s, JoinReply(*table, static_cast<int>(seat - 1)));
}

void Club::OnPlayNow(Session& s) {
  if (s.table != 0) {
    Answer(s, MakeMessage(kTableJoin, {"0"}));
    return;
  }
  // Takes the first table with room that the session can afford, whatever its game type, length or
  // timer. If none fits, the answer is "2", which sets it apart from the "0" for someone who is
  // already seated.
  for (auto& [id, table] : m_tables) {
    if (!table->HasPerson() || table->StoredId() != 0 || !table->HasFreeSeat() || table->Settings().stake > s.account.balance) continue;
    int seat = table->FreeSeat();
    SeatSession(s, *table, seat);
    Answer(s, JoinReply(*table, seat));
    return;
  }
  Answer(s, MakeMessage(kTableJoin, {"2"}));
}

ClubTable* Club::FindTable(int id) {
  auto it = m_tables.find(id);
  return it != m_tables.end() ? it->second.get() : nullptr;
}

// Null covers a free seat, a robot and a person whose session is no longer there, so callers have
// to test the result before they send anything.
Club::Session* Club::SessionAtSeat(ClubTable& table, int seat) {
  const ClubTable::Seat& s = table.SeatAt(seat);
  if (!s.taken || s.robot) return nullptr;
  auto it = m_sessions.find(s.session);
  return it != m_sessions.end() ? it->second.get() : nullptr;
}

void Club::LeaveTable(Session& s, bool keepStored) {
  ClubTable* table = FindTable(s.table);
  int id = s.table;
  // The session lets go of the table before the table is told, because Leave can call back into
  // the club. The seat is copied first, as Leave needs it.
  s.table = 0;
  int seat = s.seat;
  s.seat = -1;
  if (table == nullptr) return;
  // Read before Leave, which may change it, since m_storedTables is cleaned by this number further
  // down.
  int64_t storedId = table->StoredId();
  // A stored game given up is lost: the table books it, and its record goes in that commit.
  table->Leave(seat, keepStored);
  // A table lives as long as a person sits at it; a robot alone does not keep it. Its timer and
  // robot entries go with it, and a job still running finds no table when it comes back.
  if (!table->HasPerson()) {
    m_storedTables.erase(storedId);
    m_tables.erase(id);
    m_tableTimers.erase(id);
    m_robotQueued.erase(id);
    return;
  }
  AfterTableChange(id);
}

void Club::OnTableCommand(Session& s, const WireMessage& message) {
  long code = 0;
  if (!ReadInt(message.Part(0), 0, 100, &code)) {
    Verdict(s, false);
    return;
  }
  if (code == 1) {
    // Noted before LeaveTable clears it, so that leaving without a table is answered with a
    // refusal.
    bool seated = s.table != 0;
    LeaveTable(s);
    Verdict(s, seated);
    return;
  }
  if (code == 3) {
    long seat = 0;
    ClubTable* table = FindTable(s.table);
    if (table == nullptr || !ReadInt(message.Part(1), 1, 2, &seat) || table->SeatAt(static_cast<int>(seat - 1)).taken) {
      Verdict(s, false);
      return;
    }
    // Sent before the robot sits down, so that the pushes this sets off at the table come after
    // the verdict.
    Verdict(s, true);
    table->SeatRobot(static_cast<int>(seat - 1), "BOT_" + std::to_string(table->Id()));
    table->Poke(m_io->NowMs());
    AfterTableChange(table->Id());
    return;
  }
  Verdict(s, false);  // the table number command and anything else
}

void Club::OnRelay(Session& s, const WireMessage& message) {
  ClubTable* table = FindTable(s.table);
  long code = 0;
  if (table == nullptr || message.Count() < 2 || !ReadInt(message.Part(1), 0, 100, &code)) {
    Verdict(s, false);
    return;
  }
  // Empty or "0" leaves the receiver open; a number has to be the other seat. From seat 0 the
  // destination "2" passes, while "1" would be the sender and is refused below.
  const std::string& destination = message.Part(0);
  long named = 0;
  if (!destination.empty() && destination != "0" && !ReadInt(destination, 1, 2, &named)) {
    Verdict(s, false);
    return;
  }
  int other = s.seat == 0 ? 1 : 0;
  std::string sender = std::to_string(s.seat + 1);
  WireMessage relay;
  relay.type = kRelay;
  switch (code) {
    case 0:  // a numbered text
      if (message.Count() < 4) break;
      relay.parts = {sender, "0", CleanText(message.Part(2), 20), CleanText(message.Part(3), 80)};
      break;
    case 1:  // chat
      // The part count is tested first, so a malformed chat line does not use up the rate. The
      // name shown comes from the account and not from the message, so nobody can chat under
      // another name.
      if (message.Count() < 5 || !RateAllowed(s.chatTimes, m_config.chatPerMinute)) break;
      relay.parts = {sender, "1", "0", CleanText(s.account.name, 20), CleanText(message.Part(4), 80)};
      break;
    case 2: {  // built-in avatar index
      long index = 0;
      if (!ReadInt(message.Part(2), 0, 11, &index)) break;
      relay.parts = {sender, "2", std::to_string(index)};
      break;
    }
    case 4:  // avatar request
      relay.parts = {sender, "4"};
      break;
    default:
      break;
  }
  // The cases above fill in the relay only when their parts are right, so an empty one stands for
  // bad parts, too many chats or an unknown code.
  if (relay.parts.empty() || (named != 0 && named - 1 != other)) {
    Verdict(s, false);
    return;
  }
  Verdict(s, true);
  // The sender has already been told yes: a robot or an absent player simply gets nothing.
  if (Session* receiver = SessionAtSeat(*table, other)) PushTo(*receiver, relay);
}

void Club::OnBinary(Session& s, const WireMessage& message) {
  ClubTable* table = FindTable(s.table);
  int k = 0, n = 0;
  const std::string& chunk = message.Part(2);
  bool ok = table != nullptr && message.Count() == 3 && Wire::ParseFragmentPosition(message.Part(1), &k, &n) &&
            n <= kMaxBinaryFragments && chunk.size() <= kFragmentChars && RateAllowed(s.binaryTimes, m_config.binaryFragmentsPerMinute);
  // Piece 1 starts over at any time and throws away what an unfinished transfer had gathered.
  if (ok && k == 1) {
    s.binaryText.clear();
    s.binaryNext = 1;
    s.binaryCount = n;
  }
  // Pieces must come in order, keep the same count and be full except for the last. 5000
  // characters arrive as 2048, 2048 and 904. A piece that breaks this drops the whole transfer,
  // and the sender has to begin again with piece 1.
  ok = ok && k == s.binaryNext && n == s.binaryCount && (k == n || chunk.size() == kFragmentChars);
  if (!ok) {
    s.binaryText.clear();
    s.binaryNext = 0;
    Verdict(s, false);
    return;
  }
  s.binaryText += chunk;
  ++s.binaryNext;
  if (k < n) {
    Verdict(s, true);
    return;
  }
  std::optional<std::string> payload = FromBase64(s.binaryText);
  s.binaryText.clear();
  s.binaryNext = 0;
  // Sixteen bytes cover the reads at 4 and 8 below. The reads at 16 and 24 are covered by the
  // exact size test that stands before them in the same condition.
  bool valid = payload && payload->size() >= 16;
  if (valid) {
    uint32_t kind = Le32(*payload, 4);
    if (kind == 1) {
      valid = payload->size() == kAvatarPayload && Le32(*payload, 8) == 68 && Le32(*payload, 16) == 50 &&
              Le32(*payload, 24) == 68 * 50 * 3;
    } else if (kind == 2) {
      uint32_t length = Le32(*payload, 8);
      // The limit is checked before the sum, and the payload has to end exactly where its stated
      // length says.
      valid = length <= kMaxVoice && payload->size() == 16 + static_cast<size_t>(length);
    } else {
      valid = false;
    }
  }
  if (!valid) {
    Verdict(s, false);
    return;
  }
  Verdict(s, true);
  int other = s.seat == 0 ? 1 : 0;
  Session* receiver = SessionAtSeat(*table, other);
  if (receiver == nullptr) return;
  // Cut again for the receiver, as the transport cuts: the text and its end in 2048-character pieces.
  std::string text = ToBase64(*payload);
  // Adding one to the whole number of pieces makes the last one shorter than a full piece: 5000
  // characters make 3 pieces, and 4096 also make 3, with the last one empty.
  int count = static_cast<int>(text.size() / kFragmentChars) + 1;
  for (int i = 1; i <= count; ++i) {
    size_t at = static_cast<size_t>(i - 1) * kFragmentChars;
    std::string piece = at < text.size() ? text.substr(at, kFragmentChars) : std::string();
    PushTo(*receiver, MakeMessage(kBinary, {std::to_string(s.seat + 1), std::to_string(i) + "/" + std::to_string(count), piece}));
  }
}

void Club::OnGame(Session& s, const WireMessage& message) {
  ClubTable* table = FindTable(s.table);
  if (table == nullptr) {
    Verdict(s, false);
    return;
  }
  // The number is kept for the end, since AfterTableChange looks the table up again by it.
  int id = table->Id();
  // The verdict answers the message first; what the table pushes meanwhile follows it.
  m_deferring = true;
  bool accepted = table->OnGameMessage(s.seat, message, m_io->NowMs());
  m_deferring = false;
  Verdict(s, accepted);
  FlushDeferred();
  AfterTableChange(id);
}

// ---- Tables -----------------------------------------------------------------------------------

void Club::Push(ClubTable& table, int seat, const WireMessage& message) {
  Session* s = SessionAtSeat(table, seat);
  if (s == nullptr) return;
  if (m_deferring) {
    // Stored by session key and not by pointer, because the session may be gone when FlushDeferred
    // looks it up; its messages are then dropped.
    m_deferred.emplace_back(s->key, message);
    return;
  }
  PushTo(*s, message);
}

void Club::FlushDeferred() {
  std::vector<std::pair<uint64_t, WireMessage>> deferred;
  deferred.swap(m_deferred);
  for (auto& [key, message] : deferred) {
    auto it = m_sessions.find(key);
    if (it != m_sessions.end()) PushTo(*it->second, message);
  }
}

// Only notes the table. The request can come while one of the table's own methods is still
// running, so the robot waits until AfterTableChange picks up the set.
void Club::RobotToAct(ClubTable& table) { m_robotQueued.insert(table.Id()); }

void Club::AfterTableChange(int tableId) {
  std::set<int> queued;
  queued.swap(m_robotQueued);
  for (int id : queued) RunRobot(id);
  ScheduleTable(tableId);
}

void Club::ScheduleTable(int tableId) {
  ClubTable* table = FindTable(tableId);
  if (table == nullptr) return;
  int64_t deadline = table->NextDeadline();
  // A posted timer is not taken back; it is made void instead. If timer 7 is waiting and a move
  // sets timer 8, number 7 fires, finds 8 stored and returns. The number is stored before the
  // deadline test, so a table that no longer has a deadline also voids its old timer.
  uint64_t generation = ++m_timerGeneration;
  m_tableTimers[tableId] = generation;
  if (deadline < 0) return;
  // A deadline already passed gives a wait of 0: the clock is then handled in a later turn and not
  // inside the current call.
  int64_t wait = std::max<int64_t>(0, deadline - m_io->NowMs());
  m_io->PostAfter(wait, [this, tableId, generation] {
    auto it = m_tableTimers.find(tableId);
    if (it == m_tableTimers.end() || it->second != generation) return;
    ClubTable* t = FindTable(tableId);
    if (t == nullptr) return;
    t->OnClock(m_io->NowMs());
    AfterTableChange(tableId);
  });
}

void Club::RunRobot(int tableId) {
  ClubTable* table = FindTable(tableId);
  // One job at a time for a table. A request that comes while one is running can be dropped here,
  // because the job queues the table again when it finishes.
  if (table == nullptr || m_robotBusy.count(tableId) != 0) return;
  ClubTable::RobotTask task = table->PendingRobotTask();
  if (task == ClubTable::RobotTask::None) return;
  auto board = std::make_shared<CBoard>();
  CopyBoard(table->Board(), *board);
  int side = SeatSide(table->RobotSeat());
  int die1 = table->DiceAt(0);
  int die2 = table->DiceAt(1);
  m_robotBusy.insert(tableId);
  ClubIo* io = m_io;
  int64_t pause = static_cast<int64_t>(m_config.robotPauseMs * m_config.timeScale);
  // Each decision reads its own board copy and evaluation context: concurrent choices share nothing.
  auto job = [this, io, board, side, die1, die2, task, tableId] {
    CMove move;
    bool yes = false;
    switch (task) {
      case ClubTable::RobotTask::Move: BG::ChooseMove(move, *board, die1, die2, side, 1); break;
      case ClubTable::RobotTask::Answer: yes = BG::WantsToTake(*board, side); break;
      case ClubTable::RobotTask::MaybeDouble: yes = BG::WantsToDouble(*board, side); break;
      case ClubTable::RobotTask::None: break;
    }
    io->Post([this, move, yes, task, tableId] {
      // Cleared before the table is looked up, so that the mark goes away even if the table did.
      m_robotBusy.erase(tableId);
      ClubTable* t = FindTable(tableId);
      if (t == nullptr) return;
      int64_t now = m_io->NowMs();
      switch (task) {
        case ClubTable::RobotTask::Move: t->RobotMoved(move, now); break;
        case ClubTable::RobotTask::Answer: t->RobotAnswered(yes, now); break;
        case ClubTable::RobotTask::MaybeDouble: t->RobotDoubleDecision(yes, now); break;
        case ClubTable::RobotTask::None: break;
      }
      // Queued again because one decision may lead to the next, such as a roll and move after no
      // double. When PendingRobotTask has nothing left, RunRobot returns and the chain ends.
      m_robotQueued.insert(tableId);
      AfterTableChange(tableId);
    });
  };
  io->PostAfter(pause, [this, io, job, tableId] {
    if (!io->Submit(ClubIo::Pool::Move, job)) {
      // The move pool took no job, so the mark is lifted and the table is tried again after 100
      // ms. Without the retry the robot would stay silent.
      m_robotBusy.erase(tableId);
      io->PostAfter(100, [this, tableId] { m_robotQueued.insert(tableId); AfterTableChange(tableId); });
    }
  });
}

void Club::GameEnded(ClubTable& table, int winner, int points, int continuation, bool book) {
  if (!book) {
    table.SendResult(winner, continuation, nullptr, nullptr);
    return;
  }
  const ClubTable::Seat& w = table.SeatAt(winner);
  const ClubTable::Seat& l = table.SeatAt(winner == 0 ? 1 : 0);
  // The figures after the result: stake (no balance below 100), rating, experience, counters.
  AccountRecord win = w.account;
  AccountRecord lose = l.account;
  const TableSettings& settings = table.Settings();
  bool match = settings.gameType == 2;
  // The loser pays at most what lies above 100. With a stake of 50, a balance of 130 pays 30, and
  // a balance of 80 pays nothing.
  double paid = std::min<double>(settings.stake, std::max(0.0, lose.balance - 100.0));
  BGammonPlayer winnerPlayer, loserPlayer;
  winnerPlayer.SetRating(win.rating);
  winnerPlayer.SetExperience(win.experience);
  loserPlayer.SetRating(lose.rating);
  loserPlayer.SetExperience(lose.experience);
  // The loser goes first, as the function is written for a loss of its first player. Both ratings
  // are worked out from the figures before this game; the experience is counted up afterwards. A
  // single game counts with length 1.
  BGammonPlayer::UpdateRatingsAfterUserLoss(loserPlayer, winnerPlayer, match ? settings.points : 1);
  std::vector<AccountRecord> figures(2);
  bool people[2] = {!table.SeatAt(0).robot, !table.SeatAt(1).robot};
  if (!w.robot) {
    // Against a robot the full stake is won, since the cap protects a person's balance. A loss to
    // a robot is still paid, and nobody is credited with it.
    win.balance += l.robot ? settings.stake : paid;
    win.rating = winnerPlayer.GetRating();
    win.experience += 1;
    if (match) { ++win.matchesPlayed; ++win.matchesWon; } else { ++win.gamesPlayed; ++win.gamesWon; }
  }
  if (!l.robot) {
    lose.balance -= paid;
    lose.rating = loserPlayer.GetRating();
    lose.experience += 1;
    if (match) ++lose.matchesPlayed; else ++lose.gamesPlayed;
  }
  // From here on the figures are ordered by seat and no longer by winner and loser, to match the
  // people array and the seats in BookingDone.
  figures[winner] = win;
  figures[winner == 0 ? 1 : 0] = lose;
  ResultRecord result;
  result.winner = w.robot ? 0 : win.id;
  result.loser = l.robot ? 0 : lose.id;
  result.points = points;
  result.stake = settings.stake;
  result.match = match;
  // Only a stored game that is given up ends while the table holds its record.
  result.storedGame = table.StoredId();
  // The table is held in this state until BookingDone or the refused queue below clears it. A path
  // that did neither would leave it there.
  table.SetBooking(true);
  int tableId = table.Id();
  ClubStore* store = m_store;
  ClubIo* io = m_io;
  bool queued = io->Submit(ClubIo::Pool::Database, [this, io, store, result, figures, people, tableId, winner, continuation] {
    bool ok = store->BookResult(result, people[0] ? &figures[0] : nullptr, people[1] ? &figures[1] : nullptr) == StoreStatus::Ok;
    io->Post([this, tableId, winner, continuation, ok, figures] { BookingDone(tableId, winner, continuation, ok, figures); });
  });
  if (!queued) {
    LogError("result not booked: database queue full", {{"table", std::to_string(tableId)}});
    table.SetBooking(false);
    table.SendResult(winner, continuation, nullptr, nullptr);
  }
}

void Club::BookingDone(int tableId, int winner, int continuation, bool ok, std::vector<AccountRecord> figures) {
  if (!ok) LogError("result not booked: commit failed", {{"table", std::to_string(tableId)}});
  // The figures reach the sessions and seats of the people, wherever they are now.
  const AccountRecord* shown[2] = {nullptr, nullptr};
  // After a failed commit the loop does not run, so both entries stay null and the table sends the
  // result without new figures.
  for (int seat = 0; seat < 2 && ok; ++seat) {
    if (figures[static_cast<size_t>(seat)].id == 0) continue;
    auto session = m_accountSessions.find(figures[static_cast<size_t>(seat)].id);
    if (session != m_accountSessions.end()) {
      Session& s = *m_sessions[session->second];
      AccountRecord updated = figures[static_cast<size_t>(seat)];
      s.account = updated;
    }
    shown[seat] = &figures[static_cast<size_t>(seat)];
  }
  ClubTable* table = FindTable(tableId);
  // The sessions above have their new figures by now, so a player who left the table is up to date
  // as well.
  if (table == nullptr) return;
  for (int seat = 0; seat < 2; ++seat) {
    ClubTable::Seat& s = table->MutableSeat(seat);
    // Somebody else may have taken the seat while the result was being booked, so the account id
    // has to match before the figures are written.
    if (s.taken && !s.robot && shown[seat] != nullptr && s.account.id == shown[seat]->id) s.account = *shown[seat];
  }
  // The booking state ends and the result goes out before Poke lets the table carry on, so the
  // players see the result before anything that follows from it.
  table->SetBooking(false);
  table->SendResult(winner, continuation, shown[0], shown[1]);
  table->Poke(m_io->NowMs());
  AfterTableChange(tableId);
}

// ---- Stored games -----------------------------------------------------------------------------

void Club::OnStore(Session& s, const WireMessage& message) {
  ClubTable* table = FindTable(s.table);
  if (table == nullptr) {
    Verdict(s, false);
    return;
  }
  int id = table->Id();
  // The pushes are held back as in OnGame. A refused request to store gives the verdict first,
  // then its "0", then whatever the table pushed.
  m_deferring = true;
  bool accepted = table->OnStoreMessage(s.seat, message, m_io->NowMs());
  m_deferring = false;
  Verdict(s, accepted);
  // A refused request to store is shown to the player (and the table state asked for again).
  if (message.type == kStore && message.Part(0) == "1" && !accepted) PushTo(s, MakeMessage(kStore, {"0"}));
  FlushDeferred();
  AfterTableChange(id);
}

void Club::StoreTable(ClubTable& table) {
  StoredGameRecord record;
  // The order is that of the seats: SeatAtStoredGame puts account 0 back on seat 0.
  record.account[0] = table.SeatAt(0).account.id;
  record.account[1] = table.SeatAt(1).account.id;
  // Taken here on the club strand, since the worker must not read a table that may change under
  // it.
  record.snapshot = table.Serialize();
  int tableId = table.Id();
  ClubStore* store = m_store;
  ClubIo* io = m_io;
  bool queued = io->Submit(ClubIo::Pool::Database, [this, io, store, record, tableId]() mutable {
    bool ok = store->SaveStoredGame(&record) == StoreStatus::Ok;
    int64_t storedId = record.id;
    io->Post([this, ok, storedId, tableId] {
      ClubTable* t = FindTable(tableId);
      if (!ok) LogError("stored game not committed", {{"table", std::to_string(tableId)}});
      if (t == nullptr) {
        // Both left while it was committed: the record is kept for their next logins.
        return;
      }
      // Lets the second player find the table that already holds this game, so that a second copy
      // is not opened from the record.
      if (ok) m_storedTables[storedId] = tableId;
      t->StoreDone(ok, storedId, m_io->NowMs());
      AfterTableChange(tableId);
    });
  });
  if (!queued) table.StoreDone(false, 0, m_io->NowMs());
}

void Club::RestoreTable(ClubTable& table) {
  int64_t storedId = table.StoredId();
  int tableId = table.Id();
  ClubStore* store = m_store;
  ClubIo* io = m_io;
  bool queued = io->Submit(ClubIo::Pool::Database, [this, io, store, storedId, tableId] {
    // The record is deleted before the table goes on. Played on earlier, the game could be live
    // and stored at once and be opened a second time. If the delete fails, the table is told so
    // and the entry in m_storedTables stays.
    bool ok = store->DeleteStoredGame(storedId) == StoreStatus::Ok;
    io->Post([this, ok, storedId, tableId] {
      if (!ok) LogError("stored game not deleted: commit failed", {{"table", std::to_string(tableId)}});
      if (ok) m_storedTables.erase(storedId);
      ClubTable* t = FindTable(tableId);
      if (t == nullptr) return;
      t->RestoreDone(ok, m_io->NowMs());
      AfterTableChange(tableId);
    });
  });
  if (!queued) table.RestoreDone(false, m_io->NowMs());
}

void Club::OnStoredGameRequest(Session& s, const WireMessage&) {
  if (s.account.guest || s.table != 0) {
    Answer(s, MakeMessage(kStoredGame, {"0"}));
    return;
  }
  // The worker gets the key and the account number, not the session, which may end before the
  // answer is posted back.
  uint64_t key = s.key;
  int64_t account = s.account.id;
  ClubStore* store = m_store;
  ClubIo* io = m_io;
  bool queued = io->Submit(ClubIo::Pool::Database, [this, io, store, key, account] {
    StoredGameRecord record;
    AccountRecord accounts[2];
    bool found = store->FindStoredGame(account, &record) == StoreStatus::Ok && store->LoadAccount(record.account[0], &accounts[0]) == StoreStatus::Ok &&
                 store->LoadAccount(record.account[1], &accounts[1]) == StoreStatus::Ok;
    io->Post([this, key, found, record, a0 = accounts[0], a1 = accounts[1]] {
      auto it = m_sessions.find(key);
      if (it == m_sessions.end()) return;
      if (!found) {
        Answer(*it->second, MakeMessage(kStoredGame, {"0"}));
        return;
      }
      const AccountRecord accounts[2] = {a0, a1};
      SeatAtStoredGame(key, record, accounts);
    });
  });
  if (!queued) Answer(s, MakeMessage(kStoredGame, {"0"}));
}

void Club::SeatAtStoredGame(uint64_t sessionKey, const StoredGameRecord& record, const AccountRecord accounts[2]) {
  // The key must belong to a living session; the caller has checked that in the same turn.
  Session& s = *m_sessions[sessionKey];
  int seat = record.account[0] == s.account.id ? 0 : 1;
  ClubTable* table = nullptr;
  // The first player to return opens the table from the snapshot, and the second one is led to the
  // same table through this map.
  auto held = m_storedTables.find(record.id);
  if (held != m_storedTables.end()) table = FindTable(held->second);
  if (table == nullptr) {
    int id = m_nextTable++;
    std::unique_ptr<ClubTable> fresh = ClubTable::FromSnapshot(id, record.snapshot, accounts, record.id, this, RollDie, m_config.timeScale);
    // The request was checked before the database was read. The session may have sat down
    // elsewhere since then, and the club may have filled up with tables.
    if (!fresh || s.table != 0 || static_cast<int>(m_tables.size()) >= m_config.maxTables) {
      LogError("stored game not usable", {{"stored", std::to_string(record.id)}});
      Answer(s, MakeMessage(kStoredGame, {"0"}));
      return;
    }
    fresh->SetTimeScale(m_config.timeScale, m_config.graceSeconds * 1000, m_config.doubleAnswerSeconds * 1000);
    table = fresh.get();
    m_tables[id] = std::move(fresh);
    m_storedTables[record.id] = id;
  }
  if (table->SeatAt(seat).taken) {
    Answer(s, MakeMessage(kStoredGame, {"0"}));
    return;
  }
  // The latest figures of the person sit at the table.
  table->Rejoin(seat, s.key, s.account);
  s.table = table->Id();
  s.seat = seat;
  const TableSettings& t = table->Settings();
  std::string seats = "1," + accounts[0].name + ",2," + accounts[1].name;
  Answer(s, MakeMessage(kStoredGame, {"1", seats, "", std::to_string(seat + 1), std::to_string(table->Id()), std::to_string(t.gameType),
                                      std::to_string(t.points), std::to_string(t.timer), std::to_string(t.stake), "1"}));
  AfterTableChange(table->Id());
}

// ---- Data folder ------------------------------------------------------------------------------

bool Club::LoadDataFolder(std::string* error) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(m_config.dataDir) / "pictures";
  std::error_code code;
  if (fs::is_directory(folder, code)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
      // Directory order is unspecified, so with more than 500 files it is not settled which ones
      // are left out.
      if (m_pictures.size() >= kMaxPictures) break;
      fs::path path = entry.path();
      std::string name = path.stem().string();
      std::string bytes;
      // The name and type are tested before the file is read, so a stray file costs little. "BM"
      // is the signature that opens a BMP file. A file that fails is logged and passed over, while
      // a bad update file makes the whole load fail.
      if (path.extension() != ".bmp" || !entry.is_regular_file() || !ValidPictureName(name) || !ReadFile(path, kMaxPicture, &bytes) ||
          bytes.size() < 2 || bytes.compare(0, 2, "BM") != 0) {
        LogWarn("picture skipped", {{"file", path.filename().string()}});
        continue;
      }
      m_pictures[name] = bytes;
    }
  }
  if (!m_config.updateFile.empty()) {
    // Only a plain name inside the data folder: never a path that leaves it.
    if (!ValidPictureName(fs::path(m_config.updateFile).stem().string()) || m_config.updateFile.find('/') != std::string::npos ||
        m_config.updateFile.find("..") != std::string::npos) {
      *error = "the update file must be a plain file name inside the data folder: " + m_config.updateFile;
      return false;
    }
    if (!ReadFile(fs::path(m_config.dataDir) / m_config.updateFile, kMaxUpdate, &m_update) || m_update.empty()) {
      *error = "cannot read the update file " + m_config.updateFile + " in " + m_config.dataDir;
      return false;
    }
    // Worked out once, from the same bytes in memory that OnUpdate cuts into chunks. A change of
    // the file on disk therefore cannot set the digest and the chunks apart.
    m_updateSha = Sha256Hex(m_update);
  }
  LogInfo("data folder", {{"pictures", std::to_string(m_pictures.size())}, {"update", m_update.empty() ? "none" : m_config.updateFile}});
  return true;
}

void Club::OnPictures(Session& s, const WireMessage& message) {
  if (message.Part(0) == "1") {
    // The names from part 1 to part 2, cut to one envelope.
    const std::string& from = message.Part(1);
    const std::string& to = message.Part(2);
    WireMessage reply = MakeMessage(kPictures, {"2"});
    size_t length = 40;
    for (const auto& [name, bytes] : m_pictures) {
      // Both ends belong to the range, and an empty end leaves that side open. From "b" to "d"
      // lists "d" but not "da", which sorts after it.
      if ((!from.empty() && name < from) || (!to.empty() && name > to)) continue;
      if (length + name.size() + 7 > kMaxListBody) break;
      length += name.size() + 7;
      reply.parts.push_back(name);
    }
    Answer(s, reply);
    return;
  }
  // Any code but "3" gets the end iterator and so the same refusal as an unknown picture.
  auto picture = message.Part(0) == "3" ? m_pictures.find(message.Part(1)) : m_pictures.end();
  if (picture == m_pictures.end()) {
    Verdict(s, false);
    return;
  }
  // The file as "4" fragments; the first one answers the request.
  std::string text = ToBase64(picture->second);
  // The same cut as in OnBinary. A picture of the full 64 KiB is 87384 characters, so 43 messages
  // are queued in one go and weigh on the session's outgoing limit.
  int count = static_cast<int>(text.size() / kFragmentChars) + 1;
  for (int i = 1; i <= count; ++i) {
    size_t at = static_cast<size_t>(i - 1) * kFragmentChars;
    std::string piece = at < text.size() ? text.substr(at, kFragmentChars) : std::string();
    Answer(s, MakeMessage(kPictures, {"4", picture->first, std::to_string(i) + "/" + std::to_string(count), piece}));
  }
}

void Club::OnUpdate(Session& s, const WireMessage& message) {
  long chunk = 0;
  // Without an update this is 0 and would make an empty range for ReadInt, so the test for an
  // empty update stands first.
  long chunks = static_cast<long>((m_update.size() + kUpdateChunk - 1) / kUpdateChunk);
  if (m_update.empty() || message.Part(0) != "1" || message.Part(1) != m_config.updateFile || !ReadInt(message.Part(2), 1, chunks, &chunk)) {
    Answer(s, MakeMessage(kUpdate, {"0"}));
    return;
  }
  // Chunks count from 1: chunk 3 starts at byte 3072, and in a file of 4000 bytes it carries the
  // last 928. The client asks for each one, so a large file does not fill the session's queue.
  size_t at = static_cast<size_t>(chunk - 1) * kUpdateChunk;
  Answer(s, MakeMessage(kUpdate, {"2", m_config.updateFile, std::to_string(chunk), ToBase64(m_update.substr(at, kUpdateChunk))}));
}
