// WndGame: the controls both game screens add (Roll, Done, dice, the MENU and GAME popups with their
// toggles, the own picture), the popup toggles and soft keys, the fade-in, MUTE and the refresh
// after the game options.
#include "app/wnd_game.h"

#include "app/game_table_services.h"
#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"
#include "app/k7_options.h"
#include "app/shell_ui.h"
#include "app/toolbar_game.h"
#include "app/toolbar_menu.h"
#include "controls/app_check_box.h"
#include "engine/game.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

namespace {

// The method is a template argument, so every control gets its own handler fixed at compile time,
// and SetHandler needs only the screen pointer beside it.
template <int (WndGame::*Method)(LumApp*, LumComponent*, int)>
constexpr auto kHandler = &ShellUi::Handler<WndGame, Method>;

// Position, size and transparent colour all come from the normal image's entry; the pressed entry
// supplies only its picture. The toggle is returned so that the caller can chain SetHandler.
AppCheckBox* AddToggle(WndGame* screen, int id, const char* entry, const char* pressed, const WCHAR* caption,
                       bool focusFont) {
  const POINT at = GameTable::Position(entry);
  const SIZE size = GameTable::ImageSize(entry);
  auto* toggle = new AppCheckBox(id, at.x, at.y, size.cx, size.cy, screen);
  toggle->SetNormalImage(GameTable::Image(entry));
  toggle->SetPressedImage(GameTable::Image(pressed));
  toggle->SetTransparentColor(GameTable::Colour(entry));
  toggle->SetNormalFont(GameTable::Font("14"));
  toggle->SetPressedFont(GameTable::Font("14Pushed"));
  toggle->SetCheckedFocusFont(GameTable::Font("14"));
  // GAME passes true and MENU false, so MENU keeps whatever focus font the check box has by
  // itself.
  if (focusFont) toggle->SetFocusFont(GameTable::Font("14"));
  toggle->SetTextFormat(5);
  toggle->SetText(caption);
  screen->AddComponent(6, toggle);
  return toggle;
}

}  // namespace

// These five ignore their arguments and return 0, unlike the popup toggles below, which return 1.
int WndGame::OnRollClicked(LumApp*, LumComponent*, int) { return 0; }
int WndGame::OnDoneClicked(LumApp*, LumComponent*, int) { return 0; }
int WndGame::OnDiceClicked(LumApp*, LumComponent*, int) { return 0; }
int WndGame::OnMenuCommand(LumApp*, LumComponent*, int) { return 0; }
int WndGame::OnGameCommand(LumApp*, LumComponent*, int) { return 0; }

// The size has its own entry, while position and transparent colour follow the normal image. The
// button already belongs to the layer when it is returned, and the caller still has to set its
// handler.
AppButton* WndGame::AddSkinButton(int layer, int id, const char* entry, const char* pressed, const char* disabled,
                                  const char* sizeEntry) {
  const POINT at = GameTable::Position(entry);
  const SIZE size = GameTable::ImageSize(sizeEntry);
  auto* button = new AppButton(id, at.x, at.y, size.cx, size.cy, this);
  button->SetNormalImage(GameTable::Image(entry));
  button->SetPressedImage(GameTable::Image(pressed));
  button->SetDisabledImage(GameTable::Image(disabled));
  button->SetTransparentColor(GameTable::Colour(entry));
  AddComponent(layer, button);
  return button;
}

void WndGame::AddTableControls() {
  AddSkinButton(5, IDC_GB_ROLL, "wndGBButton1", "wndGBButton1Pushed", "wndGBButton1Dis", "wndGBButton1")
      ->SetHandler(this, kHandler<&WndGame::OnRollClicked>);
  // The normal picture doubles as the disabled one, so a disabled Done button looks no different.
  AddSkinButton(7, IDC_GB_DONE, "wndGBButton2", "wndGBButton2Pushed", "wndGBButton2", "wndGBButton2")
      ->SetHandler(this, kHandler<&WndGame::OnDoneClicked>);
  AddSkinButton(10, IDC_GB_DICE1, "wndGBDice1", "wndGBDice1", "wndGBDice1", "wndGBDice1")
      ->SetHandler(this, kHandler<&WndGame::OnDiceClicked>);
  // The second die stands at its own entry but shows the first die's image.
  {
    // AddSkinButton takes position, picture and colour from one entry, which does not fit here, so
    // this die is built by hand.
    const POINT at = GameTable::Position("wndGBDice2");
    const SIZE size = GameTable::ImageSize("wndGBDice1");
    auto* die = new AppButton(IDC_GB_DICE2, at.x, at.y, size.cx, size.cy, this);
    LuSurface* image = GameTable::Image("wndGBDice1");
    die->SetNormalImage(image);
    die->SetPressedImage(image);
    die->SetDisabledImage(image);
    die->SetTransparentColor(GameTable::Colour("wndGBDice1"));
    die->SetHandler(this, kHandler<&WndGame::OnDiceClicked>);
    AddComponent(10, die);
  }
  AddToggle(this, IDC_GB_BUTTON_MENU, "wndGBToolbarMenu", "wndGBToolbarMenuActive", u"MENU", false)
      ->SetHandler(this, kHandler<&WndGame::ToggleMenuToolbar>);
  auto* menu = new ToolbarMenu(IDC_GB_TOOLBAR_MENU, this);
  // Starts hidden because TogglePopup reads visibility to decide: the first click must find the
  // popup closed.
  menu->SetVisible(false);
  menu->SetHandler(this, kHandler<&WndGame::OnMenuCommand>);
  AddComponent(kToolbarMenuLayer, menu);
  AddToggle(this, IDC_GB_BUTTON_GAME, "wndGBToolbarGame", "wndGBToolbarGameActive", u"GAME", true)
      ->SetHandler(this, kHandler<&WndGame::ToggleGameToolbar>);
  auto* game = new ToolbarGame(IDC_GB_TOOLBAR_GAME, this);
  game->SetVisible(false);
  game->SetHandler(this, kHandler<&WndGame::OnGameCommand>);
  AddComponent(kToolbarGameLayer, game);
}

// One pixel in from the frame's corner on both axes: a frame at (10, 20) gives (11, 21).
POINT WndGame::InsideFrame(const char* frame) {
  const POINT at = GameTable::Position(frame);
  return POINT{at.x + 1, at.y + 1};
}

// The picture is added without an image first, because ShowOwnPicture looks it up by its id.
void WndGame::AddOwnPicture() {
  const POINT at = InsideFrame("wndGBPlayerMyAvatar");
  AddComponent(4, new AppImage(IDC_GB_PICTURE0, at.x, at.y, 35, 26, nullptr, this));
  ShowOwnPicture();
}

// Can be called again after the avatar option changes. If the app, avatars, options or control is
// absent, the current image stays.
void WndGame::ShowOwnPicture() {
  K7App* app = K7App::GetApp();
  auto* picture = Find<AppImage>(IDC_GB_PICTURE0);
  if (app == nullptr || app->GetAvatars() == nullptr || app->GetOptions() == nullptr || picture == nullptr) return;
  picture->SetImage(app->GetAvatars()->GetMediumAvatar(app->GetOptions()->GetAvatarIndex()));
}

// The caller owns the flag. It is cleared before the fade, so a paint arriving during the fade
// cannot start a second one.
int WndGame::DrawFadingIn(Lum::LumPainter* painter, bool* firstPaint) {
  if (painter == nullptr) return 0;
  if (*firstPaint) {
    *firstPaint = false;
    ShellUi::Fade(this, painter, {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0}, 10);
  }
  // The qualified call keeps a derived Draw that uses this method from being entered again.
  return WndGame::Draw(painter);
}

// Acts on release only, but returns 1 for the press as well.
int WndGame::OnSoftKeyLeft(LumApp* app, int pressed) {
  if (!pressed) ToggleGameToolbar(app, GetComponent(IDC_GB_BUTTON_GAME), LUMN_CLICKED);
  return 1;
}

int WndGame::OnSoftKeyRight(LumApp* app, int pressed) {
  if (!pressed) ToggleMenuToolbar(app, GetComponent(IDC_GB_BUTTON_MENU), LUMN_CLICKED);
  return 1;
}

int WndGame::ToggleMenuToolbar(LumApp*, LumComponent*, int) { return TogglePopup(true); }

int WndGame::ToggleGameToolbar(LumApp*, LumComponent*, int) { return TogglePopup(false); }

// Opens or closes one popup and keeps its toggle in step. Clicks and soft keys both end here. The
// result is 1 even when a control is missing and nothing happens.
int WndGame::TogglePopup(bool menu) {
  LumComponent* popup = GetComponent(menu ? IDC_GB_TOOLBAR_MENU : IDC_GB_TOOLBAR_GAME);
  auto* toggle = Find<AppCheckBox>(menu ? IDC_GB_BUTTON_MENU : IDC_GB_BUTTON_GAME);
  if (popup == nullptr || toggle == nullptr) return 1;
  Lum::LumPainter* painter = GameTable::Painter();
  // Paired with the PopClip at the end under the same null check; an early return added in between
  // would leave the clip pushed.
  if (painter != nullptr) painter->PushClip(nullptr, nullptr);
  // MENU passes 0, 1 and GAME passes 1, 0. This popup's own visibility must survive the call,
  // since it is read just below; if it were closed here, a second click would reopen it.
  CloseToolbars(menu ? 0 : 1, menu ? 1 : 0, 0);
  GameTable::PlayCue(K7SoundCue::Popup);
  // The popup's visibility is the one source of the state, and the check mark is set from it.
  const bool open = !popup->IsVisible();
  popup->SetVisible(open);
  toggle->SetChecked(open);
  if (open) {
    SelectItem(1, menu ? kToolbarMenuLayer : kToolbarGameLayer);
    // The popup has one of these two types, so the casts choose which OnShow runs.
    if (auto* bar = dynamic_cast<ToolbarMenu*>(popup)) bar->OnShow();
    if (auto* bar = dynamic_cast<ToolbarGame*>(popup)) {
      bar->OnShow();
      if (painter != nullptr) bar->Draw(painter);
    }
  }
  // Runs on closing too, so that the table is painted again where the popup stood.
  if (painter != nullptr) {
    Draw(painter);
    painter->PopClip(nullptr);
  }
  return 1;
}

// Any non-zero value counts as muted: 0 becomes 1 and stops the music, 1 becomes 0 and starts it.
// PlayMusic reads the option after the change, so the order matters.
void WndGame::ToggleMute() {
  K7Options* options = GameTable::Options();
  if (options == nullptr) return;
  options->SetMuted(options->GetMuted() == 0 ? 1 : 0);
  CloseToolbars(1, 0, 1);
  if (K7App* app = K7App::GetApp()) app->PlayMusic(options->GetMuted() == 0);
}

// Highlights and cursor are reset only when help mode is 0, and before the refresh, so that the
// redraw sees the new state. The refresh itself runs even without a game or options.
void WndGame::AfterGameOptions() {
  BGammonGame* game = GameTable::Game();
  K7Options* options = GameTable::Options();
  if (game != nullptr && options != nullptr && options->GetHelpMode() == 0) {
    game->ClearHighlights();
    game->SnapCursor(-2);
  }
  UpdateCheckers(0);
  UpdateCursor(0);
}
