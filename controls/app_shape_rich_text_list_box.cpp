// AppShapeRichTextListBox: a rich-text list box in the bevelled frame.
#include "controls/app_shape_rich_text_list_box.h"

#include "framework/lu_surface.h"
#include "framework/lum_layer.h"
#include "framework/lum_painter.h"

AppShapeRichTextListBox::AppShapeRichTextListBox(int id, int x, int y, int width, int height, int selectionMode,
                                                 int lineHeight, LumSkin* skin, LumElement* parent)
    : AppRichTextListBox(id, x, y, width, height, selectionMode, lineHeight, skin, parent) {}

void AppShapeRichTextListBox::GetGridOrigin(POINT* origin) const {
  origin->x = m_thickness + m_leftMargin;
  origin->y = m_thickness + m_topMargin;
}

int AppShapeRichTextListBox::Draw(Lum::LumPainter* painter) {
  if (!painter || !IsVisible() || !GetLayer() || !GetLayer()->IsVisible())
    return 0;
  Lum::LumClipScope clip(painter, nullptr);
  POINT pos{0, 0};
  GetScreenPos(&pos);
  if (!FindChild(1)) {
    if (std::unique_ptr<LuSurface> frame = MakeFrameSurface(GetWidth(), GetHeight(), m_colours.c, m_thickness))
      painter->Blit(pos.x, pos.y, GetWidth(), GetHeight(), frame.get(), 0, 0, 0xFFFFFFFF, 100, 1);
  }
  LumComponentGroup::Draw(painter);
  POINT origin;
  GetGridOrigin(&origin);
  DrawCells(painter, pos.x + origin.x, pos.y + origin.y, true);
  return 1;
}
