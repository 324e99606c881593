// ClubLog: the server's JSON-lines log on standard error (or a file), one object per line.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3 };

// Thread-safe. Field values are escaped as JSON strings; callers never pass a password, a guest
// id, a session id or chat text (the call sites are the only place that decides what is logged).
class ClubLog {
 public:
  using Field = std::pair<std::string_view, std::string>;

  static ClubLog& Get();
  // Parses "debug", "info", "warn", "error"; false for anything else.
  static bool ParseLevel(std::string_view text, LogLevel* level);

  void SetLevel(LogLevel level);
  // Appends to the file instead of standard error; false when it cannot be opened.
  bool OpenFile(const std::string& path);
  void Write(LogLevel level, std::string_view event, std::initializer_list<Field> fields = {});

  static std::string Escape(std::string_view text);

 private:
  std::mutex m_mutex;  // guards m_file and the writes
  FILE* m_file = nullptr;
  LogLevel m_level = LogLevel::Info;
};

inline void LogInfo(std::string_view event, std::initializer_list<ClubLog::Field> fields = {}) {
  ClubLog::Get().Write(LogLevel::Info, event, fields);
}
inline void LogWarn(std::string_view event, std::initializer_list<ClubLog::Field> fields = {}) {
  ClubLog::Get().Write(LogLevel::Warn, event, fields);
}
inline void LogError(std::string_view event, std::initializer_list<ClubLog::Field> fields = {}) {
  ClubLog::Get().Write(LogLevel::Error, event, fields);
}
inline void LogDebug(std::string_view event, std::initializer_list<ClubLog::Field> fields = {}) {
  ClubLog::Get().Write(LogLevel::Debug, event, fields);
}
