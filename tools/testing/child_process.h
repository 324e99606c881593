// Test support for programs started as real processes: a child with its output read line by
// line, shell commands and a fresh data folder (no X11 here; process_test_support.h adds it).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace bg_test {

enum class CaptureErrors { No, Yes };

// A child process with its stdout read line by line, and its stderr kept whole when asked
// (otherwise it goes to `errorFile` when one is named, else to the test's own).
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
        CaptureErrors captureErrors = CaptureErrors::No, const std::string& errorFile = "") {
    int fds[2];
    if (pipe(fds) != 0) return;
    int errs[2] = {-1, -1};
    if (captureErrors == CaptureErrors::Yes && pipe(errs) != 0) {
      close(fds[0]);
      close(fds[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (errs[1] < 0 && !errorFile.empty())
      posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (errs[1] >= 0) {
      posix_spawn_file_actions_adddup2(&actions, errs[1], 2);
      posix_spawn_file_actions_addclose(&actions, errs[0]);
      posix_spawn_file_actions_addclose(&actions, errs[1]);
    }
    // The environment with `extraEnv` replacing variables of the same name.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      std::string var(*e);
      bool replaced = false;
      for (const auto& x : extraEnv) replaced |= var.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
      if (!replaced) env.push_back(var);
    }
    for (const auto& e : extraEnv) env.push_back(e);
    std::vector<char*> envp, args;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    m_out = fds[0];
    if (errs[1] >= 0) {
      close(errs[1]);
      m_err = errs[0];
    }
  }
  ~Child() {
    if (m_pid > 0 && !m_reaped) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) close(m_out);
    if (m_err >= 0) close(m_err);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool Started() const { return m_pid > 0; }
  // The next line, or "" after `timeoutMs` of real time or at the end of the output.
  std::string ReadLine(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t nl = m_buffer.find('\n');
      if (nl != std::string::npos) {
        std::string line = m_buffer.substr(0, nl);
        m_buffer.erase(0, nl + 1);
        return line;
      }
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) return {};
      pollfd p{m_out, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[256];
      ssize_t n = read(m_out, buf, sizeof buf);
      if (n <= 0) return {};
      m_buffer.append(buf, static_cast<size_t>(n));
    }
  }
  // Waits for the line `want`, skipping others; false on time-out.
  bool WaitFor(const std::string& want, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      std::string line = ReadLine(200);
      if (line == want) return true;
    }
    return false;
  }
  // The exit code, or -1 when the process did not end within `timeoutMs`.
  // Looks at least once (a timeout of 0 only asks); 128 + the signal for a killed child.
  int Wait(int timeoutMs) {
    if (m_reaped) return m_exitCode;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      int status = 0;
      pid_t r = waitpid(m_pid, &status, WNOHANG);
      if (r == m_pid) {
        m_reaped = true;
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_exitCode;
      }
      usleep(10000);
    } while (std::chrono::steady_clock::now() < end);
    return -1;
  }
  pid_t Pid() const { return m_pid; }
  // What the child wrote to stderr (CaptureErrors::Yes), read until every writer closed it or
  // `timeoutMs` passed; a program the child started may hold it open after the child ended.
  std::string ReadErrors(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_err >= 0) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) break;
      pollfd p{m_err, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[512];
      ssize_t n = read(m_err, buf, sizeof buf);
      if (n <= 0) break;
      m_errors.append(buf, static_cast<size_t>(n));
    }
    return m_errors;
  }

 private:
  pid_t m_pid = -1;
  int m_out = -1;
  int m_err = -1;
  std::string m_errors;
  bool m_reaped = false;
  int m_exitCode = -1;
  std::string m_buffer;
};

inline std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

inline std::string FreshHome(const char* name) {
  std::string home = std::string(::testing::TempDir()) + "/" + name + "-" + std::to_string(getpid());
  mkdir(home.c_str(), 0700);
  return home;
}


// Starts Xvfb with one screen of `screen` ("800x800x24"), no TCP, on a display number of this
// process's own, and returns its number once it accepts connections ("" when none started).
// With -displayfd alone, servers started at the same moment by other tests can pick the same
// free number, and the one that loses it serves nothing; a number that is taken (or whose lock
// a killed server left behind) makes the server exit, and the next number is tried.
inline std::string StartXvfb(const std::string& screen, std::unique_ptr<Child>* server) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int number = 1000 + (static_cast<int>(getpid()) * 13 + attempt) % 30000;
    auto xvfb = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/Xvfb", ":" + std::to_string(number),
                                                                 "-displayfd", "1", "-screen", "0", screen, "-nolisten",
                                                                 "tcp"},
                                        std::vector<std::string>{});
    if (!xvfb->Started()) continue;
    const std::string line = xvfb->ReadLine(10000);
    if (line == std::to_string(number)) {
      *server = std::move(xvfb);
      return line;
    }
  }
  return {};
}

}  // namespace bg_test
