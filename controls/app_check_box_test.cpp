// Tests of AppCheckBox and AppRadioButton: toggling, Enter, and what each click reports.
#include "controls/app_check_box.h"

#include "controls/app_radio_button.h"
#include "framework/lum_control_test.h"

namespace {

// Drives real controls on a test screen with pen taps and Enter messages, then compares their
// state with the notifications recorded under each control's id. The two radio buttons need
// different ids so that their notifications can be counted apart.
class AppCheckBoxTest : public LumControlTest {};

TEST_F(AppCheckBoxTest, CheckBoxTogglesOncePerCompletedClick) {
  auto* box = new AppCheckBox(3, 10, 10, 20, 20, m_screen);
  m_screen->AddComponent(1, box);
  Open();
  Tap(15, 15);
  EXPECT_TRUE(box->IsChecked());
  Down(15, 15);
  Up(100, 100);  // released outside
  EXPECT_TRUE(box->IsChecked());
  Tap(15, 15);
  EXPECT_FALSE(box->IsChecked());
  box->SendMessage(WM_KEYDOWN, VK_RETURN, 0, nullptr);
  box->SendMessage(WM_KEYUP, VK_RETURN, 0, nullptr);
  EXPECT_TRUE(box->IsChecked());
  // Two taps and one Enter make three clicks; the press released outside adds none.
  EXPECT_EQ(Notes(3), (std::vector<int>(3, LUMN_CLICKED)));
  EXPECT_EQ(m_screen->GetCapture(), nullptr);
}

TEST_F(AppCheckBoxTest, RadioButtonStaysCheckedAndStillNotifies) {
  auto* a = new AppRadioButton(3, 10, 10, 20, 20, m_screen);
  auto* b = new AppRadioButton(4, 40, 10, 20, 20, m_screen);
  m_screen->AddComponent(1, a);
  m_screen->AddComponent(1, b);
  Open();
  Tap(15, 15);
  Tap(15, 15);
  EXPECT_TRUE(a->IsChecked());
  EXPECT_FALSE(b->IsChecked()) << "grouping is the owner's work";
  // The key-up alone checks the button, with no key-down before it.
  b->SendMessage(WM_KEYUP, VK_RETURN, 0, nullptr);
  EXPECT_TRUE(b->IsChecked());
  // The second tap leaves the button checked, yet it is reported like the first.
  EXPECT_EQ(Notes(3), (std::vector<int>(2, LUMN_CLICKED)));
  EXPECT_EQ(Notes(4), (std::vector<int>(1, LUMN_CLICKED)));
}

}  // namespace
