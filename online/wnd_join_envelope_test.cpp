// A table list that fills one received envelope to the limit reaches the lobby through the
// real transport client; one character more is dropped by the transport and the lobby keeps
// waiting for CANCEL.
#include "online/wnd_join.h"

#include "app/k7_test_support.h"
#include "online/online_session.h"
#include "online/testing/login_driver.h"
#include "online/wnd_table_line.h"
#include "platform/clock.h"
#include "transport/testing/test_peer.h"
#include "transport/wire_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using transport_test::PeerEvent;
using transport_test::TestPeer;

// The body of a list reply whose envelope, as the peer frames it, is exactly `length`
// characters: as many tables as fit, the last seat name padded; the tables' count.
std::string ListBody(size_t framing, size_t length, int* tables) {
  auto block = [](int t, const std::string& name) {
    std::string text;
    for (const std::string& part : {"1," + std::to_string(100 + t), std::string("1"), std::string("1"),
                                    std::string("3"), std::string("10"), "1," + name, std::string("1600"),
                                    std::string("0")}) {
      text += std::string(Wire::kPartOpen) + part + std::string(Wire::kPartClose);
    }
    return text;
  };
  const std::string head = std::string(Wire::kBodyOpen) + "2";
  const std::string tail = std::string(Wire::kPartOpen) + "42" + std::string(Wire::kPartClose) + std::string(Wire::kBodyClose);
  std::string blocks;
  *tables = 0;
  while (framing + head.size() + blocks.size() + block(*tables, "ann").size() + tail.size() <= length) {
    blocks += block(*tables, "ann");
    ++*tables;
  }
  // The last seat name takes up what is left.
  const size_t left = length - (framing + head.size() + blocks.size() + tail.size());
  blocks.resize(blocks.size() - block(*tables - 1, "ann").size());
  blocks += block(*tables - 1, "ann" + std::string(left, 'n'));
  return head + blocks + tail;
}

class WndJoinEnvelopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    k7test::FreshDataFolder();
    bg::clock::SetQuietPeriod(20);
    ASSERT_EQ(online_test::StartWithoutSplash(&m_app), 1);
    online_test::PointServerAt(&m_app, m_peer.Port(), 500);
    m_peer.SetResponder([this](const PeerEvent& event) -> std::vector<std::string> {
      if (event.type == 20) return {TestPeer::Body(20, {"0"})};
      if (event.type == 22) return {TestPeer::Body(22, {"0"})};
      if (event.type != 2) return {};
      // Framing of the next data message: "<b44><h44>2<p>N</p><p>S</p></h44>" ... "</b44>".
      const std::string framing = "<b44><h44>2<p>" + std::to_string(m_peer.LastOutNumber() + 1) + "</p><p>" +
                                  m_peer.SessionId() + "</p></h44></b44>";
      const std::string body = ListBody(framing.size(), m_envelopeLength, &m_tables);
      m_sentLength = framing.size() + body.size();
      return {body};
    });
    ASSERT_EQ(m_driver.RunModalLogin(true), WndLogin::kSignedIn);
  }
  void TearDown() override {
    m_app.onIdle = nullptr;
    m_peer.SetResponder(nullptr);
    OnlineSession::Drop();
  }

  // Opens the lobby; its list wait is cancelled once `cancelAfterMs` of platform time passed.
  WndJoin* OpenLobby(DWORD cancelAfterMs) {
    auto* lobby = new WndJoin();
    m_app.SetLobby(lobby);
    const DWORD start = GetTickCount();
    m_app.onIdle = [&, lobby] {
      K7MessageBox* wait = lobby->GetWaitBox();
      if (wait != nullptr && wait->IsRunning() && GetTickCount() - start > cancelAfterMs) {
        m_cancelled = true;
        wait->EndModal(IDCANCEL, true);
      }
    };
    lobby->Open();
    m_app.Pump();
    m_app.onIdle = nullptr;
    return dynamic_cast<WndJoin*>(m_app.GetLobby());
  }

  bg::clock::VirtualTime m_time{100000};
  bg::clock::Guard m_guard{"envelope test", 0, 600000};
  online_test::LoginTestApp m_app;
  TestPeer m_peer;
  online_test::LoginDriver m_driver{&m_app};
  size_t m_envelopeLength = Wire::kMaxEnvelope;
  size_t m_sentLength = 0;
  int m_tables = 0;
  bool m_cancelled = false;
};

TEST_F(WndJoinEnvelopeTest, AListFillingTheEnvelopeIsShown) {
  WndJoin* lobby = OpenLobby(60000);
  ASSERT_NE(lobby, nullptr);
  EXPECT_EQ(m_sentLength, Wire::kMaxEnvelope);
  EXPECT_FALSE(m_cancelled);
  ASSERT_GT(m_tables, 20);
  EXPECT_EQ(static_cast<int>(lobby->GetTables().size()), m_tables);
  EXPECT_EQ(lobby->GetOnlineCount(), 42);
  EXPECT_EQ(lobby->GetRow(0)->GetTable().tableId, 100);
  EXPECT_EQ(lobby->GetTables().back().tableId, 100 + m_tables - 1);
}

TEST_F(WndJoinEnvelopeTest, OneCharacterMoreIsDroppedAndTheLobbyWaits) {
  m_envelopeLength = Wire::kMaxEnvelope + 1;
  WndJoin* lobby = OpenLobby(10000);
  ASSERT_NE(lobby, nullptr);
  EXPECT_EQ(m_sentLength, Wire::kMaxEnvelope + 1);
  EXPECT_TRUE(m_cancelled);
  EXPECT_TRUE(lobby->GetTables().empty());
  EXPECT_EQ(lobby->GetOnlineCount(), 0);
}

}  // namespace
