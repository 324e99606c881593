// Tests of the avatar strip on a stand-in owner: scrolling both ways, frame taps, keys, pictures added and removed.
#include "app/wnd_avatar_group.h"

#include "app/k7_avatar_collector.h"
#include "app/k7_screen_test.h"
#include "app/shell_ui.h"
#include "framework/app_image.h"
#include "framework/lu_surface.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using G = WndAvatarGroup;

// The strip's owner: records what the strip asks of it.
class FakeOwner : public WndCompositor, public IAvatarGroupOwner {
 public:
  // Passes no parent and a 240 by 320 area, so the strip's own parent, this owner, is the top of
  // the tree.
  FakeOwner() : WndCompositor(1, 0, 0, 240, 320, nullptr) {}
  // Appends rather than overwrites, so a test can tell "no call at all" (an empty list) from a
  // call that passed 0.
  void SetRemoveDisabled(int disabled) override { calls.push_back(disabled); }
  std::vector<int> calls;
};

// A 24-bit surface of the size filled with one byte value.
LuSurface* Filled(int w, int h, BYTE value) {
  // 3 is the number of bytes per pixel. Filling the whole buffer with one value gives each added
  // picture its own grey and also covers any row padding counted in size.
  auto* s = new LuSurface;
  s->Create(w, h, 3, 0, false);
  std::memset(s->GetData(), value, static_cast<size_t>(s->size));
  return s;
}

class WndAvatarGroupTest : public K7ScreenTest {
 public:
  void SetUp() override {
    K7ScreenTest::SetUp();
    ToMenu();
  }
  void TearDown() override {
    // The owner is closed and destroyed before the base class tears down the application it was
    // opened in. The null check covers a test that has already released it.
    if (m_owner) m_owner->Close();
    m_owner.reset();
    K7ScreenTest::TearDown();
  }
  K7AvatarCollector& Store() { return *App().GetAvatars(); }
  void AddUserPicture(BYTE value) {
    // One picture is three surfaces, one per size, and each goes in with its own call. All three
    // are needed: the frames look up the medium and small ones by index, and the removal case
    // compares the large one.
    Store().AddLarge(Filled(68, 50, value));
    Store().AddMedium(Filled(40, 31, value));
    Store().AddSmall(Filled(27, 21, value));
  }
  // The strip built as the settings screen builds it, over `selected`, on an open owner.
  G* Build(int selected) {
    // The strip's constructor reads the selection from the options, so the index has to be stored
    // before the strip is created.
    App().GetOptions()->SetAvatarIndex(selected);
    m_owner = std::make_unique<FakeOwner>();
    LumSkin* skin = ShellUi::MainSkin();
    const POINT at = ShellUi::Position(skin, "wndOptionAvatarBox");
    const SIZE size = ShellUi::ImageSize(skin, "wndOptionAvatarBox");
    // The rectangle is inclusive, hence the minus one: a box 100 wide at x = 10 ends at 109. The
    // owner is passed as the parent because the strip finds its IAvatarGroupOwner by casting that
    // pointer.
    auto* strip = new G(4, RECT{at.x, at.y, at.x + size.cx - 1, at.y + size.cy - 1}, nullptr, m_owner.get());
    strip->SetBackground(skin, "wndOptionAvatarBox", ShellUi::Colour(skin, "wndOptionAvatarBox"));
    const COLORREF key = ShellUi::Colour(skin, "wndOptionAvatarLeft");
    strip->AddScrollButton(skin, "wndOptionAvatarLeft", "wndOptionAvatarLeft", "wndOptionAvatarLeftActive", key, true);
    strip->AddScrollButton(skin, "wndOptionAvatarRight", "wndOptionAvatarRight", "wndOptionAvatarRightActive", key,
                           false);
    // Setting the index does not rebuild anything, so it comes before SetFramePositions, which
    // builds the frames around the selection.
    strip->SetSelectedIndex(selected);
    POINT p[5];
    const char* const entries[5] = {"wndOptionAvatarFrame1", "wndOptionAvatarFrame2", "wndOptionAvatarFrame3",
                                    "wndOptionAvatarFrame4", "wndOptionAvatarFrame5"};
    for (int k = 0; k < 5; ++k) p[k] = ShellUi::Position(skin, entries[k]);
    strip->SetFramePositions(p[0], p[1], p[2], p[3], p[4]);
    m_owner->AddComponent(4, strip);
    m_owner->Open();
    Pump();
    // Dropping the sounds of building and opening leaves only those of the tested action, so
    // wantClicks can be an exact count.
    Cues().clear();
    m_strip = strip;
    return strip;
  }
  // Every frame shows the store's picture of (first + k - 1) mod count.
  void ExpectFrames() {
    const int count = Store().GetCount();
    for (int k = 0; k < 5; ++k) {
      // The second modulo brings a negative remainder back into range: with 12 pictures a first
      // index of -2 gives 10, and one of 18 gives 6.
      const int index = ((m_strip->GetFirstIndex() + k) % count + count) % count;
      auto* image = static_cast<AppImage*>(m_strip->FindChild(G::IDC_FRAME1 + k));
      // The assertion leaves only this helper on failure; the calling test carries on.
      ASSERT_NE(image, nullptr);
      // Compares surface pointers, not pixels: a frame has to show the store's own surface, medium
      // for the centre (k == 2) and small for the others.
      EXPECT_EQ(image->GetImage(), k == 2 ? Store().GetMediumAvatar(index) : Store().GetSmallAvatar(index)) << k;
    }
  }

  std::unique_ptr<FakeOwner> m_owner;
  G* m_strip = nullptr;
};

// Zone1 to Zone5 must stay consecutive and in this order, since the test computes the tap zone's
// control id from their distance to Zone1.
enum class Act { TapLeft, TapRight, KeyLeft, KeyRight, Zone1, Zone2, Zone3, Zone4, Zone5, Add3, Remove };

// Each case starts from the twelve built-in pictures, indices 0 to 11, with the user pictures
// following from 12. The expected first index is the expected selection minus two, wrapped by the
// count: selection 1 of 12 gives 11, selection 0 gives 10.
TEST_F(WndAvatarGroupTest, ScrollTapAddAndRemove) {
  struct Case {
    const char* id;
    int userPictures;
    int selected;
    Act act;
    int wantSelected, wantFirst, wantCount;
    int wantClicks;
    // The owner's list is not cleared after Build, so -1 also demands that building and opening
    // the strip made no call.
    int wantLastCall;  // the owner's last SetRemoveDisabled, -1 none
  } cases[] = {
      {"scroll left from 0 wraps to the last", 0, 0, Act::TapLeft, 11, 9, 12, 1, 1},
      {"scroll right from the last wraps to 0", 0, 11, Act::TapRight, 0, 10, 12, 1, 1},
      {"left key", 0, 5, Act::KeyLeft, 4, 2, 12, 1, 1},
      {"right key onto a user picture enables REMOVE", 1, 11, Act::KeyRight, 12, 10, 13, 1, 0},
      {"tap on frame 1 moves two back", 0, 5, Act::Zone1, 3, 1, 12, 1, 1},
      {"tap on frame 2 moves one back", 0, 5, Act::Zone2, 4, 2, 12, 1, 1},
      {"tap on the centre plays nothing", 0, 5, Act::Zone3, 5, 3, 12, 0, 1},
      {"tap on frame 4 moves one on", 0, 5, Act::Zone4, 6, 4, 12, 1, 1},
      {"tap on frame 5 moves two on, wrapping", 0, 11, Act::Zone5, 1, 11, 12, 1, 1},
      {"three added at once select the last", 0, 4, Act::Add3, 14, 12, 15, 0, 0},
      {"removing the only user picture", 1, 12, Act::Remove, 11, 9, 12, 0, 1},
      {"removing from the middle selects the one before", 3, 13, Act::Remove, 12, 10, 14, 0, -1},
      {"a built-in is not removed", 1, 3, Act::Remove, 3, 1, 13, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    while (Store().GetCount() > 12) Store().RemoveAvatar(12);
    // The loop above removes index 12 until twelve pictures are left, because the store is shared
    // by all cases of this test. The new pictures then take indices 12, 13 and so on.
    for (int i = 0; i < c.userPictures; ++i) AddUserPicture(static_cast<BYTE>(40 + i));
    // Fetched before the action, while it is still the last picture. With three user pictures it
    // is index 14, and removing 13 must bring the same surface to 13.
    LuSurface* lastLarge = Store().GetLargeAvatar(Store().GetCount() - 1);
    G* strip = Build(c.selected);
    switch (c.act) {
      case Act::TapLeft: Tap(strip->FindChild(G::IDC_SCROLL_LEFT)); break;
      case Act::TapRight: Tap(strip->FindChild(G::IDC_SCROLL_RIGHT)); break;
      case Act::KeyLeft:
      case Act::KeyRight: {
        // The settings screen hands its key presses to the strip first.
        const WPARAM key = c.act == Act::KeyLeft ? VK_LEFT : VK_RIGHT;
        // The flag is cleared again before the release, so the second check can only pass if
        // WM_KEYUP sets it by itself.
        int handled = 0;
        strip->SendMessage(WM_KEYDOWN, key, 0, &handled);
        EXPECT_EQ(handled, 1);
        handled = 0;
        strip->SendMessage(WM_KEYUP, key, 0, &handled);
        EXPECT_EQ(handled, 1) << "the release is swallowed";
        break;
      }
      case Act::Zone1: case Act::Zone2: case Act::Zone3: case Act::Zone4: case Act::Zone5:
        // Zone4, for example, is three past Zone1 and gives control id 11 + 3 = 14.
        Tap(strip->FindChild(G::IDC_ZONE1 + (static_cast<int>(c.act) - static_cast<int>(Act::Zone1))));
        break;
      case Act::Add3:
        // All three are in the store before the single message goes out, so the strip has to read
        // the count anew instead of adding one: 12 + 3 gives 15, and the selection becomes 14.
        for (int i = 0; i < 3; ++i) AddUserPicture(static_cast<BYTE>(90 + i));
        strip->SendMessage(Lum::WM_AVATAR_ADDED, 0, 0, nullptr);
        break;
      case Act::Remove: strip->SendMessage(Lum::WM_AVATAR_REMOVE, 0, 0, nullptr); break;
    }
    Pump();
    EXPECT_EQ(strip->GetSelectedIndex(), c.wantSelected);
    EXPECT_EQ(strip->GetFirstIndex(), c.wantFirst);
    // The strip keeps its own copy of the count. Checking it and the store against the same number
    // shows that the two have not drifted apart.
    EXPECT_EQ(strip->GetCount(), c.wantCount);
    EXPECT_EQ(Store().GetCount(), c.wantCount);
    EXPECT_EQ(Count(K7SoundCue::Click), c.wantClicks);
    if (c.wantLastCall < 0) {
      EXPECT_TRUE(m_owner->calls.empty());
    } else {
      ASSERT_FALSE(m_owner->calls.empty());
      EXPECT_EQ(m_owner->calls.back(), c.wantLastCall);
    }
    ExpectFrames();
    // Three user pictures occur in just one removal case, the one that removes from the middle.
    if (c.act == Act::Remove && c.userPictures == 3) {
      EXPECT_EQ(Store().GetLargeAvatar(13), lastLarge) << "the picture after the removed one moves down";
    }
    // The owner goes before the next case changes the store and builds a new one.
    m_owner->Close();
    m_owner.reset();
  }
}

// With twelve pictures, index 20 is kept as it is and first becomes 18, while the frames wrap for
// display and the centre shows 20 mod 12 = 8. One step right wraps both numbers: first 19 becomes
// 7 and the selection 21 becomes 9, so the picture still moves on by exactly one.
TEST_F(WndAvatarGroupTest, AStoredIndexBeyondTheStoreStaysUntilTheFirstScroll) {
  G* strip = Build(20);
  EXPECT_EQ(strip->GetSelectedIndex(), 20);
  EXPECT_EQ(strip->GetFirstIndex(), 18);
  ExpectFrames();
  // Taps the zone (22) here, where the table above taps the button image (10); both have to
  // scroll.
  Tap(strip->FindChild(G::IDC_SCROLL_RIGHT_ZONE));
  EXPECT_EQ(strip->GetFirstIndex(), 7);
  EXPECT_EQ(strip->GetSelectedIndex(), 9);
  ExpectFrames();
}

}  // namespace
