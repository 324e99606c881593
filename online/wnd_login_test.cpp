// Tests of the login screen against the loopback peer: guest and named logins, the version
// check, the error boxes, what is stored, pre-fill and enabling, and the update download.
#include "online/wnd_login.h"

#include "app/k7_message_box.h"
#include "app/k7_test_app.h"
#include "app/k7_test_support.h"
#include "controls/app_check_box.h"
#include "controls/app_shape_edit.h"
#include "framework/app_button.h"
#include "framework/lum_messages.h"
#include "online/k7_net_client.h"
#include "online/online_session.h"
#include "online/testing/login_driver.h"
#include "online/update_download.h"
#include "platform/kernel.h"
#include "platform/clock.h"
#include "platform/data_folder.h"
#include "transport/base64.h"
#include "transport/net_message.h"
#include "transport/testing/test_peer.h"

#include <gtest/gtest.h>

#include <sodium.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using transport_test::PeerEvent;
using transport_test::TestPeer;
using online_test::LoginDriver;
using online_test::LoginTestApp;

// Scripts a loopback peer's replies and the answers to the screen's boxes, runs whole logins, then
// checks the result code, the texts seen, the requests the peer recorded and what the options
// keep. A request reaches the fixture's Respond, which asks the test's own responder if one is set
// and Standard otherwise. The peer's record grows throughout a test, so repeated runs compare with
// an earlier count or index. Credentials and box answers must be in place before a run, and the
// session is dropped before the next login because a successful one leaves it open.
std::string Base64(const std::string& bytes) {
  std::vector<char> out(2 * bytes.size() + 8);
  CBase64::Encode(bytes.data(), static_cast<unsigned int>(bytes.size()), out.data());
  return out.data();
}

// The buffer takes three bytes for each started group of four characters, plus one: the 20
// characters that encode a 14-byte guest id give 3 * 5 + 1 = 16. The result is then cut to the
// length Decode returns, which is not checked, so the text must be valid base64.
std::string Unbase64(const std::string& text) {
  std::string bytes(3 * ((text.size() + 3) / 4) + 1, '\0');
  bytes.resize(static_cast<size_t>(CBase64::Decode(text.data(), static_cast<unsigned int>(text.size()), bytes.data())));
  return bytes;
}

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // Two hex digits for each digest byte plus the terminating zero, which sodium_bin2hex needs room
  // for: 65 characters in all.
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

class WndLoginTest : public ::testing::Test {
 protected:
  // The data folder is emptied before the app starts, so no option saved by an earlier test is
  // loaded. The server address can be set here because the peer, a member, already has its port.
  void SetUp() override {
    k7test::FreshDataFolder();
    bg::clock::SetQuietPeriod(20);
    ASSERT_EQ(online_test::StartWithoutSplash(&m_app), 1);
    online_test::PointServerAt(&m_app, m_peer.Port(), 500);
    m_peer.SetResponder([this](const PeerEvent& event) { return Respond(event); });
  }
  void TearDown() override {
    // The peer's callback captures this fixture, and the responder member is destroyed before the
    // peer. Detaching it first keeps a late request from reaching a dead function object.
    m_peer.SetResponder(nullptr);
    OnlineSession::Drop();
  }

  // What the server answers beside its verdict; by default no notice and no stored game.
  std::vector<std::string> Respond(const PeerEvent& event) {
    // Looked up at each request, so a test may set or replace its responder after SetUp, even
    // between two runs. A custom responder usually handles one message type and passes the others
    // to Standard.
    if (responder) return responder(event);
    return Standard(event);
  }
  // Static, so that lambdas without a captured fixture can fall back on it. The body "0" means no
  // notice for type 20 and no stored game for type 22; other types get no extra reply.
  static std::vector<std::string> Standard(const PeerEvent& event) {
    if (event.type == 20) return {TestPeer::Body(20, {"0"})};
    if (event.type == 22) return {TestPeer::Body(22, {"0"})};
    return {};
  }

  int RunModalLogin(bool guest) { return m_driver.RunModalLogin(guest); }
  bool Saw(const std::u16string& part) const { return m_driver.Saw(part); }

  // Copies the matching requests out of the peer's record, oldest first. Since the start of the
  // test is always included, the second login of a test is at index 1.
  std::vector<PeerEvent> Sent(int type) {
    std::vector<PeerEvent> found;
    for (const PeerEvent& event : m_peer.Events())
      if (event.kind == PeerEvent::Kind::Envelope && event.hasBody && event.type == type) found.push_back(event);
    return found;
  }

  // Prepares the pre-fill of the next screen: its constructor takes name and password from the
  // options when the remember flag is set, and NEXT needs both.
  void RememberNamedLogin(const WCHAR* name, const WCHAR* password) {
    K7Options* options = m_app.GetOptions();
    options->SetUserName(name);
    options->SetSavedPassword(password);
    options->SetRememberPassword(1);
  }

  bg::clock::VirtualTime m_time{100000};
  bg::clock::Guard m_guard{"login test", 0, 600000};
  LoginTestApp m_app;
  TestPeer m_peer;
  LoginDriver m_driver{&m_app};
  // These two are references into the driver, so m_driver must stay declared above them.
  std::deque<LoginDriver::Answer>& answers = m_driver.answers;
  std::vector<std::u16string>& m_seen = m_driver.seen;
  std::function<std::vector<std::string>(const PeerEvent&)> responder;
};

const std::string kDigest(64, 'a');

TEST_F(WndLoginTest, GuestLoginKeepsTheIdAndSendsItNextTime) {
  // Part 1 carries the guest id in base64, part 2 the update file's name, part 3 the latest
  // version, part 4 the file's digest, part 5 its size, part 6 the minimum version and part 7 the
  // number of chunks. An empty file name announces no update.
  m_peer.SetLoginReplyParts({"1", Base64("GUEST_9:secret"), "", "32", "", "0", "32", "0"});
  EXPECT_EQ(RunModalLogin(true), WndLogin::kSignedIn);
  EXPECT_EQ(std::u16string(m_app.GetOptions()->GetLoginTicket()), u"GUEST_9:secret");
  ASSERT_NE(OnlineSession::Client(), nullptr);  // the connection stays for the next screen
  ASSERT_EQ(Sent(20).size(), 1u);
  EXPECT_TRUE(Sent(22).empty());  // a guest is not asked about stored games
  std::vector<PeerEvent> logins = Sent(1);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].parts.at(0), "");
  // Nothing is stored yet, so part 1 of the first request is empty. The second login must send the
  // kept id in the same part.
  EXPECT_EQ(logins[0].parts.at(1), "");

  OnlineSession::Drop();
  EXPECT_EQ(RunModalLogin(true), WndLogin::kSignedIn);
  logins = Sent(1);
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(Unbase64(logins[1].parts.at(1)), "GUEST_9:secret");
}

TEST_F(WndLoginTest, GuestIdsThatCannotBeKeptAreNotStored) {
  for (const std::string& id : {std::string(80, 'g'), std::string(300, 'g'), std::string("a\tb")}) {
    SCOPED_TRACE(id.size());
    // A known ticket is planted before each round, so that a refused id can be told from one that
    // was stored and also from a ticket that was wiped. The login itself must succeed in spite of
    // the unusable id.
    m_app.GetOptions()->SetLoginTicket(u"kept");
    m_peer.SetLoginReplyParts({"1", Base64(id), "", "32", "", "0", "32", "0"});
    EXPECT_EQ(RunModalLogin(true), WndLogin::kSignedIn);
    EXPECT_EQ(std::u16string(m_app.GetOptions()->GetLoginTicket()), u"kept");
    OnlineSession::Drop();
  }
}

TEST_F(WndLoginTest, VersionMatrix) {
  // The client counts as version 32: a minimum of 32 lets it in and 33 does not. Text that is no
  // number and values that do not fit must not lock the client out; 4294967296 is 2 to the power
  // of 32, one past the largest unsigned 32-bit value.
  struct Case {
    const char* name;
    const char* latest;
    const char* minimum;
    int result;
    bool tooOld;
  } cases[] = {
      {"current", "32", "32", WndLogin::kSignedIn, false},
      {"newer available", "33", "32", WndLogin::kSignedIn, false},
      {"below the minimum", "40", "33", WndLogin::kCancelled, true},
      {"versions not numbers", "x", "y", WndLogin::kSignedIn, false},
      {"versions beyond 32 bits", "99999999999", "4294967296", WndLogin::kSignedIn, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_seen.clear();
    // Earlier rounds have already left notice requests in the record, so the check below looks for
    // exactly one more than this count.
    const size_t notices = Sent(20).size();
    m_peer.SetLoginReplyParts({"1", "", "", c.latest, "", "0", c.minimum, "0"});
    if (c.tooOld) answers.push_back({u"re-download", IDOK});
    RememberNamedLogin(u"alice", u"pw");
    EXPECT_EQ(RunModalLogin(false), c.result);
    EXPECT_EQ(Saw(u"A  new  version  of  Backgammon  is  available. You must re-download"), c.tooOld);
    EXPECT_EQ(Sent(20).size(), notices + 1);  // the notice is asked for in every case
    EXPECT_EQ(OnlineSession::Client() != nullptr, !c.tooOld);
    EXPECT_TRUE(answers.empty());
    OnlineSession::Drop();
  }
}

TEST_F(WndLoginTest, EachErrorShowsItsBoxAndLeavesNoConnection) {
  // The login is accepted in each case, and the trouble comes in place of the notice: a type 0
  // body with a closing code. Code 4 has a box of its own; 2, 12 and the unknown 77 share the
  // general connection box.
  struct Case {
    const char* name;
    std::string closing;  // the server's closing code during the notice wait
    std::u16string box;
    int answer;
  } cases[] = {
      {"signed in elsewhere", "4", u"You  have  signed  in  on  another  device.", IDOK},
      {"connection lost", "2", u"Connection  not  available.", IDOK},
      {"server ends the connection", "12", u"Connection  not  available.", IDOK},
      {"unknown closing code", "77", u"Connection  not  available.", IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_seen.clear();
    m_peer.SetLoginReplyParts({"1", "", "", "32", "", "0", "32", "0"});
    responder = [&c](const PeerEvent& event) -> std::vector<std::string> {
      if (event.type == 20) return {TestPeer::Body(0, {c.closing})};
      return Standard(event);
    };
    answers.push_back({c.box, c.answer});
    EXPECT_EQ(RunModalLogin(true), 0);  // the screen stays, idle
    EXPECT_TRUE(Saw(c.box));
    EXPECT_EQ(OnlineSession::Client(), nullptr);
  }
}

TEST_F(WndLoginTest, RefusedLoginAndServerDownThenRetry) {
  m_peer.SetLoginRefused(true);
  answers.push_back({u"Incorrect  username  or  password", IDOK});
  RememberNamedLogin(u"alice", u"wrong");
  EXPECT_EQ(RunModalLogin(false), 0);
  EXPECT_TRUE(Saw(u"Incorrect  username  or  password,  please  retry."));
  EXPECT_EQ(OnlineSession::Client(), nullptr);
  // The refusal is lifted before the second half, so that the unreachable port is the only reason
  // left for a failure.
  m_peer.SetLoginRefused(false);

  // Nothing listens on port 1: the transport gives up, RETRY after the server is back works.
  NetClientParams* server = m_app.GetOptions()->GetServerSettings();
  server->port = 1;
  const int port = m_peer.Port();
  // The callback puts the real port back while the box is being answered. The retry succeeds only
  // because a new attempt uses the changed settings, not the ones the first attempt started with.
  answers.push_back({u"Connection  not  available.", IDRETRY, [server, port] { server->port = port; }});
  m_seen.clear();
  EXPECT_EQ(RunModalLogin(true), WndLogin::kSignedIn);
  EXPECT_TRUE(Saw(u"Connection  not  available.  Please  try  again."));
  EXPECT_NE(OnlineSession::Client(), nullptr);
}

TEST_F(WndLoginTest, NoStoredByteHoldsThePasswordOrTheGuestIdInTheClear) {
  const std::string password = "s3cret!pw";
  const std::string guestId = "GUEST_77:hidden";
  m_peer.SetLoginReplyParts({"1", Base64(guestId), "", "32", "", "0", "32", "0"});
  EXPECT_EQ(RunModalLogin(true), WndLogin::kSignedIn);
  OnlineSession::Drop();
  m_peer.SetLoginReplyParts({"1", "", "", "32", "", "0", "32", "0"});
  RememberNamedLogin(u"alice", u"s3cret!pw");
  EXPECT_EQ(RunModalLogin(false), WndLogin::kSignedIn);
  EXPECT_EQ(std::u16string(m_app.GetOptions()->GetLoginTicket()), u"");  // a named login clears it
  // The named login has just cleared the ticket. Setting it again puts both secrets in the options
  // at once before LoadSave(1) writes them.
  m_app.GetOptions()->SetLoginTicket(u"GUEST_77:hidden");
  m_app.GetOptions()->LoadSave(1);
  const std::u16string wide(password.begin(), password.end());
  const std::u16string wideId(guestId.begin(), guestId.end());
  // Each secret is searched for in three forms: plain bytes, base64, and the raw bytes of its
  // UTF-16 text, where a character takes two bytes.
  std::vector<std::string> secrets = {password, Base64(password), guestId, Base64(guestId),
                                      std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2),
                                      std::string(reinterpret_cast<const char*>(wideId.data()), wideId.size() * 2)};
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(*bg::DataFolder())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (const std::string& secret : secrets) EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
  }
  // With no file in the folder the loop would compare nothing and the test would pass without
  // having proved anything.
  EXPECT_GT(files, 0);
  // And both come back for the next login.
  EXPECT_EQ(std::u16string(m_app.GetOptions()->GetSavedPassword()), u"s3cret!pw");
}

TEST_F(WndLoginTest, PreFillAndEnabling) {
  struct Case {
    const char* name;
    bool remember;
    bool guestBefore;
    std::u16string user;
    bool nextEnabled;
  } cases[] = {
      {"nothing remembered", false, false, u"", false},
      {"remembered", true, false, u"alice", true},
      {"remembered after a guest login", true, true, u"alice", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    K7Options* options = m_app.GetOptions();
    options->SetUserName(u"alice");
    options->SetSavedPassword(u"pw");
    options->SetRememberPassword(c.remember ? 1 : 0);
    options->SetGuestLogin(c.guestBefore ? 1 : 0);
    // The options must be complete before this line, as the constructor reads them. It also resets
    // the guest flag, which the third case sets beforehand and the check below expects to be 0.
    WndLogin login(nullptr);
    auto* user = dynamic_cast<AppShapeEdit*>(login.GetComponent(6));
    auto* password = dynamic_cast<AppShapeEdit*>(login.GetComponent(7));
    ASSERT_TRUE(user && password);
    EXPECT_EQ(std::u16string(user->GetText()), c.user);
    EXPECT_EQ(std::u16string(password->GetText()), c.remember ? u"pw" : u"");
    EXPECT_EQ(options->GetGuestLogin(), 0);
    // Components 8 and 9 follow the same rule as NEXT, which is 14: enabled when both edits hold
    // text.
    for (int id : {8, 9, 14}) EXPECT_EQ(!login.GetComponent(id)->IsDisabled(), c.nextEnabled) << id;
    // Text in one edit only keeps NEXT off; both turn it on.
    user->SetText(u"bob");
    password->SetText(u"");
    // The change notice is delivered by hand after SetText. Only the password handler is called
    // although the name changed too, so the handler has to judge both edits, not just its own.
    login.OnPasswordEdit(&m_app, password, LUMN_CHANGED);
    EXPECT_TRUE(login.GetComponent(14)->IsDisabled());
    password->SetText(u"x");
    login.OnPasswordEdit(&m_app, password, LUMN_CHANGED);
    EXPECT_FALSE(login.GetComponent(14)->IsDisabled());
    login.SetBusy(true, false);
    for (int id : {3, 13, 14}) EXPECT_TRUE(login.GetComponent(id)->IsDisabled()) << id;
    // NEXT comes back here because the edits hold "bob" and "x"; leaving the busy state with an
    // empty edit would keep it disabled.
    login.SetBusy(false, false);
    for (int id : {3, 13, 14}) EXPECT_FALSE(login.GetComponent(id)->IsDisabled()) << id;
  }
}

TEST_F(WndLoginTest, NoticeIsShownCutTo259Characters) {
  m_peer.SetLoginReplyParts({"1", "", "", "32", "", "0", "32", "0"});
  responder = [](const PeerEvent& event) -> std::vector<std::string> {
    if (event.type == 20) return {TestPeer::Body(20, {"1", "", std::string(300, 'n')})};
    return Standard(event);
  };
  answers.push_back({std::u16string(259, u'n'), IDOK});
  EXPECT_EQ(RunModalLogin(true), WndLogin::kSignedIn);
  EXPECT_TRUE(answers.empty());
  ASSERT_FALSE(m_seen.empty());
  EXPECT_TRUE(Saw(std::u16string(259, u'n')));
  // The queued answer matches on part of a text, so a notice one character longer would satisfy it
  // as well. This loop rules out a cut at 260.
  for (const auto& text : m_seen) EXPECT_NE(text, std::u16string(260, u'n'));
}

TEST_F(WndLoginTest, StoredGameIsNotOfferedInAModalRunOrWhenOutOfRange) {
  m_peer.SetLoginReplyParts({"1", "", "", "32", "", "0", "32", "0"});
  // Seat 2 is in range and seat 3 is not. Neither leads to the question in a modal run, but the
  // valid reply still switches storing on.
  for (const char* seat : {"2", "3"}) {
    SCOPED_TRACE(seat);
    // Back to 0 for each round, since the seat 2 round leaves it at 1 and would hide what seat 3
    // does.
    m_app.SetStoring(0);
    responder = [seat](const PeerEvent& event) -> std::vector<std::string> {
      if (event.type == 22) return {TestPeer::Body(22, {"1", "1,ann,2,bob", "", seat, "77", "2", "5", "3", "10", "1"})};
      return Standard(event);
    };
    RememberNamedLogin(u"alice", u"pw");
    EXPECT_EQ(RunModalLogin(false), WndLogin::kSignedIn);
    ASSERT_FALSE(Sent(22).empty());
    EXPECT_EQ(Sent(22).back().parts.at(1), "1");
    EXPECT_FALSE(Saw(u"Would you like to play out last stored game?"));
    EXPECT_EQ(m_app.GetStoring(), std::string(seat) == "2" ? 1 : 0);
    OnlineSession::Drop();
  }
}

// A login screen opened with no owner, as the main menu opens it; it notes its deletion.
class NotingLogin : public WndLogin {
 public:
  explicit NotingLogin(bool* deleted) : WndLogin(nullptr), m_deleted(deleted) {}
  // Writes through the pointer, so the flag must outlive the screen. RunOpenLogin ensures that:
  // the screen is gone before its local flag goes out of scope.
  ~NotingLogin() override { *m_deleted = true; }

 private:
  bool* m_deleted;
};

// The opener is a free function with no fixture to write to, so its record lives in globals. SetUp
// resets the call count but not the reply, which is why a test must check the count before it
// reads g_restored.
StoredGameReply g_restored;
int g_restoreCalls = 0;
bool RestoreForTest(const StoredGameReply& reply) {
  g_restored = reply;
  ++g_restoreCalls;
  return true;
}

class WndLoginStoredGameTest : public WndLoginTest {
 protected:
  void SetUp() override {
    // The base class goes first: it empties the data folder and starts the app, and the name and
    // password stored below would not survive the other order.
    WndLoginTest::SetUp();
    g_restoreCalls = 0;
    OnlineSession::SetStoredGameOpener(&RestoreForTest);
    m_peer.SetLoginReplyParts({"1", "", "", "32", "", "0", "32", "0"});
    responder = [](const PeerEvent& event) -> std::vector<std::string> {
      // From the fourth part on: local seat 1, table 77, game type 2, match points 5, timer kind 3
      // and stake 10, the values the restore test expects to find in the reply it is handed.
      if (event.type == 22) return {TestPeer::Body(22, {"1", "1,alice,2,bob", "", "1", "77", "2", "5", "3", "10", "1"})};
      return Standard(event);
    };
    RememberNamedLogin(u"alice", u"pw");
  }
  void TearDown() override {
    // The opener is global to the session, so it is removed here and does not reach tests of other
    // fixtures.
    OnlineSession::SetStoredGameOpener(nullptr);
    WndLoginTest::TearDown();
  }
  // NEXT on a login screen opened as the active screen; true when the screen was deleted
  // from the message loop afterwards (never during the flow itself).
  bool RunOpenLogin() {
    bool deleted = false;
    auto* login = new NotingLogin(&deleted);
    login->Open();
    // The whole flow, boxes included, runs inside this call, and the screen's code is still on the
    // stack until it returns. Deletion before that would pull the object from under its own
    // method, hence the check that follows.
    login->OnNextClicked(&m_app, nullptr, LUMN_CLICKED);
    EXPECT_FALSE(deleted);
    m_app.Pump();
    // A screen that stayed open still belongs to the test, which closes and deletes it. After a
    // deletion by the loop the pointer is dead and must not be touched.
    if (!deleted) {
      login->Close();
      delete login;
      return false;
    }
    return true;
  }
};

TEST_F(WndLoginStoredGameTest, PlayingOutTheStoredGameHandsItToTheGameScreen) {
  answers.push_back({u"Would you like to play out last stored game?", IDYES});
  EXPECT_TRUE(RunOpenLogin());
  // Stops the test when the opener was not called, since the fields compared below would then say
  // nothing about this run.
  ASSERT_EQ(g_restoreCalls, 1);
  EXPECT_EQ(g_restored.localSeat, 1);
  EXPECT_EQ(g_restored.tableId, 77);
  EXPECT_EQ(g_restored.gameType, 2);
  EXPECT_EQ(g_restored.matchPoints, 5);
  EXPECT_EQ(g_restored.timerKind, 3);
  EXPECT_EQ(g_restored.stake, 10);
  EXPECT_EQ(m_app.GetStoring(), 1);
  EXPECT_NE(OnlineSession::Client(), nullptr);
}

TEST_F(WndLoginStoredGameTest, DecliningKeepsOrGivesUpTheGame) {
  // The first question is declined in both cases, and the second decides. NO keeps the game:
  // nothing is sent and the screen stays. YES gives it up: one type 5 message goes out and the
  // screen leaves.
  struct Case {
    const char* name;
    int giveUp;
    bool leaveSent;
    bool deleted;  // gone to the next screen (the main menu, with no lobby here)
  } cases[] = {{"kept for later", IDNO, false, false}, {"given up", IDYES, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t leaves = Sent(5).size();
    answers.push_back({u"Would you like to play out last stored game?", IDNO});
    answers.push_back({u"If you cancel now the stored game will not be accessible", c.giveUp});
    EXPECT_EQ(RunOpenLogin(), c.deleted);
    EXPECT_EQ(Sent(5).size(), leaves + (c.leaveSent ? 1 : 0));
    EXPECT_EQ(g_restoreCalls, 0);
    EXPECT_NE(OnlineSession::Client(), nullptr);  // kept in both cases
    OnlineSession::Drop();
  }
}

TEST_F(WndLoginStoredGameTest, ConnectionLostDuringTheQuestion) {
  // The server drops the session while the question is open; the error ends it.
  answers.push_back({u"Would you like to play out last stored game?", LoginDriver::kLeaveOpen, [this] {
                       auto close = std::make_unique<NetMessage>();
                       close->SetType(0);
                       close->GetDataList().AddText("2");
                       m_peer.SendData(*close);
                     }});
  // The same closing code 2 brings up the general connection box during the notice wait; while the
  // stored-game question is open it must lead to this text instead. The screen then stays, so
  // RunOpenLogin returns false.
  answers.push_back({u"Connection  lost  unable  to  restore.", IDOK});
  EXPECT_FALSE(RunOpenLogin());
  EXPECT_EQ(OnlineSession::Client(), nullptr);
  EXPECT_EQ(g_restoreCalls, 0);
}

TEST_F(WndLoginTest, LinkCutForGoodDuringAWait) {
  struct Case {
    const char* name;
    bool serverGone;  // no connection is taken after the cut
    int result;
  } cases[] = {{"for good: the error box, no connection", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_seen.clear();
    m_peer.SetLoginReplyParts({"1", "", "", "32", "", "0", "32", "0"});
    bool cut = false;
    // The first notice request goes unanswered, without its verdict: the link is cut while its
    // box waits, and the resumed session sends the request again.
    m_peer.WithholdResponses(1);
    // Until the cut the notice request gets no answer, which keeps the wait box open long enough
    // for the driver to act on it.
    responder = [&cut](const PeerEvent& event) -> std::vector<std::string> {
      if (event.type == 20 && !cut) return {};
      return Standard(event);
    };
    answers.push_back({u"Please Wait...", LoginDriver::kLeaveOpen, [this, &cut, &c] {
                         cut = true;
                         // Refusal is switched on before the link is closed. In the other order
                         // the client could reconnect in between and resume the session.
                         if (c.serverGone) m_peer.RefuseConnections(1000);
                         m_peer.CloseConnection();
                       }});
    if (c.serverGone) answers.push_back({u"Connection  not  available.", IDOK});
    EXPECT_EQ(RunModalLogin(true), c.result);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(Saw(u"Connection  not  available."), c.serverGone);
    EXPECT_EQ(OnlineSession::Client() != nullptr, !c.serverGone);
    OnlineSession::Drop();
    // The peer takes connections again, so the refusal does not carry over into a further round.
    m_peer.RefuseConnections(0);
  }
}

TEST_F(WndLoginTest, AScreenGoingAwayIsNoLongerTheListener) {
  {
    WndLogin login(nullptr);
    // Building the screen is enough to create the client and register as its listener; no login
    // has run yet.
    ASSERT_NE(OnlineSession::Client(), nullptr);
    EXPECT_EQ(OnlineSession::Client()->GetListener(), &login);
  }
  // The client outlives the screen. If the destructor left itself registered, the next network
  // event would call a destroyed object.
  EXPECT_EQ(OnlineSession::Client()->GetListener(), nullptr);
}

// The update of 4000 bytes in three chunks, served with a repeat and a gap.
class WndLoginUpdateTest : public WndLoginTest {
 protected:
  void SetUp() override {
    WndLoginTest::SetUp();
    // Because 13 is odd, the narrowed product runs through all 256 byte values, zero and line
    // breaks included, so the transfer is tested with true binary data.
    for (int i = 0; i < 4000; ++i) m_file.push_back(static_cast<char>(i * 13));
    m_peer.SetLoginReplyParts({"1", "", "bg33.cab", "33", Sha256Hex(m_file), "4000", "32", "3"});
    responder = [this](const PeerEvent& event) -> std::vector<std::string> {
      if (event.type != 9) return Standard(event);
      const int n = std::stoi(event.parts.at(2));
      // Chunks are numbered from 1 and hold 1536 bytes, the last one whatever remains: chunk 3
      // starts at 3072 and has 928 bytes. This agrees with the size of 4000 and the count of 3 in
      // the login reply.
      auto chunk = [this](int k) {
        return TestPeer::Body(9, {"2", "bg33.cab", std::to_string(k),
                                  Base64(m_file.substr(static_cast<size_t>(k - 1) * 1536, 1536))});
      };
      // Counts chunk requests to misbehave just once. Request 1 gets chunk 1 twice; request 2 asks
      // for chunk 2 and gets 3; request 3 asks for 2 again and gets it; request 4 fetches 3.
      ++m_requests;
      if (n == 1) return {chunk(1), chunk(1)};  // a repeat
      if (n == 2 && m_requests == 2) return {chunk(3)};  // a gap: chunk 2 is asked for again
      return {chunk(n)};
    };
  }
  std::string m_file;
  int m_requests = 0;
};

TEST_F(WndLoginUpdateTest, NamedLoginDownloadsChecksAndKeepsTheUpdate) {
  // 4000 / 1024 is 3.906, shown rounded to two decimals.
  answers.push_back({u"Size - 3.91 KB.", IDYES});
  RememberNamedLogin(u"alice", u"pw");
  EXPECT_EQ(RunModalLogin(false), WndLogin::kSignedIn);
  EXPECT_TRUE(answers.empty());
  const auto path = bg::MapDevicePath(u"\\Temp\\bg33.cab");
  ASSERT_TRUE(path);
  std::ifstream in(*path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), m_file);
  struct stat info{};
  ASSERT_EQ(stat(path->c_str(), &info), 0);
  // Readable and writable by the owner alone, with no rights for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(k7test::ReadValue(k7test::kMainKey, u"Update").empty());  // state cleared once complete
  EXPECT_EQ(m_app.GetUpdateInfo(), nullptr);
  std::vector<std::string> asked;
  for (const PeerEvent& event : Sent(9)) asked.push_back(event.parts.at(2));
  // The repeated chunk 1 causes no extra request, while the early chunk 3 is not accepted: 2 is
  // asked for again, and then 3 is fetched anew.
  EXPECT_EQ(asked, (std::vector<std::string>{"1", "2", "2", "3"}));
}

TEST_F(WndLoginUpdateTest, GuestIsToldToUseANamedLoginAndDeclinedOfferDownloadsNothing) {
  answers.push_back({u"Please  use  named  login", IDOK});
  EXPECT_EQ(RunModalLogin(true), WndLogin::kSignedIn);
  EXPECT_TRUE(answers.empty());
  OnlineSession::Drop();
  answers.push_back({u"Download  now?", IDNO});
  RememberNamedLogin(u"alice", u"pw");
  EXPECT_EQ(RunModalLogin(false), WndLogin::kSignedIn);
  // The record covers both runs, so this also proves that the guest, who was only told to use a
  // named login, requested no chunk.
  EXPECT_TRUE(Sent(9).empty());
  EXPECT_FALSE(std::filesystem::exists(*bg::MapDevicePath(u"\\Temp\\bg33.cab")));
}

TEST_F(WndLoginUpdateTest, RequiredUpdateWithAWrongDigestIsDeletedAndTheClientSentBack) {
  // The minimum of 33 makes the update compulsory for this client, and the digest cannot match the
  // file served. The chunks arrive as usual, and the failure shows when the finished file is
  // checked.
  m_peer.SetLoginReplyParts({"1", "", "bg33.cab", "40", std::string(64, 'f'), "4000", "33", "3"});
  answers.push_back({u"You  must  download", IDYES});
  answers.push_back({u"Unable  to  download  update.", IDCANCEL});
  // The answers stand in the order of the flow: offer, failed download, version check. Giving up
  // on the download does not let an outdated client in, so the run ends with kCancelled and no
  // connection.
  answers.push_back({u"re-download", IDOK});
  RememberNamedLogin(u"alice", u"pw");
  EXPECT_EQ(RunModalLogin(false), WndLogin::kCancelled);
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(std::filesystem::exists(*bg::MapDevicePath(u"\\Temp\\bg33.cab")));
  EXPECT_TRUE(k7test::ReadValue(k7test::kMainKey, u"Update").empty());
  EXPECT_EQ(OnlineSession::Client(), nullptr);
}

}  // namespace
