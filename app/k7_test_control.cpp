// The test control channel: a listening thread on a Unix socket in a private folder, requests
// handed to the UI thread's idle time.
#include "app/k7_test_control.h"

#include "app/k7_app.h"
#include "app/k7_message_box.h"
#include "app/wnd_compositor.h"
#include "engine/board.h"
#include "engine/game.h"
#include "engine/player.h"
#include "framework/lum_component.h"
#include "framework/lum_component_group.h"
#include "framework/lum_layer.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/wave.h"
#include "platform/wide_string.h"

#include <cxxabi.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <typeinfo>

namespace K7TestControl {

namespace {

std::mutex g_mutex;  // guards the request and answer below
std::condition_variable g_answered;
std::optional<std::string> g_request;
std::optional<std::string> g_answer;
// Set once the socket listens and cleared as the last step of Stop; while it is false Poll returns
// at once.
std::atomic<bool> g_active{false};
std::atomic<bool> g_stopping{false};
// Written before the thread starts; Handle builds the paths of saved and loaded files from it.
std::string g_folder;
int g_listen = -1;
std::thread g_thread;
// Read by CollectState without a lock, so reporters must be added on the thread that runs Poll.
std::vector<Reporter> g_reporters;

// The class name of an element, without namespaces' mangling.
std::string ClassName(const void* object, const std::type_info& type) {
  if (object == nullptr) return "none";
  int status = 0;
  // The demangler allocates the returned name with malloc, hence the free below. If it fails, the
  // raw type name is used.
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name != nullptr ? name : type.name();
  std::free(name);
  return result;
}

// A field value on one line: tabs and line breaks become spaces.
std::string OneLine(std::string text) {
  // A tab separates fields and a line feed ends the answer, so either one inside a value, such as
  // a player's name, would break the reply apart for the reader.
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

// Fields game=1 and cube=2 become "ok", a tab, "game=1", a tab, "cube=2". Only values are cleaned,
// so keys must not hold tabs or line breaks themselves.
std::string Join(const Fields& fields) {
  std::string line = "ok";
  for (const auto& [key, value] : fields) line += "\t" + key + "=" + OneLine(value);
  return line;
}

// Looks at direct children only and returns the first match in layer order. A null group, which is
// what the caller's cast gives for a component that is no group, finds nothing.
LumComponent* FindChild(LumComponentGroup* group, int id) {
  if (group == nullptr) return nullptr;
  for (LumLayer* layer : group->GetLayers())
    for (LumComponent* child : layer->GetChildren())
      if (child != nullptr && child->GetId() == id) return child;
  return nullptr;
}

// Accepts 1 to 64 letters, digits, underscores and hyphens. Without dots and slashes a name can't
// lead out of the control folder: "../outside" is refused. The cast matters because isalnum is
// undefined for negative char values.
bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

// The microphone records the 16-bit samples (8000 Hz mono) of the file first, then silence.
std::string FeedMicrophone(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<int16_t> samples;
  // The loop ends at the first incomplete sample, so a single odd byte at the end is ignored. A
  // file that can't be opened yields no samples and gets the same error as an empty one.
  for (int16_t sample = 0; in.read(reinterpret_cast<char*>(&sample), sizeof sample);) samples.push_back(sample);
  if (samples.empty()) return "err no samples";
  bg::audio::SetSilentMicrophoneSamples(samples.data(), samples.size());
  return "ok " + std::to_string(samples.size());
}

// What the speaker played at 8000 Hz (voice) since "listen", as 16-bit samples; "ok COUNT".
std::string SaveHeard(const std::string& path) {
  const std::vector<int16_t> samples = bg::audio::SilentSpeakerSamples(8000);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(int16_t)));
  // The stream's state also covers a file that could not be opened. When nothing was heard, an
  // empty file is written and the answer is "ok 0".
  return out ? "ok " + std::to_string(samples.size()) : "err not saved";
}

// Carries out one request on the thread that calls Poll and returns the answer without its line
// feed, which Serve adds. The first word picks the branch, and each branch reads its own arguments
// from the rest of the line.
std::string Handle(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb == "idle") return "ok";
  if (verb == "tap" || verb == "down" || verb == "up" || verb == "move") {
    int x = 0, y = 0;
    if (!(in >> x >> y)) return "err need X Y";
    bool sent = verb == "tap"    ? bg::input::Tap(x, y)
                : verb == "down" ? bg::input::PointerDown(x, y)
                : verb == "up"   ? bg::input::PointerUp(x, y)
                                 : bg::input::PointerMove(x, y);
    return sent ? "ok" : "err no window";
  }
  if (verb == "key" || verb == "char") {
    unsigned code = 0;
    // The code is read as a decimal number, so "key 13" passes 13.
    if (!(in >> code)) return "err need a code";
    bool sent = verb == "key" ? bg::input::KeyPress(code) : bg::input::Char(static_cast<WCHAR>(code));
    return sent ? "ok" : "err no window";
  }
  if (verb == "text") {
    std::string rest;
    std::getline(in, rest);
    // Only the one space after the verb is dropped; further leading spaces are part of the text.
    // Converting the whole rest at once keeps characters of several bytes together. A bare "text"
    // sends nothing and answers "ok".
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    for (WCHAR c : bg::FromUtf8(rest))
      if (!bg::input::Char(c)) return "err no window";
    return "ok";
  }
  if (verb == "rect") {
    int id = 0;
    if (!(in >> id)) return "err need an id";
    // Only the topmost screen is searched, so with a message box open the components of the screen
    // beneath it are not found.
    LumCompositor* top = GetTopmostScreen();
    LumComponent* component = top != nullptr ? top->GetComponent(id) : nullptr;
    // Further ids name a child of the group found so far (rows of a list share their ids).
    while (component != nullptr && in >> id) component = FindChild(dynamic_cast<LumComponentGroup*>(component), id);
    // Reached with null when there is no screen, when the first id is unknown or when a later step
    // failed. "rect 5 2" finds component 5, then its child 2; if 5 is not a group, the answer is
    // this error.
    if (component == nullptr) return "err no component";
    POINT at{0, 0};
    component->GetScreenPos(&at);
    char answer[96];
    // The right and bottom edges are inclusive: a component at x 10 with width 20 reports 10 and
    // 29.
    std::snprintf(answer, sizeof answer, "ok %ld %ld %ld %ld %d", static_cast<long>(at.x), static_cast<long>(at.y),
                  static_cast<long>(at.x + component->GetWidth() - 1),
                  static_cast<long>(at.y + component->GetHeight() - 1), component->IsVisible() ? 1 : 0);
    return answer;
  }
  if (verb == "state") return Join(CollectState());
  if (verb == "png") {
    std::string name;
    in >> name;
    // Checked before the name becomes part of a path.
    if (!PlainName(name)) return "err bad name";
    return bg::display::SavePng((g_folder + "/" + name + ".png").c_str()) ? "ok" : "err not saved";
  }
  if (verb == "close") return bg::input::CloseButton() ? "ok" : "err no window";
  if (verb == "listen") {
    bg::audio::KeepSilentSpeakerSamples(true);
    return "ok";
  }
  if (verb == "mic" || verb == "heard") {
    std::string name;
    in >> name;
    if (!PlainName(name)) return "err bad name";
    return verb == "mic" ? FeedMicrophone(g_folder + "/" + name + ".raw") : SaveHeard(g_folder + "/" + name + ".raw");
  }
  return "err unknown request";
}

std::string Slots(const CBoard& board, int side) {
  std::string text;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (slot) text += ',';
    text += std::to_string(board.GetCheckers(slot, side));
  }
  return text;
}

void AddGame(Fields* f, BGammonGame* game) {
  CBoard* board = game->GetBoard();
  const CDice* dice = board->GetDice();
  // This key appears only while there is a game; a reader tells "no game" by its absence.
  f->emplace_back("game", "1");
  f->emplace_back("status", std::to_string(static_cast<int>(game->GetStatus())));
  f->emplace_back("bstate", std::to_string(static_cast<int>(board->GetState())));
  f->emplace_back("userturn", game->IsUserTurn() ? "1" : "0");
  f->emplace_back("busy", game->IsBusy() ? "1" : "0");
  f->emplace_back("seat", std::to_string(game->GetLocalSeat()));
  f->emplace_back("dice", std::to_string(dice->GetFirst()) + "," + std::to_string(dice->GetSecond()));
  f->emplace_back("used", std::to_string(board->GetMovesUsed()));
  f->emplace_back("cube", std::to_string(board->GetCubeValue()));
  f->emplace_back("cubeaccess", std::to_string(static_cast<int>(board->GetCubeAccess())));
  f->emplace_back("user", Slots(*board, kSideUser));
  f->emplace_back("opponent", Slots(*board, kSideOpponent));
  f->emplace_back("table", std::to_string(game->m_tableId));
  f->emplace_back("stake", std::to_string(game->m_stake));
  f->emplace_back("matchlength", std::to_string(game->m_matchLength));
  for (int i = 0; i < 2; ++i) {
    const std::string p = "p" + std::to_string(i);
    // An empty seat still gets its three fields, with an empty name, score 0 and kind -1, so the
    // keys stay the same whoever is seated.
    BGammonPlayer* player = game->IsSeatTaken(i) ? game->GetPlayer(i) : nullptr;
    f->emplace_back(p + "name", player ? bg::ToUtf8(player->GetLongName()) : "");
    f->emplace_back(p + "score", player ? std::to_string(player->GetScore()) : "0");
    f->emplace_back(p + "kind", player ? std::to_string(static_cast<int>(player->GetKind())) : "-1");
  }
}

// Body of the listening thread. It gathers bytes into lines, hands each line to the UI thread
// through g_request and waits for g_answer before it takes the next, so there is never more than
// one request in hand.
void Serve() {
  int client = -1;
  std::string buffer;
  while (!g_stopping) {
    pollfd fds[2] = {{g_listen, POLLIN, 0}, {client, POLLIN, 0}};
    // The 100 ms limit lets the loop notice g_stopping when nothing arrives. While there is no
    // client its descriptor is -1, which poll skips.
    if (poll(fds, 2, 100) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      int accepted = accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (accepted >= 0) {
        // A new connection replaces the present one, and clearing the buffer keeps half a line of
        // the old client out of the new one's first request.
        if (client >= 0) close(client);
        client = accepted;
        buffer.clear();
      }
      // The poll results for the client entry refer to the descriptor that may just have been
      // closed, so poll again first.
      continue;
    }
    if (client < 0 || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char chunk[1024];
    ssize_t n = read(client, chunk, sizeof chunk);
    // Zero means the client hung up. The size test ends a connection that has sent more than 65536
    // bytes without a line feed, which would otherwise grow the buffer without limit.
    if (n <= 0 || buffer.size() > 65536) {
      close(client);
      client = -1;
      continue;
    }
    buffer.append(chunk, static_cast<size_t>(n));
    // One read may bring several requests or part of one. Whole lines are answered in order, and
    // an unfinished one stays in the buffer for the next read.
    for (size_t nl; (nl = buffer.find('\n')) != std::string::npos;) {
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      std::unique_lock lock(g_mutex);
      g_request = line;
      g_answer.reset();
      // The loop may be waiting for input: wake it until it has taken the request.
      while (!g_answer && !g_stopping) {
        // The lock is released around the wake-up so that Poll can take the request meanwhile. If
        // no answer comes within 50 ms, the loop is woken again.
        lock.unlock();
        bg::input::Wake();
        lock.lock();
        g_answered.wait_for(lock, std::chrono::milliseconds(50), [] { return g_answer.has_value(); });
      }
      // The fallback is sent when Stop ended the wait before the UI thread answered.
      std::string answer = g_answer.value_or("err stopping") + "\n";
      // Both are cleared under the lock, so Poll finds nothing to do until the next line is
      // posted.
      g_request.reset();
      g_answer.reset();
      lock.unlock();
      // MSG_NOSIGNAL turns a vanished client into an error return; otherwise SIGPIPE could end the
      // whole program. A partly sent answer also closes the connection.
      if (send(client, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size())) {
        close(client);
        client = -1;
        break;
      }
    }
  }
  if (client >= 0) close(client);
}

}  // namespace

Fields CollectState() {
  Fields f;
  K7App* app = K7App::GetApp();
  LumCompositor* active = app != nullptr ? app->GetActiveScreen() : nullptr;
  LumCompositor* top = GetTopmostScreen();
  // typeid of the dereferenced pointer gives the class of the actual screen, not LumCompositor.
  f.emplace_back("screen", active ? ClassName(active, typeid(*active)) : "none");
  f.emplace_back("top", top ? ClassName(top, typeid(*top)) : "none");
  if (auto* box = dynamic_cast<K7MessageBox*>(top)) f.emplace_back("box", bg::ToUtf8(box->GetShownText()));
  // Without an application only the screen fields are reported, and the reporters are not called.
  if (app == nullptr) return f;
  K7Options* options = app->GetOptions();
  f.emplace_back("name", bg::ToUtf8(options->GetUserName()));
  f.emplace_back("balance", std::to_string(options->GetBalance()));
  f.emplace_back("rating", std::to_string(options->GetRating()));
  f.emplace_back("played", std::to_string(options->GetOnlineGamesPlayed()));
  f.emplace_back("online", app->GetNetClient() != nullptr ? "1" : "0");
  if (BGammonGame* game = app->GetGame()) AddGame(&f, game);
  for (Reporter reporter : g_reporters) reporter(&f);
  return f;
}

bool StartFromEnvironment() {
  const char* folder = std::getenv("BACKGAMMON_TEST_CONTROL");
  // An unset or empty variable, or a channel already open, returns false without a message.
  if (folder == nullptr || *folder == 0 || g_active) return false;
  struct stat info {};
  // lstat looks at the name itself, so a link is refused even if it leads to a private folder. The
  // mask 077 picks the group and other bits: mode 0755 leaves 055 and fails, 0700 leaves 0.
  if (lstat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 077) != 0) {
    std::fprintf(stderr, "test control: %s is not a private folder of this user; no channel\n", folder);
    return false;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = std::string(folder) + "/control";
  // Equal length is refused too, because the terminating zero needs the last byte of sun_path.
  if (path.size() >= sizeof address.sun_path) {
    std::fprintf(stderr, "test control: folder name too long; no channel\n");
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // A socket file left by an earlier run would make bind fail.
  unlink(path.c_str());
  g_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (g_listen < 0 || bind(g_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(g_listen, 2) != 0) {
    std::fprintf(stderr, "test control: no socket in %s; no channel\n", folder);
    if (g_listen >= 0) close(g_listen);
    g_listen = -1;
    return false;
  }
  g_folder = folder;
  // Reset before the thread starts: still true from an earlier Stop, it would make Serve return at
  // once.
  g_stopping = false;
  g_active = true;
  g_thread = std::thread(Serve);
  return true;
}

void Stop() {
  if (!g_active) return;
  g_stopping = true;
  g_answered.notify_all();
  // The thread must be over before its listening socket is closed. It sees g_stopping after at
  // most one 100 ms poll or 50 ms wait, and a client waiting for an answer gets "err stopping".
  g_thread.join();
  close(g_listen);
  g_listen = -1;
  unlink((g_folder + "/control").c_str());
  g_active = false;
}

bool IsActive() {
  return g_active;
}

void Poll() {
  if (!g_active) return;
  std::string request;
  {
    std::lock_guard lock(g_mutex);
    // An answer still present belongs to a request that Serve has not collected yet; going on
    // would carry out the same request twice.
    if (!g_request || g_answer) return;
    request = *g_request;
  }
  // Runs without the lock, on a copy of the request, so Serve can keep taking the mutex for its
  // timed wait however long the work lasts.
  std::string answer = Handle(request);
  {
    std::lock_guard lock(g_mutex);
    g_answer = std::move(answer);
  }
  g_answered.notify_all();
}

void AddReporter(Reporter reporter) {
  // A reporter added twice is kept once, so its fields don't appear twice in the answer.
  for (Reporter r : g_reporters)
    if (r == reporter) return;
  g_reporters.push_back(reporter);
}

}  // namespace K7TestControl
