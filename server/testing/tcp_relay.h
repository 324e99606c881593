// TcpRelay: a loopback TCP relay in front of the club server, for cutting connections in tests.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace club_test {

// A TCP relay on a free loopback port in front of the server, so that a test can cut the
// connection of a client mid-game or drop what one side writes. One client connection at a time.
class TcpRelay {
 public:
  explicit TcpRelay(int serverPort);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  int Port() const { return m_port; }
  // Closes both sides of the current connection; the next one is relayed again.
  void Cut();
  // While on, the current connection is cut and every new one is closed as it arrives (the link
  // is down for good until it is switched off again).
  void SetRefusing(bool refusing);
  // Envelopes from the server that contain `text` are dropped, `count` times.
  void DropFromServer(const std::string& text, int count);
  int Connections() const { return m_connections.load(); }

 private:
  void Run();

  int m_serverPort;
  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_quit{false};
  std::atomic<bool> m_cut{false};
  std::atomic<bool> m_refusing{false};
  std::atomic<int> m_connections{0};
  std::mutex m_mutex;  // guards m_drop and m_dropCount
  std::string m_drop;
  int m_dropCount = 0;
  std::thread m_thread;
};

// A loopback port that was free a moment ago (bound, read and let go).
int FreeLoopbackPort();
// Waits up to timeoutMs for something to listen on the loopback port.
bool WaitListening(int port, int timeoutMs);

// A bare loopback client that writes what a test says and reads only when told to.
class RawClient {
 public:
  // receiveBuffer: a small receive buffer makes the server's output back up sooner (0: default).
  explicit RawClient(int port, int receiveBuffer = 0);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // False when the peer takes nothing for 2 s or the connection is gone.
  bool Write(const std::string& bytes);
  // Reads until the text holds `until` (empty: until the peer closes) or timeoutMs pass; all read so far.
  std::string Read(int timeoutMs, const std::string& until = "");
  // Logs in as a new guest; the session id, empty when refused.
  std::string LoginAsGuest();
  bool Closed() const { return m_closed; }

 private:
  int m_fd = -1;
  bool m_closed = false;
  std::string m_text;
};

// Connects to the loopback port, writes the bytes, and returns what came back until the peer
// closed the connection or timeoutMs passed; *closed tells which.
std::string RawExchange(int port, const std::string& bytes, int timeoutMs, bool* closed);

}  // namespace club_test
