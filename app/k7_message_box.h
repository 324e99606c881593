// K7MessageBox: the game's skinned modal message box with buttons, progress animation and countdown.
#pragma once

#include "framework/app_message_box.h"

// The five button sets (the box's style value).
enum K7MessageBoxType {
  K7MB_YESNO = 0,        // "YES" (IDYES 6), "NO" (IDNO 7)
  K7MB_OKCANCEL = 1,     // "OK" (IDOK 1), "CANCEL" (IDCANCEL 2)
  K7MB_RETRYCANCEL = 2,  // "RETRY" (IDRETRY 4), "CANCEL"
  K7MB_OK = 3,           // "OK"
  K7MB_CANCEL = 4,       // "CANCEL"
};

// Drawn from the main skin ("wndMessageBox") centred on the 240 x 320 screen whatever the
// owner's position. Constructed by the code that asks, run with DoModal(-1), destroyed by it.
// The result is the pressed button's id, 6 when a countdown ran out, or a code another part
// passed to EndModal. Opening plays the BoxOpen cue. User-interface thread only.
class K7MessageBox : public AppMessageBox {
 public:
  static constexpr int kCountdownTimer = 100;
  static constexpr int kTextCapacity = 260;  // 259 characters and the NUL

  K7MessageBox(int id, K7MessageBoxType type, LumCompositor* owner);
  // Sets the text area back, stops the animation and the countdown.
  ~K7MessageBox() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  // Each takes (application, pressed) and returns non-zero when it handled the key.
  virtual int OnKeyWindows(LumApp* app, int pressed);
  virtual int OnVolumeUp(LumApp* app, int pressed);
  virtual int OnVolumeDown(LumApp* app, int pressed);
  virtual int OnSoftKeyLeft(LumApp* app, int pressed);
  virtual int OnSoftKeyRight(LumApp* app, int pressed);

  // Keeps at most 259 characters; may be called while the box runs.
  void SetText(const WCHAR* text);
  // The main-skin image at (197, 6).
  void SetIconImage(const char* entry);
  void StartProgressRed();
  void StartProgressGreen();
  void StopProgress();
  // Shows the countdown line under the text and ends the box with IDYES after the seconds
  // (ms / 1000, truncated); accept mode words the line for a doubling offer and notifies.
  void StartCountdown(int milliseconds, int acceptMode);

  const WCHAR* GetText() const { return m_text; }
  // What the text component shows now (the text, with the countdown line while one runs).
  const WCHAR* GetShownText() const { return m_shown; }
  int GetCountdownSeconds() const { return m_seconds; }
  struct TextArea {
    int left, top, width, height;
  };
  const TextArea& GetTextArea() const { return m_textArea; }

 protected:
  static int OnButtonClicked(void* box, LumApp* app, LumComponent* button, int code);

 private:
  void OnOpened();
  void ShowCountdown();
  void ApplyText(const WCHAR* text);
  void SetTextArea(int top, int height);
  void StartProgress(const char* const frames[4]);
  int PressButton(int id, int pressed);

  POINT m_ownerOffset{0, 0};
  TextArea m_textArea{15, 12, 0, 80};
  WCHAR m_text[kTextCapacity] = {};
  WCHAR m_shown[kTextCapacity] = {};
  int m_seconds = -1;
  int m_acceptMode = 0;
  bool m_hasText = false;
  bool m_opened = false;
};
