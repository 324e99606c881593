// AppVolumeSlider: the settings screens' slider whose level image fills from the left up to the thumb.
#include "controls/app_volume_slider.h"

#include <algorithm>

#include "framework/lu_surface.h"
#include "framework/lum_app.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

// Turns arrow keys, the digits 4 and 6 and mouse messages into value changes on an AppSlider, and
// draws the filled bar. Keys go through MoveBy, while presses and drags use the inherited
// TakeValueAt and OnDrag. A press sets m_active and m_thumbGrabbed, a release clears them, and
// Draw reads them to pick the pressed pictures, so each flag change comes before its DrawNow call.
AppVolumeSlider::AppVolumeSlider(int id, int x, int y, int width, int height, LumElement* parent)
    : AppSlider(id, x, y, width, height, parent) {}

void AppVolumeSlider::PlayClick() {
  if (s_clickCue)
    s_clickCue();
}

// Only whole steps count: amount 7 with step 3 makes two moves and drops the remainder. Clamping
// lets the last move be shorter, so 98 with step 5 and maximum 100 ends at 100.
void AppVolumeSlider::MoveBy(int amount) {
  int step = m_step > 0 ? m_step : 1;
  int moves = std::abs(amount) / step;
  for (int i = 0; i < moves; ++i) {
    if (amount < 0) {
      if (m_value <= m_minimum)
        break;
      m_value = std::max(m_value - step, m_minimum);
    } else {
      if (m_value >= m_maximum)
        break;
      m_value = std::min(m_value + step, m_maximum);
    }
  }
}

int AppVolumeSlider::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  switch (msg) {
    case WM_KEYDOWN: {
      bool down = wparam == VK_LEFT || wparam == '4';
      bool up = wparam == VK_RIGHT || wparam == '6';
      if (!down && !up)
        return 0;
      int step = m_step > 0 ? m_step : 1;
      int amount = step;
      // A held key moves by about a hundredth of the range, cut to whole steps and at least one.
      // Range 500 with step 2 gives 500 / 100 = 5, then 5 / 2 = 2 steps, so 4.
      if (m_repeatCount > 0)
        amount = step * std::max(((m_maximum - m_minimum) / 100) / step, 1);
      MoveBy(down ? -amount : amount);
      ++m_repeatCount;
      Notify(LUMN_CLICKED, nullptr);
      PlayClick();
      DrawNow();
      *handled = 1;
      return 0;
    }
    case WM_KEYUP:
      // Any key's release ends the speed-up, so the next press moves one step.
      m_repeatCount = 0;
      if (wparam == VK_LEFT || wparam == '4' || wparam == VK_RIGHT || wparam == '6') {
        Notify(LUMN_CLICKED, nullptr);
        *handled = 1;
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      m_active = true;
      m_thumbGrabbed = true;
      if (GetParent())
        GetParent()->SetCapture(this);
      if (TakeValueAt(lparam))
        PlayClick();
      DrawNow();
      *handled = 1;
      return 0;
    case WM_MOUSEMOVE:
      return OnDrag(lparam, handled);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (!m_active)
        return 0;
      m_active = false;
      if (ParentCapturesMe())
        GetParent()->ReleaseCapture();
      m_thumbGrabbed = false;
      DrawNow();
      if (IsOnSlider(lparam)) {
        Notify(LUMN_CLICKED, nullptr);
        PlayClick();
      }
      *handled = 1;
      return 0;
    case WM_LUM_SETFOCUS:
    case WM_LUM_MOUSEENTER:
    case WM_LUM_KILLFOCUS:
    case WM_LUM_MOUSELEAVE:
      return AppSlider::OnMessage(app, msg, wparam, lparam, handled);
    default:
      return 0;
  }
}

int AppVolumeSlider::Draw(Lum::LumPainter* painter) {
  if (!painter || !IsDrawable())
    return 0;
  int w = GetWidth();
  int h = GetHeight();
  Lum::LumPainter off(w, h);
  POINT thumb = GetThumbPosition();
  int thumbWidth = ThumbWidth();
  if (!IsDisabled()) {
    DrawBar(&off, m_active && m_pressedBar ? m_pressedBar : m_bar);
    LuSurface* level = m_active && m_focusLevelImage ? m_focusLevelImage : m_levelImage;
    // The fill runs to just past the thumb's middle: x 40 and width 12 give 40 + 6 + 1 = 47
    // columns. The thumb is drawn afterwards, over the end of the fill.
    if (level)
      off.Blit(0, 0, thumb.x + thumbWidth / 2 + 1, h, level, 0, 0, 0xFFFFFFFF, 100, 1);
    if (m_thumbVisible)
      DrawThumb(&off, m_thumbGrabbed && m_pressedThumb ? m_pressedThumb : m_thumb, thumb);
  } else {
    DrawBar(&off, m_disabledBar ? m_disabledBar : m_bar);
    if (m_levelImage)
      off.Blit(0, 0, thumb.x, h, m_levelImage, 0, 0, 0xFFFFFFFF, 100, 1);
    if (m_thumbVisible && m_disabledThumbVisible)
      DrawThumb(&off, m_disabledThumb ? m_disabledThumb : m_thumb, thumb);
  }
  Present(painter, &off);
  return 1;
}
