// AppGlyphChar: one UTF-16 character drawn with a shared GDI font style.
#pragma once

#include "controls/app_glyph.h"
#include "controls/app_glyph_char_style.h"

namespace Lum::Gdi::Glyph {

class AppGlyphChar : public AppGlyph {
 public:
  // style is shared and owned by the glyph string; the glyph is measured at once.
  AppGlyphChar(WCHAR ch, AppGlyphCharStyle* style);

  int Draw(Lum::LumPainter* painter, int x, int baseline) override;
  void GetSize(int* width, int* height) const override;
  AppGlyph* Clone() const override;

  WCHAR GetChar() const { return m_char; }
  AppGlyphCharStyle* GetStyle() const { return m_style; }
  // Stores the style and measures again.
  void SetStyle(AppGlyphCharStyle* style);

 private:
  void Measure();

  WCHAR m_char;
  AppGlyphCharStyle* m_style;  // not owned
  int m_width = 0;
  int m_height = 0;
};

}  // namespace Lum::Gdi::Glyph
