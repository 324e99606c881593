// Tests of the help screen: the document and its build number, chapters, the arrows, keys.
#include "app/wnd_help.h"

#include "app/help_box.h"
#include "app/k7_screen_test.h"
#include "controls/app_radio_button.h"

#include <memory>

namespace {

// Runs the help screen over the real main menu. Open creates the screen and must come before C,
// Viewer, PageText or the arrow helpers, which use m_screen without a test for null.
class WndHelpTest : public K7ScreenTest {
 public:
  void SetUp() override {
    K7ScreenTest::SetUp();
    ToMenu();
  }
  void TearDown() override {
    // The screen goes before the base class tears down, because its owner is the main menu of the
    // application set up there.
    m_screen.reset();
    K7ScreenTest::TearDown();
  }
  WndHelp* Open() {
    m_screen = std::make_unique<WndHelp>(App().GetMainMenu());
    m_screen->Open();
    // Forgets sounds made up to the opening, so a test counts just those of its own taps.
    Cues().clear();
    return m_screen.get();
  }
  LumComponent* C(int id) { return m_screen->GetComponent(id); }
  bool UpEnabled() { return !C(WndHelp::IDC_SCROLL_UP)->IsDisabled(); }
  bool DownEnabled() { return !C(WndHelp::IDC_SCROLL_DOWN)->IsDisabled(); }
  HelpBox::HelpBox* Viewer() { return m_screen->GetViewer(); }
  // Joins header and body ranges without separators, so a phrase split over several ranges or
  // lines can still be found by one search.
  std::u16string PageText() {
    std::u16string text;
    for (const auto& line : Viewer()->GetHeaderLines())
      for (const auto& range : line->ranges) text += range->text;
    for (const auto& line : Viewer()->GetBodyLines())
      for (const auto& range : line->ranges) text += range->text;
    return text;
  }

  std::unique_ptr<WndHelp> m_screen;
};

// Writes the low byte first, the order in which the resource stores its text: u'a' becomes 0x61,
// 0x00.
std::vector<uint8_t> Bytes(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

TEST_F(WndHelpTest, TheBuildNumberReplacesTheFirstPlaceholderOnly) {
  struct Case {
    const char* id;
    std::u16string document, version, expected;
    bool oddByte;
  } cases[] = {
      {"the placeholder", u"(Build /*b##*/)", u"32", u"(Build 32)", false},
      {"another version", u"(Build /*b##*/)", u"77", u"(Build 77)", false},
      {"only the first", u"/*b##*/ /*b##*/", u"5", u"5 /*b##*/", false},
      {"none", u"<Help/>", u"32", u"<Help/>", false},
      {"an odd size drops the last byte", u"ab", u"32", u"ab", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<uint8_t> bytes = Bytes(c.document);
    // The text "ab" is four bytes and this makes five. The half character at the end must vanish
    // and leave "ab".
    if (c.oddByte) bytes.push_back('x');
    EXPECT_EQ(WndHelp::PrepareDocument(bytes.data(), bytes.size(), c.version), c.expected);
  }
  // The input LoadDocument passes on when the resource is missing.
  EXPECT_EQ(WndHelp::PrepareDocument(nullptr, 0, u"32"), u"");
}

TEST_F(WndHelpTest, OpensAtChapterOneWithTheShippedBuild) {
  Open();
  EXPECT_EQ(Viewer()->GetPageCount(), WndHelp::kChapters);
  EXPECT_EQ(Viewer()->GetCurrentPage(), 0);
  // Proves that the placeholder in the first chapter and the version string in the resources meet:
  // the test fails if either changes alone.
  EXPECT_NE(PageText().find(u"(Build 32)"), std::u16string::npos);
  EXPECT_TRUE(static_cast<AppRadioButton*>(C(WndHelp::IDC_CHAPTER1))->IsChecked());
  EXPECT_FALSE(UpEnabled());
  // Compared with the viewer rather than with a fixed value, since the length of the chapter
  // decides it.
  EXPECT_EQ(DownEnabled(), Viewer()->CanScrollDown());
  Snapshot("help_chapter1");
}

TEST_F(WndHelpTest, ChaptersStartAtTheirTopAndTheArrowsFollowTheScroll) {
  Open();
  for (int chapter = 0; chapter < WndHelp::kChapters; ++chapter) {
    SCOPED_TRACE(chapter);
    Tap(C(WndHelp::IDC_CHAPTER1 + chapter));
    EXPECT_EQ(Viewer()->GetCurrentPage(), chapter);
    EXPECT_EQ(Viewer()->GetFirstVisibleLine(), 0);
    EXPECT_FALSE(UpEnabled());
    for (int i = 0; i < WndHelp::kChapters; ++i)
      EXPECT_EQ(static_cast<AppRadioButton*>(C(WndHelp::IDC_CHAPTER1 + i))->IsChecked(), i == chapter);
    if (!Viewer()->CanScrollDown()) {
      EXPECT_FALSE(DownEnabled());  // a chapter that fits
      continue;
    }
    EXPECT_TRUE(DownEnabled());
    // Counts the taps to the bottom, so that the same number can bring the page down again after
    // the return to the top.
    int steps = 0;
    // Ends when the arrow is disabled at the last position. One step must already enable the up
    // arrow.
    while (DownEnabled()) {
      Tap(C(WndHelp::IDC_SCROLL_DOWN));
      ++steps;
      EXPECT_TRUE(UpEnabled());
    }
    EXPECT_FALSE(Viewer()->CanScrollDown());
    if (chapter == 1) Snapshot("help_chapter2_scrolled");
    // The checked chapter's button again: back to its top.
    Tap(C(WndHelp::IDC_CHAPTER1 + chapter));
    EXPECT_EQ(Viewer()->GetFirstVisibleLine(), 0);
    EXPECT_FALSE(UpEnabled());
    for (int i = 0; i < steps; ++i) Tap(C(WndHelp::IDC_SCROLL_DOWN));
    while (UpEnabled()) Tap(C(WndHelp::IDC_SCROLL_UP));
    EXPECT_EQ(Viewer()->GetFirstVisibleLine(), 0);
    EXPECT_TRUE(DownEnabled());
  }
  // Opening the six chapters gives six clicks, so a higher count shows that further taps clicked
  // as well. The next check shows that no other sound was played.
  EXPECT_GT(Count(K7SoundCue::Click), WndHelp::kChapters);
  EXPECT_EQ(Count(K7SoundCue::Click), static_cast<int>(Cues().size()));
}

TEST_F(WndHelpTest, KeysWaitingAtTheOpeningAreDroppedAndTheLeftSoftKeyIsBack) {
  // Built here instead of through Open because the keys must be waiting in the queue before
  // RunModal opens the screen.
  WndHelp help(App().GetMainMenu());
  PostMessageW(Window(), WM_KEYDOWN, VK_F1, 0);
  PostMessageW(Window(), WM_KEYUP, VK_F1, 0);
  bool pressed = false;
  // Called while the modal loop runs. It returns 0 until the help screen is on top, then presses
  // the key a single time, guarded by the flag.
  App().driver = [&](int) {
    if (Top() != &help || pressed) return 0;
    pressed = true;  // the posted soft key did not end the screen
    Key(VK_F1);
    return 1;
  };
  EXPECT_EQ(help.RunModal(), 1);
  // Had the posted key closed the screen, the driver would not have found it on top and the flag
  // would still be false.
  EXPECT_TRUE(pressed);
}

TEST_F(WndHelpTest, AMissingDocumentGivesAnEmptyViewer) {
  Open();
  const std::u16string none = WndHelp::PrepareDocument(nullptr, 0, u"32");
  // Uses the same id and geometry as the screen's own viewer. Without pages it cannot scroll down,
  // the answer the constructor uses to keep the down arrow disabled.
  HelpBox::HelpBox box(11, 15, 38, 213, 255, 20, 47, 210, 254, nullptr, nullptr);
  box.LoadXml(none.data(), static_cast<int>(none.size()));
  EXPECT_EQ(box.GetPageCount(), 0);
  EXPECT_FALSE(box.CanScrollDown());
}

}  // namespace
