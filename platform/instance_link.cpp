// The single-instance link: an abstract UNIX socket per user, data folder and window class.
#include "platform/instance_link.h"

#include "platform/clock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr char kRaise = 'R';

// Raise requests received but not yet taken. Serve threads add one per request and
// TakeRaiseRequest subtracts one, so two requests arriving before the first take are both
// delivered.
std::atomic<int> g_raiseRequests{0};

struct Listener {
  int fd = -1;
  // Serve polls the read end, index 0; Withdraw writes one byte to index 1 to end the thread,
  // which otherwise sleeps in poll without a timeout.
  int wakePipe[2] = {-1, -1};
  std::thread thread;
};
std::mutex g_mutex;  // guards Listeners()
// Never destroyed: a program that ends with its window still open must not join here.
std::map<std::u16string, Listener>& Listeners() {
  static auto* listeners = new std::map<std::u16string, Listener>;
  return *listeners;
}

// The running hash is a parameter so that calls can be chained: MakeAddress hashes the folder
// first and passes the result in as the start value for the class name.
uint64_t Fnv1a(const void* data, size_t size, uint64_t hash) {
  auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

// The socket address: "\0backgammon-<uid>-<hash of data folder and class>".
socklen_t MakeAddress(const std::u16string& className, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // An empty BACKGAMMON_HOME counts as unset. With only HOME=/home/u set, the folder is
  // /home/u/.local/share/backgammon. The text itself is hashed, so two spellings of one folder
  // give different addresses.
  const char* home = std::getenv("BACKGAMMON_HOME");
  std::string folder = home != nullptr ? home : "";
  if (folder.empty()) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* user = std::getenv("HOME");
    folder = xdg != nullptr ? std::string(xdg) + "/backgammon" : std::string(user != nullptr ? user : "") + "/.local/share/backgammon";
  }
  uint64_t hash = Fnv1a(folder.data(), folder.size(), 1469598103934665603ull);
  hash = Fnv1a(className.data(), className.size() * sizeof(char16_t), hash);
  char name[96];
  int n = std::snprintf(name, sizeof name, "backgammon-%u-%016llx", static_cast<unsigned>(getuid()),
                        static_cast<unsigned long long>(hash));
  // sun_path[0] keeps the zero from memset, which is what puts the name in the abstract namespace.
  // The name has at most 11 + 10 + 1 + 16 = 38 characters, so it fits both buffers.
  std::memcpy(address->sun_path + 1, name, static_cast<size_t>(n));
  // The length ends right after the name, because in an abstract address trailing zeros would
  // count as part of the name; bind and connect must pass the same length.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

void Serve(int fd, int wakeFd) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int r = poll(fds, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    // The wake pipe is tested before the socket, so a withdrawal wins over a client that is
    // already waiting.
    if (r < 0 || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = accept(fd, nullptr, nullptr);
    if (client < 0) continue;
    ucred cred{};
    socklen_t len = sizeof cred;
    bool sameUser = getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
    char byte = 0;
    ssize_t got;
    do {
      // A peer of another user is not read at all. A Probe connects and closes without sending, so
      // read returns 0 and no request is counted.
      got = sameUser ? read(client, &byte, 1) : 0;
    } while (got < 0 && errno == EINTR);
    close(client);
    if (got == 1 && byte == kRaise) {
      ++g_raiseRequests;
      bg::clock::WakeWaiters();
    }
  }
}

int Connect(const std::u16string& className) {
  sockaddr_un address;
  socklen_t len = MakeAddress(className, &address);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int r;
  do {
    r = connect(fd, reinterpret_cast<sockaddr*>(&address), len);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

namespace bg::instance {

bool Publish(const std::u16string& className) {
  std::lock_guard lock(g_mutex);
  if (Listeners().count(className) != 0) return true;
  sockaddr_un address;
  socklen_t len = MakeAddress(className, &address);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::fprintf(stderr, "instance link: socket failed: %s\n", std::strerror(errno));
    return false;
  }
  // The name can be bound once at a time, so bind fails while another process holds it. The kernel
  // frees an abstract name with its socket, so a crashed process leaves nothing behind.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), len) < 0 || listen(fd, 4) < 0) {
    close(fd);
    return false;
  }
  Listener& l = Listeners()[className];
  l.fd = fd;
  if (pipe2(l.wakePipe, O_CLOEXEC) < 0) {
    close(fd);
    Listeners().erase(className);
    return false;
  }
  l.thread = std::thread(Serve, fd, l.wakePipe[0]);
  return true;
}

void Withdraw(const std::u16string& className) {
  // The entry is moved out under the lock and the thread joined after it is released, so other
  // callers are not held up by the join.
  Listener l;
  {
    std::lock_guard lock(g_mutex);
    auto it = Listeners().find(className);
    if (it == Listeners().end()) return;
    l = std::move(it->second);
    Listeners().erase(it);
  }
  char byte = 0;
  ssize_t w;
  do {
    w = write(l.wakePipe[1], &byte, 1);
  } while (w < 0 && errno == EINTR);
  // The join comes before the closes, so Serve cannot poll a descriptor number that has been
  // closed and reused.
  if (l.thread.joinable()) l.thread.join();
  close(l.fd);
  close(l.wakePipe[0]);
  close(l.wakePipe[1]);
}

bool Probe(const std::u16string& className) {
  {
    std::lock_guard lock(g_mutex);
    if (Listeners().count(className) != 0) return false;  // our own window: not a first instance
  }
  int fd = Connect(className);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool SendRaise(const std::u16string& className) {
  int fd = Connect(className);
  if (fd < 0) return false;
  ssize_t w;
  do {
    w = write(fd, &kRaise, 1);
  } while (w < 0 && errno == EINTR);
  close(fd);
  // True means the byte was handed to the socket, not that the window was raised.
  return w == 1;
}

bool TakeRaiseRequest() {
  int n = g_raiseRequests.load();
  // A failed exchange reloads n, so competing threads each take a different request and the count
  // cannot drop below zero.
  while (n > 0) {
    if (g_raiseRequests.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

bool HasRaiseRequest() {
  return g_raiseRequests.load() > 0;
}

}  // namespace bg::instance
