// A screen holding one of each control, drawn headless and saved as controls.png for a look.
#include <cmath>
#include <cstdlib>

#include "controls/app_antialias_image.h"
#include "controls/app_button_image.h"
#include "controls/app_button_scroll.h"
#include "controls/app_check_box.h"
#include "controls/app_checker_image.h"
#include "controls/app_edit.h"
#include "controls/app_hot_zone.h"
#include "controls/app_keyboard.h"
#include "controls/app_radio_button.h"
#include "controls/app_shape_edit.h"
#include "controls/app_shape_image.h"
#include "controls/app_shape_image_list_box.h"
#include "controls/app_shape_rich_edit.h"
#include "controls/app_shape_rich_text_list_box.h"
#include "controls/app_slider.h"
#include "controls/app_timer.h"
#include "controls/app_volume_slider.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_image_animation.h"
#include "framework/app_text.h"
#include "framework/lum_control_test.h"

namespace {

// Paints a whole test skin from small colour functions, fills the fixture's screen with controls
// that use it, and renders the result to a PNG. Bevel and Disc return functions that give the
// colour of one pixel from its x and y, and the skin table mixes them with lambdas of the same
// shape. The test then holds one keyboard key down, draws into the fixture's painter, saves that
// surface and compares three pixels with the skin's colours. The key is released only after those
// checks.
std::function<COLORREF(int, int)> Bevel(int w, int h, COLORREF face, COLORREF light, COLORREF dark) {
  return [=](int x, int y) {
    // The light edge is tested first, so the top right and bottom left corners come out light.
    if (x == 0 || y == 0)
      return light;
    if (x == w - 1 || y == h - 1)
      return dark;
    return face;
  };
}

// The circle touches the picture's edges and the corners outside it get the key colour. Size 12
// has radius 6, and its corner pixel lies 5.5 away on both axes: 30.25 + 30.25 = 60.5 is above 36,
// so it becomes key.
std::function<COLORREF(int, int)> Disc(int size, COLORREF colour, COLORREF key) {
  return [=](int x, int y) {
    // Adding 0.5 measures from pixel centres, which keeps even sizes symmetric: for size 12,
    // columns 0 and 11 lie at -5.5 and +5.5.
    double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
    return dx * dx + dy * dy <= (size / 2.0) * (size / 2.0) ? colour : key;
  };
}

// Keyboard picture: 8 keys of 30 x 30 per row in two rows, in the mask's key colours.
constexpr COLORREF kKeys[2][8] = {{0x00F0F0, 0x00E0E0, 0x00D0D0, 0x00C0C0, 0x00ACA8, 0x00A0A0, 0x009090, 0x000050},
                                  {0x00FC00, 0xF80000, 0xF00000, 0xD00000, 0xC800C8, 0x900090, 0x600060, 0x00FCF8}};

class ControlsScreenshotTest : public LumControlTest {};

TEST_F(ControlsScreenshotTest, OneOfEachControl) {
  // The discs paint this colour outside their circle, and controls that show them get the same
  // value through SetTransparentColor or SetIconKeyColor. The two must agree for the corners to
  // drop out. A COLORREF holds blue in its high byte and red in its low one.
  const COLORREF key = 0xF8FCF8;
  // Computed colours stay within a byte: level's green ends at 100 + 109 = 209, and avatar reaches
  // 19 * 12 = 228 and 15 * 15 = 225. The radioOn dot is a disc of 10 shifted by 5, which centres
  // it in the disc of 20. In kbMask every 30 x 30 cell takes one colour of kKeys.
  auto skin = LumMakeTestSkin({
      {"button", 60, 20, Bevel(60, 20, 0xB07040, 0xF0C090, 0x603010)},
      {"buttonDown", 60, 20, Bevel(60, 20, 0x805020, 0x603010, 0xF0C090)},
      {"check", 20, 20, Bevel(20, 20, 0xFFFFFF, 0x808080, 0x404040)},
      {"checkOn", 20, 20, [](int x, int y) { return (x > 4 && x < 15 && y > 4 && y < 15) ? 0x00A000u : 0xFFFFFFu; }},
      {"radio", 20, 20, Disc(20, 0xFFFFFF, key), key},
      {"radioOn", 20, 20, [=](int x, int y) { return Disc(20, 0xFFFFFF, key)(x, y) == key ? key : (Disc(10, 1, 0)(x - 5, y - 5) == 1 ? 0x0000C0u : 0xFFFFFFu); }, key},
      {"icon", 12, 12, Disc(12, 0x00D0FF, key), key},
      {"arrow", 20, 20, [=](int x, int y) { return (y > 5 && y < 15 && std::abs(x - 10) <= (y - 5)) ? 0x202020u : 0xC0C0C0u; }},
      {"bar", 100, 12, [](int, int y) { return y == 5 || y == 6 ? 0x404040u : 0xD0D0D0u; }},
      {"thumb", 12, 12, Disc(12, 0x0040C0, key), key},
      {"level", 110, 12, [](int x, int y) { return (y >= 4 && y <= 7) ? RGB(0, 100 + x, 0) : 0xD0D0D0u; }},
      {"vbar", 110, 12, [](int, int y) { return (y >= 4 && y <= 7) ? 0x606060u : 0xD0D0D0u; }},
      {"avatar", 20, 16, [](int x, int y) { return RGB(x * 12, y * 15, 128); }},
      {"smile", 10, 10, Disc(10, 0x00E0FF, key), key},
      {"white", 16, 16, Disc(16, 0xF0F0F0, key), key},
      {"black", 16, 16, Disc(16, 0x202020, key), key},
      {"clock", 80, 24, LumSolid(0x303030)},
      {"clockBar", 70, 8, LumSolid(0x00C000)},
      {"anim0", 16, 16, Disc(16, 0x0000FF, key), key},
      {"round", 16, 16, Disc(16, 0x3060C0, key), key},
      {"picture", 24, 24, [](int x, int y) { return ((x / 6 + y / 6) % 2) ? 0xFFFFFFu : 0x0080FFu; }},
      {"kb", 240, 60, [](int x, int y) { return (x % 30 == 0 || y % 30 == 0) ? 0x000000u : 0xE8E8E8u; }},
      {"kbDown", 240, 60, [](int x, int y) { return (x % 30 == 0 || y % 30 == 0) ? 0x000000u : 0x80C0FFu; }},
      {"kbCaps", 240, 60, [](int x, int y) { return (x % 30 == 0 || y % 30 == 0) ? 0x000000u : 0xF0E0C0u; }},
      {"kbCapsDown", 240, 60, [](int x, int y) { return (x % 30 == 0 || y % 30 == 0) ? 0x000000u : 0x80C0FFu; }},
      {"kbMask", 240, 60, [](int x, int y) { return kKeys[std::min(y / 30, 1)][std::min(x / 30, 7)]; }, 0xFFFFFF},
  });
  // A null skin has to end the test here, because img dereferences it for the pictures below.
  ASSERT_NE(skin, nullptr);
  auto img = [&](const char* name) { return skin->GetImage(name); };

  auto* title = new AppText(1, 0, 2, 240, 14, m_screen);
  title->SetText(u"One of each control");
  m_screen->AddComponent(5, title);

  auto* button = new AppButton(2, 6, 20, 60, 20, m_screen);
  button->SetNormalImage(img("button"));
  button->SetPressedImage(img("buttonDown"));
  button->SetText(u"OK");
  button->SetTextColor(0xFFFFFF);
  m_screen->AddComponent(5, button);
  auto* check = new AppCheckBox(3, 72, 20, 20, 20, m_screen);
  check->SetNormalImage(img("check"));
  // The checked box is expected to show this picture; the pixel check at (81, 30) depends on it.
  check->SetPressedImage(img("checkOn"));
  check->SetChecked(true);
  m_screen->AddComponent(5, check);
  auto* radio = new AppRadioButton(4, 98, 20, 20, 20, m_screen);
  radio->SetNormalImage(img("radio"));
  radio->SetPressedImage(img("radioOn"));
  radio->SetTransparentColor(key);
  radio->SetChecked(true);
  m_screen->AddComponent(5, radio);
  auto* iconButton = new AppButtonImage(5, 124, 20, 60, 20, m_screen);
  iconButton->SetNormalImage(img("button"));
  iconButton->SetPressedImage(img("buttonDown"));
  iconButton->SetIcon(img("icon"));
  iconButton->SetIconPosition(4, 4);
  iconButton->SetIconKeyColor(key);
  iconButton->SetText(u"Go");
  iconButton->SetTextMargins(16, 0);
  m_screen->AddComponent(5, iconButton);
  auto* scroll = new AppButtonScroll(6, 190, 20, 20, 20, m_screen);
  scroll->SetNormalImage(img("arrow"));
  scroll->SetPressedImage(img("arrow"));
  m_screen->AddComponent(5, scroll);
  m_screen->AddComponent(5, new AppHotZone(7, 214, 20, 20, 20, m_screen));

  auto* edit = new AppShapeEdit(8, 6, 46, 140, 22, 0, m_screen);
  edit->SetHorizontalMargins(5, 5);
  edit->SetText(u"player one");
  m_screen->AddComponent(5, edit);
  auto* password = new AppEdit(9, 152, 46, 82, 22, AppEdit::kPasswordStyle, m_screen);
  password->SetFillColor(0xFFFFFF);
  password->SetFrameColor(0x404040);
  password->SetHorizontalMargins(4, 4);
  password->SetText(u"secret");
  m_screen->AddComponent(5, password);
  auto* rich = new AppShapeRichEdit(10, 6, 72, 228, 22, skin.get(), 4, m_screen);
  rich->AddSmile(u":)", "smile");
  rich->SetHorizontalMargins(5, 5);
  rich->SetText(u"hello :) there :) chat");
  m_screen->AddComponent(5, rich);

  auto* slider = new AppSlider(11, 6, 100, 100, 12, m_screen);
  slider->SetImages(img("bar"), img("thumb"));
  slider->SetTransparentColor(key);
  slider->SetValue(3);
  m_screen->AddComponent(5, slider);
  auto* volume = new AppVolumeSlider(12, 124, 100, 110, 12, m_screen);
  volume->SetImages(img("vbar"), img("thumb"));
  // The level picture is 110 pixels wide like the slider, so it has a column for every position of
  // the fill.
  volume->SetLevelImage(img("level"));
  volume->SetTransparentColor(key);
  volume->SetMaximum(100);
  volume->SetValue(60);
  m_screen->AddComponent(5, volume);

  auto* images = new AppShapeImageListBox(13, 6, 118, 110, 72, 2, 20, 16, m_screen);
  for (int i = 0; i < 6; ++i) {
    // Appending one digit gives the keys a0 to a5; this way of building them works for at most ten
    // items.
    std::u16string k = u"a" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    images->AddImageItem(k.c_str(), u"", img("avatar"), i, 0xFFFFFFFF);
  }
  // The key and the number both belong to the second item added above.
  images->SelectItem(u"a1", 1);
  m_screen->AddComponent(5, images);
  auto* lines = new AppShapeRichTextListBox(14, 122, 118, 112, 72, 1, 14, skin.get(), m_screen);
  lines->AddSmiley(u":)", "smile");
  // The three lines cover a code at the end, no code, and two codes with a space between them.
  lines->AddItem(u"Ann: hi :)", 0x000080, 0);
  lines->AddItem(u"Bob: hello", 0x800000, 0);
  lines->AddItem(u"Ann: :) :)", 0x000080, 0);
  m_screen->AddComponent(5, lines);

  auto* white = new AppCheckerImage(15, 6, 194, 16, 60, img("white"), img("black"), 16, 16, m_screen);
  white->SetTransparentColor(key);
  // Five pictures of 16 pixels need 80, more than the element's height of 60, so this stack cannot
  // fit without overlap. The three in the next element need 48 and do fit.
  white->SetCount(5);
  white->m_ghostTop = false;
  m_screen->AddComponent(5, white);
  auto* black = new AppCheckerImage(16, 26, 194, 16, 60, img("white"), img("black"), 16, 16, m_screen);
  black->SetSide(false);
  black->SetBottomAligned(false);
  black->SetCount(3);
  m_screen->AddComponent(5, black);
  auto* clock = new AppTimer(17, 48, 194, 80, 24, img("clock"), m_screen);
  // Both bars are 70 wide at x 5, leaving 5 pixels on either side of the 80 wide clock, and take
  // rows 3 to 10 and 13 to 20 of its 24.
  clock->m_bar1Image = img("clockBar");
  clock->m_bar1X = 5;
  clock->m_bar1Y = 3;
  clock->m_bar2Image = img("clockBar");
  clock->m_bar2X = 5;
  clock->m_bar2Y = 13;
  clock->m_moveLimit = 30;
  clock->m_totalLimit = 300;
  // Both times lie below their limits, 20 of 30 and 120 of 300, so neither bar stands for a full
  // or an empty clock.
  clock->SetMoveTime(20);
  clock->SetTotalTime(120);
  m_screen->AddComponent(5, clock);
  auto* animation = new AppImageAnimation(18, 134, 196, 16, 16, m_screen);
  animation->AddFrame(img("anim0"));
  animation->SetTransparentColor(key);
  m_screen->AddComponent(5, animation);
  // The panel spans x 156 to 233 and y 194 to 253, and the next two images lie inside it. It is
  // added with 4 where the other controls use 5.
  auto* panel = new AppShapeImage(19, 156, 194, 78, 60, nullptr, m_screen);
  m_screen->AddComponent(4, panel);
  auto* picture = new AppImage(20, 164, 202, 24, 24, img("picture"), m_screen);
  m_screen->AddComponent(5, picture);
  auto* round = new AppAntialiasImage(21, 200, 206, 16, 16, img("round"), m_screen);
  round->SetTransparentColor(key);
  m_screen->AddComponent(5, round);

  // The four pictures and the mask have the control's own size, 240 x 60, so one point means the
  // same key in all of them. No cell of kKeys uses 0xFFFFFF, the value passed after the mask.
  auto* keyboard = new AppKeyboard(22, 0, 260, 240, 60, img("kb"), img("kbDown"), img("kbCaps"), img("kbCapsDown"),
                                   img("kbMask"), 0xFFFFFF, m_screen);
  m_screen->AddComponent(5, keyboard);
  Open();
  // The point falls in column 45 / 30 = 1 and row (300 - 260) / 30 = 1, which is 0xF80000 in
  // kKeys.
  Down(45, 300);  // the caps key (second in the second row) drawn pressed

  // The background goes first, since a fill after the controls would cover them.
  Painter()->FillRectAlpha(0, 0, 239, 319, 0xE0F0F8, 0xE0F0F8, 100);
  m_screen->Draw(Painter());
  // Drawing the keyboard last means no other control can lie over the key that is checked below.
  keyboard->Draw(Painter());

  const char* home = std::getenv("BACKGAMMON_HOME");
  std::string path = std::string(home ? home : ".") + "/controls.png";
  std::string mkdir = "mkdir -p '" + std::string(home ? home : ".") + "'";
  // With -p, mkdir also returns 0 for a directory that already exists, so repeated runs pass.
  ASSERT_EQ(std::system(mkdir.c_str()), 0);
  EXPECT_TRUE(LumSaveSurfacePng(Painter()->GetSurface(), path)) << path;
  std::printf("screenshot: %s\n", path.c_str());

  // Each point is chosen inside its picture. The button sits at (6, 20), so this is its pixel (2,
  // 10), past the light edge; the box at (72, 20) gives (9, 10), inside the green square of 5 to
  // 14.
  EXPECT_EQ(PixelAt(8, 30), 0xB07040u) << "button face";
  EXPECT_EQ(PixelAt(81, 30), 0x00A000u) << "checked box";
  // On the keyboard this is (45, 40), off the grid lines, as 45 % 30 = 15 and 40 % 30 = 10. Both
  // pressed pictures have this face colour, so the check holds with or without caps.
  EXPECT_EQ(PixelAt(45, 300), 0x80C0FFu) << "pressed key";
  Up(45, 300);
}

}  // namespace
