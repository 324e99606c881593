// The two backends behind the window layer (desktop on SDL2, headless for tests) and the
// scripted input, frame buffer and message-box answers that tests use.
#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <string>

// The backend is chosen once, at the first window call, from the environment variable
// BACKGAMMON_BACKEND: "headless" or "desktop" (the default). When no display can be opened
// (neither DISPLAY nor WAYLAND_DISPLAY is set, or SDL finds only its off-screen drivers) the
// headless backend stands in for the desktop one and NoDisplay() says so: a program that needs
// a window reports it and ends. BACKGAMMON_WINDOW_SCALE (1 to 8, default 2) sets how many
// window pixels show one screen pixel.
namespace bg::backend {

enum class Kind { Headless, Desktop };

// Internal interface of a backend; every call comes from the window layer on the thread that
// owns the main window.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual Kind GetKind() const = 0;
  // The main window became visible (first ShowWindow with a showing command).
  virtual void OnShow(HWND window, const std::u16string& title) = 0;
  // The main window's icon, a PNG picture (the bytes stay the caller's); ignored by default.
  virtual void SetIcon(HWND window, const BYTE* png, size_t size) {
    (void)window;
    (void)png;
    (void)size;
  }
  virtual void OnMinimize(HWND window) = 0;
  virtual void OnRaise(HWND window) = 0;
  virtual void OnDestroy(HWND window) = 0;
  // Turns what the outside world did (mouse, keys, focus, close button) into posted messages.
  virtual void PumpEvents() = 0;
  // How often (real ms) a waiting queue must wake to call PumpEvents; 0: never needed.
  virtual DWORD GetPollInterval() const = 0;
  // The frame buffer was written (GXEndDraw); shows what changed.
  virtual void Present() = 0;
  virtual int ShowMessageBox(const std::u16string& text, const std::u16string& caption, UINT type) = 0;
};

// A message box told on standard error, in one line ("caption: text", line breaks as spaces):
// how the headless backend shows every box, and the desktop one a box it cannot open.
void WriteMessageBoxLine(const std::u16string& text, const std::u16string& caption);

// The backend in use (created on first call).
Backend& Current();
Kind GetKind();
// True when the desktop backend was asked for and no display could be opened (the backend in
// use is then the headless one). Chooses the backend when none is chosen yet.
bool NoDisplay();
// Selects the headless backend; a test calls it before its first window call. Later calls
// replace a desktop backend that exists (its window is closed) by the headless one.
void UseHeadless();

}  // namespace bg::backend

// Scripted input: each call posts what the device would deliver to the main window (the first
// top-level window shown and not destroyed): pointer messages in screen coordinates with
// MK_LBUTTON while the stylus is down, key messages with the virtual key, WM_CHAR, focus loss
// and gain, and the close request of the window's close button. The desktop backend uses the
// same calls for real events. Callable from any thread. False when there is no main window.
namespace bg::input {

bool PointerDown(int x, int y);
bool PointerMove(int x, int y);
bool PointerUp(int x, int y);
// Down and up at the same point.
bool Tap(int x, int y);
bool KeyDown(UINT virtualKey);
bool KeyUp(UINT virtualKey);
// Down, then WM_CHAR with `character` when it is not 0, then up.
bool KeyPress(UINT virtualKey, WCHAR character = 0);
bool Char(WCHAR character);
bool FocusLoss();
bool FocusGain();
bool CloseButton();
// Posts WM_NULL, so that a message loop waiting for input runs once more and reaches its idle
// time (a control thread wakes the loop this way).
bool Wake();

}  // namespace bg::input

// The headless backend's message box: it answers at once, remembers what it was shown and
// writes it to standard error (WriteMessageBoxLine).
namespace bg::headless {

void SetMessageBoxAnswer(int answer);  // IDOK until set
int GetMessageBoxCount();
std::u16string GetLastMessageBoxText();
std::u16string GetLastMessageBoxCaption();

}  // namespace bg::headless
