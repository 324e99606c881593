// AppGlyphCharStyle: the font and colour shared by character glyphs.
#pragma once

#include "framework/app_font_struct.h"
#include "platform/win32.h"

namespace Lum::Gdi::Glyph {

// Owns the GDI font made from its description; copies make their own font.
class AppGlyphCharStyle {
 public:
  AppGlyphCharStyle(const AppFontStruct& font, COLORREF colour);
  AppGlyphCharStyle(const AppGlyphCharStyle& other);
  AppGlyphCharStyle& operator=(const AppGlyphCharStyle&) = delete;
  virtual ~AppGlyphCharStyle();

  const AppFontStruct& GetFontStruct() const { return m_fontStruct; }
  HFONT GetFont() const { return m_font; }
  COLORREF GetColor() const { return m_colour; }
  void SetColor(COLORREF colour) { m_colour = colour; }
  // Copies the description and replaces the GDI font.
  void SetFont(const AppFontStruct& font);
  // Same colour and the same description field by field.
  bool IsSame(const AppGlyphCharStyle& other) const;
  bool IsSame(COLORREF colour, const AppFontStruct& font) const;

  // The GDI font of a description: escapement, orientation and strike-out off, default character set.
  static HFONT CreateFontFor(const AppFontStruct& font);

 private:
  COLORREF m_colour;
  AppFontStruct m_fontStruct;
  HFONT m_font = nullptr;
};

}  // namespace Lum::Gdi::Glyph
