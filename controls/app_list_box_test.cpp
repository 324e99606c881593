// Tests of AppListBox and its image variants: scrolling, selection, the cell under a tap, scroll buttons.
#include "controls/app_list_box.h"

#include "controls/app_image_list_box.h"
#include "controls/app_shape_image_list_box.h"
#include "framework/app_button.h"
#include "framework/lum_control_test.h"

namespace {

// A list box that records where it drew which key.
class RecordingList : public AppListBox {
 public:
  using AppListBox::AppListBox;
  void DrawItem(Lum::LumPainter*, const RECT* cell, const WCHAR* key, void*, bool selected, bool) override {
    drawn.push_back({*cell, key, selected});
  }
  struct Drawn {
    RECT cell;
    std::u16string key;
    bool selected;
  };
  std::vector<Drawn> drawn;
};

std::u16string ItemKey(int i) { return u"k" + std::u16string(1, static_cast<char16_t>(u'0' + i)); }

class AppListBoxTest : public LumControlTest {
 protected:
  // A list at (20, 30) with cells of 40 x 20: 2 columns and 2 rows (plus spare room).
  RecordingList* MakeList(int mode, int items, int width = 100, int height = 52) {
    auto* list = new RecordingList(4, 20, 30, width, height, mode, 40, 20, m_screen);
    for (int i = 0; i < items; ++i)
      list->AddItem(ItemKey(i).c_str(), nullptr);
    m_screen->AddComponent(1, list);
    return list;
  }
};

TEST_F(AppListBoxTest, ScrollingByRows) {
  RecordingList* list = MakeList(1, 10);
  Open();
  ASSERT_EQ(list->GetColumns(), 2);
  ASSERT_EQ(list->GetRows(), 2);
  EXPECT_TRUE(list->Scroll(1));
  EXPECT_EQ(list->GetTopIndex(), 2);
  for (int i = 0; i < 5; ++i)
    list->Scroll(1);
  EXPECT_EQ(list->GetTopIndex(), 6);
  EXPECT_TRUE(list->ScrollBack(5));
  EXPECT_EQ(list->GetTopIndex(), 0);
  EXPECT_FALSE(list->ScrollBack(1));
  EXPECT_FALSE(list->AddItem(ItemKey(3).c_str(), nullptr)) << "keys are unique";
  EXPECT_EQ(list->GetCount(), 10);
  // Removing an item before the top keeps the same items in view.
  list->Scroll(2);
  int top = list->GetTopIndex();
  list->RemoveItem(ItemKey(0).c_str());
  EXPECT_EQ(list->GetTopIndex(), top - 1);
}

// Every drawn cell, tapped in its middle, selects the item drawn there, with several columns and
// after the view moved to a current item.
TEST_F(AppListBoxTest, TheCellDrawnIsTheCellTapped) {
  struct Case {
    const char* id;
    int width, height;
    int current;  // item made current first, or -1
  } cases[] = {
      {"one column", 52, 52, -1},
      {"two columns", 100, 52, -1},
      {"three columns with spare room", 140, 75, -1},
      {"two columns after moving to item 7", 100, 52, 7},
      {"three columns after moving to item 8", 140, 52, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    m_screen->Close();
    delete m_screen;
    m_screen = new LumTestScreen(1, &m_log);
    RecordingList* list = MakeList(1, 10, c.width, c.height);
    Open();
    if (c.current >= 0)
      list->SetCurrentItem(ItemKey(c.current).c_str());
    list->drawn.clear();
    list->Draw(Painter());
    ASSERT_FALSE(list->drawn.empty());
    if (c.current >= 0) {
      bool shown = false;
      for (auto& d : list->drawn)
        shown |= d.key == ItemKey(c.current);
      EXPECT_TRUE(shown) << "the current item is scrolled into view";
      EXPECT_EQ(list->GetTopIndex() % list->GetColumns(), 0) << "the page starts at a row";
    }
    for (auto& d : list->drawn) {
      // The corners of the cell, a pixel inside.
      POINT corners[] = {{d.cell.left + 1, d.cell.top + 1}, {d.cell.right - 1, d.cell.top + 1},
                         {d.cell.left + 1, d.cell.bottom - 1}, {d.cell.right - 1, d.cell.bottom - 1}};
      for (POINT p : corners) {
        list->SetCurrentItem(nullptr);
        Tap(p.x, p.y);
        ASSERT_NE(list->GetSelectedText(), nullptr);
        EXPECT_EQ(std::u16string(list->GetSelectedText()), d.key) << p.x << "," << p.y;
      }
    }
  }
}

TEST_F(AppListBoxTest, SelectionModes) {
  RecordingList* multi = MakeList(2, 3);
  Open();
  multi->Draw(Painter());
  RECT first = multi->drawn.at(0).cell;
  RECT empty = first;
  empty.top += 20;
  empty.bottom += 20;
  empty.left += 40;
  empty.right += 40;  // cell (1, 1) holds no item
  Tap(first.left + 5, first.top + 5);
  EXPECT_TRUE(multi->IsItemSelected(ItemKey(0).c_str()));
  Tap(first.left + 5, first.top + 5);
  EXPECT_FALSE(multi->IsItemSelected(ItemKey(0).c_str()));
  Tap(empty.left + 5, empty.top + 5);
  EXPECT_EQ(Notes(4), (std::vector<int>{LUMN_CHANGED, LUMN_CHANGED, LUMN_CHANGED}));
  EXPECT_EQ(multi->GetSelectionCount(), 0);
  // Enter toggles the focused item.
  multi->SendMessage(WM_KEYUP, VK_RETURN, 0, nullptr);
  EXPECT_TRUE(multi->IsItemSelected(ItemKey(0).c_str()));
  multi->SetCurrentItem(u"nothing");
  EXPECT_EQ(std::u16string(multi->GetSelectedText()), u"nothing") << "an unknown key still becomes current";
}

TEST_F(AppListBoxTest, ScrollButtonsPage) {
  auto skin = LumMakeTestSkin({{"up", 10, 10, LumSolid(0x00FF00)}, {"upDown", 10, 10, LumSolid(0x008000)}});
  RecordingList* list = MakeList(1, 10, 100, 70);
  EXPECT_EQ(AppListBox::CreateScrollButton(list, true, 85, 55, skin.get(), "up", "upDown", nullptr), 3);
  EXPECT_EQ(AppListBox::CreateScrollButton(list, false, 85, 0, skin.get(), "up", "upDown", nullptr), 2);
  Open();
  Tap(20 + 88, 30 + 58);
  EXPECT_EQ(list->GetTopIndex(), 2);
  Tap(20 + 88, 30 + 3);
  EXPECT_EQ(list->GetTopIndex(), 0);
}

TEST_F(AppListBoxTest, ImageItemsAndTheFramedVariant) {
  auto skin = LumMakeTestSkin({{"pic", 20, 10, LumSolid(0x0000FF)}});
  auto* images = new AppShapeImageListBox(5, 0, 100, 100, 60, 2, 20, 10, m_screen);
  m_screen->AddComponent(1, images);
  Open();
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(images->AddImageItem(ItemKey(i).c_str(), u"", skin->GetImage("pic"), 10 + i, 0xFFFFFFFF));
  EXPECT_FALSE(images->AddImageItem(ItemKey(1).c_str(), u"", skin->GetImage("pic"), 0, 0xFFFFFFFF));
  EXPECT_EQ(images->GetItemValue(ItemKey(2).c_str()), 12);
  EXPECT_EQ(images->GetItemValue(u"none"), 0);
  // Cells of 30 x 20 start inside the frame (3) and the margins (3); taps use the same origin.
  Tap(0 + 6 + 30 + 15, 100 + 6 + 10);
  EXPECT_TRUE(images->IsItemSelected(ItemKey(1).c_str()));
  images->Draw(Painter());
  EXPECT_EQ(PixelAt(6 + 5 + 1, 106 + 5 + 1), 0x0000FFu) << "image centred in its cell";
  // Enter acts on the index the screen sets; without one it only notifies.
  m_log.clear();
  images->SendMessage(WM_KEYUP, VK_RETURN, 0, nullptr);
  images->m_currentIndex = 3;
  images->SendMessage(WM_KEYUP, VK_RETURN, 0, nullptr);
  EXPECT_TRUE(images->IsItemSelected(ItemKey(3).c_str()));
  EXPECT_EQ(Notes(5), (std::vector<int>{LUMN_CHANGED, LUMN_CHANGED}));
  images->DeleteItem(0);
  images->RemoveItem(ItemKey(1).c_str());
  images->RemoveItem(u"none");
  EXPECT_EQ(images->GetCount(), 2);
}

}  // namespace
