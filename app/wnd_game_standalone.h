// WndGameStandalone: the game table of a game or match against the device.
#pragma once

#include "app/wnd_game.h"

#include <memory>

class AppImageAnimation;
class BGammonGame;

// The board view with Roll, Done, the dice, the MENU and GAME popups, the user's picture and
// the computer opponent's face. Created by the main menu after the game; holds no game data:
// the game lives in K7App, settings and statistics in K7Options. The device's turn runs on the
// opponent timer only while the screen is in front. When the player stops after a game, the
// application forgets the game and the screen at once; the screen goes to DeleteLater and takes
// the game with it, so both outlive the engine's call that ended the game.
class WndGameStandalone : public WndGame {
 public:
  enum ControlId : int {
    IDC_FACE = 111,
    IDC_PICTURE = 110,
  };
  // The shell notification timer of the doubling notice: never started (see OnMessage).
  static constexpr int IDT_DOUBLE_NOTICE = 888;
  static constexpr double kAdvancedRating = 1800.0;
  static constexpr double kBeginnerRating = 1500.0;
  // A pip difference of this much either way changes the face's mood.
  static constexpr int kMoodPips = 20;

  WndGameStandalone();
  ~WndGameStandalone() override;

  // The first paint of the first device game of the run fades in from black.
  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  void UpdateBotFace(int repaint) override;
  void OnGameOver(int userWon, int points) override;

  int OnMenuCommand(LumApp* app, LumComponent* component, int code) override;
  int OnGameCommand(LumApp* app, LumComponent* component, int code) override;
  int OnRollClicked(LumApp* app, LumComponent* component, int code) override;
  int OnDoneClicked(LumApp* app, LumComponent* component, int code) override;
  int OnDiceClicked(LumApp* app, LumComponent* component, int code) override;

  // The mood of a pip difference (the device's count minus the user's): 0 joyful, 1 normal, 2 sad.
  static int Mood(int difference);
  // Makes the next device game screen fade in again (tests).
  static void ResetFirstPaint() { s_firstPaint = true; }
  // True once the player has stopped: the screen waits for DeleteLater.
  bool IsRetired() const { return m_retired; }

 private:
  // The game options' skill level sets the computer opponent's rating.
  void SetBotRating();
  // The player stops after a game: see the class comment. The menu opens unless the window is gone.
  void Retire();

  AppImageAnimation* m_face = nullptr;  // owned by its layer
  std::unique_ptr<BGammonGame> m_retiredGame;  // the stopped game, deleted with the screen
  bool m_retired = false;
  static inline bool s_firstPaint = true;
};
