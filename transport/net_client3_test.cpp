// Tests of CNetClient3 against the scriptable loopback peer, in virtual time.
#include "transport/net_client3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "transport/base64.h"
#include "transport/net_error.h"
#include "transport/net_information.h"
#include "transport/net_message.h"
#include "transport/net_package.h"
#include "transport/testing/test_peer.h"
#include "transport/wire_format.h"

using transport_test::HandlerLog;
using transport_test::PeerEvent;
using transport_test::TestPeer;
using transport_test::WaitUntil;

namespace {

std::string Base64(const std::string& text) {
  std::vector<char> out(2 * text.size() + 3);
  CBase64::Encode(text.data(), static_cast<unsigned int>(text.size()), out.data());
  return out.data();
}

std::unique_ptr<NetMessage> Message(int type, std::initializer_list<const char*> parts, int priority = 2) {
  auto message = std::make_unique<NetMessage>();
  message->SetType(type);
  message->SetPriority(priority);
  for (const char* part : parts) {
    message->GetDataList().AddText(part);
  }
  return message;
}

// The client with its state exposed for the tests.
class TestClient : public CNetClient3 {
 public:
  using CNetClient3::GetInputCounter;
  using CNetClient3::GetOutputCounter;
  using CNetClient3::GetSessionID;
  int Mode() const { return m_mode; }
  int Port() const { return m_port; }
  int SentRecords();
};

}  // namespace

#include "transport/message_list.h"

int TestClient::SentRecords() {
  return m_sentRecords->GetCount();
}

class CNetClient3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    HandlerLog::Reset();
    bg::connmgr::Reset();
    bg::net::SetResolver(nullptr);
    bg::clock::SetQuietPeriod(20);
  }
  void TearDown() override {
    if (m_client) {
      m_client->Close(true);
      m_client.reset();
    }
    bg::net::SetResolver(nullptr);
    bg::net::SetSendChunkLimit(0);
    bg::net::FailNthSend(0);
  }

  NetClientParams Params(const char* ip = "127.0.0.1") {
    NetClientParams params;
    std::memset(&params, 0, sizeof params);
    std::snprintf(params.ip, sizeof params.ip, "%s", ip);
    params.port = m_peer.Port();
    params.reconnectCount = 5;
    params.reconnectDelay = 1000;
    return params;
  }

  // Opens, logs in and waits for the login reply.
  void LogIn(NetClientParams params) {
    m_client->SetNetHandler(HandlerLog::Handler);
    ASSERT_TRUE(m_client->Open(params));
    ASSERT_TRUE(m_client->Login("alice", "secret", "device-7", 22, "2", "PPC"));
    ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(NETMSG_LOGIN) == 1; }));
    ASSERT_TRUE(WaitUntil([this] { return m_client->GetConnectionState() == CNetClient3::STATE_LOGGEDIN; }));
  }

  bool PeerGot(int messageType, int count = 1) {
    return WaitUntil([&] { return m_peer.CountEnvelopes(HEADER_DATA, messageType) >= count; });
  }

  bg::clock::VirtualTime m_time;
  bg::clock::Guard m_guard{"CNetClient3 test", 0, 60000};
  TestPeer m_peer;
  std::unique_ptr<TestClient> m_client = std::make_unique<TestClient>();
};

TEST_F(CNetClient3Test, LogsInAndDeliversTheReplyWithItsPasswordDecoded) {
  LogIn(Params());
  std::vector<PeerEvent> events = m_peer.Events();
  const PeerEvent* login = nullptr;
  for (const PeerEvent& event : events) {
    if (event.kind == PeerEvent::Kind::Envelope && event.headerType == HEADER_SESSION) {
      login = &event;
      break;
    }
  }
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->type, NETMSG_LOGIN);
  EXPECT_EQ(login->parts,
            (std::vector<std::string>{Base64("alice"), Base64("secret"), "device-7", "22", "2", "PPC", "M"}));
  EXPECT_EQ(login->number, 0u);
  EXPECT_EQ(login->sessionId, "");

  auto packages = HandlerLog::Packages();
  auto* reply = dynamic_cast<NetMessage*>(packages.front()->GetNetObject());
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(Wire::PartText(*reply, 1), "Guest123");
  EXPECT_STREQ(m_client->GetSessionID(), m_peer.SessionId().c_str());
  EXPECT_EQ(m_client->Port(), m_peer.Port());
}

TEST_F(CNetClient3Test, DataMessagesAreNumberedAcknowledgedAndAnswered) {
  LogIn(Params());
  EXPECT_EQ(m_client->Send(Message(2, {"1|2", "1", "1|2|3|4", "0"}).get()), 1u);
  EXPECT_EQ(m_client->Send(Message(250, {"15"}).get()), 2u);
  EXPECT_EQ(m_client->Send(Message(250, {"12"}).get()), 3u);
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED) == 3; }));
  std::vector<unsigned int> numbers;
  for (const PeerEvent& event : m_peer.Events()) {
    if (event.kind == PeerEvent::Kind::Envelope && event.headerType == HEADER_DATA) {
      numbers.push_back(event.number);
      EXPECT_EQ(event.sessionId, m_peer.SessionId());
    }
  }
  EXPECT_EQ(numbers, (std::vector<unsigned int>{1, 2, 3}));
  if (numbers.size() != 3) {
    for (const PeerEvent& event : m_peer.Events()) {
      std::fprintf(stderr, "kind %d conn %d header %d number %u type %d repeat %d: %s\n", static_cast<int>(event.kind),
                   event.connection, event.headerType, event.number, event.type, event.repeat, event.text.c_str());
    }
  }
  ASSERT_TRUE(WaitUntil([this] { return m_client->SentRecords() == 0; }));
  EXPECT_EQ(m_client->GetOutputCounter(), 3u);
  EXPECT_EQ(m_client->GetInputCounter(), 3u);  // the three verdicts
  // Each verdict carries a copy of the message it answers.
  auto packages = HandlerLog::Packages();
  auto* information = dynamic_cast<NetInformation*>(packages.back()->GetNetObject());
  ASSERT_NE(information, nullptr);
  auto* attached = dynamic_cast<NetMessage*>(information->GetNetObject());
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(attached->GetType(), 250);
}
