// AppShapeImage: a framed, filled box of the game's shape colours.
#pragma once

#include "framework/app_image.h"

// Draws only the framed box: the image given to the constructor is kept by the base and not
// drawn (screens put an AppImage over the box when a picture is wanted).
class AppShapeImage : public AppImage {
 public:
  AppShapeImage(int id, int x, int y, int width, int height, LuSurface* image, LumElement* parent);
  ~AppShapeImage() override = default;

  int Draw(Lum::LumPainter* painter) override;

  // Index 0-5 the colour set, 6 a flag, 7 the frame thickness.
  void SetColor(int index, int value);
  void SetFillColor(COLORREF colour) { SetColor(5, static_cast<int>(colour)); }
  void SetFrameWidth(int thickness) { SetColor(7, thickness); }
  int GetColor(int index) const { return index >= 0 && index < 8 ? m_table[index] : 0; }

 private:
  int m_table[8] = {0x6C81B8, 0x2583, 0x1037, 0x1753, 0x36539D, 0x5AB4F8, 1, 5};
};
