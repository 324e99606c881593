// Tests of AppSlider and AppVolumeSlider: dragging, tapping beside the thumb, keys and degenerate ranges.
#include "controls/app_slider.h"

#include "controls/app_volume_slider.h"
#include "framework/lum_control_test.h"

namespace {

// Exercises both slider classes with pen and key input and checks values, notifications and
// pixels. Make adds a slider to m_screen and opens it, so that Tap, Down and Move travel through
// the parent and Notes can list what was reported for id 6. Tests that need no routing build the
// slider on the stack and call it directly. The fixed geometry, screen x 10 and a 100-pixel track,
// makes each expected number easy to derive.
class AppSliderTest : public LumControlTest {
 protected:
  AppSliderTest() {
    m_skin = LumMakeTestSkin({{"bar", 120, 10, LumSolid(0x404040)}, {"thumb", 20, 10, LumSolid(0xFFFFFF)},
                              {"level", 120, 10, LumSolid(0x00FF00)}});
  }
  // A slider at (10, 100), 120 x 10, with a 20-pixel thumb: a track of 100 pixels.
  template <typename T>
  T* Make(int minimum, int maximum, int step, int value) {
    // The id 6 is the one that the tests pass to Notes.
    auto* slider = new T(6, 10, 100, 120, 10, m_screen);
    slider->SetImages(m_skin->GetImage("bar"), m_skin->GetImage("thumb"));
    slider->SetMinimum(minimum);
    slider->SetMaximum(maximum);
    slider->SetStep(step);
    slider->SetValue(value);
    m_screen->AddComponent(1, slider);
    Open();
    return slider;
  }
  std::unique_ptr<LumSkin> m_skin;
};

TEST_F(AppSliderTest, TapsBesideTheThumbPage) {
  AppSlider* slider = Make<AppSlider>(0, 10, 3, 9);
  ASSERT_EQ(slider->GetTrackLength(), 100);
  Tap(125, 105);  // right of the thumb (110 .. 129)
  EXPECT_EQ(slider->GetValue(), 10);
  EXPECT_EQ(slider->GetPagingRemainder(), 1);
  // At 10 the thumb starts at screen x 110, so 15 lies to its left. The first tap gives back the
  // remainder of 1, the second takes a full step of 3.
  Tap(15, 105);
  EXPECT_EQ(slider->GetValue(), 9);
  Tap(15, 105);
  EXPECT_EQ(slider->GetValue(), 6);
  EXPECT_EQ(Notes(6), (std::vector<int>(3, LUMN_CLICKED)));
}

TEST_F(AppSliderTest, DragFollowsThePenOnlyInsideTheSlider) {
  AppSlider* slider = Make<AppSlider>(0, 200, 1, 0);
  Down(20, 105);  // on the thumb's centre
  // The pen offset is 70 - 10 - 10 = 50, and 200 * 50 / 100 = 100.
  Move(70, 105);  // the thumb's centre at the track's middle
  EXPECT_EQ(slider->GetValue(), 100);
  Move(200, 105);  // outside: unchanged
  EXPECT_EQ(slider->GetValue(), 100);
  // Offset 10 gives 200 * 10 / 100 = 20.
  Move(30, 105);
  Up(30, 105);
  EXPECT_EQ(slider->GetValue(), 20);
  // Two moves inside the slider and the release make three; the move outside reports nothing.
  EXPECT_EQ(Notes(6), (std::vector<int>(3, LUMN_CLICKED)));
  EXPECT_EQ(m_screen->GetCapture(), nullptr);
  // A drag that starts on the bar does not move the thumb.
  Down(120, 105);
  // Value 20 puts the thumb at 20 to 39, so the press at 120 missed it and took no capture; the
  // move is ignored.
  Move(60, 105);
  EXPECT_EQ(slider->GetValue(), 20);
}

TEST_F(AppSliderTest, KeysStepAndNotifyOnRelease) {
  AppSlider* slider = Make<AppSlider>(0, 10, 2, 4);
  m_screen->SetCapture(slider);  // keys reach the slider through the capture
  KeyDown(VK_RIGHT);
  KeyDown(VK_RIGHT);
  EXPECT_EQ(slider->GetValue(), 8);
  // Two presses changed the value from 4 to 8, yet nothing is reported until the key comes up.
  EXPECT_TRUE(Notes(6).empty());
  KeyUp(VK_RIGHT);
  KeyDown(VK_LEFT);
  KeyUp(VK_LEFT);
  EXPECT_EQ(slider->GetValue(), 6);
  EXPECT_EQ(Notes(6), (std::vector<int>(2, LUMN_CLICKED)));
  m_screen->ReleaseCapture();
}

TEST_F(AppSliderTest, DegenerateRangesDoNotDivideByZero) {
  struct Case {
    const char* id;
    int width;  // the thumb is 20 wide
    int minimum, maximum, step;
    int expected;  // value for the slider's right end
  } cases[] = {
      {"no track", 20, 0, 10, 1, 0},
      {"thumb wider than the slider", 10, 0, 10, 1, 0},
      {"step 0", 120, 0, 10, 0, 10},
      {"maximum equals minimum", 120, 5, 5, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    AppSlider slider(6, 10, 100, c.width, 10, m_screen);
    slider.SetImages(m_skin->GetImage("bar"), m_skin->GetImage("thumb"));
    slider.SetMinimum(c.minimum);
    slider.SetMaximum(c.maximum);
    slider.SetStep(c.step);
    // The last pixel lies past the end of the track: for width 120 the offset is 129 - 10 - 10 =
    // 109, and 10 * 109 / 100 = 10. The first two cases have a track of 0 and -10 pixels and
    // return the minimum.
    EXPECT_EQ(slider.ValueFromPoint(10 + c.width - 1, 105), c.expected);
    POINT thumb = slider.GetThumbPosition();
    EXPECT_GE(thumb.x, 0);
  }
}

TEST_F(AppSliderTest, VolumeSliderRepeatsByAHundredthAndPlaysTheCue) {
  // Static, because the hook is a lambda without captures and can still reach it.
  static int s_cues = 0;
  s_cues = 0;
  AppVolumeSlider::SetClickCueHook([] { ++s_cues; });
  struct Case {
    int maximum;
    int perRepeat;
  } cases[] = {{1000, 10}, {5000, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximum);
    AppVolumeSlider slider(6, 10, 100, 120, 10, m_screen);
    slider.SetImages(m_skin->GetImage("bar"), m_skin->GetImage("thumb"));
    slider.SetMaximum(c.maximum);
    slider.SetStep(10);
    slider.SetValue(100);
    slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 0, nullptr);
    EXPECT_EQ(slider.GetValue(), 110) << "one step first";
    // A second press with no release between counts as a repeat and adds a hundredth of the
    // maximum: 10 for 1000, 50 for 5000.
    slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 0, nullptr);
    EXPECT_EQ(slider.GetValue(), 110 + c.perRepeat);
    slider.SendMessage(WM_KEYUP, VK_RIGHT, 0, nullptr);
    slider.SendMessage(WM_KEYDOWN, '4', 0, nullptr);
    // The release ended the repeat, so '4' moves left by a single step of 10.
    EXPECT_EQ(slider.GetValue(), 100 + c.perRepeat);
    slider.SendMessage(WM_KEYUP, '4', 0, nullptr);
    // Five below the maximum, a full step of 10 would overshoot.
    slider.SetValue(c.maximum - 5);
    slider.SendMessage(WM_KEYDOWN, VK_RIGHT, 0, nullptr);
    EXPECT_EQ(slider.GetValue(), c.maximum) << "stops at the maximum";
    slider.SendMessage(WM_KEYUP, VK_RIGHT, 0, nullptr);
  }
  // Four presses in each of the two cases, the repeat included; releases play no cue.
  EXPECT_EQ(s_cues, 8);
  // The hook is shared by the whole class, so it is cleared before it can reach another test.
  AppVolumeSlider::SetClickCueHook(nullptr);
  AppVolumeSlider silent(6, 10, 100, 120, 10, m_screen);
  silent.SendMessage(WM_KEYDOWN, VK_RIGHT, 0, nullptr);  // no hook: plays nothing
  EXPECT_EQ(s_cues, 8);
}

TEST_F(AppSliderTest, VolumeSliderDrawsTheLevelUpToTheThumb) {
  AppVolumeSlider* slider = Make<AppVolumeSlider>(0, 100, 1, 50);
  slider->SetLevelImage(m_skin->GetImage("level"));
  // The thumb would cover columns 50 to 69 and hide the end of the level.
  slider->SetThumbVisible(false);
  slider->Draw(Painter());
  // Thumb at x 50; the level covers 50 + 10 + 1 columns.
  EXPECT_EQ(PixelAt(10 + 60, 105), 0x00FF00u);
  EXPECT_EQ(PixelAt(10 + 61, 105), 0x404040u);
  slider->SetDisabled(true);
  slider->Draw(Painter());
  // When disabled, the level stops at the thumb's left edge: 50 columns, 0 to 49.
  EXPECT_EQ(PixelAt(10 + 49, 105), 0x00FF00u);
  EXPECT_EQ(PixelAt(10 + 50, 105), 0x404040u);
}

}  // namespace
