// FontStrip: lays glyph images side by side with one-pixel separator columns, as bitmap fonts are cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skinpack {

// One glyph: width x height pixels of blue, green, red bytes (rows top down), height = the strip's.
struct StripGlyph {
  int width = 0;
  std::vector<uint8_t> bgr;
};

// A strip of 24-bit pixels: each glyph followed by one column of the separator colour (COLORREF).
struct FontStrip {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgr;
};

// Builds the strip; glyphs whose pixel count does not match width x height are laid out as
// solid blocks of the key colour instead.
FontStrip MakeFontStrip(const std::vector<StripGlyph>& glyphs, int height, uint32_t separator, uint32_t key);

// A test glyph: a box of `width` columns, filled with `ink` except a key-coloured first row.
StripGlyph MakeBoxGlyph(int width, int height, uint32_t ink, uint32_t key);

}  // namespace skinpack
