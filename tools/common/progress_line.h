// Progress of a long tool run on standard error: rewritten in place on a terminal, and one
// line at a time elsewhere (a pipe or a log file), at most every ten seconds.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>

namespace bg_tools {

class ProgressLine {
 public:
  ProgressLine() : m_terminal(isatty(STDERR_FILENO) != 0) {}
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // printf-style text of the current state, without a line break.
  [[gnu::format(printf, 2, 3)]] void Report(const char* format, ...) {
    const auto now = std::chrono::steady_clock::now();
    if (!m_terminal && m_reported && now - m_last < std::chrono::seconds(10)) return;
    std::va_list args;
    va_start(args, format);
    if (m_terminal) std::fputc('\r', stderr);
    std::vfprintf(stderr, format, args);
    va_end(args);
    if (!m_terminal) std::fputc('\n', stderr);
    std::fflush(stderr);
    m_reported = true;
    m_last = now;
  }
  // Ends the line that a terminal shows.
  void Done() {
    if (m_terminal && m_reported) std::fputc('\n', stderr);
    m_reported = false;
  }

 private:
  bool m_terminal;
  bool m_reported = false;
  std::chrono::steady_clock::time_point m_last;
};

}  // namespace bg_tools
