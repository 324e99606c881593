// The game's bevelled frame look: the shape colour set and the frame bitmap of a control.
#pragma once

#include <memory>

#include "platform/win32.h"

class LuSurface;
namespace Lum {
class LumPainter;
}

// Six tones by index: 0 outer top and inner bottom edge, 1 face, 2 outer bottom and inner top
// edge, 3 outer right and inner left edge, 4 outer left and inner right edge, 5 fill.
struct AppShapeColors {
  COLORREF c[6] = {0x6C81B8, 0x2583, 0x1037, 0x1753, 0x36539D, 0x5AB4F8};
};

// Fills a W x H bitmap of 3-byte pixels (blue, green, red; rows of exactly W * 3 bytes) with the
// frame of thickness T around the fill. Each distinct row is written once and copied. Needs
// T >= 2, W >= 2T + 1 and H >= 2T + 1; smaller sizes are filled with the fill colour only.
void BuildFrameBitmap(BYTE* pixels, int width, int height, COLORREF colour5, COLORREF colour0, COLORREF colour1,
                      COLORREF colour2, COLORREF colour3, COLORREF colour4, int thickness);

// A 24-bit heap surface of width x height holding the frame (null for an empty size).
std::unique_ptr<LuSurface> MakeFrameSurface(int width, int height, const COLORREF colours[6], int thickness);

// Blits the frame of a width x height control at (x, y) with a key colour and opacity; nothing
// for an empty size.
void DrawFrame(Lum::LumPainter* painter, int x, int y, int width, int height, const COLORREF colours[6],
               int thickness, COLORREF key, int opacity);
