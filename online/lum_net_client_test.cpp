// Tests of the network adapter: the package path onto the user-interface thread, Close and
// destruction, the forwarding to the transport.
#include "online/lum_net_client.h"

#include "framework/lum_test_app.h"
#include "online/testing/fake_net_client.h"
#include "transport/testing/test_peer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace online_test;

namespace {

// Drives the network adapter with a fake transport client whose calls land in a log, and a
// listener that records what it is handed as short texts such as E2. Arrive plays the transport by
// calling the static handler, and PumpOnePackage then moves a package on to the listener. The
// tests compare those records with the queue count and the number of waiting window messages. The
// last fixture puts the adapter over a real client and a loopback peer instead.
class LumNetClientTest : public ::testing::Test {
 protected:
  LumTestApp m_app;
  FakeNetLog m_log;
  RecordingListener m_listener;
  // Members are destroyed in reverse order, so the adapter goes first, while the app, the log and
  // the listener still exist. The adapter deletes the fake client.
  std::unique_ptr<TestAdapter> m_adapter = std::make_unique<TestAdapter>(&m_listener, new FakeNetClient(&m_log));

  // The package is freed when Arrive returns; the adapter has queued its own clone by then.
  void Arrive(std::unique_ptr<NetPackage> package) { Lum::LumNetClient::OnTransportPackage(package.get()); }
};

TEST_F(LumNetClientTest, RegistersItsHandlerAndStartsClosed) {
  EXPECT_EQ(m_log.handler, &Lum::LumNetClient::OnTransportPackage);
  EXPECT_TRUE(m_adapter->IsClosed());
}

TEST_F(LumNetClientTest, BurstFromAWorkerThreadIsDeliveredInOrderOnceEach) {
  constexpr int kCount = 200;
  // Nothing needs capturing: kCount is a constant, and the handler reaches the adapter through its
  // static pointer.
  std::thread worker([] {
    for (int i = 0; i < kCount; ++i) {
      auto package = MessagePackage(250, {std::to_string(i).c_str()});
      Lum::LumNetClient::OnTransportPackage(package.get());
    }
  });
  // Joining before the first pump makes all 200 packages and their messages wait at once.
  worker.join();
  EXPECT_EQ(WaitingPackageMessages(), kCount);
  int pumped = 0;
  while (PumpOnePackage(m_adapter.get())) ++pumped;
  ASSERT_EQ(m_listener.seen.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(m_listener.seen[i], "M250:" + std::to_string(i));
  EXPECT_EQ(m_adapter->GetQueuedCount(), 0u);
  // The handler posts 200 messages, and each dispatch that leaves packages behind adds one, at
  // most 199 more. That makes 399, within the bound of 400.
  EXPECT_LE(pumped, 2 * kCount);
  EXPECT_EQ(WaitingPackageMessages(), 0);
}

TEST_F(LumNetClientTest, ThreeInABurstThenASurplusMessageDoesNothing) {
  for (int i = 0; i < 3; ++i) Arrive(MessagePackage(2, {"x"}));
  EXPECT_EQ(WaitingPackageMessages(), 3);
  ASSERT_TRUE(PumpOnePackage(m_adapter.get()));
  EXPECT_EQ(m_listener.seen.size(), 1u);
  EXPECT_EQ(WaitingPackageMessages(), 3);  // two left plus the one the dispatch posted
  // The second pump takes one of three messages and posts one, so three wait again with one
  // package left. The third takes one, empties the queue and removes the other two.
  ASSERT_TRUE(PumpOnePackage(m_adapter.get()));
  ASSERT_TRUE(PumpOnePackage(m_adapter.get()));
  EXPECT_EQ(m_listener.seen.size(), 3u);
  EXPECT_EQ(WaitingPackageMessages(), 0);  // the last dispatch removed the waiting ones
  EXPECT_FALSE(m_adapter->DispatchPackage());
  EXPECT_EQ(m_listener.seen.size(), 3u);
}

TEST_F(LumNetClientTest, ListenerIsTheOneRegisteredAtDispatch) {
  RecordingListener later;
  // The package is queued while m_listener is still set, so its delivery to the later listener
  // shows that the choice is made at dispatch.
  Arrive(ErrorPackage(2));
  m_adapter->SetListener(&later);
  ASSERT_TRUE(PumpOnePackage(m_adapter.get()));
  EXPECT_TRUE(m_listener.seen.empty());
  EXPECT_EQ(later.seen, std::vector<std::string>{"E2"});
}

TEST_F(LumNetClientTest, PackageWithoutListenerOrOfUnknownKindIsFreedUndelivered) {
  Arrive(MessagePackage(2, {"x"}));
  m_adapter->SetListener(nullptr);
  // The package has left the queue before the missing listener is noticed, so setting a listener
  // again does not bring it back.
  EXPECT_FALSE(m_adapter->DispatchPackage());
  m_adapter->SetListener(&m_listener);
  auto odd = MessagePackage(2, {"x"});
  odd->SetPackageType(7);
  Arrive(std::move(odd));
  EXPECT_FALSE(m_adapter->DispatchPackage());
  // An error package that carries a message is not handed over as an error.
  auto mismatched = MessagePackage(2, {"x"});
  mismatched->SetPackageType(PACKAGE_ERROR);
  Arrive(std::move(mismatched));
  EXPECT_FALSE(m_adapter->DispatchPackage());
  EXPECT_TRUE(m_listener.seen.empty());
  EXPECT_EQ(m_adapter->GetQueuedCount(), 0u);
}

TEST_F(LumNetClientTest, CloseWithFlushDropsQueuedPackagesWithoutFlushKeepsThem) {
  struct Case {
    bool flush;
    size_t delivered;
  } cases[] = {{true, 0}, {false, 2}};
  // Both rounds share one adapter. Close does not stop the handler from queueing, so packages can
  // arrive in the second round after the first Close.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flush);
    m_listener.seen.clear();
    Arrive(MessagePackage(2, {"a"}));
    Arrive(MessagePackage(2, {"b"}));
    EXPECT_TRUE(m_adapter->Close(c.flush));
    EXPECT_EQ(m_log.closes.back(), c.flush);
    EXPECT_EQ(WaitingPackageMessages(), c.flush ? 0 : 2);
    while (PumpOnePackage(m_adapter.get())) {
    }
    EXPECT_EQ(m_listener.seen.size(), c.delivered);
  }
}

TEST_F(LumNetClientTest, DestructionWithPackagesQueuedFreesThemAndRemovesTheMessages) {
  Arrive(MessagePackage(2, {"a"}));
  Arrive(ErrorPackage(11));
  m_adapter.reset();
  EXPECT_TRUE(m_log.deleted);
  EXPECT_TRUE(m_log.closes.empty());  // never opened: nothing to close
  EXPECT_EQ(WaitingPackageMessages(), 0);
  EXPECT_TRUE(m_listener.seen.empty());
  // The handler after destruction finds no adapter and queues nothing.
  auto late = MessagePackage(2, {"late"});
  EXPECT_TRUE(Lum::LumNetClient::OnTransportPackage(late.get()));
  EXPECT_EQ(WaitingPackageMessages(), 0);
}

TEST_F(LumNetClientTest, ListenerMayDeleteTheAdapterInItsHandler) {
  Arrive(ErrorPackage(2));
  Arrive(ErrorPackage(4));
  // The first of two queued errors triggers the deletion. By then the dispatch has posted a
  // message for the second one, and the destructor has to drop both that message and its package.
  m_listener.onEvent = [this](Lum::LumNetClient* client) {
    EXPECT_EQ(client, m_adapter.get());
    m_adapter.reset();
  };
  // This pointer dangles once the pump returns, so the checks after it use m_adapter and the log.
  Lum::LumNetClient* raw = m_adapter.get();
  ASSERT_TRUE(PumpOnePackage(raw));
  EXPECT_FALSE(m_adapter);
  EXPECT_TRUE(m_log.deleted);
  EXPECT_EQ(m_listener.seen, std::vector<std::string>{"E2"});
  EXPECT_EQ(WaitingPackageMessages(), 0);
}

TEST_F(LumNetClientTest, OpenedAdapterClosesTheTransportWhenDestroyed) {
  NetClientParams params{};
  // Open returns the closed flag, so false means it opened. The destructor then closes once, with
  // flush set.
  EXPECT_FALSE(m_adapter->Open(params));
  m_adapter.reset();
  EXPECT_EQ(m_log.closes, std::vector<bool>{true});
}

TEST(LumNetClientOpenTest, OpenReturnsTheClosedFlag) {
  LumTestApp app;
  for (bool accepted : {true, false}) {
    SCOPED_TRACE(accepted);
    FakeNetLog log;
    auto* client = new FakeNetClient(&log);
    client->openResult = accepted;
    // Each round's adapter is destroyed at the end of the loop body, before the next is built,
    // since only one may exist. The log is declared earlier and outlives it.
    TestAdapter adapter(nullptr, client);
    NetClientParams params{};
    params.port = 1234;
    EXPECT_EQ(adapter.Open(params), !accepted);
    EXPECT_EQ(adapter.IsClosed(), !accepted);
  }
}

TEST_F(LumNetClientTest, LogoutWithoutOwnedClientIsFalse) {
  EXPECT_FALSE(m_adapter->Logout());
  EXPECT_TRUE(m_log.sent.empty());
}

// The adapter over the real transport client and the loopback peer, on the virtual clock.
class LumNetClientTransportTest : public ::testing::Test {
 protected:
  void SetUp() override { bg::clock::SetQuietPeriod(20); }
  bg::clock::VirtualTime m_time;
  bg::clock::Guard m_guard{"adapter transport test", 0, 120000};
  LumTestApp m_app;
  transport_test::TestPeer m_peer;
  RecordingListener m_listener;
};

TEST_F(LumNetClientTransportTest, OpenLoginAndReplyReachTheListener) {
  // This constructor creates the real client. As a local of the test, the adapter is destroyed
  // before the fixture's listener, peer and app.
  Lum::LumNetClient adapter(&m_listener);
  NetClientParams params{};
  std::snprintf(params.ip, sizeof params.ip, "127.0.0.1");
  params.port = m_peer.Port();
  params.reconnectCount = 2;
  params.reconnectDelay = 500;
  EXPECT_FALSE(adapter.Open(params));
  ASSERT_TRUE(adapter.Login("alice", "secret", "device", 22, "2", "PPC"));
  // The reply arrives on a transport thread and is only queued there, so the condition itself has
  // to pump; without that the listener would see nothing and the wait could not succeed.
  ASSERT_TRUE(transport_test::WaitUntil([&] {
    while (PumpOnePackage(&adapter)) {
    }
    return !m_listener.seen.empty();
  }));
  EXPECT_EQ(m_listener.seen.front(), "M1:1");
  EXPECT_TRUE(adapter.Close(false));
}

}  // namespace
