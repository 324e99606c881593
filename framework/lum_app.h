// LumApp: the application object, program entry, window procedure, rotation, suspend and timers.
#pragma once

#include "platform/display.h"
#include "platform/window.h"

#include <map>
#include <vector>

class LumApp;
class LumCompositor;
class LumElement;
class LuLog;
class LumMacroPlayer;
namespace Lum {
class LumPainter;
}

// Window settings, filled with defaults by the LumApp constructor and then by GetSettings.
struct LumSettings {
  int x = 0;
  int y = 0;
  int width = 0;   // size of the painter's drawing surface (not of the window)
  int height = 0;
  DWORD style = WS_VISIBLE;
  const WCHAR* title = nullptr;
  const WCHAR* className = nullptr;  // also the name of the single-instance mutex
  const WCHAR* logFileName = nullptr;
  int orientation = 0;  // 0 portrait as designed, 1 turned by 90 degrees, 2 turned by 270
  bool allowMultipleInstances = false;
  WORD icon = 0;
};

struct LumVersionInfo {
  WCHAR name[80];
  WCHAR buildDate[24];
  int32_t major;
  int32_t minor;
  int32_t build;
  int32_t revision;
};

// The six fields of GAPI's display properties: width, height, x pitch, y pitch, bits, format.
using LumDisplayProperties = GXDisplayProperties;

struct LumMemoryStatus {
  DWORD memoryLoad;
  DWORD totalPhys;
  DWORD availPhys;
  DWORD totalPageFile;
  DWORD availPageFile;
  DWORD totalVirtual;
  DWORD availVirtual;
};

// Function timer callback: (application, timer id, tick count).
using LumTimerCallback = int (*)(LumApp* app, DWORD id, DWORD tick);

// The platform timer id of an element timer: ((element id | 0x8000) << 16) | (timer id & 0xFFFF).
DWORD LumElementTimerId(int elementId, int timerId);

// One application per process (Lum::g_App), made by the factory that the application module
// registers in Lum::AppFactory. Everything runs on the user-interface thread except
// Lum::PostAppMessage.
class LumApp {
 public:
  LumApp();
  LumApp(const LumApp&) = delete;
  LumApp& operator=(const LumApp&) = delete;

  virtual ~LumApp();
  virtual void GetSettings(LumSettings* settings, LumVersionInfo* appVersion) = 0;
  virtual int InitInstance(LumDisplayProperties* display);
  virtual int ExitInstance();
  virtual int OnIdle(int count);
  virtual int Run();
  virtual bool PumpMessage(MSG* msg);

  LumCompositor* GetActiveScreen() const { return m_activeScreen; }
  // Returns the previous active screen (not deleted) and drops pending key and pointer input.
  LumCompositor* SetActiveScreen(LumCompositor* screen);
  Lum::LumPainter* GetPainter() const { return m_painter; }
  // Returns the previous painter; the caller deletes it.
  Lum::LumPainter* SetPainter(Lum::LumPainter* painter);
  int GetOrientation() const { return m_settings.orientation; }
  bool IsSuspended() const { return m_suspended; }
  bool IsInputOpen() const { return m_inputOpen; }
  HWND GetWindow() const { return m_window; }
  HINSTANCE GetInstance() const { return m_instance; }
  LumSettings* GetWindowSettings() { return &m_settings; }
  const LumVersionInfo* GetFrameworkVersion() const { return &m_frameworkVersion; }
  const LumVersionInfo* GetAppVersion() const { return &m_appVersion; }
  const LumDisplayProperties* GetDisplayProperties() const { return &m_displayProperties; }
  int GetRotationAngle() const { return m_rotationAngle; }
  LumElement* GetCaptureElement() const { return m_captureElement; }
  LuLog* GetLog() const { return m_log; }
  // Takes ownership of the log (the previous one is deleted).
  void SetLog(LuLog* log);
  LumMacroPlayer* GetMacroPlayer() const { return m_macroPlayer; }
  // Takes ownership of the player; null forgets it without deleting (the player deletes itself).
  void SetMacroPlayer(LumMacroPlayer* player) { m_macroPlayer = player; }
  void SetCapture(LumElement* element);
  void ReleaseCapture();
  void QueryFrameBuffer();
  void UpdateRotation();
  void TranslateInput(UINT* msg, WPARAM* wparam, LPARAM* lparam);
  void Suspend(bool suspend);
  int SendElementMessage(LumElement* element, UINT msg, WPARAM wparam, LPARAM lparam, int* handled);
  static LRESULT WindowProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);

  bool SetTimer(DWORD id, UINT periodMs, LumTimerCallback callback);
  bool KillTimer(DWORD id);
  bool SetElementTimer(LumElement* element, int timerId, UINT periodMs);
  // Stops the element's own timer; false when it runs none (also when another element of the same
  // id holds a timer of that id).
  bool KillElementTimer(LumElement* element, int timerId);
  static void TimerProc(HWND window, UINT msg, UINT_PTR id, DWORD tick);

  // A screen that must go away while its own handler runs is handed here; the message loops
  // delete it after the current message (a screen already on the list is not added twice).
  void DeleteLater(LumElement* element);
  void DeletePending();
  // Called by an element's destructor: its element timers are killed and removed, and the
  // capture element, the active screen and the pending list forget it.
  void ForgetElement(LumElement* element);

  // Program entry steps shared with WinMain (public for tests).
  void SetInstance(HINSTANCE instance) { m_instance = instance; }
  void SetWindow(HWND window) { m_window = window; }

 private:
  LumDisplayProperties m_displayProperties{};
  LumSettings m_settings;
  LumVersionInfo m_frameworkVersion{};
  LumVersionInfo m_appVersion{};
  HWND m_window = nullptr;
  HINSTANCE m_instance = nullptr;
  LumCompositor* m_activeScreen = nullptr;   // owned: deleted by the destructor if still set
  Lum::LumPainter* m_painter = nullptr;      // owned
  LuLog* m_log = nullptr;                    // owned
  LumMacroPlayer* m_macroPlayer = nullptr;   // owned
  bool m_suspended = false;
  bool m_inputOpen = true;
  LumElement* m_captureElement = nullptr;    // not owned; the screen holding the capture
  int m_rotationAngle = 0;
  std::map<DWORD, LumTimerCallback> m_functionTimers;
  std::map<DWORD, LumElement*> m_elementTimers;  // not owned
  std::vector<LumElement*> m_pendingDelete;     // owned until DeletePending
  bool m_destroying = false;
};

using LumAppFactoryFn = LumApp* (*)(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);

namespace Lum {

extern LumApp* g_App;
extern LumAppFactoryFn AppFactory;
extern int g_RotationCode;  // device rotation code last seen
extern WCHAR g_TitleBuffer[256];
extern WCHAR g_ClassBuffer[256];
extern WCHAR g_LogBuffer[256];

HWND GetAppWindow();
HINSTANCE GetAppInstance();
Lum::LumPainter* GetAppPainter();
LumCompositor* GetAppActiveScreen();
LRESULT SendAppMessage(UINT msg, WPARAM wparam, LPARAM lparam);
// Any thread.
BOOL PostAppMessage(UINT msg, WPARAM wparam, LPARAM lparam);
void FlushInput();
LRESULT SendCloseRequest();
void RepaintRect(const RECT* rect);
// Writes the device serial (at least 64 wide characters of room); false with an empty text.
bool GetDeviceSerial(WCHAR* buffer);
void GetMemoryStatus(LumMemoryStatus* status);
int GetScreenRotation();
bool SetElementTimer(LumElement* element, int timerId, UINT periodMs);
bool KillElementTimer(LumElement* element, int timerId);
void DeleteLater(LumElement* element);

}  // namespace Lum

// The program entry: makes the application through Lum::AppFactory and runs it.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);
