// LumFont: a bitmap font over a skin strip: glyph rectangles by character, key and separator colours.
#include "framework/lum_font.h"

bool LumFont::GetGlyphRect(WCHAR c, RECT* rect) const {
  auto it = m_glyphs.find(c);
  if (it == m_glyphs.end()) it = m_glyphs.find(u' ');
  if (it == m_glyphs.end()) {
    if (rect) *rect = RECT{0, 0, 0, 0};
    return false;
  }
  if (rect) *rect = it->second;
  return true;
}

bool LumFont::HasGlyph(WCHAR c) const { return m_glyphs.count(c) != 0; }

bool LumFont::GetTextWidth(const WCHAR* text, int* width) const {
  int sum = 0;
  bool ok = true;
  for (const WCHAR* p = text; p && *p; ++p) {
    RECT r;
    if (!GetGlyphRect(*p, &r)) {
      ok = false;
      break;
    }
    sum += r.right - r.left;
  }
  if (width) *width = sum;
  return ok;
}
