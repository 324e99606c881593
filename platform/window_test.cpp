// Tests of the window layer: queue order, filters, generated paints and ticks, threads, timers.
#include "platform/window.h"

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/tapi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Exercises the message queue, timers, cross-thread calls, scripted input, display and line calls
// of the platform layer through the Windows-style functions a client would use. The window tests
// share a fixture that makes one visible window on a headless backend, runs on virtual time and
// empties the queue before each test body, so that the body sees the messages it causes itself.
// File-level variables carry results from the callbacks back to the test. The display and line
// tests need no window and stand outside the fixture.
std::vector<UINT> g_seen;
std::thread::id g_procThread;

LRESULT CALLBACK RecordingProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  // The probe for the cross-thread send test: the reply is twice wparam, so 21 comes back as 42
  // and proves that the return value reaches the sender.
  if (msg == WM_USER + 7) {
    g_procThread = std::this_thread::get_id();
    return static_cast<LRESULT>(wparam * 2);
  }
  g_seen.push_back(msg);
  return DefWindowProcW(window, msg, wparam, lparam);
}

int g_callbackTicks = 0;
void CALLBACK CountingTimer(HWND, UINT, UINT_PTR, DWORD) {
  ++g_callbackTicks;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bg::backend::UseHeadless();
    bg::clock::SetQuietPeriod(1);
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = u"WindowTestClass";
    RegisterClassW(&wc);
    m_window = CreateWindowExW(0, u"WindowTestClass", u"Test", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
    // A new visible window has a paint due. Validating it and draining the queue keeps leftovers
    // of the creation out of the tests that count messages.
    ValidateRect(m_window, nullptr);
    Drain();
    g_seen.clear();
    g_callbackTicks = 0;
  }
  void TearDown() override {
    // The window goes before its class, because a class that still has windows cannot be
    // unregistered.
    DestroyWindow(m_window);
    Drain();
    UnregisterClassW(u"WindowTestClass", nullptr);
  }
  static void Drain() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // Members are built in this order and destroyed in reverse, so virtual time is in place before
  // the guard starts and outlasts it.
  bg::clock::VirtualTime m_time;
  bg::clock::Guard m_guard{"window test", 600000, 20000};
  HWND m_window = nullptr;
};

TEST_F(WindowTest, PostedMessagesComeBeforePaintAndPaintBeforeTimers) {
  // The timer and the invalidation are requested first but expected last: the rank of the message
  // kind decides, not the order of the calls.
  SetTimer(m_window, 5, 50, nullptr);
  InvalidateRect(m_window, nullptr, FALSE);
  PostMessageW(m_window, WM_USER + 1, 0, 0);
  PostMessageW(m_window, WM_USER + 2, 0, 0);
  std::vector<UINT> order;
  MSG msg;
  // Nothing is dispatched here, so no handler validates the window. That the fourth message is the
  // tick shows that retrieving WM_PAINT is enough to end the pending paint.
  for (int i = 0; i < 4; ++i) {
    ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
    order.push_back(msg.message);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_PAINT, WM_TIMER}));
  EXPECT_EQ(msg.wParam, 5u);
  KillTimer(m_window, 5);
}

TEST_F(WindowTest, OnePendingPaintAndOnePendingTickAtATime) {
  SetTimer(m_window, 9, 10, nullptr);
  InvalidateRect(m_window, nullptr, FALSE);
  InvalidateRect(m_window, nullptr, FALSE);
  bg::clock::Advance(100);  // ten periods pass
  MSG msg;
  int paints = 0, ticks = 0;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    paints += msg.message == WM_PAINT;
    ticks += msg.message == WM_TIMER;
  }
  // Two invalidations merge into one paint, and the ten due periods of 10 ms into one tick; missed
  // periods are not made up later.
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(ticks, 1);
  KillTimer(m_window, 9);
  bg::clock::Advance(100);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, PeekFiltersByRangeAndKeepsWithNoRemove) {
  PostMessageW(m_window, WM_MOUSEMOVE, 0, 0);
  PostMessageW(m_window, WM_KEYDOWN, VK_LEFT, 0);
  PostMessageW(m_window, WM_USER, 0, 0);
  MSG msg;
  // The older mouse move lies outside the key range, so it is passed over and keeps its place.
  // PM_NOREMOVE leaves the key for the second peek, and the third shows that it was queued once.
  ASSERT_TRUE(PeekMessageW(&msg, m_window, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
  ASSERT_TRUE(PeekMessageW(&msg, m_window, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&msg, m_window, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
}

TEST_F(WindowTest, QuitIsRetrievedWhateverTheWindowFilterAfterPostedMessages) {
  PostMessageW(m_window, WM_USER, 0, 0);
  PostQuitMessage(3);
  MSG msg;
  EXPECT_EQ(GetMessageW(&msg, m_window, 0, 0), 1);
  EXPECT_FALSE(PeekMessageW(&msg, m_window, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) << "a range filter keeps the quit";
  // Without a range the quit comes out although the call names a window. The result 0 is what ends
  // a normal message loop, and wParam carries the exit code 3.
  EXPECT_EQ(GetMessageW(&msg, m_window, 0, 0), 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(WindowTest, GetMessageFailsForADestroyedWindow) {
  HWND other = CreateWindowExW(0, u"WindowTestClass", u"Other", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  PostMessageW(other, WM_USER, 0, 0);
  DestroyWindow(other);
  MSG msg;
  // The failure value -1 is nonzero, so a loop that tests for nonzero would take it for a message;
  // comparing with > 0 catches both the failure and the quit.
  EXPECT_EQ(GetMessageW(&msg, other, 0, 0), -1);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "messages of a destroyed window are dropped";
  EXPECT_FALSE(PostMessageW(other, WM_USER, 0, 0));
}

// Runs `body` on a thread of the platform (counted by the virtual clock) and waits for it.
class PlatformThread {
 public:
  // The body is stored before the thread starts, because Entry reads it through this at once.
  // Entry does not touch m_handle, which may still be unset when the thread begins to run.
  explicit PlatformThread(std::function<void()> body) : m_body(std::move(body)) {
    m_handle = CreateThread(nullptr, 0, &PlatformThread::Entry, this, 0, nullptr);
  }
  // Waiting here keeps this object, and whatever the body captured by reference, alive until the
  // thread has ended.
  ~PlatformThread() {
    WaitForSingleObject(m_handle, INFINITE);
    CloseHandle(m_handle);
  }

 private:
  static DWORD Entry(LPVOID self) {
    static_cast<PlatformThread*>(self)->m_body();
    return 0;
  }
  std::function<void()> m_body;
  HANDLE m_handle = nullptr;
};

TEST_F(WindowTest, PostFromAnotherThreadWakesTheWaitingQueue) {
  // The post may land before or during the wait below; both orders pass. The thread is joined when
  // the test body ends, before TearDown destroys the window.
  PlatformThread poster([this] { PostMessageW(m_window, WM_USER + 3, 42, 0); });
  MSG msg;
  ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
  EXPECT_EQ(msg.wParam, 42u);
}

TEST_F(WindowTest, SendFromAnotherThreadRunsOnTheWindowThread) {
  std::atomic<LRESULT> result{0};
  {
    PlatformThread sender([&] {
      // The sender blocks until the window's thread, waiting inside GetMessageW, has run
      // RecordingProc. A sent message does not end that wait, so the post that follows gives
      // GetMessageW something to return.
      result = SendMessageW(m_window, WM_USER + 7, 21, 0);
      PostMessageW(m_window, WM_USER + 8, 0, 0);
    });
    MSG msg;
    ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 8));
  }
  // The inner scope has joined the sender by now, so the result is final.
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(g_procThread, std::this_thread::get_id());
}

TEST_F(WindowTest, TimerCallbacksRunThroughDispatchAndForgedTicksDoNot) {
  SetTimer(m_window, 11, 20, CountingTimer);
  MSG msg;
  for (int i = 0; i < 3; ++i) {
    ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(g_callbackTicks, 3);
  KillTimer(m_window, 11);
  // Same window, id and callback as the real timer, but the timer is gone: the callback must not
  // run on the strength of the message alone.
  MSG forged{m_window, WM_TIMER, 11, reinterpret_cast<LPARAM>(&CountingTimer), 0, {}};
  DispatchMessageW(&forged);
  EXPECT_EQ(g_callbackTicks, 3);
  EXPECT_FALSE(KillTimer(m_window, 11));
}

TEST_F(WindowTest, TimersTickOnTheVirtualClock) {
  DWORD start = GetTickCount();
  SetTimer(m_window, 1, 1000, nullptr);
  MSG msg;
  ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  // Exact equality is possible because the time is virtual; a real clock would add some delay to
  // each wait.
  EXPECT_EQ(GetTickCount() - start, 1000u);
  ASSERT_GT(GetMessageW(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(GetTickCount() - start, 2000u);
  KillTimer(m_window, 1);
}

TEST_F(WindowTest, ScriptedInputReachesTheMainWindow) {
  ASSERT_TRUE(bg::input::Tap(10, 20));
  ASSERT_TRUE(bg::input::KeyPress(VK_RETURN, 13));
  std::vector<std::pair<UINT, LPARAM>> got;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) got.emplace_back(msg.message, msg.lParam);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].first, static_cast<UINT>(WM_LBUTTONDOWN));
  // The position is packed with x in the low word and y in the high word: 20 * 65536 + 10 =
  // 1310730.
  EXPECT_EQ(got[0].second, MAKELPARAM(10, 20));
  EXPECT_EQ(got[1].first, static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_EQ(got[2].first, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(got[3].first, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(got[4].first, static_cast<UINT>(WM_KEYUP));
}

TEST_F(WindowTest, FindWindowSeesLocalWindowsByClassAndTitle) {
  // The class was registered in mixed case, so this match shows that class names are compared
  // without regard to case.
  EXPECT_EQ(FindWindowW(u"windowtestclass", nullptr), m_window);
  EXPECT_EQ(FindWindowW(nullptr, u"Test"), m_window);
  EXPECT_EQ(FindWindowW(nullptr, u"Phone"), nullptr);
}

TEST(DisplayTest, RawFrameBufferAndGapiReachTheSamePixels) {
  RawFrameBufferInfo info{};
  ASSERT_EQ(ExtEscape(nullptr, GETRAWFRAMEBUFFER, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info)), 1);
  EXPECT_EQ(info.cxPixels, 240);
  EXPECT_EQ(info.cyPixels, 320);
  EXPECT_EQ(info.wBPP, 16);
  EXPECT_EQ(info.wFormat, FORMAT_565);
  GXOpenDisplay(nullptr, GX_FULLSCREEN);
  // Both routes must give the same address, so that drawing through one is seen through the other.
  EXPECT_EQ(GXBeginDraw(), info.pFramePointer);
  GXEndDraw();
  GXCloseDisplay();
  EXPECT_EQ(ExtEscape(nullptr, GETRAWFRAMEBUFFER, 0, nullptr, 4, nullptr), -1);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 320);
  // A file of this process alone: the same test may run at once in another build.
  std::string path = std::string(::testing::TempDir()) + "/display-" + std::to_string(getpid()) + ".png";
  bg::display::GetPixels()[0] = 0xF800;
  EXPECT_TRUE(bg::display::SavePng(path.c_str()));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8] = {};
  EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
  std::fclose(f);
  std::remove(path.c_str());
  // A PNG file starts with a fixed signature of eight bytes whose second byte is the letter P.
  EXPECT_EQ(sig[1], 'P');
}

std::u16string SerialFromLine() {
  HLINEAPP app = 0;
  DWORD devices = 0;
  EXPECT_EQ(lineInitialize(&app, nullptr, nullptr, nullptr, &devices), 0);
  HLINE line = 0;
  EXPECT_EQ(lineOpen(app, 0, &line, 0x00020000, 0, 0, LINECALLPRIVILEGE_NONE, 0, nullptr), 0);
  alignas(LINEGENERALINFO) BYTE block[180] = {};
  auto* info = reinterpret_cast<LINEGENERALINFO*>(block);
  // The callee learns the room it has from dwTotalSize, so this must be set before the call. The
  // serial lies behind the fixed part, at an offset counted from the start of the block.
  info->dwTotalSize = sizeof block;
  EXPECT_EQ(lineGetGeneralInfo(line, info), 0);
  std::u16string serial(reinterpret_cast<const char16_t*>(block + info->dwSerialNumberOffset));
  lineClose(line);
  lineShutdown(app);
  return serial;
}

TEST(TapiTest, SerialIsAStableRandomIdentifier) {
  std::u16string first = SerialFromLine();
  ASSERT_EQ(first.size(), 16u);
  for (char16_t c : first) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
  EXPECT_EQ(SerialFromLine(), first);
  HLINE none = 0;
  LINEGENERALINFO info{};
  // Room for the fixed part alone leaves none for the strings, so the later query must fail and
  // report the larger size it needs.
  info.dwTotalSize = sizeof info;
  EXPECT_NE(lineGetGeneralInfo(none, &info), 0) << "a line that is not open answers nothing";
  HLINEAPP app = 0;
  lineInitialize(&app, nullptr, nullptr, nullptr, nullptr);
  HLINE line = 0;
  lineOpen(app, 0, &line, 0x00020000, 0, 0, LINECALLPRIVILEGE_NONE, 0, nullptr);
  EXPECT_EQ(lineGetGeneralInfo(line, &info), static_cast<LONG>(LINEERR_STRUCTURETOOSMALL));
  EXPECT_GT(info.dwNeededSize, sizeof info);
  lineShutdown(app);
}

}  // namespace
