// ShellUi: what the shell's screens share: the application's skins and fonts, controls placed from skin entries, fades.
#pragma once

#include "engine/sound_cues.h"
#include "platform/win_types.h"

#include <initializer_list>

class AppButton;
class AppImage;
class AppText;
class K7App;
class K7Options;
class LuSurface;
class LumApp;
class LumComponent;
class LumCompositor;
class LumFontBuffer;
class LumSkin;
namespace Lum {
class LumPainter;
}

namespace ShellUi {

// Each asks the application again and returns null when it or the object is missing.
K7App* App();
K7Options* Options();
LumSkin* MainSkin();
LumSkin* BackgroundSkin();
LumSkin* FacesSkin();
LumFontBuffer* Font(const char* name);
Lum::LumPainter* Painter();

// A skin entry's image (null when missing), stored position and image size ((0, 0) when
// missing), and its colour value, the transparent colour of a control (-1 when missing).
LuSurface* Image(LumSkin* skin, const char* name);
POINT Position(LumSkin* skin, const char* name);
SIZE ImageSize(LumSkin* skin, const char* name);
COLORREF Colour(LumSkin* skin, const char* name);

void PlayCue(K7SoundCue cue);
inline void PlayClick() { PlayCue(K7SoundCue::Click); }
// K7App::PressComponent: a key edge of Return to the component when it exists, is enabled and shown.
void Press(LumComponent* component, int pressed);

// A notification handler that calls a member function of the screen that set it.
template <class T, int (T::*Method)(LumApp*, LumComponent*, int)>
int Handler(void* target, LumApp* app, LumComponent* component, int code) {
  return (static_cast<T*>(target)->*Method)(app, component, code);
}

// An image control at (x, y) with the size of the skin entry's image, added to the screen's layer.
AppImage* AddImage(LumCompositor* screen, int layer, int id, LumSkin* skin, const char* name, int x, int y);
// A text control with a bitmap font and DrawText alignment, added to the screen's layer.
AppText* AddText(LumCompositor* screen, int layer, int id, int x, int y, int width, int height, const char* font,
                 UINT alignment, const WCHAR* text);
// The screens' "wndMainMenuButton" push button: that image as normal and pressed image with its
// transparent colour, caption fonts "MM" and "MM_HL".
AppButton* AddMenuButton(LumCompositor* screen, int layer, int id, int x, int y, int width, int height,
                         const WCHAR* caption);
// The caption button beside a check box of the option screens: the "wndMainMenuButton" image,
// fonts "Button" and "ButtonPushed" (and "ButtonDisabled" with disabledLook), text left-aligned.
AppButton* AddCheckBoxCaption(LumCompositor* screen, int layer, int id, int x, int y, int width, int height,
                              const WCHAR* text, bool disabledLook);

// The fade through black of the shell's transitions: the screen is drawn into an off-screen
// picture, then for each level (0 clear to 100 black) the picture goes to the painter under a
// black veil of that level in one deferred-flush section, followed by a pause of `pauseMs`.
void Fade(LumCompositor* screen, Lum::LumPainter* painter, std::initializer_list<int> levels, DWORD pauseMs);
// The same over a picture drawn already (`snapshot` has the painter's size).
void FadePicture(Lum::LumPainter* snapshot, Lum::LumPainter* painter, std::initializer_list<int> levels,
                 DWORD pauseMs);

// Draws the whole screen at once inside one deferred-flush section of the application painter.
void DrawScreen(LumCompositor* screen);

}  // namespace ShellUi
