// AppGlyphImage: one skin image inside a rich-text line.
#pragma once

#include "controls/app_glyph.h"
#include "platform/win32.h"

class LuSurface;

namespace Lum::Gdi::Glyph {

class AppGlyphImage : public AppGlyph {
 public:
  // image belongs to the skin and outlives the glyph; a null image measures and draws as nothing.
  AppGlyphImage(LuSurface* image, COLORREF transparent, int opacity);

  int Draw(Lum::LumPainter* painter, int x, int baseline) override;
  // Image size plus the margins, which enlarge the glyph's box for layout only.
  void GetSize(int* width, int* height) const override;
  AppGlyph* Clone() const override;

  LuSurface* GetImage() const { return m_image; }
  COLORREF GetTransparentColor() const { return m_transparent; }
  int GetOpacity() const { return m_opacity; }
  void GetHorizontalMargins(int* left, int* right) const;
  void SetHorizontalMargins(int left, int right);
  void GetVerticalMargins(int* top, int* bottom) const;
  void SetVerticalMargins(int top, int bottom);

 private:
  LuSurface* m_image;  // not owned
  COLORREF m_transparent;
  int m_opacity;
  int m_top = 0;
  int m_bottom = 0;
  int m_left = 0;
  int m_right = 0;
};

}  // namespace Lum::Gdi::Glyph
