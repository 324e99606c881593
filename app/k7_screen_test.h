// K7ScreenTest: the fixture of the shell screens' tests: the started application on virtual time,
// the cues it plays, taps and keys, and a driver that answers modal screens while they run.
#pragma once

#include "app/k7_message_box.h"
#include "app/k7_test_app.h"
#include "app/k7_test_support.h"
#include "app/wnd_compositor.h"
#include "app/wnd_splash.h"
#include "framework/lum_component.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "framework/lum_sound_fragment_loop.h"
#include "framework/lum_test_skin.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The application of a screen test: records the cues instead of playing them, and hands every
// idle moment of a message loop (the main one and every modal one) to the test's driver.
class K7ScreenTestApp : public K7TestApp {
 public:
  class Cues : public ISoundCues {
   public:
    int PlayCue(K7SoundCue cue) override {
      played.push_back(cue);
      return 1;
    }
    std::vector<K7SoundCue> played;
  };
  ISoundCues* GetSoundCues() override { return &cues; }
  int OnIdle(int count) override { return driver ? driver(count) : 0; }

  Cues cues;
  // Called when a loop has nothing to do; non-zero asks to be called again at once, 0 lets the
  // loop wait for its next message (timers advance the virtual clock meanwhile).
  std::function<int(int)> driver;
};

class K7ScreenTest : public ::testing::Test {
 public:
  void SetUp() override {
    bg::clock::SetQuietPeriod(1);
    k7test::FreshDataFolder();
    WndSplash::ResetFirstDraw();
    m_app = std::make_unique<K7ScreenTestApp>();
    m_beforeStart = bg::clock::Now();
    ASSERT_EQ(m_app->Start(), 1);
    m_afterStart = bg::clock::Now();
  }
  void TearDown() override {
    m_app->driver = nullptr;
    m_app.reset();
  }

  K7ScreenTestApp& App() { return *m_app; }
  HWND Window() { return m_app->GetWindow(); }
  // Leaves the splash with a key and lets the menu open.
  void ToMenu() {
    Key(VK_RETURN);
    Pump();
  }
  void Pump() { m_app->Pump(); }
  // Lets virtual time pass in steps, dispatching what becomes due.
  void Wait(uint64_t ms) {
    for (uint64_t done = 0; done < ms; done += 10) {
      bg::clock::Advance(10);
      Pump();
    }
  }
  void Tap(int x, int y) {
    SendMessageW(Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(Window(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // A tap on the middle of the component, in screen coordinates.
  void Tap(LumComponent* component) {
    ASSERT_NE(component, nullptr);
    POINT at{0, 0};
    component->GetScreenPos(&at);
    Tap(at.x + component->GetWidth() / 2, at.y + component->GetHeight() / 2);
  }
  void KeyDown(UINT key) { SendMessageW(Window(), WM_KEYDOWN, key, 0); }
  void KeyUp(UINT key) { SendMessageW(Window(), WM_KEYUP, key, 0); }
  void Key(UINT key) {
    KeyDown(key);
    KeyUp(key);
  }
  LumCompositor* Active() { return m_app->GetActiveScreen(); }
  bool MusicPlaying() {
    auto* music = m_app->GetMusic();
    return music != nullptr && music->IsRunning() && !music->IsStopped();
  }
  LumCompositor* Top() { return GetTopmostScreen(); }
  std::vector<K7SoundCue>& Cues() { return m_app->cues.played; }
  int Count(K7SoundCue cue) const {
    int n = 0;
    for (K7SoundCue c : m_app->cues.played) n += c == cue;
    return n;
  }

  // Answers every message box that opens with the button `answer` (IDYES, IDNO, IDOK) and
  // records its text; other modal screens are left to `other` (may be empty).
  void AnswerBoxes(int answer, std::function<void(LumCompositor*)> other = {}) {
    m_app->driver = [this, answer, other](int) {
      LumCompositor* top = Top();
      if (auto* box = dynamic_cast<K7MessageBox*>(top)) {
        boxTexts.push_back(box->GetText());
        Tap(box->GetComponent(answer));
        return 1;
      }
      if (top != nullptr && other) other(top);
      return 0;
    };
  }
  // The screen's pixels as a PNG in the build folder's screenshots.
  void Snapshot(const std::string& name) {
#ifdef BG_SCREENSHOT_DIR_DEFAULT
    const char* fallback = BG_SCREENSHOT_DIR_DEFAULT;
#else
    const char* fallback = ".";
#endif
    const char* dir = std::getenv("BG_SCREENSHOT_DIR");
    std::string path = std::string(dir != nullptr ? dir : fallback) + "/" + name + ".png";
    LumSaveSurfacePng(m_app->GetPainter()->GetSurface(), path);
  }

  bg::clock::VirtualTime m_time{100000};
  bg::clock::Guard m_guard{"screen test", 24ull * 3600 * 1000, 300000};
  std::unique_ptr<K7ScreenTestApp> m_app;
  std::vector<std::u16string> boxTexts;
  uint64_t m_beforeStart = 0, m_afterStart = 0;  // platform ms around the start-up
};
