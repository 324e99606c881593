// AppGlyphImage: one skin image inside a rich-text line.
#include "controls/app_glyph_image.h"

#include "framework/lu_surface.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

namespace Lum::Gdi::Glyph {

// Draws a borrowed surface so that it stands on the text baseline, and reports its size with the
// margins added. Draw ignores the margins; they reach the line only through GetSize, which the
// string uses to advance and align.
AppGlyphImage::AppGlyphImage(LuSurface* image, COLORREF transparent, int opacity)
    : m_image(image), m_transparent(transparent), m_opacity(opacity) {}

int AppGlyphImage::Draw(Lum::LumPainter* painter, int x, int baseline) {
  if (!m_image)
    return 1;
  int h = m_image->GetHeight();
  // The bottom row lands on the baseline: height 6 and baseline 15 give top row 10, rows 10 to 15.
  painter->Blit(x, baseline - h + 1, m_image->GetWidth(), h, m_image, 0, 0, m_transparent, m_opacity, 1);
  return 1;
}

void AppGlyphImage::GetSize(int* width, int* height) const {
  // A null image counts as 0 by 0, which leaves just the margins as the glyph's size.
  int w = m_image ? m_image->GetWidth() : 0;
  int h = m_image ? m_image->GetHeight() : 0;
  *width = w + m_left + m_right;
  *height = h + m_top + m_bottom;
}

AppGlyph* AppGlyphImage::Clone() const {
  auto* copy = new AppGlyphImage(m_image, m_transparent, m_opacity);
  // The constructor takes no margins, so without these calls the copy would have margins of 0.
  copy->SetHorizontalMargins(m_left, m_right);
  copy->SetVerticalMargins(m_top, m_bottom);
  return copy;
}

void AppGlyphImage::GetHorizontalMargins(int* left, int* right) const {
  *left = m_left;
  *right = m_right;
}

void AppGlyphImage::SetHorizontalMargins(int left, int right) {
  m_left = left;
  m_right = right;
}

void AppGlyphImage::GetVerticalMargins(int* top, int* bottom) const {
  *top = m_top;
  *bottom = m_bottom;
}

void AppGlyphImage::SetVerticalMargins(int top, int bottom) {
  m_top = top;
  m_bottom = bottom;
}

}  // namespace Lum::Gdi::Glyph
