// Tests of AppGlyphString: shared styles, insertion order, measuring, copies and drawing positions.
#include "controls/app_glyph_string.h"

#include "framework/lum_control_test.h"

using Lum::POSITION;
using Lum::Gdi::Glyph::AppGlyphString;

namespace {

// Checks the glyph string through its public calls and, for drawing, through pixels read back from
// the screen. The skin supplies a red image of 4 by 6 and a blue one of 8 by 3, so widths, heights
// and colours tell them apart. Content is compared as plain text, with # standing for each image.
class AppGlyphStringTest : public LumControlTest {
 protected:
  AppGlyphStringTest() {
    m_skin = LumMakeTestSkin({{"red", 4, 6, LumSolid(0x0000FF)}, {"blue", 8, 3, LumSolid(0xFF0000)}});
  }
  static std::u16string Chars(AppGlyphString& s) {
    std::u16string out;
    for (POSITION p = s.GetHeadPosition(); p; p = s.GetNext(p))
      out += s.GetGlyphKind(p) == 0 ? s.GetCharAt(p) : u'#';
    return out;
  }
  AppFontStruct m_font{u"Arial", 12, 0, 400, false, false};
  std::unique_ptr<LumSkin> m_skin;
};

TEST_F(AppGlyphStringTest, StylesAreSharedAndFreedWithTheirLastGlyph) {
  AppGlyphString s;
  s.AddText(u"ab", 0, m_font);
  s.AddText(u"cd", 0, m_font);
  EXPECT_EQ(s.GetStyleCount(), 1);
  s.AddText(u"e", 0x0000FF, m_font);
  EXPECT_EQ(s.GetStyleCount(), 2);
  // Glyph 4 is e, the only user of the second style.
  s.Delete(4, 1);
  EXPECT_EQ(s.GetStyleCount(), 1);
  s.Delete(0, 4);
  EXPECT_EQ(s.GetStyleCount(), 0);
  EXPECT_EQ(s.GetLength(), 0);
  // Restyling a glyph moves it to the other style entry.
  s.AddText(u"xy", 0, m_font);
  s.SetCharStyle(s.GetHeadPosition(), 0x00FF00, m_font);
  EXPECT_EQ(s.GetStyleCount(), 2);
  // The first glyph returns to the style y still uses, and the one it leaves loses its last user.
  s.SetCharStyle(s.GetHeadPosition(), 0, m_font);
  EXPECT_EQ(s.GetStyleCount(), 1);
}

TEST_F(AppGlyphStringTest, InsertPrependAndCopies) {
  AppGlyphString s;
  s.AddText(u"ABC", 0, m_font);
  s.InsertTextAt(0, u"XY", 0, m_font);
  EXPECT_EQ(Chars(s), u"AXYBC");
  s.PrependText(u"12", 0, m_font);
  EXPECT_EQ(Chars(s), u"12AXYBC");
  // Index 6 is the last of seven glyphs, so inserting after it appends.
  s.InsertImageAt(6, m_skin->GetImage("red"), 0xFFFFFFFF, 100, 0, 0, 0, 0);
  EXPECT_EQ(Chars(s), u"12AXYBC#");
  AppGlyphString empty;
  empty.InsertTextAt(0, u"q", 0, m_font);
  EXPECT_EQ(Chars(empty), u"q");
  EXPECT_EQ(Chars(*s.Mid(2, 3)), u"AXY");
  EXPECT_EQ(Chars(*s.Mid(20, 3)), u"");
  EXPECT_EQ(Chars(*s.Left(100)), u"12AXYBC#");
  s.Assign(s);
  EXPECT_EQ(Chars(s), u"12AXYBC#");
  AppGlyphString copy;
  copy.Assign(s);
  EXPECT_EQ(Chars(copy), u"12AXYBC#");
  // All seven characters share one style in the copy, and the image needs none.
  EXPECT_EQ(copy.GetStyleCount(), 1);
}

TEST_F(AppGlyphStringTest, MeasureRangesAndMargins) {
  AppGlyphString s;
  s.AddImage(m_skin->GetImage("red"), 0xFFFFFFFF, 100, 2, 3, 1, 1);
  s.AddImage(m_skin->GetImage("blue"), 0xFFFFFFFF, 100, 0, 0, 0, 0);
  int w = -1, h = -1;
  s.Measure(0, 1, &w, &h);
  EXPECT_EQ(w, 4 + 5);
  EXPECT_EQ(h, 6 + 2);
  s.Measure(0, 10, &w, &h);
  EXPECT_EQ(w, 9 + 8);
  // The taller box wins: 6 + 2 for red against 3 for blue.
  EXPECT_EQ(h, 8);
  s.Measure(1, 0, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(AppGlyphStringTest, DrawFlagsPlaceTheLine) {
  struct Case {
    const char* id;
    int flags;
    int x;  // expected left of the first image
    int bottom;  // expected bottom row of the first image
  } cases[] = {
      {"left top", 0, 10, 15},
      {"right", 2, 100 - 12 - 1, 15},
      {"centre wins over right", 6, (10 + 100 - 12) / 2, 15},
      {"bottom", 0x20, 10, 49},
      {"vertical centre", 8, 10, (49 + 10 + 6 + 1) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // A white ground lets the checks below find the first image's edges: the pixels left of and
    // below its bottom-left corner must stay white.
    Painter()->FillRectAlpha(0, 0, 239, 319, 0xFFFFFF, 0xFFFFFF, 100);
    AppGlyphString s;
    s.AddImage(m_skin->GetImage("red"), 0xFFFFFFFF, 100, 0, 0, 0, 0);
    s.AddImage(m_skin->GetImage("blue"), 0xFFFFFFFF, 100, 0, 0, 0, 0);
    // The line is 4 + 8 = 12 wide and 6 high, so it fits and no alignment is refused for lack of
    // room.
    RECT rect{10, 10, 100, 49};
    s.Draw(Painter(), 0, 2, &rect, c.flags);
    EXPECT_EQ(PixelAt(c.x, c.bottom), 0x0000FFu);
    EXPECT_EQ(PixelAt(c.x, c.bottom + 1), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(c.x - 1, c.bottom), 0xFFFFFFu);
  }
}

TEST_F(AppGlyphStringTest, GlyphsThatDoNotFitAreLeftOut) {
  Painter()->FillRectAlpha(0, 0, 239, 319, 0xFFFFFF, 0xFFFFFF, 100);
  AppGlyphString s;
  for (int i = 0; i < 5; ++i)
    s.AddImage(m_skin->GetImage("blue"), 0xFFFFFFFF, 100, 0, 0, 0, 0);
  // Five images of 8 need 40 pixels and 30 are there, so right alignment is dropped; the baseline
  // is 0 + 3 - 1 = row 2.
  RECT rect{0, 0, 30, 20};
  s.Draw(Painter(), 0, 5, &rect, 2);  // too wide: drawn from the left
  EXPECT_EQ(PixelAt(0, 2), 0xFF0000u);
  EXPECT_EQ(PixelAt(16, 2), 0xFF0000u);
  EXPECT_EQ(PixelAt(24, 2), 0xFFFFFFu) << "the fourth glyph would reach the right edge";
}

}  // namespace
