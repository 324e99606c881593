// Tests of CNetClient3's fragments and Base64 payloads, both ways, with the bad-fragment cases.
#include "transport/net_client3.h"

#include "transport/testing/client_fixture.h"

using namespace transport_test;

namespace {

// Checks both directions of the payload path: outgoing data is encoded in Base64 and cut into
// numbered fragments, incoming fragments are collected, joined and decoded into one delivered
// message. The helpers build binary messages and read the data back from the handler log, while
// the peer plays the other side and sends fragments as plain text parts. A position "k/n" counts
// from 1, and a chunk holds at most 2048 characters of the encoded text. The later tests feed
// broken, repeated and abandoned fragments and look at what is delivered and what the client still
// holds.
std::string Payload(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    // As 131 is odd, the pattern runs through all 256 byte values before it repeats: 7, 138, 13
    // and so on. Longer payloads therefore contain zero bytes, which exposes code that treats the
    // data as a C string.
    bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
  }
  return bytes;
}

std::unique_ptr<NetMessage> BinaryMessage(int type, const char* id, const std::string& data) {
  auto message = std::make_unique<NetMessage>();
  message->SetType(type);
  message->SetPriority(1);
  message->GetDataList().AddText(id);
  // The length is passed explicitly because the data may contain zero bytes. The client later puts
  // the fragment position between the id and this part.
  message->GetDataList().Add(data.data(), static_cast<int>(data.size()));
  return message;
}

// The data part of a delivered message: its bytes without the zero byte the client appends.
std::string DataPart(const NetMessage& message, int index) {
  const ListObjects::ListNode* node = message.GetConstDataList().GetNodeAt(index);
  // The length test keeps the subtraction below from going under zero. A missing part becomes a
  // text that no expected payload equals, so the test fails with a readable value and does not
  // crash.
  if (node == nullptr || node->length < 1) {
    return "<none>";
  }
  return std::string(node->data, static_cast<size_t>(node->length - 1));
}

// Returns the newest delivered message of the type, or null. The pointer is borrowed from a logged
// package, so use it before the log is reset.
const NetMessage* LastMessage(int type) {
  const NetMessage* found = nullptr;
  for (const auto& package : HandlerLog::Packages()) {
    auto* message = dynamic_cast<NetMessage*>(package->GetNetObject());
    if (package->GetPackageType() == PACKAGE_MESSAGE && message != nullptr && message->GetType() == type) {
      found = message;
    }
  }
  return found;
}

}  // namespace

using CNetClient3FragmentTest = ClientTest;

TEST_F(CNetClient3FragmentTest, PayloadSizesGiveTheFragmentCounts) {
  // The count is the encoded length / 2048 + 1. Both 1536 and 1535 bytes encode to 2048 characters
  // and so give 2 fragments, 1533 bytes give 2044 characters and 1 fragment, and 10240 bytes give
  // 13656 characters and 7. An empty payload still goes out as one fragment.
  struct Case {
    const char* id;
    size_t bytes;
    int fragments;
  } cases[] = {
      {"1536 bytes, 2048 characters", 1536, 2}, {"1535 bytes", 1535, 2}, {"1533 bytes", 1533, 1},
      {"empty payload", 0, 1},                  {"10240 bytes", 10240, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The client is never opened, so nothing leaves the queue and its length equals the number of
    // fragments. A new client per case starts that count at zero.
    TestClient client;
    client.Send(BinaryMessage(NETMSG_BINARY, "", Payload(c.bytes)).get());
    EXPECT_EQ(client.Queued(), c.fragments);
  }
}

TEST_F(CNetClient3FragmentTest, LargePayloadGoesOutInFragmentsThatJoinToIt) {
  LogIn(Params());
  std::string data = Payload(10240);  // an avatar picture's size
  m_client->Send(BinaryMessage(NETMSG_BINARY, "", data).get());
  ASSERT_TRUE(WaitUntil([this] { return m_peer.CountEnvelopes(HEADER_DATA, NETMSG_BINARY) == 7; }));
  std::string joined;
  int k = 1;
  for (const PeerEvent& event : PeerEnvelopes(HEADER_DATA)) {
    ASSERT_EQ(event.parts.size(), 3u);
    EXPECT_EQ(event.parts[0], "");
    // The running k proves that the fragments arrive in order as well as complete, which the
    // joining below relies on.
    EXPECT_EQ(event.parts[1], std::to_string(k++) + "/7");
    joined += event.parts[2];
  }
  EXPECT_EQ(Unbase64(joined), data);
  // Every fragment is a message with its own acknowledgement, so one payload reports acceptance
  // seven times.
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountInformation(INFO_MESSAGE_ACCEPTED) == 7; }));
}

TEST_F(CNetClient3FragmentTest, ReceivedFragmentsReportProgressAndJoin) {
  LogIn(Params());
  // For the first and third type the data sits one place beyond the head, so the position keeps
  // its slot in the delivered message. For type 420 the data follows the head directly.
  struct Case {
    const char* id;
    int type;
    std::vector<std::string> head;  // the parts before "k/n"
    int dataIndex;                  // where the data sits in the delivered message
  } cases[] = {
      {"binary from a seat", NETMSG_BINARY, {"2"}, 2},
      {"range 400 to 449", 420, {"77"}, 1},
      {"picture data", NETMSG_PICTURES, {"4", "ab.bmp"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HandlerLog::Reset();
    std::string data = Payload(4000);
    std::string text = Base64(data);
    // The same rule as on the sending side: 4000 bytes encode to 5336 characters, and 5336 / 2048
    // + 1 gives 3 fragments of 2048, 2048 and 1240 characters.
    int n = static_cast<int>(text.size() / 2048 + 1);
    for (int k = 1; k <= n; ++k) {
      auto fragment = std::make_unique<NetMessage>();
      fragment->SetType(c.type);
      for (const std::string& part : c.head) {
        fragment->GetDataList().AddText(part.c_str());
      }
      std::string position = std::to_string(k) + "/" + std::to_string(n);
      fragment->GetDataList().AddText(position.c_str());
      fragment->GetDataList().AddText(text.substr(static_cast<size_t>(k - 1) * 2048, 2048).c_str());
      m_peer.SendData(*fragment);
    }
    ASSERT_TRUE(WaitUntil([&] { return HandlerLog::CountMessages(c.type) == 1; }));
    // The last fragment completes the payload and is reported as the message itself, so only the n
    // - 1 before it give progress.
    EXPECT_EQ(HandlerLog::CountInformation(INFO_FRAGMENT_PROGRESS), n - 1);
    const NetMessage* whole = LastMessage(c.type);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(DataPart(*whole, c.dataIndex), data);
    EXPECT_EQ(m_client->HeldFragments(), 0);
  }
  // The log was reset at the start of each case, so its first package is the first progress report
  // of the last case: fragment 1 of 3.
  auto packages = HandlerLog::Packages();
  auto* progress = dynamic_cast<NetInformation*>(packages.front()->GetNetObject());
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->GetValue1(), 1);
  EXPECT_EQ(progress->GetValue2(), 3);
}

TEST_F(CNetClient3FragmentTest, EncodedSingleMessagesAndUpdateChunks) {
  LogIn(Params());
  std::string data = Payload(300);
  auto single = BinaryMessage(310, "", data);
  // Type 310 carries its data in the first part, so the parts set by the helper are replaced. Only
  // that part is encoded; the text after it must travel unchanged.
  single->GetDataList().RemoveAll();
  single->GetDataList().Add(data.data(), static_cast<int>(data.size()));
  single->GetDataList().AddText("extra");
  m_client->Send(single.get());
  ASSERT_TRUE(WaitUntil([this] { return m_peer.CountEnvelopes(HEADER_DATA, 310) == 1; }));
  std::vector<PeerEvent> sent = PeerEnvelopes(HEADER_DATA);
  EXPECT_EQ(Unbase64(sent.back().parts[0]), data);
  EXPECT_EQ(sent.back().parts[1], "extra");

  m_peer.SendData(*Message(310, {Base64(data).c_str(), "more"}));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(310) == 1; }));
  EXPECT_EQ(DataPart(*LastMessage(310), 0), data);
  EXPECT_EQ(Wire::PartText(*LastMessage(310), 1), "more");

  m_peer.SendData(*Message(NETMSG_UPDATE, {"2", "update.cab", "1", Base64("chunk!").c_str()}));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(NETMSG_UPDATE) == 1; }));
  // The node is read directly because DataPart would cut off the last byte: this type gets no zero
  // byte appended.
  const ListObjects::ListNode* bytes = LastMessage(NETMSG_UPDATE)->GetConstDataList().GetNodeAt(3);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes->data, static_cast<size_t>(bytes->length)), "chunk!");  // the exact byte count
}

TEST_F(CNetClient3FragmentTest, DataBlockIsFetchedBlockByBlockAfterItsAnnouncement) {
  LogIn(Params());
  // 3000 bytes encode to 4000 characters, which makes two blocks of 2048 and 1952.
  std::string text = Base64(Payload(3000));
  m_peer.SendData(*Message(NETMSG_VPROMO, {"2", "promo", "x", "55"}));
  // Requests count blocks from 0 while the answers count from 1, so block "0" is answered by "1/2"
  // and block "1" by "2/2". The wait before each answer shows that the client asks for the next
  // block only after receiving the previous one.
  auto requested = [this](const char* block) {
    return WaitUntil([this, block] {
      for (const PeerEvent& event : PeerEnvelopes(HEADER_DATA)) {
        if (event.type == NETMSG_VPROMO && event.parts == std::vector<std::string>{"3", "55", block}) {
          return true;
        }
      }
      return false;
    });
  };
  ASSERT_TRUE(requested("0"));
  m_peer.SendData(*Message(NETMSG_VPROMO, {"3", "55", "1/2", text.substr(0, 2048).c_str()}));
  ASSERT_TRUE(requested("1"));
  m_peer.SendData(*Message(NETMSG_VPROMO, {"3", "55", "2/2", text.substr(2048).c_str()}));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(NETMSG_VPROMO) == 1; }));
  const NetMessage* whole = LastMessage(NETMSG_VPROMO);
  // The delivered message is the announcement with the joined data in its fourth part, where the
  // block id "55" stood.
  EXPECT_EQ(Wire::PartText(*whole, 0), "2");
  EXPECT_EQ(Wire::PartText(*whole, 1), "promo");
  EXPECT_EQ(DataPart(*whole, 3), Payload(3000));
  EXPECT_EQ(HandlerLog::CountInformation(INFO_FRAGMENT_PROGRESS), 0);

  m_peer.SendData(*Message(NETMSG_VPROMO, {"2", "short"}));  // another length: a plain message
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(NETMSG_VPROMO) == 2; }));
}

TEST_F(CNetClient3FragmentTest, BadFragmentsAreDropped) {
  LogIn(Params());
  std::string chunk = Base64("abcdef");
  struct Case {
    const char* id;
    std::vector<std::vector<std::string>> fragments;  // type 10 parts: seat, k/n, chunk
  } cases[] = {
      {"k beyond n", {{"1", "3/2", chunk}}},
      {"zero count", {{"1", "1/0", chunk}}},
      {"no slash", {{"1", "12", chunk}}},
      {"letters", {{"1", "a/b", chunk}}},
      {"missing chunk part", {{"1", "1/1"}}},
      {"fragment missing", {{"1", "1/3", chunk}, {"1", "3/3", chunk}}},
      {"duplicate instead of the second", {{"2", "1/2", chunk}, {"2", "1/2", chunk}, {"2", "2/2", chunk}}},
      {"count changes midway", {{"2", "1/3", chunk}, {"2", "2/2", chunk}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HandlerLog::Reset();
    for (const auto& parts : c.fragments) {
      auto fragment = std::make_unique<NetMessage>();
      fragment->SetType(NETMSG_BINARY);
      for (const std::string& part : parts) {
        fragment->GetDataList().AddText(part.c_str());
      }
      m_peer.SendData(*fragment);
    }
    // Messages are handled in order, so a finished round trip means the fragments before it have
    // been dealt with. It also shows that bad fragments do not end the session.
    ASSERT_TRUE(RoundTrip());
    // Only the case with three fragments delivers a message: the repeated "1/2" does no harm, and
    // "2/2" then completes the payload once.
    EXPECT_EQ(HandlerLog::CountMessages(NETMSG_BINARY), c.fragments.size() == 3 ? 1 : 0);
  }
  // A block without its announcement asks for nothing and delivers nothing.
  HandlerLog::Reset();
  m_peer.SendData(*Message(NETMSG_VPROMO, {"3", "99", "1/1", chunk.c_str()}));
  ASSERT_TRUE(RoundTrip());
  EXPECT_EQ(HandlerLog::CountMessages(NETMSG_VPROMO), 0);
  EXPECT_EQ(m_peer.CountEnvelopes(HEADER_DATA, NETMSG_VPROMO), 0);
}

TEST_F(CNetClient3FragmentTest, ANewFirstFragmentDropsAnUnfinishedPayloadOfTheSameSender) {
  LogIn(Params());
  std::string first = Base64("old payload");
  std::string second = Base64("new payload");
  m_peer.SendData(*Message(NETMSG_BINARY, {"1", "1/2", first.c_str()}));
  // The new text has 16 characters and is cut into 8 and 8, so chunks shorter than 2048 are
  // accepted as long as the positions fit. If the old first chunk survived, the joined data would
  // start with the old payload.
  m_peer.SendData(*Message(NETMSG_BINARY, {"1", "1/2", second.substr(0, 8).c_str()}));
  m_peer.SendData(*Message(NETMSG_BINARY, {"1", "2/2", second.substr(8).c_str()}));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(NETMSG_BINARY) == 1; }));
  EXPECT_EQ(DataPart(*LastMessage(NETMSG_BINARY), 2), "new payload");
  EXPECT_EQ(m_client->HeldFragments(), 0);
}

// A peer that starts payloads and never finishes them: the client holds a bounded number of
// them, the oldest going first, and a payload sent whole afterwards still arrives.
TEST_F(CNetClient3FragmentTest, UnfinishedPayloadsOfAPeerAreBounded) {
  LogIn(Params());
  const int started = static_cast<int>(FragmentSets::kMaxSets) * 3;
  for (int i = 0; i < started; ++i) {
    // A different id for each payload makes each one a separate set. With a single id, every new
    // "1/3" would just replace the one before.
    std::string id = std::to_string(100 + i);
    m_peer.SendData(*Message(NETMSG_BINARY, {id.c_str(), "1/3", "QUJD"}));
  }
  // Each first fragment reports progress once, so this wait ensures that all of them were handled
  // before the held sets are counted.
  ASSERT_TRUE(WaitUntil([&] { return HandlerLog::CountInformation(INFO_FRAGMENT_PROGRESS) == started; }));
  EXPECT_EQ(m_client->HeldFragments(), static_cast<int>(FragmentSets::kMaxSets));
  // With its first fragment discarded, id 100 cannot be completed, and these two fragments must
  // not produce a message.
  m_peer.SendData(*Message(NETMSG_BINARY, {"100", "2/3", "QUJD"}));  // the oldest is gone
  m_peer.SendData(*Message(NETMSG_BINARY, {"100", "3/3", "QUJD"}));
  std::string last = std::to_string(100 + started - 1);
  m_peer.SendData(*Message(NETMSG_BINARY, {last.c_str(), "2/3", "REVG"}));
  m_peer.SendData(*Message(NETMSG_BINARY, {last.c_str(), "3/3", "R0hJ"}));
  ASSERT_TRUE(WaitUntil([] { return HandlerLog::CountMessages(NETMSG_BINARY) == 1; }));
  // The three chunks decode to ABC, DEF and GHI. A wrongly completed id 100 would have given
  // ABCABCABC, so the text also tells which payload arrived.
  EXPECT_EQ(DataPart(*LastMessage(NETMSG_BINARY), 2), "ABCDEFGHI");
}
