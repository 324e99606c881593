// ClubLog: the server's JSON-lines log.
#include "server/club_log.h"

#include <chrono>
#include <ctime>

// Writes each event as one JSON object on a line of its own, to standard error until OpenFile has
// succeeded. The whole process shares the one instance, and its mutex covers the level, the file
// and each complete line, so lines from different threads do not mix. Write drops events below the
// current level and passes names and values through Escape.
ClubLog& ClubLog::Get() {
  static ClubLog log;
  return log;
}

bool ClubLog::ParseLevel(std::string_view text, LogLevel* level) {
  static const std::pair<std::string_view, LogLevel> kNames[] = {
      {"debug", LogLevel::Debug}, {"info", LogLevel::Info}, {"warn", LogLevel::Warn}, {"error", LogLevel::Error}};
  for (const auto& [name, value] : kNames) {
    if (text == name) {
      *level = value;
      return true;
    }
  }
  return false;
}

void ClubLog::SetLevel(LogLevel level) {
  std::lock_guard lock(m_mutex);
  m_level = level;
}

bool ClubLog::OpenFile(const std::string& path) {
  // Opened before the old file is touched, so a failure leaves the log writing where it did.
  FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) {
    return false;
  }
  std::lock_guard lock(m_mutex);
  if (m_file != nullptr) {
    std::fclose(m_file);
  }
  m_file = file;
  return true;
}

std::string ClubLog::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void ClubLog::Write(LogLevel level, std::string_view event, std::initializer_list<Field> fields) {
  // Indexed by the value of LogLevel, so the order must match the enum.
  static const char* const kLevelNames[] = {"debug", "info", "warn", "error"};
  std::lock_guard lock(m_mutex);
  if (level < m_level) {
    return;
  }
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  int millis = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  std::string line = std::string("{\"time\":\"") + stamp + "\",\"level\":\"" + kLevelNames[static_cast<int>(level)] +
                     "\",\"event\":\"" + Escape(event) + "\"";
  for (const Field& field : fields) {
    line += ",\"" + Escape(field.first) + "\":\"" + Escape(field.second) + "\"";
  }
  line += "}\n";
  FILE* out = m_file != nullptr ? m_file : stderr;
  std::fputs(line.c_str(), out);
  // Flushed per line, so a reader of the file sees an event as soon as Write returns.
  std::fflush(out);
}
