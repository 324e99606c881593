// ToolbarGame: the GAME popup of the game table: undo, double, forfeit and, against the device, hint.
#pragma once

#include "framework/lum_component_group.h"

class AppButton;

// Commands (the button ids) the popup reports to its screen's handler.
constexpr int IDC_GAME_UNDO = 8;
constexpr int IDC_GAME_DOUBLE = 9;
constexpr int IDC_GAME_FORFEIT = 10;
constexpr int IDC_GAME_HINT = 11;

// A framed column of buttons that opens above the GAME button. The layout (online: three rows,
// device: four) follows the current game's online flag when the popup is built; the enable
// states are recomputed from the game on every Draw. A pen-up on the frame closes the popup.
class ToolbarGame : public LumComponentGroup {
 public:
  ToolbarGame(int id, LumElement* owner);
  ~ToolbarGame() override = default;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  // Click handler of every button: notifies the toolbar's handler with the button id.
  int OnButtonClick(LumApp* app, LumComponent* button, int code);
  // Called by the screen when the popup opens or closes; nothing to do.
  void OnShow() {}
  // Up and Down while the popup is open: consumed (the focus moves only when a focus order exists).
  int SelectPrevious(LumApp* app, int pressed);
  int SelectNext(LumApp* app, int pressed);
  bool IsOnline() const { return m_online; }

 private:
  // Whether a point (toolbar coordinates) lies on a button, enabled or not.
  bool IsOnButton(POINT point) const;

  bool m_online = false;
};
