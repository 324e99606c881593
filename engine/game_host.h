// IGameHost: the application object as the engine reaches it.
#pragma once

class IElementTimers;
class IGameNetClient;
class IGameOptions;
class IGameView;
class IShellNotifier;
class ISoundCues;

// The engine reaches the current game screen, the options, the sounds, the shell notification,
// the element timers and the network client only through the host, and asks again each time:
// the current screen and the client change while a game runs. Any of them may be null; the
// engine then skips that call. User-interface thread only.
class IGameHost {
 public:
  virtual ~IGameHost() = default;
  virtual IGameView* GetGameView() = 0;
  virtual IGameOptions* GetGameOptions() = 0;
  virtual ISoundCues* GetSoundCues() = 0;
  virtual IShellNotifier* GetShellNotifier() = 0;
  virtual IElementTimers* GetElementTimers() = 0;
  virtual IGameNetClient* GetGameNetClient() = 0;
};

namespace BG {
// The host of the engine; null until the application sets it (the engine then runs without
// screen, options, sound or network). Not owned.
void SetGameHost(IGameHost* host);
IGameHost* GetGameHost();
}  // namespace BG
