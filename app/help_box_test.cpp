// Tests of the help viewer's layout, scrolling and drawing, with a fixed-width test font, and of the shipped help document.
#include "app/help_box.h"

#include "framework/lu_surface.h"
#include "framework/lum_font_buffer.h"
#include "framework/lum_painter.h"
#include "framework/lum_skin.h"
#include "framework/lum_test_skin.h"
#include "platform/resources.h"
#include "resources/embedded/embedded_resources.h"
#include "resources/font_table.h"
#include "resources/resource_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using HelpBox::ImageRange;
using HelpBox::Line;
using HelpBox::Range;
using HelpBox::TextFromBytes;
using HelpBox::TextRange;
using HelpView = HelpBox::HelpBox;

// Builds small help documents as strings, lays them out in a real help box and checks the result
// through the box's getters or the pixels it draws. The first fixture supplies a synthetic skin
// and two fixed-width fonts, so each expected position can be worked out by hand: a text of n
// glyphs in the 5-pixel font measures 5n + 1. The second fixture loads the embedded skin, fonts
// and help document and checks properties of the shipped text instead of exact positions. In both,
// the skin and fonts must be set before the document is loaded, because loading lays out the first
// page at once.
constexpr COLORREF kSeparator = 0x00FC00;
constexpr COLORREF kInk = 0x000000;
constexpr COLORREF kPaper = 0xFFFFFF;
constexpr int kGlyph = 5;    // every glyph of the test fonts is 5 pixels wide...
constexpr int kWideGlyph = 8;  // ...or 8 in the second font
// One less than 210 - 20, the text area's right and left given to the box, since the box keeps its
// text rectangle with inclusive edges.
constexpr int kWidth = 189;  // the help screen's text width
// Strip draws one glyph per character and the fonts are built from the same string, so both follow
// this order. Its 67 characters make the 5-pixel strip 67 * 6 = 402 columns wide. Documents in the
// tests that use these fonts should keep to these characters.
const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!? ";

// A strip of fixed-width glyphs, each followed by one separator column, 10 rows high; a glyph's
// ink is a stem and a bar whose row tells the characters apart.
LumTestImage Strip(const char* name, int glyph) {
  // The terminating null of the array is left out, as it has no glyph.
  const int n = static_cast<int>(sizeof kChars - 1);
  return {name, n * (glyph + 1), 10, [glyph](int x, int y) {
            const int column = x % (glyph + 1), index = x / (glyph + 1);
            if (column == glyph) return kSeparator;
            const bool stem = column == 1 && y > 1 && y < 9;
            // The bar's row repeats every seven characters, so 'a' (index 0) and 'h' (index 7)
            // have the same ink. Tests that compare pixels should not rely on telling such a pair
            // apart.
            const bool bar = column < glyph - 1 && y == 2 + index % 7;
            return stem || bar ? kInk : kPaper;
          }};
}

// The three attribute values are exactly those ParseElements demands; with another value the
// document is rejected and the box has no pages.
std::u16string Doc(const std::u16string& pages) {
  return u"<Help format=\"Quillonic help\" version=\"2.0\" encoding=\"unicode\">" + pages + u"</Help>";
}

std::u16string Text(const std::u16string& content, const std::u16string& attributes = u"") {
  return u"<Text faceName=\"Arial\" size=\"24\" " + attributes + u">" + content + u"</Text>";
}

std::u16string Repeat(const std::u16string& s, int n) {
  std::u16string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Owns the skin and the two fonts for the whole of a test. The boxes only borrow them, and as
// locals of the test bodies they are destroyed before the fixture is.
class HelpBoxTest : public ::testing::Test {
 protected:
  HelpBoxTest() {
    // The picture sizes are chosen against the text width of 189 and the 10-row glyphs: "pic" is
    // taller than a line of text, "wide" is wider than the line, and "w180" leaves 189 - 180 - 3 =
    // 6 pixels after the gap beside a left picture.
    m_skin = LumMakeTestSkin({Strip("font5", kGlyph), Strip("font8", kWideGlyph),
                              {"pic", 48, 28, LumSolid(0x0000FF), 0xFFFFFFFFu},
                              {"wide", 200, 12, LumSolid(0x00FF00), 0xFFFFFFFFu},
                              {"w180", 180, 12, LumSolid(0xFF0000), 0xFFFFFFFFu}});
    m_font5 = std::make_unique<LumFontBuffer>(m_skin->GetImage("font5"), kChars, kSeparator, kPaper);
    m_font8 = std::make_unique<LumFontBuffer>(m_skin->GetImage("font8"), kChars, kSeparator, kPaper);
  }
  // A box with the help screen's rectangles, the test skin and (unless told not to) the fonts.
  std::unique_ptr<HelpView> Box(const std::u16string& doc, bool skinFonts = true) {
    // The box is 15,38 to 213,255 and its text area 20,47 to 210,254. Ends are exclusive, so text
    // rows run from 47 to 253, which is 207 rows; the row numbers in the scrolling tests depend on
    // this.
    auto box = std::make_unique<HelpView>(11, 15, 38, 213, 255, 20, 47, 210, 254, nullptr, nullptr);
    box->SetSkin(m_skin.get(), nullptr);
    if (skinFonts) {
      box->AddFont(m_font5.get(), u"Arial_24");
      box->AddFont(m_font8.get(), u"Arial_32");
    }
    // Comes last because it lays out the first page with whatever skin and fonts the box has by
    // then.
    box->LoadXml(doc.data(), static_cast<int>(doc.size()));
    return box;
  }
  // Per body line, the x of each range, "|" between lines.
  static std::string Xs(const HelpView& box) {
    std::string out;
    for (const auto& line : box.GetBodyLines()) {
      if (!out.empty()) out += "|";
      for (size_t i = 0; i < line->ranges.size(); ++i) out += (i ? "," : "") + std::to_string(line->ranges[i]->x);
    }
    return out;
  }
  // Picture ranges are left out because their text is the name of a skin entry, not words of the
  // document.
  static std::vector<std::u16string> Texts(const HelpView& box) {
    std::vector<std::u16string> out;
    for (const auto& line : box.GetBodyLines())
      for (const auto& range : line->ranges)
        if (range->GetType() == 1) out.push_back(range->text);
    return out;
  }
  // Each call draws on a new surface filled with one grey value, so areas the box leaves untouched
  // are equal in all results and two results differ only where the drawing differs. The rows come
  // back top first, 240 * 3 bytes each.
  std::vector<uint8_t> Pixels(HelpView& box) {
    LumPainter painter(240, 320);
    painter.PushClip(nullptr, nullptr);
    LuSurface* s = painter.GetSurface();
    std::memset(s->data, 0x80, static_cast<size_t>(s->pitch) * s->height);
    box.Draw(&painter);
    painter.PopClip(nullptr);
    return std::vector<uint8_t>(s->data, s->data + static_cast<size_t>(s->pitch) * s->height);
  }

  std::unique_ptr<LumSkin> m_skin;
  std::unique_ptr<LumFontBuffer> m_font5;
  std::unique_ptr<LumFontBuffer> m_font8;
};

// Words are not split while they fit on a line of their own: 35 characters measure 176, below 189,
// and the eighth word goes to the next line. The space after the last word stays in the range's
// text and counts in its width.
TEST_F(HelpBoxTest, TextLinesEndBeforeTheWidth) {
  auto box = Box(Doc(u"<Page><Paragraph>" + Text(Repeat(u"abcd ", 60)) + u"</Paragraph></Page>"));
  ASSERT_GT(box->GetBodyLines().size(), 3u);
  for (const auto& line : box->GetBodyLines()) {
    const Range& last = *line->ranges.back();
    EXPECT_LT(last.x + last.width, kWidth);
    EXPECT_EQ(line->height, 10);
  }
  // Seven words of five characters measure 176 pixels (the measure adds one); eight would reach 201.
  EXPECT_EQ(box->GetBodyLines()[0]->ranges[0]->text, Repeat(u"abcd ", 7));
}

// The first line's text starts right at the picture's edge, 48, while later lines start at 48 + 3.
// With 141 pixels or fewer left, five words (126) fit a line, so 30 words make six lines. The
// picture is 28 rows high, so the last lines lie below it and are still indented: the indent lasts
// for the rest of the text, not for the picture's height.
TEST_F(HelpBoxTest, LeftImageIndentsTheLinesAfterIt) {
  auto box = Box(Doc(u"<Page><Paragraph><Img align=\"Left\">pic</Img>" + Text(Repeat(u"abcd ", 30)) +
                     u"</Paragraph></Page>"));
  const auto& lines = box->GetBodyLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0]->ranges[0]->GetType(), 2);
  EXPECT_EQ(lines[0]->ranges[0]->x, 0);
  EXPECT_EQ(lines[0]->ranges[1]->x, 48);
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i]->ranges[0]->x, 51);
  // The picture is taller than the text: the line keeps the text's height and the text its top.
  EXPECT_EQ(lines[0]->height, 10);
  // Index 0 is the picture's place among the line's ranges.
  EXPECT_EQ(lines[0]->imageIndex, 0);
  EXPECT_EQ(lines[0]->ranges[1]->y, lines[0]->ranges[0]->y);
  ASSERT_EQ(box->GetImages().size(), 1u);
}

// "ab" measures 11, so it starts at 0, (189 - 11) / 2 = 89 or 189 - 11 = 178. The reader turns an
// empty alignment into Left, but passes an unknown one such as "Middle" on, and the layout then
// leaves the text at 0.
TEST_F(HelpBoxTest, AlignmentMovesTextNotImages) {
  struct Case {
    const char* id;
    std::u16string align;
    int x;
  } cases[] = {{"left", u"Left", 0},      {"centre", u"Center", (kWidth - 11) / 2},
               {"right", u"Right", kWidth - 11}, {"unknown", u"Middle", 0},
               {"none", u"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto box = Box(Doc(u"<Page><Paragraph>" + Text(u"ab", u"align=\"" + c.align + u"\"") + u"</Paragraph></Page>"));
    ASSERT_EQ(box->GetBodyLines().size(), 1u);
    EXPECT_EQ(box->GetBodyLines()[0]->ranges[0]->x, c.x);
  }
  auto box = Box(Doc(u"<Page><Paragraph><Img align=\"Center\">pic</Img>" + Text(u"ab", u"align=\"Right\"") +
                     u"</Paragraph></Page>"));
  // The picture takes its place from its own tag, (189 - 48) / 2 = 70, and the text's Right moves
  // only the text, to 178, though both share one line.
  EXPECT_EQ(Xs(*box), std::to_string((kWidth - 48) / 2) + "," + std::to_string(kWidth - 11));
}

// 37 characters measure 186 and fit below 189; 38 measure 191 and do not. A word of 60 is
// therefore cut into 37 and 23. It never starts on a line that already holds "ab ", but the words
// after it continue on the line of its last piece, as in 23 characters followed by " cd".
TEST_F(HelpBoxTest, AWordWiderThanTheLineIsCutAloneOnItsLines) {
  const std::u16string word60 = Repeat(u"w", 60);
  struct Case {
    const char* id;
    std::u16string content;
    std::vector<std::u16string> pieces;
    std::string xs;
  } cases[] = {
      {"alone", word60, {Repeat(u"w", 37), Repeat(u"w", 23)}, "0|0"},
      {"after a short word", u"ab " + word60 + u" cd", {u"ab ", Repeat(u"w", 37), Repeat(u"w", 23) + u" cd"},
       "0|0|0"},
      {"exactly the most that fits", Repeat(u"w", 37), {Repeat(u"w", 37)}, "0"},
      {"one more than fits", Repeat(u"w", 38), {Repeat(u"w", 37), u"w"}, "0|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto box = Box(Doc(u"<Page><Paragraph>" + Text(c.content) + u"</Paragraph></Page>"));
    EXPECT_EQ(Texts(*box), c.pieces);
    EXPECT_EQ(Xs(*box), c.xs);
  }
}

// A centred picture does not indent the text. Twelve words of "ab " measure 181 and thirteen would
// reach 196, so the 20 words take two ranges even beside a picture of 200 pixels. A missing
// picture or an unknown picture alignment drops only the picture and keeps the text.
TEST_F(HelpBoxTest, PicturesThatLeaveNoRoomEndTheLayout) {
  struct Case {
    const char* id;
    std::u16string body;
    size_t textRanges;
    size_t images;
  } cases[] = {
      // The indent of a left picture wider than the line leaves no room: the text is not laid out,
      // and a line of pictures alone has no height, so nothing is shown.
      {"left, wider than the line", u"<Img align=\"Left\">wide</Img>" + Text(Repeat(u"ab ", 20)), 0, 0},
      {"right, wider than the line", u"<Img align=\"Right\">wide</Img>" + Text(Repeat(u"ab ", 20)), 0, 0},
      {"centre, wider than the line", u"<Img align=\"Center\">wide</Img>" + Text(Repeat(u"ab ", 20)), 2, 1},
      // A left picture leaving 6 pixels: one character a line, each placed although it does not fit.
      {"left, leaving less than a character", u"<Img align=\"Left\">w180</Img>" + Text(Repeat(u"ab ", 20)), 60, 1},
      {"a picture the skin lacks", u"<Img align=\"Left\">nothing</Img>" + Text(u"ab"), 1, 0},
      {"a picture with another alignment", u"<Img align=\"Top\">pic</Img>" + Text(u"ab"), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto box = Box(Doc(u"<Page><Paragraph>" + c.body + u"</Paragraph></Page>"));
    size_t texts = 0;
    for (const auto& line : box->GetBodyLines())
      for (const auto& range : line->ranges) texts += range->GetType() == 1;
    EXPECT_EQ(texts, c.textRanges);
    EXPECT_EQ(box->GetImages().size(), c.images);
    // The size is fixed by the surface; the point is that drawing runs to its end for each of
    // these layouts, also for one without lines.
    EXPECT_EQ(Pixels(*box).size(), 240u * 320 * 3);
  }
}

// "ab " with its space measures 16, and the next text starts there instead of on a new line.
TEST_F(HelpBoxTest, ConsecutiveTextsContinueOnTheLine) {
  auto box = Box(Doc(u"<Page><Paragraph>" + Text(u"ab ") + Text(u"cd", u"size=\"32\"") + u"</Paragraph></Page>"));
  EXPECT_EQ(Xs(*box), "0,16");
  // Ranges sit on the line's bottom: the 10-row texts of both fonts share one baseline.
  const auto& line = *box->GetBodyLines()[0];
  EXPECT_EQ(line.ranges[0]->y + line.ranges[0]->height, line.ranges[1]->y + line.ranges[1]->height);
}

// The key is built from face, size and style and must match a registered one exactly. Otherwise
// the first key in map order is taken, not the nearest: bold 32 asks for a key that is not there
// and gets Arial_24, although Arial_32 is registered.
TEST_F(HelpBoxTest, SkinFontsByKeyWithTheFirstKeyAsFallback) {
  struct Case {
    const char* id;
    std::u16string attributes;
    bool wide;
  } cases[] = {{"registered 24", u"faceName=\"Arial\" size=\"24\"", false},
               {"registered 32", u"faceName=\"Arial\" size=\"32\"", true},
               {"size 22 takes the first key, Arial_24", u"faceName=\"Arial\" size=\"22\"", false},
               {"bold 32 is not registered", u"faceName=\"Arial\" size=\"32\" bold=\"1\"", false},
               {"another face", u"faceName=\"Courier\" size=\"32\"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::u16string text = u"<Text " + c.attributes + u">ab</Text>";
    auto box = Box(Doc(u"<Page><Paragraph>" + text + u"</Paragraph></Page>"));
    const auto& range = static_cast<const TextRange&>(*box->GetBodyLines().at(0)->ranges.at(0));
    EXPECT_EQ(range.bitmapFont, c.wide ? m_font8.get() : m_font5.get());
  }
}

// Without AddFont the box creates a system font for each text element. Widths then depend on the
// machine's fonts, so the test checks bounds and not exact positions.
TEST_F(HelpBoxTest, SystemFontsWithoutRegisteredFonts) {
  auto box = Box(Doc(u"<Page><Paragraph>" + Text(Repeat(u"Some words of help text. ", 12), u"color=\"255\"") +
                     u"</Paragraph></Page>"),
                 false);
  ASSERT_GT(box->GetBodyLines().size(), 2u);
  for (const auto& line : box->GetBodyLines()) {
    const auto& range = static_cast<const TextRange&>(*line->ranges.back());
    EXPECT_NE(range.systemFont, nullptr);
    EXPECT_EQ(range.bitmapFont, nullptr);
    EXPECT_EQ(range.colour, 255);
    EXPECT_GT(line->height, 0);
    EXPECT_LT(range.x + range.width, kWidth);
  }
  std::vector<uint8_t> pixels = Pixels(*box);
  box->ShowPage(0, nullptr, false);  // the fonts of the first layout are freed with its lines
  // The second layout deletes the old fonts and creates new ones. Equal pixels show that the new
  // lines do not draw with a deleted handle.
  EXPECT_EQ(Pixels(*box), pixels);
}

// 30 lines of 10 rows under a 10-row header: the area of 207 rows shows 19 body lines whole.
std::u16string LongPage() {
  std::u16string body;
  // The letter changes from line to line, so a scrolled page differs in pixels from an unscrolled
  // one.
  for (int i = 0; i < 30; ++i) body += u"<Paragraph>" + Text(u"line " + std::u16string(1, char16_t(u'a' + i % 26))) +
                                       u"</Paragraph>";
  return u"<Page><Paragraph header=\"1\">" + Text(u"Title", u"size=\"32\"") + u"</Paragraph>" + body + u"</Page>";
}

TEST_F(HelpBoxTest, ScrollingMovesBodyLinesUnderAFixedHeader) {
  auto box = Box(Doc(LongPage()));
  EXPECT_EQ(box->GetHeaderHeight(), 10);
  EXPECT_FALSE(box->CanScrollUp());
  EXPECT_TRUE(box->CanScrollDown());
  EXPECT_EQ(box->GetLastVisibleLine(), 19);  // line 19 is the first that does not fit whole
  const std::vector<uint8_t> start = Pixels(*box);

  EXPECT_EQ(box->ScrollDown(nullptr, false), 1);
  EXPECT_EQ(box->ScrollDown(nullptr, false), 1);
  EXPECT_EQ(box->GetFirstVisibleLine(), 2);
  EXPECT_EQ(box->GetBodyOffset(), -20);
  const std::vector<uint8_t> scrolled = Pixels(*box);
  EXPECT_NE(scrolled, start);
  // The header's rows (47 to 56) are the same.
  const size_t headerBytes = 10 * 240 * 3, headerStart = 47 * 240 * 3;
  EXPECT_TRUE(std::equal(start.begin() + headerStart, start.begin() + headerStart + headerBytes,
                         scrolled.begin() + headerStart));

  EXPECT_EQ(box->ScrollUp(nullptr, false), 1);
  EXPECT_EQ(box->ScrollUp(nullptr, false), 1);
  EXPECT_EQ(box->ScrollUp(nullptr, false), 0);
  EXPECT_EQ(Pixels(*box), start);

  int steps = 0;
  while (box->ScrollDown(nullptr, false)) ++steps;
  EXPECT_EQ(steps, 10);
  EXPECT_FALSE(box->CanScrollDown());
  EXPECT_TRUE(box->CanScrollUp());
  EXPECT_EQ(box->GetLastVisibleLine(), 29);
}

TEST_F(HelpBoxTest, ALastLineCutByTheBottomCannotBeScrolledIntoView) {
  // 21 body lines: line 20 starts at row 247 and would end at 256, past the bottom row 253.
  std::u16string body;
  for (int i = 0; i < 21; ++i) body += u"<Paragraph>" + Text(u"x") + u"</Paragraph>";
  auto box = Box(Doc(u"<Page>" + body + u"</Page>"));
  ASSERT_EQ(box->GetBodyLines().size(), 21u);
  EXPECT_GT(box->GetBodyLines()[20]->top + 10, box->GetTextRect().bottom);
  // The cut line already counts as the last visible one, and being the page's last line it leaves
  // nothing to scroll to.
  EXPECT_EQ(box->GetLastVisibleLine(), 20);
  EXPECT_FALSE(box->CanScrollDown());
}

// The cases run in order on one box, and each result depends on those before it: a refused index
// returns the page that is current, so 7 gives 3 after page 3 was shown.
TEST_F(HelpBoxTest, PagesAreShownFromTheirTop) {
  std::u16string pages;
  for (int i = 0; i < 6; ++i) pages += LongPage();
  auto box = Box(Doc(pages));
  ASSERT_EQ(box->GetPageCount(), 6);
  box->ScrollDown(nullptr, false);
  struct Case {
    int page;
    int result;
  } cases[] = {{6, 0}, {-1, 0}, {3, 3}, {3, 3}, {7, 3}, {5, 5}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(box->ShowPage(c.page, nullptr, false), c.result);
  }
  // The box was scrolled before the cases, so this holds only because showing a page resets the
  // scroll position.
  EXPECT_EQ(box->GetFirstVisibleLine(), 0);
  EXPECT_EQ(box->GetBodyOffset(), 0);
}

// The three documents have no element at all, a valid root without pages, and a root whose
// attributes are refused before its page is read. ShowPage then returns the unchanged index 0,
// which does not mean that a page 0 exists.
TEST_F(HelpBoxTest, ADocumentWithoutPagesShowsNothing) {
  for (const std::u16string& doc : {std::u16string(u"nothing"), Doc(u""),
                                    std::u16string(u"<Help version=\"3\"><Page></Page></Help>")}) {
    auto box = Box(doc);
    EXPECT_EQ(box->GetPageCount(), 0);
    EXPECT_EQ(box->ScrollDown(nullptr, false), 0);
    EXPECT_EQ(box->ScrollUp(nullptr, false), 0);
    EXPECT_EQ(box->GetLastVisibleLine(), -1);
    EXPECT_EQ(box->ShowPage(0, nullptr, false), 0);
  }
  HelpView box(11, 15, 38, 213, 255, 20, 47, 210, 254, nullptr, nullptr);
  box.LoadXml(nullptr, 10);
  box.LoadXml(u"<Help/>", 0);
  EXPECT_EQ(box.GetPageCount(), 0);
}

// The shipped document, with the game's fonts from the main skin.
class ShippedHelpTest : public ::testing::Test {
 protected:
  // This work is in SetUp because the ASSERT macros return from the function they stand in, which
  // a constructor does not allow. A failure here also keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(res::HasEmbeddedResources());
    ASSERT_TRUE(m_skin.Load(nullptr, res::kSkinMain));
    // The outer loop goes over the names, so m_fonts has the order text, bold, title whatever the
    // order of the font table; the indices in the AddFont calls rely on it.
    for (const char* name : {"HelpText", "HelpTextBold", "HelpTitle"})
      for (const res::BitmapFontSpec& spec : res::kBitmapFonts)
        if (std::string(spec.name) == name) {
          COLORREF key = 0xFFFFFFFFu;
          m_skin.GetColor(spec.entry, &key);
          m_fonts.push_back(std::make_unique<LumFontBuffer>(m_skin.GetImage(spec.entry), spec.chars, spec.separator, key));
        }
    ASSERT_EQ(m_fonts.size(), 3u);
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(res::kHelpDocument), reinterpret_cast<LPCWSTR>(u"XML"));
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
    m_text = TextFromBytes(bytes, SizeofResource(nullptr, found));
    // The document carries a seven-character placeholder for the build number. It is replaced
    // before loading, and the first test looks for the result "(Build 32)" in the laid-out page.
    const size_t at = m_text.find(u"/*b##*/");
    ASSERT_NE(at, std::u16string::npos);
    m_text.replace(at, 7, u"32");
    m_box = std::make_unique<HelpView>(11, 15, 38, 213, 255, 20, 47, 210, 254, nullptr, nullptr);
    m_box->SetSkin(&m_skin, nullptr);
    // One font may serve several keys: italic text is drawn with the bold font, and the title font
    // stands for both the plain and the bold 32.
    m_box->AddFont(m_fonts[0].get(), u"Arial_24");
    m_box->AddFont(m_fonts[1].get(), u"Arial_24_B");
    m_box->AddFont(m_fonts[1].get(), u"Arial_24_I");
    m_box->AddFont(m_fonts[2].get(), u"Arial_32");
    m_box->AddFont(m_fonts[2].get(), u"Arial_32_B");
    m_box->LoadXml(m_text.data(), static_cast<int>(m_text.size()));
  }

  // Members are destroyed in reverse order, so the box goes first and the skin last. Keep this
  // order, since the box borrows the skin and the fonts.
  LumSkin m_skin;
  std::vector<std::unique_ptr<LumFontBuffer>> m_fonts;
  std::u16string m_text;
  std::unique_ptr<HelpView> m_box;
};

TEST_F(ShippedHelpTest, HasSixPagesAndTheBuildInTheFirst) {
  EXPECT_EQ(m_box->GetPageCount(), 6);
  std::u16string first;
  for (const auto& line : m_box->GetBodyLines())
    for (const auto& range : line->ranges) first += range->text;
  // The ranges are joined first because the layout may split the phrase over ranges or lines.
  EXPECT_NE(first.find(u"(Build 32)"), std::u16string::npos);
}

// The scroll rule leaves a last line that is cut by the bottom out of view for good, so every
// line that holds text must be seen whole at some scroll position.
TEST_F(ShippedHelpTest, EveryLineHoldingTextCanBeSeenWhole) {
  for (int page = 0; page < m_box->GetPageCount(); ++page) {
    SCOPED_TRACE(page);
    m_box->ShowPage(page, nullptr, false);
    const auto& lines = m_box->GetBodyLines();
    const int bottom = m_box->GetTextRect().bottom;
    std::vector<bool> seen(lines.size(), false);
    // Visits every scroll position from the page's top. It ends because ScrollDown returns 0 once
    // the last line is drawn. On a page without lines the last visible line is -1 and the inner
    // loop does nothing.
    for (;;) {
      const int last = m_box->GetLastVisibleLine();
      for (int i = m_box->GetFirstVisibleLine(); i >= 0 && i <= last; ++i) {
        const Line& line = *lines[static_cast<size_t>(i)];
        // The sum is one past the line's last row, while bottom is the last row itself, so a line
        // must end at least one row above it to count as seen.
        if (line.top + m_box->GetBodyOffset() + line.height <= bottom) seen[static_cast<size_t>(i)] = true;
      }
      if (!m_box->ScrollDown(nullptr, false)) break;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      // Lines that hold only pictures, or nothing, may stay cut.
      if (lines[i]->HasText()) {
        EXPECT_TRUE(seen[i]) << "line " << i << " of page " << page;
      }
    }
    for (const auto& line : lines) {
      for (const auto& range : line->ranges) {
        if (range->GetType() == 1) {
          // The bound is one more than in the test of left-aligned text, because right-aligned
          // text ends exactly at 189.
          EXPECT_LT(range->x + range->width, kWidth + 1);
        }
      }
    }
  }
}

}  // namespace
