// AppRadioButton: a button that becomes checked when released on; only its owner clears it.
#include "controls/app_radio_button.h"

#include "framework/lum_messages.h"

// A new button starts with whatever state AppButton's constructor sets up; checking uses the
// inherited m_pressed, so IsChecked and the pressed look cannot disagree.
AppRadioButton::AppRadioButton(int id, int x, int y, int width, int height, LumElement* parent)
    : AppButton(id, x, y, width, height, parent) {}

// Keys other than Enter return with *handled untouched, so the caller can still pass them on.
int AppRadioButton::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  (void)app;
  (void)lparam;
  switch (msg) {
    case WM_KEYDOWN:
      if (wparam != VK_RETURN)
        return 0;
      [[fallthrough]];
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    // Losing focus shares the press branch because both just drop the highlight; m_pressed is left
    // alone, so a checked button stays checked.
    case WM_LUM_KILLFOCUS:
      m_highlighted = false;
      DrawNow();
      *handled = 1;
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // Set before Notify, so an owner that reads IsChecked while answering LUMN_CLICKED sees
      // true. A release on a checked button notifies again.
      m_pressed = true;
      DrawNow();
      *handled = 1;
      Notify(LUMN_CLICKED, nullptr);
      return 0;
    case WM_KEYUP:
      if (wparam != VK_RETURN)
        return 0;
      m_highlighted = true;
      m_pressed = true;
      DrawNow();
      *handled = 1;
      Notify(LUMN_CLICKED, nullptr);
      return 0;
    case WM_LUM_SETFOCUS:
      m_highlighted = true;
      DrawNow();
      *handled = 1;
      return 0;
    default:
      return 0;
  }
}

int AppRadioButton::Draw(Lum::LumPainter* painter) {
  if (!IsDrawable())
    return 0;
  LuSurface* image = m_normalImage;
  LumFontBuffer* font = m_normalFont;
  if (IsDisabled()) {
    image = m_disabledImage;
    font = FontOrNormal(m_disabledFont);
  } else if (m_pressed) {
    font = FontOrNormal(m_pressedFont);
    image = m_pressedImage ? m_pressedImage : m_normalImage;
  } else if (m_highlighted) {
    font = FocusFont();
    image = m_focusImage ? m_focusImage : m_pressedImage;
  }
  return DrawState(painter, image, font, m_opacity);
}
