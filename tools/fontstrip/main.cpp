// fontstrip: renders the game's named bitmap fonts into glyph strips.
//
// Each strip holds one glyph per listed character, side by side, each glyph
// followed by a one-pixel column of the font's separator colour, exactly as the
// font loader cuts them (it scans row 0 for the separator colour). Row 0 of a
// glyph therefore never holds ink. Glyphs are drawn from Liberation Sans with
// FreeType and blended onto the background the font is meant for (its matte),
// so the keyed result looks smooth there; faint edge pixels become the key.
//
// Usage: fontstrip <font-dir> <out.sheet>
#include "resources/font_table.h"
#include "tools/artsheet/art_sheet.h"
#include "tools/skinpack/font_strip.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// How each font looks. Sizes are FreeType pixel sizes; the resulting strip
// heights suit the places the screens give them (titles in a 28-pixel band,
// menu captions on 24-pixel rows, table lines 11 pixels high, help text lines
// about 13 pixels).
struct FontStyle {
  const char* name;
  int pixelSize;
  bool bold;
  Rgb ink;
  bool shadow;  // a dark drop shadow one pixel right and down
  Rgb shadowInk;
  Rgb matte;    // background the font is drawn on
};

constexpr Rgb kCream{0xF2, 0xDD, 0xB0};
constexpr Rgb kGold{0xFF, 0xD2, 0x4A};
constexpr Rgb kDim{0x8C, 0x7A, 0x66};
constexpr Rgb kDark{0x1A, 0x0C, 0x04};
constexpr Rgb kWood{0x4A, 0x2B, 0x18};      // screen background
constexpr Rgb kTitleBand{0x2A, 0x15, 0x0A};
constexpr Rgb kButtonFace{0x9A, 0x54, 0x24};
constexpr Rgb kButtonDown{0x6E, 0x35, 0x12};
constexpr Rgb kParchment{0xEA, 0xD6, 0xAC};
constexpr Rgb kInkBrown{0x2B, 0x14, 0x08};
constexpr Rgb kHelpFill{0xF8, 0xB4, 0x58};
constexpr Rgb kHelpRed{0x66, 0x14, 0x00};

const FontStyle kStyles[] = {
    {"Title", 17, true, {0xF4, 0xD5, 0x8A}, true, {0x0A, 0x04, 0x00}, kTitleBand},
    {"MM", 13, true, kCream, true, kDark, kWood},
    {"MM_HL", 13, true, kGold, true, kDark, kWood},
    {"MM_Dis", 13, true, kDim, false, kDark, kWood},
    {"Button", 10, true, kCream, true, kDark, kWood},
    {"ButtonPushed", 10, true, kGold, true, kDark, kWood},
    {"ButtonDisabled", 10, true, kDim, false, kDark, kWood},
    {"MessageBoxButton", 10, true, {0xFF, 0xF3, 0xD6}, true, kDark, kButtonFace},
    {"MessageBoxButtonPushed", 10, true, kGold, true, kDark, kButtonDown},
    {"14", 10, true, {0xFF, 0xF1, 0xD0}, true, kDark, kButtonFace},
    {"14Pushed", 10, true, kGold, true, kDark, kButtonDown},
    {"14Disabled", 10, true, {0xC0, 0xA4, 0x86}, false, kDark, kButtonFace},
    {"Join", 9, true, {0xFF, 0xF1, 0xD0}, true, kDark, kButtonFace},
    {"Join_HL", 9, true, kGold, true, kDark, kButtonDown},
    {"Join_Dis", 9, true, {0xC0, 0xA4, 0x86}, false, kDark, kButtonFace},
    {"SmallAvatar", 8, true, kInkBrown, false, kDark, kParchment},
    {"JoinBox", 9, false, kInkBrown, false, kDark, kParchment},
    {"ToolbarNormal", 9, true, kCream, true, kDark, kButtonFace},
    {"ToolbarPushed", 9, true, kGold, true, kDark, kButtonDown},
    {"ToolbarDisabled", 9, true, {0xC0, 0xA4, 0x86}, false, kDark, kButtonFace},
    {"Warning", 9, true, {0xFF, 0xE0, 0x78}, true, kDark, kWood},
    {"Seconds", 10, true, kInkBrown, false, kDark, kParchment},
    {"HelpText", 11, false, kInkBrown, false, kDark, kHelpFill},
    {"HelpTextBold", 11, true, kHelpRed, false, kDark, kHelpFill},
    {"HelpTitle", 15, true, kHelpRed, false, kDark, kHelpFill},
};

constexpr uint32_t kKey = 0x00F800F8;  // magenta, 565-exact

const FontStyle* FindStyle(const char* name) {
  for (const FontStyle& s : kStyles)
    if (strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

// A rendered glyph: coverage bitmap and its placement against the pen origin.
struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0, advance = 0;
  std::vector<uint8_t> cover;
};

bool RenderGlyph(FT_Face face, unsigned code, Glyph& g) {
  FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = int(slot->bitmap.width);
  g.rows = int(slot->bitmap.rows);
  g.advance = int(std::lround(slot->advance.x / 64.0));
  g.cover.resize(size_t(g.width) * g.rows);
  for (int y = 0; y < g.rows; ++y)
    memcpy(&g.cover[size_t(y) * g.width], slot->bitmap.buffer + y * slot->bitmap.pitch, size_t(g.width));
  return true;
}

uint8_t Mix(uint8_t a, uint8_t b, double t) { return uint8_t(std::lround(a + (b - a) * t)); }

bool MakeStrip(FT_Face face, const res::BitmapFontSpec& spec, const FontStyle& style, art::SheetEntry& out) {
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(style.pixelSize));
  std::vector<Glyph> glyphs;
  for (const char* p = spec.chars; *p; ++p) {
    Glyph g;
    unsigned code = uint8_t(*p);  // the lists are Latin-1 (0xA9 is the circled C)
    if (!RenderGlyph(face, code, g)) {
      fprintf(stderr, "fontstrip: no glyph for 0x%02X in font %s\n", code, spec.name);
      return false;
    }
    glyphs.push_back(std::move(g));
  }
  // The line height comes from the listed characters and every capital and
  // digit, so that the normal, pushed and disabled fonts of a family have the
  // same height (and captions do not move between the states).
  int maxTop = 0, maxBottom = 0;
  std::string reference = std::string(spec.chars) + "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (char c : reference) {
    Glyph g;
    if (!RenderGlyph(face, uint8_t(c), g) || g.rows == 0) continue;
    maxTop = std::max(maxTop, g.top);
    maxBottom = std::max(maxBottom, g.rows - g.top);
  }
  const int shadow = style.shadow ? 1 : 0;
  const int baseline = 1 + maxTop;  // row 0 stays free of ink
  const int height = baseline + maxBottom + 1;  // one row for the shadow, drawn or not
  const uint8_t kr = kKey & 0xFF, kg = (kKey >> 8) & 0xFF, kb = (kKey >> 16) & 0xFF;
  std::vector<skinpack::StripGlyph> cells;
  for (const Glyph& g : glyphs) {
    // Cell width: the advance, widened where ink would stick out of it.
    const int ox = std::max(0, -g.left);
    int cw = std::max(g.advance + ox, ox + g.left + g.width + shadow);
    if (g.width == 0) cw = std::max(g.advance, 2);
    auto coverAt = [&](int cx, int cy) -> double {
      int gx = cx - (ox + g.left), gy = cy - (baseline - g.top);
      if (gx < 0 || gy < 0 || gx >= g.width || gy >= g.rows) return 0.0;
      return g.cover[size_t(gy) * g.width + gx] / 255.0;
    };
    skinpack::StripGlyph cell;
    cell.width = cw;
    cell.bgr.resize(size_t(cw) * height * 3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < cw; ++x) {
        uint8_t* px = &cell.bgr[(size_t(y) * cw + x) * 3];
        double a = y == 0 ? 0.0 : coverAt(x, y);
        double s = (shadow && y > 0) ? 0.85 * coverAt(x - 1, y - 1) : 0.0;
        if (std::max(a, s) < 0.3) {
          px[0] = kb, px[1] = kg, px[2] = kr;
          continue;
        }
        uint8_t r = Mix(style.matte.r, style.shadowInk.r, s);
        uint8_t gg = Mix(style.matte.g, style.shadowInk.g, s);
        uint8_t b = Mix(style.matte.b, style.shadowInk.b, s);
        r = Mix(r, style.ink.r, a);
        gg = Mix(gg, style.ink.g, a);
        b = Mix(b, style.ink.b, a);
        art::Quantise565(r, gg, b);
        // Ink never comes out as the key or the separator colour.
        if (art::ColorRef(r, gg, b) == kKey || art::ColorRef(r, gg, b) == spec.separator) gg ^= 0x04;
        px[0] = b, px[1] = gg, px[2] = r;
      }
    }
    cells.push_back(std::move(cell));
  }
  skinpack::FontStrip strip = skinpack::MakeFontStrip(cells, height, spec.separator, kKey);
  out.name = spec.entry;
  out.x = 0;
  out.y = 0;
  out.key = kKey;
  out.opacity = 100;
  out.width = uint32_t(strip.width);
  out.height = uint32_t(strip.height);
  out.bgr = std::move(strip.bgr);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: fontstrip <font-dir> <out.sheet>\n");
    return 2;
  }
  const std::string dir = argv[1];
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) {
    fprintf(stderr, "fontstrip: FreeType failed to start\n");
    return 1;
  }
  FT_Face regular, bold;
  if (FT_New_Face(lib, (dir + "/LiberationSans-Regular.ttf").c_str(), 0, &regular) != 0 ||
      FT_New_Face(lib, (dir + "/LiberationSans-Bold.ttf").c_str(), 0, &bold) != 0) {
    fprintf(stderr, "fontstrip: cannot open Liberation Sans in %s\n", dir.c_str());
    return 1;
  }
  std::vector<art::SheetEntry> entries;
  for (const res::BitmapFontSpec& spec : res::kBitmapFonts) {
    const FontStyle* style = FindStyle(spec.name);
    if (!style) {
      fprintf(stderr, "fontstrip: no style for font %s\n", spec.name);
      return 1;
    }
    art::SheetEntry e;
    if (!MakeStrip(style->bold ? bold : regular, spec, *style, e)) return 1;
    entries.push_back(std::move(e));
  }
  FT_Done_Face(regular);
  FT_Done_Face(bold);
  FT_Done_FreeType(lib);
  return art::WriteSheet(argv[2], entries) ? 0 : 1;
}
