// Test support of the club server: the real clubserver process and real transport clients.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <atomic>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "engine/board.h"
#include "server/testing/tcp_relay.h"
#include "transport/net_client3.h"
#include "transport/net_error.h"
#include "transport/net_message.h"
#include "transport/net_package.h"

namespace club_test {

// A clubserver started on a free loopback port with its own data folder; stopped (SIGTERM) by
// the destructor. Every wait is bounded.
class ClubProcess {
 public:
  ClubProcess() = default;
  ~ClubProcess();
  ClubProcess(const ClubProcess&) = delete;
  ClubProcess& operator=(const ClubProcess&) = delete;

  // Starts the server with the flags; false when it exits or prints no ready line within 20 s.
  // The output (standard error) goes to stderr.log in the data folder.
  bool Start(const std::string& dataDir, const std::vector<std::string>& flags = {});
  // SIGTERM, then waits up to 20 s; the exit code (-1 when it had to be killed).
  int Stop();
  // SIGKILL at once, as a crash would end it; waits for the end.
  void Kill();
  int Pid() const { return m_pid; }
  // Runs clubserver with the arguments to its end (at most 20 s), feeding stdin; its exit code.
  static int RunTool(const std::vector<std::string>& args, const std::string& input, std::string* output = nullptr);
  int Port() const { return m_port; }
  bool Running() const { return m_pid > 0; }
  // The clubserver program the tests run.
  static std::string Program();

 private:
  int m_pid = -1;
  int m_port = 0;
};

// One received package, copied.
struct Received {
  int kind = PACKAGE_MESSAGE;
  int type = -1;       // message type
  unsigned code = 0;   // error or information code
  std::vector<std::string> parts;
  std::string Part(size_t i) const { return i < parts.size() ? parts[i] : std::string(); }
};

// A club player: a real CNetClient3 with its own handler slot (the handler is a plain function,
// so each of the few players of a test has its own).
class Player {
 public:
  // mode: the connection mode the client starts in (0 direct, 1 tunnel, 2 POST).
  explicit Player(int port, int mode = 0);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  CNetClient3& Client() { return *m_client; }
  int Mode() const;  // the client's connection mode now
  // Logs in and waits for the reply or the refusal; true when logged in.
  bool Login(const std::string& name, const std::string& password);
  // Opens and sends the login without waiting; false when the client could not start.
  bool StartLogin(const std::string& name, const std::string& password);
  void Send(int type, std::vector<std::string> parts);
  // A NETMSG_BINARY to the destination ("" everybody) with the payload as a byte part.
  void SendBinary(const std::string& destination, const std::string& payload);
  // Waits (real time, at most timeoutMs) for a package that matches, taken in arrival order
  // after the last one matched; copies it into out.
  bool WaitFor(const std::function<bool(const Received&)>& match, Received* out = nullptr, int timeoutMs = 15000);
  bool WaitMessage(int type, const std::string& part0, Received* out = nullptr, int timeoutMs = 15000);
  bool WaitVerdict(bool accepted, int timeoutMs = 15000);
  bool WaitError(unsigned code, int timeoutMs = 15000);
  // Everything received so far.
  std::vector<Received> All();
  int Count(const std::function<bool(const Received&)>& match);
  void Close();

  void Deliver(NetPackage* package);

 private:
  std::unique_ptr<CNetClient3> m_client;
  int m_port;
  int m_slot;
  std::mutex m_mutex;  // guards m_received and m_cursor
  std::condition_variable m_changed;
  std::vector<Received> m_received;
  size_t m_cursor = 0;
};

// Writes the web proxy port of tunnel mode into the transport's settings ("TM" key).
void SetProxyPort(int port);

// A temporary folder under the test's data folder, emptied first.
std::string FreshFolder(const std::string& name);

bool IsGame(const Received& r, int code);

// The board of a GAME_STATE snapshot, as seat 0 sees it (seat 0 plays board side 1).
struct Snapshot {
  CBoard board;
  int toMove = -1;
  int die1 = 0, die2 = 0;
  int status = 0;
  int boardState = 0;
};
bool ReadSnapshot(const Received& r, Snapshot* s);
// The GAME_MOVES parts of the engine's choice for the seat on the snapshot's board.
std::vector<std::string> ChosenMove(const Snapshot& s, int seat);

}  // namespace club_test

