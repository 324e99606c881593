// ToolbarMenu: the MENU popup of the game table.
#include "app/toolbar_menu.h"

#include "app/game_table_services.h"
#include "app/k7_options.h"
#include "app/toolbar_layout.h"
#include "app/wnd_game.h"
#include "controls/app_check_box.h"
#include "engine/game.h"
#include "engine/player.h"
#include "framework/app_button.h"
#include "framework/lum_messages.h"

#include <string_view>

namespace {
// Builds one of two fixed button columns, chosen by whether the current game is online, then keeps
// the rows current by reading the options, the screen and the game again at each Draw. A click
// reaches this free function with the menu as an untyped pointer, goes on to OnButtonClick and
// ends in ToolbarLayout::Report. Key navigation goes through ToolbarLayout::MoveFocus with a step
// of -1 or +1. The online flag is the one thing the menu itself remembers.
int ClickThunk(void* target, LumApp* app, LumComponent* button, int code) {
  return static_cast<ToolbarMenu*>(target)->OnButtonClick(app, button, code);
}
}  // namespace

ToolbarMenu::ToolbarMenu(int id, LumElement* owner) : LumComponentGroup(id, nullptr, owner) {
  BGammonGame* game = GameTable::Game();
  // No current game counts as offline. The flag is not read again, so a menu that outlives a
  // change of game keeps the rows it was built with.
  m_online = game && game->m_online;
  if (m_online)
    ToolbarLayout::Build(this, "wndGBToolbarMenuO",
                         {{IDC_MENU_MAIN_MENU, u"MAIN MENU"},
                          {IDC_MENU_SETTINGS, u"SETTINGS"},
                          {IDC_MENU_GAME_OPTIONS, u"GAME OPTIONS"},
                          {IDC_MENU_LEAVE_TABLE, u"LEAVE TABLE"},
                          {IDC_MENU_STORE, u"STORE"},
                          {IDC_MENU_CHAT, u"CHAT"},
                          {IDC_MENU_TALK, u"TALK"},
                          {IDC_MENU_TABLE_INFO, u"TABLE INFO"},
                          {IDC_MENU_PLAYERS_INFO, u"PLAYERS INFO"},
                          {IDC_MENU_MUTE, u"MUTE"}},
                         IDC_MENU_MUTE, IDC_MENU_MUTE_CHECK, &ClickThunk);
  else
    ToolbarLayout::Build(this, "wndGBToolbarMenuS",
                         {{IDC_MENU_MAIN_MENU, u"MAIN MENU"},
                          {IDC_MENU_SETTINGS, u"SETTINGS"},
                          {IDC_MENU_GAME_OPTIONS, u"GAME OPTIONS"},
                          {IDC_MENU_TABLE_INFO, u"TABLE INFO"},
                          {IDC_MENU_PLAYERS_INFO, u"PLAYERS INFO"},
                          {IDC_MENU_MUTE, u"MUTE"}},
                         IDC_MENU_MUTE, IDC_MENU_MUTE_CHECK, &ClickThunk);
}

// The child controls are updated before the base class paints them, so a change in the options or
// the store state shows in this same paint.
int ToolbarMenu::Draw(Lum::LumPainter* painter) {
  K7Options* options = GameTable::Options();
  // Without options the check box keeps its last state.
  if (auto* check = dynamic_cast<AppCheckBox*>(FindChild(IDC_MENU_MUTE_CHECK)); check && options)
    check->SetChecked(options->GetMuted() != 0);
  // TALK and STORE are rows of the online column only.
  if (m_online && options) {
    if (LumComponent* talk = FindChild(IDC_MENU_TALK))
      talk->SetDisabled(!options->GetShareVoice());
    auto* store = dynamic_cast<AppButton*>(FindChild(IDC_MENU_STORE));
    WndGame* screen = GameTable::Screen();
    BGammonGame* game = GameTable::Game();
    if (store && screen) {
      // States 0 and 1 show STORE, 2 and 3 show RESTORE; 1 and 3 are disabled, 2 is enabled and 0
      // depends on the game. Another value leaves the button as it was.
      switch (screen->GetStoreState()) {
        case 0: {
          BGammonPlayer* opponent = game && game->IsSeatTaken(1) ? game->GetPlayer(1) : nullptr;
          // The match is case-sensitive and works anywhere in the name: "GUEST7" counts as a
          // guest, "Guest7" does not.
          const bool guestOpponent =
              opponent && std::u16string_view(opponent->GetShortName()).find(u"GUEST") != std::u16string_view::npos;
          // A missing game or an empty seat 1 also disables the button, because opponent is then
          // null.
          const bool enabled = game && game->GetStatus() == GameStatus::Playing && !options->GetGuestLogin() &&
                               game->IsUserTurn() && opponent && !guestOpponent;
          store->SetText(u"STORE");
          store->SetDisabled(!enabled);
          break;
        }
        case 1:
          store->SetText(u"STORE");
          store->SetDisabled(true);
          break;
        case 2:
          store->SetText(u"RESTORE");
          store->SetDisabled(false);
          break;
        case 3:
          store->SetText(u"RESTORE");
          store->SetDisabled(true);
          break;
        default:
          break;
      }
    }
  }
  return LumComponentGroup::Draw(painter);
}

int ToolbarMenu::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  (void)app;
  (void)wparam;
  (void)lparam;
  // Focus changes are reported as handled; for other messages the flag stays as the caller set it.
  // The base class is not called for either.
  if (msg == WM_LUM_SETFOCUS || msg == WM_LUM_KILLFOCUS)
    *handled = 1;
  return 0;
}

int ToolbarMenu::OnButtonClick(LumApp* app, LumComponent* button, int code) {
  (void)app;
  (void)code;
  return ToolbarLayout::Report(this, button);
}

int ToolbarMenu::SelectPrevious(LumApp* app, int pressed) {
  (void)app;
  return ToolbarLayout::MoveFocus(this, pressed, -1);
}

int ToolbarMenu::SelectNext(LumApp* app, int pressed) {
  (void)app;
  return ToolbarLayout::MoveFocus(this, pressed, +1);
}
