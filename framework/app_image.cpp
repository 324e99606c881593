// AppImage: a component that shows one image.
#include "framework/app_image.h"

#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

// Draws one borrowed surface at the component's screen position, provided the component, its layer
// and the image are all there and visible. SetImage hands back the old surface without deleting
// it, so its owner can still release it.
AppImage::AppImage(int id, int x, int y, int width, int height, LuSurface* image, LumElement* parent)
    : LumComponent(id, nullptr, parent), m_image(image) {
  // Right and bottom are inclusive: x 10 with width 4 covers 10 to 13.
  RECT rect{x, y, x + width - 1, y + height - 1};
  SetRect(&rect);
}

LuSurface* AppImage::SetImage(LuSurface* image) {
  LuSurface* old = m_image;
  m_image = image;
  return old;
}

COLORREF AppImage::SetTransparentColor(COLORREF colour) {
  COLORREF old = m_transparent;
  m_transparent = colour;
  return old;
}

bool AppImage::IsDrawable() { return IsVisible() && GetLayer() && GetLayer()->IsVisible(); }

int AppImage::Draw(Lum::LumPainter* painter) {
  if (!IsDrawable() || !m_image)
    return 0;
  POINT pos{0, 0};
  GetScreenPos(&pos);
  painter->Blit(pos.x, pos.y, GetWidth(), GetHeight(), m_image, 0, 0, m_transparent, m_opacity, 1);
  return 1;
}
