// ShellUi: the shell screens' shared helpers.
#include "app/shell_ui.h"

#include "app/k7_app.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_text.h"
#include "framework/lu_surface.h"
#include "framework/lum_compositor.h"
#include "framework/lum_painter.h"
#include "framework/lum_skin.h"

namespace ShellUi {

// Gives the shell's screens null-tolerant access to the application's skins, fonts, painter and
// sounds, and builds controls and fades on top of it. The getters go through App() at each call,
// so nothing is cached here and a missing application turns into a null that the skin helpers
// accept. The Add functions combine those lookups, configure a new control, then hand it to a
// screen layer. Fade takes one picture of a screen and passes it to FadePicture, which repeats it
// under changing levels of black.
K7App* App() { return K7App::GetApp(); }

K7Options* Options() { return App() != nullptr ? App()->GetOptions() : nullptr; }

LumSkin* MainSkin() { return App() != nullptr ? App()->GetMainSkin() : nullptr; }

LumSkin* BackgroundSkin() { return App() != nullptr ? App()->GetBackgroundSkin() : nullptr; }

LumSkin* FacesSkin() { return App() != nullptr ? App()->GetFacesSkin() : nullptr; }

LumFontBuffer* Font(const char* name) { return App() != nullptr ? App()->GetFont(name) : nullptr; }

Lum::LumPainter* Painter() { return App() != nullptr ? App()->GetPainter() : nullptr; }

LuSurface* Image(LumSkin* skin, const char* name) { return skin != nullptr ? skin->GetImage(name) : nullptr; }

POINT Position(LumSkin* skin, const char* name) {
  POINT point{0, 0};
  // A failed lookup resets the point, so whatever the call may have written to it does not reach
  // the caller.
  if (skin != nullptr && !skin->GetPosition(name, &point)) point = POINT{0, 0};
  return point;
}

SIZE ImageSize(LumSkin* skin, const char* name) {
  int width = 0, height = 0;
  // The image bits are fetched just for their dimensions; a null result discards both.
  if (skin == nullptr || skin->GetImageBits(name, &width, &height) == nullptr) return SIZE{0, 0};
  return SIZE{width, height};
}

COLORREF Colour(LumSkin* skin, const char* name) {
  COLORREF colour = 0xFFFFFFFFu;
  if (skin == nullptr || !skin->GetColor(name, &colour)) return 0xFFFFFFFFu;
  return colour;
}

void PlayCue(K7SoundCue cue) {
  if (App() != nullptr) App()->GetSoundCues()->PlayCue(cue);
}

void Press(LumComponent* component, int pressed) {
  if (App() != nullptr) App()->PressComponent(component, pressed != 0);
}

// The screen must not be null. A missing skin entry still yields a control, with size 0 by 0 and a
// null image, so callers get a pointer either way.
AppImage* AddImage(LumCompositor* screen, int layer, int id, LumSkin* skin, const char* name, int x, int y) {
  const SIZE size = ImageSize(skin, name);
  auto* image = new AppImage(id, x, y, size.cx, size.cy, Image(skin, name), screen);
  screen->AddComponent(layer, image);
  return image;
}

AppText* AddText(LumCompositor* screen, int layer, int id, int x, int y, int width, int height, const char* font,
                 UINT alignment, const WCHAR* text) {
  auto* control = new AppText(id, x, y, width, height, screen);
  control->SetFont(Font(font));
  control->SetAlignment(alignment);
  control->SetText(text);
  // The control joins the layer only after its font, alignment and text are set.
  screen->AddComponent(layer, control);
  return control;
}

AppButton* AddMenuButton(LumCompositor* screen, int layer, int id, int x, int y, int width, int height,
                         const WCHAR* caption) {
  LumSkin* skin = MainSkin();
  auto* button = new AppButton(id, x, y, width, height, screen);
  button->SetNormalImage(Image(skin, "wndMainMenuButton"));
  // Both states share one picture, so a press shows only through the change of font from "MM" to
  // "MM_HL".
  button->SetPressedImage(Image(skin, "wndMainMenuButton"));
  button->SetTransparentColor(Colour(skin, "wndMainMenuButton"));
  button->SetNormalFont(Font("MM"));
  button->SetPressedFont(Font("MM_HL"));
  button->SetText(caption);
  screen->AddComponent(layer, button);
  return button;
}

AppButton* AddCheckBoxCaption(LumCompositor* screen, int layer, int id, int x, int y, int width, int height,
                              const WCHAR* text, bool disabledLook) {
  LumSkin* skin = MainSkin();
  auto* caption = new AppButton(id, x, y, width, height, screen);
  LuSurface* image = Image(skin, "wndMainMenuButton");
  caption->SetNormalImage(image);
  caption->SetPressedImage(image);
  caption->SetTransparentColor(Colour(skin, "wndMainMenuButton"));
  caption->SetNormalFont(Font("Button"));
  caption->SetPressedFont(Font("ButtonPushed"));
  // Without disabledLook the button gets no disabled image or font from here, so a caller that
  // disables it should pass true.
  if (disabledLook) {
    caption->SetDisabledImage(image);
    caption->SetDisabledFont(Font("ButtonDisabled"));
  }
  caption->SetTextFormat(4);
  caption->SetText(text);
  screen->AddComponent(layer, caption);
  return caption;
}

void FadePicture(Lum::LumPainter* snapshot, Lum::LumPainter* painter, std::initializer_list<int> levels,
                 DWORD pauseMs) {
  // Both painters are needed; with either missing the call returns at once, without any pause.
  if (snapshot == nullptr || painter == nullptr) return;
  const int width = painter->GetWidth(), height = painter->GetHeight();
  for (int level : levels) {
    painter->PushClip(nullptr, nullptr);
    // Each level starts from the untouched snapshot, so veils do not add up. Levels 20 and 40 give
    // 20 and then 40 percent black; laying 40 over the earlier 20 would give 52.
    painter->Blit(0, 0, width, height, snapshot->GetSurface(), 0, 0, 0xFFFFFFFFu, 100, 1);
    // The fill takes its last column and row, while Blit takes a width and height: a painter 240
    // wide is filled from 0 to 239.
    painter->FillRectAlpha(0, 0, width - 1, height - 1, 0, 0, level);
    painter->PopClip(nullptr);
    // The pause comes after PopClip, so the section is closed before the wait. Sleep blocks the
    // calling thread: five levels at 30 ms hold it for at least 150 ms.
    Sleep(pauseMs);
  }
}

void Fade(LumCompositor* screen, Lum::LumPainter* painter, std::initializer_list<int> levels, DWORD pauseMs) {
  if (screen == nullptr || painter == nullptr) return;
  // The snapshot is local and lasts for the whole fade. The screen is drawn into it once, so later
  // changes to the screen do not appear during the fade.
  Lum::LumPainter snapshot(painter->GetWidth(), painter->GetHeight());
  screen->Draw(&snapshot);
  FadePicture(&snapshot, painter, levels, pauseMs);
}

void DrawScreen(LumCompositor* screen) {
  Lum::LumPainter* painter = Painter();
  if (screen == nullptr || painter == nullptr) return;
  painter->PushClip(nullptr, nullptr);
  screen->Draw(painter);
  painter->PopClip(nullptr);
}

}  // namespace ShellUi
