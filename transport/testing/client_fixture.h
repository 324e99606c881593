// ClientTest: the fixture of the client tests: virtual time, a loopback peer, a client.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "transport/base64.h"
#include "transport/fragment_sets.h"
#include "transport/message_list.h"
#include "transport/net_client3.h"
#include "transport/net_error.h"
#include "transport/net_information.h"
#include "transport/net_message.h"
#include "transport/net_package.h"
#include "transport/testing/test_peer.h"
#include "transport/wire_format.h"

namespace transport_test {

// Supplies what the client tests share: base64 and message helpers, a client with readable inner
// state, and a fixture with a virtual clock and a loopback peer. SetUp gives the test its own data
// folder and clears the log and the platform settings; the test then usually fills Params, calls
// LogIn and works with the client. The peer's events and the handler log are the two records to
// check against. TearDown closes the client before it resets the platform settings.
inline std::string Base64(const std::string& bytes) {
  // Room for four characters per started group of three bytes and a closing zero: one byte needs 4
  // + 1 and gets 5. The return below relies on that zero.
  std::vector<char> out(2 * bytes.size() + 3);
  CBase64::Encode(bytes.data(), static_cast<unsigned int>(bytes.size()), out.data());
  return out.data();
}

inline std::string Unbase64(const std::string& text) {
  // Three bytes per started group of four characters, and one spare: 8 characters give 7. The
  // string is then cut to the count that Decode returns.
  std::string bytes(3 * ((text.size() + 3) / 4) + 1, '\0');
  bytes.resize(static_cast<size_t>(CBase64::Decode(text.data(), static_cast<unsigned int>(text.size()), bytes.data())));
  return bytes;
}

inline std::unique_ptr<NetMessage> Message(int type, std::initializer_list<const char*> parts, int priority = 2) {
  auto message = std::make_unique<NetMessage>();
  message->SetType(type);
  message->SetPriority(priority);
  for (const char* part : parts) {
    // AddText takes a C string, so a part with zero bytes inside has to be added by length
    // instead.
    message->GetDataList().AddText(part);
  }
  return message;
}

// Writes "Proxy port" under the "TM" key, as a text value like the other "TM" values.
inline void SetProxyPortSetting(int port) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon\\TM", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  std::string text = std::to_string(port);
  // Widening character by character is enough, as the text holds just ASCII digits.
  std::u16string wide(text.begin(), text.end());
  // The size is in bytes and includes the closing zero: "8080" has 5 units of 2 bytes, 10 in all.
  // TearDown deletes the value again.
  RegSetValueExW(key, u"Proxy port", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                 static_cast<DWORD>((wide.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
}

// The client with its inner state readable by the tests.
class TestClient : public CNetClient3 {
 public:
  using CNetClient3::GetInputCounter;
  using CNetClient3::GetOutputCounter;
  using CNetClient3::GetSessionID;
  int Mode() const { return m_mode; }
  int WorkingMode() const { return m_workingMode; }
  int Port() const { return m_port; }
  int ProxyPort() const { return m_proxyPort; }
  int SentRecords() const { return m_sentRecords->GetCount(); }
  int Queued() const { return m_sendStore->GetCount(); }
  int HeldFragments() const { return m_fragmentStore->GetFragmentCount(); }
  // Part 1 is the password, the second argument of Login; an empty string stands for no stored
  // login message.
  std::string LoginPassword() const { return m_loginMessage != nullptr ? Wire::PartText(*m_loginMessage, 1) : ""; }
  // The client's progress texts on stderr when BG_TRANSPORT_TRACE is set (for debugging a test).
  void NetClientTrace(const char* text, bool) override {
    if (getenv("BG_TRANSPORT_TRACE") != nullptr) {
      std::fprintf(stderr, "[%u] %s\n", static_cast<unsigned>(GetTickCount()), text);
    }
  }
  bool ThreadsGone() const { return m_mainThread == nullptr && m_netThread == nullptr && m_sendThread == nullptr; }
};

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test its own data folder (registry, trace file), also when ctest runs the cases of
    // one program side by side.
    static const std::string base = getenv("BACKGAMMON_HOME") != nullptr ? getenv("BACKGAMMON_HOME") : "/tmp/bg-transport";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The base is static and so read once, before the variable is changed below. Reading it for
    // each test would nest every folder in the one before.
    std::string folder = base + "/" + info->test_suite_name() + "." + info->name();
    setenv("BACKGAMMON_HOME", folder.c_str(), 1);
    HandlerLog::Reset();
    bg::connmgr::Reset();
    bg::net::SetResolver(nullptr);
    bg::clock::SetQuietPeriod(20);
  }
  void TearDown() override {
    // A test may have released the client itself.
    if (m_client) {
      m_client->Close(true);
      m_client.reset();
    }
    bg::net::SetResolver(nullptr);
    bg::net::SetSendChunkLimit(0);
    bg::net::FailNthSend(0);
    bg::connmgr::Reset();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon\\TM", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, u"Proxy port");
      RegCloseKey(key);
    }
  }

  NetClientParams Params(const char* ip = "127.0.0.1") {
    NetClientParams params;
    // Zeroes the fields not set below, so that no test depends on leftover stack contents.
    std::memset(&params, 0, sizeof params);
    std::snprintf(params.ip, sizeof params.ip, "%s", ip);
    params.port = m_peer.Port();
    params.reconnectCount = 5;
    params.reconnectDelay = 1000;
    return params;
  }

  // Opens, logs in and waits for the login reply.
  void LogIn(NetClientParams params) {
    // Set before Open, so the handler is in place for the first package.
    m_client->SetNetHandler(HandlerLog::Handler);
    ASSERT_TRUE(m_client->Open(params));
    ASSERT_TRUE(m_client->Login("alice", "secret", "device-7", 22, "2", "PPC"));
    // Expects exactly one reply, so the log must hold none from an earlier login. The reply and
    // the state are awaited separately, as one does not prove the other.
    ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(NETMSG_LOGIN) == 1; }));
    ASSERT_TRUE(WaitUntil([this] { return m_client->GetConnectionState() == CNetClient3::STATE_LOGGEDIN; }));
  }

  // Sends one message and waits for its verdict: the client still works.
  bool RoundTrip() {
    // Taken before the send and compared with "more than", so the helper can be called again
    // within one test.
    int before = HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED);
    m_client->Send(Message(250, {"15"}).get());
    return WaitUntil([before] { return HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED) > before; });
  }

  std::vector<PeerEvent> PeerEnvelopes(int headerType) {
    std::vector<PeerEvent> found;
    for (const PeerEvent& event : m_peer.Events()) {
      if (event.kind == PeerEvent::Kind::Envelope && event.headerType == headerType) {
        found.push_back(event);
      }
    }
    return found;
  }

  // Members are destroyed in reverse order: the client first, then the peer, the guard and last
  // the virtual time. Keep this order, so that the client never outlives what it runs on.
  bg::clock::VirtualTime m_time;
  bg::clock::Guard m_guard{"transport client test", 0, 120000};
  TestPeer m_peer;
  std::unique_ptr<TestClient> m_client = std::make_unique<TestClient>();
};

}  // namespace transport_test
