// The DOWNLOAD screen against the real club server on the real clock: signing in as a guest through
// the modal login, two pages of the club's 20 pictures, SET, and the connection gone afterwards.
#include "online/wnd_avatar_download.h"

#include "app/avatar_test_pictures.h"
#include "app/k7_avatar_collector.h"
#include "app/k7_message_box.h"
#include "app/k7_test_support.h"
#include "controls/app_shape_image_list_box.h"
#include "framework/app_button.h"
#include "framework/lu_surface.h"
#include "online/online_session.h"
#include "online/testing/login_driver.h"
#include "online/wnd_login.h"
#include "server/testing/club_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>

namespace {

using online_test::LoginTestApp;

// Fixture that plays the user from the application's idle callback. SetUp prepares a data folder,
// starts the app, then the club process, and points the app's server settings at it. Run opens the
// screen modally, so the test can act only from inside onIdle, which looks at the topmost screen
// and decides what to press.
class WndAvatarDownloadClubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    k7test::FreshDataFolder();
    // mkdtemp writes the generated name over the X's, so the pattern has to be a writable array
    // and not a literal.
    char pattern[] = "/tmp/bg-club-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_clubData = pattern;
    std::filesystem::create_directories(m_clubData + "/pictures");
    for (int i = 0; i < 20; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "/pictures/face%02d.bmp", i);
      // Picture i is drawn with seed i + 1: face00 has seed 1 and face19 has seed 20, the two
      // seeds the SET test looks for in the store.
      avatar_test::Write(m_clubData + name, avatar_test::Bmp(80, 60, i + 1));
    }
    ASSERT_EQ(m_app.Start(), 1);
    // SetSplash(nullptr) hands back the splash it takes out, and this code then has to close and
    // delete it.
    if (WndCompositor* splash = m_app.SetSplash(nullptr)) {
      splash->Close();
      delete splash;
    }
    // The club must be running before the settings are filled in, because its port is read from
    // the started process.
    ASSERT_TRUE(m_club.Start(m_clubData, {}));
    NetClientParams* server = m_app.GetOptions()->GetServerSettings();
    std::memset(server, 0, sizeof *server);
    std::snprintf(server->ip, sizeof server->ip, "127.0.0.1");
    server->port = m_club.Port();
    server->reconnectCount = 1;
    server->reconnectDelay = 300;
  }
  void TearDown() override {
    // The order matters: the session is dropped while the club still runs, and the folder is
    // removed after the process that reads it has stopped.
    m_app.onIdle = nullptr;
    OnlineSession::Drop();
    m_club.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(m_clubData, ignored);
  }

  // Runs the download over an owner; the login's GUEST (or BACK) is pressed, then the steps run
  // whenever the screen is in front; every wait is bounded by the real clock.
  int Run(bool guest, std::deque<std::function<void(WndAvatarDownload*)>> steps) {
    online_test::OwnerScreen owner;
    owner.Open();
    int result = 0;
    {
      WndAvatarDownload screen(&owner);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      bool pressed = false;
      // The callback holds references to locals of Run, so it is cleared as soon as RunModal
      // returns, before they go out of scope.
      m_app.onIdle = [&] {
        LumCompositor* top = GetTopmostScreen();
        // Past the deadline, idle calls go on ending whatever is topmost until the owner is
        // reached, which unwinds nested modal screens. The result 2 is also what BACK gives, so
        // tests check timedOut as well.
        if (std::chrono::steady_clock::now() > deadline) {
          timedOut = true;
          if (top != nullptr && top != &owner) top->EndModal(2, true);
          return;
        }
        if (auto* login = dynamic_cast<WndLogin*>(top); login != nullptr && !pressed) {
          pressed = true;
          if (guest) {
            login->OnGuestClicked(&m_app, nullptr, LUMN_CLICKED);
          } else {
            login->OnBackClicked(&m_app, nullptr, LUMN_CLICKED);
          }
          return;
        }
        // The screen's own wait box is left alone, since it stays up while pictures are still
        // arriving.
        if (auto* box = dynamic_cast<K7MessageBox*>(top); box != nullptr && box != screen.GetWaitBox()) {
          // The login's notice, if any.
          box->EndModal(IDOK, true);
          return;
        }
        if (top == &screen && !steps.empty()) {
          // The step leaves the queue before it runs: a step may start a nested modal loop, whose
          // idle calls must not find the same step again.
          auto step = std::move(steps.front());
          steps.pop_front();
          step(&screen);
        }
      };
      result = screen.RunModal();
      m_app.onIdle = nullptr;
    }
    owner.Close();
    return result;
  }
  // Aims at the middle of cell i, counted row by row. With 3 columns, item 4 would be column 4 % 3
  // = 1, row 4 / 3 = 1.
  static void TapItem(LumApp* app, WndAvatarDownload* screen, int i) {
    AppShapeImageListBox* list = screen->GetControls().list;
    POINT at{0, 0};
    list->GetScreenPos(&at);
    const int x = at.x + 3 + 12 + (i % list->GetColumns()) * list->GetItemWidth() + list->GetItemWidth() / 2;
    const int y = at.y + 3 + 7 + (i / list->GetColumns()) * list->GetItemHeight() + list->GetItemHeight() / 2;
    (void)app;
    SendMessageW(Lum::GetAppWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(Lum::GetAppWindow(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  void Press(AppButton* button) { m_app.PressComponent(button, true), m_app.PressComponent(button, false); }

  LoginTestApp m_app;
  club_test::ClubProcess m_club;
  std::string m_clubData;
  bool timedOut = false;
};

// Twenty pictures make a page of 15 and a page of 5. Item 0 of page 1 is the first picture; item 4
// of page 2 is position 15 + 4 = 19, the twentieth, hence seeds 1 and 20 below. The mark made on
// page 1 has to survive the page change.
TEST_F(WndAvatarDownloadClubTest, GuestTwoPagesAndSet) {
  K7AvatarCollector* store = m_app.GetAvatars();
  const int before = store->GetCount();
  const int result = Run(true, {
      [&](WndAvatarDownload* s) {
        EXPECT_EQ(s->GetPageCount(), 2);
        EXPECT_EQ(s->GetControls().list->GetCount(), 15);
        TapItem(&m_app, s, 0);
        Press(s->GetControls().next);
      },
      [&](WndAvatarDownload* s) {
        EXPECT_EQ(s->GetControls().list->GetCount(), 5);
        TapItem(&m_app, s, 4);
        Press(s->GetControls().set);
      },
  });
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(store->GetCount(), before + 2);
  uint8_t rgb[3];
  avatar_test::Colour(1, 0, 0, rgb);
  EXPECT_EQ(store->GetLargeAvatar(before)->GetPixel(0, 0), RGB(rgb[0], rgb[1], rgb[2]));
  avatar_test::Colour(20, 0, 0, rgb);
  EXPECT_EQ(store->GetLargeAvatar(before + 1)->GetPixel(0, 0), RGB(rgb[0], rgb[1], rgb[2]));
  // The connection made for the download ended with it.
  EXPECT_EQ(OnlineSession::Client(), nullptr);
}

TEST_F(WndAvatarDownloadClubTest, BackFromTheLoginEndsWithTwo) {
  EXPECT_EQ(Run(false, {}), 2);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(OnlineSession::Client(), nullptr);
}

}  // namespace
