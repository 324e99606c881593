// AppGlyphCharStyle: the font and colour shared by character glyphs.
#include "controls/app_glyph_char_style.h"

#include <cstring>

namespace Lum::Gdi::Glyph {

HFONT AppGlyphCharStyle::CreateFontFor(const AppFontStruct& font) {
  LOGFONTW lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = font.GetHeight();
  lf.lfWidth = font.GetWidth();
  lf.lfWeight = font.GetWeight();
  lf.lfItalic = font.IsItalic() ? 1 : 0;
  lf.lfUnderline = font.IsUnderline() ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  const WCHAR* face = font.GetFaceName();
  for (int i = 0; i < 31 && face && face[i]; ++i)
    lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

AppGlyphCharStyle::AppGlyphCharStyle(const AppFontStruct& font, COLORREF colour)
    : m_colour(colour), m_fontStruct(font), m_font(CreateFontFor(font)) {}

AppGlyphCharStyle::AppGlyphCharStyle(const AppGlyphCharStyle& other)
    : m_colour(other.m_colour), m_fontStruct(other.m_fontStruct), m_font(CreateFontFor(other.m_fontStruct)) {}

AppGlyphCharStyle::~AppGlyphCharStyle() {
  if (m_font)
    DeleteObject(reinterpret_cast<HGDIOBJ>(m_font));
}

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
