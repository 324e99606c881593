// LumTestApp: an application with a headless main window for tests of the framework and controls.
#pragma once

#include "framework/lum_app.h"
#include "framework/lum_compositor.h"
#include "framework/lum_component.h"
#include "framework/lum_messages.h"
#include "framework/lum_rect.h"
#include "platform/backend.h"
#include "platform/clock.h"

#include <functional>
#include <string>
#include <vector>

// One message as a test element saw it.
struct LumSeenMessage {
  int element;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
};

// The application object of a test: creates the main window as WinMain does (headless backend,
// class registered, window created with the application as creation parameter) but runs no
// loop; the destructor destroys the window and drops what is left in the queue.
class LumTestApp : public LumApp {
 public:
  LumTestApp() {
    bg::backend::UseHeadless();
    static int s_count = 0;
    m_className = u"LumTestApp" + std::u16string(1, static_cast<char16_t>(u'A' + (s_count++ % 26)));
    WNDCLASSW wc{};
    wc.lpfnWndProc = &LumApp::WindowProc;
    wc.lpszClassName = m_className.c_str();
    RegisterClassW(&wc);
    QueryFrameBuffer();
    HWND window = CreateWindowExW(0, m_className.c_str(), u"Test", WS_VISIBLE, 0, 0, 320, 320, nullptr, nullptr, nullptr,
                                  this);
    SetWindow(window);
    ValidateRect(window, nullptr);
  }
  ~LumTestApp() override {
    HWND window = GetWindow();
    if (IsWindow(window)) DestroyWindow(window);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    UnregisterClassW(m_className.c_str(), nullptr);
  }
  void GetSettings(LumSettings*, LumVersionInfo*) override {}
  int OnIdle(int count) override {
    ++idleCalls;
    return onIdle ? onIdle(count) : 0;
  }
  // Dispatches what is waiting, without blocking.
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quitSeen = true;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      DeletePending();
    }
  }

  std::function<int(int)> onIdle;
  int idleCalls = 0;
  bool quitSeen = false;

 private:
  std::u16string m_className;
};

// A screen that records what reaches its OnMessage and lets a test react.
class LumTestScreen : public LumCompositor {
 public:
  LumTestScreen(int id, std::vector<LumSeenMessage>* log, LumElement* parent = nullptr)
      : LumCompositor(id, 0, 0, 240, 320, parent), m_log(log) {}
  int OnMessage(LumApp*, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override {
    if (m_log != nullptr) m_log->push_back({GetId(), msg, wparam, lparam});
    if (onMessage) return onMessage(msg, wparam, lparam, handled);
    return 0;
  }
  std::function<int(UINT, WPARAM, LPARAM, int*)> onMessage;

 private:
  std::vector<LumSeenMessage>* m_log;  // not owned
};

// A component with a rectangular zone that records its messages; it accepts the focus when
// focusable and marks the messages listed in `handles` as handled.
class LumTestComponent : public LumComponent {
 public:
  LumTestComponent(int id, int x, int y, int w, int h, std::vector<LumSeenMessage>* log)
      : LumComponent(id, nullptr, nullptr), m_log(log) {
    RECT r{x, y, x + w - 1, y + h - 1};
    SetRect(&r);
    LumRect zone(r);
    SetZone(&zone);
  }
  int OnMessage(LumApp*, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override {
    if (m_log != nullptr) m_log->push_back({GetId(), msg, wparam, lparam});
    if (msg == WM_LUM_SETFOCUS && IsFocusable()) *handled = 1;
    for (UINT m : handles)
      if (m == msg) *handled = 1;
    return 0;
  }
  int Draw(Lum::LumPainter*) override {
    if (drawLog != nullptr) drawLog->push_back(GetId());
    return 1;
  }
  std::vector<UINT> handles;
  std::vector<int>* drawLog = nullptr;

 private:
  std::vector<LumSeenMessage>* m_log;  // not owned
};

// Counts the messages of one kind in a log, optionally for one element.
inline int LumCountSeen(const std::vector<LumSeenMessage>& log, UINT msg, int element = -1) {
  int n = 0;
  for (const auto& m : log)
    if (m.msg == msg && (element == -1 || m.element == element)) ++n;
  return n;
}
