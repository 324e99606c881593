// Windows, message queues and timers over the backends, all waiting on the platform clock.
#include "platform/window.h"

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/instance_link.h"
#include "platform/last_error.h"
#include "platform/resources.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace {

// Keeps windows, classes, timers and one message queue per thread in tables shared under a
// recursive mutex. Messages enter through PostMessageW or SendMessageW, or are derived from paint
// flags and due timers; GetMessageW and PeekMessageW take them out and DispatchMessageW hands them
// to the window procedure. The first window shown becomes the main window, which is tied to the
// backend, receives the scripted input and is published for a second start. Whatever can make a
// waiting thread's condition true is followed by a wake of the platform clock. Window procedures
// run unlocked, so anything they need is copied out first.
struct WindowClass {
  std::u16string name;
  WNDCLASSW wc;
};

// One entry of g_windows, which owns it. Any window procedure may destroy its window, so a Window
// pointer must not be used after the lock was released; look the handle up again.
struct Window {
  HWND handle = nullptr;
  std::u16string className;
  std::u16string title;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};
  std::thread::id thread;
  bool visible = false;
  bool minimized = false;
  // A flag and not a queued message, so several invalidations before the next paint give a single
  // WM_PAINT.
  bool paintPending = false;
  // Set when DestroyWindow starts; the window can still be found while it handles WM_DESTROY, but
  // no longer accepts posted messages.
  bool destroying = false;
  bool standIn = false;  // a first instance's window seen from a second start
  LONG_PTR userData = 0;
};

// Ticks are not queued. TakeMessageLocked compares due with the clock and builds WM_TIMER on
// demand.
struct Timer {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT period = 0;
  TIMERPROC proc = nullptr;
  uint64_t due = 0;
  std::thread::id thread;
};

// Shared by the sending thread and the queue of the receiver. The sender may give up when the
// window disappears while the receiver still holds the call, hence the shared_ptr.
struct SentCall {
  HWND window;
  UINT msg;
  WPARAM wparam;
  LPARAM lparam;
  LRESULT result = 0;
  bool done = false;
};

struct Queue {
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentCall>> sent;
  // A separate request instead of a message, so it is delivered only after the matching posted
  // messages.
  bool quit = false;
  int quitCode = 0;
};

// Every field below is guarded by g_mutex; window procedures and callbacks run without it.
std::recursive_mutex g_mutex;
std::vector<WindowClass> g_classes;
std::unordered_map<HWND, std::unique_ptr<Window>> g_windows;
std::map<std::thread::id, Queue> g_queues;
std::vector<Timer> g_timers;
uintptr_t g_nextHandle = 0x10010;
UINT_PTR g_nextThreadTimer = 0x7FFF0001;
// Null until a first window is shown and again once that window is destroyed; the next one shown
// then takes its place.
HWND g_mainWindow = nullptr;
std::thread::id g_mainThread;
HWND g_foreground = nullptr;
HWND g_focus = nullptr;
HWND g_capture = nullptr;
POINT g_cursor{};
UINT g_closeMessage = WM_CLOSE;

using Lock = std::unique_lock<std::recursive_mutex>;

// Only ASCII letters are folded; other characters must match exactly.
bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::u16string ToString(LPCWSTR text) {
  // Null becomes an empty string, so callers for which null has its own meaning must test the
  // pointer itself.
  if (text == nullptr) return {};
  std::u16string s;
  while (*text != 0) s.push_back(*text++);
  return s;
}

Window* FindWindowLocked(HWND handle) {
  auto it = g_windows.find(handle);
  return it == g_windows.end() ? nullptr : it->second.get();
}

// The window of a handle, or null with ERROR_INVALID_WINDOW_HANDLE set. Lock held.
Window* FindWindowOrFail(HWND handle) {
  Window* w = FindWindowLocked(handle);
  if (w == nullptr) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

bool InRange(UINT msg, UINT min, UINT max) {
  // 0 and 0 together mean no filter, as in the Windows calls that pass these values through.
  if (min == 0 && max == 0) return true;
  return msg >= min && msg <= max;
}

bool MatchesWindow(HWND msgWindow, HWND filter) {
  // A null filter also admits thread messages, whose window is null; any other filter leaves them
  // out.
  return filter == nullptr || msgWindow == filter;
}

// Runs the sent calls waiting for this thread (the window procedures run unlocked).
void ProcessSentCalls(Lock& lock) {
  auto me = std::this_thread::get_id();
  for (;;) {
    // Looked up again on each pass because the procedure ran unlocked and may have changed the
    // queues, for example by sending or posting.
    auto qit = g_queues.find(me);
    if (qit == g_queues.end() || qit->second.sent.empty()) return;
    std::shared_ptr<SentCall> call = qit->second.sent.front();
    qit->second.sent.pop_front();
    Window* w = FindWindowLocked(call->window);
    WNDPROC proc = w != nullptr ? w->proc : nullptr;
    lock.unlock();
    // If the window has gone in the meantime the call still completes, with result 0, so that the
    // sender wakes up.
    LRESULT result = proc != nullptr ? proc(call->window, call->msg, call->wparam, call->lparam) : 0;
    lock.lock();
    call->result = result;
    call->done = true;
    bg::clock::WakeWaiters();
  }
}

// Looks for the next message of this thread in Windows' order: posted messages, the quit
// request (whatever the window filter, but only inside the range filter), a pending paint, a due timer. With `remove` it is taken out (a paint request and a
// timer tick are then consumed, so neither repeats until it is due again).
bool TakeMessageLocked(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  auto me = std::this_thread::get_id();
  Queue& q = g_queues[me];
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    // A message the filter rejects stays queued in its place, and later ones may overtake it.
    if (!MatchesWindow(it->hwnd, filter) || !InRange(it->message, min, max)) continue;
    *out = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  if (q.quit && InRange(WM_QUIT, min, max)) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, GetTickCount(), g_cursor};
    if (remove) q.quit = false;
    return true;
  }
  if (InRange(WM_PAINT, min, max)) {
    for (auto& [handle, w] : g_windows) {
      if (w->thread != me || !w->paintPending || !w->visible || !MatchesWindow(handle, filter)) continue;
      *out = MSG{handle, WM_PAINT, 0, 0, GetTickCount(), g_cursor};
      if (remove) w->paintPending = false;
      return true;
    }
  }
  if (InRange(WM_TIMER, min, max)) {
    uint64_t now = bg::clock::Now();
    Timer* best = nullptr;
    for (auto& t : g_timers) {
      if (t.thread != me || t.due > now || !MatchesWindow(t.window, filter)) continue;
      // Among several due timers the one overdue longest wins, which keeps a fast timer from
      // starving a slow one.
      if (best == nullptr || t.due < best->due) best = &t;
    }
    if (best != nullptr) {
      *out = MSG{best->window, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), GetTickCount(), g_cursor};
      // Counted from now and not from the old due time, so missed ticks collapse into one. A 100
      // ms timer due at 1000 and taken at 1350 is next due at 1450.
      if (remove) best->due = now + best->period;
      return true;
    }
  }
  return false;
}

// Earliest deadline of this thread's timers that the filter lets through.
uint64_t NextTimerDueLocked(HWND filter, UINT min, UINT max) {
  if (!InRange(WM_TIMER, min, max)) return bg::clock::kForever;
  auto me = std::this_thread::get_id();
  uint64_t due = bg::clock::kForever;
  for (auto& t : g_timers)
    if (t.thread == me && MatchesWindow(t.window, filter)) due = std::min(due, t.due);
  return due;
}

bool HasSentCallsLocked() {
  auto it = g_queues.find(std::this_thread::get_id());
  return it != g_queues.end() && !it->second.sent.empty();
}

// The outside world: backend events and a second start's raise request. Main thread only.
void PumpOutside() {
  // Other threads can call GetMessageW as well, but must leave the backend to the thread of the
  // main window.
  if (std::this_thread::get_id() != g_mainThread || g_mainWindow == nullptr) return;
  bg::backend::Current().PumpEvents();
  // Another start asked for this window: restore it, bring it to the front, then queue WM_SETFOCUS
  // if it had lost the focus.
  if (bg::instance::TakeRaiseRequest()) {
    HWND main = g_mainWindow;
    ShowWindow(main, SW_RESTORE);
    SetForegroundWindow(main);
    bg::input::FocusGain();
  }
}

void ShowLocked(Lock& lock, Window* w, int command);
void ShowClassIcon(HWND window, const std::u16string& className);

}  // namespace

// ---- Classes and windows ------------------------------------------------------------------

ATOM RegisterClassW(const WNDCLASSW* wndClass) {
  if (wndClass == nullptr || wndClass->lpszClassName == nullptr || wndClass->lpfnWndProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Lock lock(g_mutex);
  std::u16string name = ToString(wndClass->lpszClassName);
  for (auto& c : g_classes) {
    // Names must be unique regardless of case, since windows find their class by name alone.
    if (SameName(c.name, name)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  WindowClass c{name, *wndClass};
  // The caller's string may not outlive this call.
  c.wc.lpszClassName = nullptr;  // the name lives in `name`
  g_classes.push_back(c);
  return static_cast<ATOM>(0xC000 + g_classes.size());
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  Lock lock(g_mutex);
  std::u16string name = ToString(className);
  auto it = std::find_if(g_classes.begin(), g_classes.end(), [&](const WindowClass& c) { return SameName(c.name, name); });
  if (it == g_classes.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (auto& [h, w] : g_windows) {
    if (!w->standIn && SameName(w->className, name)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  g_classes.erase(it);
  return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  Lock lock(g_mutex);
  std::u16string name = ToString(className);
  const WindowClass* cls = nullptr;
  for (auto& c : g_classes)
    if (SameName(c.name, name)) cls = &c;
  if (cls == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto w = std::make_unique<Window>();
  w->handle = reinterpret_cast<HWND>(g_nextHandle);
  g_nextHandle += 0x10;
  w->className = cls->name;
  w->title = ToString(windowName);
  w->proc = cls->wc.lpfnWndProc;
  w->style = style;
  w->exStyle = exStyle;
  // Defaults are resolved before the rectangle is built, so WM_CREATE and WM_SIZE both see real
  // numbers. A window with all four defaults covers the whole display.
  if (x == CW_USEDEFAULT) x = 0;
  if (y == CW_USEDEFAULT) y = 0;
  if (width == CW_USEDEFAULT) width = bg::display::GetWidth();
  if (height == CW_USEDEFAULT) height = bg::display::GetHeight();
  w->rect = RECT{x, y, x + width, y + height};
  w->thread = std::this_thread::get_id();
  HWND handle = w->handle;
  WNDPROC proc = w->proc;
  // Stored before WM_CREATE so that the procedure can already use its handle, for example to set a
  // timer or its user data.
  g_windows[handle] = std::move(w);
  g_queues[std::this_thread::get_id()];

  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName, className, exStyle};
  // The procedure may create further windows or wait for another thread, so it must not run under
  // the lock.
  lock.unlock();
  LRESULT created = proc(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
  // The procedure refused. The error is set after DestroyWindow, because the calls made on the way
  // may set one of their own.
  if (created == -1) {
    DestroyWindow(handle);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // WM_CREATE may have destroyed the window without returning -1. The same check is repeated at
  // the end, after WM_SIZE and WM_SHOWWINDOW.
  if (!IsWindow(handle)) return nullptr;
  proc(handle, WM_SIZE, 0, MAKELPARAM(width, height));
  if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  return IsWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND window) {
  Lock lock(g_mutex);
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  // A procedure that calls DestroyWindow again from WM_DESTROY ends here instead of recursing.
  if (w->destroying) return TRUE;
  w->destroying = true;
  bool standIn = w->standIn;
  WNDPROC proc = w->proc;
  std::u16string className = w->className;
  if (!standIn) {
    lock.unlock();
    proc(window, WM_DESTROY, 0, 0);
    lock.lock();
  }
  // Cleaned up after WM_DESTROY, so timers the procedure set during that message go as well.
  g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.window == window; }),
                 g_timers.end());
  for (auto& [id, q] : g_queues)
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == window; }),
                   q.posted.end());
  if (g_capture == window) g_capture = nullptr;
  if (g_focus == window) g_focus = nullptr;
  if (g_foreground == window) g_foreground = nullptr;
  bool wasMain = g_mainWindow == window;
  if (wasMain) g_mainWindow = nullptr;
  // Frees the Window; from here on only the copies taken above are valid.
  g_windows.erase(window);
  lock.unlock();
  if (wasMain) {
    bg::backend::Current().OnDestroy(window);
    bg::instance::Withdraw(className);
  }
  // Wakes threads that wait in GetMessageW or SendMessageW for this window, so they notice that it
  // is gone.
  bg::clock::WakeWaiters();
  return TRUE;
}

BOOL IsWindow(HWND window) {
  Lock lock(g_mutex);
  return FindWindowLocked(window) != nullptr ? TRUE : FALSE;
}

// Only closing and painting have an effect here. WM_CLOSE destroys the window but posts no quit,
// so ending the message loop is up to the window's own handling of WM_DESTROY.
LRESULT DefWindowProcW(HWND window, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_PAINT:
      // Clears a paint request that is still pending, as it would be if WM_PAINT was sent
      // directly.
      ValidateRect(window, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return 0;
  }
}

namespace {

// Changes the state under the lock, copies what the callbacks need, runs them unlocked and locks
// again for the caller. The window may be destroyed meanwhile, so w must not be used after this
// returns.
void ShowLocked(Lock& lock, Window* w, int command) {
  HWND handle = w->handle;
  bool wasVisible = w->visible;
  bool becameMain = false;
  bool minimize = false;
  bool raise = false;
  switch (command) {
    case SW_HIDE:
      w->visible = false;
      break;
    case SW_MINIMIZE:
      // Minimising leaves visible as it was, so no WM_SHOWWINDOW follows.
      w->minimized = true;
      minimize = true;
      break;
    default:
      w->visible = true;
      w->minimized = false;
      raise = command == SW_RESTORE || command == 13;
      break;
  }
  // A window that has just appeared has no picture yet and needs a first WM_PAINT.
  if (w->visible && !wasVisible) w->paintPending = true;
  if (w->visible && g_mainWindow == nullptr && !w->standIn) {
    g_mainWindow = handle;
    // The window's own thread, which may differ from the one calling ShowWindow.
    g_mainThread = w->thread;
    g_foreground = handle;
    g_focus = handle;
    becameMain = true;
  }
  bool isMain = g_mainWindow == handle;
  // A minimised window loses the focus, as the window manager takes it away.
  bool lostFocus = minimize && isMain && g_focus == handle;
  if (lostFocus) {
    // Cleared at once, so a later FocusLoss finds nothing to do and WM_KILLFOCUS is not queued
    // twice.
    g_focus = nullptr;
    g_queues[w->thread].posted.push_back(MSG{handle, WM_KILLFOCUS, 0, 0, GetTickCount(), g_cursor});
  }
  std::u16string title = w->title;
  std::u16string className = w->className;
  WNDPROC proc = w->proc;
  bool visibilityChanged = w->visible != wasVisible;
  bool nowVisible = w->visible;
  lock.unlock();
  if (becameMain) {
    // The backend learns of the window before its icon is set and before the procedure sees
    // WM_SHOWWINDOW.
    bg::backend::Current().OnShow(handle, title);
    ShowClassIcon(handle, className);
    bg::instance::Publish(className);
  }
  if (isMain && minimize) bg::backend::Current().OnMinimize(handle);
  if (isMain && raise) bg::backend::Current().OnRaise(handle);
  if (visibilityChanged) proc(handle, WM_SHOWWINDOW, nowVisible ? TRUE : FALSE, 0);
  bg::clock::WakeWaiters();
  lock.lock();
}

}  // namespace

BOOL ShowWindow(HWND window, int command) {
  Lock lock(g_mutex);
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  if (w->standIn) {
    std::u16string className = w->className;
    lock.unlock();
    if (command != SW_HIDE && command != SW_MINIMIZE) bg::instance::SendRaise(className);
    return TRUE;
  }
  // Read before ShowLocked, after which w may be gone. As on Windows, the result is the previous
  // visibility and not success.
  BOOL wasVisible = w->visible ? TRUE : FALSE;
  ShowLocked(lock, w, command);
  return wasVisible;
}

BOOL UpdateWindow(HWND window) {
  Lock lock(g_mutex);
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  if (w->standIn || !w->paintPending || !w->visible) return TRUE;
  // Cleared before the call, so an InvalidateRect made while painting asks for another paint
  // instead of being lost.
  w->paintPending = false;
  WNDPROC proc = w->proc;
  lock.unlock();
  proc(window, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL SetForegroundWindow(HWND window) {
  Lock lock(g_mutex);
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  if (w->standIn) {
    std::u16string className = w->className;
    lock.unlock();
    return bg::instance::SendRaise(className) ? TRUE : FALSE;
  }
  g_foreground = window;
  bool isMain = window == g_mainWindow;
  lock.unlock();
  // Only the main window is raised through the backend; for other windows this just changes the
  // recorded foreground handle.
  if (isMain) bg::backend::Current().OnRaise(window);
  return TRUE;
}

HWND GetForegroundWindow() {
  Lock lock(g_mutex);
  return g_foreground;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  std::u16string cls = ToString(className);
  std::u16string title = ToString(windowName);
  Lock lock(g_mutex);
  for (auto& [h, w] : g_windows) {
    // A window on its way out must not be found, or a caller could try to raise it.
    if (w->destroying) continue;
    if (className != nullptr && !SameName(w->className, cls)) continue;
    if (windowName != nullptr && w->title != title) continue;
    return h;
  }
  if (className == nullptr) return nullptr;
  lock.unlock();
  // Nothing matches here, so ask whether another running instance has published this class. That
  // needs a class name, which is why a search by title alone ended above.
  if (!bg::instance::Probe(cls)) return nullptr;
  lock.lock();
  auto w = std::make_unique<Window>();
  w->handle = reinterpret_cast<HWND>(g_nextHandle);
  g_nextHandle += 0x10;
  w->className = cls;
  w->title = title;
  // Represents the other instance's window. ShowWindow and SetForegroundWindow turn it into a
  // raise request, while posting and sending to it fail.
  w->standIn = true;
  w->visible = true;
  HWND handle = w->handle;
  g_windows[handle] = std::move(w);
  return handle;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  Lock lock(g_mutex);
  Window* w = FindWindowLocked(window);
  if (w == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  Lock lock(g_mutex);
  Window* w = FindWindowLocked(window);
  if (w == nullptr || point == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Windows have no frame here, so the client area starts at the window's top left corner.
  point->x += w->rect.left;
  point->y += w->rect.top;
  return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  Lock lock(g_mutex);
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  // The rectangle is ignored and the whole window is marked. A hidden window keeps the request
  // until it is shown.
  w->paintPending = true;
  bg::clock::WakeWaiters();
  return TRUE;
}

// The whole window is validated, whatever rectangle is given: the game validates only whole.
BOOL ValidateRect(HWND window, const RECT*) {
  Lock lock(g_mutex);
  Window* w = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  w->paintPending = false;
  return TRUE;
}

LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  Lock lock(g_mutex);
  Window* w = FindWindowLocked(window);
  if (w == nullptr || index != GWLP_USERDATA) {
    SetLastError(w == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_INDEX);
    return 0;
  }
  return w->userData;
}

// Only the user data slot exists. The first successful call also returns 0, the initial value, so
// 0 alone does not mean failure.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  Lock lock(g_mutex);
  Window* w = FindWindowLocked(window);
  if (w == nullptr || index != GWLP_USERDATA) {
    SetLastError(w == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_INDEX);
    return 0;
  }
  LONG_PTR old = w->userData;
  w->userData = value;
  return old;
}

// ---- Messages -----------------------------------------------------------------------------

BOOL PostMessageW(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  Lock lock(g_mutex);
  // Without a window the message goes to the queue of the calling thread.
  std::thread::id thread = std::this_thread::get_id();
  if (window != nullptr) {
    Window* w = FindWindowLocked(window);
    if (w == nullptr || w->standIn || w->destroying) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    thread = w->thread;
  }
  if (msg == WM_QUIT) {
    // Posted quits are ordinary posted messages; PostQuitMessage sets the quit request.
  }
  g_queues[thread].posted.push_back(MSG{window, msg, wparam, lparam, GetTickCount(), g_cursor});
  lock.unlock();
  bg::clock::WakeWaiters();
  return TRUE;
}

LRESULT SendMessageW(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  Lock lock(g_mutex);
  Window* w = FindWindowLocked(window);
  if (w == nullptr || w->standIn) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // On the window's own thread the procedure is called directly, ahead of anything queued. Waiting
  // here would block the very thread that has to answer.
  if (w->thread == std::this_thread::get_id()) {
    WNDPROC proc = w->proc;
    lock.unlock();
    return proc(window, msg, wparam, lparam);
  }
  auto call = std::make_shared<SentCall>(SentCall{window, msg, wparam, lparam});
  g_queues[w->thread].sent.push_back(call);
  lock.unlock();
  bg::clock::WakeWaiters();
  bg::clock::BlockUntil(
      [&] {
        Lock inner(g_mutex);
        // While waiting, this thread keeps answering calls sent to it. Otherwise two threads
        // sending to each other would both wait for ever.
        if (HasSentCallsLocked()) ProcessSentCalls(inner);
        return call->done || FindWindowLocked(window) == nullptr;
      },
      bg::clock::kForever);
  Lock after(g_mutex);
  // Stays 0 if the window vanished before the call was answered.
  return call->result;
}

BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // The result has three values, as on Windows: -1 for an error, 0 for WM_QUIT, 1 otherwise. A
    // loop that tests only for non-zero would run on after an error.
    return -1;
  }
  for (;;) {
    PumpOutside();
    {
      Lock lock(g_mutex);
      if (window != nullptr && FindWindowLocked(window) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
      }
      // Calls from other threads come before this thread's own messages, because their senders are
      // blocked until they are answered.
      ProcessSentCalls(lock);
      if (TakeMessageLocked(msg, window, filterMin, filterMax, true)) return msg->message == WM_QUIT ? 0 : 1;
    }
    uint64_t deadline;
    {
      Lock lock(g_mutex);
      deadline = NextTimerDueLocked(window, filterMin, filterMax);
    }
    bool onMain = std::this_thread::get_id() == g_mainThread && g_mainWindow != nullptr;
    DWORD poll = onMain ? bg::backend::Current().GetPollInterval() : 0;
    // Backend events do not have to wake the clock, so the main thread also wakes at this interval
    // to pump them. In virtual time no such deadline is added.
    if (poll != 0 && !bg::clock::IsVirtualTime()) deadline = std::min(deadline, bg::clock::DeadlineAfter(poll));
    bg::clock::BlockUntil(
        [&] {
          if (onMain && bg::instance::HasRaiseRequest()) return true;
          Lock lock(g_mutex);
          if (window != nullptr && FindWindowLocked(window) == nullptr) return true;
          if (HasSentCallsLocked()) return true;
          MSG peek;
          // Only peeks: the message stays until the loop comes round and takes it above, where
          // sent calls are handled first.
          return TakeMessageLocked(&peek, window, filterMin, filterMax, false);
        },
        deadline);
  }
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
  if (msg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PumpOutside();
  Lock lock(g_mutex);
  ProcessSentCalls(lock);
  // Does not wait. Without PM_REMOVE a paint request or due timer stays pending, and the next call
  // reports it again.
  return TakeMessageLocked(msg, window, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return FALSE;
  // Only reports whether this was a key press. No WM_CHAR is queued here; bg::input::Char posts
  // those.
  return msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return 0;
  Lock lock(g_mutex);
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    // The timer may have been killed, or given another callback, after this message was taken out;
    // its callback must not run then.
    bool known = std::any_of(g_timers.begin(), g_timers.end(),
                             [&](const Timer& t) { return t.window == msg->hwnd && t.id == msg->wParam && t.proc == proc; });
    lock.unlock();
    if (known) proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  Window* w = FindWindowLocked(msg->hwnd);
  // Also the way out for thread messages, since no window has a null handle.
  if (w == nullptr || w->standIn) return 0;
  WNDPROC proc = w->proc;
  lock.unlock();
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
  Lock lock(g_mutex);
  Queue& q = g_queues[std::this_thread::get_id()];
  // Calling this twice before the loop sees it gives one WM_QUIT with the later exit code.
  q.quit = true;
  q.quitCode = exitCode;
  lock.unlock();
  bg::clock::WakeWaiters();
}

// ---- Timers -------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback) {
  Lock lock(g_mutex);
  std::thread::id thread = std::this_thread::get_id();
  if (window != nullptr) {
    Window* w = FindWindowLocked(window);
    if (w == nullptr || w->standIn) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // Ticks go to the thread that owns the window, even when another thread sets the timer.
    thread = w->thread;
  }
  UINT period = std::max<UINT>(periodMs, USER_TIMER_MINIMUM);
  Timer* existing = nullptr;
  // The same window and id restart the existing timer with the new period and callback. A call
  // with neither window nor id always makes a new timer.
  if (window != nullptr || id != 0) {
    for (auto& t : g_timers)
      if (t.window == window && t.id == id) existing = &t;
  }
  if (existing == nullptr) {
    Timer t;
    t.window = window;
    // For a timer without a window the requested id is replaced by a generated one, so callers
    // must keep the returned id for KillTimer.
    t.id = window != nullptr ? id : g_nextThreadTimer++;
    t.thread = thread;
    g_timers.push_back(t);
    // Taken after push_back, which may move the whole vector.
    existing = &g_timers.back();
  }
  existing->period = period;
  existing->proc = callback;
  existing->due = bg::clock::Now() + period;
  UINT_PTR result = existing->id;
  lock.unlock();
  // A waiting thread computed its deadline before this timer existed and must work it out again.
  bg::clock::WakeWaiters();
  return result;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  Lock lock(g_mutex);
  auto it = std::find_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
  if (it == g_timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  g_timers.erase(it);
  return TRUE;
}

// ---- Capture and cursor -------------------------------------------------------------------

HWND SetCapture(HWND window) {
  Lock lock(g_mutex);
  HWND previous = g_capture;
  // An unknown or null handle leaves the capture as it is; ReleaseCapture clears it.
  if (FindWindowLocked(window) != nullptr) g_capture = window;
  return previous;
}

BOOL ReleaseCapture() {
  Lock lock(g_mutex);
  g_capture = nullptr;
  return TRUE;
}

HWND GetCapture() {
  Lock lock(g_mutex);
  return g_capture;
}

BOOL SetCursorPos(int x, int y) {
  Lock lock(g_mutex);
  g_cursor = POINT{x, y};
  return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
  if (point == nullptr) return FALSE;
  Lock lock(g_mutex);
  *point = g_cursor;
  return TRUE;
}

// ---- System queries -----------------------------------------------------------------------

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return bg::display::GetWidth();
    case SM_CYSCREEN:
      return bg::display::GetHeight();
    default:
      return 0;
  }
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  // The caller must fill in the size field first. Too small a value, or a null pointer, fails
  // before anything is written.
  if (info == nullptr || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 2;
  info->dwBuildNumber = 1235;
  info->dwPlatformId = VER_PLATFORM_WIN32_CE;
  std::fill(std::begin(info->szCSDVersion), std::end(info->szCSDVersion), u'\0');
  return TRUE;
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  return bg::backend::Current().ShowMessageBox(ToString(text), ToString(caption), type);
}

// An icon handle names its "PNG" resource: kIconHandleBase plus the resource id.
constexpr uintptr_t kIconHandleBase = 0x1C000000u;

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  // Only numeric resource names from 1 to 0xFFFF are accepted; a pointer to a text name lies above
  // that and is refused.
  if (id == 0 || id > 0xFFFF || FindResourceW(instance, name, u"PNG") == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // No picture is loaded yet: resource 5 gives handle 0x1C000005, and ShowClassIcon subtracts the
  // base again to find the data.
  return reinterpret_cast<HICON>(kIconHandleBase + id);
}

namespace {

// The main window shows the PNG picture of its class's icon (LoadIconW) as its window icon.
void ShowClassIcon(HWND window, const std::u16string& className) {
  // The handle is copied out under the lock; the resource and backend calls below run without it.
  HICON icon = nullptr;
  {
    Lock lock(g_mutex);
    for (const auto& c : g_classes)
      if (SameName(c.name, className)) icon = c.wc.hIcon;
  }
  uintptr_t value = reinterpret_cast<uintptr_t>(icon);
  // Null, or a handle that LoadIconW did not build, leaves the window without an icon.
  if (value <= kIconHandleBase || value > kIconHandleBase + 0xFFFF) return;
  LPCWSTR name = MAKEINTRESOURCEW(value - kIconHandleBase);
  HRSRC resource = FindResourceW(nullptr, name, u"PNG");
  if (resource == nullptr) return;
  const void* bytes = LockResource(LoadResource(nullptr, resource));
  DWORD size = SizeofResource(nullptr, resource);
  if (bytes != nullptr && size > 0) bg::backend::Current().SetIcon(window, static_cast<const BYTE*>(bytes), size);
}

}  // namespace

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR) {
  return nullptr;
}

void BgSetCloseRequestMessage(UINT msg) {
  Lock lock(g_mutex);
  // Changes what CloseButton posts, so a close request can arrive as a message other than
  // WM_CLOSE.
  g_closeMessage = msg;
}

// ---- Scripted and real input --------------------------------------------------------------

namespace bg::input {

static HWND MainWindow() {
  Lock lock(g_mutex);
  return g_mainWindow;
}

// Lets PointerMove report MK_LBUTTON while dragging, as a real mouse message would.
static bool g_stylusDown = false;

bool PointerDown(int x, int y) {
  HWND main = MainWindow();
  if (main == nullptr) return false;
  g_stylusDown = true;
  // Set before posting, because PostMessageW copies the cursor position into the message.
  SetCursorPos(x, y);
  return PostMessageW(main, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)) != FALSE;
}

bool PointerMove(int x, int y) {
  HWND main = MainWindow();
  if (main == nullptr) return false;
  SetCursorPos(x, y);
  return PostMessageW(main, WM_MOUSEMOVE, g_stylusDown ? MK_LBUTTON : 0, MAKELPARAM(x, y)) != FALSE;
}

bool PointerUp(int x, int y) {
  HWND main = MainWindow();
  if (main == nullptr) return false;
  g_stylusDown = false;
  SetCursorPos(x, y);
  return PostMessageW(main, WM_LBUTTONUP, 0, MAKELPARAM(x, y)) != FALSE;
}

bool Tap(int x, int y) {
  // The release is skipped if the press could not be posted.
  return PointerDown(x, y) && PointerUp(x, y);
}

bool KeyDown(UINT virtualKey) {
  HWND main = MainWindow();
  return main != nullptr && PostMessageW(main, WM_KEYDOWN, virtualKey, 1) != FALSE;
}

bool KeyUp(UINT virtualKey) {
  HWND main = MainWindow();
  // Windows sets bits 30 and 31 for a released key, "was down" and "now going up"; the low part is
  // the repeat count of 1.
  return main != nullptr && PostMessageW(main, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u)) != FALSE;
}

bool KeyPress(UINT virtualKey, WCHAR character) {
  if (!KeyDown(virtualKey)) return false;
  // Posted between press and release, the order in which Windows programs see typed text. Its
  // result is ignored; the key messages decide the return value.
  if (character != 0) Char(character);
  return KeyUp(virtualKey);
}

bool Char(WCHAR character) {
  HWND main = MainWindow();
  return main != nullptr && PostMessageW(main, WM_CHAR, character, 1) != FALSE;
}

bool Wake() {
  HWND main = MainWindow();
  // WM_NULL asks for nothing, but makes a waiting GetMessageW return.
  return main != nullptr && PostMessageW(main, WM_NULL, 0, 0) != FALSE;
}

bool FocusLoss() {
  Lock lock(g_mutex);
  HWND main = g_mainWindow;
  // Only a real change posts a message, so repeated reports of a lost focus give one WM_KILLFOCUS.
  // FocusGain applies the same rule the other way round.
  if (main == nullptr || g_focus != main) return false;
  g_focus = nullptr;
  lock.unlock();
  return PostMessageW(main, WM_KILLFOCUS, 0, 0) != FALSE;
}

bool FocusGain() {
  Lock lock(g_mutex);
  HWND main = g_mainWindow;
  if (main == nullptr || g_focus == main) return false;
  g_focus = main;
  g_foreground = main;
  lock.unlock();
  return PostMessageW(main, WM_SETFOCUS, 0, 0) != FALSE;
}

bool CloseButton() {
  Lock lock(g_mutex);
  HWND main = g_mainWindow;
  // Window and message are read under one lock, so they belong to the same moment.
  UINT msg = g_closeMessage;
  lock.unlock();
  return main != nullptr && PostMessageW(main, msg, 0, 0) != FALSE;
}

}  // namespace bg::input
