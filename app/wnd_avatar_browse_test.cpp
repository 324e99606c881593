// Tests of the BROWSE screen over a generated documents folder: what is listed and in which order, the
// untrusted files, paging, marks across pages, SET, and the run from the settings screen.
#include "app/wnd_avatar_browse.h"

#include "app/avatar_test_pictures.h"
#include "app/k7_avatar_collector.h"
#include "app/k7_screen_test.h"
#include "app/wnd_options.h"
#include "controls/app_shape_image_list_box.h"
#include "framework/app_button.h"
#include "framework/app_text.h"
#include "framework/lu_surface.h"
#include "platform/files.h"
#include "platform/wide_string.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using B = WndAvatarBrowse;
using namespace avatar_test;

class WndAvatarBrowseTest : public K7ScreenTest {
 public:
  void SetUp() override {
    K7ScreenTest::SetUp();
    m_docs = std::string(std::getenv("BACKGAMMON_HOME")) + "/My Documents";
    fs::create_directories(m_docs);
    ToMenu();
  }
  void TearDown() override {
    if (m_screen) m_screen->Close();
    m_screen.reset();
    K7ScreenTest::TearDown();
  }
  std::string Docs(const std::string& rel) { return m_docs + "/" + rel; }
  // Opens the screen and lets the first paint start the scan.
  B* Open() {
    m_screen = std::make_unique<B>(App().GetMainMenu());
    m_screen->Open();
    Pump();
    Cues().clear();
    return m_screen.get();
  }
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (const auto& e : m_screen->GetEntries()) names.push_back(bg::ToUtf8(e->fullPath));
    return names;
  }
  AppShapeImageListBox* List() { return m_screen->GetControls().list; }
  // Taps the list's item i (0-based on the page).
  void TapItem(int i) {
    POINT at{0, 0};
    List()->GetScreenPos(&at);
    const int cols = List()->GetColumns();
    // Cells start inside the 3-pixel frame after the layout margins (7 top, 12 left).
    Tap(at.x + 3 + 12 + (i % cols) * List()->GetItemWidth() + List()->GetItemWidth() / 2,
        at.y + 3 + 7 + (i / cols) * List()->GetItemHeight() + List()->GetItemHeight() / 2);
  }
  // The avatar file holds one whole record per user picture, equal to the store's large pictures.
  void ExpectStoreFileIntact() {
    K7AvatarCollector* store = App().GetAvatars();
    std::ifstream in(Docs("BackgammonAvatar.storage"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size() % K7AvatarCollector::kRecordSize, 0u);
    ASSERT_EQ(bytes.size() / K7AvatarCollector::kRecordSize, static_cast<size_t>(store->GetCount() - 12));
    for (int i = 12; i < store->GetCount(); ++i) {
      LuSurface* large = store->GetLargeAvatar(i);
      EXPECT_EQ(std::memcmp(bytes.data() + (i - 12) * K7AvatarCollector::kRecordSize, large->GetData(),
                            K7AvatarCollector::kRecordSize),
                0)
          << i;
    }
  }

  std::string m_docs;
  std::unique_ptr<B> m_screen;
};

TEST_F(WndAvatarBrowseTest, TheScanListsUsablePicturesInFolderOrder) {
  Write(Docs("a.bmp"), Bmp(80, 60));
  Write(Docs("b.JPG"), Jpeg(100, 75));
  Write(Docs("c.Jpg"), Jpeg(100, 75));        // the name case does not match
  Write(Docs("d.png"), Bytes{0x89, 'P', 'N', 'G'});  // PNG names are not usable
  Write(Docs("e.jpg.txt"), Jpeg(50, 40));      // ".jpg" anywhere in the name
  Write(Docs("e2.jpg.txt"), Bytes(300, 'x'));  // and left out when it does not decode
  Write(Docs("empty.jpg"), {});
  {
    // 40 MB: not read at all (its header alone would decode).
    Bytes big = Bmp(4, 4);
    Write(Docs("huge.bmp"), big);
    fs::resize_file(Docs("huge.bmp"), 40u * 1024 * 1024);
  }
  Write(Docs("m800x600.jpg"), Jpeg(800, 600));
  Write(Docs("n801x600.jpg"), Jpeg(801, 600));
  Write(Docs("o600x800.jpg"), Jpeg(600, 800));
  Write(Docs("p1x1.bmp"), Bmp(1, 1));
  Write(Docs("p1x5.bmp"), Bmp(1, 5));
  Write(Docs("q100000x1.bmp"), Bmp(4, 1, 1, 100000, 1));
  fs::create_directories(Docs("sub/deeper"));
  Write(Docs("sub/deeper/g.bmp"), Bmp(30, 20));
  Write(Docs("sub/f.jpg"), Jpeg(64, 48));
  fs::create_directory_symlink("..", Docs("sub/loop"));  // a loop back to the documents folder
  {
    const Bytes jpeg = Jpeg(64, 48);
    Write(Docs("t_truncated.jpg"), Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2)));
  }
  Write(Docs("u_unreadable.jpg"), Jpeg(40, 30));
  fs::permissions(Docs("u_unreadable.jpg"), fs::perms::none);
  const bool unreadableOpens = access(Docs("u_unreadable.jpg").c_str(), R_OK) == 0;  // root reads anything
  Write(Docs("z.jpg"), Jpeg(40, 30));
  Write(Docs(".hidden.jpg"), Jpeg(40, 30));
  Write(Docs("\xd1\x84\xd0\xbe\xd1\x82\xd0\xbe.jpg"), Jpeg(40, 30));  // Cyrillic, outside code page 1252
  Write(Docs("\xe5\x86\x99\xe7\x9c\x9f.bmp"), Bmp(40, 30));            // CJK

  Open();
  std::vector<std::string> want = {"\\My Documents\\a.bmp",
                                   "\\My Documents\\b.JPG",
                                   "\\My Documents\\e.jpg.txt",
                                   "\\My Documents\\m800x600.jpg",
                                   "\\My Documents\\sub\\deeper\\g.bmp",
                                   "\\My Documents\\sub\\f.jpg"};
  if (unreadableOpens) want.push_back("\\My Documents\\u_unreadable.jpg");
  want.push_back("\\My Documents\\z.jpg");
  want.push_back("\\My Documents\\\xd1\x84\xd0\xbe\xd1\x82\xd0\xbe.jpg");
  want.push_back("\\My Documents\\\xe5\x86\x99\xe7\x9c\x9f.bmp");
  EXPECT_EQ(Listed(), want);
  EXPECT_EQ(m_screen->GetPageCount(), 1);
  EXPECT_EQ(List()->GetCount(), static_cast<int>(want.size()));
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NE(m_screen->GetMediumThumbnail(i), nullptr) << i;
  Snapshot("browse_tree");
  // The bad files change nothing for the good ones: the first is added and the store re-reads whole.
  TapItem(0);
  Tap(m_screen->GetControls().set);
  EXPECT_EQ(m_screen->GetResult(), 1);
  EXPECT_EQ(App().GetAvatars()->GetCount(), 13);
  ExpectStoreFileIntact();
  fs::permissions(Docs("u_unreadable.jpg"), fs::perms::owner_all);
}

TEST_F(WndAvatarBrowseTest, AnEmptyFolderOffersOnlyBack) {
  Open();
  EXPECT_TRUE(Listed().empty());
  const auto& c = m_screen->GetControls();
  for (AppButton* b : {c.set, c.first, c.previous, c.next, c.last}) EXPECT_TRUE(b->IsDisabled());
  EXPECT_TRUE(List()->IsDisabled());
  Snapshot("browse_empty");
  Key(VK_F1);  // SET is disabled: nothing
  EXPECT_EQ(m_screen->GetResult(), 0);
  Key(VK_F2);
  EXPECT_EQ(m_screen->GetResult(), 2);
  EXPECT_FALSE(fs::exists(Docs("BackgammonAvatar.storage.new")));
}

TEST_F(WndAvatarBrowseTest, PagesMarksAndSet) {
  // 16 pictures: a full page and one alone on page 2.
  for (int i = 0; i < 16; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "pic%02d.jpg", i);
    Write(Docs(name), Jpeg(160, 120, i + 1));
  }
  K7AvatarCollector* store = App().GetAvatars();
  const int before = store->GetCount();
  Open();
  const auto& c = m_screen->GetControls();
  EXPECT_EQ(m_screen->GetPageCount(), 2);
  EXPECT_EQ(c.pageLabel->GetText(), u"1/2");
  EXPECT_EQ(List()->GetCount(), 15);
  EXPECT_TRUE(c.first->IsDisabled());
  EXPECT_FALSE(c.next->IsDisabled());
  // Enter toggles the page's first picture; a tap marks the third.
  Key(VK_RETURN);
  TapItem(2);
  EXPECT_EQ(List()->GetSelectionCount(), 2);
  EXPECT_FALSE(c.set->IsDisabled());
  Pump();
  Snapshot("browse_page1_marked");
  Tap(c.next);
  EXPECT_EQ(c.pageLabel->GetText(), u"2/2");
  EXPECT_EQ(List()->GetCount(), 1);
  EXPECT_TRUE(c.next->IsDisabled());
  EXPECT_FALSE(c.previous->IsDisabled());
  TapItem(0);
  Pump();
  Snapshot("browse_page2_marked");
  // Back on page 1 the marks are still there.
  Tap(c.first);
  EXPECT_TRUE(List()->IsItemSelected(u"\\My Documents\\pic00.jpg"));
  EXPECT_TRUE(List()->IsItemSelected(u"\\My Documents\\pic02.jpg"));
  EXPECT_FALSE(List()->IsItemSelected(u"\\My Documents\\pic01.jpg"));
  // One save writes one record per user picture: a fault armed just past that never fires.
  bg::FailNthFileWrite(before - 12 + 3 + 1);
  Tap(c.set);
  EXPECT_FALSE(bg::FileWriteFaultFired()) << "the store was saved more than once";
  bg::FailNthFileWrite(0);
  EXPECT_EQ(m_screen->GetResult(), 1);
  ASSERT_EQ(store->GetCount(), before + 3);
  // Scan order, three sizes each; the large one is the scaled picture, the stored medium and small
  // copies start one pixel in and leave their last column and row black.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(store->GetLargeAvatar(before + k)->GetWidth(), 68);
    EXPECT_EQ(store->GetMediumAvatar(before + k)->GetWidth(), 40);
    EXPECT_EQ(store->GetSmallAvatar(before + k)->GetHeight(), 21);
    EXPECT_EQ(store->GetMediumAvatar(before + k)->GetPixel(39, 30), 0u);
  }
  EXPECT_EQ(store->GetLargeAvatar(before)->GetPixel(0, 0), m_screen->GetMediumThumbnail(0)->GetPixel(0, 0));
  EXPECT_NE(store->GetLargeAvatar(before + 1)->GetPixel(10, 10), store->GetLargeAvatar(before)->GetPixel(10, 10));
  ExpectStoreFileIntact();
}

TEST_F(WndAvatarBrowseTest, FromTheSettingsScreenTheStripSelectsTheLastAdded) {
  for (int i = 0; i < 3; ++i) Write(Docs("s" + std::to_string(i) + ".bmp"), Bmp(70, 52, i + 3));
  auto settings = std::make_unique<WndOptions>(App().GetMainMenu());
  settings->Open();
  Pump();
  int step = 0;
  App().driver = [&](int) {
    auto* browse = dynamic_cast<B*>(Top());
    if (browse == nullptr || browse->GetEntries().empty()) return 0;
    if (step == 0) {
      for (int i = 0; i < 2; ++i) {
        POINT at{0, 0};
        auto* list = browse->GetControls().list;
        list->GetScreenPos(&at);
        Tap(at.x + 3 + 12 + i * list->GetItemWidth() + 20, at.y + 3 + 7 + 15);
      }
      step = 1;
      Tap(browse->GetControls().set);
    }
    return 0;
  };
  Tap(settings->GetComponent(WndOptions::IDC_BROWSE));
  App().driver = nullptr;
  EXPECT_EQ(App().GetAvatars()->GetCount(), 14);
  EXPECT_EQ(settings->GetAvatarGroup()->GetSelectedIndex(), 13);
  EXPECT_FALSE(settings->GetComponent(WndOptions::IDC_REMOVE)->IsDisabled());
  Pump();
  Snapshot("settings_after_browse");
  ExpectStoreFileIntact();
  settings->Close();
}

}  // namespace
