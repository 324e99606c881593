// AppBitmapMaskZone: a hot zone that reports the colour of a mask image under the pen.
#include "controls/app_bitmap_mask_zone.h"

#include "framework/lu_surface.h"
#include "framework/lum_messages.h"

// Turns pen messages into zone notifications, using the mask's pixel under the pen to tell which
// area was hit. The pixel's colour is stored before the parent is notified, so the receiver can
// ask GetKeyColor for it. Pixels of the ignored colour produce no notification.
AppBitmapMaskZone::AppBitmapMaskZone(int id, const RECT& rect, LuSurface* mask, COLORREF ignore,
                                     LumElement* parent)
    : AppHotZone(id, rect, parent), m_mask(mask), m_ignore(ignore) {}

// The last reported colour is kept, so GetKeyColor may still give one from the previous mask.
void AppBitmapMaskZone::SetMask(LuSurface* mask, COLORREF ignore) {
  m_mask = mask;
  m_ignore = ignore;
}

int AppBitmapMaskZone::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  (void)app;
  (void)wparam;
  int code = 0;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      code = LUMN_ZONEDOWN;
      break;
    case WM_MOUSEMOVE:
      code = LUMN_ZONEMOVE;
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      code = LUMN_ZONEUP;
      break;
    case WM_LUM_SETFOCUS:
    case WM_LUM_KILLFOCUS:
      *handled = 1;
      return 0;
    default:
      return 0;
  }
  // Read as unsigned, so a coordinate of -1 becomes 65535 and fails the same upper-bound test as
  // one beyond the right edge.
  unsigned x = LOWORD(lparam);
  unsigned y = HIWORD(lparam);
  if (!m_mask || x >= static_cast<unsigned>(m_mask->GetWidth()) || y >= static_cast<unsigned>(m_mask->GetHeight())) {
    *handled = 1;
    return 0;
  }
  COLORREF value = m_mask->GetPixel(static_cast<int>(x), static_cast<int>(y));
  // Returns without setting handled, unlike a position outside the mask, which is consumed.
  if (value == m_ignore)
    return 0;
  m_keyColour = value;
  *handled = 1;
  Notify(code, nullptr);
  return 0;
}
