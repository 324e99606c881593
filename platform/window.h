// Windows, the message queue and timers: the handheld's window manager calls over our backends.
#pragma once

#include "platform/win_types.h"

// What this reproduces: top-level windows with a class and a window procedure, one message
// queue per thread (thread-safe posting), synchronous SendMessageW (also across threads),
// GetMessageW/PeekMessageW with window and range filters, WM_PAINT and WM_TIMER generated only
// when no posted message waits (one pending paint per window, one pending tick per timer),
// timers with and without a callback, the pointer capture, and the few system queries the
// game makes. Everything waits on the platform clock (platform/clock.h), so virtual time
// drives the queue in tests. What it omits: child windows, non-client messages, menus,
// window extra bytes and cross-process windows (FindWindowW sees a window of a second
// process only through the single-instance link, see FindWindowW).

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_WININICHANGE WM_SETTINGCHANGE
#define WM_CANCELMODE 0x001F
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020D
#define WM_HOTKEY 0x0312
#define WM_USER 0x0400

// Key state flags in the wparam of pointer messages.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002

// Virtual keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F18 0x81
// The handheld's names for its phone and volume keys.
#define VK_TSOFT1 VK_F1
#define VK_TSOFT2 VK_F2
#define VK_TTALK VK_F3
#define VK_TEND VK_F4
#define VK_TVOLUMEUP VK_F6
#define VK_TVOLUMEDOWN VK_F7

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_EX_TOPMOST 0x00000008L

#define CW_USEDEFAULT (static_cast<int>(0x80000000))

// ShowWindow commands. 13 is the handheld's "bring to the front" command, handled as SW_RESTORE.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWNA 8
#define SW_RESTORE 9

// PeekMessageW options.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// GetSystemMetrics indices.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

// MessageBoxW flags and results.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION 0x00000040L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// GetVersionExW platform id of the handheld's system.
#define VER_PLATFORM_WIN32_CE 3

// Smallest timer period in ms (shorter periods are raised to it, as the window manager does).
#define USER_TIMER_MINIMUM 0x0000000A

#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

// ---- Window classes and windows ---------------------------------------------------------------
// A class registered twice fails with ERROR_CLASS_ALREADY_EXISTS.
ATOM RegisterClassW(const WNDCLASSW* wndClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// Sends WM_CREATE (lparam: the CREATESTRUCTW) and, when the window procedure does not answer
// -1, WM_SIZE; a WS_VISIBLE window is then shown as ShowWindow(SW_SHOW) shows it.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY, kills the window's timers, drops its queued messages and releases its capture.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
LRESULT DefWindowProcW(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL ShowWindow(HWND window, int command);
BOOL UpdateWindow(HWND window);
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();
// Finds a window of this process by class and/or title (null matches any). When none is found
// and the class names a window of a first instance started by the same user (see
// platform/instance_link.h), a stand-in handle for that window is returned: ShowWindow,
// SetForegroundWindow and UpdateWindow on it bring the first instance's window to the front.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
#define GWLP_USERDATA (-21)

// ---- Messages ------------------------------------------------------------------------------
// Posts to the queue of the thread that created the window (a null window: the calling
// thread's queue). Callable from any thread. FALSE for a window that does not exist.
BOOL PostMessageW(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);
// Calls the window procedure at once on the window's thread; from another thread the call
// waits until the window's thread takes it in GetMessageW, PeekMessageW or a wait of its own.
LRESULT SendMessageW(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);
// Blocks until a message matching the filter is there. Returns 0 for WM_QUIT (retrieved
// whatever the window filter, when the range filter lets it through), -1 when `window` is given and does not exist, else nonzero.
BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg);
// Character messages are produced by the backends themselves (WM_CHAR follows WM_KEYDOWN for
// keys that type a character); this only reports whether the message was a key message.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure; a WM_TIMER with a callback in lparam calls the callback instead,
// but only when that callback was set for that timer (a forged WM_TIMER calls nothing).
LRESULT DispatchMessageW(const MSG* msg);
void PostQuitMessage(int exitCode);

// ---- Timers --------------------------------------------------------------------------------
// With a window: (re)starts timer `id` of that window and returns `id`. Without a window:
// a new thread timer; returns its id. 0 on failure.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback);
BOOL KillTimer(HWND window, UINT_PTR id);

// ---- Pointer capture -----------------------------------------------------------------------
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL SetCursorPos(int x, int y);
BOOL GetCursorPos(LPPOINT point);

// ---- System queries ------------------------------------------------------------------------
// SM_CXSCREEN and SM_CYSCREEN: the game's screen (240 x 320 unless a test changes it).
int GetSystemMetrics(int index);
// Reports the handheld's system version 5.2 (build 1235), platform VER_PLATFORM_WIN32_CE.
BOOL GetVersionExW(LPOSVERSIONINFOW info);
// Desktop backend: a system dialog (with no owner and no main window, the only window the
// program opens); headless backend: the scripted answer, the box told on standard error in one
// line (see backend.h).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);

// ---- Extension of this port (not a handheld call) ------------------------------------------
// The message that the desktop window's close button posts to the main window; WM_CLOSE until
// the program names its own close request.
void BgSetCloseRequestMessage(UINT msg);
