// PasswordHasher: Argon2id password hashes at libsodium's interactive cost, computed in helper
// processes of the server's own program.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Each Argon2id run maps, fills, wipes and unmaps 64 MiB. Threads of one process serialise on
// the process's address-space lock while doing so (eight threads hash hardly faster than three);
// separate processes do not. So each hashing worker thread hands its job to a helper process
// ("PROGRAM --password-helper") over a socket pair and waits for the answer. A helper that dies is
// started again; when none can be started the hash is computed in the calling thread.
class PasswordHasher {
 public:
  // helpers: the number of helper processes (0: every hash in the calling thread).
  PasswordHasher(std::string program, int helpers);
  ~PasswordHasher();  // ends the helpers
  PasswordHasher(const PasswordHasher&) = delete;
  PasswordHasher& operator=(const PasswordHasher&) = delete;

  // Thread-safe; blocks until a helper is free and has answered.
  bool Hash(const std::string& password, std::string* hash);
  bool Verify(const std::string& hash, const std::string& password);
  int RunningHelpers();

  // In the calling thread.
  static bool HashHere(const std::string& password, std::string* hash);
  static bool VerifyHere(const std::string& hash, const std::string& password);
  // The helper's loop on the socket `fd` (its standard input); returns the exit code.
  static int ServeHelper(int fd);
  static constexpr const char* kHelperFlag = "--password-helper";
  // The path of the running program (for starting its helpers); empty when unknown.
  static std::string OwnProgram();

 private:
  struct Helper {
    pid_t pid = -1;
    int fd = -1;
  };
  bool Ask(char op, const std::string& first, const std::string& second, std::string* answer, bool* yes);
  bool Start(Helper* helper);
  static void Stop(Helper* helper);

  std::string m_program;
  std::mutex m_mutex;  // guards m_idle and m_count
  std::condition_variable m_returned;
  std::vector<Helper> m_idle;
  int m_count = 0;  // helpers started and not yet given up
};
