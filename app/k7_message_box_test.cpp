// K7MessageBox: button sets and soft keys, countdowns, the text, centring and the progress animation.
#include "app/k7_message_box.h"

#include "app/k7_test_app.h"
#include "app/k7_test_support.h"
#include "app/wnd_compositor.h"
#include "framework/app_button.h"
#include "framework/app_image_animation.h"
#include "framework/app_text.h"
#include "framework/lum_messages.h"
#include "framework/lum_skin.h"
#include "platform/clock.h"
#include "platform/shell_notification.h"

#include <gtest/gtest.h>

namespace {

// Exercises the message box from outside: it opens a box by message or runs it with DoModal,
// presses its soft keys and compares results, geometry, shown text and recorded notifications. The
// fixture starts an application on a virtual clock and installs an OwnerScreen as its game screen;
// the boxes use it as owner except in the centring test, which nests two screens of its own. Each
// box is a local of its test, so it is destroyed before the fixture's application and screen.
class OwnerScreen : public WndCompositor {
 public:
  OwnerScreen(int x, int y, LumElement* parent) : WndCompositor(3, x, y, 240, 320, parent) {}
};

class K7MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    k7test::FreshDataFolder();
    bg::notification::ClearHeadlessCalls();
    ASSERT_EQ(m_app.Start(), 1);
    // SetGameScreen hands back the screen it replaces, which is deleted here. From then on the
    // application owns m_owner, so no test may delete it.
    m_owner = new OwnerScreen(0, 0, nullptr);
    delete m_app.SetGameScreen(m_owner);
    m_owner->Open();
  }
  // Sends the open message directly instead of calling DoModal, so control stays with the test and
  // the components can be looked up while the box is up.
  static void Open(K7MessageBox& box) {
    int handled = 0;
    box.OnMessage(Lum::g_App, WM_LUM_OPEN, 0, 0, &handled);
  }
  static void Key(K7MessageBox& box, UINT msg, WPARAM key) {
    int handled = 0;
    box.OnMessage(Lum::g_App, msg, key, 0, &handled);
  }

  // Declared before m_app, so the virtual clock is in place before the application is constructed
  // and goes away after it.
  bg::clock::VirtualTime m_time{100000};
  bg::clock::Guard m_guard{"message box test", 600000, 60000};
  K7TestApp m_app;
  OwnerScreen* m_owner = nullptr;  // owned by the application
};

TEST_F(K7MessageBoxTest, ButtonSetsAndSoftKeys) {
  struct Button {
    int id, left;
    const char16_t* caption;
  };
  struct Case {
    K7MessageBoxType type;
    std::vector<Button> buttons;
    int leftResult, rightResult;  // 0: the soft key is not handled
  } cases[] = {
      {K7MB_YESNO, {{IDYES, 14, u"YES"}, {IDNO, 117, u"NO"}}, IDYES, IDNO},
      {K7MB_OKCANCEL, {{IDOK, 14, u"OK"}, {IDCANCEL, 117, u"CANCEL"}}, IDOK, IDCANCEL},
      {K7MB_RETRYCANCEL, {{IDRETRY, 14, u"RETRY"}, {IDCANCEL, 117, u"CANCEL"}}, IDRETRY, IDCANCEL},
      {K7MB_OK, {{IDOK, 65, u"OK"}}, IDOK, 0},
      {K7MB_CANCEL, {{IDCANCEL, 65, u"CANCEL"}}, IDCANCEL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    K7MessageBox box(20, c.type, m_owner);
    Open(box);
    for (const Button& b : c.buttons) {
      auto* button = static_cast<AppButton*>(box.GetComponent(b.id));
      ASSERT_NE(button, nullptr) << b.id;
      EXPECT_EQ(button->GetRect()->left, b.left);
      EXPECT_EQ(button->GetRect()->top, 94);
      EXPECT_EQ(button->GetText(), b.caption);
    }
    EXPECT_EQ(box.OnSoftKeyLeft(&m_app, 1), 1);
    EXPECT_EQ(box.OnSoftKeyLeft(&m_app, 0), 1);
    EXPECT_EQ(box.GetResult(), c.leftResult) << "the left soft key pressed its button";
    EXPECT_EQ(box.OnSoftKeyRight(&m_app, 1), c.rightResult != 0 ? 1 : 0);
    box.OnSoftKeyRight(&m_app, 0);
    // The second press replaces the result of the first on the same box. A one-button box leaves
    // the right key unhandled, so there is no new result to compare.
    if (c.rightResult != 0) {
      EXPECT_EQ(box.GetResult(), c.rightResult);
    }
  }
}

// The box ends about one second after the counted seconds: 999 ms truncates to 0 and ends near
// 1000 ms, 30 s ends near 31000 ms. Notifications are expected only for an accepting countdown
// while the application is suspended.
TEST_F(K7MessageBoxTest, CountdownsEndTheBoxWithYes) {
  struct Case {
    const char* id;
    int ms, accept;
    bool background;
    uint64_t minMs, maxMs;
    std::vector<std::u16string> notifications;
  } cases[] = {
      {"999 ms", 999, 0, false, 900, 1200, {}},
      {"30 s accepting, in front", 30000, 1, false, 30900, 31200, {}},
      {"30 s accepting, behind", 30000, 1, true, 30900, 31200,
       {u"15 seconds remaining to respond doubling request.", u"Opponent's doubling request was accepted."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    bg::notification::ClearHeadlessCalls();
    m_app.Suspend(c.background);
    K7MessageBox box(21, K7MB_YESNO, m_owner);
    box.SetText(u"Double?");
    box.StartCountdown(c.ms, c.accept);
    EXPECT_EQ(box.GetCountdownSeconds(), c.ms / 1000);
    uint64_t before = bg::clock::Now();
    EXPECT_EQ(box.DoModal(-1), IDYES);
    uint64_t took = bg::clock::Now() - before;
    EXPECT_GE(took, c.minMs);
    EXPECT_LE(took, c.maxMs);
    std::vector<std::u16string> shown;
    for (const auto& call : bg::notification::GetHeadlessCalls()) {
      std::u16string plain = bg::notification::PlainText(call.html);
      shown.push_back(plain);
    }
    // The whole list is compared, so an extra notification or a wrong order fails as well as a
    // missing one.
    EXPECT_EQ(shown, c.notifications);
    m_app.Suspend(false);
  }
}

TEST_F(K7MessageBoxTest, TheTextIsNeverAFormat) {
  K7MessageBox box(22, K7MB_OK, m_owner);
  box.SetText(u"You won %d points");
  box.StartCountdown(5000, 0);
  EXPECT_EQ(std::u16string(box.GetShownText()), u"You won %d points \n Autostart  in  5  seconds.");
  // A second countdown replaces the line of the first; it is not appended to it.
  box.StartCountdown(12000, 1);
  EXPECT_EQ(std::u16string(box.GetShownText()), u"You won %d points \n Will  be  accepted  in  12  seconds.");
  std::u16string longText(400, u'a');
  box.SetText(longText.c_str());
  EXPECT_EQ(std::u16string(box.GetText()).size(), 259u);
  EXPECT_EQ(std::u16string(box.GetShownText()).size(), 259u);
}

// The box's rectangle is relative to its owner, so the owner's place on the screen must be
// subtracted: 5 + 10 = 15 across and 7 + 20 = 27 down. An image 200 wide would give (240 - 200) /
// 2 - 15 = 5.
TEST_F(K7MessageBoxTest, CentredOnTheScreenWhateverTheOwnersPlace) {
  int w = 0, h = 0;
  m_app.GetMainSkin()->GetImageBits("wndMessageBox", &w, &h);
  ASSERT_GT(w, 0);
  OwnerScreen outer(5, 7, nullptr);
  OwnerScreen inner(10, 20, &outer);
  K7MessageBox box(23, K7MB_OK, &inner);
  EXPECT_EQ(box.GetRect()->left, (240 - w) / 2 - 15);
  EXPECT_EQ(box.GetRect()->top, (320 - h) / 2 - 27);
  EXPECT_EQ(box.GetWidth(), w);
  EXPECT_EQ(box.GetHeight(), h);
}

TEST_F(K7MessageBoxTest, ProgressAnimationAndTheTextArea) {
  {
    K7MessageBox box(24, K7MB_CANCEL, m_owner);
    box.StartProgressRed();
    EXPECT_EQ(box.GetTextArea().top, 40);
    EXPECT_EQ(box.GetTextArea().height, 40);
    // Stopping gives the text its full area back, but the animation component stays and runs once
    // the box opens; only RemoveAnimation takes it away.
    box.StopProgress();
    box.SetText(u"Connecting");
    EXPECT_EQ(box.GetTextArea().top, 12);
    EXPECT_EQ(box.GetTextArea().height, 80);
    Open(box);
    auto* animation = static_cast<AppImageAnimation*>(box.GetComponent(AppMessageBox::kAnimationId));
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->IsRunning()) << "it starts when the box opens";
    auto* text = static_cast<AppText*>(box.GetComponent(AppMessageBox::kTextId));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetRect()->top, 12);
    box.RemoveAnimation();
    EXPECT_EQ(box.GetComponent(AppMessageBox::kAnimationId), nullptr);
  }
  K7MessageBox bare(25, K7MB_OK, m_owner);
  Open(bare);
  EXPECT_EQ(bare.GetComponent(AppMessageBox::kTextId), nullptr) << "no text before SetText";
}

}  // namespace
