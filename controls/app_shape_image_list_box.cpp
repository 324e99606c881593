// AppShapeImageListBox: an image list box in the bevelled frame; Enter acts on a current index the screen sets.
#include "controls/app_shape_image_list_box.h"

#include "framework/lum_app.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

// Puts the image list box inside a drawn frame and moves the cell grid inwards to match. Draw and
// GetGridOrigin share m_thickness, so the frame and the cells stay aligned.
AppShapeImageListBox::AppShapeImageListBox(int id, int x, int y, int width, int height, int selectionMode,
                                           int imageWidth, int imageHeight, LumElement* parent)
    : AppImageListBox(id, x, y, width, height, selectionMode, imageWidth, imageHeight, parent) {}

void AppShapeImageListBox::GetGridOrigin(POINT* origin) const {
  origin->x = m_thickness + m_leftMargin;
  origin->y = m_thickness + m_topMargin;
}

int AppShapeImageListBox::Draw(Lum::LumPainter* painter) {
  return DrawInFrame(painter, m_colours.c, m_thickness, false);
}

int AppShapeImageListBox::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  // Enter acts on its release; other messages, including the press of Enter, go to the base class.
  if (msg != WM_KEYUP || wparam != VK_RETURN)
    return AppImageListBox::OnMessage(app, msg, wparam, lparam, handled);
  return OnEnter(m_currentIndex, handled);
}
