// AppHotZone: an invisible component that turns a tap or the Enter key into LUMN_CLICKED.
#include "controls/app_hot_zone.h"

#include "framework/lum_messages.h"
#include "framework/lum_rect.h"

// Claims pen and Enter messages over a rectangle and answers the release with a LUMN_CLICKED
// notification. Both constructors and SetBounds end in SetRect, which keeps the component's
// rectangle and its hit zone equal. OnMessage holds no press state, so a release counts even when
// the press began elsewhere.
AppHotZone::AppHotZone(int id, int x, int y, int width, int height, LumElement* parent)
    : LumComponent(id, nullptr, parent) {
  RECT rect{x, y, x + width - 1, y + height - 1};
  AppHotZone::SetRect(&rect);
}

AppHotZone::AppHotZone(int id, const RECT& rect, LumElement* parent) : LumComponent(id, nullptr, parent) {
  AppHotZone::SetRect(&rect);
}

void AppHotZone::SetRect(const RECT* rect) {
  LumComponent::SetRect(rect);
  LumRect zone(*rect);
  SetZone(&zone);
}

void AppHotZone::SetBounds(int x, int y, int width, int height) {
  // Right and bottom are the last pixels: x 10 with width 30 gives right 39.
  RECT rect{x, y, x + width - 1, y + height - 1};
  SetRect(&rect);
}

int AppHotZone::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  (void)app;
  (void)lparam;
  switch (msg) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      *handled = 1;
      Notify(LUMN_CLICKED, nullptr);
      return 0;
    case WM_KEYUP:
      if (wparam != VK_RETURN)
        return 0;
      *handled = 1;
      Notify(LUMN_CLICKED, nullptr);
      return 0;
    case WM_KEYDOWN:
      // Enter is claimed on the way down without a notification; the click comes at key-up.
      if (wparam == VK_RETURN)
        *handled = 1;
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LUM_SETFOCUS:
    case WM_LUM_KILLFOCUS:
      *handled = 1;
      return 0;
    default:
      return 0;
  }
}
