// Null-safe access to the engine's host services for the game object.
#pragma once

#include "engine/element_timers.h"
#include "engine/game_view.h"
#include "engine/sound_cues.h"

#include "platform/win_types.h"

class IGameNetClient;
class IGameOptions;

namespace BG {

// The application's current game screen, or a screen that ignores every call when there is
// none (no host, or no screen). Ask again after anything that may change the screen.
IGameView& CurrentView();
// The options store, or defaults (everything off, beginner, no statistics) when there is none.
IGameOptions& CurrentOptions();
// The network client, or null when offline.
IGameNetClient* CurrentNetClient();
void PlaySoundCue(K7SoundCue cue);
void ShowShellNotification(const WCHAR* text);
void KillGameTimer(GameTimer timer);

}  // namespace BG
