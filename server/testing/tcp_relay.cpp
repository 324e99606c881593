// TcpRelay: a loopback TCP relay in front of the club server.
#include "server/testing/tcp_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace club_test {

// Relays bytes between one loopback client and the server, and adds small socket helpers for
// tests. The constructor binds the listening socket and starts a thread on Run, which keeps both
// connection sockets as its own locals. Cut, SetRefusing and DropFromServer just change flags or
// mutex-guarded fields that Run looks at later, so they take effect with a short delay. Client
// bytes pass on as they come, while server bytes are regrouped into envelopes so that a whole one
// can be withheld. The free functions and RawClient open their own sockets and share nothing with
// the relay.
TcpRelay::TcpRelay(int serverPort) : m_serverPort(serverPort) {
  m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero here, so the kernel picks a free one; getsockname reads it back for
  // Port().
  bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(m_listen, 4);
  socklen_t length = sizeof address;
  getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  m_thread = std::thread([this] { Run(); });
}

TcpRelay::~TcpRelay() {
  // Run polls m_listen until it sees the flag, so the socket may be closed only after the join.
  m_quit = true;
  m_thread.join();
  close(m_listen);
}

void TcpRelay::Cut() { m_cut = true; }

void TcpRelay::SetRefusing(bool refusing) {
  m_refusing = refusing;
  // m_refusing is set first, so a client that reconnects right after the cut is already refused.
  if (refusing) m_cut = true;
}

void TcpRelay::DropFromServer(const std::string& text, int count) {
  std::lock_guard lock(m_mutex);
  m_drop = text;
  m_dropCount = count;
}

void TcpRelay::Run() {
  int client = -1, server = -1;
  std::string fromServer;  // server bytes cut into envelopes, so that one can be dropped
  auto closeBoth = [&] {
    if (client >= 0) close(client);
    if (server >= 0) close(server);
    client = server = -1;
    // Half an envelope from the old connection must not be glued to the first bytes of the next.
    fromServer.clear();
  };
  while (!m_quit) {
    // The exchange reads and clears the flag in one step, so a Cut arriving at the same moment is
    // not lost.
    if (m_cut.exchange(false)) closeBoth();
    // poll ignores negative descriptors, so the array keeps its shape while nothing is connected.
    pollfd fds[3] = {{m_listen, POLLIN, 0}, {client, POLLIN, 0}, {server, POLLIN, 0}};
    if (poll(fds, 3, 20) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      int accepted = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      // The port keeps listening while refusing, so the client sees its connection open and then
      // end.
      if (accepted >= 0 && m_refusing) {
        close(accepted);
      } else if (accepted >= 0) {
        closeBoth();
        client = accepted;
        server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_serverPort));
        if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) closeBoth();
        ++m_connections;
      }
      // closeBoth may have closed the descriptors that fds describes, so their events are stale;
      // poll again.
      continue;
    }
    char buffer[4096];
    if (client >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0 || send(server, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) {
        closeBoth();
        continue;
      }
    }
    if (server >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = read(server, buffer, sizeof buffer);
      if (n <= 0) {
        closeBoth();
        continue;
      }
      fromServer.append(buffer, static_cast<size_t>(n));
      for (;;) {
        size_t end = fromServer.find("</b44>");
        if (end == std::string::npos) break;
        // The closing tag is 6 characters long. With "<b44>x</b44><b4" buffered, end is 6, so 12
        // characters form the envelope and "<b4" waits for more bytes.
        std::string envelope = fromServer.substr(0, end + 6);
        fromServer.erase(0, end + 6);
        bool drop = false;
        {
          std::lock_guard lock(m_mutex);
          if (m_dropCount > 0 && envelope.find(m_drop) != std::string::npos) {
            --m_dropCount;
            drop = true;
          }
        }
        if (!drop && send(client, envelope.data(), envelope.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(envelope.size())) {
          closeBoth();
          break;
        }
      }
    }
  }
  closeBoth();
}

int FreeLoopbackPort() {
  int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int port = 0;
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  close(probe);
  return port;
}

// A refused connect returns at once, so the sleep sets the pace: timeoutMs 40 gives tries at 0, 20
// and 40. The listener sees the successful try as a client that leaves immediately.
bool WaitListening(int port, int timeoutMs) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool up = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    if (up) return true;
    usleep(20000);
  }
  return false;
}

std::string RawExchange(int port, const std::string& bytes, int timeoutMs, bool* closed) {
  *closed = false;
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  std::string answer;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(s);
    *closed = true;
    return answer;
  }
  send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(s, buffer, sizeof buffer);
    if (n <= 0) {
      *closed = true;
      break;
    }
    answer.append(buffer, static_cast<size_t>(n));
  }
  close(s);
  return answer;
}

RawClient::RawClient(int port, int receiveBuffer) {
  m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Set before connect, because TCP settles its window scaling during the handshake.
  if (receiveBuffer > 0) setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  m_closed = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
}

RawClient::~RawClient() { close(m_fd); }

bool RawClient::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    pollfd p{m_fd, POLLOUT, 0};
    if (poll(&p, 1, 2000) <= 0) return false;
    ssize_t n = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// m_text is kept between calls, so text from an earlier Read can satisfy `until` without any
// reading, and the result may run on past it.
std::string RawClient::Read(int timeoutMs, const std::string& until) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end && !m_closed) {
    if (!until.empty() && m_text.find(until) != std::string::npos) break;
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    char buffer[8192];
    ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0) m_closed = true;
    else m_text.append(buffer, static_cast<size_t>(n));
  }
  return m_text;
}

std::string RawClient::LoginAsGuest() {
  Write("<b44><h44>1<p>0</p><p></p></h44><g44>1<p></p><p></p><p>d</p><p>22</p><p>2</p><p>PPC</p><p>M</p></g44></b44>");
  std::string text = Read(10000, "</b44>");
  // Otherwise the next Read for "</b44>" would stop at this old reply.
  m_text.clear();
  // The reply's session header: "<h44>1<p>0</p><p>ID</p></h44>".
  size_t id = text.find("</p><p>");
  size_t end = id == std::string::npos ? std::string::npos : text.find("</p></h44>", id);
  if (text.find("<h44>1<p>") == std::string::npos || end == std::string::npos) return std::string();
  // 7 is the length of "</p><p>". In the header above, id is 10 and end is 19, so 2 characters
  // from 17 are taken: "ID".
  return text.substr(id + 7, end - id - 7);
}

}  // namespace club_test
