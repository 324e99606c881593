// ClubConfig: the club server's settings, from a config file with command-line flags over it.
#include "server/club_config.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

// Turns one table of named settings into three things: the parser for config file lines, the
// parser for command-line flags, and the help text. Both inputs end in ApplyClubSetting, which
// finds the key's row and lets that row's function check the text and write the ClubConfig field,
// so a file and a flag obey the same ranges. ParseClubCommandLine drives it in two passes over the
// arguments, files first and flags second, because a later write simply replaces an earlier one.
// Fields that nothing sets keep the defaults of the struct.
std::string ClubConfig::DatabasePath() const {
  return database.empty() ? dataDir + "/club.sqlite" : database;
}

// Accepts a decimal number only if the whole text is used and it lies within low and high, both
// included. On false, *out is left untouched.
static bool ParseInt(const std::string& text, int low, int high, int* out) {
  // Without this check an empty text would pass as 0 wherever 0 is in range, since strtol then
  // returns 0 with end already at the terminator.
  if (text.empty()) {
    return false;
  }
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise look like a failure here.
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  // The range is tested on the long, before the narrowing cast. For the port, "80x" fails because
  // end stops at the x, and "70000" fails because it is above 65535.
  if (errno != 0 || *end != '\0' || value < low || value > high) {
    return false;
  }
  *out = static_cast<int>(value);
  return true;
}

// Only these exact lower-case words count; anything else, "True" and the empty text included, is
// false and leaves *out as it was.
static bool ParseBool(const std::string& text, bool* out) {
  if (text == "1" || text == "true" || text == "yes" || text == "on") {
    *out = true;
    return true;
  }
  if (text == "0" || text == "false" || text == "no" || text == "off") {
    *out = false;
    return true;
  }
  return false;
}

namespace {
// One row of the table. The help pointer is not owned, so it must point to text that outlives the
// table, as string literals do.
struct Setting {
  const char* help;
  std::function<bool(ClubConfig&, const std::string&)> apply;
};

Setting IntSetting(const char* help, int ClubConfig::*field, int low, int high) {
  // The lambda captures a pointer to member, not an object, so one shared table can serve
  // whichever ClubConfig is passed in.
  return {help, [field, low, high](ClubConfig& c, const std::string& v) { return ParseInt(v, low, high, &(c.*field)); }};
}
// Takes any text, even an empty one; an empty "database" therefore brings back the default path in
// the data folder.
Setting TextSetting(const char* help, std::string ClubConfig::*field) {
  return {help, [field](ClubConfig& c, const std::string& v) {
            c.*field = v;
            return true;
          }};
}

const std::map<std::string, Setting>& Settings() {
  // Built on the first call and shared from then on. The map also keeps the keys sorted, which
  // gives the help text its order.
  static const std::map<std::string, Setting> settings = {
      {"bind", TextSetting("address to listen on (default 127.0.0.1)", &ClubConfig::bindAddress)},
      {"port", IntSetting("club port, 0 = a free one (default 800)", &ClubConfig::clubPort, 0, 65535)},
      {"data", TextSetting("data folder: database, pictures, notice, update (default ./clubdata)", &ClubConfig::dataDir)},
      {"database", TextSetting("database file (default DATA/club.sqlite)", &ClubConfig::database)},
      {"log-file", TextSetting("append the JSON-lines log to this file (default standard error)", &ClubConfig::logFile)},
      {"log-level", TextSetting("debug, info, warn or error (default info)", &ClubConfig::logLevel)},
      {"allow-registration",
       {"1: an unknown name's first login makes the account (default 0)",
        [](ClubConfig& c, const std::string& v) { return ParseBool(v, &c.allowRegistration); }}},
      {"latest-version", IntSetting("latest client version (default 32)", &ClubConfig::latestVersion, 0, 1000000)},
      {"minimum-version", IntSetting("oldest client version allowed (default 0)", &ClubConfig::minimumVersion, 0, 1000000)},
      {"notice", TextSetting("server notice shown after login (default none)", &ClubConfig::notice)},
      {"update-file", TextSetting("update file inside the data folder (default none)", &ClubConfig::updateFile)},
      {"network-threads", IntSetting("network threads (default 2)", &ClubConfig::networkThreads, 1, 64)},
      {"hash-workers", IntSetting("password hashing workers, each with a helper process (default 2)", &ClubConfig::hashWorkers, 1, 64)},
      {"move-workers", IntSetting("computer move workers (default 2)", &ClubConfig::moveWorkers, 1, 64)},
      {"worker-queue", IntSetting("jobs waiting per worker pool (default 256)", &ClubConfig::workerQueue, 1, 100000)},
      {"max-connections", IntSetting("open connections (default 512)", &ClubConfig::maxConnections, 1, 1000000)},
      {"max-sessions", IntSetting("sessions (default 1024)", &ClubConfig::maxSessions, 1, 1000000)},
      {"max-tables", IntSetting("tables (default 512)", &ClubConfig::maxTables, 1, 1000000)},
      {"max-outgoing", IntSetting("messages held per session (default 256)", &ClubConfig::maxOutgoing, 8, 100000)},
      {"resume-window", IntSetting("seconds a dropped session may be resumed (default 120)", &ClubConfig::resumeWindowSeconds, 1, 86400)},
      {"idle-timeout", IntSetting("seconds without input before a connection closes (default 180)", &ClubConfig::idleSeconds, 5, 86400)},
      {"login-timeout", IntSetting("seconds a connection may stay without a session (default 30)", &ClubConfig::loginSeconds, 1, 86400)},
      {"input-rate", IntSetting("envelopes per second of one connection, over 10 s; more closes it (default 2000)", &ClubConfig::inputPerSecond, 1, 1000000)},
      {"output-limit", IntSetting("KB of unwritten output of one connection; more closes it (default 1024)", &ClubConfig::outputLimitKb, 16, 1048576)},
      {"login-attempts", IntSetting("login attempts per minute, per name and per address (default 10)", &ClubConfig::loginAttemptsPerMinute, 1, 100000)},
      {"chat-rate", IntSetting("chat messages per minute per session (default 40)", &ClubConfig::chatPerMinute, 1, 100000)},
      {"binary-rate", IntSetting("binary fragments per minute per session (default 240)", &ClubConfig::binaryFragmentsPerMinute, 1, 100000)},
      {"time-scale",
       {"factor on every game clock, e.g. 0.01 for tests (default 1)",
        [](ClubConfig& c, const std::string& v) {
          char* end = nullptr;
          double value = std::strtod(v.c_str(), &end);
          // Writing !(value > 0.0) refuses NaN along with zero and negatives, as any comparison
          // with NaN is false. A text like "1e999" becomes infinity and fails the upper bound.
          if (v.empty() || *end != '\0' || !(value > 0.0) || value > 100.0) return false;
          c.timeScale = value;
          return true;
        }}},
      {"grace", IntSetting("seconds of grace on each move clock (default 5)", &ClubConfig::graceSeconds, 0, 600)},
      {"double-timeout", IntSetting("seconds before an unanswered double is taken (default 30)", &ClubConfig::doubleAnswerSeconds, 1, 600)},
      {"robot-pause", IntSetting("ms before the computer moves (default 300)", &ClubConfig::robotPauseMs, 0, 60000)},
  };
  return settings;
}
}  // namespace

// On failure the config is unchanged and *error is filled; on success *error is not touched. Keys
// must match exactly, including case.
bool ApplyClubSetting(ClubConfig* config, const std::string& key, const std::string& value, std::string* error) {
  auto it = Settings().find(key);
  if (it == Settings().end()) {
    *error = "unknown setting \"" + key + "\"";
    return false;
  }
  if (!it->second.apply(*config, value)) {
    *error = "bad value for \"" + key + "\": \"" + value + "\"";
    return false;
  }
  return true;
}

// The carriage return is in the set so that files with Windows line ends read the same.
static std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r");
  // A blank text has no first character to keep, and substr would throw on npos.
  if (begin == std::string::npos) return std::string();
  size_t end = text.find_last_not_of(" \t\r");
  // Both positions are inclusive, hence the + 1: "  port \r" has begin 2 and end 5, giving 4
  // characters.
  return text.substr(begin, end - begin + 1);
}

// Stops at the first bad line; the settings of the lines before it stay applied.
static bool ReadConfigFile(const std::string& path, ClubConfig* config, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read config file " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so error messages give the line number
    // an editor shows.
    ++number;
    std::string text = Trim(line);
    // A "#" counts only as the first character of the trimmed line; later in a line it is part of
    // the value.
    if (text.empty() || text[0] == '#') continue;
    // The first "=" splits the line, so "notice = a = b" sets the notice to "a = b".
    size_t equals = text.find('=');
    if (equals == std::string::npos) {
      *error = path + ":" + std::to_string(number) + ": expected key = value";
      return false;
    }
    std::string detail;
    if (!ApplyClubSetting(config, Trim(text.substr(0, equals)), Trim(text.substr(equals + 1)), &detail)) {
      *error = path + ":" + std::to_string(number) + ": " + detail;
      return false;
    }
  }
  return true;
}

std::string ClubHelpText() {
  std::string text =
      "Usage: clubserver [--config FILE] [--KEY=VALUE ...]\n"
      "       clubserver [flags] account add NAME   (the password is read from standard input)\n"
      "\nThe backgammon club server. Settings (config file lines \"KEY = VALUE\", flags over them):\n";
  for (const auto& [key, setting] : Settings()) {
    // Pads each key to 20 characters, with at least one space for longer keys: "port" gets 16
    // spaces.
    text += "  --" + key + std::string(key.size() < 20 ? 20 - key.size() : 1, ' ') + setting.help + "\n";
  }
  text += "  --help                shows this text\n";
  return text;
}

// On an Error result the config may already hold the settings read before the failure.
ConfigParse ParseClubCommandLine(const std::vector<std::string>& args, ClubConfig* config) {
  ConfigParse result;
  auto fail = [&result](std::string message) {
    result.action = ConfigParse::Action::Error;
    result.message = std::move(message);
    return result;
  };
  // The config file first, so that flags go over it.
  for (size_t i = 0; i < args.size(); ++i) {
    std::string path;
    if (args[i] == "--config") {
      if (i + 1 >= args.size()) return fail("--config needs a file");
      path = args[i + 1];
    } else if (args[i].rfind("--config=", 0) == 0) {
      // 9 is the length of "--config=".
      path = args[i].substr(9);
    } else {
      continue;
    }
    std::string error;
    if (!ReadConfigFile(path, config, &error)) return fail(error);
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Ends the pass at once, so later arguments are not checked, but a bad config file or an
    // earlier bad flag is still reported instead.
    if (arg == "--help" || arg == "-h") {
      result.action = ConfigParse::Action::Help;
      result.message = ClubHelpText();
      return result;
    }
    if (arg == "--config") {
      // Steps over the file name, which the first pass has already read.
      ++i;
      continue;
    }
    if (arg.rfind("--config=", 0) == 0) continue;
    if (arg == "account") {
      if (i + 2 >= args.size() || args[i + 1] != "add") return fail("usage: clubserver account add NAME");
      result.action = ConfigParse::Action::AddAccount;
      result.accountName = args[i + 2];
      i += 2;
      // The loop goes on, so flags after the account name are applied too.
      continue;
    }
    if (arg.rfind("--", 0) != 0) return fail("unexpected argument \"" + arg + "\" (see --help)");
    std::string key = arg.substr(2);
    std::string value;
    size_t equals = key.find('=');
    if (equals != std::string::npos) {
      // The value must be taken before the key is cut, because both come from the same string.
      value = key.substr(equals + 1);
      key = key.substr(0, equals);
    } else {
      if (i + 1 >= args.size()) return fail("--" + key + " needs a value");
      // Takes the next argument whatever it looks like, and the increment keeps it from being read
      // as a flag itself.
      value = args[++i];
    }
    std::string error;
    if (!ApplyClubSetting(config, key, value, &error)) return fail(error);
  }
  return result;
}
