// Tests of AppHotZone and AppBitmapMaskZone: what taps and pen moves report.
#include "controls/app_hot_zone.h"

#include "controls/app_bitmap_mask_zone.h"
#include "framework/lum_control_test.h"

namespace {

// Drives the two zone controls through the fixture's screen and compares the notification codes
// logged for component id 3. One test uses the pen helpers, the other sends messages straight to
// the control to read its handled flag. The log is not cleared inside a test, so each expected
// list or count includes the earlier notifications.
class AppHotZoneTest : public LumControlTest {};

TEST_F(AppHotZoneTest, ClickAtThePenUpOverTheZone) {
  auto* zone = new AppHotZone(3, 10, 10, 30, 30, m_screen);
  m_screen->AddComponent(1, zone);
  Open();
  Down(20, 20);
  EXPECT_TRUE(Notes(3).empty());
  Up(20, 20);
  EXPECT_EQ(Notes(3), std::vector<int>{LUMN_CLICKED});
  Down(100, 100);
  Up(20, 20);  // pressed elsewhere, released over it
  EXPECT_EQ(Notes(3).size(), 2u);
  Tap(39, 20);  // the last column is outside the zone
  EXPECT_EQ(Notes(3).size(), 2u);
  zone->SendMessage(WM_KEYUP, VK_RETURN, 0, nullptr);
  EXPECT_EQ(Notes(3).size(), 3u);
}

TEST_F(AppHotZoneTest, MaskZoneReportsColours) {
  auto skin = LumMakeTestSkin({{"mask", 20, 10, [](int x, int) { return x < 10 ? 0x0000F8u : 0xFFFFFFu; }}});
  // The rectangle is wider than the 20-pixel mask, so x = 30 lies inside the zone but outside the
  // mask.
  auto* zone = new AppBitmapMaskZone(3, RECT{0, 0, 40, 20}, skin->GetImage("mask"), 0xFFFFFF, m_screen);
  m_screen->AddComponent(1, zone);
  Open();
  int handled = 0;
  zone->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), &handled);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(zone->GetKeyColor(), 0x0000F8u);
  zone->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(6, 5), &handled);
  // A second move over the same colour is reported again, hence two LUMN_ZONEMOVE entries in the
  // final list.
  zone->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 5), &handled);
  zone->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(15, 5), &handled);
  EXPECT_EQ(handled, 0) << "the ignore colour leaves the message unhandled";
  zone->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(30, 5), &handled);
  EXPECT_EQ(handled, 1) << "outside the mask: handled, nothing reported";
  EXPECT_EQ(Notes(3), (std::vector<int>{LUMN_ZONEDOWN, LUMN_ZONEMOVE, LUMN_ZONEMOVE}));
}

}  // namespace
