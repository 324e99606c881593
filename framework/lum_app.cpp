// LumApp: program entry, message loop, window procedure, rotation, suspend, timers and senders.
#include "framework/lum_app.h"

#include "framework/lu_log.h"
#include "framework/lu_volume.h"
#include "framework/lum_compositor.h"
#include "framework/lum_element.h"
#include "framework/lum_macro_player.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "framework/lum_painter_display.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/tapi.h"
#include "platform/wide_format.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

LumApp* Lum::g_App = nullptr;
LumAppFactoryFn Lum::AppFactory = nullptr;
int Lum::g_RotationCode = 0;
WCHAR Lum::g_TitleBuffer[256] = u"LUM Quillonic default application";
WCHAR Lum::g_ClassBuffer[256] = u"class LUM Quillonic default application";
WCHAR Lum::g_LogBuffer[256] = u"\\Debug.log";

namespace {

// The application of the main window, recorded at WM_CREATE.
LumApp* s_windowApp = nullptr;

void CopyText(WCHAR* dst, size_t capacity, const WCHAR* src) {
  size_t i = 0;
  for (; src != nullptr && src[i] != 0 && i + 1 < capacity; ++i) dst[i] = src[i];
  dst[i] = 0;
}

void SetKeyClick(bool on) {
  Lum::Wave::LuVolume::SetKeyClick(on ? 1 : 0);
}

int Degrees(int code) {
  return code == 1 ? 90 : code == 2 ? 270 : 0;
}

}  // namespace

DWORD LumElementTimerId(int elementId, int timerId) {
  return ((static_cast<DWORD>(elementId) | 0x8000u) << 16) | (static_cast<DWORD>(timerId) & 0xFFFFu);
}

// ---- Construction --------------------------------------------------------------------------

LumApp::LumApp() {
  Lum::g_App = this;
  m_settings.width = GetSystemMetrics(SM_CXSCREEN);
  m_settings.height = GetSystemMetrics(SM_CYSCREEN);
  m_settings.title = Lum::g_TitleBuffer;
  m_settings.className = Lum::g_ClassBuffer;
  m_settings.logFileName = Lum::g_LogBuffer;
  CopyText(m_frameworkVersion.name, 80, u"Lum");
  CopyText(m_frameworkVersion.buildDate, 24, u"Mar 14 2007");
  m_frameworkVersion.major = 1;
  m_frameworkVersion.minor = 0;
  m_frameworkVersion.build = 4;
  m_frameworkVersion.revision = 100;
  m_appVersion.build = 1;
}

LumApp::~LumApp() {
  m_destroying = true;
  for (auto& [id, cb] : m_functionTimers) ::KillTimer(m_window, id);
  m_functionTimers.clear();
  m_elementTimers.clear();
  DeletePending();
  LumCompositor* screen = m_activeScreen;
  m_activeScreen = nullptr;
  delete screen;
  delete m_painter;
  m_painter = nullptr;
  delete m_log;
  m_log = nullptr;
  if (Lum::g_App == this) Lum::g_App = nullptr;
  if (s_windowApp == this) s_windowApp = nullptr;
}

int LumApp::InitInstance(LumDisplayProperties*) {
  return 0;
}

int LumApp::ExitInstance() {
  return 0;
}

int LumApp::OnIdle(int) {
  return 0;
}

bool LumApp::PumpMessage(MSG* msg) {
  if (GetMessageW(msg, nullptr, 0, 0) == 0) return false;
  TranslateMessage(msg);
  DispatchMessageW(msg);
  DeletePending();
  return true;
}

int LumApp::Run() {
  MSG msg;
  for (;;) {
    int count = 0;
    while (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (OnIdle(count++) == 0) break;
    }
    do {
      if (!PumpMessage(&msg)) return 0;
    } while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

LumCompositor* LumApp::SetActiveScreen(LumCompositor* screen) {
  LumCompositor* previous = m_activeScreen;
  m_activeScreen = screen;
  Lum::FlushInput();
  return previous;
}

LumPainter* LumApp::SetPainter(LumPainter* painter) {
  LumPainter* previous = m_painter;
  m_painter = painter;
  return previous;
}

void LumApp::SetLog(LuLog* log) {
  if (log == m_log) return;
  delete m_log;
  m_log = log;
}

void LumApp::SetCapture(LumElement* element) {
  if (element == m_captureElement) return;
  m_captureElement = element;
  ::SetCapture(m_window);
}

void LumApp::ReleaseCapture() {
  LumElement* element = m_captureElement;
  m_captureElement = nullptr;
  if (element != nullptr && element->GetCapture() != nullptr) element->ReleaseCapture();
  ::ReleaseCapture();
}

// ---- Display and rotation ------------------------------------------------------------------

void LumApp::QueryFrameBuffer() {
  m_displayProperties = LumDisplayProperties{};
  RawFrameBufferInfo info{};
  ExtEscape(nullptr, GETRAWFRAMEBUFFER, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info));
  m_displayProperties.cxWidth = static_cast<DWORD>(info.cxPixels);
  m_displayProperties.cyHeight = static_cast<DWORD>(info.cyPixels);
  m_displayProperties.cbxPitch = info.cxStride;
  m_displayProperties.cbyPitch = info.cyStride;
  m_displayProperties.cBPP = info.wBPP;
  m_displayProperties.ffFormat = info.wFormat;
}

void LumApp::UpdateRotation() {
  int d = Lum::GetScreenRotation();
  int cx = GetSystemMetrics(SM_CXSCREEN);
  int cy = GetSystemMetrics(SM_CYSCREEN);
  if (m_displayProperties.cxWidth > m_displayProperties.cyHeight) {
    if (d == 0 && cx > cy) d = 1;
  } else if (d == 2 && cx < cy) {
    d = 0;
  }
  int angle = Degrees(m_settings.orientation) - Degrees(d);
  if (angle < 0) angle += 360;
  m_rotationAngle = angle;
}

void LumApp::TranslateInput(UINT* msg, WPARAM* wparam, LPARAM* lparam) {
  UINT m = *msg;
  if (m == WM_CREATE || m == WM_SIZE || m == WM_SHOWWINDOW || m == WM_SETTINGCHANGE) {
    UpdateRotation();
    return;
  }
  if (LumIsPointerMessage(m)) {
    int x = LOWORD(*lparam);
    int y = HIWORD(*lparam);
    int cx = GetSystemMetrics(SM_CXSCREEN);
    int cy = GetSystemMetrics(SM_CYSCREEN);
    int nx = x, ny = y;
    switch (m_rotationAngle) {
      case 90: nx = cy - y - 1; ny = x; break;
      case 270: nx = y; ny = cx - x - 1; break;
      case 180: nx = cx - x - 1; ny = cy - y - 1; break;
      default: break;
    }
    *lparam = static_cast<LPARAM>(static_cast<DWORD>((nx & 0xFFFF) | ((ny & 0xFFFF) << 16)));
    return;
  }
  if ((m == WM_KEYDOWN || m == WM_KEYUP) && *wparam >= VK_LEFT && *wparam <= VK_DOWN) {
    int up = m_rotationAngle == 90 ? 1 : m_rotationAngle == 270 ? 3 : m_rotationAngle == 180 ? 2 : 0;
    *wparam = VK_LEFT + (*wparam - VK_LEFT + up) % 4;
  }
}

// ---- Suspend and resume --------------------------------------------------------------------

void LumApp::Suspend(bool suspend) {
  if (suspend && !m_suspended) {
    if (m_activeScreen != nullptr) SendElementMessage(m_activeScreen, WM_LUM_KILLFOCUS, 0, 0, nullptr);
    m_suspended = true;
    m_inputOpen = false;
    GXSuspend();
    GXCloseInput();
    ShowWindow(m_window, SW_MINIMIZE);
    SHFullScreen(m_window, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON);
  } else if (!suspend && m_suspended) {
    m_suspended = false;
    int code = Lum::GetScreenRotation();
    if (code != Lum::g_RotationCode) {
      Lum::g_RotationCode = code;
      SendMessageW(m_window, WM_LUM_ROTATE, static_cast<WPARAM>(code), 0);
    }
    m_inputOpen = true;
    GXResume();
    GXOpenInput();
    ShowWindow(m_window, SW_SHOW);
    ShowWindow(m_window, 13);
    SetForegroundWindow(m_window);
    SHFullScreen(m_window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
    if (m_activeScreen != nullptr) SendElementMessage(m_activeScreen, WM_LUM_SETFOCUS, 0, 0, nullptr);
  }
}

// ---- Messages ------------------------------------------------------------------------------

int LumApp::SendElementMessage(LumElement* element, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  if (element == nullptr) return static_cast<int>(SendMessageW(m_window, msg, wparam, lparam));
  int local = 0;
  return element->HandleMessage(this, msg, wparam, lparam, handled != nullptr ? handled : &local);
}

LRESULT LumApp::WindowProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_CREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
    s_windowApp = static_cast<LumApp*>(cs->lpCreateParams);
    if (s_windowApp != nullptr) s_windowApp->m_window = window;
  }
  LumApp* app = s_windowApp;
  if (app != nullptr) app->TranslateInput(&msg, &wparam, &lparam);
  switch (msg) {
    case WM_CREATE:
      return 0;
    case WM_DESTROY:
      Lum::CloseDisplay();
      GXCloseInput();
      PostQuitMessage(0);
      return 0;
    case WM_SETFOCUS:
      SetKeyClick(true);
      if (app != nullptr) app->Suspend(false);
      return 0;
    case WM_KILLFOCUS:
      SetKeyClick(false);
      if (app != nullptr) app->Suspend(true);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SETTINGCHANGE: {
      int code = Lum::GetScreenRotation();
      if (code != Lum::g_RotationCode) {
        Lum::g_RotationCode = code;
        SendMessageW(window, WM_LUM_ROTATE, static_cast<WPARAM>(code), 0);
        SendMessageW(window, WM_PAINT, 0, 0);
      }
      break;
    }
    case WM_CANCELMODE:
      if (app != nullptr && app->m_captureElement != nullptr) app->ReleaseCapture();
      return 0;
    case WM_LUM_IDLE:
      return app != nullptr ? app->OnIdle(static_cast<int>(wparam)) : 0;
    default:
      break;
  }
  if (app == nullptr || app->m_activeScreen == nullptr) return DefWindowProcW(window, msg, wparam, lparam);
  int handled = 0;
  int result;
  LumElement* capture = app->m_captureElement;
  if (LumIsPointerMessage(msg) && capture != nullptr) {
    POINT p = LumPointFromLParam(lparam);
    if (capture != app->m_activeScreen) {
      // Make the point local down the chain of modal children, up to the capture element.
      for (LumCompositor* s = app->m_activeScreen; s != nullptr && s != capture; s = s->GetModalChild())
        s->PointToLocal(&p);
    }
    result = capture->HandleMessage(app, msg, wparam, LumLParamFromPoint(p), &handled);
  } else {
    result = app->m_activeScreen->HandleMessage(app, msg, wparam, lparam, &handled);
  }
  if (handled == 1) return result;
  return DefWindowProcW(window, msg, wparam, lparam);
}

// ---- Timers --------------------------------------------------------------------------------

bool LumApp::SetTimer(DWORD id, UINT periodMs, LumTimerCallback callback) {
  if (m_functionTimers.find(id) == m_functionTimers.end()) m_functionTimers[id] = callback;
  return ::SetTimer(m_window, id, periodMs, &LumApp::TimerProc) != 0;
}

bool LumApp::KillTimer(DWORD id) {
  auto it = m_functionTimers.find(id);
  if (it == m_functionTimers.end()) return false;
  m_functionTimers.erase(it);
  return ::KillTimer(m_window, id) != FALSE;
}

bool LumApp::SetElementTimer(LumElement* element, int timerId, UINT periodMs) {
  DWORD id = LumElementTimerId(element->GetId(), timerId);
  if (m_elementTimers.find(id) == m_elementTimers.end()) m_elementTimers[id] = element;
  return ::SetTimer(m_window, id, periodMs, &LumApp::TimerProc) != 0;
}

bool LumApp::KillElementTimer(LumElement* element, int timerId) {
  DWORD id = LumElementTimerId(element->GetId(), timerId);
  auto it = m_elementTimers.find(id);
  // Only the element that holds the timer stops it: elements of one id (a message box and the
  // game screen are both 1) must not stop each other's timers.
  if (it == m_elementTimers.end() || it->second != element) return false;
  m_elementTimers.erase(it);
  return ::KillTimer(m_window, id) != FALSE;
}

void LumApp::TimerProc(HWND window, UINT msg, UINT_PTR rawId, DWORD tick) {
  if (msg != WM_TIMER) return;
  LumApp* app = Lum::g_App;
  DWORD id = static_cast<DWORD>(rawId);
  if (app == nullptr) {
    ::KillTimer(window, rawId);
    return;
  }
  if (id & 0x80000000u) {
    auto it = app->m_elementTimers.find(id);
    if (it == app->m_elementTimers.end()) {
      ::KillTimer(window, rawId);
      return;
    }
    app->SendElementMessage(it->second, WM_LUM_TIMER, id & 0xFFFFu, static_cast<LPARAM>(tick), nullptr);
    return;
  }
  auto it = app->m_functionTimers.find(id);
  if (it == app->m_functionTimers.end()) {
    ::KillTimer(window, rawId);
    return;
  }
  it->second(app, id, tick);
}

// ---- Deferred deletion ---------------------------------------------------------------------

void LumApp::DeleteLater(LumElement* element) {
  if (element == nullptr) return;
  if (std::find(m_pendingDelete.begin(), m_pendingDelete.end(), element) != m_pendingDelete.end()) return;
  m_pendingDelete.push_back(element);
}

void LumApp::DeletePending() {
  while (!m_pendingDelete.empty()) {
    LumElement* element = m_pendingDelete.back();
    m_pendingDelete.pop_back();
    delete element;
  }
}

void LumApp::ForgetElement(LumElement* element) {
  for (auto it = m_elementTimers.begin(); it != m_elementTimers.end();) {
    if (it->second == element) {
      if (!m_destroying) ::KillTimer(m_window, it->first);
      it = m_elementTimers.erase(it);
    } else {
      ++it;
    }
  }
  if (m_captureElement == element) m_captureElement = nullptr;
  if (m_activeScreen == element) m_activeScreen = nullptr;
  m_pendingDelete.erase(std::remove(m_pendingDelete.begin(), m_pendingDelete.end(), element), m_pendingDelete.end());
}

// ---- The Lum namespace ---------------------------------------------------------------------

HWND Lum::GetAppWindow() {
  return g_App != nullptr ? g_App->GetWindow() : nullptr;
}

HINSTANCE Lum::GetAppInstance() {
  return g_App != nullptr ? g_App->GetInstance() : nullptr;
}

LumPainter* Lum::GetAppPainter() {
  return g_App != nullptr ? g_App->GetPainter() : nullptr;
}

LumCompositor* Lum::GetAppActiveScreen() {
  return g_App != nullptr ? g_App->GetActiveScreen() : nullptr;
}

LRESULT Lum::SendAppMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  return SendMessageW(GetAppWindow(), msg, wparam, lparam);
}

BOOL Lum::PostAppMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  return PostMessageW(GetAppWindow(), msg, wparam, lparam);
}

void Lum::FlushInput() {
  HWND window = GetAppWindow();
  if (window == nullptr) return;
  MSG msg;
  while (PeekMessageW(&msg, window, 0x100, 0x108, PM_REMOVE)) {
  }
  while (PeekMessageW(&msg, window, 0x200, 0x20D, PM_REMOVE)) {
  }
}

LRESULT Lum::SendCloseRequest() {
  return SendMessageW(GetAppWindow(), WM_LUM_CLOSE, 0, 0);
}

void Lum::RepaintRect(const RECT* rect) {
  LumPainter* painter = GetAppPainter();
  if (painter == nullptr) {
    SendMessageW(GetAppWindow(), WM_PAINT, 0, 0);
    return;
  }
  RECT saved = painter->GetClipRect();
  if (rect != nullptr) painter->PushClip(rect, &saved);
  else painter->PushClip(&saved, nullptr);
  SendMessageW(GetAppWindow(), WM_PAINT, 0, 0);
  painter->PopClip(&saved);
}

bool Lum::GetDeviceSerial(WCHAR* buffer) {
  buffer[0] = 0;
  buffer[1] = 0;
  HLINEAPP lineApp = 0;
  DWORD devices = 0;
  lineInitialize(&lineApp, GetAppInstance(), [](DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}, nullptr,
                 &devices);
  lineNegotiateExtVersion(lineApp, 0, 0x00010003, 0x00020000, 0x00020000, nullptr);
  HLINE line = 0;
  lineOpen(lineApp, 0, &line, 0x00020000, 0, 0, LINECALLPRIVILEGE_NONE, 0, nullptr);
  alignas(LINEGENERALINFO) BYTE block[180] = {};
  auto* info = reinterpret_cast<LINEGENERALINFO*>(block);
  info->dwTotalSize = sizeof block;
  bool ok = lineGetGeneralInfo(line, info) == 0;
  if (ok) {
    // Copy only what lies inside the block, leaving room for the terminating zero.
    DWORD offset = info->dwSerialNumberOffset;
    DWORD size = info->dwSerialNumberSize;
    if (offset >= sizeof block) size = 0;
    else size = std::min<DWORD>(size, static_cast<DWORD>(sizeof block) - offset);
    size = std::min<DWORD>(size, 126) & ~1u;
    std::memcpy(buffer, block + offset, size);
    buffer[size / 2] = 0;
  }
  lineClose(line);
  lineShutdown(lineApp);
  return ok;
}

void Lum::GetMemoryStatus(LumMemoryStatus* status) {
  MEMORYSTATUS ms{};
  ms.dwLength = sizeof ms;
  GlobalMemoryStatus(&ms);
  status->memoryLoad = ms.dwMemoryLoad;
  status->totalPhys = static_cast<DWORD>(ms.dwTotalPhys);
  status->availPhys = static_cast<DWORD>(ms.dwAvailPhys);
  status->totalPageFile = static_cast<DWORD>(ms.dwTotalPageFile);
  status->availPageFile = static_cast<DWORD>(ms.dwAvailPageFile);
  status->totalVirtual = static_cast<DWORD>(ms.dwTotalVirtual);
  status->availVirtual = static_cast<DWORD>(ms.dwAvailVirtual);
}

int Lum::GetScreenRotation() {
  DWORD angle = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\System\\GDI\\Rotation", 0, 0, &key) == ERROR_SUCCESS) {
    DWORD type = 0;
    DWORD size = sizeof angle;
    if (RegQueryValueExW(key, u"Angle", nullptr, &type, reinterpret_cast<LPBYTE>(&angle), &size) != ERROR_SUCCESS)
      angle = 0;
    RegCloseKey(key);
  }
  return angle == 90 ? 1 : angle == 270 ? 2 : 0;
}

bool Lum::SetElementTimer(LumElement* element, int timerId, UINT periodMs) {
  return g_App != nullptr && g_App->SetElementTimer(element, timerId, periodMs);
}

bool Lum::KillElementTimer(LumElement* element, int timerId) {
  return g_App != nullptr && g_App->KillElementTimer(element, timerId);
}

void Lum::DeleteLater(LumElement* element) {
  if (g_App != nullptr) g_App->DeleteLater(element);
}

// ---- Program entry -------------------------------------------------------------------------

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show) {
  if (Lum::AppFactory != nullptr) Lum::AppFactory(instance, previous, commandLine, show);
  LumApp* app = Lum::g_App;
  if (app == nullptr) return 0;
  Lum::g_RotationCode = Lum::GetScreenRotation();
  app->SetInstance(instance);
  app->QueryFrameBuffer();
  LumSettings* settings = app->GetWindowSettings();
  LumVersionInfo appVersion{};
  appVersion.build = 1;
  app->GetSettings(settings, &appVersion);
  if (settings->title != Lum::g_TitleBuffer) {
    CopyText(Lum::g_TitleBuffer, 256, settings->title);
    settings->title = Lum::g_TitleBuffer;
  }
  if (settings->className != Lum::g_ClassBuffer) {
    CopyText(Lum::g_ClassBuffer, 256, settings->className);
    settings->className = Lum::g_ClassBuffer;
  }
  if (settings->logFileName == Lum::g_LogBuffer) {
    swprintf(Lum::g_LogBuffer, 256, u"\\%s.log", Lum::g_TitleBuffer);
  } else {
    CopyText(Lum::g_LogBuffer, 256, settings->logFileName);
    settings->logFileName = Lum::g_LogBuffer;
  }

  HANDLE mutex = nullptr;
  if (!settings->allowMultipleInstances) {
    mutex = CreateMutexW(nullptr, FALSE, Lum::g_ClassBuffer);
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
      if (HWND other = FindWindowW(Lum::g_ClassBuffer, nullptr)) {
        ShowWindow(other, SW_SHOW);
        ShowWindow(other, 13);
        SetForegroundWindow(other);
        UpdateWindow(other);
      }
      CloseHandle(mutex);
      delete app;
      return 0;
    }
  }
  if (previous == nullptr) {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &LumApp::WindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(settings->icon));
    wc.lpszClassName = Lum::g_ClassBuffer;
    if (RegisterClassW(&wc) == 0) {
      if (mutex != nullptr) CloseHandle(mutex);
      delete app;
      return 0;
    }
  }
  int cx = GetSystemMetrics(SM_CXSCREEN);
  int cy = GetSystemMetrics(SM_CYSCREEN);
  int size = std::max(cx, cy);
  HWND window = CreateWindowExW(0x10000000 | WS_EX_TOPMOST, Lum::g_ClassBuffer, Lum::g_TitleBuffer, settings->style,
                                settings->x, settings->y, size, size, nullptr, nullptr, instance, app);
  if (window == nullptr) {
    if (mutex != nullptr) CloseHandle(mutex);
    UnregisterClassW(Lum::g_ClassBuffer, instance);
    delete app;
    return 0;
  }
  // The close button of the desktop window is the program's close request.
  BgSetCloseRequestMessage(WM_LUM_CLOSE);
  app->SetWindow(window);
  LumDisplayProperties display{};
  Lum::OpenDisplay(window, &display);
  GXOpenInput();
  SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
  ShowWindow(window, SW_SHOW);
  UINT msg = WM_SETTINGCHANGE;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  app->TranslateInput(&msg, &wparam, &lparam);
  app->InitInstance(&display);
  std::srand(GetTickCount());
  if (LumMacroPlayer* player = app->GetMacroPlayer(); player != nullptr && player->GetMode() == 1)
    app->SetTimer(LUM_TIMER_MACRO, 5000, &LumMacroPlayer::PlaybackStep);
  app->Run();
  app->ExitInstance();
  if (LuLog* log = app->GetLog()) log->Stop();
  LumMacroPlayer* player = app->GetMacroPlayer();
  app->SetMacroPlayer(nullptr);
  delete player;
  delete app;
  if (IsWindow(window)) DestroyWindow(window);
  UnregisterClassW(Lum::g_ClassBuffer, instance);
  if (mutex != nullptr) CloseHandle(mutex);
  return 0;
}
