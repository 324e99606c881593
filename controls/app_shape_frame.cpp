// The game's bevelled frame look: the shape colour set and the frame bitmap of a control.
#include "controls/app_shape_frame.h"

#include <cstring>

#include "framework/lu_surface.h"
#include "framework/lum_painter.h"

static void PutColour(BYTE* p, COLORREF c) {
  p[0] = static_cast<BYTE>((c >> 16) & 0xFF);
  p[1] = static_cast<BYTE>((c >> 8) & 0xFF);
  p[2] = static_cast<BYTE>(c & 0xFF);
}

void BuildFrameBitmap(BYTE* pixels, int width, int height, COLORREF colour5, COLORREF colour0, COLORREF colour1,
                      COLORREF colour2, COLORREF colour3, COLORREF colour4, int thickness) {
  if (!pixels || width <= 0 || height <= 0)
    return;
  const COLORREF colours[6] = {colour0, colour1, colour2, colour3, colour4, colour5};
  const int W = width;
  const int H = height;
  const int T = thickness;
  const size_t pitch = static_cast<size_t>(W) * 3;
  auto row = [&](int r) { return pixels + pitch * r; };
  auto fillRow = [&](int r, auto indexOf) {
    BYTE* p = row(r);
    for (int c = 0; c < W; ++c)
      PutColour(p + 3 * c, colours[indexOf(c)]);
  };
  if (T < 2 || W < 2 * T + 1 || H < 2 * T + 1) {
    for (int r = 0; r < H; ++r)
      fillRow(r, [](int) { return 5; });
    return;
  }
  // Row 0: outer top edge, the top-right corner belongs to the right edge.
  fillRow(0, [&](int c) { return c == W - 1 ? 3 : 0; });
  // Rows 1 .. T-2 and H-T+1 .. H-2: the face between the outer edges.
  fillRow(1, [&](int c) { return c == 0 ? 4 : (c == W - 1 ? 3 : 1); });
  for (int r = 2; r <= T - 2; ++r)
    std::memcpy(row(r), row(1), pitch);
  for (int r = H - T + 1; r <= H - 2; ++r)
    std::memcpy(row(r), row(1), pitch);
  // The rows inside the outer edges: the outer left and right edges, the face, the inner left
  // edge, then between the inner edges the middle tone up to the inner right edge's tone.
  auto innerRow = [&](int middle, int innerRight) {
    return [=](int c) {
      if (c == 0)
        return 4;
      if (c == W - 1 || c == T - 1)
        return 3;
      if (c < T - 1 || c > W - T)
        return 1;
      return c == W - T ? innerRight : middle;
    };
  };
  // Row T-1: inner top edge.
  fillRow(T - 1, innerRow(2, 2));
  // Rows T .. H-T-1: inner left edge, fill, inner right edge.
  fillRow(T, innerRow(5, 4));
  for (int r = T + 1; r <= H - T - 1; ++r)
    std::memcpy(row(r), row(T), pitch);
  // Row H-T: inner bottom edge.
  std::memcpy(row(H - T), row(H - T - 1), pitch);
  for (int c = T - 1; c <= W - T - 1; ++c)
    PutColour(row(H - T) + 3 * c, colours[0]);
  // Row H-1: outer bottom edge, the bottom-left corner belongs to the left edge.
  fillRow(H - 1, [&](int c) { return c == 0 ? 4 : 2; });
}

std::unique_ptr<LuSurface> MakeFrameSurface(int width, int height, const COLORREF colours[6], int thickness) {
  if (width <= 0 || height <= 0)
    return nullptr;
  auto surface = std::make_unique<LuSurface>();
  if (!surface->Create(width, height, 3, 1, false))
    return nullptr;
  BuildFrameBitmap(surface->GetData(), width, height, colours[5], colours[0], colours[1], colours[2], colours[3],
                   colours[4], thickness);
  return surface;
}

void DrawFrame(Lum::LumPainter* painter, int x, int y, int width, int height, const COLORREF colours[6],
               int thickness, COLORREF key, int opacity) {
  if (std::unique_ptr<LuSurface> frame = MakeFrameSurface(width, height, colours, thickness))
    painter->Blit(x, y, width, height, frame.get(), 0, 0, key, opacity, 1);
}
