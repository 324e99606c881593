// AppAntialiasImage: an image whose edges next to its transparent colour are softened against the background.
#pragma once

#include "framework/app_image.h"

class AppAntialiasImage : public AppImage {
 public:
  // The control's size must equal the image's.
  AppAntialiasImage(int id, int x, int y, int width, int height, LuSurface* image, LumElement* parent);
  ~AppAntialiasImage() override = default;

  int Draw(Lum::LumPainter* painter) override;
  void SetRadius(int radius) { m_radius = radius; }

 private:
  int m_radius = 1;
};

// Blends each opaque source pixel into the destination by how many of its (2r + 1)^2
// neighbours are transparent or outside the source; pixels are 3 bytes (blue, green, red) in
// rows of width * 3 bytes. Nothing happens when a buffer is missing or r < 0.
void AntialiasEdges(BYTE* destination, int destinationWidth, int destinationHeight, const BYTE* source,
                    int sourceWidth, int sourceHeight, int offsetX, int offsetY, COLORREF key, int radius);
