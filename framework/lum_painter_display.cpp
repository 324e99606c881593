// LumPainterDisplay: flushing drawn rectangles to the display, and opening the display.
#include "framework/lum_painter_display.h"

#include "framework/lu_surface.h"
#include "platform/display.h"
#include "platform/gdi.h"

#include <algorithm>
#include <cstring>

namespace {

// Draws into a back buffer and brings the result to the display. The overridden operations paint
// through LumPainter, then FlushTouched lends their rectangle to m_clip, the one rectangle Flush
// reads. Flush turns and converts that part into m_intermediate, then copies, doubles or rescales
// it onto the display surface. While a PushClip bracket is open, m_depth holds these copies back
// until the outermost PopClip makes a single one. OpenDisplay comes first, because the constructor
// sizes its surfaces from the properties it fills in.
bool QueryRaw(RawFrameBufferInfo* info) {
  *info = RawFrameBufferInfo{};
  HDC dc = GetDC(nullptr);
  int answer = ExtEscape(dc, GETRAWFRAMEBUFFER, 0, nullptr, sizeof *info, reinterpret_cast<LPSTR>(info));
  ReleaseDC(nullptr, dc);
  return answer == 1;
}

// The channels keep their low bits at zero, so full red becomes 248 and full green 252; shifting
// back down when packing restores the original values.
inline void Split565(uint16_t p, int* r, int* g, int* b) {
  *r = (p >> 11) << 3;
  *g = ((p >> 5) & 0x3F) << 2;
  *b = (p & 0x1F) << 3;
}

// Multiplies the fraction a (0 to 1023) by itself p more times in 1/1024 units, which pulls small
// fractions towards 0 and sharpens the blend. With p = 1, 432 becomes 432 * 432 / 1024 = 182; with
// p of 0 or below the loop does not run and a comes back unchanged.
inline int Shape(int a, int p) {
  int w = a;
  for (int i = 0; i < p; ++i) w = w * a / 1024;
  return w;
}

}  // namespace

LumDisplayProperties* Lum::OpenDisplay(HWND window, LumDisplayProperties* properties) {
  RawFrameBufferInfo info;
  if (QueryRaw(&info)) {
    properties->cxWidth = static_cast<DWORD>(info.cxPixels);
    properties->cyHeight = static_cast<DWORD>(info.cyPixels);
    properties->cbxPitch = info.cxStride;
    properties->cbyPitch = info.cyStride;
    properties->cBPP = info.wBPP;
    properties->ffFormat = info.wFormat;
    return properties;
  }
  *properties = GXGetDisplayProperties();
  // GXOpenDisplay returns 0 on failure. Callers must compare the result with -1, not null, and by
  // then *properties has already been overwritten.
  if (GXOpenDisplay(window, GX_FULLSCREEN) == 0) return reinterpret_cast<LumDisplayProperties*>(-1);
  GXSetViewport(0, 320, 0, 0);
  return properties;
}

void Lum::CloseDisplay() {
  GXCloseDisplay();
}

// The source edges are inclusive: source column 10 fills destination columns 20 and 21, hence the
// 2 * r + 1.
void LuZoomRows2x(uint16_t** dst, int dstWidth, int dstHeight, uint16_t** src, int srcWidth, int srcHeight, int l,
                  int t, int r, int b) {
  int y0 = std::max(2 * t, 0);
  int y1 = std::min({2 * b + 1, 2 * srcHeight - 1, dstHeight - 1});
  int x0 = std::max(2 * l, 0);
  int x1 = std::min({2 * r + 1, 2 * srcWidth - 1, dstWidth - 1});
  // Without this exit an empty column range would give memcpy a negative length, which turns into
  // a huge size_t.
  if (x0 > x1) return;
  for (int y = y0; y <= y1; ++y) {
    uint16_t* d = dst[y];
    // An odd row repeats the even row above it when that one was written just before.
    if ((y & 1) != 0 && y > y0) {
      std::memcpy(d + x0, dst[y - 1] + x0, static_cast<size_t>(x1 - x0 + 1) * 2);
      continue;
    }
    const uint16_t* s = src[y >> 1];
    int x = x0;
    if ((x & 1) != 0) {
      d[x] = s[x >> 1];
      ++x;
    }
    // Whole pairs: one source pixel gives two destination pixels.
    for (; x + 1 <= x1; x += 2) {
      uint16_t p = s[x >> 1];
      d[x] = p;
      d[x + 1] = p;
    }
    // A single column is left over when the destination width is odd and cuts the last pair in
    // half.
    if (x <= x1) d[x] = s[x >> 1];
  }
}

void LuScaleRowsBilinear(uint16_t** dst, int dstWidth, int dstHeight, uint16_t** src, int srcWidth, int srcHeight,
                         int l, int t, int r, int b, int p) {
  if (srcWidth <= 0 || srcHeight <= 0) return;
  // Scales are in 1/1024 units, biased upwards so that the steps back into the source fall
  // slightly short. For 240 to 240 columns sx is 1028 and ix 1020, so column 239 lands on source
  // column 238 with fraction 68; an exact step would land on 239, which has no right neighbour to
  // blend with.
  int sx = (dstWidth * 1024 + 1023) / srcWidth;
  int sy = (dstHeight * 1024 + 1023) / srcHeight;
  // A source over a thousand times larger than the destination can bring a scale down to 0, which
  // would then be divided by.
  if (sx <= 0 || sy <= 0) return;
  int ix = 1048576 / sx;
  int iy = 1048576 / sy;
  int x0 = std::max(l * sx / 1024, 0);
  int x1 = std::min(r * sx / 1024, srcWidth * sx / 1024 - 1);
  int y0 = std::max(t * sy / 1024, 0);
  int y1 = std::min(b * sy / 1024, srcHeight * sy / 1024 - 1);
  x1 = std::min(x1, dstWidth - 1);
  y1 = std::min(y1, dstHeight - 1);
  for (int y = y0; y <= y1; ++y) {
    int fy = y * iy;
    int q = fy / 1024;
    int wy = Shape(fy % 1024, p);
    for (int x = x0; x <= x1; ++x) {
      int fx = x * ix;
      int c = fx / 1024;
      if (q >= srcHeight || c >= srcWidth) continue;
      // Nearest mode is handled before the neighbour test, so it can also write from the last
      // source row and column.
      if (p == -1) {
        dst[y][x] = src[q][c];
        continue;
      }
      int wx = Shape(fx % 1024, p);
      // A blend needs the pixels to the right and below; where one is outside the source, the
      // destination pixel keeps its old value.
      if (q + 1 >= srcHeight || c + 1 >= srcWidth) continue;
      int w11 = wy * wx / 1024;
      int w01 = (1024 - wy) * wx / 1024;
      int w10 = (1024 - wx) * wy / 1024;
      // The top left weight takes the remainder, so the four always add up to 1024 and truncation
      // does not darken the picture. With wx = 4 and wy = 182 the others are 0, 3 and 181, leaving
      // 840.
      int w00 = 1024 - w11 - w01 - w10;
      int r00, g00, b00, r01, g01, b01, r10, g10, b10, r11, g11, b11;
      Split565(src[q][c], &r00, &g00, &b00);
      Split565(src[q][c + 1], &r01, &g01, &b01);
      Split565(src[q + 1][c], &r10, &g10, &b10);
      Split565(src[q + 1][c + 1], &r11, &g11, &b11);
      int rr = (w00 * r00 + w01 * r01 + w10 * r10 + w11 * r11) / 1024;
      int gg = (w00 * g00 + w01 * g01 + w10 * g10 + w11 * g11) / 1024;
      int bb = (w00 * b00 + w01 * b01 + w10 * b10 + w11 * b11) / 1024;
      dst[y][x] = static_cast<uint16_t>(((rr >> 3) << 11) | ((gg >> 2) << 5) | (bb >> 3));
    }
  }
}

namespace Lum {

LumPainterDisplay::LumPainterDisplay(const LumDisplayProperties* display) {
  const LumSettings* settings = g_App != nullptr ? g_App->GetWindowSettings() : nullptr;
  int width = settings != nullptr ? settings->width : static_cast<int>(display->cxWidth);
  int height = settings != nullptr ? settings->height : static_cast<int>(display->cyHeight);
  int orientation = settings != nullptr ? settings->orientation : 0;
  CreateSurface(width, height);
  m_properties = *display;
  m_scaleMode = 0;
  m_depth = 0;

  RawFrameBufferInfo info;
  // Asked again here because OpenDisplay does not pass on the frame pointer, which the display
  // surface needs as its bits.
  if (QueryRaw(&info)) {
    m_display = std::make_unique<LuSurface>(nullptr, LUMEM_SCREEN, info.cxPixels, info.cyPixels, info.wBPP / 8, 1);
    m_display->SetBits(static_cast<BYTE*>(info.pFramePointer));
  } else {
    m_display = std::make_unique<LuSurface>(nullptr, LUMEM_SCREEN, static_cast<int>(m_properties.cxWidth),
                                            static_cast<int>(m_properties.cyHeight), m_properties.cBPP / 8, 1);
    m_display->Allocate();
  }
  // A square display counts as portrait, since the width must be strictly larger.
  m_landscape = m_properties.cxWidth > m_properties.cyHeight;
  int w = width, h = height;
  // The intermediate has the back buffer's size after turning, so the sides change places when the
  // design and the display lie in different directions: 240 x 320 at orientation 0 on a 320 x 240
  // display gives 320 x 240.
  if ((orientation != 0 && !m_landscape) || (orientation == 0 && m_landscape)) std::swap(w, h);
  if (w == m_display->width && h == m_display->height) m_scaleMode = 0;
  else if (m_display->width == 2 * w && m_display->height == 2 * h) m_scaleMode = 2;
  else m_scaleMode = 1;
  // At least two bytes per pixel, because the scaling functions read its rows as uint16_t.
  m_intermediate = std::make_unique<LuSurface>(nullptr, LUMEM_HEAP, w, h, std::max<int>(m_properties.cBPP / 8, 2), 1);
  m_intermediate->Allocate();
}

// Defined here, where LuSurface is a complete type, as the unique_ptr members need it to delete
// their surfaces.
LumPainterDisplay::~LumPainterDisplay() = default;

bool LumPainterDisplay::CanDraw() const {
  return g_App == nullptr || (!g_App->IsSuspended() && g_App->IsInputOpen());
}

int LumPainterDisplay::GetTurnAngle() const {
  int orientation = g_App != nullptr ? g_App->GetOrientation() : 0;
  if (!m_landscape) return orientation == 1 ? 270 : orientation == 2 ? 90 : 0;
  return orientation == 1 ? 0 : orientation == 2 ? 180 : 90;
}

void LumPainterDisplay::Flush() {
  if (!CanDraw() || !m_surface || !m_intermediate || !m_display) return;
  // The clip cut to the back buffer: shapes at negative or outside coordinates never make the
  // copy read outside the surface.
  int l = std::max<int>(m_clip.left, 0);
  int t = std::max<int>(m_clip.top, 0);
  int r = std::min<int>(m_clip.right, m_surface->width - 1);
  int b = std::min<int>(m_clip.bottom, m_surface->height - 1);
  if (l > r || t > b) return;
  int W = m_intermediate->width, H = m_intermediate->height;
  int ml, mt, mr, mb, rotation;
  // Maps the inclusive rectangle to its place after turning; mirrored axes swap their near and far
  // edges so that left stays below right. At 90 degrees with W = 320, back-buffer pixel (10, 20)
  // goes to column 320 - 1 - 20 = 299, row 10.
  switch (GetTurnAngle()) {
    case 90: ml = W - 1 - b; mt = l; mr = W - 1 - t; mb = r; rotation = 90; break;
    case 180: ml = W - 1 - r; mt = H - 1 - b; mr = W - 1 - l; mb = H - 1 - t; rotation = 180; break;
    case 270: ml = t; mt = H - 1 - r; mr = b; mb = H - 1 - l; rotation = -90; break;
    default: ml = l; mt = t; mr = r; mb = b; rotation = 1; break;
  }
  ml = std::max(ml, 0);
  mt = std::max(mt, 0);
  mr = std::max(mr, 0);
  mb = std::max(mb, 0);
  LuSurface::Blt(m_intermediate.get(), ml, mt, mr, mb, m_surface.get(), l, t, rotation);
  switch (m_scaleMode) {
    case 0:
      LuSurface::Blt(m_display.get(), ml, mt, mr, mb, m_intermediate.get(), ml, mt, 0);
      break;
    default: {
      BYTE* screen = LuSurface::AcquireScreen();
      if (screen == nullptr) {
        LuSurface::ReleaseScreen();
        return;
      }
      // The acquired address is valid only until ReleaseScreen, so it is lent to the display
      // surface for the copy and the old bits are put back before the release.
      BYTE* old = m_display->SetBits(screen);
      auto** dst = reinterpret_cast<uint16_t**>(m_display->rows);
      auto** src = reinterpret_cast<uint16_t**>(m_intermediate->rows);
      // The doubling takes inclusive right and bottom edges, the rescale exclusive ones, hence mr
      // + 1 and mb + 1.
      if (m_scaleMode == 2)
        LuZoomRows2x(dst, m_display->width, m_display->height, src, W, H, ml, mt, mr, mb);
      else
        LuScaleRowsBilinear(dst, m_display->width, m_display->height, src, W, H, ml, mt, mr + 1, mb + 1, 1);
      m_display->SetBits(old);
      LuSurface::ReleaseScreen();
      break;
    }
  }
}

// Takes inclusive edges, which may lie outside the surface because Flush cuts them. The caller's
// clip is put back afterwards.
void LumPainterDisplay::FlushTouched(int l, int t, int r, int b) {
  if (m_depth != 0) return;
  RECT saved = m_clip;
  m_clip = RECT{l, t, r, b};
  Flush();
  m_clip = saved;
}

void LumPainterDisplay::ShiftColor(int x, int y, int w, int h, int dr, int dg, int db) {
  if (!CanDraw()) return;
  LumPainter::ShiftColor(x, y, w, h, dr, dg, db);
  FlushTouched(x, y, x + w - 1, y + h - 1);
}

void LumPainterDisplay::ShiftColorRect(const RECT& rect, int dr, int dg, int db) {
  if (!CanDraw()) return;
  // ShiftColor takes the distance to the opposite corner, so right - left reaches the right column
  // itself: 10 to 14 gives 4 and changes columns 10 to 14.
  LumPainter::ShiftColor(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, dr, dg, db);
  FlushTouched(rect.left, rect.top, rect.right, rect.bottom);
}

void LumPainterDisplay::Blit(int x, int y, int w, int h, LuSurface* source, int sx, int sy, COLORREF key, int opacity,
                             int rotation) {
  if (!CanDraw()) return;
  LumPainter::Blit(x, y, w, h, source, sx, sy, key, opacity, rotation);
  FlushTouched(x, y, x + w - 1, y + h - 1);
}

void LumPainterDisplay::DrawLine(int x0, int y0, int x1, int y1, int width, COLORREF colour) {
  if (!CanDraw()) return;
  LumPainter::DrawLine(x0, y0, x1, y1, width, colour);
  // The end points may come in either order, and Flush ignores a rectangle whose left is beyond
  // its right.
  FlushTouched(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

void LumPainterDisplay::DrawTextGdi(const WCHAR* text, const RECT& rect, UINT format, HFONT font, COLORREF textColour,
                                    int textOpacity, COLORREF background, int backgroundOpacity) {
  if (!CanDraw()) return;
  LumPainter::DrawTextGdi(text, rect, format, font, textColour, textOpacity, background, backgroundOpacity);
  FlushTouched(rect.left, rect.top, rect.right, rect.bottom);
}

void LumPainterDisplay::DrawTextGdiPlain(const WCHAR* text, const RECT& rect, UINT format, COLORREF textColour,
                                         int textOpacity, COLORREF background, int backgroundOpacity) {
  if (!CanDraw()) return;
  LumPainter::DrawTextGdi(text, rect, format, nullptr, textColour, textOpacity, background, backgroundOpacity);
  FlushTouched(rect.left, rect.top, rect.right, rect.bottom);
}

void LumPainterDisplay::FillRectAlpha(int x, int y, int w, int h, COLORREF fill, COLORREF frame, int level) {
  if (!CanDraw()) return;
  LumPainter::FillRectAlpha(x, y, w, h, fill, frame, level);
  FlushTouched(x, y, x + w - 1, y + h - 1);
}

void LumPainterDisplay::DrawFrame(int x, int y, int w, int h, COLORREF colour) {
  if (!CanDraw()) return;
  LumPainter::DrawFrame(x, y, w, h, colour);
  FlushTouched(x, y, x + w - 1, y + h - 1);
}

// The base call comes first so that m_clip already holds the new clip when the outermost bracket
// records it; nested pushes leave m_outerClip alone.
LumPainter* LumPainterDisplay::PushClip(const RECT* clip, RECT* old) {
  LumPainter::PushClip(clip, old);
  if (m_depth == 0) m_outerClip = m_clip;
  ++m_depth;
  return this;
}

void LumPainterDisplay::PopClip(const RECT* saved) {
  if (m_depth > 0) --m_depth;
  if (m_depth == 0) {
    // Nested brackets may have left another clip behind, so the outermost one is put back for the
    // copy. `saved` is applied only after Flush, which would otherwise copy the caller's earlier
    // clip.
    m_clip = m_outerClip;
    Flush();
  }
  LumPainter::PopClip(saved);
}

}  // namespace Lum
