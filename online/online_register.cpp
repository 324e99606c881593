// RegisterOnlineScreens: the login screen for the main menu's PLAY ONLINE.
#include "online/online_register.h"

#include "app/k7_app.h"
#include "online/wnd_login.h"

static WndCompositor* MakeLoginScreen() {
  return new WndLogin(nullptr);
}

void RegisterOnlineScreens() {
  K7App::SetLoginScreenMaker(&MakeLoginScreen);
}
