// IGameHost: the application object as the engine reaches it.
#include "engine/game_host.h"

namespace BG {

static IGameHost* s_host = nullptr;

void SetGameHost(IGameHost* host) { s_host = host; }

IGameHost* GetGameHost() { return s_host; }

}  // namespace BG
