// clubserver: the backgammon club server.
#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "server/club.h"
#include "server/club_config.h"
#include "server/club_log.h"
#include "server/club_server.h"
#include "server/password_hasher.h"
#include "server/sqlite_club_store.h"

// Starts the club server from its command line, or takes a shorter path: a password helper, the
// help text, or adding one account. Parsed settings pass through the log setup, libsodium, the
// data folder and the database, in that order, and each step that fails ends the program with a
// message on stderr. Adding an account shares this path up to the open database and then returns
// before any server object exists. Exit code 2 reports bad input or settings, 1 a step that failed
// at run time.
static int AddAccount(ClubStore& store, const std::string& name) {
  if (!Club::ValidAccountName(name)) {
    std::fprintf(stderr, "clubserver: \"%s\" is not a valid name (1 to 20 letters, digits, \"_-.\"; no BOT_ or GUEST_)\n", name.c_str());
    return 2;
  }
  std::string password;
  // At end of input the password stays empty, so the length check below handles a missing line
  // too.
  std::getline(std::cin, password);
  if (!Club::ValidPassword(password)) {
    std::fprintf(stderr, "clubserver: the password must have 1 to 50 bytes\n");
    return 2;
  }
  AccountRecord account;
  account.name = name;
  if (!PasswordHasher::HashHere(password, &account.secretHash)) {
    std::fprintf(stderr, "clubserver: out of memory while hashing the password\n");
    return 1;
  }
  // A plain memset before the string's last use could be optimised away; sodium_memzero is not.
  sodium_memzero(password.data(), password.size());
  switch (store.CreateAccount(&account)) {
    case StoreStatus::Ok:
      std::printf("account %s added\n", name.c_str());
      return 0;
    case StoreStatus::Exists:
      std::fprintf(stderr, "clubserver: the name %s is taken\n", name.c_str());
      return 1;
    default:
      std::fprintf(stderr, "clubserver: the account could not be stored\n");
      return 1;
  }
}

int main(int argc, char** argv) {
  // A password helper of a running server: hashes on its standard input, a socket.
  if (argc == 2 && std::strcmp(argv[1], PasswordHasher::kHelperFlag) == 0) return PasswordHasher::ServeHelper(0);
  std::vector<std::string> args(argv + 1, argv + argc);
  ClubConfig config;
  ConfigParse parse = ParseClubCommandLine(args, &config);
  if (parse.action == ConfigParse::Action::Help) {
    std::fputs(parse.message.c_str(), stdout);
    return 0;
  }
  if (parse.action == ConfigParse::Action::Error) {
    std::fprintf(stderr, "clubserver: %s\n", parse.message.c_str());
    return 2;
  }
  LogLevel level = LogLevel::Info;
  if (!ClubLog::ParseLevel(config.logLevel, &level)) {
    std::fprintf(stderr, "clubserver: bad log level \"%s\"\n", config.logLevel.c_str());
    return 2;
  }
  ClubLog::Get().SetLevel(level);
  if (!config.logFile.empty() && !ClubLog::Get().OpenFile(config.logFile)) {
    std::fprintf(stderr, "clubserver: cannot open the log file %s\n", config.logFile.c_str());
    return 2;
  }
  // A file size limit fails the write (and so the commit), as a full disk does, instead of ending
  // the server.
  signal(SIGXFSZ, SIG_IGN);
  // sodium_init returns 1 when it has already run, so only a negative value is a failure.
  if (sodium_init() < 0) {
    std::fprintf(stderr, "clubserver: libsodium could not start\n");
    return 1;
  }
  // An existing folder is the normal case on a second start, so EEXIST passes.
  if (mkdir(config.dataDir.c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "clubserver: cannot create the data folder %s: %s\n", config.dataDir.c_str(), std::strerror(errno));
    return 1;
  }
  std::string error;
  std::unique_ptr<SqliteClubStore> store = SqliteClubStore::Open(config.DatabasePath(), &error);
  if (!store) {
    std::fprintf(stderr, "clubserver: %s\n", error.c_str());
    LogError("database refused", {{"detail", error}});
    return 1;
  }
  // The store's lock is held here, so adding an account is refused while a server runs on the same
  // database.
  if (parse.action == ConfigParse::Action::AddAccount) return AddAccount(*store, parse.accountName);

  ClubServer server(config, store.get());
  // Listen runs only after LoadData succeeded, so no client connects to a half-loaded club.
  if (!server.LoadData(&error) || !server.Listen(&error)) {
    std::fprintf(stderr, "clubserver: %s\n", error.c_str());
    return 1;
  }
  LogInfo("ready", {{"port", std::to_string(server.Port())}, {"database", config.DatabasePath()}});
  std::printf("clubserver ready port=%d\n", server.Port());
  // Output to a pipe is buffered in blocks; without the flush a waiting parent process would not
  // see the ready line.
  std::fflush(stdout);
  return server.Run();
}
