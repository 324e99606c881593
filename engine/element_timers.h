// IElementTimers: stopping the game screen's element timers.
#pragma once

#include "platform/win_types.h"

class IGameView;

// Element timer ids of the game screen that the engine stops.
enum class GameTimer : UINT {
  OpponentTurn = 1,  // IDT_OPPONENT_TURN: the device's turn, every 1000 ms
  MoveClock = 3,     // IDT_MOVE_CLOCK: one second of the online move clock
};

// LumApp::KillElementTimer for a game screen; killing a timer that does not run is harmless.
class IElementTimers {
 public:
  virtual ~IElementTimers() = default;
  virtual void KillElementTimer(IGameView* screen, GameTimer timer) = 0;
};
