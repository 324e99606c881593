// ToolbarMenu: the MENU popup of the game table: main menu, settings, options, information, mute
// and, online, the table commands.
#pragma once

#include "framework/lum_component_group.h"

// Commands (the button ids) the popup reports to its screen's handler.
constexpr int IDC_MENU_MAIN_MENU = 5;
constexpr int IDC_MENU_SETTINGS = 7;
constexpr int IDC_MENU_GAME_OPTIONS = 9;
constexpr int IDC_MENU_LEAVE_TABLE = 11;
constexpr int IDC_MENU_STORE = 13;
constexpr int IDC_MENU_CHAT = 15;
constexpr int IDC_MENU_TALK = 17;
constexpr int IDC_MENU_TABLE_INFO = 19;
constexpr int IDC_MENU_PLAYERS_INFO = 20;
constexpr int IDC_MENU_MUTE = 21;
constexpr int IDC_MENU_MUTE_CHECK = 22;

// A framed column of buttons that opens above the MENU button; ten rows online, six against the
// device, chosen by the current game's online flag when it is built. The mute check box, TALK
// and the STORE/RESTORE caption follow the options and the screen's store state on every Draw.
// Pen messages on the frame are not consumed.
class ToolbarMenu : public LumComponentGroup {
 public:
  ToolbarMenu(int id, LumElement* owner);
  ~ToolbarMenu() override = default;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  int OnButtonClick(LumApp* app, LumComponent* button, int code);
  void OnShow() {}
  int SelectPrevious(LumApp* app, int pressed);
  int SelectNext(LumApp* app, int pressed);
  bool IsOnline() const { return m_online; }

 private:
  bool m_online = false;
};
