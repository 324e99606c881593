// IGameView: the game-table screen as the engine drives it.
#pragma once

#include "platform/win_types.h"

// The refresh, animation and end-of-game operations that the engine calls on the application's
// current game screen. Flags are 0 or 1; a repaint flag of 1 asks for an immediate draw of that
// part (the screen draws only when it is front-most). The screen implements it; the engine never
// keeps the pointer beyond one operation, because OnGameOver may end the screen.
class IGameView {
 public:
  virtual ~IGameView() = default;

  virtual void CloseToolbars(int closeMenu, int closeGame, int repaint) = 0;
  virtual void UpdateButtons() = 0;
  // Starts the screen's opponent timer (every 1000 ms a tick calls PlayComputerTurn).
  virtual void StartOpponentTimer() = 0;
  virtual void UpdateTurnIndicator(int show) = 0;
  virtual bool IsFrontmost() = 0;
  // The joystick cursor index (0-23 a point, 30 parked, 33 dice, 34 bar, 35 tray, -1 none);
  // the engine writes it and then calls UpdateCursor.
  virtual int GetCursorIndex() = 0;
  virtual void SetCursorIndex(int index) = 0;
  virtual void UpdateCursor(int repaint) = 0;
  // text null clears a status message; colour 0xA0000 marks a status message.
  virtual void SetStatusText(const WCHAR* text, COLORREF colour, int repaint) = 0;
  virtual void UpdateDice(int repaint) = 0;
  virtual void UpdateCheckers(int repaint) = 0;
  virtual void Repaint() = 0;
  virtual void UpdatePipCounts(int repaint, int refreshFace) = 0;
  virtual void UpdateScores(int repaint) = 0;
  virtual void UpdateMoveClock(int repaint) = 0;
  // ask 1: modal question, true when the user accepts the opponent's double; ask 0: announces
  // that the opponent accepted the user's double.
  virtual bool HandleDoubleOffer(int ask) = 0;
  virtual void UpdateCube(int repaint) = 0;
  virtual void AnimateDiceRoll() = 0;
  // side 1 the user, 0 the opponent; the board already shows the checker moved.
  virtual void AnimateCheckerMove(int from, int to, int side) = 0;
  // The game has ended (userWon 1: the user won). May start the next game, or delete the game
  // and its screen: the engine touches neither after this call returns.
  virtual void OnGameOver(int userWon, int points) = 0;
};
