// Screenshots of the login screen: empty, pre-filled with the keyboard, and each box of the
// flow (connecting, errors, notice, stored-game questions, update offer and progress), saved as
// PNG files under the build folder's screenshots/online for a look.
#include "online/wnd_login.h"

#include "app/k7_test_support.h"
#include "framework/lum_painter.h"
#include "framework/lum_test_skin.h"
#include "online/online_session.h"
#include "online/testing/login_driver.h"
#include "transport/base64.h"
#include "transport/testing/test_peer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using online_test::LoginDriver;
using transport_test::PeerEvent;
using transport_test::TestPeer;

// Drives the login screen through its states and writes a PNG of each one. The empty and
// pre-filled screens are opened directly, closed and deleted by the test; the boxes come from
// modal logins, where the driver's onNewBox hook calls Shot for each new box. The order matters:
// the empty screen is captured before any name is stored in the options, and the scripted peer
// replies decide which boxes follow. Apart from the login result, the test checks that the files
// could be saved, not what they look like.
class WndLoginScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    k7test::FreshDataFolder();
    bg::clock::SetQuietPeriod(20);
    ASSERT_EQ(online_test::StartWithoutSplash(&m_app), 1);
    online_test::PointServerAt(&m_app, m_peer.Port(), 500);
    m_dir = std::string(BG_SCREENSHOT_DIR) + "/online";
    std::filesystem::create_directories(m_dir);
  }
  void TearDown() override { OnlineSession::Drop(); }

  void Shot(const std::string& name) {
    // Paint first, so that the surface holds the present state of the screen before it is written
    // out.
    Lum::SendAppMessage(WM_PAINT, 0, 0);
    const std::string path = m_dir + "/" + name + ".png";
    EXPECT_TRUE(LumSaveSurfacePng(m_app.GetPainter()->GetSurface(), path)) << path;
    m_saved.push_back(path);
  }

  // The virtual clock stands before the app and the peer because members are built in this order
  // and destroyed in reverse: both live entirely within virtual time.
  bg::clock::VirtualTime m_time{100000};
  bg::clock::Guard m_guard{"login screenshots", 0, 600000};
  online_test::LoginTestApp m_app;
  TestPeer m_peer;
  LoginDriver m_driver{&m_app};
  std::string m_dir;
  std::vector<std::string> m_saved;
};

TEST_F(WndLoginScreenshotTest, ScreenAndBoxes) {
  {
    auto* login = new WndLogin(nullptr);
    login->Open();
    Shot("login_empty");
    login->Close();
    delete login;
  }
  K7Options* options = m_app.GetOptions();
  options->SetUserName(u"alice");
  options->SetSavedPassword(u"secret");
  options->SetRememberPassword(1);
  {
    auto* login = new WndLogin(nullptr);
    login->Open();
    login->OnUsernameEdit(&m_app, login->GetComponent(6), LUMN_CLICKED);
    Shot("login_prefilled_keyboard");
    login->Close();
    delete login;
  }
  // One named login through every box: notice, update offer and progress, stored game.
  m_peer.SetLoginReplyParts({"1", "", "bg33.cab", "33", std::string(64, 'a'), "3000", "32", "2"});
  // An update request (type 9) falls through to the empty list. With no chunk arriving, the
  // progress box stays open until the driver cancels it.
  m_peer.SetResponder([](const PeerEvent& event) -> std::vector<std::string> {
    if (event.type == 20) return {TestPeer::Body(20, {"1", "", "Welcome to Club Veltra. The tournament starts at eight."})};
    if (event.type == 22) return {TestPeer::Body(22, {"0"})};
    return {};
  });
  std::vector<std::u16string> shotTexts;
  m_driver.onNewBox = [&](K7MessageBox* box) {
    // The counter runs on through all three logins below, so a later box does not overwrite an
    // earlier picture.
    static int n = 0;
    Shot("login_box_" + std::to_string(++n));
    shotTexts.push_back(box->GetText());
  };
  m_driver.answers.push_back({u"Welcome to Club Veltra", IDOK});
  m_driver.answers.push_back({u"Download  now?", IDYES});
  m_driver.answers.push_back({u"Downloading.", IDCANCEL});
  EXPECT_EQ(m_driver.RunModalLogin(false), WndLogin::kSignedIn);
  OnlineSession::Drop();
  // The error boxes.
  m_peer.SetLoginRefused(true);
  m_driver.answers.push_back({u"Incorrect", IDOK});
  m_driver.RunModalLogin(false);
  m_peer.SetLoginRefused(false);
  m_app.GetOptions()->GetServerSettings()->port = 1;
  m_driver.answers.push_back({u"Connection  not  available.", IDCANCEL});
  m_driver.RunModalLogin(true);
  // Six stands for the two direct shots and at least four boxes.
  EXPECT_GE(m_saved.size(), 6u);
  for (const std::string& path : m_saved) std::printf("screenshot: %s\n", path.c_str());
}

}  // namespace
