// FontStrip: lays glyph images side by side with one-pixel separator columns, as bitmap fonts are cut.
#include "tools/skinpack/font_strip.h"

namespace skinpack {

// Builds bitmap font strips as tightly packed rows of blue, green, red bytes. MakeBoxGlyph
// produces glyphs in the layout MakeFontStrip expects, and MakeFontStrip copies them from left to
// right. Both write colours through PutColour, which takes blue from bits 16 to 23 and red from
// the lowest byte.
static void PutColour(uint8_t* p, uint32_t colour) {
  p[0] = static_cast<uint8_t>(colour >> 16);
  p[1] = static_cast<uint8_t>(colour >> 8);
  p[2] = static_cast<uint8_t>(colour);
}

FontStrip MakeFontStrip(const std::vector<StripGlyph>& glyphs, int height, uint32_t separator, uint32_t key) {
  FontStrip strip;
  strip.height = height;
  // Widths 5 and 3 give 6 + 4 = 10 columns and a 30-byte pitch, without row padding.
  for (const StripGlyph& g : glyphs) strip.width += g.width + 1;
  const size_t pitch = static_cast<size_t>(strip.width) * 3;
  strip.bgr.assign(pitch * height, 0);
  int x = 0;
  for (const StripGlyph& g : glyphs) {
    // A glyph of the wrong size is never read, yet keeps its width, so later glyphs stay in place.
    const bool valid = g.bgr.size() == static_cast<size_t>(g.width) * height * 3;
    for (int y = 0; y < height; ++y) {
      uint8_t* row = strip.bgr.data() + y * pitch;
      for (int i = 0; i < g.width; ++i) {
        uint8_t* p = row + (x + i) * 3;
        if (valid) {
          const uint8_t* s = g.bgr.data() + (static_cast<size_t>(y) * g.width + i) * 3;
          p[0] = s[0];
          p[1] = s[1];
          p[2] = s[2];
        } else {
          PutColour(p, key);
        }
      }
      PutColour(row + (x + g.width) * 3, separator);
    }
    x += g.width + 1;
  }
  return strip;
}

StripGlyph MakeBoxGlyph(int width, int height, uint32_t ink, uint32_t key) {
  StripGlyph g;
  g.width = width;
  g.bgr.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) PutColour(g.bgr.data() + (static_cast<size_t>(y) * width + x) * 3, y == 0 ? key : ink);
  return g;
}

}  // namespace skinpack
