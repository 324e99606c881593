// Tests of AppButtonScroll: auto-repeat while held, and no tick after the button is gone.
#include "controls/app_button_scroll.h"

#include "framework/lum_control_test.h"

namespace {

class AppButtonScrollTest : public LumControlTest {};

TEST_F(AppButtonScrollTest, RepeatsEvery200MsWhileHeld) {
  auto* button = new AppButtonScroll(7, 10, 10, 20, 20, m_screen);
  m_screen->AddComponent(1, button);
  Open();
  Down(15, 15);
  EXPECT_EQ(Notes(7).size(), 1u) << "at once";
  Wait(410);
  EXPECT_EQ(Notes(7).size(), 3u);
  Up(15, 15);
  Wait(600);
  EXPECT_EQ(Notes(7).size(), 3u) << "released: no more";
}

TEST_F(AppButtonScrollTest, DestroyingAHeldButtonKillsItsTimer) {
  auto* button = new AppButtonScroll(7, 10, 10, 20, 20, m_screen);
  m_screen->AddComponent(1, button);
  Open();
  Down(15, 15);
  m_screen->ReleaseCapture();
  m_screen->RemoveComponent(button);
  delete button;
  // A stand-in with the same element id: its timer entry must be gone.
  LumTestComponent sameId(7, 0, 0, 1, 1, nullptr);
  EXPECT_FALSE(Lum::KillElementTimer(&sameId, AppButtonScroll::kRepeatTimer));
  Wait(600);
  EXPECT_EQ(Notes(7).size(), 1u);
}

TEST_F(AppButtonScrollTest, DisabledWhileHeldStopsRepeating) {
  auto* button = new AppButtonScroll(7, 10, 10, 20, 20, m_screen);
  m_screen->AddComponent(1, button);
  Open();
  Down(15, 15);
  button->SetDisabled(true);
  Wait(600);
  EXPECT_EQ(Notes(7).size(), 1u);
  EXPECT_FALSE(button->IsPressed());
}

// An arrow that its own click disables (the end of a list) lets the pen go at once: the next
// tap reaches the control it lands on, with no repeat tick in between.
TEST_F(AppButtonScrollTest, DisabledByItsOwnClickReleasesThePen) {
  auto* arrow = new AppButtonScroll(7, 10, 10, 20, 20, m_screen);
  auto* other = new AppButtonScroll(8, 50, 10, 20, 20, m_screen);
  m_screen->AddComponent(1, arrow);
  m_screen->AddComponent(1, other);
  arrow->SetHandler(arrow, [](void* target, LumApp*, LumComponent*, int) {
    static_cast<AppButtonScroll*>(target)->SetDisabled(true);
    return 1;
  });
  Open();
  Tap(15, 15);
  EXPECT_TRUE(arrow->IsDisabled());
  EXPECT_EQ(m_screen->GetCapture(), nullptr);
  EXPECT_FALSE(arrow->IsPressed());
  Tap(55, 15);
  EXPECT_EQ(Notes(8).size(), 1u);
}

}  // namespace
