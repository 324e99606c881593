// LumFont: a bitmap font over a skin strip: glyph rectangles by character, key and separator colours.
#pragma once

#include "platform/win32.h"

#include <map>

class LuSurface;

class LumFont {
 public:
  virtual ~LumFont() = default;

  // The strip (owned by the skin, never by the font).
  LuSurface* GetImage() const { return m_image; }
  COLORREF GetKeyColor() const { return m_keyColour; }
  // The character's rectangle (half-open, strip pixels); without its own, the space's; without
  // either an empty rectangle and false.
  bool GetGlyphRect(WCHAR c, RECT* rect) const;
  bool HasGlyph(WCHAR c) const;
  // Sum of the glyph widths (with the space fallback); false, with the sum so far, at the first
  // character that has neither its own rectangle nor the space's.
  bool GetTextWidth(const WCHAR* text, int* width) const;

 protected:
  LuSurface* m_image = nullptr;   // not owned
  std::map<WCHAR, RECT> m_glyphs;
  COLORREF m_keyColour = 0xFFFFFFFFu;
  COLORREF m_separatorColour = 0xFFFFFFFFu;
};

namespace Lum {
using ::LumFont;
}  // namespace Lum
