// WndMainMenu: the hub screen: resume or start a game, the scoreboard, settings, options, help and exit.
#pragma once

#include "app/wnd_compositor.h"

class AppButton;

// Created once by the splash and kept by K7App until shutdown; closed and opened again, never
// destroyed while the program runs. Its modal screens run over it and are destroyed when they
// return. User-interface thread only.
class WndMainMenu : public WndCompositor {
 public:
  enum ControlId : int {
    IDC_BACKGROUND = 1,
    IDC_RESUME = 2,
    IDC_PLAY_DEVICE = 7,
    IDC_PLAY_ONLINE = 8,
    IDC_SCOREBOARD = 9,
    IDC_SETTINGS = 10,
    IDC_GAME_OPTIONS = 11,
    IDC_HELP = 12,
    IDC_EXIT = 13,
    IDC_TITLE = 14,
    IDC_TITLE_BAR = 16,
  };
  static constexpr COLORREF kCaptionColour = 0x1C78;
  static constexpr int kDisabledOpacity = 80;

  WndMainMenu();
  ~WndMainMenu() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnOpen(LumApp* app) override;
  int OnKeyUp(LumApp* app, int pressed) override;
  int OnKeyDown(LumApp* app, int pressed) override;
  int OnKeyEscape(LumApp* app, int pressed) override;
  virtual int MoveUp(LumApp* app, int pressed) { return OnKeyUp(app, pressed); }
  virtual int MoveDown(LumApp* app, int pressed) { return OnKeyDown(app, pressed); }
  virtual int PressFocusItem(LumApp* app, int pressed);

  // RESUME is enabled exactly while the application has a game screen (drawn at 80% opacity
  // when not); with repaint the whole menu is drawn at once.
  void UpdateResumeButton(bool repaint);

  int OnResumeClicked(LumApp* app, LumComponent* button, int code);
  int OnPlayDeviceClicked(LumApp* app, LumComponent* button, int code);
  int OnPlayOnlineClicked(LumApp* app, LumComponent* button, int code);
  int OnScoreboardClicked(LumApp* app, LumComponent* button, int code);
  int OnSettingsClicked(LumApp* app, LumComponent* button, int code);
  int OnGameOptionsClicked(LumApp* app, LumComponent* button, int code);
  int OnHelpClicked(LumApp* app, LumComponent* button, int code);
  // 0 when the answer is NO.
  int OnExitClicked(LumApp* app, LumComponent* button, int code);

  // Creates the game against the device and its screen (the current ones are deleted) and
  // starts the first game with the user to move; the caller opens the screen.
  static void StartDeviceGame();

 private:
  // The question before a new game ends the current one; false when it is answered NO.
  bool ConfirmNewGame();
  template <class Screen>
  void RunScreen();

  AppButton* m_resume = nullptr;  // owned by its layer
};
