// AppGlyphChar: one UTF-16 character drawn with a shared GDI font style.
#include "controls/app_glyph_char.h"

#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

namespace Lum::Gdi::Glyph {

// Measures the character when it is built or restyled and keeps the size, so that layout and
// drawing work from the same box, one pixel larger each way than the text extent.
AppGlyphChar::AppGlyphChar(WCHAR ch, AppGlyphCharStyle* style) : m_char(ch), m_style(style) { Measure(); }

void AppGlyphChar::Measure() {
  int w = 0;
  int h = 0;
  Lum::LumPainter::GetTextExtent(m_style ? m_style->GetFont() : nullptr, &m_char, 1, &w, &h);
  m_width = w + 1;
  m_height = h + 1;
}

void AppGlyphChar::SetStyle(AppGlyphCharStyle* style) {
  m_style = style;
  Measure();
}

int AppGlyphChar::Draw(Lum::LumPainter* painter, int x, int baseline) {
  // Edges are inclusive: an extent of 7 by 12 gives a box of 8 by 13, and at x 20, baseline 30 the
  // rectangle runs from (20, 18) to (27, 30).
  RECT rect{x, baseline - m_height + 1, x + m_width - 1, baseline};
  WCHAR text[2] = {m_char, 0};
  painter->DrawTextGdi(text, rect, 0x820, m_style->GetFont(), m_style->GetColor(), 100, 0xFFFFFF, 0);
  return 1;
}

void AppGlyphChar::GetSize(int* width, int* height) const {
  *width = m_width;
  *height = m_height;
}

AppGlyph* AppGlyphChar::Clone() const { return new AppGlyphChar(m_char, m_style); }

}  // namespace Lum::Gdi::Glyph
