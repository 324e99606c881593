// AppButton: push button drawn from one skin image per state, with an optional caption.
#include "framework/app_button.h"

#include "framework/lu_surface.h"
#include "framework/lum_app.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "framework/lum_rect.h"

// Turns pointer and Enter messages into a pressed and a highlighted state, draws the look that
// fits them and reports clicks to its owner. A press sets m_pressed and takes the parent's
// capture, so that the release arrives even off the button; the release clears both before the
// click is notified. Input handling only changes state and asks for a repaint, while Draw chooses
// image and font and DrawState composes them off screen.
AppButton::AppButton(int id, int x, int y, int width, int height, LumElement* parent)
    : LumComponent(id, nullptr, parent) {
  RECT rect{x, y, x + width - 1, y + height - 1};
  AppButton::SetRect(&rect);
  SetHitTestable(true);
}

AppButton::~AppButton() {
  if (m_gdiFont)
    DeleteObject(reinterpret_cast<HGDIOBJ>(m_gdiFont));
}

// The zone is set from the same rectangle, so moving the button moves both.
void AppButton::SetRect(const RECT* rect) {
  LumComponent::SetRect(rect);
  LumRect zone(*rect);
  SetZone(&zone);
}

void AppButton::SetBounds(int x, int y, int width, int height) {
  // The stored right and bottom are the last pixels: x = 10 with width 20 gives 10 to 29. PtInRect
  // leaves out those edges, so a release at 29 is no click.
  RECT rect{x, y, x + width - 1, y + height - 1};
  SetRect(&rect);
}

void AppButton::SetDisabled(bool disabled) {
  LumComponent::SetDisabled(disabled);
  // Without this, a button disabled in mid-press would keep the parent's capture.
  if (disabled && ParentCapturesMe())
    ReleaseParent();
}

bool AppButton::SetNormalFont(LumFontBuffer* font) {
  m_normalFont = font;
  return true;
}

bool AppButton::SetPressedFont(LumFontBuffer* font) {
  m_pressedFont = font;
  return true;
}

bool AppButton::SetFocusFont(LumFontBuffer* font) {
  m_focusFont = font;
  return true;
}

bool AppButton::SetDisabledFont(LumFontBuffer* font) {
  m_disabledFont = font;
  return true;
}

void AppButton::SetTextMargins(int left, int right) {
  m_leftMargin = left;
  m_rightMargin = right;
}

void AppButton::SetText(const WCHAR* text) { m_text = text ? text : u""; }

void AppButton::SetGdiFont(HFONT font) {
  // Setting the current font again must not delete it, as it stays in use. A null font deletes the
  // old one and leaves none.
  if (m_gdiFont && m_gdiFont != font)
    DeleteObject(reinterpret_cast<HGDIOBJ>(m_gdiFont));
  m_gdiFont = font;
}

bool AppButton::IsDrawable() { return IsVisible() && GetLayer() && GetLayer()->IsVisible(); }

bool AppButton::ParentCapturesMe() { return GetParent() && GetParent()->GetCapture() == this; }

void AppButton::CaptureParent() {
  if (GetParent())
    GetParent()->SetCapture(this);
}

void AppButton::ReleaseParent() {
  if (GetParent())
    GetParent()->ReleaseCapture();
}

void AppButton::DrawNow() {
  if (Lum::LumPainter* painter = Lum::GetAppPainter())
    Draw(painter);
}

bool AppButton::IsOnButton(LPARAM lparam) const { return PtInRect(GetRect(), LumPointFromLParam(lparam)); }

int AppButton::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  (void)app;
  switch (msg) {
    case WM_KEYDOWN:
      // Other keys return with handled untouched; Enter continues as a press.
      if (wparam != VK_RETURN)
        return 0;
      [[fallthrough]];
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      m_pressed = true;
      CaptureParent();
      Lum::RepaintRect(nullptr);
      *handled = 1;
      return 0;
    case WM_MOUSEMOVE:
      if (ParentCapturesMe())
        *handled = 1;
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      *handled = 1;
      // A release without a press that began here is marked handled but gives no click.
      if (!m_pressed)
        return 0;
      m_pressed = false;
      // A focusable button keeps its highlight until WM_LUM_KILLFOCUS.
      if (!IsFocusable())
        m_highlighted = false;
      ReleaseParent();
      Lum::RepaintRect(nullptr);
      // Notify comes last, so its handler finds the press and the capture already cleared.
      if (IsOnButton(lparam))
        Notify(LUMN_CLICKED, nullptr);
      return 0;
    case WM_KEYUP:
      if (wparam != VK_RETURN)
        return 0;
      m_pressed = false;
      ReleaseParent();
      Lum::RepaintRect(nullptr);
      *handled = 1;
      // No point test here: for a key message lparam holds key data, not a position.
      Notify(LUMN_CLICKED, nullptr);
      return 0;
    case WM_LUM_SETFOCUS:
    case WM_LUM_MOUSEENTER:
      m_highlighted = true;
      Lum::RepaintRect(nullptr);
      *handled = 1;
      return 0;
    case WM_LUM_KILLFOCUS:
      m_highlighted = false;
      Lum::RepaintRect(nullptr);
      *handled = 1;
      return 0;
    case WM_LUM_MOUSELEAVE:
      if (!IsFocusable())
        m_highlighted = false;
      Lum::RepaintRect(nullptr);
      *handled = 1;
      return 0;
    default:
      return 0;
  }
}

int AppButton::Draw(Lum::LumPainter* painter) {
  if (!IsDrawable())
    return 0;
  LuSurface* image = m_normalImage;
  LumFontBuffer* font = m_normalFont;
  // The order sets the priority: disabled hides pressed, and pressed hides highlighted.
  if (IsDisabled()) {
    image = m_disabledImage;
    font = FontOrNormal(m_disabledFont);
  } else if (m_pressed) {
    image = m_pressedImage;
    font = FontOrNormal(m_pressedFont);
  } else if (m_highlighted) {
    // With neither image set, DrawState falls back to the normal one.
    image = m_focusImage ? m_focusImage : m_pressedImage;
    font = FocusFont();
  }
  return DrawState(painter, image, font, 100);
}

int AppButton::DrawState(Lum::LumPainter* painter, LuSurface* image, LumFontBuffer* font, int captionOpacity) {
  int w = GetWidth();
  int h = GetHeight();
  Lum::LumPainter off(w, h);
  // A state without an image keeps the normal image rather than drawing nothing.
  if (!image)
    image = m_normalImage;
  // Where no image covers the button (none, or one smaller than the button) the key colour, when
  // set, keeps it see-through; the off-screen surface is never shown uninitialised.
  if (!image || image->GetWidth() < w || image->GetHeight() < h) {
    // The default 0xFFFFFFFF is above the 24-bit colour range and means no key colour, so the fill
    // is then black.
    COLORREF fill = m_transparent <= 0xFFFFFF ? m_transparent : 0;
    off.FillRectAlpha(0, 0, w - 1, h - 1, fill, fill, 100);
  }
  if (image)
    off.Blit(0, 0, w, h, image, 0, 0, 0xFFFFFFFF, 100, 1);
  // Drawn before the caption, so the text stays on top of whatever a derived button adds.
  DrawOverlay(&off);
  if (!m_text.empty()) {
    // Right and bottom are inclusive: width 100 with margins 10 and 5 gives 10 to 94.
    RECT text{m_leftMargin, 0, w - m_rightMargin - 1, h - 1};
    // A bitmap font takes precedence; the GDI font and m_textColour count only without one.
    if (font)
      off.DrawText(m_text.c_str(), text, m_textFormat, font, captionOpacity, 0xFFFFFF);
    else
      off.DrawTextGdi(m_text.c_str(), text, m_textFormat, m_gdiFont, m_textColour, captionOpacity, 0xFF000000, 0);
  }
  POINT pos{0, 0};
  GetScreenPos(&pos);
  // Key colour and opacity are applied here, once, to the finished picture; the state image was
  // copied with neither.
  painter->Blit(pos.x, pos.y, w, h, off.GetSurface(), 0, 0, m_transparent, m_opacity, 1);
  return 1;
}
