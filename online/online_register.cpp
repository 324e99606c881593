// RegisterOnlineScreens: the login screen for the main menu's PLAY ONLINE, the lobby it opens and
// the store stage of the online table.
#include "online/online_register.h"

#include "app/k7_app.h"
#include "online/online_control_report.h"
#include "online/wnd_game_online.h"
#include "online/wnd_join.h"
#include "online/wnd_login.h"

static WndCompositor* MakeLoginScreen() {
  return new WndLogin(nullptr);
}

void RegisterOnlineScreens() {
  K7App::SetLoginScreenMaker(&MakeLoginScreen);
  RegisterLobby();
  RegisterOnlineGame();
  RegisterOnlineControlReport();
}
