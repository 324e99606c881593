// WndMainMenu: the main menu's buttons, the new-game question, the fades and the device game's start.
#include "app/wnd_main_menu.h"

#include "app/k7_app.h"
#include "app/k7_message_box.h"
#include "app/net_adapter.h"
#include "app/shell_ui.h"
#include "app/wnd_game_standalone.h"
#include "app/wnd_help.h"
#include "app/wnd_options.h"
#include "app/wnd_options_game.h"
#include "app/wnd_scoreboard.h"
#include "engine/game.h"
#include "engine/player.h"
#include "framework/app_button.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "platform/resources.h"

#include <algorithm>

namespace {

// String table ids of the menu's questions.
constexpr UINT IDS_NEW_GAME_QUESTION = 16;
constexpr UINT IDS_EXIT_QUESTION = 18;
constexpr UINT IDS_EXIT_GAME_QUESTION = 19;

// Runs a YES/NO box over the menu with a string of the table; the result.
int Ask(LumCompositor* owner, UINT stringId) {
  // Zeroed, so a string that cannot be loaded shows as an empty question instead of stray memory.
  // DoModal returns after the answer, which lets the box live on the stack.
  WCHAR text[K7MessageBox::kTextCapacity] = {};
  LoadStringW(Lum::GetAppInstance(), stringId, text, K7MessageBox::kTextCapacity);
  K7MessageBox box(12, K7MB_YESNO, owner);
  box.SetText(text);
  return box.DoModal(-1);
}

}  // namespace

WndMainMenu::WndMainMenu() : WndCompositor(1, 0, 0, 240, 320, nullptr) {
  LumSkin* main = ShellUi::MainSkin();
  ShellUi::AddImage(this, 1, IDC_BACKGROUND, ShellUi::BackgroundSkin(), "wndBackgroundAll", 0, 0);
  ShellUi::AddImage(this, 2, IDC_TITLE_BAR, main, "wndBackgroundTitle", 0, 0);
  ShellUi::AddText(this, 5, IDC_TITLE, 0, 0, 240, 28, "Title", 5, u"MAIN MENU");

  // The order of the table is the order on the screen. Tops start at 50 and go down by 28, so
  // RESUME is at 50, PLAY DEVICE at 78 and EXIT, the eighth, at 246.
  struct Entry {
    int id, layer;
    const WCHAR* caption;
    int (*handler)(void*, LumApp*, LumComponent*, int);
  };
  const Entry entries[] = {
      {IDC_RESUME, 4, u"RESUME", &ShellUi::Handler<WndMainMenu, &WndMainMenu::OnResumeClicked>},
      {IDC_PLAY_DEVICE, 3, u"PLAY DEVICE", &ShellUi::Handler<WndMainMenu, &WndMainMenu::OnPlayDeviceClicked>},
      {IDC_PLAY_ONLINE, 4, u"PLAY ONLINE", &ShellUi::Handler<WndMainMenu, &WndMainMenu::OnPlayOnlineClicked>},
      {IDC_SCOREBOARD, 3, u"SCOREBOARD", &ShellUi::Handler<WndMainMenu, &WndMainMenu::OnScoreboardClicked>},
      {IDC_SETTINGS, 4, u"SETTINGS", &ShellUi::Handler<WndMainMenu, &WndMainMenu::OnSettingsClicked>},
      {IDC_GAME_OPTIONS, 3, u"GAME OPTIONS", &ShellUi::Handler<WndMainMenu, &WndMainMenu::OnGameOptionsClicked>},
      {IDC_HELP, 4, u"HELP", &ShellUi::Handler<WndMainMenu, &WndMainMenu::OnHelpClicked>},
      {IDC_EXIT, 3, u"EXIT", &ShellUi::Handler<WndMainMenu, &WndMainMenu::OnExitClicked>},
  };
  const int height = ShellUi::ImageSize(main, "wndMainMenuButton").cy;
  LuSurface* image = ShellUi::Image(main, "wndMainMenuButton");
  int y = 50;
  for (const Entry& e : entries) {
    AppButton* button = ShellUi::AddMenuButton(this, e.layer, e.id, 45, y, 150, height, e.caption);
    // RESUME is the one button here that gets disabled, so it needs a picture and font for that
    // state. The others show the same picture when they have the focus. The pointer is kept for
    // UpdateResumeButton.
    if (e.id == IDC_RESUME) {
      button->SetDisabledImage(image);
      button->SetDisabledFont(ShellUi::Font("MM"));
      m_resume = button;
    } else {
      button->SetFocusImage(image);
    }
    button->SetTextFormat(5);
    button->SetTextColor(kCaptionColour);
    button->SetHandler(this, e.handler);
    y += 28;
  }
  if (K7App* app = ShellUi::App()) app->Trace(0, u"Entered Main Menu");
}

WndMainMenu::~WndMainMenu() = default;

void WndMainMenu::UpdateResumeButton(bool repaint) {
  K7App* app = ShellUi::App();
  // The game screen's existence stands for a game in progress, here as in ConfirmNewGame and
  // OnExitClicked. Without an application there is none.
  const bool enabled = app != nullptr && app->GetGameScreen() != nullptr;
  m_resume->SetDisabled(!enabled);
  m_resume->SetOpacity(enabled ? 100 : kDisabledOpacity);
  if (repaint) ShellUi::DrawScreen(this);
}

int WndMainMenu::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  // Draws the menu when it is shown, then lets the base class handle the message as usual.
  if (msg == WM_LUM_SHOWN) ShellUi::DrawScreen(this);
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}

int WndMainMenu::OnOpen(LumApp* app) {
  // Must come before the snapshot below, so that the picture faded in already shows RESUME in its
  // right state. No repaint is needed, as the fade brings the menu to the screen.
  UpdateResumeButton(false);
  if (K7App* k7 = ShellUi::App()) k7->PlayMusic(true);
  if (Lum::LumPainter* painter = app->GetPainter()) {
    // The menu is drawn into a painter of the same size off the screen, so the fade can blend a
    // finished picture.
    Lum::LumPainter snapshot(painter->GetWidth(), painter->GetHeight());
    Draw(&snapshot);
    painter->PushClip(nullptr, nullptr);
    // The last column and row are size minus one: 239 and 319 on a 240 by 320 painter. The clip
    // pushed before must be popped again.
    painter->FillRectAlpha(0, 0, painter->GetWidth() - 1, painter->GetHeight() - 1, 0, 0, 100);
    painter->PopClip(nullptr);
    // The levels fall from 100 to 0, so the menu comes in, the reverse of the rising levels used
    // on exit.
    ShellUi::FadePicture(&snapshot, painter, {100, 80, 60, 40, 20, 0}, 10);
  }
  return WndCompositor::OnOpen(app);
}

int WndMainMenu::OnKeyUp(LumApp*, int) { return 0; }

// Takes the press and leaves the release, without moving the focus.
int WndMainMenu::OnKeyDown(LumApp*, int pressed) { return pressed ? 1 : 0; }

// Reports Escape as handled, so it does not leave the menu.
int WndMainMenu::OnKeyEscape(LumApp*, int) { return 1; }

int WndMainMenu::PressFocusItem(LumApp*, int pressed) {
  ShellUi::Press(GetFocusItem(), pressed);
  return 1;
}

bool WndMainMenu::ConfirmNewGame() {
  K7App* app = ShellUi::App();
  // With no game to lose there is no question and the answer is yes.
  if (app == nullptr || app->GetGameScreen() == nullptr) return true;
  // Just IDNO refuses; a box that ends with some other result counts as consent.
  return Ask(this, IDS_NEW_GAME_QUESTION) != IDNO;
}

int WndMainMenu::OnResumeClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  K7App* app = ShellUi::App();
  // The click is played before this test, so a tap without a game screen still sounds but changes
  // nothing.
  if (app == nullptr || app->GetGameScreen() == nullptr) return 1;
  // Closing does not destroy the menu, which is opened again later, so the handler may go on to
  // open the game screen.
  Close();
  app->GetGameScreen()->Open();
  return 1;
}

void WndMainMenu::StartDeviceGame() {
  K7App* app = ShellUi::App();
  if (app == nullptr) return;
  K7Options* options = app->GetOptions();
  // SetNetClient hands back the previous client and with it the duty to delete it. Taking it out
  // first means the application never points to a deleted client; the game and the game screen
  // below are exchanged the same way.
  if (Lum::INetAdapter* client = app->SetNetClient(nullptr)) {
    client->Close(false);
    delete client;
  }
  // There may be no earlier game; deleting null does nothing.
  delete app->SetGame(nullptr);
  auto* game = new BGammonGame(false);
  app->SetGame(game);
  game->m_doublingEnabled = options->GetCubeOn() ? 1 : 0;

  // The user takes seat 0, which is also the local seat, and the computer seat 1. Balance, avatar
  // and rating come from the stored options for the user, while the computer has fixed values.
  auto* user = new BGammonPlayer();
  user->SetSeat(0);
  user->SetKind(PlayerKind::Human);
  user->SetName(u"You");
  user->SetBalance(static_cast<double>(options->GetBalance()));
  user->SetAvatarIndex(options->GetAvatarIndex());
  user->SetRating(static_cast<double>(options->GetRating()));
  game->SetPlayer(0, user);
  game->SetLocalSeat(0);

  auto* bot = new BGammonPlayer();
  bot->SetSeat(1);
  bot->SetKind(PlayerKind::Computer);
  bot->SetName(u"Bot");
  bot->SetBalance(200.0);
  bot->SetAvatarIndex(1);
  game->SetPlayer(1, bot);

  delete app->SetGameScreen(nullptr);
  app->SetGameScreen(new WndGameStandalone());
  game->StartGame(true);
  // The game keeps its own match settings: the game options may change while it runs, and
  // they apply to the next game started here. A stored length outside 2 to 99 is played as
  // the game options screen shows it.
  game->m_match = options->GetMatchPlay() ? 1 : 0;
  // A stored length of 1 is played as 2, one of 150 as 99 and one of 7 as it is. With match play
  // off the length is 1, whatever is stored.
  game->m_matchLength = game->m_match ? std::clamp(options->GetMatchLength(), 2, 99) : 1;
  // Comes last, after the players and match settings have been filled in.
  game->ShowPlayerStats();
}

int WndMainMenu::OnPlayDeviceClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  // Asks before anything is deleted, so NO leaves the current game whole.
  if (!ConfirmNewGame()) return 1;
  K7App* app = ShellUi::App();
  if (app == nullptr) return 1;
  StartDeviceGame();
  if (app->GetGameScreen() == nullptr) return 1;
  Close();
  app->GetGameScreen()->Open();
  return 1;
}

int WndMainMenu::OnPlayOnlineClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  if (!ConfirmNewGame()) return 1;
  K7App* app = ShellUi::App();
  if (app == nullptr) return 1;
  // The old connection, game and game screen go; the login screen makes a new connection.
  if (Lum::INetAdapter* client = app->SetNetClient(nullptr)) {
    // The connection is closed before its object is deleted.
    client->Close(false);
    delete client;
  }
  delete app->SetGame(nullptr);
  delete app->SetGameScreen(nullptr);
  WndCompositor* login = K7App::CreateLoginScreen();
  // The menu is still open here, so without a login screen the user stays in it. It closes just
  // when there is a screen to take its place.
  if (login == nullptr) return 1;
  Close();
  login->Open();
  return 1;
}

// The screen lives on the stack with the menu as owner and is destroyed when RunModal returns; its
// result is ignored. The template can be defined here because its uses are in this file.
template <class Screen>
void WndMainMenu::RunScreen() {
  Screen screen(this);
  screen.RunModal();
}

int WndMainMenu::OnScoreboardClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  RunScreen<WndScoreboard>();
  return 1;
}

int WndMainMenu::OnSettingsClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  RunScreen<WndOptions>();
  return 1;
}

int WndMainMenu::OnGameOptionsClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  RunScreen<WndOptionsGame>();
  return 1;
}

int WndMainMenu::OnHelpClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  RunScreen<WndHelp>();
  return 1;
}

int WndMainMenu::OnExitClicked(LumApp* app, LumComponent*, int) {
  K7App* k7 = ShellUi::App();
  const bool playing = k7 != nullptr && k7->GetGameScreen() != nullptr;
  // No click is played on this path, and NO returns before music, screen or window has changed.
  // The question warns of a running game when there is one.
  if (Ask(this, playing ? IDS_EXIT_GAME_QUESTION : IDS_EXIT_QUESTION) == IDNO) return 0;
  if (k7 != nullptr) k7->PlayMusic(false);
  // Runs through its eleven levels before the close request, while there is still a window to draw
  // on.
  ShellUi::Fade(this, app->GetPainter(), {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 10);
  Lum::SendCloseRequest();
  // Leaves no screen active once the close has been requested.
  app->SetActiveScreen(nullptr);
  return 1;
}
