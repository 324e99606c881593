// Tests of AppRichEdit: smiley parsing into images, caret placement after a smiley, limits and the pen.
#include "controls/app_rich_edit.h"

#include "framework/lum_control_test.h"

namespace {

// Drives the field through its setters and window messages, then checks the glyphs it holds, the
// text it gives back, the caret and the notifications. The fixture registers two codes on a
// two-image skin and opens the field focused, so typed text reaches it at once. Glyphs shows what
// is stored, with a parsed code as one image, while Text asks for the codes again; together they
// check the round trip. Caret and anchor values count glyphs, not characters.
class AppRichEditTest : public LumControlTest {
 protected:
  AppRichEditTest() {
    m_skin = LumMakeTestSkin({{"smile", 10, 10, LumSolid(0x00FFFF)}, {"sad", 10, 10, LumSolid(0xFF00FF)}});
    m_edit = new AppRichEdit(7, 10, 10, 200, 20, m_skin.get(), 0, m_screen);
    m_edit->AddSmile(u":)", "smile");
    m_edit->AddSmile(u":(", "sad");
    OpenFocused(m_edit);
  }
  void Type(std::u16string_view text) { TypeInto(m_edit, text); }
  // The glyphs as text, each image shown as [name].
  std::string Glyphs() {
    std::string out;
    Lum::Gdi::Glyph::AppGlyphString& glyphs = m_edit->GetGlyphs();
    for (Lum::POSITION p = glyphs.GetHeadPosition(); p; p = glyphs.GetNext(p)) {
      if (glyphs.GetGlyphKind(p) == 0)
        out += static_cast<char>(glyphs.GetCharAt(p));
      else
        out += glyphs.GetImageAt(p) == m_skin->GetImage("smile") ? "[smile]" : "[sad]";
    }
    return out;
  }
  std::u16string Text() {
    std::u16string text;
    m_edit->GetText(&text);
    return text;
  }
  std::unique_ptr<LumSkin> m_skin;
  AppRichEdit* m_edit;  // owned by the screen
};

TEST_F(AppRichEditTest, SetTextParsesCodesAndGivesThemBack) {
  m_edit->SetText(u"x:(y:)z");
  EXPECT_EQ(Glyphs(), "x[sad]y[smile]z");
  EXPECT_EQ(Text(), u"x:(y:)z");
  // Seven characters became five glyphs, since each two-character code shrank to one image, so the
  // caret at the end is 5.
  EXPECT_EQ(m_edit->GetCaret(), 5);
  EXPECT_EQ(m_edit->GetAnchor(), 5);
  m_edit->SetText(u"");
  EXPECT_EQ(m_edit->GetCaret(), 0);
  EXPECT_EQ(m_edit->GetFirstVisible(), 0);
  EXPECT_FALSE(m_edit->AddSmile(u":)", "sad")) << "a code is registered once";
}

TEST_F(AppRichEditTest, CaretAfterTypedSmiley) {
  struct Case {
    const char* id;
    std::u16string start;
    int leftMoves;  // caret moves left before typing
    std::u16string typed;
    std::string glyphs;
    int caret;
  } cases[] = {
      {"code completed at the end", u"ab", 0, u":)", "ab[smile]", 3},
      {"code completed in the middle", u"ab", 1, u":)", "a[smile]b", 2},
      {"code completed at the start", u"ab", 2, u":(", "[sad]ab", 1},
      {"typing after a smiley", u":)", 0, u"c", "[smile]c", 2},
      {"plain character inside", u"ac", 1, u"b", "abc", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    m_edit->SetText(c.start.c_str());
    // Each move crosses one glyph. In the second case the caret goes from 2 to 1; the colon takes
    // it to 2, and the bracket turns both characters into one image, which leaves it at 2.
    for (int i = 0; i < c.leftMoves; ++i)
      m_edit->SendMessage(WM_KEYDOWN, VK_LEFT, 0, nullptr);
    // Cleared after the moves so that the count below covers the typed characters alone: one
    // notification each, even for the one that completes a code.
    m_log.clear();
    Type(c.typed);
    EXPECT_EQ(Glyphs(), c.glyphs);
    EXPECT_EQ(m_edit->GetCaret(), c.caret);
    EXPECT_EQ(m_edit->GetAnchor(), c.caret);
    EXPECT_EQ(Notes(7).size(), c.typed.size());
  }
}

TEST_F(AppRichEditTest, SmileyWithoutImageStaysText) {
  EXPECT_TRUE(m_edit->AddSmile(u";)", "wink"));  // not in the skin
  m_edit->SetText(u"a;)b");
  EXPECT_EQ(Glyphs(), "a;)b");
  EXPECT_EQ(Text(), u"a;)b");
  m_edit->Draw(Painter());  // nothing drawn through a missing image
}

TEST_F(AppRichEditTest, MaximumAllowsOneMoreAndBackspaceAtZeroNotifies) {
  m_edit->SetMaxLength(19);
  Type(std::u16string(25, u'a'));
  // A character is taken while the count is at most 19, so the 20th still goes in and the last
  // five are refused.
  EXPECT_EQ(m_edit->GetLength(), 20);
  m_edit->SetText(u"");
  m_log.clear();
  Type(u"\b");
  EXPECT_EQ(Notes(7), std::vector<int>{LUMN_CHANGED});
}

TEST_F(AppRichEditTest, DragEitherWaySelectsTheSameRange) {
  m_edit->SetText(u"abcdefgh");
  int w2 = 0, w6 = 0, h = 0;
  m_edit->GetGlyphs().Measure(0, 2, &w2, &h);
  m_edit->GetGlyphs().Measure(0, 6, &w6, &h);
  // Text begins at the field's x of 10 plus the left margin of 1.
  int x2 = 10 + 1 + w2;
  int x6 = 10 + 1 + w6;
  Down(x2, 15);
  Move(x6, 15);
  Up(x6, 15);
  EXPECT_EQ(m_edit->GetAnchor(), 2);
  EXPECT_EQ(m_edit->GetCaret(), 6);
  Down(x6, 15);
  Move(x2, 15);
  Up(x2, 15);
  // The backward drag ends with anchor and caret in ascending order, just as the forward one did.
  EXPECT_EQ(m_edit->GetAnchor(), 2);
  EXPECT_EQ(m_edit->GetCaret(), 6);
  EXPECT_EQ(Notes(7), (std::vector<int>{LUMN_CLICKED, LUMN_CLICKED}));
  m_edit->Draw(Painter());
  Type(u"\b");
  EXPECT_EQ(Text(), u"abgh");
}

TEST_F(AppRichEditTest, DisabledIgnoresInputButTakesFocusMessages) {
  m_edit->SetText(u"ab");
  m_edit->SetDisabled(true);
  Type(u"c");
  EXPECT_EQ(Text(), u"ab");
  int handled = 0;
  m_edit->SendMessage(WM_LUM_KILLFOCUS, 0, 0, &handled);
  EXPECT_EQ(handled, 1);
  EXPECT_FALSE(m_edit->HasFocus());
}

}  // namespace
