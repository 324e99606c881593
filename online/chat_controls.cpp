// ChatControls: buttons, edit, lists and keyboard of the chat screens, from the main and smiley skins.
#include "online/chat_controls.h"

#include "app/k7_app.h"
#include "app/k7_options.h"
#include "app/shell_ui.h"
#include "controls/app_keyboard.h"
#include "controls/app_shape_rich_edit.h"
#include "controls/app_shape_rich_text_list_box.h"
#include "controls/lu_list.h"
#include "framework/app_button.h"
#include "framework/lum_compositor.h"

namespace ChatControls {

namespace {

// Builds ready-made controls for the chat screens, so that these share one look. Each builder
// takes its images, places and colours from the main skin, sets up the control, puts it on the
// given layer of the screen and returns it for the caller to use further. The edit and the list
// also get the smiley skin and the options' smiley codes, which lets them show the same smileys.
// The scroll buttons are the exception: they attach to a list that exists already.
LumSkin* SmileySkin() {
  K7App* app = ShellUi::App();
  return app != nullptr ? app->GetSmileySkin() : nullptr;
}

// Calls add(code, image name) for every smiley of the options.
template <class Add>
void ForEachSmiley(Add add) {
  const K7Options* options = ShellUi::Options();
  // Without options the controls are still built, just with no smileys registered.
  if (options == nullptr) return;
  for (int i = 0; i < options->GetSmileyCount(); ++i) {
    // An index for which the options give no pair is passed over, and the smileys after it are
    // still registered.
    if (const Lum::LuPair* smiley = options->GetSmiley(i)) add(smiley->first.c_str(), smiley->second.c_str());
  }
}

}  // namespace

AppButton* AddTextButton(LumCompositor* screen, int layer, int id, int x, int y, const WCHAR* caption, UINT format) {
  // This call also puts the button on the layer, so there is no AddComponent here as in the other
  // builders.
  AppButton* button = ShellUi::AddMenuButton(screen, layer, id, x, y, 80, 20, caption);
  button->SetDisabledImage(ShellUi::Image(ShellUi::MainSkin(), "wndMainMenuButton"));
  button->SetDisabledFont(ShellUi::Font("MM_Dis"));
  button->SetTextFormat(format);
  return button;
}

AppButton* AddSkinButton(LumCompositor* screen, int layer, int id, const char* placeEntry, const char* normal,
                         const char* pressed) {
  LumSkin* skin = ShellUi::MainSkin();
  // Place, size and transparent colour all come from placeEntry; the two images have no say in
  // them, so they should fit that entry's size.
  const POINT at = ShellUi::Position(skin, placeEntry);
  const SIZE size = ShellUi::ImageSize(skin, placeEntry);
  auto* button = new AppButton(id, at.x, at.y, size.cx, size.cy, screen);
  button->SetNormalImage(ShellUi::Image(skin, normal));
  button->SetPressedImage(ShellUi::Image(skin, pressed));
  button->SetTransparentColor(ShellUi::Colour(skin, placeEntry));
  screen->AddComponent(layer, button);
  return button;
}

AppShapeRichEdit* AddTextEdit(LumCompositor* screen, int layer, int id, int x, int y) {
  auto* edit = new AppShapeRichEdit(id, x, y, 222, 21, SmileySkin(), 4, screen);
  // A unit is taken while the text is at most the maximum long: 19 lets 20 be typed.
  edit->SetMaxLength(19);
  edit->SetFont(u"Arial", 14, 6, 400, false, false);
  // COLORREF keeps red in the lowest byte: 0x21437C is red 0x7C = 124, green 0x43 = 67 and blue
  // 0x21 = 33.
  edit->SetCaretColor(kTextColour);
  edit->SetTextColor(kTextColour);
  // Despite its name, this call is given the colour of selected text.
  edit->SetTextStyle(kSelectedTextColour);
  edit->SetHorizontalMargins(4, 4);
  edit->SetVerticalMargins(3, 3);
  // The smileys are registered before the edit joins the screen, so it is complete when it can
  // first be drawn.
  ForEachSmiley([edit](const WCHAR* code, const char* image) { edit->AddSmile(code, image); });
  screen->AddComponent(layer, edit);
  return edit;
}

AppShapeRichTextListBox* AddList(LumCompositor* screen, int layer, int id, int x, int y, int width, int height,
                                 int selectionMode, int lineHeight) {
  auto* list = new AppShapeRichTextListBox(id, x, y, width, height, selectionMode, lineHeight, SmileySkin(), screen);
  list->SetFont(u"Arial", 12, 5, 400, false, false);
  ForEachSmiley([list](const WCHAR* code, const char* image) { list->AddSmiley(code, image); });
  screen->AddComponent(layer, list);
  return list;
}

void AddScrollButtons(AppShapeRichTextListBox* list, int upX, int upY, int downX, int downY, const char* down,
                      const char* downPressed) {
  LumSkin* skin = ShellUi::MainSkin();
  // With no skin there are no images for the buttons, and the list stays without them.
  if (skin == nullptr) return;
  // The flag is false for the up button and true for the down button. The up images are fixed;
  // only the down images differ between callers.
  AppListBox::CreateScrollButton(list, false, upX, upY, skin, "wndChatLogUp", "wndChatLogUpActive", nullptr);
  AppListBox::CreateScrollButton(list, true, downX, downY, skin, down, downPressed, nullptr);
}

AppKeyboard* AddKeyboard(LumCompositor* screen, int layer, int id, bool visible) {
  LumSkin* skin = ShellUi::MainSkin();
  LuSurface* keys = ShellUi::Image(skin, "wndKeyboardNormal");
  // The keyboard takes its size from the normal image, so a skin with another image changes the
  // area it covers.
  const SIZE size = ShellUi::ImageSize(skin, "wndKeyboardNormal");
  auto* keyboard = new AppKeyboard(id, 7, 199, size.cx, size.cy, keys, ShellUi::Image(skin, "wndKeyboardNormalActive"),
                                   ShellUi::Image(skin, "wndKeyboardCapsLock"),
                                   ShellUi::Image(skin, "wndKeyboardCapsLockActive"),
                                   ShellUi::Image(skin, "wndKeyboardMask"), ShellUi::Colour(skin, "wndKeyboardMask"),
                                   screen);
  // This colour belongs to the key images; the mask was given its own colour in the constructor.
  keyboard->SetTransparentColor(ShellUi::Colour(skin, "wndKeyboardNormal"));
  keyboard->SetVisible(visible);
  screen->AddComponent(layer, keyboard);
  return keyboard;
}

}  // namespace ChatControls
