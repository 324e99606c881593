// LuSurface drawing kernels: fills, colour shifts, hairlines, thick lines, ellipses and GDI text.
#include "framework/lu_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Brackets the screen frame buffer for one single-surface kernel call.
class SurfaceBracket {
 public:
  // Borrows the frame-buffer address for a screen surface; other surfaces must already have pixel
  // memory. Open one bracket per drawing call: a nested one would clear data on leaving while the
  // outer call still draws, which is why FillSolid and DrawHairline take none.
  explicit SurfaceBracket(LuSurface* s) : m_s(s) {
    if (m_s->memoryKind == LUMEM_SCREEN) {
      m_s->data = LuSurface::AcquireScreen();
      m_held = m_s->data != nullptr;
      m_ok = m_held;
    } else {
      m_ok = m_s->data != nullptr;
    }
  }
  ~SurfaceBracket() {
    if (m_held) {
      LuSurface::ReleaseScreen();
      m_s->data = nullptr;
    }
  }
  bool Ok() const { return m_ok; }

 private:
  LuSurface* m_s;
  bool m_held = false;
  bool m_ok = false;
};

inline uint16_t Pack565(int r, int g, int b) {
  // Channels must already be 0 to 255, since a larger or negative value would spill into its
  // neighbours. RGB(255, 135, 15) gives the fields 31, 33 and 1.
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

inline void Read(const LuSurface* s, const BYTE* p, int& r, int& g, int& b) {
  if (s->bytesPerPixel == 3) {
    b = p[0];
    g = p[1];
    r = p[2];
  } else {
    const uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
    b = (v & 0x1F) << 3;
    g = ((v >> 5) & 0x3F) << 2;
    r = (v >> 11) << 3;
  }
}

inline void Write(const LuSurface* s, BYTE* p, int r, int g, int b) {
  if (s->bytesPerPixel == 3) {
    p[0] = static_cast<BYTE>(b);
    p[1] = static_cast<BYTE>(g);
    p[2] = static_cast<BYTE>(r);
  } else {
    const uint16_t v = Pack565(r, g, b);
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
  }
}

// Calls f(pixel pointer) for every pixel of a memory rectangle.
template <class F>
void ForEachPixel(LuSurface* s, int l, int t, int r, int b, F f) {
  if (b < t || r < l) return;
  const int bpp = s->bytesPerPixel;
  for (int y = t; y <= b; ++y) {
    // No clipping happens here: the inclusive bounds are memory coordinates and must already lie
    // on the surface.
    BYTE* p = s->data + static_cast<ptrdiff_t>(y) * s->pitch + static_cast<ptrdiff_t>(l) * bpp;
    for (int x = l; x <= r; ++x, p += bpp) f(p);
  }
}

// Calls plot(x, y) for every point of the line from (x0, y0) towards (x1, y1): max(|dx|, |dy|) + 1
// points with dx = x1 - x0 + 1 and dy = y1 - y0 + 1, each axis stepping when its error passes n.
template <class F>
void ForEachLinePoint(int x0, int y0, int x1, int y1, F plot) {
  // From 0 to 10 dx is 11, so n is 11 and twelve points are plotted, the first twice: 0, 0, 1 and
  // so on up to 10. On a horizontal line dy is 1, and y moves only after the last plot.
  const int dx = x1 - x0 + 1, dy = y1 - y0 + 1;
  const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
  const int adx = std::abs(dx), ady = std::abs(dy);
  const int n = std::max(adx, ady);
  int x = x0, y = y0, ex = 0, ey = 0;
  for (int k = 0; k <= n; ++k) {
    ex += adx;
    ey += ady;
    plot(x, y);
    if (ex > n) {
      x += sx;
      ex -= n;
    }
    if (ey > n) {
      y += sy;
      ey -= n;
    }
  }
}

// The logical size of a surface (width and height swapped by a quarter turn).
void LogicalSize(const LuSurface* s, int& w, int& h) {
  const bool turned = s->rotation == 90 || s->rotation == -90;
  w = turned ? s->height : s->width;
  h = turned ? s->width : s->height;
}

}  // namespace

// Expects data to be set already, by the caller's bracket for a screen surface. The logical bounds
// go through RotateRect, and the colour replaces what was there without blending.
void LuSurface::FillSolid(LuSurface* s, int l, int t, int r, int b, BYTE red, BYTE green, BYTE blue) {
  if (!s->data) return;
  s->RotateRect(l, t, r, b);
  if (b < t) return;
  if (s->bytesPerPixel == 3) {
    ForEachPixel(s, l, t, r, b, [=](BYTE* p) {
      p[0] = blue;
      p[1] = green;
      p[2] = red;
    });
  } else {
    const uint16_t v = Pack565(red, green, blue);
    ForEachPixel(s, l, t, r, b, [=](BYTE* p) {
      p[0] = static_cast<BYTE>(v);
      p[1] = static_cast<BYTE>(v >> 8);
    });
  }
}

int LuSurface::FillRect(LuSurface* s, int l, int t, int r, int b, BYTE red, BYTE green, BYTE blue, int level) {
  SurfaceBracket bracket(s);
  if (!bracket.Ok()) return 0;
  s->RotateRect(l, t, r, b);
  if (b < t) return 1;
  int cr = red, cg = green, cb = blue;
  // Cuts the fill to the precision that Read returns, so both sides of the blend have the same low
  // bits clear.
  if (s->bytesPerPixel == 2) {
    cr &= 0xF8;
    cg &= 0xFC;
    cb &= 0xF8;
  }
  // Level is a percentage that is not clamped, so it must stay within 0 to 100. Level 50 of 200
  // over 100 gives (200 * 50 + 100 * 50) / 100 = 150.
  const int keep = 100 - level;
  ForEachPixel(s, l, t, r, b, [&](BYTE* p) {
    int dr, dg, db;
    Read(s, p, dr, dg, db);
    Write(s, p, (cr * level + dr * keep) / 100, (cg * level + dg * keep) / 100, (cb * level + db * keep) / 100);
  });
  return 1;
}

int LuSurface::FillFramedRect(LuSurface* s, int l, int t, int r, int b, COLORREF frame, COLORREF fill) {
  SurfaceBracket bracket(s);
  if (!bracket.Ok()) return 0;
  // The inset fill and the four edges share one bracket. The side edges leave out the corner rows,
  // which the horizontal edges draw.
  FillSolid(s, l + 1, t + 1, r - 1, b - 1, GetRValue(fill), GetGValue(fill), GetBValue(fill));
  const BYTE fr = GetRValue(frame), fg = GetGValue(frame), fb = GetBValue(frame);
  DrawHairline(s, l, t, r, t, fr, fg, fb);
  DrawHairline(s, l, t + 1, l, b - 1, fr, fg, fb);
  DrawHairline(s, r, t + 1, r, b - 1, fr, fg, fb);
  DrawHairline(s, l, b, r, b, fr, fg, fb);
  return 1;
}

int LuSurface::AddColorRect(LuSurface* s, int l, int t, int r, int b, int deltaRed, int deltaGreen, int deltaBlue) {
  SurfaceBracket bracket(s);
  if (!bracket.Ok()) return 0;
  s->RotateRect(l, t, r, b);
  ForEachPixel(s, l, t, r, b, [&](BYTE* p) {
    int dr, dg, db;
    Read(s, p, dr, dg, db);
    // Clamping must come before storing, or 230 + 40 would wrap to 14 in a 24-bit pixel. On 16-bit
    // pixels a red shift of +7 is lost, while -1 lowers red by a whole step of 8 unless it is
    // already 0.
    Write(s, p, Clamp255(dr + deltaRed), Clamp255(dg + deltaGreen), Clamp255(db + deltaBlue));
  });
  return 1;
}

void LuSurface::DrawHairline(LuSurface* s, int x0, int y0, int x1, int y1, BYTE red, BYTE green, BYTE blue) {
  if (!s->data) return;
  // Points outside the surface are dropped (a one-pixel-high frame at the bottom edge reaches one
  // row below itself).
  int lw, lh;
  LogicalSize(s, lw, lh);
  ForEachLinePoint(x0, y0, x1, y1, [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < lw && y < lh) s->PutPixelRGB(x, y, red, green, blue);
  });
}

int LuSurface::DrawFrame(LuSurface* s, int l, int t, int r, int b, BYTE red, BYTE green, BYTE blue) {
  SurfaceBracket bracket(s);
  if (!bracket.Ok()) return 0;
  DrawHairline(s, l, t, r, t, red, green, blue);
  // With t equal to b this line runs from t + 1 up to t - 1; dy is -1, so both plotted points land
  // on row t + 1.
  DrawHairline(s, l, t + 1, l, b - 1, red, green, blue);
  DrawHairline(s, r, t + 1, r, b - 1, red, green, blue);
  DrawHairline(s, l, b, r, b, red, green, blue);
  return 1;
}

int LuSurface::DrawThickLine(LuSurface* s, int width, int x0, int y0, int x1, int y1, BYTE red, BYTE green,
                             BYTE blue) {
  SurfaceBracket bracket(s);
  if (!bracket.Ok()) return 0;
  int lw, lh;
  LogicalSize(s, lw, lh);
  ForEachLinePoint(x0, y0, x1, y1, [&](int x, int y) {
    // Each line point is the top-left corner of a width by width square, so the line thickens to
    // the right and downwards. The squares overlap, which does not show because the fill is
    // opaque.
    const int l = std::max(x, 0), t = std::max(y, 0);
    const int r = std::min(x + width - 1, lw - 1), b = std::min(y + width - 1, lh - 1);
    if (l <= r && t <= b) FillSolid(s, l, t, r, b, red, green, blue);
  });
  return 1;
}

int LuSurface::DrawEllipse(LuSurface* s, int l, int t, int r, int b, BYTE red, BYTE green, BYTE blue) {
  SurfaceBracket bracket(s);
  if (!bracket.Ok()) return 0;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  int lw, lh;
  LogicalSize(s, lw, lh);
  // The fitted ellipse of an even-sized box reaches one pixel past its right and bottom edges;
  // points outside the surface are dropped so that such a box at the surface's edge stays inside.
  auto plot = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < lw && y < lh) s->PutPixelRGB(x, y, red, green, blue);
  };
  // 64-bit arithmetic is needed because the terms grow with the cube of the radius: 4 * A * ry is
  // 4,000,000,000 at radius 1000, beyond a 32-bit int.
  const int64_t rx = (r - l + 1) / 2, ry = (b - t + 1) / 2;
  const int64_t cx = l + rx, cy = t + ry;
  const int64_t A = rx * rx, B = ry * ry;
  // The outline is drawn in two arcs that meet where its slope is 1, this many columns from the
  // centre. A radius of 3 gives 9 / 4.24, so 2. The guard avoids 0 / 0 for a one-pixel box, which
  // ends up as a single point.
  const int64_t count = (A + B) > 0 ? static_cast<int64_t>(std::floor(A / std::sqrt(static_cast<double>(A + B)))) : 0;
  int64_t yl = cy + ry, yu = cy - ry;
  int64_t d = A * (2 * ry - 1) - 2 * B;
  int64_t s1 = 4 * A * ry - 6 * B - 4 * A, s2 = 0, e = -4 * A * ry;
  plot(static_cast<int>(cx), static_cast<int>(yl));
  plot(static_cast<int>(cx), static_cast<int>(yu));
  for (int64_t k = 1; k <= count; ++k) {
    // A negative d moves both rows one step towards the centre; the increments keep d current
    // without working out the ellipse equation again. With radius 3, d starts at 27 and then
    // becomes -27, so column 1 stays at offset 3 and column 2 moves to offset 2.
    if (d < 0) {
      yl -= 1;
      yu += 1;
      d += s2 + s1;
      s1 -= 4 * A;
      e += 4 * A;
    } else {
      d += s2 - 6 * B;
    }
    s2 -= 4 * B;
    plot(static_cast<int>(cx + k), static_cast<int>(yl));
    plot(static_cast<int>(cx + k), static_cast<int>(yu));
    plot(static_cast<int>(cx - k), static_cast<int>(yu));
    plot(static_cast<int>(cx - k), static_cast<int>(yl));
  }
  int64_t xr = cx + count, xl = cx - count;
  // Turns the decision value for columns into the one for rows, at the point where the first arc
  // stopped. e and s2 are multiples of 4, so halving their sum is exact. Radius 3 gives -45 + 72 -
  // 18 = 9.
  int64_t g = d - (e + s2) / 2 - B - A;
  int64_t h = -6 * A - 4 * B - e;
  const int64_t steps = std::abs(yl - cy);
  for (int64_t j = 0; j < steps; ++j) {
    const int64_t y = yl - j - 1, y2 = 2 * cy - y;
    const bool step = g >= 1;
    if (step) {
      xr += 1;
      xl -= 1;
    }
    plot(static_cast<int>(xr), static_cast<int>(y));
    plot(static_cast<int>(xr), static_cast<int>(y2));
    plot(static_cast<int>(xl), static_cast<int>(y2));
    plot(static_cast<int>(xl), static_cast<int>(y));
    g += h + (step ? s2 : 4 * B);
    h -= 4 * A;
    if (step) s2 -= 4 * B;
  }
  return 1;
}

int LuSurface::DrawText(LuSurface* s, int l, int t, int r, int b, const WCHAR* text, UINT format,
                        const LuTextColours& colours, HFONT font) {
  SurfaceBracket bracket(s);
  if (!bracket.Ok()) return 0;
  // r and b are inclusive. Text is placed in memory coordinates: neither RotateRect nor
  // PutPixelRGB is involved.
  const int W = r - l + 1, H = b - t + 1;
  if (W <= 0 || H <= 0 || !text) return 0;
  // Only the part of the rectangle inside the surface is read and written.
  const int x0 = std::max(0, -l), x1 = std::min(W, s->width - l);
  // These bounds are relative to the text rectangle. With t = -4, b = 15 and a surface 10 rows
  // high, H is 20 and rows 4 to 13 are used.
  const int y0 = std::max(0, -t), y1 = std::min(H, s->height - t);
  auto surfacePixel = [&](int x, int y) {
    return s->data + static_cast<ptrdiff_t>(t + y) * s->pitch + static_cast<ptrdiff_t>(l + x) * s->bytesPerPixel;
  };

  HDC screen = GetDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = W;
  info.bmiHeader.biHeight = H;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bitsVoid = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bitsVoid, nullptr, 0);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  BYTE* bits = static_cast<BYTE*>(bitsVoid);
  const int dibPitch = (W * 3 + 3) & ~3;
  // Bitmap row of surface row y (the bitmap is bottom-up).
  auto dibRow = [&](int y) { return bits + static_cast<ptrdiff_t>(H - 1 - y) * dibPitch; };
  RECT rect{0, 0, r - l, b - t};
  int result = 0;

  if (bits && colours.backgroundOpacity == 0 && s->bytesPerPixel == 3) {
    // A see-through background starts from the surface's own pixels, so smoothed glyph edges mix
    // with the picture. The direct row copy works because both sides are 24-bit in blue, green,
    // red order; textOpacity plays no part here.
    for (int y = y0; y < y1 && x0 < x1; ++y) std::memcpy(dibRow(y) + x0 * 3, surfacePixel(x0, y), (x1 - x0) * 3);
    SetTextColor(dc, colours.textColour);
    SetBkMode(dc, TRANSPARENT);
    result = DrawTextW(dc, text, -1, &rect, format);
    for (int y = y0; y < y1 && x0 < x1; ++y) std::memcpy(surfacePixel(x0, y), dibRow(y) + x0 * 3, (x1 - x0) * 3);
  } else if (bits) {
    const COLORREF fill = colours.backgroundColour <= 0xFFFFFFu ? colours.backgroundColour
                                                                  : (colours.textColour ^ 0x00FFFFFFu);
    for (int y = 0; y < H; ++y) {
      BYTE* p = dibRow(y);
      for (int x = 0; x < W; ++x, p += 3) {
        p[0] = GetBValue(fill);
        p[1] = GetGValue(fill);
        p[2] = GetRValue(fill);
      }
    }
    SetTextColor(dc, colours.textColour);
    SetBkColor(dc, fill);
    result = DrawTextW(dc, text, -1, &rect, format);
    const COLORREF background = colours.backgroundColour;
    for (int y = y0; y < y1; ++y) {
      const BYTE* q = dibRow(y) + x0 * 3;
      BYTE* p = x0 < x1 ? surfacePixel(x0, y) : nullptr;
      for (int x = x0; x < x1; ++x, q += 3, p += s->bytesPerPixel) {
        // Compared at full 24-bit precision, before the 565 cut below. Smoothed edge pixels that
        // differ from the background blend with textOpacity.
        const bool isBackground = RGB(q[2], q[1], q[0]) == background;
        const int o = static_cast<int>(isBackground ? colours.backgroundOpacity : colours.textOpacity);
        int sr = q[2], sg = q[1], sb = q[0];
        if (s->bytesPerPixel == 2) {
          sr &= 0xF8;
          sg &= 0xFC;
          sb &= 0xF8;
        }
        int dr, dg, db;
        Read(s, p, dr, dg, db);
        Write(s, p, (dr * (100 - o) + sr * o) / 100, (dg * (100 - o) + sg * o) / 100, (db * (100 - o) + sb * o) / 100);
      }
    }
  }

  if (oldFont) SelectObject(dc, oldFont);
  // The old bitmap must go back in first, since GDI does not delete a bitmap that is still
  // selected into a DC. The font stays the caller's and is just deselected.
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return result;
}

// Right and bottom are passed on as inclusive edges, unlike the usual RECT convention.
int LuSurface::DrawTextAt(LuSurface* s, const RECT& rect, const WCHAR* text, UINT format,
                          const LuTextColours& colours, HFONT font) {
  return DrawText(s, rect.left, rect.top, rect.right, rect.bottom, text, format, colours, font);
}

int LuSurface::DrawTextItem(LuSurface* s, const LuTextItem& item) {
  const RECT rect{item.left, item.top, item.right, item.bottom};
  const LuTextColours colours{item.textColour, item.backgroundColour, item.textOpacity, item.backgroundOpacity};
  return DrawTextAt(s, rect, item.text, item.format, colours, item.font);
}
