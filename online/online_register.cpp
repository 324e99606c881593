// RegisterOnlineScreens: the login screen for the main menu's PLAY ONLINE, the lobby it opens, the
// table of a stored game it restores, the table information popup of the device game, the avatar
// download screen and the store stage of the online table.
#include "online/online_register.h"

#include "app/k7_app.h"
#include "online/login_replies.h"
#include "online/online_control_report.h"
#include "online/online_session.h"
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

// A stored game the login restores: its table opened in the stored stage, whose first show asks
// the server for the table state and the restore.
static bool OpenStoredTable(const StoredGameReply& reply) {
  return WndGameOnline::StartOnlineGame(reply.localSeat - 1, reply.tableId, reply.gameType == 2, reply.matchPoints,
                                        reply.timerKind, reply.stake, STORE_STAGE_STORED);
}

void RegisterOnlineScreens() {
  K7App::SetLoginScreenMaker(&MakeLoginScreen);
  K7App::SetTableInfoMaker(&MakeTableInfo);
  K7App::SetAvatarDownloadMaker(&MakeAvatarDownloadScreen);
  OnlineSession::SetStoredGameOpener(&OpenStoredTable);
  RegisterLobby();
  RegisterOnlineGame();
  RegisterOnlineControlReport();
}
