// What the game table and its popups reach of the application object, null-safe.
#pragma once

#include "engine/sound_cues.h"

#include "platform/win_types.h"

class BGammonGame;
class K7Options;
class LuSurface;
class LumComponent;
class LumFontBuffer;
class LumSkin;
class WndGame;
namespace Lum {
class LumPainter;
}

// Each accessor asks the application again (the current game and screen change while the
// program runs) and returns null when the application or the object is missing.
namespace GameTable {

LumSkin* MainSkin();
LumSkin* SmileySkin();
K7Options* Options();
BGammonGame* Game();
Lum::LumPainter* Painter();
LumFontBuffer* Font(const char* name);
// The application's current game screen, when it is a game table.
WndGame* Screen();
// The main skin's image, null when the entry is missing.
LuSurface* Image(const char* name);
// The entry's position; (0, 0) when missing.
POINT Position(const char* name);
// The entry's image size; 0 x 0 when missing.
SIZE ImageSize(const char* name);
// The entry's colour value (the transparent colour of a control); -1 when missing.
COLORREF Colour(const char* name);
// Through the engine's host, as the engine plays its own cues.
void PlayCue(K7SoundCue cue);
// Sends the action key edge to the component when it exists, is enabled and visible.
void PressComponent(LumComponent* component, int pressed);

}  // namespace GameTable
