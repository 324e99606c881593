// Tests of AppRichTextListBox: parsed items, plain text given back, smiley table and font changes.
#include "controls/app_rich_text_list_box.h"

#include "controls/app_shape_rich_text_list_box.h"
#include "framework/lum_control_test.h"

namespace {

// Checks the list through its item records and through the text it gives back by key. The fixture
// builds the framed variant but holds it as the base type, and registers one code before any item
// is added, because parsing happens when an item's text is set. TextOf goes from index to
// generated key to plain text, so it also exercises the key lookup.
class AppRichTextListBoxTest : public LumControlTest {
 protected:
  AppRichTextListBoxTest() {
    m_skin = LumMakeTestSkin({{"smile", 10, 10, LumSolid(0x00FFFF)}, {"grin", 10, 10, LumSolid(0xFF00FF)}});
    // The line height of 14 makes rows of 17, the step used by the tap test.
    m_list = new AppShapeRichTextListBox(6, 0, 0, 200, 100, 1, 14, m_skin.get(), m_screen);
    m_list->AddSmiley(u":)", "smile");
    m_screen->AddComponent(1, m_list);
    Open();
  }
  std::u16string TextOf(int index) {
    WCHAR buffer[200];
    m_list->GetItemTextByKey(m_list->GetItemKey(index), buffer, 200);
    return buffer;
  }
  std::unique_ptr<LumSkin> m_skin;
  AppRichTextListBox* m_list;  // owned by the screen
};

TEST_F(AppRichTextListBoxTest, ItemsKeepTheirTextAndValue) {
  EXPECT_NE(m_list->AddItem(u"hi :) you", 0x0000FF, 7), 0);
  EXPECT_NE(m_list->AddItem(u"plain", 0, 8), 0);
  ASSERT_EQ(m_list->GetCount(), 2);
  EXPECT_NE(std::u16string(m_list->GetItemKey(0)), std::u16string(m_list->GetItemKey(1)));
  AppRichTextListBoxItem* item = m_list->GetItem(0);
  // Nine characters, of which the two of the code become one glyph, leave eight.
  EXPECT_EQ(item->GetLength(), 8) << "the code became one image glyph";
  EXPECT_EQ(TextOf(0), u"hi :) you");
  EXPECT_EQ(m_list->GetItemValue(m_list->GetItemKey(1)), 8);
  m_list->SetItemText(1, u":):)");
  EXPECT_EQ(m_list->GetItem(1)->GetLength(), 2);
  EXPECT_EQ(TextOf(1), u":):)");
  // A replaced image name applies to items parsed later; earlier ones keep their glyphs.
  m_list->AddSmiley(u":)", "grin");
  m_list->AddItem(u":)", 0, 0);
  EXPECT_EQ(m_list->GetItem(2)->GetImageAt(m_list->GetItem(2)->GetHeadPosition()), m_skin->GetImage("grin"));
  // Three steps from the head pass "h", "i" and the space and reach the image.
  EXPECT_EQ(m_list->GetItem(0)->GetImageAt(m_list->GetItem(0)->GetNext(m_list->GetItem(0)->GetNext(
                m_list->GetItem(0)->GetNext(m_list->GetItem(0)->GetHeadPosition())))),
            m_skin->GetImage("smile"));
  m_list->DeleteItem(0);
  m_list->RemoveItem(u"missing");
  // Of three items one went by index; removing an unknown key changes nothing.
  EXPECT_EQ(m_list->GetCount(), 2);
}

TEST_F(AppRichTextListBoxTest, PlainTextIsCutToTheBuffer) {
  m_list->AddItem(std::u16string(100, u'x').c_str(), 0, 0);
  WCHAR buffer[80];
  // 79 characters and the terminator fill the buffer; with room for all, the result below is 100 +
  // 1.
  EXPECT_EQ(m_list->GetItemTextByKey(m_list->GetItemKey(0), buffer, 80), 80);
  EXPECT_EQ(std::u16string(buffer), std::u16string(79, u'x'));
  WCHAR big[200];
  EXPECT_EQ(m_list->GetItemTextByKey(m_list->GetItemKey(0), big, 200), 101);
}

TEST_F(AppRichTextListBoxTest, FontChangeRestylesEveryItemInItsColour) {
  m_list->AddItem(u"ab", 0x0000FF, 0);
  m_list->AddItem(u"cd", 0x00FF00, 0);
  int before = 0, h = 0;
  m_list->GetItem(0)->Measure(0, 2, &before, &h);
  m_list->SetFont(u"Arial", 30, 0, 700, false, false);
  int after = 0;
  m_list->GetItem(0)->Measure(0, 2, &after, &h);
  EXPECT_GT(after, before);
  Lum::Gdi::Glyph::AppGlyphString* second = m_list->GetItem(1);
  auto* glyph = static_cast<Lum::Gdi::Glyph::AppGlyphChar*>(second->GetGlyphAt(second->GetHeadPosition()));
  EXPECT_EQ(glyph->GetStyle()->GetColor(), 0x00FF00u);
  EXPECT_EQ(glyph->GetStyle()->GetFontStruct().GetHeight(), 30);
  // One style is left because both characters moved to the new font and the old style did not stay
  // behind.
  EXPECT_EQ(second->GetStyleCount(), 1);
}

// The tap is at y = 31, which is 25 below the top of the first row; 25 / 17 gives index 1, the
// second item.
TEST_F(AppRichTextListBoxTest, TapSelectsTheRowDrawnThere) {
  m_list->AddItem(u"one", 0, 0);
  m_list->AddItem(u"two", 0, 0);
  // Rows of 17 start inside the frame (3) and the margins (3).
  Tap(20, 6 + 17 + 8);
  ASSERT_NE(m_list->GetSelectedText(), nullptr);
  EXPECT_EQ(std::u16string(m_list->GetSelectedText()), std::u16string(m_list->GetItemKey(1)));
  m_list->Draw(Painter());
}

}  // namespace
