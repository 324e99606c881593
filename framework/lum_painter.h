// LumPainter: the drawing context of every element: a 24-bit surface, a clip rectangle and the drawing operations.
#pragma once

#include "platform/win32.h"

#include <memory>

class LuSurface;
class LumFontBuffer;

namespace Lum {

// Argument conventions: colours are COLORREF; Blit and BlitMasked take a position and a size
// (columns x .. x + w - 1); ShiftColor, FillRectAlpha, DrawFrame and DrawEllipse take a position
// and the distance to the opposite corner (columns x .. x + w). Opacity is 0-100 (100 opaque).
// The clip rectangle is inclusive, in surface coordinates. Used on the user-interface thread only.
class LumPainter {
 public:
  // A painter over a surface of its own, width x height pixels.
  LumPainter(int width, int height);
  // No surface yet, clip (0, 0, 0, 0); a derived painter then calls CreateSurface.
  LumPainter();
  virtual ~LumPainter();
  LumPainter(const LumPainter&) = delete;
  LumPainter& operator=(const LumPainter&) = delete;

  virtual void ShiftColor(int x, int y, int w, int h, int deltaRed, int deltaGreen, int deltaBlue);
  virtual void ShiftColorRect(const RECT& rect, int deltaRed, int deltaGreen, int deltaBlue);
  // Clipped copy: key -1 for none; opacity below 100 blends; rotation 1, 90, -90, 180 or 0 (the
  // destination's own).
  virtual void Blit(int x, int y, int w, int h, LuSurface* source, int sx, int sy, COLORREF key, int opacity,
                    int rotation);
  // Copies the source pixels whose mask pixel equals the mask colour (24-bit surfaces).
  virtual void BlitMasked(int x, int y, int w, int h, LuSurface* source, int sx, int sy, LuSurface* mask,
                          COLORREF maskColour);
  // A line `width` pixels thick; not limited by the clip rectangle.
  virtual void DrawLine(int x0, int y0, int x1, int y1, int width, COLORREF colour);
  // Bitmap-font text laid out and word-wrapped in the inclusive rectangle; background 0xFFFFFF is
  // none. A null font draws nothing.
  virtual void DrawText(const WCHAR* text, const RECT& rect, UINT flags, LumFontBuffer* font, int opacity,
                        COLORREF background);
  // GDI text (format | DT_WORDBREAK); background 0xFF000000 is none. Not clipped: callers keep the
  // rectangle inside the surface.
  virtual void DrawTextGdi(const WCHAR* text, const RECT& rect, UINT format, HFONT font, COLORREF textColour,
                           int textOpacity, COLORREF background, int backgroundOpacity);
  virtual void DrawTextGdiPlain(const WCHAR* text, const RECT& rect, UINT format, COLORREF textColour,
                                int textOpacity, COLORREF background, int backgroundOpacity);
  // Blended fill at `level`, with a one-pixel frame when the frame colour differs from the fill.
  virtual void FillRectAlpha(int x, int y, int w, int h, COLORREF fill, COLORREF frame, int level);
  virtual void DrawFrame(int x, int y, int w, int h, COLORREF colour);
  virtual void DrawEllipse(int x, int y, int w, int h, COLORREF colour);
  // Stores the current clip into `old` (when given), then sets `clip` (null: the whole surface).
  // The clip is replaced, not intersected. Returns the painter.
  virtual LumPainter* PushClip(const RECT* clip = nullptr, RECT* old = nullptr);
  // Sets the clip back to `saved` (null: left as it is).
  virtual void PopClip(const RECT* saved = nullptr);

  // A heap surface of width x height, 24-bit; clip = all of it. Replaces an earlier surface.
  void CreateSurface(int width, int height);
  int SetClipRect(const RECT& rect);
  const RECT& GetClipRect() const { return m_clip; }
  LuSurface* GetSurface() const { return m_surface.get(); }
  int GetWidth() const;
  int GetHeight() const;

  // Measures GDI text with the font (null: the default font) in a memory device context.
  static bool GetTextExtent(HFONT font, const WCHAR* text, int count, int* width, int* height);

 protected:
  std::unique_ptr<LuSurface> m_surface;  // the back buffer; absent until CreateSurface
  RECT m_clip{0, 0, 0, 0};
};

// Scoped clip: pushes a clip rectangle and pops it back when it goes out of scope.
class LumClipScope {
 public:
  LumClipScope(LumPainter* painter, const RECT* clip) : m_painter(painter) { m_painter->PushClip(clip, &m_old); }
  ~LumClipScope() { m_painter->PopClip(&m_old); }
  LumClipScope(const LumClipScope&) = delete;
  LumClipScope& operator=(const LumClipScope&) = delete;

 private:
  LumPainter* m_painter;  // not owned; outlives the scope
  RECT m_old{};
};

}  // namespace Lum

using Lum::LumClipScope;
using Lum::LumPainter;
