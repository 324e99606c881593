// AppShapeImage: a framed, filled box of the game's shape colours.
#include "controls/app_shape_image.h"

#include "controls/app_shape_frame.h"
#include "framework/lum_layer.h"
#include "framework/lum_painter.h"

// Draws a filled, framed box from a table of eight integers that the setters change and Draw reads
// afresh, so a new colour or thickness shows at the next Draw.
AppShapeImage::AppShapeImage(int id, int x, int y, int width, int height, LuSurface* image, LumElement* parent)
    : AppImage(id, x, y, width, height, image, parent) {}

// An index outside 0 to 7 is ignored, which keeps the write inside the table.
void AppShapeImage::SetColor(int index, int value) {
  if (index >= 0 && index < 8)
    m_table[index] = value;
}

int AppShapeImage::Draw(Lum::LumPainter* painter) {
  if (!painter || !IsDrawable())
    return 0;
  COLORREF colours[6];
  // Entries 0 to 5 are colours; the thickness travels separately as entry 7.
  for (int i = 0; i < 6; ++i)
    colours[i] = static_cast<COLORREF>(m_table[i]);
  Lum::LumClipScope clip(painter, nullptr);
  POINT pos{0, 0};
  GetScreenPos(&pos);
  DrawFrame(painter, pos.x, pos.y, GetWidth(), GetHeight(), colours, m_table[7], m_transparent, m_opacity);
  return 1;
}
