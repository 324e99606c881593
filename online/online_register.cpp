// RegisterOnlineScreens: the login screen for the main menu's PLAY ONLINE, the lobby it opens, the
// table information popup of the device game and the store stage of the online table.
#include "online/online_register.h"

#include "app/k7_app.h"
#include "online/online_control_report.h"
#include "online/wnd_avatar_download.h"
#include "online/wnd_game_online.h"
#include "online/wnd_join.h"
#include "online/wnd_login.h"
#include "online/wnd_table_info.h"

static WndCompositor* MakeLoginScreen() {
  return new WndLogin(nullptr);
}

static WndCompositor* MakeTableInfo(WndCompositor* owner) {
  return new WndTableInfo(owner);
}

static WndCompositor* MakeAvatarDownloadScreen(WndCompositor* owner) {
  return new WndAvatarDownload(owner);
}

void RegisterOnlineScreens() {
  K7App::SetLoginScreenMaker(&MakeLoginScreen);
  K7App::SetTableInfoMaker(&MakeTableInfo);
  K7App::SetAvatarDownloadMaker(&MakeAvatarDownloadScreen);
  RegisterLobby();
  RegisterOnlineGame();
  RegisterOnlineControlReport();
}
