// LumPainter: the drawing context of every element: a 24-bit surface, a clip rectangle and the drawing operations.
#include "framework/lum_painter.h"

#include "framework/lu_surface.h"
#include "framework/lum_font_buffer.h"

#include <algorithm>
#include <vector>

namespace {

// Inclusive box limited to the clip rectangle and to the surface (a clip set larger than the
// surface must not make the kernels write outside it).
struct Box {
  // All four edges belong to the box, so l equal to r is one pixel wide and not empty.
  int l, t, r, b;
  bool Empty() const { return r < l || b < t; }
};

// A request wholly outside comes back with its edges crossed, so callers test Empty before
// drawing. With a clip of 0 to 99, a request for columns 90 to 120 becomes 90 to 99.
Box ClipBox(const RECT& clip, const LuSurface* s, int l, int t, int r, int b) {
  Box box{std::max<int>(l, clip.left), std::max<int>(t, clip.top), std::min<int>(r, clip.right),
          std::min<int>(b, clip.bottom)};
  if (s) {
    box.l = std::max(box.l, 0);
    box.t = std::max(box.t, 0);
    box.r = std::min(box.r, s->width - 1);
    box.b = std::min(box.b, s->height - 1);
  }
  return box;
}

// Copies w x h pixels from (sx, sy) of src to (dx, dy) of dst, cut to both surfaces.
void CopyClipped(LuSurface* dst, int dx, int dy, LuSurface* src, int sx, int sy, int w, int h) {
  // What is cut off the target's left is skipped in the source as well: dx = -3, sx = 0, w = 10
  // becomes dx = 0, sx = 3, w = 7.
  if (dx < 0) {
    sx -= dx;
    w += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
    dy = 0;
  }
  w = std::min({w, dst->width - dx, src->width - sx});
  h = std::min({h, dst->height - dy, src->height - sy});
  // A negative source start is refused, not shifted.
  if (w <= 0 || h <= 0 || sx < 0 || sy < 0) return;
  LuSurface::Blt(dst, dx, dy, dx + w - 1, dy + h - 1, src, sx, sy, 1);
}

}  // namespace

namespace Lum {

LumPainter::LumPainter(int width, int height) { CreateSurface(width, height); }

LumPainter::LumPainter() = default;

LumPainter::~LumPainter() = default;

// Also resets the clip to the whole new surface, with inclusive edges: a width of 240 gives right
// = 239. A clip set earlier is lost.
void LumPainter::CreateSurface(int width, int height) {
  auto surface = std::make_unique<LuSurface>(nullptr, LUMEM_HEAP, width, height, 3, 1);
  surface->Allocate();
  m_surface = std::move(surface);
  m_clip = RECT{0, 0, width - 1, height - 1};
}

int LumPainter::SetClipRect(const RECT& rect) {
  m_clip = rect;
  return 1;
}

int LumPainter::GetWidth() const { return m_surface ? m_surface->width : 0; }

int LumPainter::GetHeight() const { return m_surface ? m_surface->height : 0; }

void LumPainter::ShiftColor(int x, int y, int w, int h, int deltaRed, int deltaGreen, int deltaBlue) {
  if (!m_surface || !m_surface->data) return;
  // Not limited by the clip rectangle, but kept inside the surface.
  const int l = std::max(x, 0), t = std::max(y, 0);
  // x + w is itself the last column, so x = 0 and w = 10 reach column 10 when the surface is wide
  // enough.
  const int r = std::min(x + w, m_surface->width - 1), b = std::min(y + h, m_surface->height - 1);
  if (r < l || b < t) return;
  LuSurface::AddColorRect(m_surface.get(), l, t, r, b, deltaRed, deltaGreen, deltaBlue);
}

// The width is right minus left with nothing added, which ShiftColor turns back into rect.right as
// the last column.
void LumPainter::ShiftColorRect(const RECT& rect, int deltaRed, int deltaGreen, int deltaBlue) {
  ShiftColor(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, deltaRed, deltaGreen, deltaBlue);
}

// Chooses the kernel by opacity and key: 100 or more copies, less blends, and each has a form with
// and without a key. Key and alpha are fields of the source surface, so they are set for this one
// call and then put back.
void LumPainter::Blit(int x, int y, int w, int h, LuSurface* source, int sx, int sy, COLORREF key, int opacity,
                      int rotation) {
  if (!m_surface || !m_surface->data || !source) return;
  Box box = ClipBox(m_clip, m_surface.get(), x, y, x + w - 1, y + h - 1);
  if (box.Empty()) return;
  // Skips in the source what the clip removed at the left and top: x = -5 cut to 0 moves sx on by
  // 5, so the visible part shows the same pixels as an uncut copy.
  sx += box.l - x;
  sy += box.t - y;
  if (source->width < box.r - box.l) box.r = box.l + source->width - 1;
  if (source->height < box.b - box.t) box.b = box.t + source->height - 1;
  // The source may be drawn again with other settings, so the key in both its forms and the alpha
  // are saved before they are overwritten.
  const uint32_t oldKey = source->keyColour;
  const uint16_t oldKey565 = source->keyColour565;
  const int32_t oldAlpha = source->alpha;
  source->SetKeyColor(key);
  source->alpha = opacity;
  // A key above 0xFFFFFF, such as 0xFFFFFFFF, can match no 24-bit colour and selects the forms
  // without a key.
  const bool keyed = source->keyColour <= 0xFFFFFFu;
  if (opacity >= 100 && !keyed)
    LuSurface::Blt(m_surface.get(), box.l, box.t, box.r, box.b, source, sx, sy, rotation);
  else if (opacity >= 100)
    LuSurface::BltKeyed(m_surface.get(), box.l, box.t, box.r, box.b, source, sx, sy, rotation);
  else if (!keyed)
    LuSurface::BltAlpha(m_surface.get(), box.l, box.t, box.r, box.b, source, sx, sy, LUROP_BLEND, rotation);
  else
    LuSurface::BltRop(m_surface.get(), box.l, box.t, box.r, box.b, source, LUROP_BLEND, sx, sy, 0, 0, 0);
  source->keyColour = oldKey;
  source->keyColour565 = oldKey565;
  source->alpha = oldAlpha;
}

void LumPainter::BlitMasked(int x, int y, int w, int h, LuSurface* source, int sx, int sy, LuSurface* mask,
                            COLORREF maskColour) {
  if (!m_surface || !m_surface->data || !source || !source->data || !mask || !mask->data) return;
  if (source->bytesPerPixel != 3 || mask->bytesPerPixel != 3) return;
  Box box = ClipBox(m_clip, m_surface.get(), x, y, x + w, y + h);
  if (box.Empty()) return;
  if (source->width < box.r - box.l) box.r = box.l + source->width - 1;
  if (source->height < box.b - box.t) box.b = box.t + source->height - 1;
  // Mask and source are read at the offset from (x, y), so a box cut by the clip rectangle reads
  // the same pixels it would have read uncut. Reads outside either surface are skipped.
  for (int X = box.l; X <= box.r; ++X) {
    for (int Y = box.t; Y <= box.b; ++Y) {
      const int i = X - x, j = Y - y;
      if (i >= mask->width || j >= mask->height || i + sx < 0 || j + sy < 0 || i + sx >= source->width ||
          j + sy >= source->height)
        continue;
      // The mask is read from its own corner; the source alone is shifted by (sx, sy).
      if (mask->GetPixel(i, j) == (maskColour & 0xFFFFFFu))
        m_surface->PutPixelColor(X, Y, source->GetPixel(i + sx, j + sy));
    }
  }
}

void LumPainter::DrawLine(int x0, int y0, int x1, int y1, int width, COLORREF colour) {
  if (!m_surface || !m_surface->data) return;
  LuSurface::DrawThickLine(m_surface.get(), width, x0, y0, x1, y1, GetRValue(colour), GetGValue(colour),
                           GetBValue(colour));
}

// Lays the words out left-aligned on one off-screen surface and notes each line's width, then
// copies the lines to their aligned places on a second one. That finished block is blitted once,
// so clip and opacity apply to it as a whole.
void LumPainter::DrawText(const WCHAR* text, const RECT& rect, UINT flags, LumFontBuffer* font, int opacity,
                          COLORREF background) {
  if (!text || !font || !font->GetImage() || !m_surface) return;
  LuSurface* strip = font->GetImage();
  // The rectangle's edges are inclusive here: 0 to 99 gives W = 100.
  const int W = rect.right - rect.left + 1, H = rect.bottom - rect.top + 1;
  const int I = strip->height;
  if (W <= 0 || H <= 0 || I <= 0 || !strip->data) return;
  // 0xFFFFFF means no background: the block is filled with the key colour, which the last Blit
  // leaves out. Another value is drawn behind the text.
  const COLORREF fill = background == 0xFFFFFF ? font->GetKeyColor() : background;
  LuSurface layout(nullptr, LUMEM_HEAP, W, H, 3, 1);
  LuSurface output(nullptr, LUMEM_HEAP, W, H, 3, 1);
  if (!layout.Allocate() || !output.Allocate()) return;
  LuSurface::FillFramedRect(&layout, 0, 0, W - 1, H - 1, fill, fill);
  LuSurface::FillFramedRect(&output, 0, 0, W - 1, H - 1, fill, fill);
  strip->SetKeyColor(font->GetKeyColor());

  // One entry for each whole line and one to spare: H = 50 and I = 12 give 5 entries for 4 lines.
  std::vector<int> widths(H / I + 1, 0);
  RECT spaceRect{};
  const bool hasSpace = font->HasGlyph(u' ') && font->GetGlyphRect(u' ', &spaceRect);
  const int spaceWidth = spaceRect.right - spaceRect.left;
  const int spaceHeight = spaceRect.bottom - spaceRect.top;

  int x = 0, y = 0;
  // Has to run before newLine, which sets x back to 0. A later call on the same line replaces the
  // width with the larger one.
  auto record = [&] {
    const size_t k = static_cast<size_t>(y / I);
    if (k < widths.size()) widths[k] = x;
  };
  auto newLine = [&] {
    if (y + I < H) y += I;
    x = 0;
  };
  auto glyphOf = [&](WCHAR c, RECT* g) { return font->GetGlyphRect(c, g); };
  // Copies one glyph to the pen position when it fits vertically; the pen moves by its width.
  auto drawGlyph = [&](const RECT& g) {
    const int gw = g.right - g.left, gh = g.bottom - g.top;
    if (y + gh > H) return;
    const int r = std::min(x + gw - 1, W - 1), b = std::min(y + gh - 1, H - 1);
    // A glyph that passes the right edge is cut at W - 1; the pen still moves by its full width.
    if (gw > 0 && r >= x) LuSurface::BltKeyed(&layout, x, y, r, b, strip, g.left, g.top, 1);
    x += gw;
  };

  // Words: maximal runs of characters other than space, with the spaces that follow each.
  const WCHAR* p = text;
  while (*p && y + I <= H) {
    while (*p == u' ') ++p;
    if (!*p) break;
    const WCHAR* start = p;
    int wordWidth = 0;
    for (; *p && *p != u' '; ++p) {
      RECT g;
      // A newline does not end a word and adds no width, so two parts joined by one are measured
      // together.
      if (*p != u'\n' && glyphOf(*p, &g)) wordWidth += g.right - g.left;
    }
    const WCHAR* stop = p;
    // Counts the spaces without moving p; the top of the next round skips them.
    int spaces = 0;
    while (p[spaces] == u' ') ++spaces;

    // A word narrower than the box is kept whole and moved down if it does not fit; a wider one is
    // broken between characters.
    if (wordWidth < W) {
      // Needs no record call, because the line's width was stored after the previous word.
      if (x + wordWidth >= W) newLine();
      for (const WCHAR* c = start; c < stop; ++c) {
        if (*c == u'\n') {
          record();
          newLine();
          continue;
        }
        RECT g;
        if (glyphOf(*c, &g)) drawGlyph(g);
      }
      // The spaces after a word are drawn all together or not at all. Those drawn move the pen, so
      // they count in the line's width when it is aligned.
      if (hasSpace && x + spaces * spaceWidth < W) {
        for (int k = 0; k < spaces; ++k) {
          if (y + spaceHeight <= H) drawGlyph(spaceRect);
        }
      }
    } else {
      for (const WCHAR* c = start; c < stop; ++c) {
        RECT g;
        if (!glyphOf(*c, &g)) continue;
        if (x + (g.right - g.left) >= W) {
          record();
          newLine();
        }
        if (y + (g.bottom - g.top) > H) break;
        drawGlyph(g);
      }
      if (hasSpace && x + spaces * spaceWidth < W && y + I <= H) drawGlyph(spaceRect);
    }
    record();
    p = stop;
  }

  // T is the height of the lines that fit whole. With H = 30 and I = 12, a pen that has moved on
  // to y = 24 has no room for a line, so T stays 24 and n is 2.
  const int T = y + I <= H ? y + I : y;
  const int n = T / I;
  // Shares the free height among the n + 1 gaps around the lines: H = 50, T = 24 and n = 2 give 27
  // / 3 = 9, so 12-pixel lines start at rows 9 and 30.
  const int u = (H - T + 1) / (n + 1);
  auto copyLine = [&](int k, int dx, int dy) {
    CopyClipped(&output, dx, dy, &layout, 0, k * I, widths[static_cast<size_t>(k)], I);
  };
  // The no-prefix bit does not change bitmap text: 0x805 (a control's default) is centred like 5.
  switch (flags & ~static_cast<UINT>(DT_NOPREFIX)) {
    // The cases match the whole value and not single bits, so DT_CENTER with DT_WORDBREAK added
    // goes to the default.
    case DT_CENTER:
      for (int k = 0; k < n; ++k) copyLine(k, (W - widths[k]) / 2, k * I);
      break;
    case DT_RIGHT:
      for (int k = 0; k < n; ++k) copyLine(k, W - widths[k], k * I);
      break;
    case DT_VCENTER:
      for (int k = 0; k < n; ++k) copyLine(k, 0, (k + 1) * u + k * I);
      break;
    case DT_CENTER | DT_VCENTER:
      for (int k = 0; k < n && widths[k] != 0; ++k) copyLine(k, (W - widths[k]) / 2, (k + 1) * u + k * I);
      break;
    case DT_RIGHT | DT_VCENTER:
      for (int k = 0; k < n && widths[k] != 0; ++k) copyLine(k, W - widths[k], (k + 1) * u + k * I);
      break;
    case DT_BOTTOM:
      CopyClipped(&output, 0, H - T, &layout, 0, 0, W, T);
      break;
    case DT_CENTER | DT_BOTTOM:
      // Comes to H - (n - k) * I, which puts the last line on the bottom row: H = 50, I = 12 and n
      // = 2 give rows 26 and 38.
      for (int k = 0; k < n; ++k) copyLine(k, (W - widths[k]) / 2, H - 1 - (n - 1 - k) * I - I + 1);
      break;
    case DT_SINGLELINE:
      if (n > 0) copyLine(0, 0, 0);
      break;
    case DT_SINGLELINE | DT_RIGHT:
      if (n > 0) copyLine(0, W - widths[0], 0);
      break;
    case DT_SINGLELINE | DT_BOTTOM:
      if (n > 0) copyLine(0, 0, H - I);
      break;
    default:  // DT_WORDBREAK and every value not listed: the whole block at the top left
      CopyClipped(&output, 0, 0, &layout, 0, 0, W, T);
      break;
  }

  // Passing the key colour here drops the untouched fill when no background was asked for.
  Blit(rect.left, rect.top, W, H, &output, 0, 0, font->GetKeyColor(), opacity, 1);
}

void LumPainter::DrawTextGdi(const WCHAR* text, const RECT& rect, UINT format, HFONT font, COLORREF textColour,
                             int textOpacity, COLORREF background, int backgroundOpacity) {
  if (!m_surface || !text) return;
  // Equal edges count as empty here, while DrawText would take them as one pixel.
  if (rect.left >= rect.right || rect.top >= rect.bottom) return;
  LuTextItem item{rect.left,
                  rect.top,
                  rect.right,
                  rect.bottom,
                  textColour,
                  background,
                  static_cast<uint32_t>(textOpacity),
                  static_cast<uint32_t>(backgroundOpacity),
                  font,
                  format | DT_WORDBREAK,
                  text};
  LuSurface::DrawTextItem(m_surface.get(), item);
}

void LumPainter::DrawTextGdiPlain(const WCHAR* text, const RECT& rect, UINT format, COLORREF textColour,
                                  int textOpacity, COLORREF background, int backgroundOpacity) {
  DrawTextGdi(text, rect, format, nullptr, textColour, textOpacity, background, backgroundOpacity);
}

void LumPainter::FillRectAlpha(int x, int y, int w, int h, COLORREF fill, COLORREF frame, int level) {
  if (!m_surface || !m_surface->data) return;
  // x + w and y + h are inclusive: x = 10 and w = 20 cover columns 10 to 30, which is 21 of them.
  // Blit subtracts one instead.
  const Box box = ClipBox(m_clip, m_surface.get(), x, y, x + w, y + h);
  if (box.Empty()) return;
  LuSurface::FillRect(m_surface.get(), box.l, box.t, box.r, box.b, GetRValue(fill), GetGValue(fill), GetBValue(fill),
                      level);
  // Drawn after the fill and on the same box, so the frame lies over the fill's outermost pixels;
  // with equal colours it would add nothing.
  if (frame != fill)
    LuSurface::DrawFrame(m_surface.get(), box.l, box.t, box.r, box.b, GetRValue(frame), GetGValue(frame),
                         GetBValue(frame));
}

void LumPainter::DrawFrame(int x, int y, int w, int h, COLORREF colour) {
  if (!m_surface || !m_surface->data) return;
  const Box box = ClipBox(m_clip, m_surface.get(), x, y, x + w, y + h);
  if (box.Empty()) return;
  LuSurface::DrawFrame(m_surface.get(), box.l, box.t, box.r, box.b, GetRValue(colour), GetGValue(colour),
                       GetBValue(colour));
}

void LumPainter::DrawEllipse(int x, int y, int w, int h, COLORREF colour) {
  if (!m_surface || !m_surface->data) return;
  const Box box = ClipBox(m_clip, m_surface.get(), x, y, x + w, y + h);
  if (box.Empty()) return;
  LuSurface::DrawEllipse(m_surface.get(), box.l, box.t, box.r, box.b, GetRValue(colour), GetGValue(colour),
                         GetBValue(colour));
}

// The old clip goes into the caller's rectangle, not onto a stack, so nested calls each need their
// own and must be undone in reverse order. The new clip replaces the old one without being
// intersected with it; null opens the whole surface.
LumPainter* LumPainter::PushClip(const RECT* clip, RECT* old) {
  if (old) *old = m_clip;
  m_clip = clip ? *clip : RECT{0, 0, GetWidth() - 1, GetHeight() - 1};
  return this;
}

void LumPainter::PopClip(const RECT* saved) {
  if (saved) m_clip = *saved;
}

// Measures on a temporary memory DC, so it works without a surface. A null font leaves the DC's
// default font in place.
bool LumPainter::GetTextExtent(HFONT font, const WCHAR* text, int count, int* width, int* height) {
  if (!text) return false;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size{0, 0};
  // With a null fit pointer the width limit of 0 is ignored, and the whole count is measured as
  // one line.
  const BOOL ok = GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, &size);
  // The caller's font has to be out of the DC before the DC is deleted.
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  if (!ok) return false;
  if (width) *width = size.cx;
  if (height) *height = size.cy;
  return true;
}

}  // namespace Lum
