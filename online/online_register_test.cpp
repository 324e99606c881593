// The main menu's PLAY ONLINE opens the login screen that the online code registers, after
// dropping the old connection.
#include "online/online_register.h"

#include "app/k7_test_app.h"
#include "app/k7_test_support.h"
#include "app/wnd_main_menu.h"
#include "online/k7_net_client.h"
#include "online/online_session.h"
#include "online/wnd_login.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(OnlineRegisterTest, PlayOnlineOpensTheLoginScreen) {
  k7test::FreshDataFolder();
  bg::clock::VirtualTime time{100000};
  K7TestApp app;
  ASSERT_EQ(app.Start(), 1);
  if (WndCompositor* splash = app.SetSplash(nullptr)) {
    splash->Close();
    delete splash;
  }
  RegisterOnlineScreens();
  auto* menu = new WndMainMenu();
  delete app.SetMainMenu(menu);
  menu->Open();
  K7NetClient* old = OnlineSession::Connect(nullptr);
  ASSERT_NE(old, nullptr);
  menu->OnPlayOnlineClicked(&app, nullptr, 3);
  auto* login = dynamic_cast<WndLogin*>(app.GetActiveScreen());
  ASSERT_NE(login, nullptr);
  EXPECT_FALSE(menu->IsShown());
  // The login screen made a connection of its own and listens to it.
  ASSERT_NE(OnlineSession::Client(), nullptr);
  EXPECT_EQ(OnlineSession::Client()->GetListener(), login);
  login->OnBackClicked(&app, nullptr, 3);
  app.Pump();
  EXPECT_EQ(app.GetActiveScreen(), menu);
  K7App::SetLoginScreenMaker(nullptr);
}

}  // namespace
