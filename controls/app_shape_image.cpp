// AppShapeImage: a framed, filled box of the game's shape colours.
#include "controls/app_shape_image.h"

#include "controls/app_shape_frame.h"
#include "framework/lu_surface.h"
#include "framework/lum_layer.h"
#include "framework/lum_painter.h"

AppShapeImage::AppShapeImage(int id, int x, int y, int width, int height, LuSurface* image, LumElement* parent)
    : AppImage(id, x, y, width, height, image, parent) {}

void AppShapeImage::SetColor(int index, int value) {
  if (index >= 0 && index < 8)
    m_table[index] = value;
}

int AppShapeImage::Draw(Lum::LumPainter* painter) {
  if (!painter || !IsDrawable())
    return 0;
  COLORREF colours[6];
  for (int i = 0; i < 6; ++i)
    colours[i] = static_cast<COLORREF>(m_table[i]);
  Lum::LumClipScope clip(painter, nullptr);
  std::unique_ptr<LuSurface> frame = MakeFrameSurface(GetWidth(), GetHeight(), colours, m_table[7]);
  if (!frame)
    return 1;
  POINT pos{0, 0};
  GetScreenPos(&pos);
  painter->Blit(pos.x, pos.y, GetWidth(), GetHeight(), frame.get(), 0, 0, m_transparent, m_opacity, 1);
  return 1;
}
