// AppShapeRichEdit: the rich-text edit in the bevelled frame, one colour set per focus state.
#include "controls/app_shape_rich_edit.h"

#include "framework/lum_painter.h"

AppShapeRichEdit::AppShapeRichEdit(int id, int x, int y, int width, int height, LumSkin* skin, DWORD flags,
                                   LumElement* parent)
    : AppRichEdit(id, x, y, width, height, skin, flags, parent) {}

void AppShapeRichEdit::DrawBackground(Lum::LumPainter* painter, int x, int y, int width, int height) {
  const AppShapeColors& colours = IsFocused() ? m_focusedColours : m_normalColours;
  DrawFrame(painter, x, y, width, height, colours.c, m_thickness, GetKeyColor(), GetBackgroundOpacity());
}
