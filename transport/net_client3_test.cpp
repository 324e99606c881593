// Tests of CNetClient3's sessions against the scriptable loopback peer, in virtual time.
#include "transport/net_client3.h"

#include "transport/testing/client_fixture.h"

using namespace transport_test;

using CNetClient3Test = ClientTest;

// Checks both directions of the login: first the envelope the peer received, then the reply handed
// to the handler. Name and password travel as Base64, the device text and the rest as plain parts.
TEST_F(CNetClient3Test, LogsInAndDeliversTheReplyWithItsPasswordDecoded) {
  LogIn(Params());
  std::vector<PeerEvent> sessions = PeerEnvelopes(HEADER_SESSION);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].type, NETMSG_LOGIN);
  EXPECT_EQ(sessions[0].parts,
            (std::vector<std::string>{Base64("alice"), Base64("secret"), "device-7", "22", "2", "PPC", "M"}));
  // The first session header carries number 0 and no session id, because nothing has been sent and
  // the server has not named a session yet. A resumption carries both.
  EXPECT_EQ(sessions[0].number, 0u);
  EXPECT_EQ(sessions[0].sessionId, "");

  // The login reply must be the first package the handler gets. The cast yields null for another
  // type, so it is asserted before use.
  auto* reply = dynamic_cast<NetMessage*>(HandlerLog::Packages().front()->GetNetObject());
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(Wire::PartText(*reply, 1), "Guest123");
  EXPECT_STREQ(m_client->GetSessionID(), m_peer.SessionId().c_str());
  EXPECT_EQ(m_client->Port(), m_peer.Port());
}

TEST_F(CNetClient3Test, DataMessagesAreNumberedAcknowledgedAndAnswered) {
  LogIn(Params());
  // Send returns the message's number at once, without waiting for the server. Counting starts at
  // 1, since the login itself took number 0.
  EXPECT_EQ(m_client->Send(Message(2, {"1|2", "1", "1|2|3|4", "0"}).get()), 1u);
  EXPECT_EQ(m_client->Send(Message(250, {"15"}).get()), 2u);
  EXPECT_EQ(m_client->Send(Message(250, {"12"}).get()), 3u);
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED) == 3; }));
  std::vector<unsigned int> numbers;
  for (const PeerEvent& event : PeerEnvelopes(HEADER_DATA)) {
    numbers.push_back(event.number);
    EXPECT_EQ(event.sessionId, m_peer.SessionId());
  }
  EXPECT_EQ(numbers, (std::vector<unsigned int>{1, 2, 3}));
  // A verdict and an acknowledgement are separate things: the verdict produces the handler's
  // information, the acknowledgement empties the sent records. Three verdicts therefore do not
  // prove that the records are gone, and this needs its own wait.
  ASSERT_TRUE(WaitUntil([this] { return m_client->SentRecords() == 0; }));
  EXPECT_EQ(m_client->GetOutputCounter(), 3u);
  EXPECT_EQ(m_client->GetInputCounter(), 3u);  // the three verdicts
  // The last package is the acceptance of the last message. It carries the message it answers, so
  // a handler can tell which of several sends was accepted.
  auto* information = dynamic_cast<NetInformation*>(HandlerLog::Packages().back()->GetNetObject());
  ASSERT_NE(information, nullptr);
  auto* attached = dynamic_cast<NetMessage*>(information->GetNetObject());
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(attached->GetType(), 250);
}

TEST_F(CNetClient3Test, VerdictZeroIsAnErrorWithTheMessageAttached) {
  LogIn(Params());
  // The automatic verdict is switched off before the send; otherwise the peer would accept the
  // message and the refusal below would have nothing left to answer.
  m_peer.SetAutoVerdict(false);
  m_client->Send(Message(3, {"1", "5", "2", "0"}).get());
  // The refusal may only go out once the message has reached the peer, because the client attaches
  // the message that is waiting for its answer.
  ASSERT_TRUE(WaitUntil([this] { return m_peer.CountEnvelopes(HEADER_DATA, 3) == 1; }));
  m_peer.SendData(*Message(NETMSG_VERDICT, {"0"}));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountErrors(NETERR_MESSAGE_REFUSED) == 1; }));
  auto* error = dynamic_cast<NetError*>(HandlerLog::Packages().back()->GetNetObject());
  ASSERT_NE(error, nullptr);
  auto* attached = dynamic_cast<NetMessage*>(error->GetNetObject());
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(attached->GetType(), 3);
}

TEST_F(CNetClient3Test, GuestLoginSendsTheGivenPasswordAtEveryReLogin) {
  m_client->SetNetHandler(HandlerLog::Handler);
  // The parameter block lives only until the end of this statement. An Open that kept the pointer
  // instead of copying the block would read freed memory during the later reconnects.
  ASSERT_TRUE(m_client->Open(*std::make_unique<NetClientParams>(Params())));
  // The null device text is allowed and goes out as an empty part, as do the empty name and
  // password, so the positions of the later parts do not shift.
  ASSERT_TRUE(m_client->Login("", "", nullptr, 22, "2", "PPC"));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(NETMSG_LOGIN) == 1; }));
  std::vector<PeerEvent> sessions = PeerEnvelopes(HEADER_SESSION);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].parts[0], "");
  EXPECT_EQ(sessions[0].parts[1], "");
  EXPECT_EQ(sessions[0].parts[2], "");
  EXPECT_EQ(m_client->LoginPassword(), "R3Vlc3QxMjM=");  // kept, as it arrived, for every re-login
  // The session is lost and forgotten: the client logs in again, now with the guest password.
  m_peer.ForgetSession();
  // The session has to be forgotten before the connection closes, since the close is what starts
  // the reconnect. The client then presents a session id the peer no longer knows, which ends in
  // the refusal awaited next.
  m_peer.CloseConnection();
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountErrors(NETERR_CONNECTION_REFUSED) == 1; }));
  ASSERT_TRUE(m_client->Login("", "", nullptr, 22, "2", "PPC"));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(NETMSG_LOGIN) == 2; }));
  sessions = PeerEnvelopes(HEADER_SESSION);
  // The attempt to resume the forgotten session also writes a session header, so the count is a
  // lower bound and the new login is looked up as the last one.
  ASSERT_GE(sessions.size(), 2u);
  EXPECT_EQ(sessions.back().parts[1], "");  // a new Login starts from what the caller gives
}

TEST_F(CNetClient3Test, ResumesTheSessionAfterAReconnect) {
  LogIn(Params());
  ASSERT_TRUE(RoundTrip());
  m_peer.CloseConnection();
  // A new connection alone is not enough: the session header follows it. The state is awaited
  // separately, because the client is logged in only after the peer's answer to that header.
  ASSERT_TRUE(WaitUntil([this] { return m_peer.Connections() == 2 && m_peer.CountEnvelopes(HEADER_SESSION) == 2; }));
  ASSERT_TRUE(WaitUntil([this] { return m_client->GetConnectionState() == CNetClient3::STATE_LOGGEDIN; }));
  std::vector<PeerEvent> sessions = PeerEnvelopes(HEADER_SESSION);
  EXPECT_EQ(sessions[1].connection, 2);
  EXPECT_FALSE(sessions[1].hasBody);  // no login body: the session id resumes it
  EXPECT_EQ(sessions[1].sessionId, m_peer.SessionId());
  // One message was sent before the drop, so the header carries 1 where the first login carried 0.
  // The next message then goes out as 2.
  EXPECT_EQ(sessions[1].number, 1u);
  ASSERT_TRUE(RoundTrip());
  EXPECT_EQ(HandlerLog::CountMessages(NETMSG_LOGIN), 1);  // the resumption delivers no login reply
  std::vector<PeerEvent> data = PeerEnvelopes(HEADER_DATA);
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[1].number, 2u);  // the numbering goes on
}

TEST_F(CNetClient3Test, ResendsAMessageWhoseAcknowledgementWasLost) {
  LogIn(Params());
  // Only the acknowledgement is dropped; the verdict still arrives. The round trip below therefore
  // succeeds, while the sent record stays and later causes the resend.
  m_peer.DropAcks(1);
  DWORD start = GetTickCount();
  ASSERT_TRUE(RoundTrip());
  ASSERT_TRUE(WaitUntil([this] { return PeerEnvelopes(HEADER_DATA).size() >= 2; }));
  std::vector<PeerEvent> data = PeerEnvelopes(HEADER_DATA);
  EXPECT_EQ(data[0].number, 1u);
  EXPECT_EQ(data[1].number, 1u);  // written again under the same number
  EXPECT_TRUE(data[1].repeat);
  // The start was taken before the send, so this bounds the whole wait for the resend from below
  // at 30 seconds of virtual time. Unsigned subtraction stays right even if the tick count wraps.
  EXPECT_GE(GetTickCount() - start, 30000u);
  ASSERT_TRUE(WaitUntil([this] { return m_client->SentRecords() == 0; }));
  // The resend must not use up a number: after 1 and the repeated 1, the next message is 2.
  m_client->Send(Message(250, {"15"}).get());
  EXPECT_TRUE(WaitUntil([this] { return PeerEnvelopes(HEADER_DATA).back().number == 2u; }));
}

TEST_F(CNetClient3Test, RepeatedAcknowledgementsAndRepeatedDataAreHarmless) {
  LogIn(Params());
  m_peer.RepeatAcks(true);
  // Each message is acknowledged twice here. The second acknowledgement finds its record already
  // gone and must not count as a sequence failure.
  ASSERT_TRUE(RoundTrip());
  ASSERT_TRUE(RoundTrip());
  // A data message of the server that arrives twice is acknowledged again and delivered once.
  m_peer.SendData(*Message(20, {"1", "1", "notice"}));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(20) == 1; }));
  m_peer.SendRawNumbered("<b44><h44>2<p>1</p><p>@S</p></h44><g44>20<p>1</p></g44></b44>");  // number 1 again
  // The round trip comes after the repeated data in the same stream, so once it is answered the
  // client has already handled the repeat. Only then does an unchanged count of 1 prove that it
  // was not delivered.
  ASSERT_TRUE(RoundTrip());
  EXPECT_EQ(HandlerLog::CountMessages(20), 1);
  EXPECT_EQ(m_client->GetConnectionState(), CNetClient3::STATE_LOGGEDIN);
}

TEST_F(CNetClient3Test, AResetFromTheServerEndsInConnectionRefused) {
  LogIn(Params());
  m_peer.SendHeader(HEADER_RESET, 0);
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountErrors(NETERR_CONNECTION_REFUSED) == 1; }));
  // The client answers a reset with one of its own, and the peer may read it after the handler has
  // heard of the error, hence the wait.
  EXPECT_TRUE(WaitUntil([this] { return m_peer.CountEnvelopes(HEADER_RESET) == 1; }));  // the client's own reset
  // Disconnected is not closed: the client can still be used, and a send is enough to bring the
  // connection back.
  EXPECT_EQ(m_client->GetConnectionState(), CNetClient3::STATE_DISCONNECTED);
  // A later message makes one more attempt, which resumes the session.
  ASSERT_TRUE(RoundTrip());
}

TEST_F(CNetClient3Test, SequenceFailuresEndInConnectionRefused) {
  struct Case {
    const char* id;
    int header;
    unsigned int number;
  } cases[] = {
      {"gap in the server's numbering", HEADER_DATA, 5},
      {"acknowledgement of a number not written", HEADER_ACK, 9},
      {"resend of an older message", HEADER_RESEND, 7},
  };
  // No data has passed in either direction after each login, so the next server number would be 1
  // and there is no written message to acknowledge or resend. The numbers 5, 9 and 7 are all out
  // of sequence.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The log is emptied for each case, because the wait below looks for exactly one refusal and
    // would otherwise count those of earlier cases.
    HandlerLog::Reset();
    m_client = std::make_unique<TestClient>();
    LogIn(Params());
    // The peer is shared by the cases and keeps its events, so resets are compared with the count
    // before this case and not with 1.
    int resets = m_peer.CountEnvelopes(HEADER_RESET);
    m_peer.SendHeader(c.header, c.number);
    ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountErrors(NETERR_CONNECTION_REFUSED) == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return m_peer.CountEnvelopes(HEADER_RESET) == resets + 1; }));
    m_client->Close(true);
  }
}

TEST_F(CNetClient3Test, IdleSessionWritesAKeepAliveAfterSixtySeconds) {
  LogIn(Params());
  DWORD start = GetTickCount();
  auto keepAlives = [this] {
    int count = 0;
    for (const PeerEvent& event : m_peer.Events()) {
      // The comparison adds 0 or 1. A keep-alive has no typed header, so it is recognised by
      // header type 0 together with its message type.
      count += event.kind == PeerEvent::Kind::Envelope && event.headerType == 0 && event.type == NETMSG_KEEPALIVE;
    }
    return count;
  };
  ASSERT_TRUE(WaitUntil([&] { return keepAlives() == 1; }));
  DWORD elapsed = GetTickCount() - start;
  // The lower bound shows that the client does not write too early, the upper one that it does not
  // wait for a second period. Both are virtual time, so the test does not really last a minute.
  EXPECT_GE(elapsed, 60000u);
  EXPECT_LE(elapsed, 90000u);
  EXPECT_EQ(m_peer.Connections(), 1);
}

TEST_F(CNetClient3Test, UnansweredKeepAliveReconnects) {
  LogIn(Params());
  // The peer stays silent after the next message, so the client sees a connection that is open but
  // dead. It has to find this out by itself with a keep-alive.
  m_peer.WithholdResponses(1);
  m_client->Send(Message(250, {"15"}).get());
  ASSERT_TRUE(WaitUntil([this] { return m_peer.Connections() == 2; }));
  int keepAlives = 0;
  for (const PeerEvent& event : m_peer.Events()) {
    // Only the first connection counts, since the second may have keep-alives of its own. Exactly
    // one means that a single unanswered keep-alive is enough to give the connection up.
    if (event.connection == 1 && event.type == NETMSG_KEEPALIVE) {
      ++keepAlives;
    }
  }
  EXPECT_EQ(keepAlives, 1);
  ASSERT_TRUE(WaitUntil([this] { return m_client->GetConnectionState() == CNetClient3::STATE_LOGGEDIN; }));
}

TEST_F(CNetClient3Test, EndOfSessionArrivingWithTheCloseIsDelivered) {
  LogIn(Params());
  // The server's last message and its close reach the client in one wake-up.
  m_peer.CloseConnection("<b44><h44>2<p>1</p><p>" + m_peer.SessionId() + "</p></h44><g44>0<p>4</p></g44></b44>");
  // The body has type 0 and the part 4, which reaches the handler as an error with code 4. If the
  // close were handled before the bytes that came with it, this error would be lost.
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountErrors(4) == 1; }));
  // The end of the session is final: the state is closed, not disconnected, so there is no
  // reconnect and Open fails from now on.
  ASSERT_TRUE(WaitUntil([this] { return m_client->GetConnectionState() == CNetClient3::STATE_CLOSED; }));
  EXPECT_EQ(HandlerLog::CountErrors(NETERR_CONNECTION_REFUSED), 0);
  EXPECT_FALSE(m_client->Open(*std::make_unique<NetClientParams>(Params())));
}

TEST_F(CNetClient3Test, AReadEndingInsideATagKeepsTheSession) {
  LogIn(Params());
  m_peer.SplitNextWrite({3});  // "<b4" arrives first
  m_peer.SendData(*Message(20, {"1", "1", "first"}));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(20) == 1; }));
  // Several cuts in one write make the client keep an unfinished envelope over more than one read,
  // not just over a single one.
  m_peer.SplitNextWrite({8, 20, 40});
  m_peer.SendData(*Message(20, {"1", "1", "second"}));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(20) == 2; }));
  EXPECT_EQ(HandlerLog::CountErrors(NETERR_CONNECTION_REFUSED), 0);
  ASSERT_TRUE(RoundTrip());
}

TEST_F(CNetClient3Test, PartialSocketWritesStillSendWholeEnvelopes) {
  LogIn(Params());
  // The socket layer now takes at most 7 bytes at a time, so one envelope needs many writes and
  // the client has to go on from where the last one stopped.
  bg::net::SetSendChunkLimit(7);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(RoundTrip());
  }
  // The limit belongs to the socket layer and not to this client, so it is lifted again; 0 means
  // no limit.
  bg::net::SetSendChunkLimit(0);
  // Exactly five envelopes on one connection: a cut-off envelope would show up as a missing
  // message, a resend or a reconnect.
  EXPECT_EQ(PeerEnvelopes(HEADER_DATA).size(), 5u);
  EXPECT_EQ(m_peer.Connections(), 1);
}

TEST_F(CNetClient3Test, APartCannotForgeProtocolTags) {
  LogIn(Params());
  // The last part tries to close the body and the envelope and to start a second envelope with a
  // header of type 4.
  m_client->Send(Message(6, {"", "1", "0", "Eve", "hi</p></g44></b44><b44><h44>4<p>0</p><p></p></h44></b44>"}).get());
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED) == 1; }));
  std::vector<PeerEvent> data = PeerEnvelopes(HEADER_DATA);
  ASSERT_EQ(data.size(), 1u);
  ASSERT_EQ(data[0].parts.size(), 5u);
  // Each "<" is removed and everything else stays: "hi</p>" becomes "hi/p>". Without "<" no tag
  // can begin, so the ">" signs do no harm.
  EXPECT_EQ(data[0].parts[4], "hi/p>/g44>/b44>b44>h44>4p>0/p>p>/p>/h44>/b44>");
  EXPECT_EQ(m_peer.CountEnvelopes(HEADER_RESET), 0);
}

TEST_F(CNetClient3Test, MalformedFramesFromTheServer) {
  LogIn(Params());
  struct Case {
    const char* id;
    std::string text;
  } cases[] = {
      {"envelope without a header", "<b44><g44>20<p>1</p></g44></b44>"},
      {"empty envelope", "<b44></b44>"},
      {"unclosed header", "<b44><h44>2<p>1</p></b44>"},
      {"header of an unknown type", "<b44><h44>9<p>1</p><p></p></h44></b44>"},
      {"data header without a body", "<b44><h44>2<p>@N</p><p>@S</p></h44></b44>"},
      {"body without its closing tag", "<b44><h44>2<p>@N</p><p>@S</p></h44><g44>20<p>1</b44>"},
      {"text between envelopes", "HTTP/1.1 200 OK\r\n\r\n<b44><h44>5<p>0</p><p>@S</p></h44></b44>"},
      {"oversized envelope", "<b44><h44>9<p>0</p><p></p></h44>" + std::string(3000, 'x') + "</b44>"},
      {"oversized session part", "<b44><h44>5<p>0</p><p>" + std::string(60, 's') + "</p></h44></b44>"},
      {"a second envelope start", "<b44>lost<b44><h44>9<p>0</p><p></p></h44></b44>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    m_peer.SendRawNumbered(c.text);
    // All cases share one session, so each must leave the parser ready for the next envelope. If a
    // broken frame left it in the middle of an envelope, the verdict of this round trip would be
    // swallowed and the wait would fail.
    ASSERT_TRUE(RoundTrip());
    EXPECT_EQ(HandlerLog::CountErrors(NETERR_CONNECTION_REFUSED), 0);
    EXPECT_EQ(m_client->GetConnectionState(), CNetClient3::STATE_LOGGEDIN);
  }
}

TEST_F(CNetClient3Test, AStreamWithoutEnvelopesIsGivenUp) {
  LogIn(Params());
  // Foreign text is tolerated when an envelope follows it, as in the malformed frames above. Here
  // none follows, so the client stops waiting and reports the refusal.
  m_peer.SendRaw("HTTP/1.1 502 Bad Gateway\r\n\r\n");
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountErrors(NETERR_CONNECTION_REFUSED) == 1; }));
}

TEST_F(CNetClient3Test, QueuedMessagesWaitForTheSessionAndGoOutInOrder) {
  m_client->SetNetHandler(HandlerLog::Handler);
  // Messages may be sent before Open and Login; they are queued and numbered in the order of the
  // calls. That is not the order of writing: the third call returns 3, yet its message goes out
  // first.
  EXPECT_EQ(m_client->Send(Message(250, {"1"}).get()), 1u);
  EXPECT_EQ(m_client->Send(Message(250, {"2"}).get()), 2u);
  EXPECT_EQ(m_client->Send(Message(250, {"3"}, 5).get()), 3u);
  LogIn(Params());
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED) == 3; }));
  std::vector<PeerEvent> data = PeerEnvelopes(HEADER_DATA);
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(data[0].parts[0], "3");  // priority 5 first
  // Messages of equal priority keep the order in which they were queued.
  EXPECT_EQ(data[1].parts[0], "1");
  EXPECT_EQ(data[2].parts[0], "2");
}

TEST_F(CNetClient3Test, LogoutWritesTheDisconnectBeforeClose) {
  LogIn(Params());
  EXPECT_TRUE(m_client->Logout());
  // Close follows at once, so the disconnect must be written before the threads stop. The peer
  // reads it in its own time, which is why the check waits.
  m_client->Close(true);
  ASSERT_TRUE(WaitUntil([this] {
    for (const PeerEvent& event : m_peer.Events()) {
      if (event.type == NETMSG_CLOSE && event.headerType == 0) {
        return true;
      }
    }
    return false;
  }));
  EXPECT_TRUE(m_client->ThreadsGone());
  // A closed client cannot be logged in again; a new session needs a new object.
  EXPECT_FALSE(m_client->Login("a", "b", "", 22, "2", "PPC"));
  EXPECT_TRUE(m_client->Logout());  // not logged in: writes nothing
}

TEST_F(CNetClient3Test, CloseStopsEveryThreadBeforeTheStoresAreEmptied) {
  LogIn(Params());
  int socketsBefore = bg::net::OpenSocketCount();
  // Without responses nothing is acknowledged or accepted, so the queue and the sent records are
  // still filled when Close comes. That is the state in which a running thread could touch a store
  // being emptied.
  m_peer.WithholdResponses(1000);
  for (int i = 0; i < 50; ++i) {
    m_client->Send(Message(250, {"15"}).get());
  }
  ASSERT_TRUE(m_client->Close(true));
  EXPECT_TRUE(m_client->ThreadsGone());
  EXPECT_EQ(m_client->Queued(), 0);
  EXPECT_EQ(m_client->SentRecords(), 0);
  // The client's socket must go, and the peer may close its own end as well, so the count drops by
  // at least one.
  EXPECT_TRUE(WaitUntil([socketsBefore] { return bg::net::OpenSocketCount() <= socketsBefore - 1; }));
  // The count is taken after Close and before the deletion: a closed client may not call the
  // handler again, not even from its destructor.
  size_t delivered = HandlerLog::Packages().size();
  m_client.reset();
  EXPECT_EQ(HandlerLog::Packages().size(), delivered);
}

TEST_F(CNetClient3Test, DeletingAnOpenClientStopsItsThreadsFirst) {
  LogIn(Params());
  m_client->Send(Message(250, {"15"}).get());
  m_client.reset();  // no Close: the destructor must not leave a thread on freed memory
  // There is no value to compare; the test passes when the deletion returns without a crash or a
  // hang.
  SUCCEED();
}

TEST_F(CNetClient3Test, OpenAndLoginRules) {
  NetClientParams empty;
  // Zeroing the whole block leaves every host text empty. The reconnect count is then set, so the
  // missing hosts are what makes Open fail.
  std::memset(&empty, 0, sizeof empty);
  empty.reconnectCount = 5;
  EXPECT_FALSE(m_client->Open(empty));
  // Login needs an Open that succeeded before it.
  EXPECT_FALSE(m_client->Login("a", "b", "", 22, "2", "PPC"));
  m_client->SetNetHandler(HandlerLog::Handler);
  NetClientParams params = Params();
  ASSERT_TRUE(m_client->Open(params));
  NetClientParams other = Params("10.1.2.3");
  EXPECT_TRUE(m_client->Open(other));  // already open: nothing changes
  // Closing with false is just as final as closing with true: neither Open nor Login works
  // afterwards.
  EXPECT_TRUE(m_client->Close(false));
  EXPECT_FALSE(m_client->Open(params));
  EXPECT_FALSE(m_client->Login("a", "b", "", 22, "2", "PPC"));
}

TEST_F(CNetClient3Test, WritesFromSeveralThreadsNeverInterleave) {
  LogIn(Params());
  // The opening tag alone is 5 bytes, so each envelope is split many times. Two threads writing
  // without mutual exclusion would very likely mix their pieces.
  bg::net::SetSendChunkLimit(5);  // every write goes out in many small pieces
  for (int i = 0; i < 10; ++i) {
    m_peer.SendData(*Message(20, {"1", "1", "pushed"}));  // each one makes the client write an acknowledgement
    m_client->Send(Message(250, {"15"}).get());
  }
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED) == 10; }));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(20) == 10; }));
  bg::net::SetSendChunkLimit(0);
  // Ten pushed messages and ten verdicts, each acknowledged.
  EXPECT_TRUE(WaitUntil([this] { return m_peer.CountEnvelopes(HEADER_ACK) == 20; }));
  for (const PeerEvent& event : m_peer.Events()) {
    if (event.kind != PeerEvent::Kind::Envelope) {
      continue;
    }
    SCOPED_TRACE(event.text);
    // The search starts at 1 to skip the envelope's own opening tag; a second one would mean that
    // another write got in between.
    EXPECT_EQ(event.text.find("<b44>", 1), std::string::npos);  // one whole envelope each
    // Everything but a keep-alive has to carry a typed header.
    EXPECT_TRUE(event.headerType != 0 || event.type == NETMSG_KEEPALIVE);
  }
  EXPECT_EQ(m_peer.CountEnvelopes(HEADER_RESET), 0);
}

// A message written just before its connection dropped, which the server never got: the resumed
// session asks for it, and it reaches the server once and is answered once, whichever of the
// resend request and the session header comes first.
TEST_F(CNetClient3Test, AMessageLostWithItsConnectionGoesOutOnceAfterTheResume) {
  LogIn(Params());
  ASSERT_TRUE(RoundTrip());
  for (bool resendFirst : {false, true}) {
    SCOPED_TRACE(resendFirst ? "resend request before the session header" : "session header first");
    std::string text = resendFirst ? "second line" : "first line";
    int connections = m_peer.Connections();
    int accepted = HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED);
    // The order of the peer's answers and the loss are both set before the send, because the send
    // itself triggers the loss and the reconnect.
    m_peer.AskResendFirst(resendFirst);
    m_peer.LoseNextData();
    m_client->Send(Message(250, {"15", text.c_str()}).get());
    // Both conditions are needed: the new connection shows that the message was really lost on the
    // old one, the higher count that it was answered after the resume.
    ASSERT_TRUE(WaitUntil([&] {
      return m_peer.Connections() == connections + 1 && HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED) > accepted;
    }));
    ASSERT_TRUE(RoundTrip());  // the next message goes out after it, with the next number
    std::vector<unsigned int> lost;
    std::vector<unsigned int> received;
    for (const PeerEvent& event : PeerEnvelopes(HEADER_DATA)) {
      // The text in the second part marks this pass's message, so that other data and the message
      // of the earlier pass are not counted. The peer records the lost copy too, with its flag
      // set.
      if (event.parts.size() == 2 && event.parts[1] == text) {
        (event.lost ? lost : received).push_back(event.number);
      }
    }
    ASSERT_EQ(lost.size(), 1u);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], lost[0]);  // under the number it first had
    // The last envelope is the round trip's message, which went out for the first time and must
    // not be marked as a repeat.
    EXPECT_FALSE(PeerEnvelopes(HEADER_DATA).back().repeat);
    // One acceptance for the lost message and one for the round trip. In the first pass the count
    // goes from 1 to 3; a message answered twice would make it 4.
    EXPECT_EQ(HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED), accepted + 2);
    EXPECT_TRUE(WaitUntil([this] { return m_client->Queued() == 0; }));
  }
  EXPECT_EQ(m_peer.CountEnvelopes(HEADER_RESET), 0);
  EXPECT_EQ(HandlerLog::CountErrors(NETERR_CONNECTION_REFUSED), 0);
}

// Right after the login every queued message, and every fragment of a payload, waits for the
// answer to the one before it: the two signals of the first login release one write, not two.
TEST_F(CNetClient3Test, AfterTheLoginEachMessageWaitsForTheAnswerToTheOneBefore) {
  struct Case {
    const char* id;
    int writes;
  } cases[] = {{"three messages", 3}, {"a 10 KB payload in fragments", 7}};
  // The second signal only does harm when it comes after the send thread woke from the first,
  // a race: each case runs a few times.
  for (int round = 0; round < 8; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.id) + ", round " + std::to_string(round));
      // Each run has its own peer and client, because the race exists only right after a first
      // login. The client is declared later and so destroyed first, while its peer still exists.
      TestPeer peer;
      HandlerLog::Reset();
      // The test gives the verdicts itself, one per step. Automatic ones would release the next
      // write before it could be checked.
      peer.SetAutoVerdict(false);
      TestClient client;
      client.SetNetHandler(HandlerLog::Handler);
      NetClientParams params = Params();
      params.port = peer.Port();
      ASSERT_TRUE(client.Open(params));
      ASSERT_TRUE(client.Login("alice", "secret", "device-7", 22, "2", "PPC"));
      if (c.writes == 3) {
        // The messages are sent without waiting for the login reply, so they are already queued
        // when the login releases the send thread.
        for (const char* line : {"1", "2", "3"}) {
          client.Send(Message(250, {line}).get());
        }
      } else {
        auto payload = Message(NETMSG_BINARY, {""}, 1);
        std::string bytes(10240, 'x');
        // The bytes are added with their length after the message is built, as one block of 10240
        // bytes that the client has to split itself.
        payload->GetDataList().Add(bytes.data(), static_cast<int>(bytes.size()));
        client.Send(payload.get());
      }
      auto written = [&peer] { return peer.CountEnvelopes(HEADER_DATA); };
      for (int k = 1; k <= c.writes; ++k) {
        // The wait accepts k or more, so that a write that came too early does not hang here but
        // fails at the exact comparison below.
        ASSERT_TRUE(WaitUntil([&] { return written() >= k; }));
        // Give the client every chance to write more: a server message it does not take as an
        // answer, then a quiet second.
        peer.SendData(*Message(5, {"notice"}));
        ASSERT_TRUE(WaitUntil([k] { return HandlerLog::CountMessages(5) == k; }));
        // The condition is never true, so this simply lets 1000 ms pass; its result does not
        // matter.
        WaitUntil([] { return false; }, 1000);
        ASSERT_EQ(written(), k) << "written before the answer to the one before";
        // Only this verdict releases the next write. After the first one, k = 2 expects exactly
        // two data envelopes, and so on up to the last.
        peer.SendData(*Message(NETMSG_VERDICT, {"1"}));
      }
      // Fragments are answered one by one, so the payload gives seven acceptances and not one.
      EXPECT_TRUE(WaitUntil([&] { return HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED) == c.writes; }));
      EXPECT_TRUE(WaitUntil([&] { return client.Queued() == 0; }));
      client.Close(true);
    }
  }
}
