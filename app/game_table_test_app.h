// Test and benchmark stand-ins of the game table: the application object on a headless main
// window, a painter that records its copies to the display, and recorded sound cues.
#pragma once

#include "app/k7_app.h"
#include "app/k7_painter.h"
#include "framework/lum_painter_display.h"
#include "platform/backend.h"
#include "platform/clock.h"

#include <functional>
#include <string>
#include <vector>

// The display painter of the game that records every copy to the display: one per outermost
// clip bracket, or one per drawing call made outside a bracket.
class RecordingPainter : public K7Painter {
 public:
  struct Flush {
    RECT rect;
    uint64_t at;  // platform clock, ms
  };
  explicit RecordingPainter(const LumDisplayProperties* display) : K7Painter(display) {}

  LumPainter* PushClip(const RECT* clip, RECT* old) override {
    if (m_depth++ == 0)
      m_bracket = clip ? *clip : RECT{0, 0, GetWidth() - 1, GetHeight() - 1};
    return K7Painter::PushClip(clip, old);
  }
  void PopClip(const RECT* saved) override {
    const bool outer = m_depth > 0 && --m_depth == 0;
    K7Painter::PopClip(saved);
    if (outer) {
      flushes.push_back({m_bracket, bg::clock::Now()});
      if (onFlush)
        onFlush();
    }
  }
  void Blit(int x, int y, int w, int h, LuSurface* source, int sx, int sy, COLORREF key, int opacity,
            int rotation) override {
    if (m_depth == 0)
      flushes.push_back({RECT{x, y, x + w - 1, y + h - 1}, bg::clock::Now()});
    K7Painter::Blit(x, y, w, h, source, sx, sy, key, opacity, rotation);
  }

  std::vector<Flush> flushes;
  std::function<void()> onFlush;  // after each bracket's copy to the display

 private:
  int m_depth = 0;
  RECT m_bracket{};
};

// Cues as the engine and the table play them.
class RecordingCues : public ISoundCues {
 public:
  int PlayCue(K7SoundCue cue) override {
    cues.push_back(cue);
    return 1;
  }
  std::vector<K7SoundCue> cues;
};

// The application object with a headless main window, started as the program starts it.
class TableTestApp : public K7App {
 public:
  TableTestApp() {
    bg::backend::UseHeadless();
    static int s_count = 0;
    m_className = u"TableTestApp" + std::u16string(1, static_cast<char16_t>(u'A' + (s_count++ % 26)));
    WNDCLASSW wc{};
    wc.lpfnWndProc = &LumApp::WindowProc;
    wc.lpszClassName = m_className.c_str();
    RegisterClassW(&wc);
    QueryFrameBuffer();
    HWND window =
        CreateWindowExW(0, m_className.c_str(), u"Test", WS_VISIBLE, 0, 0, 320, 320, nullptr, nullptr, nullptr, this);
    SetWindow(window);
    ValidateRect(window, nullptr);
  }
  ~TableTestApp() override {
    HWND window = GetWindow();
    if (IsWindow(window))
      DestroyWindow(window);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    UnregisterClassW(m_className.c_str(), nullptr);
  }
  ISoundCues* GetSoundCues() override { return &recorded; }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      DeletePending();
    }
  }

  RecordingCues recorded;

 protected:
  DWORD GetAvailableMemory() override { return 64u << 20; }

 private:
  std::u16string m_className;
};

