// PasswordHasher: Argon2id password hashes computed in helper processes of the server's own program.
#include "server/password_hasher.h"

#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "server/club_log.h"

// Hashes and checks passwords by lending each job to one of a pool of helper processes. Hash and
// Verify go through Ask, which takes an idle helper under the mutex, talks to it without the lock,
// and puts it back. On the other end of the socket ServeHelper reads requests in a loop and calls
// HashHere or VerifyHere. Both ends share the same field format, so a change to it must be made in
// PutField and ReadField together. When Ask gets no answer, the calling thread does the work
// itself.
extern char** environ;

namespace {

// Checked before sending and again before allocating, so a garbled size cannot ask for gigabytes.
constexpr uint32_t kMaxField = 4096;  // bytes of a password or a hash string on the helper socket

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a dead helper into an error return; otherwise SIGPIPE would
    // end the server.
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// False at the end of the stream or on an error.
bool ReadAll(int fd, char* data, size_t size) {
  while (size > 0) {
    ssize_t n = read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The size goes out in the machine's own byte order, which works because both ends run on the same
// host. "abc" becomes 7 bytes: 4 of size, then 3 of text.
void PutField(std::string* out, const std::string& field) {
  uint32_t size = static_cast<uint32_t>(field.size());
  out->append(reinterpret_cast<const char*>(&size), sizeof size);
  out->append(field);
}

// A size of 0 is valid and reads no further bytes; the unused second field of an "H" request
// arrives that way.
bool ReadField(int fd, std::string* field) {
  uint32_t size = 0;
  if (!ReadAll(fd, reinterpret_cast<char*>(&size), sizeof size) || size > kMaxField) return false;
  field->assign(size, '\0');
  return ReadAll(fd, field->data(), size);
}

void Wipe(std::string* text) {
  if (!text->empty()) sodium_memzero(text->data(), text->size());
}

// One request ("H" password, or "V" hash and password) and its answer (a yes/no byte and a text).
bool Exchange(int fd, char op, const std::string& first, const std::string& second, std::string* answer, bool* yes) {
  if (first.size() > kMaxField || second.size() > kMaxField) return false;
  std::string request(1, op);
  PutField(&request, first);
  PutField(&request, second);
  // The result is kept so that the request, which holds the password, is wiped whether or not the
  // send worked.
  bool sent = WriteAll(fd, request.data(), request.size());
  Wipe(&request);
  char verdict = 0;
  if (!sent || !ReadAll(fd, &verdict, 1) || !ReadField(fd, answer)) return false;
  *yes = verdict == '1';
  return true;
}

}  // namespace

// libsodium picks a random salt, so the same password gives a different string each time; compare
// with VerifyHere, not by equality.
bool PasswordHasher::HashHere(const std::string& password, std::string* hash) {
  char text[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(text, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return false;
  }
  *hash = text;
  return true;
}

// Salt and cost are read from the hash string itself. False can also mean a malformed hash or too
// little memory.
bool PasswordHasher::VerifyHere(const std::string& hash, const std::string& password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

int PasswordHasher::ServeHelper(int fd) {
  // A Ctrl-C on the terminal reaches the whole group: the server stops, the helper ends with it
  // when its socket closes.
  signal(SIGINT, SIG_IGN);
  if (sodium_init() < 0) return 1;
  for (;;) {
    char op = 0;
    if (!ReadAll(fd, &op, 1)) return 0;  // the server closed the socket
    std::string first, second;
    if (!ReadField(fd, &first) || !ReadField(fd, &second)) return 1;
    bool yes = false;
    std::string answer;
    if (op == 'H') {
      yes = HashHere(first, &answer);
    } else if (op == 'V') {
      yes = VerifyHere(first, second);
    } else {
      return 1;
    }
    // The password is the first field for "H" and the second for "V", so both are wiped.
    Wipe(&first);
    Wipe(&second);
    // For "V" the text is empty, so a match is answered with 5 bytes: '1' and a zero size.
    std::string reply(1, yes ? '1' : '0');
    PutField(&reply, answer);
    if (!WriteAll(fd, reply.data(), reply.size())) return 0;
  }
}

std::string PasswordHasher::OwnProgram() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminating zero, so the string is built from the returned length.
  if (n <= 0) return std::string();
  return std::string(path, static_cast<size_t>(n));
}

// Stops at the first failed start and keeps the helpers it has. With none, m_count is 0 and Ask
// returns false at once.
PasswordHasher::PasswordHasher(std::string program, int helpers) : m_program(std::move(program)) {
  for (int i = 0; i < helpers && !m_program.empty(); ++i) {
    Helper helper;
    if (!Start(&helper)) break;
    m_idle.push_back(helper);
    ++m_count;
  }
  if (helpers > 0 && m_count < helpers) {
    LogWarn("password helpers not started: hashing in the workers", {{"started", std::to_string(m_count)}, {"wanted", std::to_string(helpers)}});
  }
}

// Only idle helpers are ended here, so no Hash or Verify call may still be running.
PasswordHasher::~PasswordHasher() {
  std::lock_guard lock(m_mutex);
  for (Helper& helper : m_idle) Stop(&helper);
  m_idle.clear();
  m_count = 0;
}

bool PasswordHasher::Start(Helper* helper) {
  int pair[2];
  // Close-on-exec keeps the server's ends out of later helpers. An inherited copy would hold the
  // socket open, and closing it here would no longer end the helper.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The helper's end becomes its standard input (dup2 clears close-on-exec on the copy).
  posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
  std::string program = m_program;
  std::string flag = kHelperFlag;
  char* argv[] = {program.data(), flag.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, m_program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // If the server kept this end, its reads would not see the end of the stream when the helper
  // dies.
  close(pair[1]);
  if (rc != 0) {
    close(pair[0]);
    return false;
  }
  helper->pid = pid;
  helper->fd = pair[0];
  return true;
}

// The close must come before waitpid: an idle helper blocks on its input, and the wait would not
// return. The -1 values make a second call harmless and tell Ask that the helper is gone.
void PasswordHasher::Stop(Helper* helper) {
  if (helper->fd >= 0) close(helper->fd);  // the helper ends at the end of its input
  if (helper->pid > 0) {
    while (waitpid(helper->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  helper->fd = -1;
  helper->pid = -1;
}

bool PasswordHasher::Ask(char op, const std::string& first, const std::string& second, std::string* answer, bool* yes) {
  Helper helper;
  {
    std::unique_lock lock(m_mutex);
    // Waiting also ends when m_count reaches 0, since no helper would come back to wake the
    // thread.
    m_returned.wait(lock, [this] { return !m_idle.empty() || m_count == 0; });
    if (m_idle.empty()) return false;
    helper = m_idle.back();
    m_idle.pop_back();
  }
  bool ok = Exchange(helper.fd, op, first, second, answer, yes);
  if (!ok) {
    // The helper died (or answered nonsense): one fresh helper gets the job once more.
    kill(helper.pid, SIGKILL);
    Stop(&helper);
    LogWarn("password helper restarted");
    // If Start fails, the fields are still -1 from Stop, so the Stop below does nothing.
    ok = Start(&helper) && Exchange(helper.fd, op, first, second, answer, yes);
    if (!ok) Stop(&helper);
  }
  {
    std::lock_guard lock(m_mutex);
    if (helper.fd >= 0) m_idle.push_back(helper);
    else --m_count;
  }
  // All waiters are woken because, when the last helper is lost, each of them has to fall back to
  // its own thread.
  m_returned.notify_all();
  return ok;
}

bool PasswordHasher::Hash(const std::string& password, std::string* hash) {
  std::string answer;
  bool yes = false;
  if (!Ask('H', password, std::string(), &answer, &yes)) return HashHere(password, hash);
  // The helper answered but could not hash; this is reported and not tried again in the thread.
  if (!yes) return false;
  *hash = answer;
  return true;
}

bool PasswordHasher::Verify(const std::string& hash, const std::string& password) {
  std::string answer;
  bool yes = false;
  if (!Ask('V', hash, password, &answer, &yes)) return VerifyHere(hash, password);
  return yes;
}

int PasswordHasher::RunningHelpers() {
  std::lock_guard lock(m_mutex);
  return m_count;
}
