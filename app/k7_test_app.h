// K7TestApp: the game's application object over a headless main window, for tests.
#pragma once

#include "app/k7_app.h"
#include "framework/lum_painter_display.h"
#include "platform/backend.h"
#include "platform/window.h"

#include <functional>
#include <string>

// Creates the main window as the program entry does (headless backend, the application as the
// creation parameter) and opens the display, but runs no loop: Start calls GetSettings and
// InitInstance, Pump dispatches what waits. The memory figure and the skin loads can be
// replaced. The destructor runs ExitInstance when the test did not.
class K7TestApp : public K7App {
 public:
  K7TestApp() {
    bg::backend::UseHeadless();
    static int s_count = 0;
    m_className = u"K7TestApp" + std::u16string(1, static_cast<char16_t>(u'A' + (s_count++ % 26)));
    WNDCLASSW wc{};
    wc.lpfnWndProc = &LumApp::WindowProc;
    wc.lpszClassName = m_className.c_str();
    RegisterClassW(&wc);
    QueryFrameBuffer();
    HWND window = CreateWindowExW(0, m_className.c_str(), u"Backgammon", WS_VISIBLE, 0, 0, 320, 320, nullptr,
                                  nullptr, nullptr, this);
    SetWindow(window);
    ValidateRect(window, nullptr);
  }
  ~K7TestApp() override {
    if (m_initialised && !m_exited) ExitInstance();
    HWND window = GetWindow();
    if (IsWindow(window)) DestroyWindow(window);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    UnregisterClassW(m_className.c_str(), nullptr);
  }

  int Start() {
    GetSettings(GetWindowSettings(), &m_version);
    LumDisplayProperties display{};
    Lum::OpenDisplay(GetWindow(), &display);
    m_initialised = true;
    return InitInstance(&display);
  }
  int ExitInstance() override {
    m_exited = true;
    return K7App::ExitInstance();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      DeletePending();
    }
  }

  DWORD availableMemory = 64u << 20;
  int failSkin = 0;  // a skin id whose load fails
  LumVersionInfo m_version{};

 protected:
  DWORD GetAvailableMemory() override { return availableMemory; }
  bool LoadSkinResource(LumSkin* skin, int resourceId) override {
    return resourceId != failSkin && K7App::LoadSkinResource(skin, resourceId);
  }

 private:
  std::u16string m_className;
  bool m_initialised = false;
  bool m_exited = false;
};
