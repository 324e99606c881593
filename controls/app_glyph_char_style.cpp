// AppGlyphCharStyle: the font and colour shared by character glyphs.
#include "controls/app_glyph_char_style.h"

#include "framework/app_gdi_font.h"

namespace Lum::Gdi::Glyph {

// Ties a font description to the GDI font made from it: construction, copying and SetFont all
// create a font through CreateFontFor, and the destructor deletes it. Comparison uses colour and
// description, not the handle, since two equal styles each own a separate font.
HFONT AppGlyphCharStyle::CreateFontFor(const AppFontStruct& font) {
  return CreateAppGdiFont(font.GetFaceName(), font.GetHeight(), font.GetWidth(), font.GetWeight(), font.IsItalic(),
                          font.IsUnderline(), false, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0);
}

AppGlyphCharStyle::AppGlyphCharStyle(const AppFontStruct& font, COLORREF colour)
    : m_colour(colour), m_fontStruct(font), m_font(CreateFontFor(font)) {}

AppGlyphCharStyle::AppGlyphCharStyle(const AppGlyphCharStyle& other)
    : m_colour(other.m_colour), m_fontStruct(other.m_fontStruct), m_font(CreateFontFor(other.m_fontStruct)) {}

AppGlyphCharStyle::~AppGlyphCharStyle() {
  if (m_font)
    DeleteObject(reinterpret_cast<HGDIOBJ>(m_font));
}

// The old handle dies here, so a caller must not keep a value from GetFont across this call.
void AppGlyphCharStyle::SetFont(const AppFontStruct& font) {
  m_fontStruct.Assign(font);
  if (m_font)
    DeleteObject(reinterpret_cast<HGDIOBJ>(m_font));
  m_font = CreateFontFor(m_fontStruct);
}

bool AppGlyphCharStyle::IsSame(COLORREF colour, const AppFontStruct& font) const {
  return m_colour == colour && m_fontStruct.IsEqual(font);
}

bool AppGlyphCharStyle::IsSame(const AppGlyphCharStyle& other) const {
  return IsSame(other.m_colour, other.m_fontStruct);
}

}  // namespace Lum::Gdi::Glyph
