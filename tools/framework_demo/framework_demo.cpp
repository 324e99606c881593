// A small program on the framework: one screen that shows taps, for the real-window test.
//
// It prints one line per event on stdout ("ready", "tap x y", "key vk", "suspended",
// "resumed", "exit", or "second instance" when another start already runs). Environment:
// DEMO_QUIT_AFTER_MS closes it after that many ms; DEMO_SUSPEND_AT_START minimises it at once;
// DEMO_QUIT_ON_RESUME closes it when it is brought back.
#include "framework/lum_app.h"
#include "framework/lum_compositor.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter_display.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kQuitTimer = 1;
bool g_initialized = false;

void Say(const char* format, int a = 0, int b = 0) {
  std::printf(format, a, b);
  std::printf("\n");
  std::fflush(stdout);
}

class DemoScreen : public LumCompositor {
 public:
  DemoScreen() : LumCompositor(1, 0, 0, 240, 320, nullptr) {}

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override {
    Lum::LumPainter* painter = app->GetPainter();
    switch (msg) {
      case WM_PAINT:
        if (painter != nullptr) {
          painter->PushClip(nullptr, nullptr);
          painter->FillRectAlpha(0, 0, 239, 319, RGB(0, 90, 40), RGB(0, 90, 40), 100);
          painter->FillRectAlpha(20, 40, 199, 239, RGB(200, 170, 110), RGB(90, 50, 20), 100);
          for (const POINT& p : m_taps) painter->FillRectAlpha(p.x - 4, p.y - 4, 8, 8, RGB(220, 0, 0), RGB(255, 255, 255), 100);
          painter->PopClip(nullptr);
        }
        ValidateRect(app->GetWindow(), nullptr);
        *handled = 1;
        return 0;
      case WM_LBUTTONDOWN: {
        POINT p = LumPointFromLParam(lparam);
        m_taps.push_back(p);
        Say("tap %d %d", p.x, p.y);
        if (painter != nullptr) painter->FillRectAlpha(p.x - 4, p.y - 4, 8, 8, RGB(220, 0, 0), RGB(255, 255, 255), 100);
        *handled = 1;
        return 0;
      }
      case WM_KEYDOWN:
        Say("key %d", static_cast<int>(wparam));
        if (wparam == VK_ESCAPE) Lum::PostAppMessage(WM_LUM_CLOSE, 0, 0);
        *handled = 1;
        return 0;
      case WM_LUM_SHOWN:
        Say("ready");
        return 0;
      case WM_LUM_KILLFOCUS:
        Say("suspended");
        return 0;
      case WM_LUM_SETFOCUS:
        Say("resumed");
        if (std::getenv("DEMO_QUIT_ON_RESUME") != nullptr) Lum::PostAppMessage(WM_LUM_CLOSE, 0, 0);
        return 0;
      case WM_LUM_TIMER:
        if (wparam == kQuitTimer) Lum::PostAppMessage(WM_LUM_CLOSE, 0, 0);
        return 0;
      default:
        return 0;
    }
  }

 private:
  std::vector<POINT> m_taps;
};

class DemoApp : public LumApp {
 public:
  void GetSettings(LumSettings* settings, LumVersionInfo*) override {
    settings->title = u"Framework demo";
    settings->className = u"FrameworkDemoClass";
  }
  int InitInstance(LumDisplayProperties* display) override {
    g_initialized = true;
    SetPainter(new Lum::LumPainterDisplay(display));
    m_screen = new DemoScreen;
    m_screen->Open();
    if (const char* ms = std::getenv("DEMO_QUIT_AFTER_MS")) SetElementTimer(m_screen, kQuitTimer, std::atoi(ms));
    if (std::getenv("DEMO_SUSPEND_AT_START") != nullptr) Suspend(true);
    return 1;
  }
  int ExitInstance() override {
    KillElementTimer(m_screen, kQuitTimer);
    Say("exit");
    return 0;
  }

 private:
  DemoScreen* m_screen = nullptr;  // the active screen; the application deletes it
};

}  // namespace

int main() {
  Lum::AppFactory = [](HINSTANCE, HINSTANCE, LPWSTR, int) -> LumApp* { return new DemoApp; };
  int result = WinMain(nullptr, nullptr, nullptr, SW_SHOW);
  if (!g_initialized) Say("second instance");
  return result;
}
