// K7App: start-up and shutdown, the memory test, the volume option, music and notifications.
#include "app/k7_app.h"

#include "app/k7_avatar_collector.h"
#include "app/k7_test_app.h"
#include "app/k7_test_support.h"
#include "app/wnd_compositor.h"
#include "controls/app_volume_slider.h"
#include "framework/lu_wave_out.h"
#include "framework/lum_font_collection.h"
#include "framework/lum_skin.h"
#include "framework/lum_sound_fragment_loop.h"
#include "platform/clock.h"
#include "platform/shell_notification.h"
#include "platform/wave.h"
#include "resources/font_table.h"

#include <gtest/gtest.h>

namespace {

// Starts whole application objects and checks what start-up builds, what makes it stop, and what
// is left in storage afterwards. The data folder, the recorded notifications and the device volume
// outlive a single app, so SetUp resets them before each test, and the loops that start several
// apps call FreshDataFolder again for each case. Stored values are read only once the app object
// is gone, because saving belongs to shutdown.
class K7AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    k7test::FreshDataFolder();
    bg::notification::ClearHeadlessCalls();
    // Start-up derives the volume option from the device volume, so a level left by another test
    // would change results. All bits set means full volume on both channels.
    waveOutSetVolume(nullptr, 0xFFFFFFFFu);
  }
  // Built with the fixture, so it is in place before SetUp runs and outlives the apps made in the
  // test bodies.
  bg::clock::VirtualTime m_time{100000};
};

// A screen that stands for the game screen in the notification tests.
class PlainScreen : public WndCompositor {
 public:
  PlainScreen() : WndCompositor(7, 0, 0, 240, 320, nullptr) {}
};

TEST_F(K7AppTest, StartsWithEverythingAndSavesAtExit) {
  // Held by pointer so that the test can destroy the app halfway and then look at what it stored.
  auto app = std::make_unique<K7TestApp>();
  ASSERT_EQ(app->Start(), 1);
  EXPECT_TRUE(app->IsStarted());
  EXPECT_EQ(BG::GetGameHost(), app.get());
  for (LumSkin* skin : {app->GetMainSkin(), app->GetFacesSkin(), app->GetSmileySkin(), app->GetBackgroundSkin()}) {
    ASSERT_NE(skin, nullptr);
    EXPECT_GT(skin->GetEntryCount(), 0u);
  }
  for (const res::BitmapFontSpec& spec : res::kBitmapFonts) EXPECT_NE(app->GetFont(spec.name), nullptr) << spec.name;
  // The fresh folder holds no user pictures, so only the 12 built-in avatars count.
  EXPECT_EQ(app->GetAvatars()->GetCount(), 12);
  EXPECT_TRUE(app->GetSound()->IsLoaded());
  EXPECT_TRUE(app->GetOptions()->IsLoaded());
  EXPECT_NE(app->GetSplash(), nullptr);
  EXPECT_EQ(app->GetActiveScreen(), app->GetSplash());
  EXPECT_EQ(app->GetGameView(), nullptr);
  EXPECT_EQ(app->GetGameNetClient(), nullptr);
  EXPECT_EQ(app->m_version.revision, 32);
  EXPECT_EQ(std::u16string(app->GetWindowSettings()->title), u"Backgammon");
  EXPECT_EQ(std::u16string(app->GetWindowSettings()->className), u"GammonClass");
  EXPECT_EQ(app->GetWindowSettings()->icon, 103);
  AppVolumeSlider slider(9, 0, 0, 100, 20, nullptr);
  int handled = 0;
  // The channel must be closed before the key press; otherwise the check after it would not prove
  // that the slider's cue opened it.
  EXPECT_EQ(app->GetSound()->GetChannel(0)->GetState(), Lum::Wave::LuWaveOut::kClosed);
  slider.OnMessage(app.get(), WM_KEYDOWN, VK_RIGHT, 0, &handled);
  EXPECT_NE(app->GetSound()->GetChannel(0)->GetState(), Lum::Wave::LuWaveOut::kClosed) << "the slider's click cue";
  app->ExitInstance();
  EXPECT_EQ(BG::GetGameHost(), nullptr);
  EXPECT_EQ(app->GetActiveScreen(), nullptr);
  app.reset();
  // The exact lengths pin the stored layout: a field added to either block fails here.
  EXPECT_EQ(k7test::ReadValue(k7test::kMainKey, u"Options").size(), 2912u);
  EXPECT_EQ(k7test::ReadValue(k7test::kMainKey, u"Stats").size(), 548u);
}

TEST_F(K7AppTest, MemoryTestAtTheLimit) {
  struct Case {
    DWORD memory;
    bool starts;
  } cases[] = {{5242880, true}, {5242879, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memory);
    k7test::FreshDataFolder();
    // The box counter runs on from one case to the next, so each case compares with the count
    // taken before its own start.
    int boxes = bg::headless::GetMessageBoxCount();
    {
      K7TestApp app;
      app.availableMemory = c.memory;
      EXPECT_EQ(app.Start(), c.starts ? 1 : 0);
      EXPECT_EQ(IsWindow(app.GetWindow()) != FALSE, c.starts);
      EXPECT_EQ(bg::headless::GetMessageBoxCount(), boxes + (c.starts ? 0 : 1));
      if (!c.starts) {
        EXPECT_EQ(bg::headless::GetLastMessageBoxCaption(), u"BGammon");
        EXPECT_NE(bg::headless::GetLastMessageBoxText().find(u"not enough memory"), std::u16string::npos);
        EXPECT_EQ(app.GetMainSkin(), nullptr);
      }
    }
    EXPECT_EQ(k7test::ReadValue(k7test::kMainKey, u"Options").empty(), !c.starts) << "nothing written after the stop";
  }
}

TEST_F(K7AppTest, AFailedLoadStopsInOrderNamingTheResourceAndWritesNothing) {
  // The box must name the resource made to fail in this round, for example "SKINDAT 141", so
  // reporting a different one fails the test.
  for (int id : {141, 102, 105, 106}) {
    SCOPED_TRACE(id);
    k7test::FreshDataFolder();
    {
      K7TestApp app;
      app.failSkin = id;
      EXPECT_EQ(app.Start(), 0);
      EXPECT_FALSE(app.IsStarted());
      EXPECT_FALSE(IsWindow(app.GetWindow()));
      EXPECT_NE(bg::headless::GetLastMessageBoxText().find(u"SKINDAT " + bg::FromUtf8(std::to_string(id))),
                std::u16string::npos);
    }
    EXPECT_TRUE(k7test::ReadValue(k7test::kMainKey, u"Options").empty());
    // The avatar save writes to this name first and renames it when complete, so its absence shows
    // that no unfinished save was left behind.
    EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\BackgammonAvatar.storage.new"), INVALID_FILE_ATTRIBUTES);
  }
}

TEST_F(K7AppTest, VolumeOptionFollowsTheDeviceVolume) {
  // The low word is the left channel and the high word the right, and the option takes the quieter
  // one: 0xFFFF8000 has 100 percent right and 50 left, which gives 50.
  struct Case {
    DWORD device;
    int percent;
  } cases[] = {{0xFFFF0000u, 0}, {0xFFFFFFFFu, 100}, {0x80008000u, 50}, {0x0000FFFFu, 0}, {0xFFFF8000u, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    k7test::FreshDataFolder();
    waveOutSetVolume(nullptr, c.device);
    K7TestApp app;
    ASSERT_EQ(app.Start(), 1);
    EXPECT_EQ(app.GetOptions()->GetVolume(), c.percent);
  }
}

TEST_F(K7AppTest, MusicOffCreatesNoPlayer) {
  K7TestApp app;
  ASSERT_EQ(app.Start(), 1);
  app.GetOptions()->SetMusicOn(0);
  app.PlayMusic(true);
  EXPECT_EQ(app.GetMusic(), nullptr);
  app.PlayMusic(false);
  EXPECT_EQ(app.GetMusic(), nullptr);
  // With the option on, the first PlayMusic(true) creates the player; PlayMusic(false) then stops
  // it but keeps the object.
  app.GetOptions()->SetMusicOn(1);
  app.PlayMusic(true);
  ASSERT_NE(app.GetMusic(), nullptr);
  app.PlayMusic(false);
  EXPECT_TRUE(app.GetMusic()->IsStopped());
}

TEST_F(K7AppTest, NotificationsOnlyInTheBackground) {
  K7TestApp app;
  ASSERT_EQ(app.Start(), 1);
  auto* screen = new PlainScreen;
  // SetGameScreen hands back the screen it replaces, and the caller has to delete that one.
  delete app.SetGameScreen(screen);
  app.ShowNotification(u"Your turn.");
  EXPECT_TRUE(bg::notification::GetHeadlessCalls().empty());
  // Killing a timer reports whether it existed, so the call serves as a probe here and again after
  // the notification.
  EXPECT_FALSE(app.LumApp::KillElementTimer(screen, K7App::kNotificationTimer)) << "timer 4 untouched";

  app.Suspend(true);
  app.ShowNotification(u"Your turn.");
  std::vector<bg::notification::Call> calls = bg::notification::GetHeadlessCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].html, u"<html><body><p align=\"center\">Your turn.</p></body></html>");
  EXPECT_EQ(calls[0].title, u"Backgammon");
  EXPECT_EQ(calls[0].id, 4711u);
  EXPECT_EQ(calls[0].durationSeconds, 20u);
  EXPECT_EQ(calls[0].clsid.Data1, 0x4D77F1D0u);
  EXPECT_TRUE(app.LumApp::KillElementTimer(screen, K7App::kNotificationTimer)) << "timer 4 set";

  std::u16string longText(400, u'w');
  app.ShowNotification(longText.c_str());
  // The 400-character text is cut so that the whole page, markup included, has 259 characters,
  // which fill 260 with a terminator.
  EXPECT_EQ(bg::notification::GetHeadlessCalls().back().html.size(), 259u);

  app.GetOptions()->SetNotifyOn(0);
  // The app is still suspended, so only the switched-off option can hold this call back; the count
  // stays at two.
  app.ShowNotification(u"Your turn.");
  EXPECT_EQ(bg::notification::GetHeadlessCalls().size(), 2u);
}

}  // namespace
