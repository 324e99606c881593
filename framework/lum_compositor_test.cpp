// Tests of LumCompositor: routing, modal loops and their results, the close chain, deferred deletion.
#include "framework/lum_compositor.h"

#include "framework/lum_test_app.h"
#include "framework/lum_test_virtual_time.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Private test messages, clear of the framework range.
constexpr UINT kTestMsg = 0x8000;

// Each test builds its own application and screens; the screens write what they see to m_log, so
// routing is checked by who saw a message and in what order.
class LumCompositorTest : public LumVirtualTimeTest {
 protected:
  bg::clock::Guard m_guard{"compositor test", 600000, 20000};
};

// Each row sends one message to the window and checks which element saw it first. Application and
// screens are rebuilt per row, so capture, hover and focus do not carry over.
TEST_F(LumCompositorTest, InputRoutingTable) {
  struct Case {
    const char* id;
    UINT msg;
    int x, y;
    bool childOpen;          // a modal child screen (id 2) is open over the screen (id 1)
    bool captureOnA;         // component A (id 10) holds the capture
    bool hideA;
    int expectedElement;     // who sees the message first in OnMessage
  };
  // The point 15, 15 lies inside A and 200, 200 outside it, so the capture rows show that position
  // does not matter once A holds the capture.
  const Case cases[] = {
      {"tap on A", WM_LBUTTONDOWN, 15, 15, false, false, false, 10},
      {"tap on empty space", WM_LBUTTONDOWN, 200, 200, false, false, false, 1},
      {"tap with a child open goes to the child", WM_LBUTTONDOWN, 15, 15, true, false, false, 2},
      {"key with a child open goes to the child", WM_KEYDOWN, 0, 0, true, false, false, 2},
      {"capture takes pointer input anywhere", WM_LBUTTONDOWN, 200, 200, false, true, false, 10},
      {"capture takes key input too", WM_KEYDOWN, 0, 0, false, true, false, 10},
      {"hidden capture leaves it to the screen", WM_KEYDOWN, 0, 0, false, true, true, 1},
      {"timer stays with the parent", WM_LUM_TIMER, 0, 0, true, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    m_log.clear();
    LumTestApp app;
    auto* screen = new LumTestScreen(1, &m_log);
    auto* a = new LumTestComponent(10, 10, 10, 20, 20, &m_log);
    screen->AddComponent(1, a);
    screen->Open();
    std::unique_ptr<LumTestScreen> child;
    if (c.childOpen) {
      child = std::make_unique<LumTestScreen>(2, &m_log, screen);
      child->Open();
    }
    if (c.captureOnA) a->SetCapture(a);
    if (c.hideA) a->SetVisible(false);
    // Opening the screens has logged messages too; from here on the log holds only what the row's
    // message causes.
    m_log.clear();
    LPARAM lp = MAKELPARAM(c.x, c.y);
    SendMessageW(app.GetWindow(), c.msg, c.msg == WM_KEYDOWN ? VK_RETURN : 0, lp);
    std::vector<LumSeenMessage> relevant;
    // One tap can also log hover and focus messages, so only entries with the row's own message
    // count. An unhandled message may be seen by A and then by the screen, hence the check on the
    // first entry.
    for (auto& m : m_log)
      if (m.msg == c.msg) relevant.push_back(m);
    ASSERT_FALSE(relevant.empty());
    EXPECT_EQ(relevant.front().element, c.expectedElement);
    if (c.childOpen && c.msg != WM_LUM_TIMER) {
      EXPECT_EQ(LumCountSeen(m_log, c.msg, 1), 0) << "input never reaches the parent";
    }
    // The child closes first because Close writes to its parent, which must still exist.
    if (child) child->Close();
    screen->Close();
    delete screen;
  }
}

TEST_F(LumCompositorTest, PointerFocusAndHover) {
  LumTestApp app;
  auto* screen = new LumTestScreen(1, &m_log);
  auto* a = new LumTestComponent(10, 0, 0, 50, 50, &m_log);
  auto* b = new LumTestComponent(11, 100, 0, 50, 50, &m_log);
  a->SetFocusable(true);
  b->SetFocusable(true);
  screen->AddComponent(1, a);
  screen->AddComponent(1, b);
  screen->Open();
  HWND w = app.GetWindow();
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_EQ(screen->GetFocusedId(), 10);
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_MOUSEENTER, 10), 1);
  // Column 80 lies in the gap between the two components, so A is left and nothing is entered. The
  // miss also leaves the focus on A, which is why A loses it only once, at the later press on B.
  SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(80, 10));
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_MOUSELEAVE, 10), 1);
  // The gap reset the hover id to -1, so coming back counts as a second enter.
  SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_MOUSEENTER, 10), 2);
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 10));
  EXPECT_EQ(screen->GetFocusedId(), 11);
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_KILLFOCUS, 10), 1);
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_SETFOCUS, 11), 1);
  screen->Close();
  delete screen;
}

TEST_F(LumCompositorTest, FirstInputAfterTenQuietSecondsRepaintsFully) {
  LumTestApp app;
  auto* screen = new LumTestScreen(1, &m_log);
  screen->Open();
  HWND w = app.GetWindow();
  // The last input tick outlives a single test, so this first key gives the measurement a known
  // start whatever ran before.
  SendMessageW(w, WM_KEYDOWN, VK_UP, 0);  // sets the last input tick
  m_log.clear();
  // 9999 ms is one short of the limit, so no repaint. That key restarts the count, and the next
  // wait of 10000 ms is measured from it and just reaches the limit.
  bg::clock::Advance(9999);
  SendMessageW(w, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(LumCountSeen(m_log, WM_PAINT), 0);
  bg::clock::Advance(10000);
  SendMessageW(w, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(LumCountSeen(m_log, WM_PAINT), 1);
  screen->Close();
  delete screen;
}

// The inner loop runs inside a handler that the outer loop dispatched, so its result 7 must be
// recorded before the outer 5.
TEST_F(LumCompositorTest, NestedModalLoopsEndInnerFirstWithTheirResults) {
  LumTestApp app;
  auto* base = new LumTestScreen(1, &m_log);
  base->Open();
  LumTestScreen outer(2, &m_log, base);
  LumTestScreen inner(3, &m_log, &outer);
  std::vector<int> results;
  outer.onMessage = [&](UINT msg, WPARAM, LPARAM, int* handled) {
    if (msg == kTestMsg + 1) {
      *handled = 1;
      // Blocks here until the inner screen ends; only then can the outer one set its own result.
      results.push_back(inner.RunModal());
      outer.EndModal(5, false);
    }
    return 0;
  };
  inner.onMessage = [&](UINT msg, WPARAM, LPARAM, int* handled) {
    if (msg == kTestMsg + 2) {
      *handled = 1;
      inner.EndModal(7, false);
    }
    return 0;
  };
  // Both messages are queued before any loop runs. The outer loop takes the first, and the inner
  // loop it starts finds the second waiting.
  PostMessageW(app.GetWindow(), kTestMsg + 1, 0, 0);
  PostMessageW(app.GetWindow(), kTestMsg + 2, 0, 0);
  results.push_back(outer.RunModal());
  EXPECT_EQ(results, (std::vector<int>{7, 5}));
  EXPECT_EQ(base->GetModalChild(), nullptr);
  EXPECT_FALSE(outer.IsShown());
  // The base screen hears only of its direct child; the end of the inner screen is reported to the
  // outer one.
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_CHILDCLOSE, 1), 1);
  base->Close();
  delete base;
}

// The request is made once, in the innermost screen. Each running screen ends its loop and posts a
// new request for the one below, until the base screen, which has no loop and no parent, destroys
// the window.
TEST_F(LumCompositorTest, CloseRequestTravelsUpTheChainAndDestroysTheWindow) {
  LumTestApp app;
  auto* base = new LumTestScreen(1, &m_log);
  base->Open();
  LumTestScreen outer(2, &m_log, base);
  LumTestScreen inner(3, &m_log, &outer);
  std::vector<int> order;
  outer.onMessage = [&](UINT msg, WPARAM, LPARAM, int* handled) {
    if (msg == kTestMsg + 1) {
      *handled = 1;
      inner.RunModal();
      // Recorded after RunModal returns, so the order shows when each loop really ended and not
      // when it was asked to.
      order.push_back(3);
    }
    return 0;
  };
  PostMessageW(app.GetWindow(), kTestMsg + 1, 0, 0);
  PostMessageW(app.GetWindow(), kTestMsg + 2, 0, 0);
  inner.onMessage = [&](UINT msg, WPARAM, LPARAM, int*) {
    if (msg == kTestMsg + 2) Lum::SendCloseRequest();
    return 0;
  };
  outer.RunModal();
  order.push_back(2);
  // The request for the base screen is still queued: pump it.
  app.Pump();
  EXPECT_EQ(order, (std::vector<int>{3, 2}));
  EXPECT_FALSE(IsWindow(app.GetWindow()));
  std::vector<int> closedBy;
  for (auto& m : m_log)
    if (m.msg == WM_LUM_CLOSE) closedBy.push_back(m.element);
  EXPECT_EQ(closedBy, (std::vector<int>{3, 2, 1})) << "one request per screen, topmost first";
  EXPECT_TRUE(app.quitSeen);
  delete base;
}

// GetMessageW takes WM_QUIT off the queue, so the loop has to post it again. The message found
// after RunModal is that second one, and its exit code must still be 4.
TEST_F(LumCompositorTest, QuitInsideAModalLoopEndsItAndReachesTheOuterLoop) {
  LumTestApp app;
  LumTestScreen modal(1, &m_log);
  modal.onMessage = [&](UINT msg, WPARAM, LPARAM, int*) {
    if (msg == kTestMsg) PostQuitMessage(4);
    return 0;
  };
  PostMessageW(app.GetWindow(), kTestMsg, 0, 0);
  modal.RunModal();
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 4u);
}

TEST_F(LumCompositorTest, ModalLoopEndsWhenTheWindowIsDestroyedUnderIt) {
  LumTestApp app;
  LumTestScreen modal(1, &m_log);
  modal.onMessage = [&](UINT msg, WPARAM, LPARAM, int*) {
    if (msg == kTestMsg) DestroyWindow(app.GetWindow());
    return 0;
  };
  PostMessageW(app.GetWindow(), kTestMsg, 0, 0);
  // EndModal never runs here, so the result is the 0 that RunModal starts with.
  EXPECT_EQ(modal.RunModal(), 0);
  EXPECT_FALSE(modal.IsShown());
}

TEST_F(LumCompositorTest, RunModalWithoutParentRestoresTheActiveScreen) {
  LumTestApp app;
  auto* base = new LumTestScreen(1, &m_log);
  base->Open();
  LumTestScreen modal(2, &m_log);
  modal.onMessage = [&](UINT msg, WPARAM, LPARAM, int*) {
    if (msg == WM_LUM_SHOWN) {
      EXPECT_EQ(app.GetActiveScreen(), &modal);
      // Ends the screen before its loop has begun: the flag was raised before WM_LUM_SHOWN, so the
      // loop is skipped and 9 still comes back.
      modal.EndModal(9, false);
    }
    return 0;
  };
  EXPECT_EQ(modal.RunModal(), 9);
  // The modal screen has no parent, so it took the active place itself and had to give it back to
  // the screen it displaced.
  EXPECT_EQ(app.GetActiveScreen(), base);
  base->Close();
  delete base;
}

// The handler closes and discards the very screen it runs in. The test has no delete of its own,
// because the deferred deletion takes the screen over.
TEST_F(LumCompositorTest, AScreenDeletedInItsOwnHandlerGoesAfterTheMessage) {
  LumTestApp app;
  auto* screen = new LumTestScreen(1, &m_log);
  screen->Open();
  bool stillThere = false;
  screen->onMessage = [&](UINT msg, WPARAM, LPARAM, int* handled) {
    if (msg == kTestMsg) {
      screen->Close();
      Lum::DeleteLater(screen);
      Lum::DeleteLater(screen);  // twice: still deleted once
      stillThere = screen->GetId() == 1;  // the screen is alive until the handler returns
      *handled = 1;
    }
    return 0;
  };
  // Gives the application something to forget: destroying the element must also remove this timer.
  app.SetElementTimer(screen, 3, 100);
  PostMessageW(app.GetWindow(), kTestMsg, 0, 0);
  app.Pump();
  EXPECT_TRUE(stillThere);
  EXPECT_EQ(app.GetActiveScreen(), nullptr);
  // The deleted screen's timer left the table: its ticks reach nobody (ASan would see a tick
  // delivered to the freed screen).
  bg::clock::Advance(500);
  app.Pump();
}

// Opening the menu deactivates the splash screen but does not close it. Closing the splash later
// must therefore leave the menu active, while closing the menu leaves no active screen.
TEST_F(LumCompositorTest, ClosingAnInactiveTopScreenKeepsTheActiveOne) {
  LumTestApp app;
  auto* splash = new LumTestScreen(1, &m_log);
  auto* menu = new LumTestScreen(2, &m_log);
  splash->Open();
  menu->Open();
  EXPECT_EQ(LumCountSeen(m_log, WM_LUM_DEACTIVATE, 1), 1);
  splash->Close();
  EXPECT_EQ(app.GetActiveScreen(), menu);
  EXPECT_FALSE(splash->IsShown());
  menu->Close();
  EXPECT_EQ(app.GetActiveScreen(), nullptr);
  delete splash;
  delete menu;
}

}  // namespace
