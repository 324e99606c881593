// GameInstance: the program as a child process and its control channel.
#include "online/testing/game_instance.h"

#include "engine/board.h"
#include "engine/dice.h"
#include "engine/game_rules.h"
#include "engine/move.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace online_test {

// Runs the program as a child process and drives it over a Unix socket in a private folder, one
// request line for one answer line. Start has to connect before anything else works; state
// queries, taps, typing and frames then all go through Request, which shares m_socket and m_buffer
// and drops the channel when an answer fails to come. The free functions build on this:
// PlayChosenMove turns an engine move into taps, and the lobby helpers bring two instances to one
// table.
GameInstance::GameInstance(std::string program, const std::string& name, int clubPort)
    : m_program(std::move(program)), m_clubPort(clubPort) {
  std::string pattern = std::string(::testing::TempDir()) + "/bg-" + name + "-XXXXXX";
  // mkdtemp writes the final name into the pattern itself. If it fails, m_folder stays empty and
  // Start refuses to run.
  if (mkdtemp(pattern.data()) != nullptr) {
    m_folder = pattern;  // mode 0700
    std::error_code ignored;
    std::filesystem::create_directory(m_folder + "/home", ignored);
  }
}

GameInstance::~GameInstance() {
  // The child has to be gone before its folder is removed, or it could still write there.
  Stop();
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The info is null when no test is running; the folder is then removed as after a pass.
  if (info != nullptr && info->result()->Failed()) {
    std::fprintf(stderr, "instance folder kept: %s\n", m_folder.c_str());
  } else if (!m_folder.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
}

bool GameInstance::Start(std::vector<std::string> extraEnv) {
  // A failed start can leave m_child set, so Stop or Kill must come before another try. The folder
  // stays the same, so a restarted program finds its earlier home data.
  if (m_folder.empty() || m_child) return false;
  std::vector<std::string> env = {"BACKGAMMON_BACKEND=headless", "BACKGAMMON_HOME=" + m_folder + "/home",
                                  "BACKGAMMON_TEST_CONTROL=" + m_folder, "SDL_AUDIODRIVER=dummy",
                                  "ASAN_OPTIONS=detect_leaks=0"};
  if (m_clubPort > 0) env.push_back("BACKGAMMON_CLUB=127.0.0.1:" + std::to_string(m_clubPort));
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  m_child = std::make_unique<bg_test::Child>(std::vector<std::string>{m_program}, env, bg_test::CaptureErrors::No,
                                             m_folder + "/stderr.log");
  if (!m_child->Started()) return false;
  const std::string path = m_folder + "/control";
  // Bytes left from an earlier connection would be taken for the first answer of this one.
  m_buffer.clear();
  // The program needs time to open its socket, so connecting is tried up to 400 times, 50 ms
  // apart. Each try uses a new socket, as one whose connect failed is not reliably reusable.
  for (int waited = 0; waited < 20000; waited += 50) {
    m_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
    close(m_socket);
    m_socket = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int GameInstance::Stop() {
  if (!m_child) return -1;
  int code = -1;
  // Without a channel the program cannot be asked to close; it is dropped at once and the result
  // is -1.
  if (m_socket >= 0) {
    Request("close", 5000);
    code = m_child->Wait(10000);
  }
  // Checked again because Request closes the socket itself when the answer does not come.
  if (m_socket >= 0) close(m_socket);
  m_socket = -1;
  m_child.reset();  // kills it when it is still running
  return code;
}

void GameInstance::Kill() {
  if (m_socket >= 0) close(m_socket);
  m_socket = -1;
  m_child.reset();
}

bool GameInstance::Running() {
  return m_child && m_child->Wait(0) == -1;
}

std::string GameInstance::Describe() {
  if (!m_child) return "not started";
  const int code = m_child->Wait(0);
  if (code < 0) return "running";
  // Codes from 128 up are read as signals: 139 becomes "signal 11", while 3 stays "exit 3".
  return code >= 128 ? "signal " + std::to_string(code - 128) : "exit " + std::to_string(code);
}

std::string GameInstance::Request(const std::string& line, int timeoutMs) {
  if (m_socket < 0) return {};
  const std::string out = line + "\n";
  // MSG_NOSIGNAL makes a send to an ended program return an error instead of raising SIGPIPE,
  // which would end the test process.
  if (send(m_socket, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) return {};
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The buffer is searched before reading, since one read may bring part of a line or more than
    // one; what follows the newline is kept for the next call.
    size_t nl = m_buffer.find('\n');
    if (nl != std::string::npos) {
      std::string answer = m_buffer.substr(0, nl);
      m_buffer.erase(0, nl + 1);
      return answer;
    }
    // The time left is worked out anew each round, so an answer that trickles in cannot stretch
    // the limit.
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) break;
    pollfd p{m_socket, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(m_socket, chunk, sizeof chunk);
    if (n <= 0) break;
    m_buffer.append(chunk, static_cast<size_t>(n));
  }
  close(m_socket);
  // From here on each request returns "" at once and State gives an invalid state, until a new
  // Start connects.
  m_socket = -1;
  return {};
}

InstanceState GameInstance::State() {
  InstanceState state;
  const std::string answer = Request("state");
  if (answer.rfind("ok", 0) != 0) return state;
  state.valid = true;
  std::istringstream in(answer);
  std::string field;
  std::getline(in, field, '\t');  // "ok"
  while (std::getline(in, field, '\t')) {
    // Split at the first '=', so a value may itself contain one: "box=a=b" gives the key "box" and
    // the value "a=b". A field without '=' is skipped.
    size_t eq = field.find('=');
    if (eq != std::string::npos) state.fields[field.substr(0, eq)] = field.substr(eq + 1);
  }
  return state;
}

bool GameInstance::WaitFor(const std::function<bool(const InstanceState&)>& done, int timeoutMs, InstanceState* last) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  InstanceState state;
  bool met = false;
  for (;;) {
    state = State();
    if (state.valid && done(state)) {
      met = true;
      break;
    }
    // An invalid state means no usable answer came, so waiting longer is pointless. The deadline
    // is tested after `done`, so even a limit of 0 checks the state once.
    if (!state.valid || std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (last) *last = state;
  return met;
}

bool GameInstance::WaitScreen(const std::string& top, int timeoutMs, InstanceState* last) {
  return WaitFor([&](const InstanceState& s) { return s.Is("top", top); }, timeoutMs, last);
}

bool GameInstance::Tap(int x, int y) {
  return Ok("tap " + std::to_string(x) + " " + std::to_string(y)) && Ok("idle");
}

bool GameInstance::TapComponent(std::initializer_list<int> ids) {
  std::string request = "rect";
  for (int id : ids) request += " " + std::to_string(id);
  std::istringstream in(Request(request));
  std::string ok;
  int l = 0, t = 0, r = 0, b = 0, visible = 0;
  // The answer "ok 10 20 30 60 1" leads to a tap at (20, 40). A refused request, a short answer or
  // a hidden component gives false without a tap.
  if (!(in >> ok >> l >> t >> r >> b >> visible) || ok != "ok" || !visible) return false;
  return Tap((l + r) / 2, (t + b) / 2);
}

bool GameInstance::Type(const std::string& text) {
  return Ok("text " + text) && Ok("idle");
}

std::string GameInstance::SavePng(const std::string& name, const std::string& copyTo) {
  if (!Ok("png " + name)) return {};
  std::string path = m_folder + "/" + name + ".png";
  if (!copyTo.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(copyTo, ignored);
    // A failed copy is ignored; the returned path names the frame in the instance folder either
    // way.
    std::filesystem::copy_file(path, copyTo + "/" + name + ".png", std::filesystem::copy_options::overwrite_existing,
                               ignored);
  }
  return path;
}

bool PlayChosenMove(GameInstance& instance, const InstanceState& state, const TableIds& ids) {
  CBoard board;
  const std::vector<int> user = state.Ints("user");
  const std::vector<int> opponent = state.Ints("opponent");
  // A missing field gives an empty list, so a state without a position ends here before the slots
  // are indexed.
  if (user.size() != kSlotCount || opponent.size() != kSlotCount) return false;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    board.SetCheckers(slot, user[slot], kSideUser);
    board.SetCheckers(slot, opponent[slot], kSideOpponent);
  }
  const std::vector<int> dice = state.Ints("dice");
  if (dice.size() != 2) return false;
  const int first = dice[0], second = dice[1];
  CGameRules rules;
  CMove move;
  rules.FindBestMove(move, board, first, second, kSideUser, 1);
  const int steps = move.StepCount();
  // A step's length, with targets past 24 counted as 24: from 20 to 26 is 4, the exact distance
  // off the board, not 6.
  auto exact = [](const CMove::Step& step) { return (step.to >= 24 ? 24 : step.to) - step.from; };
  if (steps > 0 && first != second) {
    const int d0 = exact(move.steps[0]);
    // With dice 3 and 5, a first step of 5 needs the swap. When bearing off, the length may match
    // neither die, and the second step decides: with dice 2 and 6, lengths 4 then 2 mean that the
    // 6 goes first. Doubles need no order.
    const bool needsSecond = d0 == second || (d0 != first && steps > 1 && exact(move.steps[1]) == first);
    if (needsSecond && !instance.TapComponent({ids.dice})) return false;
  }
  for (int i = 0; i < steps; ++i) {
    const int from = move.steps[i].from;
    // With the default ids, a step from slot 5 taps component 21. A failed tap returns at once and
    // leaves the earlier steps played.
    if (!instance.TapComponent({from < 0 || from == kSlotBar ? ids.bar : ids.point0 + from})) return false;
  }
  // Also tapped when the engine found no step, which ends a turn without a move.
  return instance.TapComponent({ids.done});
}

namespace {
// Component ids of the screens on the way to a table.
constexpr int kMenuPlayOnline = 8;
constexpr int kLoginGuest = 3;
constexpr int kLobbyCreate = 9, kLobbyRefresh = 10, kCreateDone = 90;
// Used together as a path: the row's group first, then the component inside it.
constexpr int kRow0 = 120, kRowJoin2 = 124;
constexpr int kIdOk = 1;
}  // namespace

bool SelfEndingBox(const InstanceState& s) {
  // The text is matched exactly, so the two spaces in "Please  wait" matter.
  return s.BoxHas("Please  wait") || s.BoxHas("joined the table") || s.BoxHas("Successfully");
}

bool InLobby(const InstanceState& s) {
  // An open box changes only "top", so both fields are needed to tell a free lobby from a covered
  // one.
  return s.Is("screen", "WndJoin") && s.Is("top", "WndJoin");
}

void AnswerLobbyBox(GameInstance& instance) {
  InstanceState state;
  // Passes for a bare lobby as well as for a box that needs an answer; boxes that end by
  // themselves are waited out, as tapping one could race with its closing.
  ASSERT_TRUE(instance.WaitFor([](const InstanceState& s) { return s.Is("screen", "WndJoin") && !SelfEndingBox(s); },
                               20000, &state))
      << state.Brief();
  if (state.Is("top", "K7MessageBox")) {
    ASSERT_TRUE(instance.AnswerBox(kIdOk)) << state.Brief();
  }
  ASSERT_TRUE(instance.WaitFor(InLobby, 10000, &state)) << state.Brief();
}

void SignInAsGuest(GameInstance& instance) {
  InstanceState state;
  ASSERT_TRUE(instance.WaitScreen("WndMainMenu", 20000, &state)) << state.Brief();
  ASSERT_TRUE(instance.TapComponent({kMenuPlayOnline}));
  ASSERT_TRUE(instance.WaitScreen("WndLogin", 10000, &state)) << state.Brief();
  ASSERT_TRUE(instance.TapComponent({kLoginGuest}));
  // A failed ASSERT only leaves the helper it is in; this wrapper makes the caller stop too.
  ASSERT_NO_FATAL_FAILURE(AnswerLobbyBox(instance));
}

void MeetAtTable(GameInstance& host, GameInstance& guest) {
  InstanceState state;
  ASSERT_TRUE(host.TapComponent({kLobbyCreate}));
  ASSERT_TRUE(host.TapComponent({kCreateDone}));
  ASSERT_TRUE(host.WaitScreen("WndGameOnline", 20000, &state)) << state.Brief();
  // Refreshed only after the host is at its table, so that the new list can contain it.
  ASSERT_TRUE(guest.TapComponent({kLobbyRefresh}));
  ASSERT_NO_FATAL_FAILURE(AnswerLobbyBox(guest));
  ASSERT_TRUE(guest.TapComponent({kRow0, kRowJoin2}));
  // Requiring the table to be topmost also waits out any notice still lying over it.
  for (GameInstance* instance : {&guest, &host}) {
    ASSERT_TRUE(instance->WaitFor(
        [](const InstanceState& s) { return s.Is("top", "WndGameOnline") && s.Int("status") == 3; }, 20000, &state))
        << state.Brief();
  }
}

}  // namespace online_test
