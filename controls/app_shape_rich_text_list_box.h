// AppShapeRichTextListBox: a rich-text list box in the bevelled frame.
#pragma once

#include "controls/app_rich_text_list_box.h"
#include "controls/app_shape_frame.h"

class AppShapeRichTextListBox : public Lum::AppRichTextListBox {
 public:
  AppShapeRichTextListBox(int id, int x, int y, int width, int height, int selectionMode, int lineHeight,
                          LumSkin* skin, LumElement* parent);
  ~AppShapeRichTextListBox() override = default;

  int Draw(Lum::LumPainter* painter) override;

 protected:
  // Cells start inside the frame, without centring, for drawing and taps alike.
  void GetGridOrigin(POINT* origin) const override;

 private:
  AppShapeColors m_colours;
  int m_thickness = 3;
};
