// Tests of AppEdit and AppShapeEdit: typing, caret and selection, scrolling, password display.
#include "controls/app_edit.h"

#include "controls/app_shape_edit.h"
#include "framework/lum_control_test.h"

namespace {

// Runs a real edit on a screen and checks it from outside: characters, pen gestures, key messages
// and waits go in, and the text, caret, selection, notifications and pixels are read back. The
// fixture's edit stands at (10, 10) with style 0 and has the focus before the test body starts.
// Tests that need another style or class add a second control to the same screen and message it
// directly.
class AppEditTest : public LumControlTest {
 protected:
  AppEditTest() {
    m_edit = new AppEdit(7, 10, 10, 100, 20, 0, m_screen);
    OpenFocused(m_edit);
  }
  void Type(std::u16string_view text) { TypeInto(m_edit, text); }
  // Screen x of the boundary after n characters of the shown text.
  int BoundaryX(const std::u16string& text, int n) {
    int w = 0, h = 0;
    // With n at 0 the width stays 0 and the result is 10, the edit's left edge; its left margin is
    // 0 by default.
    if (n > 0)
      Lum::LumPainter::GetTextExtent(nullptr, text.c_str(), n, &w, &h);
    return 10 + w;
  }
  AppEdit* m_edit;  // owned by the screen
};

TEST_F(AppEditTest, TypingTable) {
  struct Case {
    const char* id;
    int maxLength;
    std::u16string start;
    std::u16string typed;
    std::u16string text;
    int caret;
    int changes;
  } cases[] = {
      {"insert at the end", 256, u"ab", u"c", u"abc", 3, 1},
      {"full field refuses", 3, u"abc", u"d", u"abc", 3, 0},
      {"one more fits", 4, u"abc", u"d", u"abcd", 4, 1},
      {"backspace", 256, u"abc", u"\b", u"ab", 2, 1},
      {"backspace at 0 still notifies", 256, u"", u"\b", u"", 0, 1},
      {"caret left then delete", 256, u"abc", u"\x1F\x7F", u"ab", 2, 1},
      {"caret left twice then insert", 256, u"abc", u"\x1F\x1Fx", u"axbc", 2, 1},
      {"caret right at the end stays", 256, u"ab", u"\x1E", u"ab", 2, 0},
      {"tab, return and escape are ignored", 256, u"a", u"\t\r\x1B", u"a", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // SetText cuts to the maximum in force, so the row's limit goes in first; the one edit serves
    // every row.
    m_edit->SetMaxLength(c.maxLength);
    m_edit->SetText(c.start.c_str());
    // Drops what earlier rows logged, so that the count below covers this row's typing alone.
    m_log.clear();
    Type(c.typed);
    EXPECT_EQ(std::u16string(m_edit->GetText()), c.text);
    EXPECT_EQ(m_edit->GetCaret(), c.caret);
    EXPECT_EQ(m_edit->GetSelectionStart(), c.caret);
    // The parentheses build c.changes copies of LUMN_CHANGED: a row with 0 demands an empty log,
    // and a notification of another kind fails too.
    EXPECT_EQ(Notes(7), std::vector<int>(c.changes, LUMN_CHANGED));
  }
}

TEST_F(AppEditTest, PenSelectsInEitherDirectionAndFocusLossCollapses) {
  std::u16string text = u"abcdef";
  m_edit->SetText(text.c_str());
  // Pointing into a character puts the index after it.
  int x1 = BoundaryX(text, 1);
  int x4 = BoundaryX(text, 4);
  // Dragging from 4 back to 1 leaves the caret left of its anchor; the pen-up swaps them to start
  // 1, caret 4.
  Down(x4, 15);
  Move(x1, 15);
  Up(x1, 15);
  EXPECT_EQ(m_edit->GetSelectionStart(), 1);
  EXPECT_EQ(m_edit->GetCaret(), 4);
  EXPECT_EQ(Notes(7), std::vector<int>{LUMN_CLICKED});
  // Typing replaces the selection.
  Type(u"X");
  EXPECT_EQ(std::u16string(m_edit->GetText()), u"aXef");
  // x4 was measured on the old text, which does not matter: only the collapse is checked, not
  // where the caret lands.
  Down(x1, 15);
  Up(x4, 15);
  m_edit->SendMessage(WM_LUM_KILLFOCUS, 0, 0, nullptr);
  EXPECT_EQ(m_edit->GetCaret(), m_edit->GetSelectionStart());
  EXPECT_FALSE(m_edit->IsEditing());
}

TEST_F(AppEditTest, PasswordDisplay) {
  auto* password = new AppEdit(8, 10, 40, 100, 20, AppEdit::kPasswordStyle, m_screen);
  m_screen->AddComponent(1, password);
  password->SetText(u"abc");
  // SetText put the caret at 3; one step left leaves b as the character before it, the one shown
  // while pending.
  password->SendMessage(WM_KEYDOWN, VK_LEFT, 0, nullptr);
  ASSERT_EQ(password->GetCaret(), 2);
  std::u16string shown;
  password->GetDisplayText(&shown);
  EXPECT_EQ(shown, u"***");
  password->SendMessage(WM_LUM_PENDINGCHAR, 0, 0, nullptr);
  password->GetDisplayText(&shown);
  EXPECT_EQ(shown, u"*b*");
  password->SendMessage(WM_LUM_PENDINGCHAR, 1, 0, nullptr);
  password->GetDisplayText(&shown);
  EXPECT_EQ(shown, u"***");
  EXPECT_EQ(std::u16string(password->GetText()), u"abc");
}

TEST_F(AppEditTest, CaretKeysScrollByFive) {
  std::u16string text(60, u'W');
  m_edit->SetText(text.c_str());
  int first = m_edit->GetFirstVisible();
  EXPECT_GT(first, 0) << "the end of a long text is in view";
  for (int i = 0; i < 60; ++i)
    m_edit->SendMessage(WM_KEYDOWN, VK_LEFT, 0, nullptr);
  EXPECT_EQ(m_edit->GetCaret(), 0);
  EXPECT_EQ(m_edit->GetFirstVisible(), 0);
  int lastFirst = 0;
  for (int i = 0; i < 60; ++i) {
    m_edit->SendMessage(WM_KEYDOWN, VK_RIGHT, 0, nullptr);
    int now = m_edit->GetFirstVisible();
    EXPECT_TRUE(now == lastFirst || now == lastFirst + 5) << "scrolls by 5 at once";
    lastFirst = now;
  }
  EXPECT_GT(lastFirst, 0);
}

TEST_F(AppEditTest, BlinkingCaretStopsWithTheFocus) {
  m_edit->SetText(u"ab");
  Wait(400);
  EXPECT_TRUE(m_edit->IsCaretVisible());
  Wait(400);
  EXPECT_FALSE(m_edit->IsCaretVisible());
  m_edit->SendMessage(WM_LUM_KILLFOCUS, 0, 0, nullptr);
  // Three blink periods: a timer still running would toggle the hidden caret three times and leave
  // it visible.
  Wait(1200);
  EXPECT_FALSE(m_edit->IsCaretVisible());
}

// The shape edit draws at most 99 characters, but its caret is placed by the whole text.
TEST_F(AppEditTest, ShapeEditCaretFollowsTheWholeText) {
  auto* shape = new AppShapeEdit(9, 0, 100, 240, 24, 0, m_screen);
  m_screen->AddComponent(1, shape);
  std::u16string text(120, u'i');
  shape->SetText(text.c_str());
  shape->SendMessage(WM_LUM_SETFOCUS, 0, 0, nullptr);
  Wait(400);  // the caret shows
  ASSERT_TRUE(shape->IsCaretVisible());
  shape->Draw(Painter());
  int first = shape->GetFirstVisible();
  int w = 0, h = 0;
  // Measures from the first visible character to the end of all 120, without the limit of 99 that
  // applies to drawing.
  Lum::LumPainter::GetTextExtent(nullptr, text.c_str() + first, 120 - first, &w, &h);
  int caretX = 0 + w;  // text area left: control x 0 + left margin 0
  EXPECT_EQ(PixelAt(caretX, 110), 0u) << "caret line at the end of the whole text";
  EXPECT_LE(caretX, 239);
}

}  // namespace
