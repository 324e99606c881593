// Tests of the older clients CNetClient and CNetClient2: bare bodies, their close rules, the trace.
#include "transport/net_client.h"

#include <fstream>
#include <sstream>

#include "platform/data_folder.h"
#include "transport/net_client2.h"
#include "transport/testing/client_fixture.h"

using namespace transport_test;

namespace {

// Runs the two older clients against the loopback peer set to bare bodies and judges them from
// three sides: the events the peer recorded, the packages the handler log collected and the text
// of the trace file. LogInWith brings a client to the logged-in state for the tests that need no
// special parameters; the test then sends, closes or breaks the link and waits for the counts to
// change. The trace is read afresh from disk on each call, and a path that cannot be mapped or a
// file that cannot be opened gives an empty string.
std::string TraceText() {
  std::optional<std::string> path = bg::MapDevicePath(u"\\TransportDbg.txt");
  if (!path) {
    return std::string();
  }
  std::ifstream file(*path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class ReusableClient : public CNetClient2 {
 public:
  // Destroy comes first, so that Init sets up an object that has already let go of its earlier
  // state.
  void Renew() {
    Destroy();
    Init();
  }
  int State() { return GetConnectionState(); }
};

class OlderClientTest : public ClientTest {
 protected:
  void SetUp() override {
    // The base gives the test its own data folder, and with it its own trace file. It also owns a
    // CNetClient3 in m_client, which these tests leave unopened and TearDown still closes.
    ClientTest::SetUp();
    m_peer.SetBareBodies(true);
  }
  // A failed ASSERT leaves this helper but not the calling test, which runs on. The wait is for at
  // least one login reply in the log, so a second login in one test needs HandlerLog::Reset first,
  // or the old reply would satisfy it.
  template <class Client>
  void LogInWith(Client& client, const char* password = "secret") {
    client.SetNetHandler(HandlerLog::Handler);
    NetClientParams params = Params();
    ASSERT_TRUE(client.Open(params));
    ASSERT_TRUE(client.Login("alice", password, "device-7", 22, "2", "PPC"));
    ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(NETMSG_LOGIN) >= 1; }));
  }
  // Counts over the peer's whole record, which covers every connection made during the test.
  int Disconnects() {
    int count = 0;
    for (const PeerEvent& event : m_peer.Events()) {
      count += event.kind == PeerEvent::Kind::Envelope && event.type == NETMSG_CLOSE;
    }
    return count;
  }
};

}  // namespace

TEST_F(OlderClientTest, BareBodiesCarryLoginAndMessages) {
  CNetClient client;
  LogInWith(client);
  std::vector<PeerEvent> events = m_peer.Events();
  // Guards the access to index 1 below.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[1].text.rfind("<g44>1<p>", 0), 0u);  // no envelope, no header
  auto* reply = dynamic_cast<NetMessage*>(HandlerLog::Packages().front()->GetNetObject());
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(Wire::PartText(*reply, 1), "Guest123");
  // The temporary message dies at the end of the statement, so Send must have taken what it needs
  // by the time it returns.
  client.Send(Message(250, {"15"}).get());
  client.Send(Message(250, {"12"}).get());
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED) == 2; }));
  // Two bodies in one block, behind an HTTP reply line, arrive in order.
  m_peer.SendRaw("HTTP/1.1 200 OK\r\n\r\n<g44>20<p>1</p><p>1</p><p>a</p></g44><g44>20<p>1</p><p>1</p><p>b</p></g44>");
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(20) == 2; }));
  auto packages = HandlerLog::Packages();
  auto* second = dynamic_cast<NetMessage*>(packages.back()->GetNetObject());
  // Parts count from 0: the body holds "1", "1" and "b", so index 2 is the letter.
  EXPECT_EQ(Wire::PartText(*second, 2), "b");
  // A block that ends inside a body waits for its rest.
  m_peer.SplitNextWrite({9});
  m_peer.SendRaw("<g44>20<p>1</p><p>1</p><p>c</p></g44>");
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(20) == 3; }));
  client.Close(true);
  // CNetClient::Close tells the server while logged in; the peer reads it on its own thread.
  EXPECT_TRUE(WaitUntil([this] { return Disconnects() == 1; }));
}

TEST_F(OlderClientTest, TraceNeverHoldsThePasswordOrTheLoginReplySecret) {
  {
    // The inner block ends the client's life, so its destructor has run before the trace is read.
    CNetClient client;
    // The login reply arrives in two reads split inside its secret part.
    m_peer.SplitNextWrite({22});
    LogInWith(client, "secret");
    client.Send(Message(250, {"15"}).get());
    ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED) == 1; }));
    client.Close(true);
  }
  std::string trace = TraceText();
  // Without this an unwritten trace would pass all the searches for secrets below.
  ASSERT_FALSE(trace.empty());
  EXPECT_NE(trace.find("NetClient >> "), std::string::npos);
  EXPECT_NE(trace.find("VERSION CVS 1.96"), std::string::npos);
  EXPECT_NE(trace.find("Login User name = alice"), std::string::npos);
  EXPECT_NE(trace.find("S E N T>>>: "), std::string::npos);
  EXPECT_NE(trace.find("R E C E I V E D<<<: "), std::string::npos);
  EXPECT_NE(trace.find("*****T O T A L   T R A N S F E R E D*****"), std::string::npos);
  EXPECT_NE(trace.find("Destroyed !"), std::string::npos);
  // The fourth and fifth strings are the third cut in two: a piece left unmasked because the reply
  // came in two reads is caught as well.
  for (const std::string& secret : {std::string("secret"), Base64("secret"), std::string("R3Vlc3QxMjM="),
                                    std::string("R3Vlc3Qx"), std::string("MjM="), std::string("Guest123")}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(trace.find(secret), std::string::npos);
  }
}

TEST_F(OlderClientTest, SecondClientClosesWithoutDisconnectAndLogsOutOnlyWhenLoggedIn) {
  ReusableClient client;
  EXPECT_TRUE(client.Logout());  // not logged in: nothing is written
  LogInWith(client);
  client.Close(true);
  // The peer's record is not cleared later, so the wait for exactly one disconnect further down
  // also counts on this close adding none.
  EXPECT_EQ(Disconnects(), 0);
  EXPECT_NE(TraceText().find("Closing NetClient2 !!!"), std::string::npos);
  EXPECT_NE(TraceText().find("T R A N S F E R E D 2"), std::string::npos);

  // Destroy and Init make the object usable again.
  client.Renew();
  EXPECT_EQ(client.State(), CNetClient::STATE_DISCONNECTED);
  EXPECT_NE(TraceText().find("VERSION CVS 1.92 NetClient2"), std::string::npos);
  // Removes the first login reply, so that the next LogInWith waits for a new one.
  HandlerLog::Reset();
  LogInWith(client);
  EXPECT_TRUE(client.Logout());
  // Waiting before Close ties the disconnect to Logout.
  ASSERT_TRUE(WaitUntil([this] { return Disconnects() == 1; }));
  client.Close(true);
}

TEST_F(OlderClientTest, ALostLinkIsRetriedAfterHalfASecondWhateverTheConfiguredDelay) {
  CNetClient client;
  client.SetNetHandler(HandlerLog::Handler);
  NetClientParams params = Params();
  // The wait below gives up at 10000, far short of this delay, so a client that obeyed it would
  // fail the test.
  params.reconnectDelay = 60000;
  ASSERT_TRUE(client.Open(params));
  ASSERT_TRUE(client.Login("alice", "secret", "device-7", 22, "2", "PPC"));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(NETMSG_LOGIN) == 1; }));
  auto keepAlives = [this] {
    int count = 0;
    for (const PeerEvent& event : m_peer.Events()) {
      count += event.kind == PeerEvent::Kind::Envelope && event.type == NETMSG_KEEPALIVE;
    }
    return count;
  };
  // Starts from zero, so the one keep-alive counted later belongs to the retry.
  ASSERT_EQ(keepAlives(), 0);
  bg::connmgr::SetStatus(CONNMGR_STATUS_DISCONNECTED);
  // The retry finds the link back with the socket still up: logged in again, it sends a keep-alive.
  EXPECT_TRUE(WaitUntil([&] { return keepAlives() == 1; }, 10000));
  client.Close(true);
  EXPECT_NE(TraceText().find("Connection status changed: No connection!!! (Disconnected)"), std::string::npos);
}

TEST_F(OlderClientTest, FragmentsTravelAsBareBodiesToo) {
  CNetClient client;
  LogInWith(client);
  std::string data(5000, 'z');
  auto message = std::make_unique<NetMessage>();
  message->SetType(NETMSG_BINARY);
  message->GetDataList().AddText("");
  // Add takes the length given, so the part is exactly 5000 bytes without a closing zero, unlike
  // one made by AddText.
  message->GetDataList().Add(data.data(), static_cast<int>(data.size()));
  client.Send(message.get());
  // One Send leads to four acceptances, as each fragment is accepted by itself.
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED) == 4; }));
  std::string joined;
  for (const PeerEvent& event : m_peer.Events()) {
    if (event.type == NETMSG_BINARY) {
      // The 5000 bytes make 1667 base64 groups, 6668 characters. The pieces are joined in order of
      // arrival and decoded as one text.
      joined += event.parts[2];
    }
  }
  EXPECT_EQ(Unbase64(joined), data);
  client.Close(true);
}
