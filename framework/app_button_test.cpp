// Tests of AppButton: pointer and key sequences with the clicks they report, capture and looks.
#include "framework/app_button.h"

#include "framework/lum_control_test.h"

namespace {

// Drives a button on a test screen and checks the clicks it reports, the parent's capture and the
// pixels it draws. The fixture gives the normal, pressed and disabled states a solid colour each,
// so one pixel tells which image was used. Pointer steps go through the fixture's screen helpers,
// while key and hover messages are sent straight to the button. Notes(5) picks out the
// notifications by the button's id.
class AppButtonTest : public LumControlTest {
 protected:
  AppButtonTest() {
    m_skin = LumMakeTestSkin({{"n", 20, 10, LumSolid(0x0000FF)}, {"p", 20, 10, LumSolid(0x00FF00)},
                              {"d", 20, 10, LumSolid(0x808080)}});
    // Covers x 10 to 29 and y 10 to 19, which the edge cases below rely on. No focus image is set,
    // so the highlighted look has to fall back.
    m_button = new AppButton(5, 10, 10, 20, 10, m_screen);
    m_button->SetNormalImage(m_skin->GetImage("n"));
    m_button->SetPressedImage(m_skin->GetImage("p"));
    m_button->SetDisabledImage(m_skin->GetImage("d"));
    m_screen->AddComponent(1, m_button);
    Open();
  }
  std::unique_ptr<LumSkin> m_skin;
  AppButton* m_button;  // owned by the screen
};

TEST_F(AppButtonTest, PointerAndKeySequences) {
  enum Step { kDown, kMove, kUp, kKeyDown, kKeyUp };
  struct Action {
    Step step;
    int x, y;
  };
  struct Case {
    const char* id;
    std::vector<Action> actions;
    int clicks;
  } cases[] = {
      {"tap inside", {{kDown, 15, 15}, {kUp, 15, 15}}, 1},
      {"pressed inside, released outside", {{kDown, 15, 15}, {kMove, 100, 100}, {kUp, 100, 100}}, 0},
      {"released on the right edge pixel", {{kDown, 15, 15}, {kUp, 29, 15}}, 0},
      {"released on the bottom edge pixel", {{kDown, 15, 15}, {kUp, 15, 19}}, 0},
      {"released on the last inner pixel", {{kDown, 15, 15}, {kUp, 28, 18}}, 1},
      {"pressed elsewhere, released over it", {{kDown, 100, 100}, {kUp, 15, 15}}, 0},
      {"enter pressed and released", {{kKeyDown, 0, 0}, {kKeyUp, 0, 0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The button is shared by the cases, so earlier clicks must be dropped before the next count.
    m_log.clear();
    // Enter reaches the button through the capture of its press.
    for (const Action& a : c.actions) {
      switch (a.step) {
        case kDown: Down(a.x, a.y); break;
        case kMove: Move(a.x, a.y); break;
        case kUp: Up(a.x, a.y); break;
        case kKeyDown:
          m_button->SendMessage(WM_KEYDOWN, VK_RETURN, 0, nullptr);
          break;
        case kKeyUp:
          m_button->SendMessage(WM_KEYUP, VK_RETURN, 0, nullptr);
          break;
      }
    }
    // The expected list holds one LUMN_CLICKED per click and is empty for 0, so extra
    // notifications fail as well.
    EXPECT_EQ(Notes(5), std::vector<int>(c.clicks, LUMN_CLICKED));
    // Holds after every sequence, even one without a click, and gives the next case a button at
    // rest.
    EXPECT_FALSE(m_button->IsPressed());
    EXPECT_EQ(m_screen->GetCapture(), nullptr);
  }
}

TEST_F(AppButtonTest, DisablingReleasesTheCapture) {
  Down(15, 15);
  EXPECT_EQ(m_screen->GetCapture(), m_button);
  m_button->SetDisabled(true);
  EXPECT_EQ(m_screen->GetCapture(), nullptr);
  // The release lands inside the button, yet must not complete the press that disabling cut off.
  Up(15, 15);
  EXPECT_TRUE(Notes(5).empty());
}

TEST_F(AppButtonTest, DrawsTheImageOfItsState) {
  m_button->Draw(Painter());
  EXPECT_EQ(PixelAt(12, 12), 0x0000FFu);
  Down(15, 15);
  m_button->Draw(Painter());
  EXPECT_EQ(PixelAt(12, 12), 0x00FF00u);
  Up(15, 15);
  // Without a focus image the highlighted look is the pressed image.
  m_button->SendMessage(WM_LUM_MOUSEENTER, 0, 0, nullptr);
  m_button->Draw(Painter());
  EXPECT_EQ(PixelAt(12, 12), 0x00FF00u);
  // Ends the hover first; the disabled image would win over the highlight in any case.
  m_button->SendMessage(WM_LUM_MOUSELEAVE, 0, 0, nullptr);
  m_button->SetDisabled(true);
  m_button->Draw(Painter());
  EXPECT_EQ(PixelAt(12, 12), 0x808080u);
}

// A button wider than its image shows what lies under it beyond the image, through its key colour.
TEST_F(AppButtonTest, ButtonWiderThanItsImageIsSeeThroughBeyondIt) {
  // The button spans x 40 to 69 but its image is 20 wide and ends at 59.
  auto* wide = new AppButton(6, 40, 30, 30, 10, m_screen);
  wide->SetNormalImage(m_skin->GetImage("n"));
  wide->SetTransparentColor(0xFF00FF);
  m_screen->AddComponent(1, wide);
  // The background is painted before the button, in a colour found in neither the image nor the
  // key, so a pixel showing it must have been left see-through.
  Painter()->FillRectAlpha(40, 30, 29, 9, 0x208040, 0x208040, 100);
  wide->Draw(Painter());
  EXPECT_EQ(PixelAt(42, 32), 0x0000FFu);
  // x = 65 lies beyond the image, where the off-screen surface holds only the key colour and the
  // final blit skips it.
  EXPECT_EQ(PixelAt(65, 35), 0x208040u);
}

}  // namespace
