// Tests of the splash: its first paint, what ends it, and the hand-over to the main menu.
#include "app/wnd_splash.h"

#include "app/k7_screen_test.h"
#include "app/wnd_main_menu.h"
#include "platform/wave.h"

namespace {

using WndSplashTest = K7ScreenTest;

TEST_F(WndSplashTest, FirstPaintFadesInAndShowsEightFrames) {
  // Eleven fade steps of 10 ms and eight frames of 200 ms, all inside the start-up.
  EXPECT_EQ(m_afterStart - m_beforeStart, 11u * 10 + 8u * 200);
  ASSERT_NE(App().GetSplash(), nullptr);
  EXPECT_EQ(Active(), App().GetSplash());
  Snapshot("splash");
  // Another paint shows the last frame at once.
  const uint64_t before = bg::clock::Now();
  App().GetSplash()->Draw(App().GetPainter());
  EXPECT_EQ(bg::clock::Now(), before);
}

TEST_F(WndSplashTest, KeysAndTheTimerEndItTapsAndVolumeKeysDoNot) {
  struct Case {
    const char* id;
    std::function<void(K7ScreenTest*)> act;
    bool leaves;
  } cases[] = {
      {"a tap", [](K7ScreenTest* t) { t->Tap(120, 160); }, false},
      {"volume up", [](K7ScreenTest* t) { t->Key(VK_F6); }, false},
      {"volume down", [](K7ScreenTest* t) { t->Key(VK_F7); }, false},
      {"a key press", [](K7ScreenTest* t) { t->KeyDown(VK_LEFT); }, true},
      {"a key release", [](K7ScreenTest* t) { t->KeyUp('A'); }, true},
      {"the timer", [](K7ScreenTest* t) { t->Wait(10); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TearDown();
    SetUp();
    WndCompositor* splash = App().GetSplash();
    ASSERT_NE(splash, nullptr);
    const uint64_t before = bg::clock::Now();
    c.act(this);  // the splash's timer is due already: only "the timer" lets it tick
    EXPECT_EQ(App().GetSplash() == nullptr, c.leaves);
    if (c.leaves) {
      ASSERT_NE(App().GetMainMenu(), nullptr);
      EXPECT_EQ(Active(), App().GetMainMenu());
      // The fade out (11 x 5 ms) and the menu's fade in (6 x 10 ms).
      EXPECT_GE(bg::clock::Now() - before, 11u * 5 + 6u * 10);
      Key(VK_RETURN);  // reaches the menu; nothing is left of the splash
      EXPECT_EQ(Active(), App().GetMainMenu());
    } else {
      EXPECT_EQ(Active(), splash);
    }
  }
}

TEST_F(WndSplashTest, VolumeKeysChangeTheDeviceVolume) {
  waveOutSetVolume(nullptr, 0x80008000u);
  DWORD before = 0, after = 0;
  waveOutGetVolume(nullptr, &before);
  Key(VK_F6);
  waveOutGetVolume(nullptr, &after);
  EXPECT_GT(after & 0xFFFF, before & 0xFFFF);
  EXPECT_NE(App().GetSplash(), nullptr);
}

}  // namespace
