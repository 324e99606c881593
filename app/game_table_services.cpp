// What the game table and its popups reach of the application object, null-safe.
#include "app/game_table_services.h"

#include "app/k7_app.h"
#include "app/wnd_game.h"
#include "engine/game_services.h"
#include "framework/lum_component.h"
#include "framework/lum_skin.h"

namespace GameTable {

LumSkin* MainSkin() {
  K7App* app = K7App::GetApp();
  return app ? app->GetMainSkin() : nullptr;
}

LumSkin* SmileySkin() {
  K7App* app = K7App::GetApp();
  return app ? app->GetSmileySkin() : nullptr;
}

K7Options* Options() {
  K7App* app = K7App::GetApp();
  return app ? app->GetOptions() : nullptr;
}

BGammonGame* Game() {
  K7App* app = K7App::GetApp();
  return app ? app->GetGame() : nullptr;
}

Lum::LumPainter* Painter() {
  K7App* app = K7App::GetApp();
  return app ? app->GetPainter() : nullptr;
}

LumFontBuffer* Font(const char* name) {
  K7App* app = K7App::GetApp();
  return app ? app->GetFont(name) : nullptr;
}

// Null also comes back while the application runs a screen of another class, since dynamic_cast
// yields null for it as it does for a null pointer.
WndGame* Screen() {
  K7App* app = K7App::GetApp();
  return app ? dynamic_cast<WndGame*>(app->GetGameScreen()) : nullptr;
}

LuSurface* Image(const char* name) {
  LumSkin* skin = MainSkin();
  return skin ? skin->GetImage(name) : nullptr;
}

// The result of GetPosition is not looked at, so a caller cannot tell an entry placed at (0, 0)
// from a missing skin.
POINT Position(const char* name) {
  POINT p{0, 0};
  if (LumSkin* skin = MainSkin())
    skin->GetPosition(name, &p);
  return p;
}

// The picture bits serve only as the sign of success; the size arrives through the two out
// parameters.
SIZE ImageSize(const char* name) {
  int width = 0;
  int height = 0;
  LumSkin* skin = MainSkin();
  if (!skin || !skin->GetImageBits(name, &width, &height))
    return SIZE{0, 0};
  return SIZE{width, height};
}

// COLORREF is unsigned, so test the result against 0xFFFFFFFF; a "less than zero" test would never
// hold.
COLORREF Colour(const char* name) {
  COLORREF colour = 0xFFFFFFFF;
  LumSkin* skin = MainSkin();
  if (!skin || !skin->GetColor(name, &colour))
    return 0xFFFFFFFF;
  return colour;
}

void PlayCue(K7SoundCue cue) { BG::PlaySoundCue(cue); }

// Any nonzero value counts as a press, and without an application the call does nothing.
void PressComponent(LumComponent* component, int pressed) {
  if (K7App* app = K7App::GetApp())
    app->PressComponent(component, pressed != 0);
}

}  // namespace GameTable
