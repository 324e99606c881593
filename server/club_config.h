// ClubConfig: the club server's settings, from a config file with command-line flags over it.
#pragma once

#include <string>
#include <vector>

struct ClubConfig {
  // Listening.
  std::string bindAddress = "127.0.0.1";
  int clubPort = 800;  // 0: a free port, printed on the ready line
  // Files.
  std::string dataDir = "clubdata";
  std::string database;  // empty: club.sqlite in the data folder
  std::string logFile;   // empty: standard error
  std::string logLevel = "info";
  // Accounts and the login reply.
  bool allowRegistration = false;  // an unknown name's first login makes the account
  int latestVersion = 32;
  int minimumVersion = 0;
  std::string notice;      // empty: no notice
  std::string updateFile;  // a file name inside the data folder; empty: no update
  // Threads and bounds.
  int networkThreads = 2;
  int hashWorkers = 2;
  int moveWorkers = 2;
  int workerQueue = 256;  // jobs waiting per pool
  int maxConnections = 512;
  int maxSessions = 1024;
  int maxTables = 512;
  int maxOutgoing = 256;        // numbered messages held for one session before it is dropped
  int resumeWindowSeconds = 120;
  int idleSeconds = 180;        // a connection without any input for this long is closed
  int loginSeconds = 30;        // a connection without a session for this long is closed
  int inputPerSecond = 2000;    // envelopes per second of one connection, counted over 10 s; more closes it
  int outputLimitKb = 1024;     // unwritten output of one connection; more closes it
  int loginAttemptsPerMinute = 10;  // per name and per address
  int chatPerMinute = 40;
  int binaryFragmentsPerMinute = 240;
  // Play.
  double timeScale = 1.0;  // multiplies every game clock (tests run them faster)
  int graceSeconds = 5;
  int doubleAnswerSeconds = 30;
  int robotPauseMs = 300;  // pause before the computer's move, scaled by timeScale

  std::string DatabasePath() const;
};

// The outcome of reading the command line: run, stop with a message, or the account tool.
struct ConfigParse {
  enum class Action { Run, Help, Error, AddAccount };
  Action action = Action::Run;
  std::string message;      // the error text or the help
  std::string accountName;  // for AddAccount
};

// Reads "--config FILE" first (a file of "key = value" lines, "#" starts a comment), then every
// other "--key=value" / "--key value" flag over it. Keys are the flag names of the help text.
ConfigParse ParseClubCommandLine(const std::vector<std::string>& args, ClubConfig* config);
// Applies one setting; false (with a message) for an unknown key or a bad value.
bool ApplyClubSetting(ClubConfig* config, const std::string& key, const std::string& value, std::string* error);
std::string ClubHelpText();
