// AppAntialiasImage: an image whose edges next to its transparent colour are softened against the background.
#include "controls/app_antialias_image.h"

#include <algorithm>

#include "framework/lu_surface.h"
#include "framework/lum_layer.h"
#include "framework/lum_painter.h"

// Draws a picture with softened outlines by mixing its edge pixels with what is already on the
// screen. Draw copies the surface behind the control, lets AntialiasEdges blend the picture into
// that copy, and blits the result back. The background must therefore be painted before this
// control.
AppAntialiasImage::AppAntialiasImage(int id, int x, int y, int width, int height, LuSurface* image,
                                     LumElement* parent)
    : AppImage(id, x, y, width, height, image, parent) {}

// Puts the blue, green, red bytes into COLORREF order, red lowest, so that a pixel can be compared
// with the key.
static COLORREF ReadPixel(const BYTE* p) {
  return static_cast<COLORREF>(p[2]) | (static_cast<COLORREF>(p[1]) << 8) | (static_cast<COLORREF>(p[0]) << 16);
}

void AntialiasEdges(BYTE* destination, int destinationWidth, int destinationHeight, const BYTE* source,
                    int sourceWidth, int sourceHeight, int offsetX, int offsetY, COLORREF key, int radius) {
  if (!destination || !source || radius < 0)
    return;
  const int side = 2 * radius + 1;
  // Half the window, rounded down: 4 of 9 pixels for radius 1, 12 of 25 for radius 2, and 0 for
  // radius 0.
  const int half = side * side / 2;
  for (int i = 0; i < sourceHeight; ++i) {
    int dy = offsetY + i;
    if (dy < 0 || dy >= destinationHeight)
      continue;
    for (int j = 0; j < sourceWidth; ++j) {
      int dx = offsetX + j;
      if (dx < 0 || dx >= destinationWidth)
        continue;
      const BYTE* s = source + (static_cast<size_t>(i) * sourceWidth + j) * 3;
      // Transparent pixels leave the destination as it is.
      if (ReadPixel(s) == key)
        continue;
      int n = 0;
      for (int a = i - radius; a <= i + radius; ++a) {
        for (int b = j - radius; b <= j + radius; ++b) {
          // Places beyond the source count as transparent, so a picture that fills its rectangle
          // is softened along its border too.
          if (a < 0 || b < 0 || a >= sourceHeight || b >= sourceWidth ||
              ReadPixel(source + (static_cast<size_t>(a) * sourceWidth + b) * 3) == key)
            ++n;
        }
      }
      BYTE* d = destination + (static_cast<size_t>(dy) * destinationWidth + dx) * 3;
      // An inner pixel is copied unchanged. Radius 0 also ends here, which keeps the division
      // below from dividing by zero.
      if (n == 0 || half == 0) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        continue;
      }
      // With radius 1, background 100 and picture 200, three transparent neighbours give (100 * 3
      // + 200 * 1) / 4 = 125. From four on the cap leaves pure background, 100.
      int m = std::min(n, half);
      for (int k = 0; k < 3; ++k)
        d[k] = static_cast<BYTE>((d[k] * m + s[k] * (half - m)) / half);
    }
  }
}

int AppAntialiasImage::Draw(Lum::LumPainter* painter) {
  if (!painter || !IsDrawable() || !m_image || !painter->GetSurface())
    return 0;
  Lum::LumClipScope clip(painter, nullptr);
  int w = m_image->GetWidth();
  int h = m_image->GetHeight();
  POINT pos{0, 0};
  GetScreenPos(&pos);
  LuSurface copy;
  if (!copy.Create(w, h, 3, 1, false))
    return 0;
  // Filled with the background first, because the blend reads the destination as well as writing
  // it.
  LuSurface::Blt(&copy, 0, 0, w - 1, h - 1, painter->GetSurface(), pos.x, pos.y, 0);
  AntialiasEdges(copy.GetData(), w, h, m_image->GetData(), w, h, 0, 0, m_transparent, m_radius);
  painter->Blit(pos.x, pos.y, GetWidth(), GetHeight(), &copy, 0, 0, m_transparent, m_opacity, 1);
  return 1;
}
