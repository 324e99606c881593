// Tests of CNetClient3's connection engine: modes, hosts, the Connection Manager, network types.
#include "transport/net_client3.h"

#include "transport/testing/client_fixture.h"

using namespace transport_test;

// Runs a client against a scripted loopback peer and judges the connection engine by two records:
// what the peer saw and what reached the handler log. Apart from faults meant to strike a running
// session, the conditions (refused modes, link status, dial-up entries, name lookup) are set
// before Open and Login, because connecting starts there. Trail turns the peer's events into short
// words in order of arrival, so the expected path through modes and hosts reads as one list. The
// network type test at the end needs neither a peer nor an open client.
class CNetClient3EngineTest : public ClientTest {
 protected:
  // The kinds of what the peer saw on each connection, in order, as short words.
  std::vector<std::string> Trail() {
    std::vector<std::string> trail;
    for (const PeerEvent& event : m_peer.Events()) {
      switch (event.kind) {
        case PeerEvent::Kind::TunnelRequest: trail.push_back("tunnel"); break;
        case PeerEvent::Kind::PostRequest: trail.push_back("post"); break;
        case PeerEvent::Kind::Envelope:
          // Only session envelopes leave a word: one with a body carries a login, one without
          // resumes a session. Data, acknowledgements and keep-alives are passed over, so their
          // varying number cannot upset a comparison of trails.
          if (event.headerType == HEADER_SESSION) {
            trail.push_back(event.hasBody ? "login" : "resume");
          }
          break;
        case PeerEvent::Kind::HttpGet: trail.push_back("get"); break;
        // Connections and closings add no word, so a direct attempt that fails before its envelope
        // is recorded is invisible here. A test that cares about such attempts has to check
        // Connections() as well.
        case PeerEvent::Kind::Connection:
        case PeerEvent::Kind::Closed: break;
      }
    }
    return trail;
  }
};

TEST_F(CNetClient3EngineTest, FallsBackFromDirectToTunnelToPostAndKeepsTheWorkingMode) {
  SetProxyPortSetting(m_peer.Port());  // the "proxy" of tunnel mode is the peer itself
  // Modes 0 and 1 are the direct and the tunnel attempt. With both refused, only the third
  // connection can carry the login, which is why "login" appears once in the trail and after
  // "post".
  m_peer.RefuseMode(0, true);
  m_peer.RefuseMode(1, true);
  LogIn(Params());
  EXPECT_EQ(m_client->ProxyPort(), m_peer.Port());
  // Connection 1 (direct) was closed at its first envelope, 2 carried the refused tunnel request.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"tunnel", "post", "login"}));
  EXPECT_EQ(m_peer.Connections(), 3);
  std::vector<PeerEvent> events = m_peer.Events();
  for (const PeerEvent& event : events) {
    if (event.kind == PeerEvent::Kind::TunnelRequest) {
      EXPECT_EQ(event.text, "CONNECT 127.0.0.1:" + std::to_string(m_peer.Port()) + " HTTP/1.1\r\n\r\n");
    }
    if (event.kind == PeerEvent::Kind::PostRequest) {
      // The body starts 4 bytes after the blank line is found, and "Content-Length: " is 16
      // characters, so the number is read from its first digit up to the line end. With the blank
      // line at 100 in a text of 150 bytes, the header must say 46.
      size_t blank = event.text.find("\r\n\r\n");
      size_t length = std::stoul(event.text.substr(event.text.find("Content-Length: ") + 16));
      EXPECT_EQ(length, event.text.size() - blank - 4);  // Content-Length is the envelope's size
      EXPECT_NE(event.text.find("Host: 127.0.0.1:" + std::to_string(m_peer.Port()) + "\r\n"), std::string::npos);
    }
  }
  EXPECT_EQ(m_client->WorkingMode(), CONNTYPE_HTTP_POST);
  ASSERT_TRUE(RoundTrip());

  // A dropped connection comes back in POST mode to the same host.
  m_peer.CloseConnection();
  ASSERT_TRUE(WaitUntil([this] { return m_peer.CountEnvelopes(HEADER_SESSION) == 3; }));
  EXPECT_EQ(Trail().back(), "resume");
  EXPECT_EQ(m_peer.Events().back().kind == PeerEvent::Kind::TunnelRequest, false);
  ASSERT_TRUE(RoundTrip());
  int posts = 0;
  for (const PeerEvent& event : m_peer.Events()) {
    // The comparison adds 1 for a POST request and 0 for any other event. The check below is a
    // lower bound, so additional envelopes do not break it.
    posts += event.kind == PeerEvent::Kind::PostRequest;
  }
  EXPECT_GE(posts, 5);  // every envelope of the session travels in a POST request
  // Keep-alives travel bare even in POST mode.
  ASSERT_TRUE(WaitUntil([this] {
    for (const PeerEvent& event : m_peer.Events()) {
      if (event.kind == PeerEvent::Kind::Envelope && event.type == NETMSG_KEEPALIVE) {
        return true;
      }
    }
    return false;
  }));
}

TEST_F(CNetClient3EngineTest, AHostNameThatDoesNotResolveIsSkipped) {
  // An empty optional stands for a failed lookup. As every name fails, the login can only come
  // through a host that needs no lookup.
  bg::net::SetResolver([](const char*) { return std::optional<uint32_t>(); });
  NetClientParams params = Params();
  std::snprintf(params.dns, sizeof params.dns, "club.invalid");
  LogIn(params);
  EXPECT_EQ(Trail(), (std::vector<std::string>{"login"}));  // no tunnel or POST attempt on the lost name
  // A failed lookup costs the host, not the mode: the next host is tried directly, not through the
  // tunnel or POST fallback.
  EXPECT_EQ(m_client->Mode(), CONNTYPE_DIRECT);
  EXPECT_EQ(bg::connmgr::RequestCount(), 2);  // the move to the next host asks for a fresh link
}

TEST_F(CNetClient3EngineTest, EmptyHostsAreSkippedAndANamedHostIsLookedUp) {
  bg::net::SetResolver([](const char* name) {
    return std::string(name) == "club.test" ? std::optional<uint32_t>(0x7f000001u) : std::optional<uint32_t>();
  });
  NetClientParams params = Params("");
  std::snprintf(params.defaultDns, sizeof params.defaultDns, "club.test");
  LogIn(params);
  EXPECT_EQ(Trail(), (std::vector<std::string>{"login"}));
}

TEST_F(CNetClient3EngineTest, UnreachableHostsEndInOneRefusalAndASendTriesAgain) {
  NetClientParams params = Params();
  params.port = 1;  // nothing listens there
  params.reconnectCount = 2;
  m_client->SetNetHandler(HandlerLog::Handler);
  ASSERT_TRUE(m_client->Open(params));
  ASSERT_TRUE(m_client->Login("alice", "secret", "", 22, "2", "PPC"));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountErrors(NETERR_CONNECTION_REFUSED) == 1; }));
  // The condition is never true, so this waits out the whole limit. That gives the periodic checks
  // time to produce a second refusal, which the next line rules out.
  ASSERT_TRUE(WaitUntil([] { return false; }, 200000) == false);
  EXPECT_EQ(HandlerLog::CountErrors(NETERR_CONNECTION_REFUSED), 1);  // the engine stops trying
  // The message object dies at the end of this statement, so the entry still counted in the queue
  // below must be the client's own copy.
  m_client->Send(Message(250, {"15"}).get());
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountErrors(NETERR_CONNECTION_REFUSED) == 2; }));
  EXPECT_EQ(m_client->Queued(), 1);  // still queued for a later connection
}

TEST_F(CNetClient3EngineTest, ALostLinkDuringTheFirstLoginIsRefusedAtOnce) {
  bg::connmgr::SetEstablishStatus(CONNMGR_STATUS_CONNECTIONFAILED);
  m_client->SetNetHandler(HandlerLog::Handler);
  // Open takes a non-const reference, to which the result of Params() cannot bind directly. The
  // heap object supplies one and is gone after the statement, so the client has to work from its
  // own copy of the parameters.
  ASSERT_TRUE(m_client->Open(*std::make_unique<NetClientParams>(Params())));
  ASSERT_TRUE(m_client->Login("alice", "secret", "", 22, "2", "PPC"));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountErrors(NETERR_CONNECTION_REFUSED) == 1; }));
  EXPECT_EQ(m_peer.Connections(), 0);
}

TEST_F(CNetClient3EngineTest, ALostLinkAfterTheLoginReconnects) {
  LogIn(Params());
  bg::connmgr::SetStatus(CONNMGR_STATUS_DISCONNECTED);
  ASSERT_TRUE(WaitUntil([this] { return m_peer.CountEnvelopes(HEADER_SESSION) == 2; }));
  // The peer sees the resuming envelope before the client has handled the answer, so the logged-in
  // state needs a wait of its own.
  ASSERT_TRUE(WaitUntil([this] { return m_client->GetConnectionState() == CNetClient3::STATE_LOGGEDIN; }));
  EXPECT_EQ(Trail(), (std::vector<std::string>{"login", "resume"}));
  ASSERT_TRUE(RoundTrip());
}

TEST_F(CNetClient3EngineTest, PassThroughLinkChecksConnectivityDuringTheFirstLogin) {
  bg::connmgr::SetRasConnections({{u"ActiveSync", u"Serial on USB", true}});
  struct Case {
    const char* id;
    bool reachable;
  } cases[] = {{"check fails", false}, {"check passes", true}};
  // The failing case has to come first. The peer keeps its record across both cases, and the login
  // of the passing case would spoil the check for zero session envelopes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HandlerLog::Reset();
    // A fresh client per case makes each login a first login, the only situation this test is
    // about.
    m_client = std::make_unique<TestClient>();
    NetClientParams params = Params();
    std::snprintf(params.browseUrl, sizeof params.browseUrl, "http://127.0.0.1:%d/", c.reachable ? m_peer.Port() : 1);
    if (c.reachable) {
      LogIn(params);
    } else {
      m_client->SetNetHandler(HandlerLog::Handler);
      ASSERT_TRUE(m_client->Open(params));
      ASSERT_TRUE(m_client->Login("alice", "secret", "", 22, "2", "PPC"));
      ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountErrors(NETERR_CONNECTION_REFUSED) == 1; }));
      EXPECT_EQ(m_peer.CountEnvelopes(HEADER_SESSION), 0);
    }
    m_client->Close(true);
  }
}

TEST_F(CNetClient3EngineTest, CellularLinkIsWokenWithARequestAfterAHostChange) {
  bg::connmgr::SetRasConnections({{u"GPRS", u"Cellular Line", true}});
  bg::net::SetResolver([](const char*) { return std::optional<uint32_t>(); });
  NetClientParams params = Params();
  std::snprintf(params.dns, sizeof params.dns, "club.invalid");
  std::snprintf(params.browseUrl, sizeof params.browseUrl, "http://127.0.0.1:%d/start", m_peer.Port());
  LogIn(params);
  EXPECT_EQ(Trail(), (std::vector<std::string>{"get", "login"}));
  for (const PeerEvent& event : m_peer.Events()) {
    if (event.kind == PeerEvent::Kind::HttpGet) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The request line asks for "/", not for the "/start" of the configured address.
      EXPECT_EQ(event.text.rfind("GET / HTTP/1.0\r\n", 0), 0u);
      EXPECT_NE(event.text.find("User-Agent: Mozila/1.0\r\n"), std::string::npos);
      EXPECT_NE(event.text.find("Content-Type: text/*\r\n"), std::string::npos);
    }
  }
}

TEST_F(CNetClient3EngineTest, AConnectionManagerRefusalMakesNoAttempt) {
  bg::connmgr::SetRefuseRequests(true);
  m_client->SetNetHandler(HandlerLog::Handler);
  ASSERT_TRUE(m_client->Open(*std::make_unique<NetClientParams>(Params())));
  ASSERT_TRUE(m_client->Login("alice", "secret", "", 22, "2", "PPC"));
  // The wait is expected to run out, so the absence of a connection is checked over the whole
  // limit and not just at one moment.
  EXPECT_FALSE(WaitUntil([this] { return m_peer.Connections() > 0; }, 120000));
  EXPECT_TRUE(HandlerLog::Packages().empty());
}

TEST(CNetClient3NetworkType, ClassifiesTheConnectedDialUpLinks) {
  // A connected pass-through link wins over a cellular one in either order. Entries that are
  // disconnected or of an unknown device count for nothing, which leaves the Wi-Fi answer.
  struct Case {
    const char* id;
    std::vector<bg::connmgr::RasEntry> entries;
    enNETTYPE type;
  } cases[] = {
      {"no dial-up link", {}, NETTYPE_WIFI},
      {"cellular", {{u"GPRS", u"Cellular Line", true}}, NETTYPE_CELLULAR},
      {"pass-through after cellular", {{u"GPRS", u"Cellular Line", true}, {u"AS", u"Serial on USB", true}}, NETTYPE_ACTIVESYNC},
      {"pass-through before cellular", {{u"AS", u"Serial on USB", true}, {u"GPRS", u"Cellular Line", true}}, NETTYPE_ACTIVESYNC},
      {"disconnected cellular", {{u"GPRS", u"Cellular Line", false}}, NETTYPE_WIFI},
      {"other device", {{u"Modem", u"Hayes", true}}, NETTYPE_WIFI},
  };
  // One unopened client serves all cases, so the type must be worked out anew on each call and
  // must not depend on Open.
  CNetClient3 client;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    bg::connmgr::SetRasConnections(c.entries);
    EXPECT_EQ(client.GetNetworkType(), c.type);
  }
  // The dial-up entries are global and this test has no fixture to clear them, so they would
  // otherwise leak into later tests.
  bg::connmgr::Reset();
}
