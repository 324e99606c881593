// LumControlTest: the fixture of control tests: a headless application with a 240 x 320 painter,
// one test screen that records what reaches it, virtual time and pointer and key helpers.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "framework/lum_painter.h"
#include "framework/lum_test_app.h"
#include "framework/lum_test_skin.h"

class LumControlTest : public ::testing::Test {
 protected:
  LumControlTest() {
    bg::clock::SetQuietPeriod(1);
    m_app.SetPainter(new Lum::LumPainter(240, 320));
    m_screen = new LumTestScreen(1, &m_log);
  }
  ~LumControlTest() override {
    if (m_screen->IsShown())
      m_screen->Close();
    delete m_screen;
  }

  // Opens the screen (the active screen) after the controls were added.
  void Open() {
    m_screen->Open();
    m_log.clear();
  }
  // Adds a control to the screen (layer 1), opens the screen and gives the control the focus;
  // what that reported is forgotten.
  void OpenFocused(LumComponent* control) {
    m_screen->AddComponent(1, control);
    Open();
    control->SendMessage(WM_LUM_SETFOCUS, 0, 0, nullptr);
    m_log.clear();
  }
  // Sends each unit of text to a control as the on-screen keyboard does.
  static void TypeInto(LumElement* control, std::u16string_view text) {
    for (char16_t c : text)
      control->SendMessage(WM_LUM_KEYBOARDCHAR, c, 1, nullptr);
  }
  HWND Window() { return m_app.GetWindow(); }
  void Down(int x, int y) { SendMessageW(Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
  void Move(int x, int y) { SendMessageW(Window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
  void Up(int x, int y) { SendMessageW(Window(), WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
  void Tap(int x, int y) {
    Down(x, y);
    Up(x, y);
  }
  void KeyDown(UINT key) { SendMessageW(Window(), WM_KEYDOWN, key, 0); }
  void KeyUp(UINT key) { SendMessageW(Window(), WM_KEYUP, key, 0); }
  void Key(UINT key) {
    KeyDown(key);
    KeyUp(key);
  }
  // Lets virtual time pass and dispatches what became due (timer ticks, posted messages).
  void Wait(uint64_t ms) {
    for (uint64_t done = 0; done < ms; done += 10) {
      bg::clock::Advance(10);
      m_app.Pump();
    }
  }
  // The notification codes that reached the screen from component `id`, in order.
  std::vector<int> Notes(int id) const {
    std::vector<int> codes;
    for (const LumSeenMessage& m : m_log) {
      if (m.msg == WM_LUM_NOTIFY && LOWORD(m.wparam) == id)
        codes.push_back(HIWORD(m.wparam));
    }
    return codes;
  }
  Lum::LumPainter* Painter() { return m_app.GetPainter(); }
  COLORREF PixelAt(int x, int y) { return Painter()->GetSurface()->GetPixel(x, y); }

  bg::clock::VirtualTime m_time{100000};
  bg::clock::Guard m_guard{"control test", 600000, 60000};
  std::vector<LumSeenMessage> m_log;
  LumTestApp m_app;
  LumTestScreen* m_screen = nullptr;  // owned
};
