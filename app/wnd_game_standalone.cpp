// WndGameStandalone: the device game's controls, popups, face, opponent timer and end of game.
#include "app/wnd_game_standalone.h"

#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"
#include "app/k7_message_box.h"
#include "app/shell_ui.h"
#include "app/toolbar_game.h"
#include "app/toolbar_menu.h"
#include "app/wnd_options.h"
#include "app/wnd_player_info.h"
#include "app/wnd_options_game.h"
#include "controls/app_check_box.h"
#include "engine/game.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_image_animation.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "platform/wide_format.h"

namespace {

using Self = WndGameStandalone;
template <int (Self::*Method)(LumApp*, LumComponent*, int)>
constexpr auto kHandler = &ShellUi::Handler<Self, Method>;

// The face frames by skill level (advanced first) and mood (joyful, normal, sad).
const char* const kFaces[2][3][4] = {
    {{"BotAdvancedJoyful1", "BotAdvancedJoyful3", "BotAdvancedJoyful2", "BotAdvancedJoyful3"},
     {"BotAdvancedNormal1", "BotAdvancedNormal2", "BotAdvancedNormal3", "BotAdvancedNormal4"},
     {"BotAdvancedSad1", "BotAdvancedSad2", "BotAdvancedSad1", "BotAdvancedSad3"}},
    {{"BotBeginnerJoyful1", "BotBeginnerJoyful3", "BotBeginnerJoyful2", "BotBeginnerJoyful3"},
     {"BotBeginnerNormal1", "BotBeginnerNormal2", "BotBeginnerNormal3", "BotBeginnerNormal4"},
     {"BotBeginnerSad1", "BotBeginnerSad2", "BotBeginnerSad1", "BotBeginnerSad3"}},
};

AppButton* AddSkinButton(WndGameStandalone* screen, int layer, int id, const char* entry, const char* pressed,
                         const char* disabled, const char* sizeEntry) {
  LumSkin* skin = ShellUi::MainSkin();
  const POINT at = ShellUi::Position(skin, entry);
  const SIZE size = ShellUi::ImageSize(skin, sizeEntry);
  auto* button = new AppButton(id, at.x, at.y, size.cx, size.cy, screen);
  button->SetNormalImage(ShellUi::Image(skin, entry));
  button->SetPressedImage(ShellUi::Image(skin, pressed));
  button->SetDisabledImage(ShellUi::Image(skin, disabled));
  button->SetTransparentColor(ShellUi::Colour(skin, entry));
  screen->AddComponent(layer, button);
  return button;
}

AppCheckBox* AddToggle(WndGameStandalone* screen, int id, const char* entry, const char* pressed,
                       const WCHAR* caption) {
  LumSkin* skin = ShellUi::MainSkin();
  const POINT at = ShellUi::Position(skin, entry);
  const SIZE size = ShellUi::ImageSize(skin, entry);
  auto* toggle = new AppCheckBox(id, at.x, at.y, size.cx, size.cy, screen);
  toggle->SetNormalImage(ShellUi::Image(skin, entry));
  toggle->SetPressedImage(ShellUi::Image(skin, pressed));
  toggle->SetTransparentColor(ShellUi::Colour(skin, entry));
  toggle->SetNormalFont(ShellUi::Font("14"));
  toggle->SetPressedFont(ShellUi::Font("14Pushed"));
  toggle->SetCheckedFocusFont(ShellUi::Font("14"));
  toggle->SetFocusFont(ShellUi::Font("14"));
  toggle->SetTextFormat(5);
  toggle->SetText(caption);
  screen->AddComponent(6, toggle);
  return toggle;
}

// The picture controls stand one pixel right of and below their frame entry, 35 x 26.
POINT Inside(const char* frame) {
  const POINT at = ShellUi::Position(ShellUi::MainSkin(), frame);
  return POINT{at.x + 1, at.y + 1};
}

}  // namespace

int WndGameStandalone::Mood(int difference) {
  if (difference <= -kMoodPips) return 0;
  if (difference >= kMoodPips) return 2;
  return 1;
}

WndGameStandalone::WndGameStandalone() : WndGame(1) {
  AddSkinButton(this, 5, IDC_GB_ROLL, "wndGBButton1", "wndGBButton1Pushed", "wndGBButton1Dis", "wndGBButton1")
      ->SetHandler(this, kHandler<&Self::OnRollClicked>);
  AddSkinButton(this, 7, IDC_GB_DONE, "wndGBButton2", "wndGBButton2Pushed", "wndGBButton2", "wndGBButton2")
      ->SetHandler(this, kHandler<&Self::OnDoneClicked>);
  AddSkinButton(this, 10, IDC_GB_DICE1, "wndGBDice1", "wndGBDice1", "wndGBDice1", "wndGBDice1")
      ->SetHandler(this, kHandler<&Self::OnDiceClicked>);
  {
    LumSkin* skin = ShellUi::MainSkin();
    const POINT at = ShellUi::Position(skin, "wndGBDice2");
    const SIZE size = ShellUi::ImageSize(skin, "wndGBDice1");
    auto* die = new AppButton(IDC_GB_DICE2, at.x, at.y, size.cx, size.cy, this);
    LuSurface* image = ShellUi::Image(skin, "wndGBDice1");
    die->SetNormalImage(image);
    die->SetPressedImage(image);
    die->SetDisabledImage(image);
    die->SetTransparentColor(ShellUi::Colour(skin, "wndGBDice1"));
    die->SetHandler(this, kHandler<&Self::OnDiceClicked>);
    AddComponent(10, die);
  }
  m_menuToggle = AddToggle(this, IDC_GB_BUTTON_MENU, "wndGBToolbarMenu", "wndGBToolbarMenuActive", u"MENU");
  m_menuToggle->SetFocusFont(nullptr);
  m_menuToggle->SetHandler(this, kHandler<&Self::ToggleMenuToolbar>);
  m_menu = new ToolbarMenu(IDC_GB_TOOLBAR_MENU, this);
  m_menu->SetVisible(false);
  m_menu->SetHandler(this, kHandler<&Self::OnMenuCommand>);
  AddComponent(kToolbarMenuLayer, m_menu);
  m_gameToggle = AddToggle(this, IDC_GB_BUTTON_GAME, "wndGBToolbarGame", "wndGBToolbarGameActive", u"GAME");
  m_gameToggle->SetHandler(this, kHandler<&Self::ToggleGameToolbar>);
  m_game = new ToolbarGame(IDC_GB_TOOLBAR_GAME, this);
  m_game->SetVisible(false);
  m_game->SetHandler(this, kHandler<&Self::OnGameCommand>);
  AddComponent(kToolbarGameLayer, m_game);

  const POINT mine = Inside("wndGBPlayerMyAvatar");
  m_picture = new AppImage(IDC_PICTURE, mine.x, mine.y, 35, 26, nullptr, this);
  AddComponent(4, m_picture);
  ShowOwnPicture();
  const POINT bot = Inside("wndGBPlayerAvatar");
  m_face = new AppImageAnimation(IDC_FACE, bot.x, bot.y, 35, 26, this);
  AddComponent(4, m_face);
  Lum::KillElementTimer(this, IDT_OPPONENT_TURN);
}

WndGameStandalone::~WndGameStandalone() {
  Lum::KillElementTimer(this, IDT_OPPONENT_TURN);
  Lum::KillElementTimer(this, IDT_NOTIFICATION);
  Lum::KillElementTimer(this, IDT_DOUBLE_NOTICE);
}

void WndGameStandalone::ShowOwnPicture() {
  K7App* app = ShellUi::App();
  if (app == nullptr || app->GetAvatars() == nullptr) return;
  m_picture->SetImage(app->GetAvatars()->GetMediumAvatar(app->GetOptions()->GetAvatarIndex()));
}

void WndGameStandalone::SetBotRating() {
  K7App* app = ShellUi::App();
  BGammonGame* game = app != nullptr ? app->GetGame() : nullptr;
  BGammonPlayer* bot = game != nullptr ? game->GetPlayer(1) : nullptr;
  if (bot == nullptr) return;
  bot->SetRating(app->GetOptions()->GetComputerStrength() != 0 ? kAdvancedRating : kBeginnerRating);
}

int WndGameStandalone::Draw(Lum::LumPainter* painter) {
  if (painter == nullptr) return 0;
  if (s_firstPaint) {
    s_firstPaint = false;
    ShellUi::Fade(this, painter, {100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0}, 10);
  }
  return WndGame::Draw(painter);
}

int WndGameStandalone::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  if (m_retired) {
    *handled = 1;
    return 0;
  }
  switch (msg) {
    case WM_LBUTTONDOWN:
      CloseToolbars(1, 1, 1);
      *handled = 1;
      return 0;
    case WM_LUM_SHOWN:
      ShowOwnPicture();
      SetBotRating();
      UpdateBotFace(0);
      UpdateTurnIndicator(1);
      // The notice that the opponent requests doubling is not scheduled: no double is offered
      // by it, and the device's real offer notifies by itself.
      break;
    case WM_LUM_TIMER:
      if (wparam == IDT_OPPONENT_TURN) {
        if (!IsFrontmost()) {
          *handled = 1;  // the device waits until the table is in front again
          return 0;
        }
        if (K7App* k7 = ShellUi::App(); k7 != nullptr && k7->GetGame() != nullptr) k7->GetGame()->PlayComputerTurn();
        if (m_retired) {  // the game ended and the player stopped: nothing of it is left to touch
          *handled = 1;
          return 0;
        }
      }
      break;
    default:
      break;
  }
  return WndGame::OnMessage(app, msg, wparam, lparam, handled);
}

int WndGameStandalone::OnSoftKeyLeft(LumApp* app, int pressed) {
  if (!pressed) ToggleGameToolbar(app, m_gameToggle, LUMN_CLICKED);
  return 1;
}

int WndGameStandalone::OnSoftKeyRight(LumApp* app, int pressed) {
  if (!pressed) ToggleMenuToolbar(app, m_menuToggle, LUMN_CLICKED);
  return 1;
}

int WndGameStandalone::ToggleMenuToolbar(LumApp*, LumComponent*, int) {
  Lum::LumPainter* painter = ShellUi::Painter();
  if (painter != nullptr) painter->PushClip(nullptr, nullptr);
  CloseToolbars(0, 1, 0);
  ShellUi::PlayCue(K7SoundCue::Popup);
  const bool open = !m_menu->IsVisible();
  m_menu->SetVisible(open);
  m_menuToggle->SetChecked(open);
  if (open) {
    SelectItem(1, kToolbarMenuLayer);
    m_menu->OnShow();
  }
  if (painter != nullptr) {
    Draw(painter);
    painter->PopClip(nullptr);
  }
  return 1;
}

int WndGameStandalone::ToggleGameToolbar(LumApp*, LumComponent*, int) {
  Lum::LumPainter* painter = ShellUi::Painter();
  if (painter != nullptr) painter->PushClip(nullptr, nullptr);
  CloseToolbars(1, 0, 0);
  ShellUi::PlayCue(K7SoundCue::Popup);
  const bool open = !m_game->IsVisible();
  m_game->SetVisible(open);
  m_gameToggle->SetChecked(open);
  if (open) {
    SelectItem(1, kToolbarGameLayer);
    m_game->OnShow();
    if (painter != nullptr) m_game->Draw(painter);
  }
  if (painter != nullptr) {
    Draw(painter);
    painter->PopClip(nullptr);
  }
  return 1;
}

int WndGameStandalone::OnRollClicked(LumApp*, LumComponent*, int) {
  CloseToolbars(1, 1, 1);
  if (BGammonGame* game = ShellUi::App() != nullptr ? ShellUi::App()->GetGame() : nullptr) game->RollDice(true);
  return 1;
}

int WndGameStandalone::OnDoneClicked(LumApp*, LumComponent*, int) {
  CloseToolbars(1, 1, 1);
  if (BGammonGame* game = ShellUi::App() != nullptr ? ShellUi::App()->GetGame() : nullptr) game->EndTurn();
  return 1;
}

int WndGameStandalone::OnDiceClicked(LumApp*, LumComponent*, int) {
  CloseToolbars(1, 1, 1);
  if (BGammonGame* game = ShellUi::App() != nullptr ? ShellUi::App()->GetGame() : nullptr) game->SwapDice();
  return 1;
}

int WndGameStandalone::OnGameCommand(LumApp*, LumComponent*, int code) {
  ShellUi::PlayClick();
  K7App* app = ShellUi::App();
  BGammonGame* game = app != nullptr ? app->GetGame() : nullptr;
  if (game == nullptr) return 1;
  switch (code) {
    case IDC_GAME_UNDO:
      CloseToolbars(0, 1, 1);
      game->Undo();
      break;
    case IDC_GAME_DOUBLE:
      CloseToolbars(0, 1, 1);
      game->OfferDouble();
      break;
    case IDC_GAME_FORFEIT: {
      CloseToolbars(0, 1, 1);
      K7MessageBox box(12, K7MB_YESNO, this);
      box.SetText(u"You will lose the game if you forfeit.\nAre you sure you want to continue?");
      if (box.DoModal(-1) == IDYES && app->GetGame() == game) game->Resign();
      break;
    }
    case IDC_GAME_HINT:
      CloseToolbars(0, 1, 1);
      game->PlayBestMoveForUser();
      break;
    default:
      break;
  }
  return 1;
}

int WndGameStandalone::OnMenuCommand(LumApp*, LumComponent*, int code) {
  ShellUi::PlayClick();
  K7App* app = ShellUi::App();
  if (app == nullptr) return 1;
  switch (code) {
    case IDC_MENU_MAIN_MENU:
      CloseToolbars(1, 0, 0);
      Close();
      if (WndCompositor* menu = app->GetMainMenu()) menu->Open();
      break;
    case IDC_MENU_SETTINGS: {
      CloseToolbars(1, 0, 0);
      {
        WndOptions screen(this);
        screen.RunModal();
      }
      ShowOwnPicture();
      if (BGammonGame* game = app->GetGame())
        if (BGammonPlayer* user = game->GetPlayer(0)) user->SetAvatarIndex(app->GetOptions()->GetAvatarIndex());
      break;
    }
    case IDC_MENU_GAME_OPTIONS: {
      CloseToolbars(1, 0, 0);
      {
        WndOptionsGame screen(this);
        screen.RunModal();
      }
      SetBotRating();
      BGammonGame* game = app->GetGame();
      if (game != nullptr && app->GetOptions()->GetHelpMode() == 0) {
        game->ClearHighlights();
        game->SnapCursor(-2);
      }
      UpdateCheckers(0);
      UpdateCursor(0);
      UpdateBotFace(0);
      break;
    }
    case IDC_MENU_TABLE_INFO:
      // The table information screen is one of online play.
      CloseToolbars(1, 0, 0);
      break;
    case IDC_MENU_PLAYERS_INFO: {
      CloseToolbars(1, 0, 0);
      {
        WndPlayerInfo info(this);
        info.RunModal();
      }
      Repaint();
      break;
    }
    case IDC_MENU_MUTE:
    case IDC_MENU_MUTE_CHECK: {
      K7Options* options = app->GetOptions();
      options->SetMuted(options->GetMuted() == 0 ? 1 : 0);
      CloseToolbars(1, 0, 1);
      app->PlayMusic(options->GetMuted() == 0);
      break;
    }
    default:
      break;
  }
  return 1;
}

void WndGameStandalone::UpdateBotFace(int repaint) {
  K7App* app = ShellUi::App();
  m_face->Stop();
  m_face->RemoveAllFrames();
  if (app == nullptr) return;
  BGammonGame* game = app->GetGame();
  const int difference =
      game != nullptr ? game->GetBoard()->GetPipCount(kSideOpponent) - game->GetBoard()->GetPipCount(kSideUser) : 0;
  const int level = app->GetOptions()->GetComputerStrength() != 0 ? 0 : 1;
  for (const char* frame : kFaces[level][Mood(difference)]) m_face->AddFrame(ShellUi::Image(app->GetFacesSkin(), frame));
  m_face->Start();
  if (repaint && IsFrontmost()) DrawComponent(m_face);
}

void WndGameStandalone::OnGameOver(int userWon, int points) {
  K7App* app = ShellUi::App();
  BGammonGame* game = app != nullptr ? app->GetGame() : nullptr;
  if (game == nullptr) return;
  K7Options* options = app->GetOptions();
  options->SetDeviceGamesPlayed(options->GetDeviceGamesPlayed() + 1);
  // The game's own match settings: the options may have changed since PLAY DEVICE.
  const bool match = game->m_match != 0;
  const int length = game->m_matchLength;
  bool matchOver = false;
  const WCHAR* format = nullptr;
  if (userWon) {
    AnimateVictory();
    if (match) {
      matchOver = game->GetPlayer(0)->GetScore() >= length;
      if (matchOver) {
        options->SetDeviceMatchWins(options->GetDeviceMatchWins() + 1);
        format = u"Congratulations!!! \n You won %d points and the match\n Play another match?";
      } else {
        format = u"Congratulations!!! \n You won %d points \n Continue playing.";
      }
    } else {
      options->SetDeviceGameWins(options->GetDeviceGameWins() + 1);
      format = u"Congratulations!!! \n You won %d points\n Play again?";
    }
  } else {
    ShellUi::PlayCue(K7SoundCue::Defeat);
    if (match) {
      matchOver = game->GetPlayer(1)->GetScore() >= length;
      if (matchOver) {
        options->SetDeviceMatchLosses(options->GetDeviceMatchLosses() + 1);
        format = u"Opponent won %d points and the match\n Play another match?";
      } else {
        format = u"Opponent won %d points \n Continue playing.";
      }
    } else {
      options->SetDeviceGameLosses(options->GetDeviceGameLosses() + 1);
      format = u"Opponent won %d points\n Play again?";
    }
  }
  // The counters are stored at once, so a game's result survives whatever follows.
  options->LoadSave(1);
  WCHAR text[K7MessageBox::kTextCapacity];
  swprintf(text, K7MessageBox::kTextCapacity, format, points);
  UpdateScores(0);
  game->ShowPlayerStats();

  bool goOn = false;
  if (match && !matchOver) {
    K7MessageBox box(1, K7MB_OK, this);
    box.SetText(text);
    box.DoModal(-1);
    goOn = true;
  } else {
    K7MessageBox box(1, K7MB_YESNO, this);
    box.SetText(text);
    goOn = box.DoModal(-1) == IDYES;
    if (match) {
      game->GetPlayer(0)->SetScore(0);
      game->GetPlayer(1)->SetScore(0);
    }
  }
  // The window may have been closed while the box was open: then nothing goes on.
  if (!IsWindow(app->GetWindow())) goOn = false;
  if (goOn) {
    game->StartGame(userWon == 0);
    return;
  }
  Retire();
}

void WndGameStandalone::Retire() {
  K7App* app = ShellUi::App();
  m_retired = true;
  Lum::KillElementTimer(this, IDT_OPPONENT_TURN);
  m_retiredGame.reset(app->SetGame(nullptr));
  if (app->GetGameScreen() == this) app->SetGameScreen(nullptr);
  Close();
  Lum::DeleteLater(this);
  if (IsWindow(app->GetWindow()))
    if (WndCompositor* menu = app->GetMainMenu()) menu->Open();
}
