// Tests of AppKeyboard: shift and caps-lock states, the characters sent, sliding between keys.
#include "controls/app_keyboard.h"

#include "framework/lum_control_test.h"

namespace {

// Mask columns of 10 pixels: a, shift, caps, backspace, then a gap (the ignore colour).
constexpr COLORREF kMaskColours[] = {0xF00000, 0x00FC00, 0xF80000, 0x000050, 0xFFFFFF};

// Builds a 60 by 20 keyboard at y = 200 from a generated skin and reads what it sends from the
// message log.
class AppKeyboardTest : public LumControlTest {
 protected:
  AppKeyboardTest() {
    // The clamp gives the gap everything from x = 40 on: x = 59 yields 5, held to 4.
    auto mask = [](int x, int) { return kMaskColours[std::min(x / 10, 4)]; };
    // Each image is one distinct grey, so a single pixel tells which image was drawn there.
    m_skin = LumMakeTestSkin({{"normal", 60, 20, LumSolid(0x101010)}, {"normalActive", 60, 20, LumSolid(0x202020)},
                              {"caps", 60, 20, LumSolid(0x303030)}, {"capsActive", 60, 20, LumSolid(0x404040)},
                              {"mask", 60, 20, mask, 0xFFFFFF}});
    m_keyboard = new AppKeyboard(20, 0, 200, 60, 20, m_skin->GetImage("normal"), m_skin->GetImage("normalActive"),
                                 m_skin->GetImage("caps"), m_skin->GetImage("capsActive"), m_skin->GetImage("mask"),
                                 0xFFFFFF, m_screen);
    m_screen->AddComponent(1, m_keyboard);
    Open();
  }
  // Taps the key in column k (0 a, 1 shift, 2 caps, 3 backspace, 4 gap).
  void Press(int k) { Tap(k * 10 + 5, 205); }
  std::vector<int> Typed() {
    std::vector<int> chars;
    for (const LumSeenMessage& m : m_log) {
      if (m.msg == WM_LUM_KEYBOARDCHAR) {
        EXPECT_EQ(m.lparam, 1);
        chars.push_back(static_cast<int>(m.wparam));
      }
    }
    return chars;
  }
  std::unique_ptr<LumSkin> m_skin;
  AppKeyboard* m_keyboard;  // owned by the screen
};

TEST_F(AppKeyboardTest, StatesAndCharacters) {
  // Each case lists the columns to tap, the characters expected and the final state. In the caps
  // and shift case the state goes 0, 2, 3; the first a sends 97 and drops to 2, and the second
  // sends 65.
  struct Case {
    const char* id;
    std::vector<int> keys;
    std::vector<int> typed;
    int state;
  } cases[] = {
      {"plain a", {0}, {97}, 0},
      {"shift then a", {1, 0}, {65}, 0},
      {"shift twice sends nothing", {1, 1}, {}, 0},
      {"caps then a twice", {2, 0, 0}, {65, 65}, 2},
      {"shift under caps types lower case once", {2, 1, 0, 0}, {97, 65}, 2},
      {"caps off again", {2, 2, 0}, {97}, 0},
      {"backspace unshifted", {3}, {8}, 0},
      {"delete shifted", {1, 3}, {127}, 0},
      {"gap types nothing", {4}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The layout state outlives a tap, so each case gets a new keyboard. The old one leaves the
    // screen before it is deleted, so the screen keeps no pointer to it.
    m_screen->RemoveComponent(m_keyboard);
    delete m_keyboard;
    m_keyboard = new AppKeyboard(20, 0, 200, 60, 20, m_skin->GetImage("normal"), m_skin->GetImage("normalActive"),
                                 m_skin->GetImage("caps"), m_skin->GetImage("capsActive"), m_skin->GetImage("mask"),
                                 0xFFFFFF, m_screen);
    m_screen->AddComponent(1, m_keyboard);
    m_log.clear();
    for (int k : c.keys)
      Press(k);
    EXPECT_EQ(Typed(), c.typed);
    EXPECT_EQ(m_keyboard->GetLayoutState(), c.state);
  }
}

TEST_F(AppKeyboardTest, SlidingTypesTheKeyUnderTheRelease) {
  Down(5, 205);
  // x = 35 is the backspace column; the a key where the pen went down sends nothing.
  Move(35, 205);
  Up(35, 205);
  EXPECT_EQ(Typed(), std::vector<int>{8});
  m_log.clear();
  Down(5, 205);
  // Sliding onto the gap must also forget the a key.
  Move(45, 205);
  Up(45, 205);
  EXPECT_TRUE(Typed().empty()) << "released over the gap";
}

TEST_F(AppKeyboardTest, DrawsTheLayoutAndPressedKeys) {
  Press(2);  // caps lock: the shifted layout with the caps key pressed
  // Draws explicitly, so the pixels checked come from the present state.
  m_keyboard->Draw(Painter());
  EXPECT_EQ(PixelAt(5, 205), 0x303030u);
  EXPECT_EQ(PixelAt(25, 205), 0x202020u) << "caps key drawn pressed";
  // The state carries over from the caps tap, giving kCapsShift. Shift then comes from the
  // capsActive image and caps from normalActive, although the base is normal.
  Press(1);  // caps and shift: the normal layout with both state keys pressed
  m_keyboard->Draw(Painter());
  EXPECT_EQ(PixelAt(5, 205), 0x101010u);
  EXPECT_EQ(PixelAt(15, 205), 0x404040u);
  EXPECT_EQ(PixelAt(25, 205), 0x202020u);
}

}  // namespace
