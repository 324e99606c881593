// Test support of the club server: the real clubserver process and real transport clients.
#include "server/testing/club_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/opponent.h"
#include "platform/registry.h"
#include "server/club_table.h"
#include "transport/net_information.h"

// Starts a separate clubserver process and drives it with real network clients, so tests exercise
// the whole path over loopback. ClubProcess spawns the program and reads the port from its ready
// line; a Player then connects to that port, so the server has to be started first. Incoming
// packages reach a plain handler function, which finds its player through a shared slot table and
// has the content copied into that player's list. Waiting calls walk this list with a cursor under
// a mutex. The functions at the end turn a snapshot message into a board and the engine's choice
// into message parts.
extern char** environ;

namespace club_test {

#ifndef CLUBSERVER_PATH
// The build can supply the path. This fallback is resolved against the current folder, since
// posix_spawn does not search PATH.
#define CLUBSERVER_PATH "clubserver"
#endif

// The steady clock keeps deadlines correct when the system time is changed.
static int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// On success the caller owns both descriptors, the read end of the child's output and the write
// end of its input, and must close them. On failure the result is -1 and out and in are left
// unset.
static pid_t Spawn(const std::vector<std::string>& args, int* out, int* in, const std::string& errPath) {
  int outPipe[2];
  int inPipe[2];
  // Close-on-exec keeps these ends out of every spawned program; dup2 clears the flag on the
  // copies at 0 and 1. A stray write end in another child would hold back the end of file a reader
  // waits for.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(inPipe, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  // Appending lets a server restarted on the same data folder keep the earlier log. With an empty
  // path the child shares the standard error of the test.
  if (!errPath.empty()) posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  std::vector<std::string> full = {CLUBSERVER_PATH};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer into the strings of full, so they are taken only after the vector has
  // stopped growing.
  for (std::string& a : full) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, CLUBSERVER_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copy of the child's output end, or reading would never reach end of
  // file.
  close(outPipe[1]);
  close(inPipe[0]);
  if (rc != 0) {
    close(outPipe[0]);
    close(inPipe[1]);
    return -1;
  }
  *out = outPipe[0];
  *in = inPipe[1];
  return pid;
}

// Polls every 10 ms until the child ends. The result is its exit code, or -1 when a signal ended
// it or the time ran out.
static int WaitExit(pid_t pid, int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (NowMs() > end) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be ignored, so this blocking wait ends, and it reaps the child so that no
      // zombie remains.
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(10000);
  }
}

// Collects output until enough accepts the text, the writers have closed the pipe or the time is
// up. The caller gets whatever arrived and has to judge for itself whether it is complete.
static std::string ReadAll(int fd, int timeoutMs, const std::function<bool(const std::string&)>& enough) {
  std::string text;
  int64_t end = NowMs() + timeoutMs;
  while (NowMs() < end && !enough(text)) {
    pollfd p{fd, POLLIN, 0};
    int left = static_cast<int>(end - NowMs());
    // A time-out or an interrupted poll goes back to the loop condition, which decides by the
    // clock.
    if (poll(&p, 1, left > 0 ? left : 0) <= 0) continue;
    char buffer[512];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

ClubProcess::~ClubProcess() {
  if (m_pid > 0) Stop();
}

bool ClubProcess::Start(const std::string& dataDir, const std::vector<std::string>& flags) {
  // Port 0 has the system pick a free port, so servers running at the same time do not collide;
  // the real number comes from the ready line.
  std::vector<std::string> args = {"--port", "0", "--bind", "127.0.0.1", "--data", dataDir};
  args.insert(args.end(), flags.begin(), flags.end());
  int out = -1, in = -1;
  pid_t pid = Spawn(args, &out, &in, dataDir + "/stderr.log");
  if (pid <= 0) return false;
  close(in);
  // One complete line is enough. Waiting for the newline keeps a port number that arrives in two
  // reads from being cut short.
  std::string text = ReadAll(out, 20000, [](const std::string& t) { return t.find('\n') != std::string::npos; });
  close(out);
  size_t at = text.find("clubserver ready port=");
  if (at == std::string::npos) {
    kill(pid, SIGKILL);
    WaitExit(pid, 5000);
    return false;
  }
  // From "clubserver ready port=40123" this takes 40123. Without digits it gives 0 and Start
  // reports false, but m_pid is already set, so the destructor still stops the process.
  m_port = std::atoi(text.c_str() + at + std::strlen("clubserver ready port="));
  m_pid = pid;
  return m_port > 0;
}

int ClubProcess::Stop() {
  if (m_pid <= 0) return -1;
  kill(m_pid, SIGTERM);
  int code = WaitExit(m_pid, 20000);
  // Clearing the pid makes a second Stop return -1 and keeps the destructor from signalling a
  // process that has already been reaped.
  m_pid = -1;
  return code;
}

std::string ClubProcess::Program() { return CLUBSERVER_PATH; }

void ClubProcess::Kill() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGKILL);
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_pid = -1;
}

int ClubProcess::RunTool(const std::vector<std::string>& args, const std::string& input, std::string* output) {
  int out = -1, in = -1;
  pid_t pid = Spawn(args, &out, &in, "");
  if (pid <= 0) return -1;
  if (!input.empty()) {
    ssize_t ignored = write(in, input.data(), input.size());
    (void)ignored;
  }
  // Closing the pipe gives the tool its end of input; a tool that reads to the end would otherwise
  // wait on.
  close(in);
  // The predicate never accepts, so everything up to end of file is read. Output is drained before
  // the exit is awaited because a tool blocked on a full pipe could not finish.
  std::string text = ReadAll(out, 20000, [](const std::string&) { return false; });
  close(out);
  if (output != nullptr) *output = text;
  return WaitExit(pid, 20000);
}

// ---- Players ----------------------------------------------------------------------------------

namespace {
constexpr int kSlots = 8;
std::atomic<Player*> g_players[kSlots];

// The handler carries no player argument, so each slot number gets its own function and that
// number leads to the player. A package for an empty slot is dropped and still reported as
// handled.
template <int N>
bool SlotHandler(NetPackage* package) {
  if (Player* player = g_players[N].load()) player->Deliver(package);
  return true;
}
NetHandler const kHandlers[kSlots] = {SlotHandler<0>, SlotHandler<1>, SlotHandler<2>, SlotHandler<3>,
                                      SlotHandler<4>, SlotHandler<5>, SlotHandler<6>, SlotHandler<7>};
}  // namespace

namespace {
// The client with its starting connection mode chosen.
class ModeClient : public CNetClient3 {
 public:
  explicit ModeClient(int mode) {
    // Mode 0 leaves the client's own starting value in place.
    if (mode != 0) m_mode = mode;
  }
  int Mode() const { return m_mode; }
};
}  // namespace

Player::Player(int port, int mode) : m_client(std::make_unique<ModeClient>(mode)), m_port(port), m_slot(-1) {
  for (int i = 0; i < kSlots; ++i) {
    // A failed exchange overwrites expected with the slot's occupant, so it is reset to null for
    // each slot. The exchange claims a slot in one step, even if players are created on several
    // threads.
    Player* expected = nullptr;
    if (g_players[i].compare_exchange_strong(expected, this)) {
      m_slot = i;
      break;
    }
  }
  assert(m_slot >= 0 && "at most eight players at once");
  // Installed before any Open, so the first package already finds its player.
  m_client->SetNetHandler(kHandlers[m_slot]);
}

Player::~Player() {
  // The client is closed while the slot and the received list still exist; only then is the slot
  // released for another player.
  Close();
  g_players[m_slot] = nullptr;
}

void Player::Close() {
  if (m_client) {
    m_client->Close(false);
    m_client.reset();
  }
}

// Copies the package into a Received that owns its strings. An object of none of the three kinds
// is still recorded, with type -1 and code 0.
void Player::Deliver(NetPackage* package) {
  Received r;
  r.kind = package->GetPackageType();
  if (auto* message = dynamic_cast<NetMessage*>(package->GetNetObject())) {
    r.type = message->GetType();
    for (ListObjects::ListNode* node = message->GetDataList().GetHead(); node != nullptr; node = node->next) {
      size_t length = node->length > 0 ? static_cast<size_t>(node->length) : 0;
      std::string part(node->data, length);
      // Text parts carry their NUL; binary parts (joined payloads) keep every byte but the last NUL.
      if (!part.empty() && part.back() == '\0') part.pop_back();
      r.parts.push_back(part);
    }
  } else if (auto* error = dynamic_cast<NetError*>(package->GetNetObject())) {
    r.code = error->GetErrorCode();
  } else if (auto* info = dynamic_cast<NetInformation*>(package->GetNetObject())) {
    r.code = info->GetInformationCode();
  }
  {
    // The lock covers only the append; the copying above works on a local record.
    std::lock_guard lock(m_mutex);
    m_received.push_back(std::move(r));
  }
  m_changed.notify_all();
}

bool Player::Login(const std::string& name, const std::string& password) {
  if (!StartLogin(name, password)) return false;
  Received r;
  // Either a message of type 1 or any error ends the wait. Only the message with "1" as its first
  // part counts as logged in.
  if (!WaitFor([](const Received& x) { return (x.kind == PACKAGE_MESSAGE && x.type == 1) || x.kind == PACKAGE_ERROR; }, &r)) {
    return false;
  }
  return r.kind == PACKAGE_MESSAGE && r.Part(0) == "1";
}

bool Player::StartLogin(const std::string& name, const std::string& password) {
  NetClientParams params;
  // Zeroing first gives every field not set below a defined value.
  std::memset(&params, 0, sizeof params);
  std::snprintf(params.ip, sizeof params.ip, "127.0.0.1");
  params.port = m_port;
  params.reconnectCount = 3;
  params.reconnectDelay = 200;
  if (!m_client->Open(params)) return false;
  return m_client->Login(name.c_str(), password.c_str(), "test-device", 22, "2", "PPC");
}

void Player::Send(int type, std::vector<std::string> parts) {
  NetMessage message;
  message.SetType(type);
  message.SetPriority(2);
  // Text parts are passed without a length, so a part would end at its first NUL; payloads with
  // zero bytes go through SendBinary.
  for (const std::string& part : parts) message.GetDataList().AddText(part.c_str());
  m_client->Send(&message);
}

// The cast is valid because the constructor creates a ModeClient in every case. It must not be
// called after Close, which leaves no client.
int Player::Mode() const { return static_cast<const ModeClient*>(m_client.get())->Mode(); }

void Player::SendBinary(const std::string& destination, const std::string& payload) {
  NetMessage message;
  message.SetType(10);
  message.SetPriority(1);
  message.GetDataList().AddText(destination.c_str());
  message.GetDataList().Add(payload.data(), static_cast<int>(payload.size()));
  m_client->Send(&message);
}

void SetProxyPort(int port) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // A fatal gtest assertion returns from the function, which is why this helper has to return
  // void.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon\\TM", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  std::string text = std::to_string(port);
  std::u16string wide(text.begin(), text.end());
  // The size is in bytes and includes the terminator: 8080 takes (4 + 1) * 2 = 10. Copying
  // character by character is enough because the text is all digits.
  RegSetValueExW(key, u"Proxy port", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                 static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
}

// The cursor moves past every package it examines, matching or not. If A, B and C have arrived,
// waiting for C consumes all three and a later wait for A times out, so waits must follow arrival
// order. All and Count ignore the cursor.
bool Player::WaitFor(const std::function<bool(const Received&)>& match, Received* out, int timeoutMs) {
  std::unique_lock lock(m_mutex);
  // A fixed deadline keeps packages that do not match from extending the wait.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    for (; m_cursor < m_received.size(); ++m_cursor) {
      // The match runs with m_mutex held, so it must not call All, Count or another wait on the
      // same player.
      if (match(m_received[m_cursor])) {
        if (out != nullptr) *out = m_received[m_cursor];
        ++m_cursor;
        return true;
      }
    }
    // Waiting releases the lock. A package can still arrive between the time-out and the moment
    // the lock is taken again, hence the second scan.
    if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout) {
      // One last look after the time-out.
      for (; m_cursor < m_received.size(); ++m_cursor) {
        if (match(m_received[m_cursor])) {
          if (out != nullptr) *out = m_received[m_cursor];
          ++m_cursor;
          return true;
        }
      }
      return false;
    }
  }
}

bool Player::WaitMessage(int type, const std::string& part0, Received* out, int timeoutMs) {
  return WaitFor([&](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == type && r.Part(0) == part0; }, out,
                 timeoutMs);
}

bool Player::WaitVerdict(bool accepted, int timeoutMs) {
  // Acceptance arrives as an information package and refusal as an error, so kind and code are
  // chosen together. The opposite verdict does not end the wait; it is skipped until the time-out.
  unsigned code = accepted ? static_cast<unsigned>(INFO_MESSAGE_ACCEPTED) : static_cast<unsigned>(NETERR_MESSAGE_REFUSED);
  int kind = accepted ? PACKAGE_INFORMATION : PACKAGE_ERROR;
  return WaitFor([&](const Received& r) { return r.kind == kind && r.code == code; }, nullptr, timeoutMs);
}

bool Player::WaitError(unsigned code, int timeoutMs) {
  return WaitFor([&](const Received& r) { return r.kind == PACKAGE_ERROR && r.code == code; }, nullptr, timeoutMs);
}

std::vector<Received> Player::All() {
  std::lock_guard lock(m_mutex);
  return m_received;
}

int Player::Count(const std::function<bool(const Received&)>& match) {
  int n = 0;
  // Works on the copy from All, so here the match runs without the lock.
  for (const Received& r : All()) n += match(r) ? 1 : 0;
  return n;
}

std::string FreshFolder(const std::string& name) {
  const char* home = std::getenv("BACKGAMMON_HOME");
  std::string base = home != nullptr ? home : "/tmp/clubtest";
  std::string path = base + "/" + name;
  std::error_code ignored;
  // Whatever an earlier run left under this name is deleted, so two users of one name would wipe
  // each other's files.
  std::filesystem::remove_all(path, ignored);
  std::filesystem::create_directories(path, ignored);
  return path;
}

bool IsGame(const Received& r, int code) {
  return r.kind == PACKAGE_MESSAGE && r.type == 250 && r.Part(0) == std::to_string(code);
}

bool ReadSnapshot(const Received& r, Snapshot* s) {
  // Part yields an empty string beyond the end and atoi turns that into 0, so a short message
  // would otherwise decode as a board of zeros.
  if (!IsGame(r, 1) || r.parts.size() < 7) return false;
  int players = std::atoi(r.Part(6).c_str());
  // Seven leading parts and 11 for each player come before the board block. With two players c is
  // 7 + 22 = 29, and at least 90 parts are needed.
  size_t c = 7 + 11 * static_cast<size_t>(players);
  if (r.parts.size() < c + 61) return false;
  s->status = std::atoi(r.Part(5).c_str());
  s->boardState = std::atoi(r.Part(c).c_str());
  s->die1 = std::atoi(r.Part(c + 3).c_str());
  s->die2 = std::atoi(r.Part(c + 4).c_str());
  s->board.Reset();
  int side[2] = {kSideUser, kSideOpponent};
  for (int k = 0; k < 2; ++k) {
    // Each side takes 26 parts: 24 points, the bar and the checkers borne off. With c = 29 the
    // first side covers parts 36 to 61 and the second 62 to 87, which puts toMove at 88.
    size_t base = c + 7 + 26 * static_cast<size_t>(k);
    for (int slot = 0; slot < 24; ++slot) s->board.SetCheckers(slot, std::atoi(r.Part(base + static_cast<size_t>(slot)).c_str()), side[k]);
    s->board.SetCheckers(kSlotBar, std::atoi(r.Part(base + 24).c_str()), side[k]);
    s->board.SetCheckers(kSlotOff, std::atoi(r.Part(base + 25).c_str()), side[k]);
  }
  s->toMove = std::atoi(r.Part(c + 59).c_str());
  return true;
}

std::vector<std::string> ChosenMove(const Snapshot& s, int seat) {
  int side = seat == 0 ? kSideUser : kSideOpponent;
  CMove move;
  BG::ChooseMove(move, s.board, s.die1, s.die2, side, 1);
  // The order of the dice that the steps use (step i uses die i mod 2).
  int count = move.StepCount();
  int froms[4] = {-1, -1, -1, -1};
  // The engine marks a start from the bar as -1, while RebuildMove is given kSlotBar; entries
  // beyond count stay -1.
  for (int i = 0; i < count; ++i) froms[i] = move.steps[i].from == -1 ? kSlotBar : move.steps[i].from;
  int d1 = s.die1, d2 = s.die2;
  CMove rebuilt = RebuildMove(froms, count, d1, d2, seat);
  for (int i = 0; i < count; ++i) {
    // A different landing slot means the engine used the other die first. With dice 3 and 5 and
    // the 5 played first, the rebuilt first step uses 3 and lands elsewhere, so the message
    // carries 5 and then 3. For doubles a swap changes nothing.
    if (rebuilt.steps[i].to != move.steps[i].to) {
      std::swap(d1, d2);
      break;
    }
  }
  // The parts are the code, both dice in the order used, the step count and one starting slot per
  // step, with 24 for the bar. Landing slots are not sent, so the order of the dice has to be
  // right.
  std::vector<std::string> parts = {"5", std::to_string(d1), std::to_string(d2), std::to_string(count)};
  for (int i = 0; i < count; ++i) parts.push_back(std::to_string(move.steps[i].from == -1 ? 24 : move.steps[i].from));
  return parts;
}

}  // namespace club_test
