// AppSlider: a horizontal slider of a bar and a thumb image showing an integer value.
#include "controls/app_slider.h"

#include "framework/lu_surface.h"
#include "framework/lum_app.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "framework/lum_rect.h"

// Turns pen and key messages into an integer value and paints a bar with a thumb at the matching
// place. OnMessage changes the value through OnDrag, the paging methods or the arrow keys, redraws
// at once through DrawNow and reports LUMN_CLICKED to the owner. GetThumbPosition maps value to
// pixels and ValueFromPoint maps pixels back, both over GetTrackLength. Message points are
// relative to the parent, so ToScreen must convert them before they are compared with the thumb
// rectangle or turned into a value.
AppSlider::AppSlider(int id, int x, int y, int width, int height, LumElement* parent)
    : LumComponent(id, nullptr, parent) {
  // The right and bottom edges are inclusive: x 10 with width 120 ends at 129.
  RECT rect{x, y, x + width - 1, y + height - 1};
  // The qualified name states what happens anyway: a virtual call in a constructor does not reach
  // a derived override.
  AppSlider::SetRect(&rect);
}

void AppSlider::SetRect(const RECT* rect) {
  LumComponent::SetRect(rect);
  // The zone is set along with the rectangle, so the two stay equal whenever the slider moves.
  LumRect zone(*rect);
  SetZone(&zone);
}

void AppSlider::SetBounds(int x, int y, int width, int height) {
  RECT rect{x, y, x + width - 1, y + height - 1};
  SetRect(&rect);
}

void AppSlider::SetImages(LuSurface* bar, LuSurface* thumb) {
  m_bar = bar;
  m_thumb = thumb;
}

void AppSlider::SetPressedImages(LuSurface* bar, LuSurface* thumb) {
  m_pressedBar = bar;
  m_pressedThumb = thumb;
}

void AppSlider::SetDisabledImages(LuSurface* bar, LuSurface* thumb) {
  m_disabledBar = bar;
  m_disabledThumb = thumb;
}

void AppSlider::SetMargins(int left, int right) {
  m_leftMargin = left;
  m_rightMargin = right;
}

// Without a thumb image the size counts as 0, so the geometry works before SetImages is called.
int AppSlider::ThumbWidth() const { return m_thumb ? m_thumb->GetWidth() : 0; }
int AppSlider::ThumbHeight() const { return m_thumb ? m_thumb->GetHeight() : 0; }

int AppSlider::GetTrackLength() const { return GetWidth() - m_leftMargin - m_rightMargin - ThumbWidth(); }

POINT AppSlider::GetThumbPosition() const {
  POINT p{m_leftMargin, (GetHeight() - ThumbHeight()) / 2};
  int range = m_maximum - m_minimum;
  // An empty range leaves the thumb at the left margin instead of dividing by zero. Otherwise
  // value 50 of 0 to 100 on a 100-pixel track gives offset 50; the product is formed in 64 bits so
  // that large ranges do not overflow.
  if (range != 0)
    p.x = m_leftMargin + static_cast<int>(static_cast<long long>(m_value - m_minimum) * GetTrackLength() / range);
  return p;
}

RECT AppSlider::GetThumbRect() const {
  POINT screen{0, 0};
  GetScreenPos(&screen);
  POINT thumb = GetThumbPosition();
  RECT r;
  r.left = screen.x + thumb.x;
  r.top = screen.y + thumb.y;
  r.right = r.left + ThumbWidth();
  r.bottom = r.top + ThumbHeight();
  return r;
}

int AppSlider::ValueFromPoint(int x, int y) const {
  (void)y;
  POINT screen{0, 0};
  GetScreenPos(&screen);
  // Half the thumb is taken off so that its centre follows the pen. With the slider at x 10, a
  // 20-pixel thumb and no margins, x 70 gives d = 50; on a 100-pixel track with range 200 that is
  // q = 100.
  int d = x - ThumbWidth() / 2 - m_leftMargin - screen.x;
  int range = m_maximum - m_minimum;
  int track = GetTrackLength();
  if (track <= 0)
    return m_minimum;
  int q = static_cast<int>(static_cast<long long>(range) * d / track);
  // Only the upper end is capped here; a pen left of the track makes q negative, and the last line
  // lifts the result to the minimum.
  int r = q > range ? range : q;
  int step = m_step > 0 ? m_step : 1;
  int k = r / step;
  int m = r % step;
  // With step 3 from 0, r = 5 leaves 2, more than 3 / 2 = 1, and goes up to 6; r = 4 leaves 1 and
  // goes down to 3.
  if (m > step / 2) {
    int v = m_minimum + (k + 1) * step;
    return v >= m_maximum ? m_maximum : v;
  }
  int v = m_minimum + k * step;
  return v <= m_minimum ? m_minimum : v;
}

bool AppSlider::IsDrawable() const { return IsVisible() && GetLayer() && GetLayer()->IsVisible(); }

// Paints without waiting for a repaint of the screen; does nothing while there is no application
// painter.
void AppSlider::DrawNow() {
  if (Lum::LumPainter* painter = Lum::GetAppPainter())
    Draw(painter);
}

POINT AppSlider::ToScreen(LPARAM lparam) const {
  POINT p = LumPointFromLParam(lparam);
  if (GetParent()) {
    POINT parent{0, 0};
    GetParent()->GetScreenPos(&parent);
    p.x += parent.x;
    p.y += parent.y;
  }
  return p;
}

bool AppSlider::ParentCapturesMe() const { return GetParent() && GetParent()->GetCapture() == this; }

void AppSlider::PageRight() {
  // From 9 with step 3 and maximum 10 the page is cut to 1, and that 1 is kept as the remainder.
  if (m_value + m_step > m_maximum) {
    m_pagingRemainder = m_maximum - m_value;
    m_value = m_maximum;
  } else {
    m_value += m_step;
  }
}

void AppSlider::PageLeft() {
  // Undoes a cut page by the same amount, so 10 returns to 9 and not to 7; the remainder is then
  // cleared and the next page is a full step, to 6.
  m_value -= m_pagingRemainder != 0 ? m_pagingRemainder : m_step;
  m_pagingRemainder = 0;
}

bool AppSlider::IsOnSlider(LPARAM lparam) const { return PtInRect(GetRect(), LumPointFromLParam(lparam)); }

bool AppSlider::TakeValueAt(LPARAM lparam) {
  // The hit test takes the point as it comes, relative to the parent, while ValueFromPoint below
  // needs screen coordinates.
  if (!IsOnSlider(lparam))
    return false;
  POINT screen = ToScreen(lparam);
  m_value = ValueFromPoint(screen.x, screen.y);
  Notify(LUMN_CLICKED, nullptr);
  return true;
}

int AppSlider::OnDrag(LPARAM lparam, int* handled) {
  // Without the capture the move is left unhandled. With it the move counts as handled even when
  // the pen is off the slider and the value stays.
  if (!ParentCapturesMe())
    return 0;
  TakeValueAt(lparam);
  DrawNow();
  *handled = 1;
  return 0;
}

void AppSlider::DrawBar(Lum::LumPainter* off, LuSurface* bar) const {
  if (bar)
    off->Blit(0, 0, GetWidth(), GetHeight(), bar, 0, 0, 0xFFFFFFFF, 100, 1);
}

void AppSlider::DrawThumb(Lum::LumPainter* off, LuSurface* thumb, POINT at) const {
  if (thumb)
    off->Blit(at.x, at.y, thumb->GetWidth(), thumb->GetHeight(), thumb, 0, 0, m_transparent, m_opacity, 1);
}

void AppSlider::Present(Lum::LumPainter* painter, Lum::LumPainter* off) const {
  POINT pos{0, 0};
  GetScreenPos(&pos);
  painter->Blit(pos.x, pos.y, GetWidth(), GetHeight(), off->GetSurface(), 0, 0, m_transparent, m_opacity, 1);
}

int AppSlider::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  (void)app;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      m_active = true;
      // Only a press on the thumb takes the parent's capture, and OnDrag depends on that capture;
      // a press on the bar waits for the release to page.
      if (RECT thumb = GetThumbRect(); PtInRect(&thumb, ToScreen(lparam))) {
        m_thumbGrabbed = true;
        if (GetParent())
          GetParent()->SetCapture(this);
      }
      DrawNow();
      *handled = 1;
      return 0;
    case WM_MOUSEMOVE:
      return OnDrag(lparam, handled);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      *handled = 1;
      if (!m_active)
        return 0;
      m_active = false;
      if (ParentCapturesMe())
        GetParent()->ReleaseCapture();
      // After a grab the drag moves have already set the value, so the release must not page as
      // well.
      if (m_thumbGrabbed) {
        m_thumbGrabbed = false;
      } else {
        int x = ToScreen(lparam).x;
        RECT thumb = GetThumbRect();
        if (x > thumb.right && m_value < m_maximum)
          PageRight();
        thumb = GetThumbRect();
        if (x < thumb.left && m_value > m_minimum)
          PageLeft();
      }
      DrawNow();
      Notify(LUMN_CLICKED, nullptr);
      return 0;
    }
    case WM_KEYDOWN:
      if (wparam == VK_LEFT) {
        if (m_value > m_minimum) {
          m_value -= m_step;
          DrawNow();
        }
        *handled = 1;
      } else if (wparam == VK_RIGHT) {
        if (m_value < m_maximum) {
          m_value += m_step;
          DrawNow();
        }
        *handled = 1;
      }
      return 0;
    case WM_KEYUP:
      if (wparam == VK_LEFT || wparam == VK_RIGHT) {
        // Reporting on release means that a held key, which repeats WM_KEYDOWN, sends one
        // notification.
        Notify(LUMN_CLICKED, nullptr);
        *handled = 1;
      }
      return 0;
    case WM_LUM_SETFOCUS:
    case WM_LUM_MOUSEENTER:
      m_active = true;
      DrawNow();
      *handled = 1;
      return 0;
    case WM_LUM_KILLFOCUS:
      m_active = false;
      DrawNow();
      *handled = 1;
      return 0;
    case WM_LUM_MOUSELEAVE:
      // A focusable slider stays active when the pen leaves; losing the focus ends that state.
      if (!IsFocusable())
        m_active = false;
      DrawNow();
      *handled = 1;
      return 0;
    default:
      return 0;
  }
}

int AppSlider::Draw(Lum::LumPainter* painter) {
  if (!painter || !IsDrawable())
    return 0;
  int w = GetWidth();
  int h = GetHeight();
  // Bar and thumb are composed off screen and reach the screen in a single blit, so no half-drawn
  // slider shows.
  Lum::LumPainter off(w, h);
  LuSurface* bar = m_bar;
  LuSurface* thumb = m_thumb;
  if (IsDisabled()) {
    // The disabled look takes precedence over the pressed one, and a missing special image falls
    // back to the normal one.
    bar = m_disabledBar ? m_disabledBar : m_bar;
    thumb = m_disabledThumb ? m_disabledThumb : m_thumb;
  } else {
    if (m_active && m_pressedBar)
      bar = m_pressedBar;
    if (m_thumbGrabbed && m_pressedThumb)
      thumb = m_pressedThumb;
  }
  DrawBar(&off, bar);
  DrawThumb(&off, thumb, GetThumbPosition());
  Present(painter, &off);
  return 1;
}
