// AppShapeImageListBox: an image list box in the bevelled frame; Enter acts on a current index the screen sets.
#pragma once

#include "controls/app_image_list_box.h"
#include "controls/app_shape_frame.h"

class AppShapeImageListBox : public AppImageListBox {
 public:
  AppShapeImageListBox(int id, int x, int y, int width, int height, int selectionMode, int imageWidth,
                       int imageHeight, LumElement* parent);
  ~AppShapeImageListBox() override = default;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  // The item that Enter acts on; written by the owning screen, -1 for none.
  int m_currentIndex = -1;

 protected:
  // Cells start inside the frame, without centring, for drawing and taps alike.
  void GetGridOrigin(POINT* origin) const override;

 private:
  AppShapeColors m_colours;
  int m_thickness = 3;
};
