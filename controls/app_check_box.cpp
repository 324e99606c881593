// AppCheckBox: a button whose pressed flag is its checked state, toggled by each completed click.
#include "controls/app_check_box.h"

#include "framework/lum_messages.h"

// Keeps the check mark in AppButton's m_pressed, so a press in progress does not touch that flag;
// it only drops the highlight and takes the parent's capture. The state flips on release: a pen
// must still be captured and over the button, while Enter needs only its key-up. LUMN_CLICKED goes
// out after the flip, so a handler that reads IsChecked gets the new state.
AppCheckBox::AppCheckBox(int id, int x, int y, int width, int height, LumElement* parent)
    : AppButton(id, x, y, width, height, parent) {}

bool AppCheckBox::SetCheckedFocusFont(LumFontBuffer* font) {
  m_checkedFocusFont = font;
  return true;
}

int AppCheckBox::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  switch (msg) {
    case WM_KEYDOWN:
      if (wparam != VK_RETURN)
        break;
      [[fallthrough]];
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      m_highlighted = false;
      CaptureParent();
      DrawNow();
      *handled = 1;
      return 0;
    case WM_KEYUP:
      if (wparam != VK_RETURN)
        break;
      m_highlighted = true;
      m_pressed = !m_pressed;
      // The capture is given up before Notify, so the handler does not run with the pen still held
      // by this button.
      ReleaseParent();
      DrawNow();
      *handled = 1;
      Notify(LUMN_CLICKED, nullptr);
      return 0;
    case WM_MOUSEMOVE:
      if (ParentCapturesMe()) {
        *handled = 1;
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      *handled = 1;
      // With no capture on the parent the release is swallowed and nothing flips. A release
      // outside the button gives up the capture but leaves the state as it was.
      if (GetParent() && GetParent()->GetCapture()) {
        ReleaseParent();
        if (IsOnButton(lparam)) {
          m_pressed = !m_pressed;
          DrawNow();
          Notify(LUMN_CLICKED, nullptr);
        }
      }
      return 0;
    case WM_LUM_SETFOCUS:
    case WM_LUM_KILLFOCUS:
      m_highlighted = msg == WM_LUM_SETFOCUS;
      DrawNow();
      *handled = 1;
      return 0;
    default:
      break;
  }
  if (*handled)
    return 0;
  return AppButton::OnMessage(app, msg, wparam, lparam, handled);
}

int AppCheckBox::Draw(Lum::LumPainter* painter) {
  if (!IsDrawable())
    return 0;
  LuSurface* image = m_normalImage;
  LumFontBuffer* font = m_normalFont;
  // Disabled wins over the other states. The combined checked and highlighted case comes before
  // the single flags, which would otherwise match first and hide the checked focus font.
  if (IsDisabled()) {
    image = m_disabledImage;
    font = FontOrNormal(m_disabledFont);
  } else if (m_pressed && m_highlighted) {
    font = m_checkedFocusFont ? m_checkedFocusFont : FontOrNormal(m_focusFont);
    image = m_pressedImage ? m_pressedImage : m_normalImage;
  } else if (m_pressed) {
    font = FontOrNormal(m_pressedFont);
    image = m_pressedImage ? m_pressedImage : m_normalImage;
  } else if (m_highlighted) {
    font = FocusFont();
    image = m_focusImage ? m_focusImage : m_normalImage;
  }
  return DrawState(painter, image, font, m_opacity);
}
