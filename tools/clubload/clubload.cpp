// clubload: many light club clients on one epoll loop, against a clubserver on loopback only.
//
// Each client keeps the client's flow control: one data message in flight, sent only after the
// releasing answer of the previous one (its reply or a verdict). Every server data message is
// acknowledged. The run is bounded in clients and in seconds, and ends by itself.
//
// Scenarios: logins at a steady rate, idle sessions (keep-alives, table lists), relay pairs (texts,
// chat within the server's chat rate, binary voice messages) and game pairs that play refereed
// games at a steady move rate, each client keeping its own copy of the board. Hostile clients
// may run beside them: ones that stop reading, send their login a byte a second, or flood
// envelopes; they should be closed by the server while everybody else stays served.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/board.h"
#include "engine/game_rules.h"
#include "engine/opponent.h"
#include "server/club_table.h"
#include "transport/base64.h"
#include "transport/net_codes.h"
#include "transport/net_message.h"
#include "transport/wire_format.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowUs() { return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count(); }

struct Options {
  std::string server;   // clubserver program to start; empty: use --port
  std::string data = "clubload-data";
  int port = 0;
  int clients = 100;
  int seconds = 5;
  int loginsPerSecond = 200;
  int keepAliveMs = 1000;
  int listMs = 2000;        // table list request interval of idle clients
  int relayPairs = 0;       // pairs of clients seated at a table and relaying text
  int relayPerSecond = 0;   // relay messages per second over all pairs
  int chatPerMinute = 0;    // chat messages per minute of each relay seat (the server allows 40 by default)
  int binaryPerMinute = 0;  // voice messages per minute of each relay seat (one fragment each)
  int gamePairs = 0;        // pairs of clients playing refereed games
  int movesPerSecond = 0;   // moves per second over all games
  bool named = false;       // named logins (registration) instead of guests
  int perSource = 20000;    // connections per loopback source address
  int maxPending = 10000;   // ms a client waits for a releasing answer before it counts as stalled
  int hashWorkers = 4;      // password hashing workers of the started server
  int threads = 2;          // the tool's own loops, each on a thread with a share of the clients
  int warmup = 0;           // seconds at the start whose latencies (other than logins) are not counted
  int noReaders = 0;        // hostile: log in, then send requests without waiting and read nothing
  int tricklers = 0;        // hostile: send the login a byte a second
  int flooders = 0;         // hostile: log in, then write bare keep-alives as fast as the socket takes them
  std::vector<std::string> serverArgs;  // extra settings of the started server
};

enum class Kind {
  Login, KeepAlive, List, Create, Join, Relay, RelayDelivery, Chat, ChatDelivery, Binary, BinaryDelivery, GameReady, Move,
  MoveDelivery, Count
};
const char* KindName(Kind k) {
  static const char* names[] = {"login", "keep-alive", "table-list", "table-create", "table-join", "relay-verdict", "relay-delivery",
                                "chat-verdict", "chat-delivery", "binary-verdict", "binary-delivery", "game-verdict", "move-verdict",
                                "move-delivery"};
  static_assert(sizeof names / sizeof names[0] == static_cast<size_t>(Kind::Count));
  return names[static_cast<int>(k)];
}

enum class Role { Idle, Relay, Game, NoReader, Trickler, Flooder };
bool Hostile(Role r) { return r == Role::NoReader || r == Role::Trickler || r == Role::Flooder; }
const char* RoleName(Role r) {
  switch (r) {
    case Role::NoReader: return "no-reader";
    case Role::Trickler: return "trickler";
    case Role::Flooder: return "flooder";
    default: return "client";
  }
}
constexpr int kRelayType = 6;
constexpr int kGameType = 250;
// Game codes of the club's game messages.
constexpr int kGameState = 1, kGameStart = 2, kGameResult = 3, kGameMoves = 5, kGameStats = 10, kGameNextTurn = 11, kGamePlayAgain = 12;

struct Client {
  int fd = -1;
  int index = 0;
  bool connected = false;
  bool loggedIn = false;
  bool failed = false;
  std::string sessionId;
  std::string cache;
  std::string outbox;
  bool watchingOut = true;     // EPOLLOUT is asked for (while connecting or while the outbox is full)
  bool reading = true;         // EPOLLIN is asked for (a no-reader stops after its login)
  size_t trickled = 0;         // bytes of the login a trickler has sent
  unsigned int out = 0;        // last data number written
  int waitingType = -1;        // type of the data message in flight (-1 none)
  int releaseType = -1;        // the reply type that releases it besides a verdict (-1: a verdict only)
  Kind waitingKind = Kind::Count;
  int64_t sentUs = 0;
  int64_t loginSentUs = 0;
  int64_t keepAliveSentUs = 0;
  int64_t nextKeepAlive = 0;
  int64_t nextList = 0;
  int partner = -1;            // relay or game partner; seat 1 creates, seat 2 joins
  int seat = 0;
  Role role = Role::Idle;
  std::string tableKey;
  bool seated = false;
  int64_t nextChat = 0;
  int64_t nextBinary = 0;
  // Game pairs: the client's copy of the table's board, the dice and whose turn it is.
  std::unique_ptr<CBoard> board;
  bool ready = false;          // GAME_STATS sent: present at the table
  bool playAgain = false;      // a game ended: GAME_PLAY_AGAIN is due
  bool playing = false;
  int turn = -1;               // seat index 0 or 1 to move
  int dice[2] = {0, 0};
  int64_t nextMove = 0;
  int64_t moveSentUs = 0;      // when this client's last move went out (its partner measures delivery)
};

struct Stats {
  std::vector<int64_t> latency[static_cast<int>(Kind::Count)];
  long refused = 0, stalled = 0, closed = 0, connectFailed = 0, unexpected = 0;
  long gamesFinished = 0, movesRefused = 0, boardMismatches = 0;
  std::map<std::string, long> hostileEnds;  // how hostile clients ended, by role and reason
};

// One epoll loop on its own thread over the clients [begin, end); a pair never straddles two loops.
class Loop {
 public:
  Loop(const Options& o, std::vector<Client>& clients, int begin, int end) : m_o(o), m_clients(clients), m_begin(begin), m_end(end) {}
  void Run(int64_t start);

  Stats m_stats;
  std::map<std::string, long> m_failures;
  long m_relaySent = 0;
  std::set<uint32_t> m_sources;  // loopback source addresses in use

 private:
  bool Connect(Client& c);
  void Queue(Client& c, const std::string& text);
  void Flush(Client& c);
  void WatchOut(Client& c, bool on);
  void SendData(Client& c, int type, std::vector<std::string> parts, Kind kind, int releaseType = -1);
  void OnGameMessage(Client& c, NetMessage& m, int64_t now);
  void SendMove(Client& c);
  void TickRelay(Client& c, int64_t now);
  void TickGame(Client& c, int64_t now);
  void TickHostile(Client& c, int64_t now);
  void Watch(Client& c);
  // A latency, kept unless it falls in the warm-up (logins are always kept).
  void Record(Kind kind, int64_t us) {
    if (kind != Kind::Login && NowUs() < m_recordFrom) return;
    m_stats.latency[static_cast<int>(kind)].push_back(us);
  }
  void OnReadable(Client& c);
  void OnEnvelope(Client& c, const std::string& envelope);
  void OnMessage(Client& c, NetMessage& m);
  void Tick(Client& c, int64_t now);
  void Fail(Client& c, const char* why);

  const Options& m_o;
  std::vector<Client>& m_clients;
  int m_begin;
  int m_end;
  int m_epoll = -1;
  int64_t m_recordFrom = 0;
  CGameRules m_rules;  // legality and steps of the game pairs' moves
};

class Load {
 public:
  explicit Load(const Options& o) : m_o(o) {}
  int Run();

 private:
  bool StartServer();
  void StopServer();
  void Report(Stats& stats, double seconds);

  Options m_o;
  pid_t m_server = -1;
  std::vector<Client> m_clients;
};

std::string Envelope(const std::string& header, const std::string& body) { return "<b44>" + header + body + "</b44>"; }

std::string Body(int type, const std::vector<std::string>& parts) {
  NetMessage m;
  m.SetType(type);
  for (const std::string& p : parts) m.GetDataList().AddText(p.c_str());
  return Wire::BodyText(m);
}

std::string B64(const std::string& text) {
  std::vector<char> out(4 * (text.size() / 3 + 1) + 1);
  CBase64::Encode(text.data(), static_cast<unsigned int>(text.size()), out.data());
  return out.data();
}

void Loop::Fail(Client& c, const char* why) {
  if (c.failed) return;
  c.failed = true;
  if (Hostile(c.role)) ++m_stats.hostileEnds[std::string(RoleName(c.role)) + ": " + why];
  else ++m_failures[why];
  if (c.fd >= 0) {
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
    close(c.fd);
    c.fd = -1;
  }
}

bool Loop::Connect(Client& c) {
  c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (c.fd < 0) {
    ++m_stats.connectFailed;
    c.failed = true;
    return false;
  }
  int one = 1;
  setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  uint32_t address = 0x7f000001u + static_cast<uint32_t>(c.index / m_o.perSource);  // 127.0.0.1, 127.0.0.2, ...
  source.sin_addr.s_addr = htonl(address);
  m_sources.insert(address);
  if (bind(c.fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
    ++m_stats.connectFailed;
    Fail(c, "bind failed");
    return false;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(m_o.port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
    ++m_stats.connectFailed;
    Fail(c, "connect failed");
    return false;
  }
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP;  // writable once connected
  ev.data.u32 = static_cast<uint32_t>(c.index);
  epoll_ctl(m_epoll, EPOLL_CTL_ADD, c.fd, &ev);
  c.watchingOut = true;
  // The login: a session header numbered 0 without id, and the login body.
  bool named = m_o.named && !Hostile(c.role);
  std::string name = named ? "load" + std::to_string(c.index) : "";
  std::string password = named ? "pw-load-" + std::to_string(c.index) : "";
  c.loginSentUs = NowUs();
  if (c.role == Role::Trickler) return true;  // its login goes out a byte a second
  Queue(c, Envelope(Wire::HeaderText(HEADER_SESSION, 0, ""),
                    Body(NETMSG_LOGIN, {name.empty() ? "" : B64(name), password.empty() ? "" : B64(password), "32", "0", "0", "0"})));
  return true;
}

void Loop::Queue(Client& c, const std::string& text) {
  c.outbox += text;
  Flush(c);
}

// Level-triggered EPOLLOUT only while something waits to be written: an always-writable socket
// would wake the loop for nothing.
void Loop::WatchOut(Client& c, bool on) {
  if (c.fd < 0 || c.watchingOut == on) return;
  c.watchingOut = on;
  Watch(c);
}

void Loop::Watch(Client& c) {
  epoll_event ev{};
  ev.events = (c.reading ? EPOLLIN : 0u) | EPOLLRDHUP | (c.watchingOut ? EPOLLOUT : 0u);
  ev.data.u32 = static_cast<uint32_t>(c.index);
  epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &ev);
}

void Loop::Flush(Client& c) {
  while (c.fd >= 0 && !c.outbox.empty()) {
    ssize_t n = send(c.fd, c.outbox.data(), std::min(c.outbox.size(), Wire::kMaxWrite), MSG_NOSIGNAL);
    if (n > 0) {
      c.outbox.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN)) {
      WatchOut(c, true);
      return;
    }
    Fail(c, "send failed");
    return;
  }
  WatchOut(c, false);
}

void Loop::SendData(Client& c, int type, std::vector<std::string> parts, Kind kind, int releaseType) {
  ++c.out;
  c.waitingType = type;
  c.releaseType = releaseType;
  c.waitingKind = kind;
  c.sentUs = NowUs();
  Queue(c, Envelope(Wire::HeaderText(HEADER_DATA, c.out, c.sessionId), Body(type, parts)));
}

void Loop::OnReadable(Client& c) {
  char buffer[Wire::kMaxRead];
  for (int rounds = 0; rounds < 64 && c.fd >= 0; ++rounds) {
    ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
    if (n == 0) {
      ++m_stats.closed;
      Fail(c, "closed by the server");
      return;
    }
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      Fail(c, "receive failed");
      return;
    }
    Wire::CacheFeed feed = Wire::FeedCache(c.cache, std::string_view(buffer, static_cast<size_t>(n)));
    if (feed.broken) {
      Fail(c, "broken stream");
      return;
    }
    for (const std::string& e : feed.envelopes) {
      OnEnvelope(c, e);
      if (c.failed) return;
    }
  }
}

void Loop::OnEnvelope(Client& c, const std::string& envelope) {
  std::optional<Wire::Header> header = Wire::ParseHeader(envelope);
  std::optional<std::string_view> body = Wire::FindBody(envelope);
  NetMessage m;
  bool hasBody = body && UnPackageNetMessage(&m, std::string(*body).c_str());
  if (header) {
    switch (header->type) {
      case HEADER_SESSION:
        if (!c.loggedIn && hasBody && m.GetType() == NETMSG_LOGIN) {
          c.loggedIn = true;
          c.sessionId = header->sessionId;
          if (Hostile(c.role)) {
            if (c.role == Role::NoReader) {
              c.reading = false;
              Watch(c);
            }
            return;
          }
          Record(Kind::Login, NowUs() - c.loginSentUs);
          return;
        }
        if (hasBody && m.GetType() == NETMSG_CLOSE) {
          ++m_stats.refused;
          Fail(c, c.loggedIn ? "session ended by the server" : "login refused");
          return;
        }
        return;
      case HEADER_ACK:
        return;
      case HEADER_DATA:
        Queue(c, Envelope(Wire::HeaderText(HEADER_ACK, header->number, c.sessionId), ""));
        if (hasBody) OnMessage(c, m);
        return;
      default:
        ++m_stats.unexpected;
        Fail(c, "resend or reset from the server");
        return;
    }
  }
  if (hasBody && m.GetType() == NETMSG_KEEPALIVE) {
    if (c.keepAliveSentUs != 0) Record(Kind::KeepAlive, NowUs() - c.keepAliveSentUs);
    c.keepAliveSentUs = 0;
    return;
  }
  if (hasBody && m.GetType() == NETMSG_CLOSE) {
    Fail(c, "closed with a message");
    return;
  }
}

void Loop::OnMessage(Client& c, NetMessage& m) {
  int type = m.GetType();
  std::string p0 = Wire::PartText(m, 0);
  int64_t now = NowUs();
  if (type == kRelayType) {
    // A relayed text (code 0, stamp in part 3) or chat (code 1, stamp in part 4): the sender's clock.
    std::string code = Wire::PartText(m, 1);
    std::string stamp = Wire::PartText(m, code == "1" ? 4 : 3);
    if (!stamp.empty()) {
      Kind kind = code == "1" ? Kind::ChatDelivery : Kind::RelayDelivery;
      Record(kind, now - std::atoll(stamp.c_str()));
    }
    return;
  }
  if (type == NETMSG_BINARY) {
    // One fragment "1/1": a voice message whose data is the sender's clock.
    std::string text = Wire::PartText(m, 2);
    std::vector<char> bytes(text.size() + 4);
    int n = CBase64::Decode(text.data(), static_cast<unsigned int>(text.size()), bytes.data());
    if (n > 16) Record(Kind::BinaryDelivery, now - std::atoll(std::string(bytes.data() + 16, static_cast<size_t>(n - 16)).c_str()));
    return;
  }
  bool releasing = c.waitingType >= 0 && ((c.releaseType >= 0 && type == c.releaseType) || type == NETMSG_VERDICT);
  if (!releasing) {
    if (type == kGameType) OnGameMessage(c, m, now);
    return;  // a push
  }
  Record(c.waitingKind, now - c.sentUs);
  Kind kind = c.waitingKind;
  c.waitingType = -1;
  bool accepted = p0 == "1";
  if (!accepted && kind != Kind::List) {
    ++m_stats.refused;
    if (kind == Kind::Move) ++m_stats.movesRefused;  // the server sends the table's state after it
  }
  if (kind == Kind::Create && accepted) {
    c.tableKey = Wire::PartText(m, 1);
    c.seated = true;
    m_clients[static_cast<size_t>(c.partner)].tableKey = c.tableKey;
  }
  if (kind == Kind::Join && accepted) c.seated = true;
}

// The game pushes: start, the opponent's moves, the next turn, the result, a state after a refusal.
void Loop::OnGameMessage(Client& c, NetMessage& m, int64_t now) {
  if (c.role != Role::Game) return;
  int code = std::atoi(Wire::PartText(m, 0).c_str());
  auto part = [&m](int i) { return std::atoi(Wire::PartText(m, i).c_str()); };
  int mine = c.seat - 1;
  int64_t thinkUs = static_cast<int64_t>(1e6 * static_cast<double>(m_o.gamePairs) / std::max(1, m_o.movesPerSecond));
  switch (code) {
    case kGameStart: {
      m_rules.SetupStartPosition(*c.board);
      int a = part(3), b = part(4);
      c.dice[0] = std::max(a, b);
      c.dice[1] = std::min(a, b);
      c.turn = part(5);
      c.playing = true;
      if (c.turn == mine) c.nextMove = now + thinkUs;
      return;
    }
    case kGameMoves: {
      // The opponent's move: parts die 1, die 2, count, four from-points, the seat to move next.
      const Client& other = m_clients[static_cast<size_t>(c.partner)];
      if (other.moveSentUs != 0) Record(Kind::MoveDelivery, now - other.moveSentUs);
      int count = std::clamp(part(3), 0, 4);
      int froms[4];
      for (int i = 0; i < 4; ++i) froms[i] = part(4 + i);
      int seat = mine == 0 ? 1 : 0;
      CMove move = RebuildMove(froms, count, part(1), part(2), seat);
      CDice dice;
      dice.SetFirst(part(1));
      dice.SetSecond(part(2));
      if (!m_rules.IsLegalMove(*c.board, dice, move, SeatSide(seat))) ++m_stats.boardMismatches;
      for (int i = 0; i < count; ++i) m_rules.PlayGeneratedStep(*c.board, move.steps[i].from, move.steps[i].to, SeatSide(seat));
      c.board->UpdatePipCounts();
      return;
    }
    case kGameNextTurn:
      c.dice[0] = part(1);
      c.dice[1] = part(2);
      c.turn = part(3);
      if (c.turn == mine) c.nextMove = now + thinkUs;
      return;
    case kGameResult:
      c.playing = false;
      c.playAgain = true;
      if (mine == 0) ++m_stats.gamesFinished;
      return;
    case kGameState: {
      // After a refused move: the board as the server has it (both sides, 26 counters each).
      int players = part(6);
      int at = 7 + 11 * players;
      c.board->Reset();
      int sides[2] = {kSideUser, kSideOpponent};
      for (int k = 0; k < 2; ++k) {
        int base = at + 7 + 26 * k;
        for (int slot = 0; slot < 24; ++slot) c.board->SetCheckers(slot, part(base + slot), sides[k]);
        c.board->SetCheckers(kSlotBar, part(base + 24), sides[k]);
        c.board->SetCheckers(kSlotOff, part(base + 25), sides[k]);
      }
      c.board->UpdatePipCounts();
      c.dice[0] = part(at + 3);
      c.dice[1] = part(at + 4);
      c.turn = part(at + 59);
      c.playing = part(5) == 3;
      if (c.playing && c.turn == mine) c.nextMove = now + thinkUs;
      return;
    }
    default:
      return;  // player joined, stats, left
  }
}

// The engine's choice for the seat's dice, sent with the dice in the order its steps use them.
void Loop::SendMove(Client& c) {
  int seat = c.seat - 1;
  int side = SeatSide(seat);
  CMove move;
  BG::ChooseMove(move, *c.board, c.dice[0], c.dice[1], side, 1);
  int count = move.StepCount();
  int froms[4] = {-1, -1, -1, -1};
  for (int i = 0; i < count; ++i) froms[i] = move.steps[i].from == -1 ? kSlotBar : move.steps[i].from;
  int d1 = c.dice[0], d2 = c.dice[1];
  CMove rebuilt = RebuildMove(froms, count, d1, d2, seat);
  for (int i = 0; i < count; ++i) {
    if (rebuilt.steps[i].to != move.steps[i].to) {
      std::swap(d1, d2);
      rebuilt = RebuildMove(froms, count, d1, d2, seat);
      break;
    }
  }
  std::vector<std::string> parts = {"5", std::to_string(d1), std::to_string(d2), std::to_string(count)};
  for (int i = 0; i < count; ++i) parts.push_back(std::to_string(froms[i]));
  for (int i = 0; i < count; ++i) m_rules.PlayGeneratedStep(*c.board, rebuilt.steps[i].from, rebuilt.steps[i].to, side);
  c.board->UpdatePipCounts();
  c.turn = -1;  // the next turn message says who moves
  c.moveSentUs = NowUs();
  SendData(c, kGameType, parts, Kind::Move);
}

void Loop::TickGame(Client& c, int64_t now) {
  if (!c.ready) {
    c.ready = true;
    SendData(c, kGameType, {std::to_string(kGameStats), "0", "0", "0", "0"}, Kind::GameReady);
    return;
  }
  if (c.playAgain) {
    c.playAgain = false;
    SendData(c, kGameType, {std::to_string(kGamePlayAgain)}, Kind::GameReady);
    return;
  }
  if (c.playing && c.turn == c.seat - 1 && m_o.movesPerSecond > 0 && now >= c.nextMove) SendMove(c);
}

void Loop::TickRelay(Client& c, int64_t now) {
  if (m_o.relayPerSecond > 0 && now >= c.nextList) {
    // On a fixed beat: the answer's time does not slow the rate down.
    int64_t interval = static_cast<int64_t>(1e6 * 2.0 * static_cast<double>(m_o.relayPairs) / m_o.relayPerSecond);
    c.nextList = c.nextList == 0 || c.nextList + interval < now ? now + interval : c.nextList + interval;
    ++m_relaySent;
    SendData(c, kRelayType, {"", "0", "load", std::to_string(NowUs())}, Kind::Relay);
    return;
  }
  if (m_o.chatPerMinute > 0 && now >= c.nextChat) {
    c.nextChat = now + 60000000LL / m_o.chatPerMinute;
    SendData(c, kRelayType, {"", "1", std::to_string(c.seat - 1), "load", std::to_string(NowUs())}, Kind::Chat);
    return;
  }
  if (m_o.binaryPerMinute > 0 && now >= c.nextBinary) {
    c.nextBinary = now + 60000000LL / m_o.binaryPerMinute;
    // A voice message: 16 header bytes (kind 2, data length) and the sender's clock as its data.
    std::string data = std::to_string(NowUs());
    data.resize(64, ' ');
    std::string payload(16, '\0');
    payload[4] = 2;
    payload[8] = static_cast<char>(data.size());
    payload += data;
    SendData(c, NETMSG_BINARY, {"", "1/1", B64(payload)}, Kind::Binary);
  }
}

// Hostile clients keep no flow control; their outbox is bounded here, what they hold is the server's business.
void Loop::TickHostile(Client& c, int64_t now) {
  constexpr size_t kOutbox = 64 * 1024;
  if (c.role == Role::Trickler) {
    static const std::string login =
        Envelope(Wire::HeaderText(HEADER_SESSION, 0, ""), Body(NETMSG_LOGIN, {"", "", "32", "0", "0", "0"}));
    if (c.trickled < login.size() && now >= c.nextList) {
      c.nextList = now + 1000000;
      Queue(c, login.substr(c.trickled++, 1));
    }
    return;
  }
  if (!c.loggedIn || c.outbox.size() > kOutbox) return;
  if (c.role == Role::NoReader) {
    for (int i = 0; i < 10; ++i) {
      ++c.out;
      c.outbox += Envelope(Wire::HeaderText(HEADER_DATA, c.out, c.sessionId), Body(2, {"", "", "", ""}));
    }
  } else {
    for (int i = 0; i < 200; ++i) c.outbox += Envelope("", Body(NETMSG_KEEPALIVE, {"Keep-Alive"}));
  }
  Flush(c);
}

void Loop::Tick(Client& c, int64_t now) {
  if (c.failed) return;
  if (Hostile(c.role)) {
    TickHostile(c, now);
    return;
  }
  if (!c.loggedIn) return;
  if (c.keepAliveSentUs == 0 && now >= c.nextKeepAlive) {
    c.keepAliveSentUs = now;
    c.nextKeepAlive = now + m_o.keepAliveMs * 1000LL;
    Queue(c, Envelope("", Body(NETMSG_KEEPALIVE, {"Keep-Alive"})));
  }
  if (c.waitingType >= 0) {
    if (now - c.sentUs > m_o.maxPending * 1000LL) {
      ++m_stats.stalled;
      Fail(c, "no releasing answer");
    }
    return;
  }
  if (c.partner >= 0 && !c.seated) {
    if (c.seat == 1) SendData(c, 3, {"1", "1", "1", "0"}, Kind::Create, 3);
    else if (!c.tableKey.empty()) SendData(c, 4, {c.tableKey, "2"}, Kind::Join, 4);
    return;
  }
  bool together = c.partner >= 0 && c.seated && m_clients[static_cast<size_t>(c.partner)].seated;
  if (together && c.role == Role::Relay) TickRelay(c, now);
  if (together && c.role == Role::Game) TickGame(c, now);
  if (c.role == Role::Idle && m_o.listMs > 0 && now >= c.nextList) {
    c.nextList = now + m_o.listMs * 1000LL;
    SendData(c, 2, {"", "", "", ""}, Kind::List, 2);
  }
}

bool Load::StartServer() {
  if (m_o.server.empty()) return m_o.port > 0;
  std::string log = m_o.data + "/clubserver.log";
  std::string out = m_o.data + "/stdout.txt";
  std::system(("mkdir -p '" + m_o.data + "'").c_str());
  int n = m_o.clients + m_o.noReaders + m_o.tricklers + m_o.flooders + 64;
  std::vector<std::string> args = {m_o.server, "--port", "0", "--bind", "127.0.0.1", "--data", m_o.data, "--log-file", log,
                                   "--allow-registration", "1", "--max-connections", std::to_string(n), "--max-sessions",
                                   std::to_string(n), "--max-tables", std::to_string(m_o.relayPairs + m_o.gamePairs + 64), "--login-attempts",
                                   "100000", "--worker-queue", std::to_string(std::max(256, m_o.clients)), "--hash-workers", std::to_string(m_o.hashWorkers)};
  args.insert(args.end(), m_o.serverArgs.begin(), m_o.serverArgs.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int rc = posix_spawn(&m_server, m_o.server.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  for (int i = 0; i < 200; ++i) {  // at most 20 s for the ready line
    std::ifstream f(out);
    std::stringstream text;
    text << f.rdbuf();
    size_t at = text.str().find("clubserver ready port=");
    if (at != std::string::npos) {
      m_o.port = std::atoi(text.str().c_str() + at + 22);
      if (m_o.port > 0) return true;
    }
    usleep(100000);
  }
  return false;
}

void Load::StopServer() {
  if (m_server <= 0) return;
  kill(m_server, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    int status = 0;
    if (waitpid(m_server, &status, WNOHANG) == m_server) {
      m_server = -1;
      return;
    }
    usleep(100000);
  }
  kill(m_server, SIGKILL);
  waitpid(m_server, nullptr, 0);
  m_server = -1;
}

struct Usage {
  long rssKb = 0;
  double cpuSeconds = 0;
};

// Resident size and CPU time of one process; `parent` gets the process's parent id.
Usage ReadProcess(pid_t pid, pid_t* parent) {
  Usage u;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) u.rssKb = std::atol(line.c_str() + 6);
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = all.rfind(')');
  *parent = -1;
  if (close != std::string::npos) {
    std::istringstream fields(all.substr(close + 2));
    std::string f;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
      if (i == 4) *parent = std::atoi(f.c_str());
      if (i == 14 || i == 15) ticks += std::atol(f.c_str());
    }
    u.cpuSeconds = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return u;
}

// The server's figures; `helpers` gets those of its child processes (its password helpers).
Usage ReadUsage(pid_t pid, Usage* helpers = nullptr) {
  if (pid <= 0) return Usage{};
  pid_t parent = -1;
  Usage u = ReadProcess(pid, &parent);
  if (helpers == nullptr) return u;
  *helpers = Usage{};
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    pid_t child = std::atoi(entry.path().filename().c_str());
    if (child <= 0) continue;
    Usage c = ReadProcess(child, &parent);
    if (parent != pid) continue;
    helpers->rssKb += c.rssKb;
    helpers->cpuSeconds += c.cpuSeconds;
  }
  return u;
}

void Loop::Run(int64_t start) {
  int64_t end = start + m_o.seconds * 1000000LL;
  int64_t hardEnd = end + 30 * 1000000LL;  // logins or answers still due get at most this long
  m_epoll = epoll_create1(EPOLL_CLOEXEC);
  m_recordFrom = start + m_o.warmup * 1000000LL;
  int count = m_end - m_begin;
  double rate = static_cast<double>(m_o.loginsPerSecond) * count / m_o.clients;  // this loop's share of the logins
  int started = 0;
  std::vector<epoll_event> events(1024);
  int64_t lastTick = 0;
  while (true) {
    int64_t now = NowUs();
    if (now >= hardEnd) break;
    if (now >= end) {
      bool waiting = false;
      for (int i = m_begin; i < m_end; ++i) {
        const Client& c = m_clients[static_cast<size_t>(i)];
        if (!Hostile(c.role) && !c.failed && (!c.loggedIn || c.waitingType >= 0)) waiting = true;
      }
      if (!waiting || started < count) break;
    }
    // Logins at a steady rate.
    int64_t due = std::min<int64_t>(count, static_cast<int64_t>(static_cast<double>(now - start) * rate / 1e6) + 1);
    while (started < due && now < end) Connect(m_clients[static_cast<size_t>(m_begin + started++)]);
    int n = epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), 5);
    for (int i = 0; i < n; ++i) {
      Client& c = m_clients[events[static_cast<size_t>(i)].data.u32];
      if (c.failed) continue;
      uint32_t what = events[static_cast<size_t>(i)].events;
      if (!c.reading && (what & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
        Fail(c, "closed by the server");
        continue;
      }
      if (what & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) OnReadable(c);
      if (!c.failed && (events[static_cast<size_t>(i)].events & EPOLLOUT)) Flush(c);
    }
    now = NowUs();
    if (now - lastTick >= 10000 && now < end) {
      lastTick = now;
      for (int i = m_begin; i < m_end; ++i) Tick(m_clients[static_cast<size_t>(i)], now);
    }
  }
  for (int i = m_begin; i < m_end; ++i) {
    Client& c = m_clients[static_cast<size_t>(i)];
    if (Hostile(c.role)) {
      if (!c.failed) ++m_stats.hostileEnds[std::string(RoleName(c.role)) + ": still connected at the end"];
    } else {
      if (!c.failed && c.waitingType >= 0) ++m_stats.stalled;
      if (!c.failed && !c.loggedIn) ++m_stats.stalled;
    }
    if (c.fd >= 0) close(c.fd);
    c.fd = -1;
  }
  close(m_epoll);
}

int Load::Run() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  std::printf("descriptor limit %llu\n", static_cast<unsigned long long>(limit.rlim_cur));
  int hostile = m_o.noReaders + m_o.tricklers + m_o.flooders;
  if (static_cast<rlim_t>(m_o.clients + hostile) + 64 > limit.rlim_cur) {
    m_o.clients = static_cast<int>(limit.rlim_cur) - 64 - hostile;
    std::printf("clients capped at %d by the descriptor limit\n", m_o.clients);
  }
  m_o.relayPairs = std::min(m_o.relayPairs, m_o.clients / 2);
  m_o.gamePairs = std::min(m_o.gamePairs, m_o.clients / 2 - m_o.relayPairs);
  if (!StartServer()) {
    std::fprintf(stderr, "clubload: no server (start failed or no --port)\n");
    StopServer();
    return 2;
  }
  std::printf("server port %d, %d clients over %d source address(es), %d relay pairs, %d game pairs, %d s\n", m_o.port, m_o.clients,
              (m_o.clients + m_o.perSource - 1) / m_o.perSource, m_o.relayPairs, m_o.gamePairs, m_o.seconds);
  Usage helpersBefore;
  Usage before = ReadUsage(m_server, &helpersBefore);
  Usage settled, helpersSettled;
  // The hostile clients come after the others.
  int all = m_o.clients + hostile;
  m_clients.resize(static_cast<size_t>(all));
  for (int i = 0; i < all; ++i) {
    Client& c = m_clients[static_cast<size_t>(i)];
    c.index = i;
    if (i >= m_o.clients) {
      int h = i - m_o.clients;
      c.role = h < m_o.noReaders ? Role::NoReader : (h < m_o.noReaders + m_o.tricklers ? Role::Trickler : Role::Flooder);
      continue;
    }
    if (i < 2 * (m_o.relayPairs + m_o.gamePairs)) {
      c.partner = i ^ 1;
      c.seat = (i & 1) ? 2 : 1;
      c.role = i < 2 * m_o.relayPairs ? Role::Relay : Role::Game;
      if (c.role == Role::Game) c.board = std::make_unique<CBoard>();
    }
  }
  // Loops of an even number of clients each, so that both seats of a pair share a loop.
  int threads = std::min(m_o.threads, std::max(1, all / 2));
  int slice = (all / threads + 1) & ~1;
  std::vector<std::unique_ptr<Loop>> loops;
  for (int begin = 0; begin < all; begin += slice) loops.push_back(std::make_unique<Loop>(m_o, m_clients, begin, std::min(all, begin + slice)));
  int64_t start = NowUs();
  {
    std::vector<std::thread> running;
    for (auto& loop : loops) running.emplace_back([&loop, start] { loop->Run(start); });
    // The server's figures about a second before the end, with every client there.
    std::this_thread::sleep_for(std::chrono::microseconds(std::max<int64_t>(0, m_o.seconds * 1000000LL - 1000000)));
    settled = ReadUsage(m_server, &helpersSettled);
    for (std::thread& t : running) t.join();
  }
  Stats total;
  std::map<std::string, long> failures;
  std::set<uint32_t> sources;
  long relaySent = 0;
  for (auto& loop : loops) {
    Stats& s = loop->m_stats;
    for (int k = 0; k < static_cast<int>(Kind::Count); ++k) total.latency[k].insert(total.latency[k].end(), s.latency[k].begin(), s.latency[k].end());
    total.refused += s.refused;
    total.stalled += s.stalled;
    total.closed += s.closed;
    total.connectFailed += s.connectFailed;
    total.unexpected += s.unexpected;
    total.gamesFinished += s.gamesFinished;
    total.movesRefused += s.movesRefused;
    total.boardMismatches += s.boardMismatches;
    for (auto& [why, count] : loop->m_failures) failures[why] += count;
    for (auto& [why, count] : s.hostileEnds) total.hostileEnds[why] += count;
    sources.insert(loop->m_sources.begin(), loop->m_sources.end());
    relaySent += loop->m_relaySent;
  }
  double seconds = static_cast<double>(NowUs() - start) / 1e6;
  Usage helpersAfter;
  Usage after = ReadUsage(m_server, &helpersAfter);
  long loggedIn = 0;
  for (const Client& c : m_clients)
    if (!Hostile(c.role) && c.loggedIn && !c.failed) ++loggedIn;
  std::printf("signed in %ld of %d from %zu source address(es); relay messages sent %ld\n", loggedIn, m_o.clients, sources.size(), relaySent);
  if (m_o.gamePairs > 0)
    std::printf("games finished %ld, moves refused %ld, opponent moves not legal on the local board %ld\n", total.gamesFinished,
                total.movesRefused, total.boardMismatches);
  Report(total, seconds);
  if (m_server > 0)
    std::printf("server rss %ld KB (%.1f KB per session), cpu %.2f s over the run (%.0f%% of one core)\n", settled.rssKb,
                loggedIn > 0 ? static_cast<double>(settled.rssKb - before.rssKb) / static_cast<double>(loggedIn) : 0.0,
                after.cpuSeconds - before.cpuSeconds, 100.0 * (after.cpuSeconds - before.cpuSeconds) / seconds);
  if (m_server > 0 && helpersAfter.cpuSeconds + helpersSettled.rssKb > 0)
    std::printf("password helpers rss %ld KB, cpu %.2f s over the run (%.0f%% of one core)\n", helpersSettled.rssKb,
                helpersAfter.cpuSeconds - helpersBefore.cpuSeconds, 100.0 * (helpersAfter.cpuSeconds - helpersBefore.cpuSeconds) / seconds);
  for (auto& [why, count] : failures) std::printf("failed: %s: %ld\n", why.c_str(), count);
  std::printf("stalled %ld refused %ld unexpected %ld\n", total.stalled, total.refused, total.unexpected);
  for (auto& [why, count] : total.hostileEnds) std::printf("hostile %s: %ld\n", why.c_str(), count);
  StopServer();
  long logErrors = 0;
  if (!m_o.server.empty()) {
    std::ifstream log(m_o.data + "/clubserver.log");
    std::string line;
    // With hostile clients the server's warnings about them are expected; errors never are.
    bool warnings = hostile == 0;
    while (std::getline(log, line))
      if (line.find("\"level\":\"error\"") != std::string::npos || (warnings && line.find("\"level\":\"warn\"") != std::string::npos)) {
        if (logErrors++ < 5) std::printf("server log: %s\n", line.c_str());
      }
    std::printf("server log %s: %ld\n", warnings ? "warnings and errors" : "errors", logErrors);
  }
  bool ok = logErrors == 0 && total.stalled == 0 && total.refused == 0 && total.unexpected == 0 && failures.empty() &&
            loggedIn == m_o.clients && total.boardMismatches == 0;
  std::printf("%s\n", ok ? "RESULT ok" : "RESULT failed");
  return ok ? 0 : 1;
}

void Load::Report(Stats& stats, double seconds) {
  long total = 0;
  for (int k = 0; k < static_cast<int>(Kind::Count); ++k) {
    std::vector<int64_t>& v = stats.latency[k];
    if (v.empty()) continue;
    total += static_cast<long>(v.size());
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return static_cast<double>(v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))]) / 1000.0; };
    double measured = static_cast<Kind>(k) == Kind::Login ? seconds : std::max(1.0, seconds - m_o.warmup);
    std::printf("%-15s n=%-8zu %8.1f/s  p50 %7.2f ms  p99 %7.2f ms  p99.9 %7.2f ms  max %7.2f ms\n", KindName(static_cast<Kind>(k)), v.size(),
                static_cast<double>(v.size()) / measured, at(0.5), at(0.99), at(0.999), static_cast<double>(v.back()) / 1000.0);
  }
  std::printf("answers %ld in %.1f s%s: %.0f/s\n", total, seconds, m_o.warmup > 0 ? " (after the warm-up, logins included)" : "",
              static_cast<double>(total) / std::max(1.0, seconds - m_o.warmup));
}

bool ReadFlag(int argc, char** argv, int* i, const char* name, int* value) {
  if (std::strcmp(argv[*i], name) != 0 || *i + 1 >= argc) return false;
  *value = std::atoi(argv[++*i]);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--server" && i + 1 < argc) o.server = argv[++i];
    else if (a == "--data" && i + 1 < argc) o.data = argv[++i];
    else if (a == "--named") o.named = true;
    else if (a == "--server-arg" && i + 1 < argc) o.serverArgs.push_back(argv[++i]);
    else if (ReadFlag(argc, argv, &i, "--port", &o.port) || ReadFlag(argc, argv, &i, "--clients", &o.clients) ||
             ReadFlag(argc, argv, &i, "--seconds", &o.seconds) || ReadFlag(argc, argv, &i, "--logins-per-second", &o.loginsPerSecond) ||
             ReadFlag(argc, argv, &i, "--keep-alive-ms", &o.keepAliveMs) || ReadFlag(argc, argv, &i, "--list-ms", &o.listMs) ||
             ReadFlag(argc, argv, &i, "--relay-pairs", &o.relayPairs) || ReadFlag(argc, argv, &i, "--relay-per-second", &o.relayPerSecond) ||
             ReadFlag(argc, argv, &i, "--per-source", &o.perSource) || ReadFlag(argc, argv, &i, "--max-pending-ms", &o.maxPending) ||
             ReadFlag(argc, argv, &i, "--hash-workers", &o.hashWorkers) || ReadFlag(argc, argv, &i, "--chat-per-minute", &o.chatPerMinute) ||
             ReadFlag(argc, argv, &i, "--binary-per-minute", &o.binaryPerMinute) || ReadFlag(argc, argv, &i, "--game-pairs", &o.gamePairs) ||
             ReadFlag(argc, argv, &i, "--moves-per-second", &o.movesPerSecond) ||
             ReadFlag(argc, argv, &i, "--threads", &o.threads) || ReadFlag(argc, argv, &i, "--no-readers", &o.noReaders) ||
             ReadFlag(argc, argv, &i, "--tricklers", &o.tricklers) || ReadFlag(argc, argv, &i, "--flooders", &o.flooders) ||
             ReadFlag(argc, argv, &i, "--warmup", &o.warmup)) {
    } else {
      std::fprintf(stderr,
                   "usage: clubload (--server CLUBSERVER [--data DIR] | --port N) [--clients N] [--seconds S] [--logins-per-second R]\n"
                   "       [--named] [--keep-alive-ms MS] [--list-ms MS] [--relay-pairs P] [--relay-per-second R] [--per-source N]\n"
                   "       [--chat-per-minute N] [--binary-per-minute N] [--game-pairs G] [--moves-per-second R]\n"
                   "       [--max-pending-ms MS] [--hash-workers N] [--threads T] [--server-arg --KEY=VALUE]...\n"
                   "       [--no-readers N] [--tricklers N] [--flooders N] [--warmup S]   (loopback only; ends by itself)\n");
      return 2;
    }
  }
  o.clients = std::clamp(o.clients, 1, 60000);
  o.seconds = std::clamp(o.seconds, 1, 3600);
  o.loginsPerSecond = std::clamp(o.loginsPerSecond, 1, 100000);
  o.perSource = std::clamp(o.perSource, 1, 60000);
  o.hashWorkers = std::clamp(o.hashWorkers, 1, 64);
  o.threads = std::clamp(o.threads, 1, 16);
  o.noReaders = std::clamp(o.noReaders, 0, 1000);
  o.tricklers = std::clamp(o.tricklers, 0, 1000);
  o.flooders = std::clamp(o.flooders, 0, 1000);
  o.warmup = std::clamp(o.warmup, 0, o.seconds - 1);
  o.chatPerMinute = std::clamp(o.chatPerMinute, 0, 6000);
  o.binaryPerMinute = std::clamp(o.binaryPerMinute, 0, 6000);
  Load load(o);
  return load.Run();
}
