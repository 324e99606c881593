// The login screen against the real club server on the real clock: named and guest logins,
// a wrong password, the server down and back, a client below the minimum, the notice.
#include "online/wnd_login.h"

#include "online/online_session.h"
#include "online/testing/club_screen_test.h"

#include <gtest/gtest.h>

namespace {

// Runs the login screen from start to result against a club server that StartClub launches with
// command-line options. Each test queues the expected boxes in m_driver.answers as a piece of
// text, the button to press and, if wanted, a callback, then runs the screen modally. The result
// code and OnlineSession::Client() tell how the flow ended. The session outlives the screen, so a
// test that signs in twice drops it between the runs.
class WndLoginClubTest : public online_test::ClubScreenTest {
 protected:
  // The remember flag matters as much as the two texts: without it the screen leaves both edits
  // empty and NEXT stays disabled. Call this before the run, because the screen reads the options
  // while it is being built.
  void Named(const WCHAR* name, const WCHAR* password) {
    K7Options* options = m_app.GetOptions();
    options->SetUserName(name);
    options->SetSavedPassword(password);
    options->SetRememberPassword(1);
  }
};

TEST_F(WndLoginClubTest, NamedLoginThenAWrongPassword) {
  StartClub();
  Named(u"alice", u"first-pw");
  EXPECT_EQ(m_driver.RunModalLogin(false), WndLogin::kSignedIn);
  EXPECT_NE(OnlineSession::Client(), nullptr);
  OnlineSession::Drop();

  Named(u"alice", u"other-pw");
  m_driver.answers.push_back({u"Incorrect  username  or  password", IDOK});
  EXPECT_EQ(m_driver.RunModalLogin(false), 0);
  EXPECT_TRUE(m_driver.Saw(u"Incorrect  username  or  password,  please  retry."));
  EXPECT_EQ(OnlineSession::Client(), nullptr);
  EXPECT_FALSE(m_driver.timedOut);
}

TEST_F(WndLoginClubTest, GuestTwiceKeepsItsId) {
  StartClub();
  EXPECT_EQ(m_driver.RunModalLogin(true), WndLogin::kSignedIn);
  const std::u16string first = m_app.GetOptions()->GetLoginTicket();
  EXPECT_FALSE(first.empty());
  OnlineSession::Drop();
  EXPECT_EQ(m_driver.RunModalLogin(true), WndLogin::kSignedIn);
  EXPECT_EQ(std::u16string(m_app.GetOptions()->GetLoginTicket()), first);
  EXPECT_FALSE(m_driver.timedOut);
}

TEST_F(WndLoginClubTest, ServerDownThenRetrySucceeds) {
  PointAt(1);  // nothing listens there
  // The callback starts the club while the error box is being answered, so the attempt that RETRY
  // asks for finds a server listening.
  m_driver.answers.push_back({u"Connection  not  available.", IDRETRY, [this] { StartClub(); }});
  EXPECT_EQ(m_driver.RunModalLogin(true), WndLogin::kSignedIn);
  EXPECT_TRUE(m_driver.Saw(u"Connection  not  available.  Please  try  again."));
  EXPECT_FALSE(m_driver.timedOut);
}

TEST_F(WndLoginClubTest, ClientBelowTheMinimumIsSentBack) {
  StartClub({"--latest-version", "40", "--minimum-version", "33"});
  m_driver.answers.push_back({u"re-download", IDOK});
  EXPECT_EQ(m_driver.RunModalLogin(true), WndLogin::kCancelled);
  // An answer left in the queue would mean that its box did not open.
  EXPECT_TRUE(m_driver.answers.empty());
  EXPECT_EQ(OnlineSession::Client(), nullptr);
}

TEST_F(WndLoginClubTest, TheNoticeIsShown) {
  StartClub({"--notice", "Welcome to the club"});
  m_driver.answers.push_back({u"Welcome to the club", IDOK});
  EXPECT_EQ(m_driver.RunModalLogin(true), WndLogin::kSignedIn);
  EXPECT_TRUE(m_driver.answers.empty());
}

}  // namespace
