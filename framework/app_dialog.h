// AppDialog: a screen drawn over the current one behind a translucent white veil, ended with a result.
#pragma once

#include "framework/lum_compositor.h"

// How a dialog may be dismissed besides EndModal.
enum AppDialogCloseMode {
  APPDLG_CLOSE_NONE = 0,
  APPDLG_CLOSE_POINTER = 1,  // any pointer message ends it with result 0
  APPDLG_CLOSE_KEY = 2,      // any key message ends it with result 0
};

class AppDialog : public LumCompositor {
 public:
  static constexpr int kTimeoutTimer = 1;

  AppDialog(int id, int x, int y, int width, int height, LumCompositor* parent);
  // Kills the time-out timer, whichever way the dialog ended.
  ~AppDialog() override;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  // Runs the dialog modally; after timeoutMs (-1 = never) it ends with result 0.
  virtual int DoModal(int timeoutMs);

  void SetVeilAlpha(int percent) { m_veil = percent; }
  int GetVeilAlpha() const { return m_veil; }

  // Set directly by derived dialogs.
  COLORREF m_frameFill = 0xC0C0C0;
  COLORREF m_frameBorder = 0xC0C0C0;
  int m_frameOpacity = 100;
  int m_veil = 30;
  int m_closeMode = APPDLG_CLOSE_NONE;
};
