// CNetClient3 through a real web proxy: tinyproxy carries the tunnel to the loopback peer.
#include "transport/net_client3.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "transport/testing/client_fixture.h"
#include "platform/test_outside_programs.h"

extern char** environ;

using namespace transport_test;

namespace {

// A free loopback port: bound once by the socket layer, then released.
int FreePort() {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  closesocket(s);
  return ntohs(address.sin_port);
}

// tinyproxy in the foreground with its own configuration; stopped with the object.
class Tinyproxy {
 public:
  Tinyproxy(int port, int allowedConnectPort, const std::string& folder) {
    m_config = folder + "/tinyproxy.conf";
    std::ofstream config(m_config);
    config << "Port " << port << "\nListen 127.0.0.1\nTimeout 600\nMaxClients 10\nAllow 127.0.0.1\n"
           << "ConnectPort " << allowedConnectPort << "\nDisableViaHeader Yes\nLogLevel Critical\n";
    config.close();
    const char* argv[] = {"/usr/bin/tinyproxy", "-d", "-c", m_config.c_str(), nullptr};
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      m_pid = 0;
      return;
    }
    // Wait (real time: an outside program starts) until it accepts connections.
    for (int i = 0; i < 100 && !m_ready; ++i) {
      m_ready = bg::net::HttpExchange("127.0.0.1", port, std::string(), 100, 0).has_value();
      if (!m_ready) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
  }
  ~Tinyproxy() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
  }
  bool Ready() const { return m_ready; }

 private:
  std::string m_config;
  pid_t m_pid = 0;
  bool m_ready = false;
};

}  // namespace

using CNetClient3ProxyTest = ClientTest;

TEST_F(CNetClient3ProxyTest, SessionThroughTinyproxyTunnel) {
  BG_NEED_OUTSIDE(access("/usr/bin/tinyproxy", X_OK) == 0, "tinyproxy");
  const char* home = getenv("BACKGAMMON_HOME");
  std::string folder = home != nullptr ? home : "/tmp";
  std::filesystem::create_directories(folder);
  int proxyPort = FreePort();
  Tinyproxy proxy(proxyPort, m_peer.Port(), folder);
  ASSERT_TRUE(proxy.Ready());
  SetProxyPortSetting(proxyPort);
  m_peer.RefuseConnections(1);  // the direct attempt fails, so the client opens the tunnel
  // Data through the proxy, an outside process, takes a little real time: a longer quiet period
  // keeps the virtual clock from moving while it is in flight.
  bg::clock::SetQuietPeriod(200);
  LogIn(Params());

  EXPECT_EQ(m_client->WorkingMode(), CONNTYPE_HTTP_CONNECT);
  EXPECT_EQ(m_peer.Connections(), 2);  // the direct one, then the one from the proxy
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(RoundTrip());
  }
  std::vector<PeerEvent> data = PeerEnvelopes(HEADER_DATA);
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data[2].number, 3u);
  for (const PeerEvent& event : m_peer.Events()) {
    EXPECT_NE(event.kind, PeerEvent::Kind::TunnelRequest);  // the proxy consumed the request
  }
}
