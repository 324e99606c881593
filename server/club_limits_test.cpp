// End-to-end tests of clubserver against slow and hostile clients: each is bounded and closed,
// and a well-behaved player is served meanwhile.
#include "server/testing/club_fixture.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

using namespace club_test;

namespace {

// Starts the server once per case with one limit set low, lets a raw client run into that limit on
// its own thread, and checks that a normal player still gets its table list before and after.
// TableList builds one hand-written request, so that a raw client can send many without reading an
// answer. The verdict on each case comes from the server's log, which the fixture polls as a file,
// and then from the closed socket. The cases share one server object, so each must stop it before
// the next one starts it.
std::string TableList(unsigned number, const std::string& session) {
  return "<b44><h44>2<p>" + std::to_string(number) + "</p><p>" + session + "</p></h44><g44>2<p>1|2</p><p>1</p><p>1|2|3|4</p><p>0</p></g44></b44>";
}

class ClubLimitsTest : public ::testing::Test {
 protected:
  std::string LogText() {
    std::ifstream in(m_data + "/stderr.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Rereads the whole log every 50 ms, so a 10000 ms limit means about 200 looks. The event is
  // matched as a plain substring and may stand anywhere in the log.
  bool WaitLog(const std::string& event, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
      if (LogText().find(event) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string m_data;
  ClubProcess m_server;
};

TEST_F(ClubLimitsTest, SlowAndHostileClientsAreClosedAndAPlayerIsServedMeanwhile) {
  struct Case {
    const char* id;
    std::vector<std::string> flags;
    std::function<void(int port, Player& partner, RawClient** keep)> act;  // starts the hostile client
    const char* event;                                     // the server's log line about it
    bool readToSeeTheEnd;                                  // the client drains its input to see the close
  };
  const Case cases[] = {
      {"stops reading while the other seat relays to it", {"--max-outgoing", "32"},
       [](int port, Player& partner, RawClient** keep) {
         auto* c = new RawClient(port);
         *keep = c;
         std::string session = c->LoginAsGuest();
         ASSERT_FALSE(session.empty());
         // The header repeats the session from the login answer, and the number 1 marks the first
         // message after it.
         c->Write("<b44><h44>2<p>1</p><p>" + session + "</p></h44><g44>3<p>1</p><p>1</p><p>1</p><p>0</p></g44></b44>");
         std::string created = c->Read(5000, "<p>1,");
         size_t key = created.find("<p>1,");
         ASSERT_NE(key, std::string::npos);
         // Cuts out the table's id: key + 3 skips "<p>", so "<p>1,7</p>" gives "1,7".
         std::string table = created.substr(key + 3, created.find("</p>", key) - key - 3);
         partner.Send(4, {table, "2"});
         ASSERT_TRUE(partner.WaitMessage(4, "1"));
         // From here on the creator reads and writes nothing.
         for (int i = 0; i < 40; ++i) {
           // Each relayed message is confirmed to the partner before the next goes out, so all 40
           // are accepted, which is more than the 32 that may wait for the silent creator.
           partner.Send(6, {"", "0", "1", "hello"});
           ASSERT_TRUE(partner.WaitVerdict(true));
         }
       },
       "too many unacknowledged messages", true},
      {"stops reading while its answers pile up unacknowledged", {"--max-outgoing", "32"},
       [](int port, Player&, RawClient** keep) {
         auto* c = new RawClient(port);
         *keep = c;
         std::string session = c->LoginAsGuest();
         ASSERT_FALSE(session.empty());
         std::string requests;
         // Every request has its own number, 1 to 100, and asks for an answer that is never
         // acknowledged, so the limit of 32 is passed.
         for (unsigned i = 1; i <= 100; ++i) requests += TableList(i, session);
         c->Write(requests);  // and reads nothing
       },
       "too many unacknowledged messages", true},
      {"stops reading while acknowledging nothing is allowed, its output backs up", {"--max-outgoing", "100000", "--output-limit", "16"},
       [](int port, Player&, RawClient** keep) {
         auto* c = new RawClient(port, 2048);
         *keep = c;
         std::string session = c->LoginAsGuest();
         // Enough answers to pass what the kernel's send buffer takes (autotuned up to 4 MiB)
         // and the limit beyond it; the server closes the connection long before the end.
         for (unsigned i = 1; i <= 40000; i += 100) {
           std::string requests;
           for (unsigned k = i; k < i + 100; ++k) requests += TableList(k, session);
           // A failed write is the expected way out here: the server has closed the connection.
           // The allowance of 100000 messages lies above the 40000 requests, so the message count
           // cannot end the connection first.
           if (!c->Write(requests)) break;
         }
       },
       "connection closed: output backlog", true},
      {"sends its login a byte at a time", {"--login-timeout", "2"},
       [](int port, Player&, RawClient** keep) {
         auto* c = new RawClient(port);
         *keep = c;
         std::string login = "<b44><h44>1<p>0</p><p></p></h44><g44>1<p></p><p></p><p>d</p>";
         // Sends 40 of the 60 bytes, one every 100 ms, which takes at least 4 seconds and never
         // completes the login, while bytes keep arriving past the time-out of 2.
         for (size_t i = 0; i < 40 && i < login.size(); ++i) {
           c->Write(login.substr(i, 1));
           std::this_thread::sleep_for(std::chrono::milliseconds(100));
         }
       },
       "no login in time", true},
      {"floods envelopes", {"--input-rate", "50"},
       [](int port, Player&, RawClient** keep) {
         auto* c = new RawClient(port);
         *keep = c;
         c->LoginAsGuest();
         std::string flood;
         for (int i = 0; i < 2000; ++i) flood += "<b44><g44>12<p>Keep-Alive</p></g44></b44>";
         c->Write(flood);
       },
       "connection closed: input flood", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_data = FreshFolder(std::string(info->test_suite_name()) + "." + info->name());
    ASSERT_TRUE(m_server.Start(m_data, c.flags));
    // A player signs in and is answered promptly while the hostile client does its worst.
    Player player(m_server.Port()), partner(m_server.Port());
    ASSERT_TRUE(player.Login("", ""));
    ASSERT_TRUE(partner.Login("", ""));
    RawClient* hostile = nullptr;
    // The thread writes hostile through a reference, so the pointer may be read only after the
    // join below. A failed ASSERT inside act returns from act alone, not from the test.
    std::thread act([&] { c.act(m_server.Port(), partner, &hostile); });
    auto before = std::chrono::steady_clock::now();
    player.Send(2, {"1|2", "1", "1|2|3|4", "0"});
    EXPECT_TRUE(player.WaitFor([](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 2; }, nullptr, 2000));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2000));
    act.join();
    ASSERT_NE(hostile, nullptr);
    // Takes over the client that act left open, so the connection lasts until the end of this
    // case.
    std::unique_ptr<RawClient> owned(hostile);
    // The log line must come before the client reads: draining the input earlier could relieve the
    // very backlog that the case builds up.
    EXPECT_TRUE(WaitLog(c.event, 10000)) << LogText();
    if (c.readToSeeTheEnd) {
      hostile->Read(10000);
      EXPECT_TRUE(hostile->Closed());
    }
    // The player is still served after it.
    player.Send(2, {"1|2", "1", "1|2|3|4", "0"});
    EXPECT_TRUE(player.WaitFor([](const Received& r) { return r.kind == PACKAGE_MESSAGE && r.type == 2; }, nullptr, 2000));
    EXPECT_EQ(m_server.Stop(), 0);
  }
}

}  // namespace
