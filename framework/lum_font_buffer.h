// LumFontBuffer: a bitmap font cut from a skin strip at its separator-colour columns.
#pragma once

#include "framework/lum_font.h"

class LumFontBuffer : public LumFont {
 public:
  // The character list is 8-bit text (code page 1252), in strip order; the strip stays the skin's.
  LumFontBuffer(LuSurface* image, const char* characters, COLORREF separator, COLORREF key);
  ~LumFontBuffer() override;
  LumFontBuffer(const LumFontBuffer&) = delete;
  LumFontBuffer& operator=(const LumFontBuffer&) = delete;

  void SetSeparatorColor(COLORREF colour) { m_separatorColour = colour; }
  void SetKeyColor(COLORREF colour) { m_keyColour = colour; }
  // True when the low three bytes of the pixel equal the separator colour's.
  bool IsSeparatorColor(COLORREF pixel) const { return (pixel & 0xFFFFFFu) == (m_separatorColour & 0xFFFFFFu); }
  const WCHAR* GetCharacters() const { return m_characters; }

 private:
  void BuildGlyphs();

  WCHAR* m_characters = nullptr;  // owned, NUL-terminated
};

namespace Lum {
using ::LumFontBuffer;
}  // namespace Lum
