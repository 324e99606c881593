// Tests of LumFontBuffer, LumFontCollection and AppFontStruct: strips cut at their separator columns.
#include "framework/lum_font_buffer.h"

#include "framework/app_font_struct.h"
#include "framework/lu_surface.h"
#include "framework/lum_font_collection.h"
#include "tools/skinpack/font_strip.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Builds small 24-bit strips in memory, cuts them into fonts and checks the glyph rectangles,
// widths and character conversion that result, then the naming rules of the collection and the
// comparison of AppFontStruct. MakeStrip takes its pixels from the skinpack code, while
// ColumnStrip spells out each column's colour, so a case can place its separators exactly. A font
// reads the strip while it is being constructed, so the strip has to be made first.
constexpr COLORREF kSeparator = RGB(255, 0, 255);
constexpr COLORREF kKey = RGB(0, 255, 0);
constexpr COLORREF kInk = RGB(0, 0, 0);

// A surface over strip pixels that it does not own.
struct Strip {
  explicit Strip(std::vector<uint8_t> bgr, int w, int h)
      : pixels(std::move(bgr)), surface(pixels.data(), LUMEM_HEAP, w, h, 3, 1) {}
  // Detaches the surface from the bytes before the members are destroyed; the vector alone frees
  // them.
  ~Strip() { surface.SetBits(nullptr); }
  // Must stay declared before the surface: members are initialised in declaration order, and the
  // surface is given pixels.data().
  std::vector<uint8_t> pixels;
  LuSurface surface;
};

std::unique_ptr<Strip> MakeStrip(const std::vector<int>& widths, int height = 5) {
  std::vector<skinpack::StripGlyph> glyphs;
  for (int w : widths) glyphs.push_back(skinpack::MakeBoxGlyph(w, height, kInk, kKey));
  skinpack::FontStrip strip = skinpack::MakeFontStrip(glyphs, height, kSeparator, kKey);
  return std::make_unique<Strip>(std::move(strip.bgr), strip.width, strip.height);
}

// A strip of raw column colours (one row repeated).
std::unique_ptr<Strip> ColumnStrip(const std::vector<COLORREF>& columns, int height = 2) {
  std::vector<uint8_t> bgr;
  for (int y = 0; y < height; ++y)
    for (COLORREF c : columns) {
      // Bytes go in as blue, green, red, and GetPixel has to turn them back into the COLORREF that
      // the separator test compares.
      bgr.push_back(GetBValue(c));
      bgr.push_back(GetGValue(c));
      bgr.push_back(GetRValue(c));
    }
  return std::make_unique<Strip>(std::move(bgr), static_cast<int>(columns.size()), height);
}

// Starts from -1 in each field, so a lookup that left the rectangle untouched would show as a
// mismatch.
RECT Glyph(const LumFont& font, WCHAR c) {
  RECT r{-1, -1, -1, -1};
  font.GetGlyphRect(c, &r);
  return r;
}

}  // namespace

TEST(LumFontBuffer, CutsAtSeparatorColumns) {
  const COLORREF S = kSeparator, K = kKey, I = kInk;
  struct Case {
    const char* name;
    std::vector<COLORREF> columns;
    const char* characters;
    std::vector<RECT> expected;  // in character order
  };
  // In the first case the separators are columns 2, 4 and 8, so 'a' is 0 to 2, the scan resumes at
  // 3, 'b' ends at 4 and 'c' is 5 to 8. Two separators in a row give an empty glyph between them,
  // and characters left over at the end get empty rectangles at the strip's width.
  const std::vector<Case> cases = {
      {"three glyphs", {I, I, S, I, S, I, I, I, S}, "abc", {{0, 0, 2, 2}, {3, 0, 4, 2}, {5, 0, 8, 2}}},
      {"no separator", {I, I, I}, "ab", {{0, 0, 3, 2}, {3, 0, 3, 2}}},
      {"adjacent separators", {I, S, S, I, S}, "abc", {{0, 0, 1, 2}, {2, 0, 2, 2}, {3, 0, 4, 2}}},
      {"more characters than glyphs", {I, S}, "abc", {{0, 0, 1, 2}, {2, 0, 2, 2}, {2, 0, 2, 2}}},
      {"key colour inside glyphs", {K, I, K, S, I, S}, "ab", {{0, 0, 3, 2}, {4, 0, 5, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto strip = ColumnStrip(c.columns);
    LumFontBuffer font(&strip->surface, c.characters, kSeparator, kKey);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const RECT r = Glyph(font, static_cast<WCHAR>(c.characters[i]));
      EXPECT_EQ(r.left, c.expected[i].left) << i;
      EXPECT_EQ(r.right, c.expected[i].right) << i;
      EXPECT_EQ(r.bottom, c.expected[i].bottom) << i;
      EXPECT_EQ(r.top, 0);
    }
  }
}

TEST(LumFontBuffer, SeparatorTestIgnoresTopByteAndDuplicatesKeepFirst) {
  auto strip = ColumnStrip({kInk, kSeparator, kInk, kInk, kSeparator});
  // Cuts two glyphs, 1 and 2 pixels wide, both for 'a'. The top byte set in the separator must not
  // prevent the cut, since the comparison masks it off.
  LumFontBuffer font(&strip->surface, "aa", kSeparator | 0xFF000000u, kSeparator);
  EXPECT_TRUE(font.IsSeparatorColor(kSeparator | 0x12000000u));
  EXPECT_EQ(Glyph(font, u'a').right, 1);  // the second 'a' does not replace the first
  EXPECT_EQ(font.GetKeyColor(), kSeparator);
}

TEST(LumFontBuffer, SpaceFallbackAndTextWidth) {
  auto strip = MakeStrip({3, 2, 4});
  LumFontBuffer font(&strip->surface, "ab ", kSeparator, kKey);
  int width = -1;
  EXPECT_TRUE(font.GetTextWidth(u"", &width));
  EXPECT_EQ(width, 0);
  EXPECT_TRUE(font.GetTextWidth(u"ab a", &width));
  EXPECT_EQ(width, 3 + 2 + 4 + 3);
  // 'z' has no glyph: it takes the space's rectangle.
  EXPECT_FALSE(font.HasGlyph(u'z'));
  // A null rectangle just asks whether the lookup would succeed.
  EXPECT_TRUE(font.GetGlyphRect(u'z', nullptr));
  EXPECT_TRUE(font.GetTextWidth(u"zz", &width));
  EXPECT_EQ(width, 8);

  // Without a space glyph a missing character fails, with the sum so far.
  auto strip2 = MakeStrip({3, 2});
  LumFontBuffer noSpace(&strip2->surface, "ab", kSeparator, kKey);
  // Stops at 'z' with 3 + 2 = 5; the 'a' after it is not added.
  EXPECT_FALSE(noSpace.GetTextWidth(u"abza", &width));
  EXPECT_EQ(width, 5);
  // Starts non-zero, so the zeros below prove that the failed lookup cleared it.
  RECT r{1, 1, 1, 1};
  EXPECT_FALSE(noSpace.GetGlyphRect(u'z', &r));
  EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
}

TEST(LumFontBuffer, CodePageCharacters) {
  auto strip = MakeStrip({1, 1});
  // The euro sign is byte 0x80 but U+20AC, so simply widening each byte would fail here.
  LumFontBuffer font(&strip->surface, "\xA9\x80", kSeparator, kKey);  // copyright sign, euro sign
  EXPECT_TRUE(font.HasGlyph(u'\u00A9'));
  EXPECT_TRUE(font.HasGlyph(u'\u20AC'));
}

TEST(LumFontCollection, NamesAreUnique) {
  auto strip = MakeStrip({1});
  LumFontCollection fonts;
  auto* first = new LumFontBuffer(&strip->surface, "a", kSeparator, kKey);
  auto* second = new LumFontBuffer(&strip->surface, "a", kSeparator, kKey);
  EXPECT_TRUE(fonts.AddBitmapFont("MM", first));
  EXPECT_FALSE(fonts.AddBitmapFont("MM", second));
  delete second;
  EXPECT_EQ(fonts.GetBitmapFont("MM"), first);
  // Names are compared with case.
  EXPECT_EQ(fonts.GetBitmapFont("mm"), nullptr);
  // Deletes the first font too; the destructor's own Release then finds an empty map.
  fonts.Release();
  EXPECT_EQ(fonts.GetBitmapFont("MM"), nullptr);
}

TEST(AppFontStruct, DefaultsAndComparison) {
  AppFontStruct plain;
  EXPECT_EQ(plain.GetHeight(), 12);
  EXPECT_EQ(plain.GetWeight(), 400);
  EXPECT_EQ(plain.GetFaceName()[0], 0);
  AppFontStruct arial(u"Arial", 14, 0, 700, false, false);
  AppFontStruct lower(u"arial", 14, 0, 700, false, false);
  EXPECT_TRUE(arial.IsDifferent(lower));
  lower.Assign(arial);
  EXPECT_TRUE(arial.IsEqual(lower));
  lower.SetItalic(true);
  EXPECT_TRUE(arial.IsDifferent(lower));
  // 36 characters go in and 31 remain, the most that a 32-unit face name can hold beside its
  // terminator.
  AppFontStruct longName(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", 1, 1, 1, false, false);
  EXPECT_EQ(std::u16string(longName.GetFaceName()).size(), 31u);
}
