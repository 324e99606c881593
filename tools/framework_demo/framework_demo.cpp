// A small program on the framework: one test screen that marks taps, for the real-window test.
//
// It prints one line per event on stdout ("ready", "tap x y", "key vk", "suspended",
// "resumed", "exit", or "second instance" when another start already runs); Escape or the
// window's close button ends it. Without a display it says so and ends with 1. Environment:
// DEMO_QUIT_AFTER_MS closes it after that many ms; DEMO_SUSPEND_AT_START minimises it at once;
// DEMO_QUIT_ON_RESUME closes it when it is brought back.
#include "framework/lum_app.h"
#include "framework/lum_compositor.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter_display.h"
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Runs a DemoScreen under a DemoApp and reports what reaches it as text lines that another process
// can follow. main installs the factory for DemoApp and hands control to WinMain; InitInstance
// then sets up the painter, the screen and the optional timer. Escape, the timer and the resume
// option all end the program the same way, by posting WM_LUM_CLOSE.
constexpr int kQuitTimer = 1;
// Set by InitInstance and read by main after WinMain returns: still false means that no instance
// was set up in this process.
bool g_initialized = false;

// Flushes after each line, because stdout into a pipe is block buffered and a reading process
// would otherwise wait. Formats without placeholders ignore the two zeros.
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
          // The marks are redrawn from m_taps, so they survive a repaint. A tap at (50, 100) fills
          // 8 by 8 pixels from (46, 96).
          for (const POINT& p : m_taps) painter->FillRectAlpha(p.x - 4, p.y - 4, 8, 8, RGB(220, 0, 0), RGB(255, 255, 255), 100);
          painter->PopClip(nullptr);
        }
        // Done even without a painter: a window left invalid would keep asking for WM_PAINT.
        ValidateRect(app->GetWindow(), nullptr);
        *handled = 1;
        return 0;
      case WM_LBUTTONDOWN: {
        POINT p = LumPointFromLParam(lparam);
        m_taps.push_back(p);
        Say("tap %d %d", p.x, p.y);
        // Shows the new mark at once, without waiting for the next WM_PAINT.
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
    // The painter is set before the screen opens, since the screen fetches it from the application
    // when it draws.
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

const char kUsage[] =
    "usage: framework_demo\n"
    "A test screen of the framework (not the game): a green screen with a brown box, where\n"
    "each tap (left mouse button) leaves a red mark. Every event is printed on standard output,\n"
    "one a line: ready, tap X Y (screen pixels), key VK (the key code), suspended, resumed,\n"
    "exit. Escape or the window's close button ends it. BACKGAMMON_WINDOW_SCALE=1..8 sizes\n"
    "the window; BACKGAMMON_BACKEND=headless runs it without one.\n";

int main(int argc, char** argv) {
  if (argc > 1) {
    // Help counts only as the sole argument, printing to stdout with status 0. With anything else
    // the usage goes to stderr and the status is 2.
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (!help) std::fprintf(stderr, "framework_demo: unexpected argument \"%s\": it takes none\n", argv[1]);
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  if (bg::backend::NoDisplay()) {
    std::fprintf(stderr,
                 "framework_demo: cannot open a window: no display (set DISPLAY or WAYLAND_DISPLAY to a running "
                 "desktop; BACKGAMMON_BACKEND=headless runs without a window)\n");
    return 1;
  }
  // Must be set before WinMain, which takes no application object as an argument.
  Lum::AppFactory = [](HINSTANCE, HINSTANCE, LPWSTR, int) -> LumApp* { return new DemoApp; };
  int result = WinMain(nullptr, nullptr, nullptr, SW_SHOW);
  if (!g_initialized) Say("second instance");
  return result;
}
