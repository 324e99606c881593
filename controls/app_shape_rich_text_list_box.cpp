// AppShapeRichTextListBox: a rich-text list box in the bevelled frame.
#include "controls/app_shape_rich_text_list_box.h"


// Frames the rich-text list box and shifts its grid by the same m_thickness that Draw passes on,
// so the text starts clear of the frame.
AppShapeRichTextListBox::AppShapeRichTextListBox(int id, int x, int y, int width, int height, int selectionMode,
                                                 int lineHeight, LumSkin* skin, LumElement* parent)
    : AppRichTextListBox(id, x, y, width, height, selectionMode, lineHeight, skin, parent) {}

// With the thickness of 3 and a left margin of 2, cells would start at x 5.
void AppShapeRichTextListBox::GetGridOrigin(POINT* origin) const {
  origin->x = m_thickness + m_leftMargin;
  origin->y = m_thickness + m_topMargin;
}

int AppShapeRichTextListBox::Draw(Lum::LumPainter* painter) {
  return DrawInFrame(painter, m_colours.c, m_thickness, true);
}
