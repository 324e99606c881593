// Tests of AppMessageBox: buttons and keys ending it with the button id, its text and animation.
#include "framework/app_message_box.h"

#include "framework/app_button.h"
#include "framework/app_image_animation.h"
#include "framework/app_text.h"
#include "framework/lum_control_test.h"

namespace {

// Drives a message box by posted input in one test and by direct calls in the others. MakeBox
// gives a 200 by 120 box at 20,40 with two buttons that look alike, 101 on Return and 102 on
// Escape. The images come from m_skin, a fixture member, which therefore outlives the boxes local
// to the tests.
class AppMessageBoxTest : public LumControlTest {
 protected:
  AppMessageBoxTest() {
    m_skin = LumMakeTestSkin({{"ok", 30, 20, LumSolid(0x00FF00), 0x00FF00},
                              {"okDown", 30, 20, LumSolid(0x008000)},
                              {"icon", 8, 8, LumSolid(0xFF0000)},
                              {"a0", 6, 6, LumSolid(0x111111)},
                              {"a1", 6, 6, LumSolid(0x222222)}});
    Open();
  }
  std::unique_ptr<AppMessageBox> MakeBox() {
    auto box = std::make_unique<AppMessageBox>(2, 20, 40, 200, 120, 0, m_screen);
    box->AddButton(101, 10, 80, AppButtonDesc{m_skin.get(), "ok", "okDown", VK_RETURN});
    box->AddButton(102, 100, 80, AppButtonDesc{m_skin.get(), "ok", "okDown", VK_ESCAPE});
    return box;
  }
  std::unique_ptr<LumSkin> m_skin;
};

TEST_F(AppMessageBoxTest, ButtonsAndKeysGiveTheResult) {
  struct Case {
    const char* id;
    std::vector<std::pair<UINT, WPARAM>> posted;  // message, wparam (pointer messages at the point below)
    // Points count from the screen's corner. The first button is at 10,80 in a box at 20,40, so it
    // starts at 30,120 and, being 30 by 20, contains 35,125. The second starts at 120,120 and
    // contains 125,125.
    int x, y;
    int result;
  } cases[] = {
      {"tap the first button", {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}}, 35, 125, 101},
      {"tap the second button", {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}}, 125, 125, 102},
      {"the key of the first", {{WM_KEYDOWN, VK_RETURN}, {WM_KEYUP, VK_RETURN}}, 0, 0, 101},
      {"the key of the second", {{WM_KEYDOWN, VK_ESCAPE}, {WM_KEYUP, VK_ESCAPE}}, 0, 0, 102},
      {"an unmapped key, then the first key", {{WM_KEYDOWN, VK_F1}, {WM_KEYUP, VK_F1}, {WM_KEYDOWN, VK_RETURN},
                                               {WM_KEYUP, VK_RETURN}}, 0, 0, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto box = MakeBox();
    // The whole sequence is queued first, since DoModal returns only when the box has ended. The
    // unmapped key must leave the box open for the Return behind it.
    for (auto [msg, wparam] : c.posted)
      PostMessageW(Window(), msg, wparam, MAKELPARAM(c.x, c.y));
    // Cleared so that the counts below cover only what is logged while the box runs.
    m_log.clear();
    EXPECT_EQ(box->DoModal(-1), c.result);
    EXPECT_EQ(LumCountSeen(m_log, WM_KEYDOWN, 1), 0) << "keys never reach the screen behind";
    EXPECT_EQ(LumCountSeen(m_log, WM_LBUTTONDOWN, 1), 0);
  }
}

TEST_F(AppMessageBoxTest, SecondButtonForAMappedKeyIsRefused) {
  auto box = MakeBox();
  // Return already belongs to 101, and the refusal comes before a component is made, so 103 must
  // not be found.
  EXPECT_FALSE(box->AddButton(103, 10, 10, AppButtonDesc{m_skin.get(), "ok", "okDown", VK_RETURN}));
  EXPECT_EQ(box->GetComponent(103), nullptr);
  // Key 0 never enters the map, so it cannot clash with another button.
  EXPECT_TRUE(box->AddButton(104, 10, 10, AppButtonDesc{m_skin.get(), "ok", "okDown", 0}));
  auto* button = static_cast<AppButton*>(box->GetComponent(101));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetWidth(), 30) << "sized by the normal image";
  EXPECT_EQ(button->GetHeight(), 20);
}

TEST_F(AppMessageBoxTest, TextIconAndAnimation) {
  auto box = MakeBox();
  box->ChangeText(u"ignored", 0, 0);
  EXPECT_EQ(box->GetComponent(AppMessageBox::kTextId), nullptr) << "ChangeText before SetText does nothing";
  EXPECT_FALSE(box->StartAnimation());
  box->SetText(10, 10, 180, 40, u"Hello", 0x123456, 5);
  box->ChangeText(u"Bye", 0xFFFFFFFF, 0xFFFFFFFF);
  auto* text = static_cast<AppText*>(box->GetComponent(AppMessageBox::kTextId));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), u"Bye");
  EXPECT_EQ(text->GetAlignment(), 5u) << "-1 keeps the format";
  box->SetIcon(5, 5, m_skin.get(), "icon");
  ASSERT_NE(box->GetComponent(AppMessageBox::kIconId), nullptr);
  EXPECT_EQ(box->GetComponent(AppMessageBox::kIconId)->GetWidth(), 8);
  // The count of 2 must match the two names after it. SetAnimation does not start the timer, so
  // IsRunning is still false below.
  box->SetAnimation(150, 10, m_skin.get(), 100, 2, "a0", "a1");
  auto* animation = static_cast<AppImageAnimation*>(box->GetComponent(AppMessageBox::kAnimationId));
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->GetFrameCount(), 2);
  EXPECT_FALSE(animation->IsRunning());
  EXPECT_TRUE(box->StartAnimation());
  // Removed while running, which leaves it to the animation's destructor to kill the timer.
  box->RemoveAnimation();
  EXPECT_EQ(box->GetComponent(AppMessageBox::kAnimationId), nullptr);
  // Three intervals of 100 ms, long enough for a leftover tick to fall due.
  Wait(300);  // no tick of the removed animation may arrive
}

}  // namespace
