// Tests of LumApp: timers, rotation, suspend and resume, senders, the program entry, the serial.
#include "framework/lum_app.h"

#include "framework/lum_test_app.h"
#include "framework/lum_test_virtual_time.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Private test messages, clear of the framework range.
constexpr UINT kTestMsg = 0x8000;

// Runs the application object on a virtual clock and checks what reaches its screens. Timer tests
// follow one pattern: set a timer, advance the clock, call Pump, then read the messages that a
// LumTestScreen wrote to the shared m_log. Tests of focus and idle handling send window messages
// straight to the application's window instead. The last test goes through WinMain with EntryApp,
// which ends its own run from a timer tick.
class LumAppTest : public LumVirtualTimeTest {
 protected:
  // Being a member, the guard is built anew for each test and lasts for the whole test body.
  bg::clock::Guard m_guard{"app test", 600000, 20000};
};

// The element id goes in the high word with 0x8000 set, the timer id in the low word: element 5,
// timer 1 gives 0x80050001. An element id that already carries 0x8000 gives the same result.
TEST_F(LumAppTest, ElementTimerIdsPackTheElementAndTimerIds) {
  struct Case {
    int element, timer;
    DWORD expected;
  };
  const Case cases[] = {
      {5, 1, ((5u | 0x8000u) << 16) | 1u},
      {5 | 0x8000, 1, ((5u | 0x8000u) << 16) | 1u},
      {0, 0xFFFF, 0x8000FFFFu},
      {0x7FFF, 2, 0xFFFF0002u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    EXPECT_EQ(LumElementTimerId(c.element, c.timer), c.expected);
    // The 0x8000 in the high word is bit 31 of the whole id, so every packed id is negative when
    // read as a signed number.
    EXPECT_LT(static_cast<int32_t>(c.expected), 0);
  }
}

TEST_F(LumAppTest, ElementTimersTickUntilKilled) {
  LumTestApp app;
  LumTestScreen screen(4, &m_log);
  ASSERT_TRUE(app.SetElementTimer(&screen, 7, 100));
  bg::clock::Advance(100);
  app.Pump();
  // Each period is pumped on its own, so the expected count of 2 does not depend on how two
  // periods elapsed at once would be delivered.
  bg::clock::Advance(100);
  app.Pump();
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_TIMER, 4), 2);
  EXPECT_EQ(m_log.back().wparam, 7u);
  EXPECT_TRUE(app.KillElementTimer(&screen, 7));
  EXPECT_FALSE(app.KillElementTimer(&screen, 7)) << "a stopped timer stops nothing";
  bg::clock::Advance(300);
  app.Pump();
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_TIMER, 4), 2);
}

TEST_F(LumAppTest, SharedElementTimerIdsTickTheFirstElement) {
  LumTestApp app;
  LumTestScreen first(4, &m_log);
  LumTestScreen second(4, &m_log);
  app.SetElementTimer(&first, 1, 50);
  // Both screens have id 4, so both calls pack to 0x80040001 and compete for one timer.
  app.SetElementTimer(&second, 1, 50);
  bg::clock::Advance(50);
  app.Pump();
  ASSERT_EQ(LumCountSeen(m_log, WM_LUM_TIMER), 1);
  EXPECT_EQ(m_log.back().element, 4);
  // The other element of that id stops nothing; the one holding the timer does.
  EXPECT_FALSE(app.KillElementTimer(&second, 1));
  // With the log emptied, the next count of 1 can only be a tick that came after the refused kill.
  m_log.clear();
  bg::clock::Advance(50);
  app.Pump();
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_TIMER), 1);
  EXPECT_TRUE(app.KillElementTimer(&first, 1));
}

TEST_F(LumAppTest, DestroyedElementLeavesTheTimerTable) {
  LumTestApp app;
  // Held by pointer so that the test can destroy the screen while its timer is still set and the
  // application lives on.
  auto screen = std::make_unique<LumTestScreen>(4, &m_log);
  app.SetElementTimer(screen.get(), 1, 50);
  screen.reset();
  bg::clock::Advance(200);
  app.Pump();  // under ASan a tick to the freed screen would be reported
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_TIMER), 0);
  // A new screen with the same id packs to the same timer id, yet finds nothing to stop.
  LumTestScreen again(4, &m_log);
  EXPECT_FALSE(app.KillElementTimer(&again, 1));
}

// The callbacks are plain functions with no state of their own, so they count in globals, which
// the test must reset before use.
int g_firstTicks = 0, g_secondTicks = 0;
int FirstCallback(LumApp*, DWORD, DWORD) {
  return ++g_firstTicks;
}
int SecondCallback(LumApp*, DWORD, DWORD) {
  return ++g_secondTicks;
}

// The second SetTimer on id 77 changes 1000 to 100 but not the callback. A tick after only 100
// shows the new period, and the counters show which function ran.
TEST_F(LumAppTest, FunctionTimerKeepsItsFirstCallbackButTakesTheNewPeriod) {
  LumTestApp app;
  g_firstTicks = g_secondTicks = 0;
  ASSERT_TRUE(app.SetTimer(77, 1000, &FirstCallback));
  ASSERT_TRUE(app.SetTimer(77, 100, &SecondCallback));
  bg::clock::Advance(100);
  app.Pump();
  EXPECT_EQ(g_firstTicks, 1);
  EXPECT_EQ(g_secondTicks, 0);
  EXPECT_TRUE(app.KillTimer(77));
  EXPECT_FALSE(app.KillTimer(77));
  bg::clock::Advance(500);
  app.Pump();
  EXPECT_EQ(g_firstTicks, 1);
}

// The message posted with 1 is overtaken by the one sent with 41, whose answer 41 + 1 = 42 returns
// at once. Pump then delivers the posted one, so the last entry has wparam 1.
TEST_F(LumAppTest, PostedMessagesWaitForTheLoopAndSentOnesRunAtOnce) {
  LumTestApp app;
  auto* screen = new LumTestScreen(1, &m_log);
  screen->onMessage = [](UINT msg, WPARAM wparam, LPARAM, int* handled) {
    if (msg != kTestMsg) return 0;
    *handled = 1;
    return static_cast<int>(wparam) + 1;
  };
  screen->Open();
  // Drops whatever opening the screen logged, so that the counts below start from zero.
  m_log.clear();
  EXPECT_TRUE(Lum::PostAppMessage(kTestMsg, 1, 0));
  EXPECT_EQ(LumCountSeen(m_log, kTestMsg), 0);
  EXPECT_EQ(Lum::SendAppMessage(kTestMsg, 41, 0), 42);
  EXPECT_EQ(LumCountSeen(m_log, kTestMsg), 1);
  app.Pump();
  EXPECT_EQ(LumCountSeen(m_log, kTestMsg), 2);
  EXPECT_EQ(m_log.back().wparam, 1u);
  screen->Close();
  delete screen;
}

TEST_F(LumAppTest, FocusLossSuspendsOnceAndFocusGainResumes) {
  LumTestApp app;
  auto* screen = new LumTestScreen(1, &m_log);
  screen->Open();
  m_log.clear();
  HWND w = app.GetWindow();
  SendMessageW(w, WM_SETFOCUS, 0, 0);
  EXPECT_FALSE(app.IsSuspended());
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_SETFOCUS), 0) << "no resume without a suspend";
  SendMessageW(w, WM_KILLFOCUS, 0, 0);
  // The second loss finds the application already suspended, which is why the screen's count of
  // WM_LUM_KILLFOCUS stays at 1.
  SendMessageW(w, WM_KILLFOCUS, 0, 0);
  EXPECT_TRUE(app.IsSuspended());
  EXPECT_FALSE(app.IsInputOpen());
  EXPECT_TRUE(bg::display::IsGapiSuspended());
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_KILLFOCUS), 1);
  SendMessageW(w, WM_SETFOCUS, 0, 0);
  EXPECT_FALSE(app.IsSuspended());
  EXPECT_TRUE(app.IsInputOpen());
  EXPECT_FALSE(bg::display::IsGapiSuspended());
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_SETFOCUS), 1);
  screen->Close();
  delete screen;
}

TEST_F(LumAppTest, IdleMessageAnswersWithOnIdleAndFlushInputDropsInput) {
  LumTestApp app;
  EXPECT_EQ(SendMessageW(app.GetWindow(), WM_LUM_IDLE, 0, 0), 0);
  EXPECT_EQ(app.idleCalls, 1);
  bg::input::Tap(3, 3);
  bg::input::KeyPress(VK_UP);
  // The private message is queued behind the tap and the key press. The unfiltered peek below gets
  // it first, which shows that the flush took the input and left other messages alone.
  PostMessageW(app.GetWindow(), kTestMsg, 0, 0);
  Lum::FlushInput();
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(kTestMsg));
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(LumAppTest, DeviceSerialComesFromThePhoneLine) {
  LumTestApp app;
  WCHAR serial[180];
  ASSERT_TRUE(Lum::GetDeviceSerial(serial));
  EXPECT_EQ(std::u16string(serial).size(), 16u);
  // A buffer of another size must get the same text; 16 characters and the terminator fit in both.
  WCHAR again[64];
  ASSERT_TRUE(Lum::GetDeviceSerial(again));
  EXPECT_EQ(std::u16string(serial), std::u16string(again));
  LumMemoryStatus status{};
  Lum::GetMemoryStatus(&status);
  EXPECT_GT(status.totalPhys, 0u);
}

// The program entry with an application that closes itself through the close request.
class EntryApp : public LumApp {
 public:
  // WinMain's test finds the title again in the title buffer and the log name, and uses the class
  // name to check that the window is gone.
  void GetSettings(LumSettings* settings, LumVersionInfo*) override {
    settings->title = u"Entry test";
    settings->className = u"EntryTestClass";
  }
  // Opens the screen and starts the timer whose first tick, 500 later, makes the screen's lambda
  // send the close request.
  int InitInstance(LumDisplayProperties* display) override {
    s_displayWidth = static_cast<int>(display->cxWidth);
    m_screen = new LumTestScreen(1, nullptr);
    m_screen->onMessage = [](UINT msg, WPARAM, LPARAM, int*) {
      if (msg == WM_LUM_TIMER) Lum::SendCloseRequest();
      return 0;
    };
    m_screen->Open();
    SetElementTimer(m_screen, 1, 500);
    return 1;
  }
  int ExitInstance() override {
    s_exited = true;
    // Uses m_screen, so the screen must still exist when the application exits.
    KillElementTimer(m_screen, 1);
    return 0;
  }
  // Static because the factory creates the object inside WinMain, and the test has no pointer
  // through which to read the results.
  static bool s_exited;
  static int s_displayWidth;

 private:
  LumTestScreen* m_screen = nullptr;  // the active screen; the application deletes it
};
bool EntryApp::s_exited = false;
int EntryApp::s_displayWidth = 0;

TEST_F(LumAppTest, WinMainRunsTheApplicationUntilTheCloseRequest) {
  bg::backend::UseHeadless();
  Lum::AppFactory = [](HINSTANCE, HINSTANCE, LPWSTR, int) -> LumApp* { return new EntryApp; };
  DWORD start = GetTickCount();
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOW), 0);
  EXPECT_TRUE(EntryApp::s_exited);
  EXPECT_EQ(EntryApp::s_displayWidth, 240);
  // The close request hangs on the 500 timer, so a shorter run would mean that the loop ended for
  // another reason.
  EXPECT_GE(GetTickCount() - start, 500u);
  EXPECT_EQ(Lum::g_App, nullptr);
  EXPECT_EQ(std::u16string(Lum::g_LogBuffer), u"\\Entry test.log");
  EXPECT_EQ(std::u16string(Lum::g_TitleBuffer), u"Entry test");
  EXPECT_EQ(FindWindowW(u"EntryTestClass", nullptr), nullptr);
  // Clears the global factory for later tests and sets up the check that WinMain returns 0 without
  // one.
  Lum::AppFactory = nullptr;
  EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, SW_SHOW), 0) << "no factory: nothing runs";
}

}  // namespace
