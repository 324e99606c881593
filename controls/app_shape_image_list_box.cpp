// AppShapeImageListBox: an image list box in the bevelled frame; Enter acts on a current index the screen sets.
#include "controls/app_shape_image_list_box.h"

#include "framework/lu_surface.h"
#include "framework/lum_app.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

AppShapeImageListBox::AppShapeImageListBox(int id, int x, int y, int width, int height, int selectionMode,
                                           int imageWidth, int imageHeight, LumElement* parent)
    : AppImageListBox(id, x, y, width, height, selectionMode, imageWidth, imageHeight, parent) {}

void AppShapeImageListBox::GetGridOrigin(POINT* origin) const {
  origin->x = m_thickness + m_leftMargin;
  origin->y = m_thickness + m_topMargin;
}

int AppShapeImageListBox::Draw(Lum::LumPainter* painter) {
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
  DrawCells(painter, pos.x + origin.x, pos.y + origin.y, false);
  return 1;
}

int AppShapeImageListBox::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  if (msg != WM_KEYUP || wparam != VK_RETURN)
    return AppImageListBox::OnMessage(app, msg, wparam, lparam, handled);
  if (m_currentIndex >= 0 && m_currentIndex < GetCount()) {
    std::u16string key = m_items[m_currentIndex].key;
    if (m_selectionMode == kSelectSingle)
      SetCurrentItem(key.c_str());
    else
      ToggleSelection(key);
  }
  Notify(LUMN_CHANGED, nullptr);
  Lum::PostAppMessage(WM_PAINT, 0, 0);
  if (Lum::LumPainter* painter = Lum::GetAppPainter())
    Draw(painter);
  *handled = 1;
  return 0;
}
