// WndGameTestScreen: a game table with the components the game screens add, for tests.
#pragma once

#include "app/game_table_services.h"
#include "app/toolbar_game.h"
#include "app/toolbar_menu.h"
#include "app/wnd_game.h"
#include "engine/game.h"
#include "framework/lum_messages.h"
#include "controls/app_check_box.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_image_animation.h"

#include <functional>
#include <vector>

// Adds the dice 11 and 12, Roll 54 and Done 55, the popups 60 and 62 with their buttons 61 and 63
// and the pictures 110 and 111 as the game screens place them, and records what the table asks of
// its derived screen. The popup commands and the dice clicks are recorded, not acted on.
class WndGameTestScreen : public WndGame {
 public:
  // The id defaults to 1 and goes straight to WndGame. The constructor body then adds the
  // components on top of what the base constructor has already set up.
  explicit WndGameTestScreen(int id = 1);

  // Only records the argument. WndGame's own version is not called, so a test reads the requests
  // from botFaces in call order.
  void UpdateBotFace(int repaint) override { botFaces.push_back(repaint); }
  void OnGameOver(int userWon, int points) override;
  // The opponent timer's tick plays one step of the device's turn while the screen is in front,
  // as the device game does.
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  // Opens a popup as the game screens do (the other one closes first).
  void OpenPopup(int id);

  // The vectors grow by one entry per call and nothing here clears them, so a test that checks
  // several phases has to compare sizes or clear them itself.
  std::vector<int> botFaces;
  std::vector<int> menuCommands;
  std::vector<int> gameCommands;
  int diceClicks = 0;
  int rollClicks = 0;
  int doneClicks = 0;
  struct Result {
    int userWon, points;
  };
  std::vector<Result> gameOvers;
  // Optional hook, called with the same two values that were just stored in gameOvers.
  std::function<void(int, int)> onGameOver;
};


namespace wnd_game_test {

// Handlers receive their target as void*, so the cast back is valid only because the constructor
// registers them with its own this pointer. The member pointer picks which counter goes up.
template <class Screen, class Counter>
inline int Count(void* target, Counter member) {
  ++(static_cast<Screen*>(target)->*member);
  return 1;
}

// Both dice share this handler, so diceClicks is a total and does not tell which die was clicked.
inline int OnDice(void* t, LumApp*, LumComponent*, int) { return Count<WndGameTestScreen>(t, &WndGameTestScreen::diceClicks); }
inline int OnRoll(void* t, LumApp*, LumComponent*, int) { return Count<WndGameTestScreen>(t, &WndGameTestScreen::rollClicks); }
inline int OnDone(void* t, LumApp*, LumComponent*, int) { return Count<WndGameTestScreen>(t, &WndGameTestScreen::doneClicks); }
inline int OnMenu(void* t, LumApp*, LumComponent*, int code) {
  static_cast<WndGameTestScreen*>(t)->menuCommands.push_back(code);
  return 1;
}
inline int OnGame(void* t, LumApp*, LumComponent*, int code) {
  static_cast<WndGameTestScreen*>(t)->gameCommands.push_back(code);
  return 1;
}
// Any button other than IDC_GB_BUTTON_MENU selects the game popup, so a third toggle using this
// handler would need its own case.
inline int OnToggle(void* t, LumApp*, LumComponent* button, int) {
  static_cast<WndGameTestScreen*>(t)->OpenPopup(button->GetId() == IDC_GB_BUTTON_MENU ? IDC_GB_TOOLBAR_MENU
                                                                                       : IDC_GB_TOOLBAR_GAME);
  return 1;
}

// The skin entry gives the position and the transparent colour, while sizeOf names the picture
// that gives the size. They are separate so that a button can sit at its own place and borrow
// another's dimensions.
inline AppButton* SkinButton(int id, const char* entry, const char* sizeOf, const char* normal, const char* pushed,
                      const char* disabled, LumElement* parent) {
  POINT at = GameTable::Position(entry);
  SIZE size = GameTable::ImageSize(sizeOf);
  auto* b = new AppButton(id, at.x, at.y, size.cx, size.cy, parent);
  b->SetNormalImage(GameTable::Image(normal));
  b->SetPressedImage(GameTable::Image(pushed));
  b->SetDisabledImage(GameTable::Image(disabled));
  b->SetTransparentColor(GameTable::Colour(entry));
  return b;
}

}  // namespace wnd_game_test

inline WndGameTestScreen::WndGameTestScreen(int id) : WndGame(id) {
  using namespace wnd_game_test;
  AppButton* roll = SkinButton(IDC_GB_ROLL, "wndGBButton1", "wndGBButton1", "wndGBButton1", "wndGBButton1Pushed",
                               "wndGBButton1Dis", this);
  roll->SetHandler(this, &OnRoll);
  AddComponent(5, roll);
  // The normal picture is passed again as the disabled one, so Done looks the same in both states,
  // unlike Roll.
  AppButton* done = SkinButton(IDC_GB_DONE, "wndGBButton2", "wndGBButton2", "wndGBButton2", "wndGBButton2Pushed",
                               "wndGBButton2", this);
  done->SetHandler(this, &OnDone);
  AddComponent(7, done);
  // The ids are consecutive: i = 0 gives IDC_GB_DICE1 and i = 1 the next one. The second die takes
  // its own position but the size and pictures of the first.
  for (int i = 0; i < 2; ++i) {
    AppButton* die = SkinButton(IDC_GB_DICE1 + i, i == 0 ? "wndGBDice1" : "wndGBDice2", "wndGBDice1", "wndGBDice1",
                                "wndGBDice1", "wndGBDice1", this);
    die->SetHandler(this, &OnDice);
    AddComponent(10, die);
  }
  const char* toggles[2] = {"wndGBToolbarMenu", "wndGBToolbarGame"};
  const char* active[2] = {"wndGBToolbarMenuActive", "wndGBToolbarGameActive"};
  const char16_t* captions[2] = {u"MENU", u"GAME"};
  const int toggleIds[2] = {IDC_GB_BUTTON_MENU, IDC_GB_BUTTON_GAME};
  // Index i ties together the skin entry, active picture, caption and id of one toggle, so the
  // four arrays must keep the same order. Each pass also creates the popup that belongs to its
  // toggle.
  for (int i = 0; i < 2; ++i) {
    POINT at = GameTable::Position(toggles[i]);
    SIZE size = GameTable::ImageSize(toggles[i]);
    auto* toggle = new AppCheckBox(toggleIds[i], at.x, at.y, size.cx, size.cy, this);
    toggle->SetNormalImage(GameTable::Image(toggles[i]));
    toggle->SetPressedImage(GameTable::Image(active[i]));
    toggle->SetNormalFont(GameTable::Font("14"));
    toggle->SetPressedFont(GameTable::Font("14Pushed"));
    toggle->SetTransparentColor(GameTable::Colour(toggles[i]));
    toggle->SetTextFormat(5);
    toggle->SetText(captions[i]);
    toggle->SetHandler(this, &OnToggle);
    AddComponent(6, toggle);
    if (i == 0) {
      auto* menu = new ToolbarMenu(IDC_GB_TOOLBAR_MENU, this);
      // The popup starts hidden because OpenPopup flips visibility: the first click must find it
      // hidden in order to show it.
      menu->SetVisible(false);
      menu->SetHandler(this, &OnMenu);
      AddComponent(kToolbarMenuLayer, menu);
    } else {
      auto* game = new ToolbarGame(IDC_GB_TOOLBAR_GAME, this);
      game->SetVisible(false);
      game->SetHandler(this, &OnGame);
      AddComponent(kToolbarGameLayer, game);
    }
  }
  const char* frames[2] = {"wndGBPlayerMyAvatar", "wndGBPlayerAvatar"};
  POINT mine = GameTable::Position(frames[0]);
  // The picture is placed one pixel right of and below its frame's corner, so a frame at (10, 20)
  // puts it at (11, 21). It starts with a null image.
  AddComponent(4, new AppImage(IDC_GB_PICTURE0, mine.x + 1, mine.y + 1, 35, 26, nullptr, this));
  POINT theirs = GameTable::Position(frames[1]);
  AddComponent(4, new AppImageAnimation(IDC_GB_PICTURE0 + 1, theirs.x + 1, theirs.y + 1, 35, 26, this));
}

inline int WndGameTestScreen::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  // The tick is marked handled before the front check, so one that arrives while another window is
  // in front is dropped without a step and never reaches WndGame.
  if (msg == WM_LUM_TIMER && wparam == IDT_OPPONENT_TURN) {
    *handled = 1;
    if (!IsFrontmost())
      return 0;
    // Without a current game the tick does nothing.
    if (BGammonGame* game = GameTable::Game())
      game->PlayComputerTurn();
    return 0;
  }
  return WndGame::OnMessage(app, msg, wparam, lparam, handled);
}

inline void WndGameTestScreen::OnGameOver(int userWon, int points) {
  // The result is stored before the hook runs, so a hook that reads gameOvers already finds this
  // game as the last entry.
  gameOvers.push_back({userWon, points});
  // Calling an empty std::function throws, so the hook is tested first.
  if (onGameOver)
    onGameOver(userWon, points);
}

inline void WndGameTestScreen::OpenPopup(int id) {
  const bool menu = id == IDC_GB_TOOLBAR_MENU;
  // The flags name the popup to close, which is the one not asked for: opening the menu passes 0,
  // 1, 0 and opening the game popup passes 1, 0, 0. The requested popup is left alone so that its
  // visibility can still be flipped below.
  CloseToolbars(menu ? 0 : 1, menu ? 1 : 0, 0);
  LumComponent* popup = GetComponent(id);
  auto* toggle = Find<AppCheckBox>(menu ? IDC_GB_BUTTON_MENU : IDC_GB_BUTTON_GAME);
  // The other popup has already been closed by now, even when this returns early.
  if (!popup || !toggle)
    return;
  // This is a flip, not a plain show: a second call with the same id hides the popup again.
  popup->SetVisible(!popup->IsVisible());
  // The check mark is read back from the popup after the flip, so toggle and popup agree whichever
  // way it went.
  toggle->SetChecked(popup->IsVisible());
  Repaint();
}
