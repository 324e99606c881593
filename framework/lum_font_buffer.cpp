// LumFontBuffer: a bitmap font cut from a skin strip at its separator-colour columns.
#include "framework/lum_font_buffer.h"

#include "framework/lu_surface.h"

#include <cstring>

LumFontBuffer::LumFontBuffer(LuSurface* image, const char* characters, COLORREF separator, COLORREF key) {
  m_image = image;
  const size_t length = characters ? std::strlen(characters) : 0;
  m_characters = new WCHAR[length + 1];
  m_characters[0] = 0;
  if (characters) mbstowcs(m_characters, characters, length + 1);
  m_characters[length] = 0;
  m_separatorColour = separator;
  m_keyColour = key;
  BuildGlyphs();
}

LumFontBuffer::~LumFontBuffer() {
  delete[] m_characters;
  m_glyphs.clear();
}

void LumFontBuffer::BuildGlyphs() {
  // A strip that is not 24-bit cannot be read with GetPixel; it gives every glyph an empty rectangle.
  const bool readable = m_image && m_image->data && m_image->bytesPerPixel == 3;
  const int W = readable ? m_image->width : 0;
  const int H = readable ? m_image->height : 0;
  int x = 0;
  for (const WCHAR* c = m_characters; *c; ++c) {
    int s = x;
    while (s < W && !IsSeparatorColor(m_image->GetPixel(s, 0))) ++s;
    if (s > W) s = W;
    const int left = x < W ? x : W;
    m_glyphs.emplace(*c, RECT{left, 0, s < left ? left : s, H});
    x = s + 1;
  }
}
