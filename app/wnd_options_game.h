// WndOptionsGame: the GAME OPTIONS screen: single game or match, points, doubling, skill, colour and three switches.
#pragma once

#include "app/wnd_compositor.h"

#include <cstdint>

class AppButton;
class AppCheckBox;
class AppRadioButton;
class AppShapeImage;
class AppText;

// Run modally by the main menu and the game table's MENU popup. Edits a private copy of the
// values, loaded each time the screen is shown; DONE, the one way out, writes them back and
// saves. In an online game the settings of play are fixed and only colour and switches change.
class WndOptionsGame : public WndCompositor {
 public:
  enum ControlId : int {
    IDC_DONE = 5,
    IDC_POINTS = 40,
    IDC_POINTS_FRAME = 41,
    IDC_POINTS_DOWN = 42,
    IDC_POINTS_UP = 44,
    IDC_SINGLE = 36,
    IDC_SINGLE_CAPTION = 37,
    IDC_MATCH = 38,
    IDC_MATCH_CAPTION = 39,
    IDC_DOUBLE = 46,
    IDC_DOUBLE_CAPTION = 47,
    IDC_BEGINNER = 50,
    IDC_BEGINNER_CAPTION = 51,
    IDC_ADVANCED = 52,
    IDC_ADVANCED_CAPTION = 53,
    IDC_WHITE = 56,
    IDC_WHITE_CAPTION = 57,
    IDC_RED = 58,
    IDC_RED_CAPTION = 59,
    IDC_JOYSTICK = 72,
    IDC_JOYSTICK_CAPTION = 73,
    IDC_AUTO_ROLL = 74,
    IDC_AUTO_ROLL_CAPTION = 75,
    IDC_HELP_MODE = 76,
    IDC_HELP_MODE_CAPTION = 77,
  };

  explicit WndOptionsGame(LumElement* owner);
  ~WndOptionsGame() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnKeyRight(LumApp* app, int pressed) override;
  int OnKeyLeft(LumApp* app, int pressed) override;
  int OnKeyUp(LumApp* app, int pressed) override;
  int OnKeyDown(LumApp* app, int pressed) override;
  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnKeyEscape(LumApp* app, int pressed) override;
  virtual int MoveUp(LumApp* app, int pressed) { return OnKeyUp(app, pressed); }
  virtual int MoveDown(LumApp* app, int pressed) { return OnKeyDown(app, pressed); }
  virtual int MoveLeft(LumApp* app, int pressed) { return OnKeyLeft(app, pressed); }
  virtual int MoveRight(LumApp* app, int pressed) { return OnKeyRight(app, pressed); }
  virtual int PressFocusItem(LumApp* app, int pressed);

  void LoadValues();
  void SaveValues();
  // Brings the chosen groups of controls in line with the working values (the points are kept
  // within 2 to 99 here); with repaint the whole screen is drawn.
  void UpdateControls(bool gameplay, bool skill, bool colour, bool switches, bool repaint);

  // Each returns 1 when it changed something and 0 when it did nothing.
  int OnSingleClicked(LumApp* app, LumComponent* button, int code);
  int OnMatchClicked(LumApp* app, LumComponent* button, int code);
  int OnDoubleToggled(LumApp* app, LumComponent* button, int code);
  int OnPointsDecrease(LumApp* app, LumComponent* button, int code);
  int OnPointsIncrease(LumApp* app, LumComponent* button, int code);
  int OnBeginnerClicked(LumApp* app, LumComponent* button, int code);
  int OnAdvancedClicked(LumApp* app, LumComponent* button, int code);
  int OnWhiteClicked(LumApp* app, LumComponent* button, int code);
  int OnRedClicked(LumApp* app, LumComponent* button, int code);
  int OnJoystickToggled(LumApp* app, LumComponent* button, int code);
  int OnAutoRollToggled(LumApp* app, LumComponent* button, int code);
  int OnHelpModeToggled(LumApp* app, LumComponent* button, int code);
  int OnDoneClicked(LumApp* app, LumComponent* button, int code);

  // The working values (for tests).
  bool GetMatch() const { return m_match; }
  bool GetDoubling() const { return m_doubling; }
  int32_t GetPoints() const { return m_points; }
  int GetKeyRow() const { return m_keyRow; }

  static bool IsOnlineGame();
  static bool IsDeviceGame();

 private:
  using Handler = int (*)(void*, LumApp*, LumComponent*, int);
  void Separator(int leftId, int rightId, int captionId, const char* entry, int gap, const WCHAR* caption);
  template <class Box>
  Box* AddBox(int layer, int id, const char* entry, const char* disabledImage, Handler handler);
  AppButton* AddCaption(int layer, int id, LumComponent* box, double widthFactor, const WCHAR* text,
                        bool disabledLook, Handler handler);
  void DrawControl(LumComponent* control);
  void SetEnabled(int id, bool enabled);

  bool m_match = false;
  bool m_doubling = false;
  int32_t m_points = 1;
  bool m_skill = false;
  bool m_red = false;
  int32_t m_reserved = 0;
  bool m_autoRoll = false;
  bool m_helpMode = false;
  bool m_joystick = true;
  int32_t m_keyRow = 6;
};
