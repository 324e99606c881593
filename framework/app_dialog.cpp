// AppDialog: a screen drawn over the current one behind a translucent white veil, ended with a result.
#include "framework/app_dialog.h"

#include "framework/lum_app.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

AppDialog::AppDialog(int id, int x, int y, int width, int height, LumCompositor* parent)
    : LumCompositor(id, x, y, width, height, parent) {}

AppDialog::~AppDialog() { Lum::KillElementTimer(this, kTimeoutTimer); }

int AppDialog::DoModal(int timeoutMs) {
  if (timeoutMs != -1)
    Lum::SetElementTimer(this, kTimeoutTimer, timeoutMs);
  int result = RunModal();
  Lum::KillElementTimer(this, kTimeoutTimer);
  return result;
}

static bool IsPointerMessage(UINT msg) { return msg >= 0x200 && msg <= 0x20D; }
static bool IsKeyMessage(UINT msg) { return msg >= 0x100 && msg <= 0x108; }

// Messages that no step handles stay unhandled: the parent's own routing already offers them to
// the parent after its modal child, so passing them up here would deliver them twice.
int AppDialog::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  (void)wparam;
  (void)lparam;
  if (msg == WM_LUM_TIMER) {
    Lum::KillElementTimer(this, kTimeoutTimer);
    EndModal(0, true);
    *handled = 1;
    return 0;
  }
  if ((m_closeMode == APPDLG_CLOSE_POINTER && IsPointerMessage(msg)) ||
      (m_closeMode == APPDLG_CLOSE_KEY && IsKeyMessage(msg))) {
    EndModal(0, true);
    *handled = 1;
    return 0;
  }
  if (msg == WM_PAINT || msg == WM_ERASEBKGND) {
    Draw(app->GetPainter());
    ValidateRect(Lum::GetAppWindow(), nullptr);
    *handled = 1;
    return 0;
  }
  return 0;
}

int AppDialog::Draw(Lum::LumPainter* painter) {
  if (!painter)
    return 0;
  RECT saved = painter->GetClipRect();
  painter->PushClip(nullptr, nullptr);
  painter->FillRectAlpha(0, 0, painter->GetWidth() - 1, painter->GetHeight() - 1, 0xFFFFFF, 0xFFFFFF, m_veil);
  if (!FindLayer(1)) {
    POINT pos{0, 0};
    GetScreenPos(&pos);
    painter->FillRectAlpha(pos.x, pos.y, GetWidth() - 1, GetHeight() - 1, m_frameFill, m_frameBorder,
                           m_frameOpacity);
  }
  LumCompositor::Draw(painter);
  painter->PopClip(&saved);
  return 1;
}
