// WndGameStandalone: the device game's controls, popups, face, opponent timer and end of game.
#include "app/wnd_game_standalone.h"

#include "app/k7_app.h"
#include "app/k7_message_box.h"
#include "app/shell_ui.h"
#include "app/toolbar_game.h"
#include "app/toolbar_menu.h"
#include "app/wnd_options.h"
#include "app/wnd_player_info.h"
#include "app/wnd_options_game.h"
#include "engine/game.h"
#include "framework/app_image_animation.h"
#include "framework/lum_messages.h"
#include "platform/wide_format.h"

namespace {

// The face frames by skill level (advanced first) and mood (joyful, normal, sad).
const char* const kFaces[2][3][4] = {
    {{"BotAdvancedJoyful1", "BotAdvancedJoyful3", "BotAdvancedJoyful2", "BotAdvancedJoyful3"},
     {"BotAdvancedNormal1", "BotAdvancedNormal2", "BotAdvancedNormal3", "BotAdvancedNormal4"},
     {"BotAdvancedSad1", "BotAdvancedSad2", "BotAdvancedSad1", "BotAdvancedSad3"}},
    {{"BotBeginnerJoyful1", "BotBeginnerJoyful3", "BotBeginnerJoyful2", "BotBeginnerJoyful3"},
     {"BotBeginnerNormal1", "BotBeginnerNormal2", "BotBeginnerNormal3", "BotBeginnerNormal4"},
     {"BotBeginnerSad1", "BotBeginnerSad2", "BotBeginnerSad1", "BotBeginnerSad3"}},
};

}  // namespace

// The difference is the opponent's pips minus the user's, so a negative value means the opponent
// is ahead. The result picks the row of kFaces: 0 joyful, 1 normal, 2 sad. Exactly kMoodPips
// either way already changes the mood.
int WndGameStandalone::Mood(int difference) {
  if (difference <= -kMoodPips) return 0;
  if (difference >= kMoodPips) return 2;
  return 1;
}

WndGameStandalone::WndGameStandalone() : WndGame(1) {
  AddTableControls();
  AddOwnPicture();
  const POINT bot = InsideFrame("wndGBPlayerAvatar");
  m_face = new AppImageAnimation(IDC_FACE, bot.x, bot.y, 35, 26, this);
  AddComponent(4, m_face);
  Lum::KillElementTimer(this, IDT_OPPONENT_TURN);
}

// The timers are registered under this object's address, so they must be gone before the object
// is.
WndGameStandalone::~WndGameStandalone() {
  Lum::KillElementTimer(this, IDT_OPPONENT_TURN);
  Lum::KillElementTimer(this, IDT_NOTIFICATION);
  Lum::KillElementTimer(this, IDT_DOUBLE_NOTICE);
}

// Takes the rating from the strength option. It runs when the table is shown and again after the
// game options, since the strength can change there. Without a game it does nothing.
void WndGameStandalone::SetBotRating() {
  K7App* app = ShellUi::App();
  BGammonGame* game = app != nullptr ? app->GetGame() : nullptr;
  BGammonPlayer* bot = game != nullptr ? game->GetPlayer(1) : nullptr;
  if (bot == nullptr) return;
  bot->SetRating(app->GetOptions()->GetComputerStrength() != 0 ? kAdvancedRating : kBeginnerRating);
}

int WndGameStandalone::Draw(Lum::LumPainter* painter) { return DrawFadingIn(painter, &s_firstPaint); }

int WndGameStandalone::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  // After Retire the object is only waiting to be deleted, so every message that still arrives is
  // swallowed before it can touch the table.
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
        // This call can end the game and run OnGameOver, with its message boxes and possibly
        // Retire, before it returns.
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
  // Whatever was not returned above goes on to the base table, including the shown and timer
  // messages.
  return WndGame::OnMessage(app, msg, wparam, lparam, handled);
}

// Popups close before the engine acts, so an open one does not cover the roll. The game is looked
// up afresh on each click and may be absent; Done and the dice work the same way.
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

// Commands from the game popup. Each known command closes only that popup and repaints before
// calling the engine, so the move or question appears on a clear table.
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
      // The box runs its own message loop, during which the game may be replaced. Comparing the
      // pointers keeps Resign away from a game the app no longer holds.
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
      // No repaint is asked for, because the whole table is closed next. Unlike Retire, this
      // branch leaves the game with the app.
      CloseToolbars(1, 0, 0);
      Close();
      if (WndCompositor* menu = app->GetMainMenu()) menu->Open();
      break;
    case IDC_MENU_SETTINGS: {
      CloseToolbars(1, 0, 0);
      {
        // The inner scope destroys the settings screen before the table is refreshed from the
        // changed options.
        WndOptions screen(this);
        screen.RunModal();
      }
      ShowOwnPicture();
      // The player object has its own avatar index, so a new choice has to be copied into the
      // running game.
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
      // The strength may have changed, and both the rating and the set of face frames depend on
      // it.
      SetBotRating();
      AfterGameOptions();
      UpdateBotFace(0);
      break;
    }
    case IDC_MENU_TABLE_INFO: {
      CloseToolbars(1, 0, 0);
      // The popup comes from the online code, which registers its maker at the start.
      if (std::unique_ptr<WndCompositor> info{K7App::CreateTableInfo(this)}) info->RunModal();
      UpdateCheckers(0);
      UpdateBotFace(0);
      Repaint();
      break;
    }
    case IDC_MENU_PLAYERS_INFO: {
      CloseToolbars(1, 0, 0);
      {
        WndPlayerInfo info(this);
        info.RunModal();
      }
      UpdateCheckers(0);
      UpdateBotFace(0);
      Repaint();
      break;
    }
    case IDC_MENU_MUTE:
    case IDC_MENU_MUTE_CHECK:
      ToggleMute();
      break;
    default:
      break;
  }
  return 1;
}

// Old frames are removed before anything else, so without an app the face stays stopped and empty.
// With 120 pips for the opponent and 150 for the user the difference is -30, which Mood weighs
// against kMoodPips. Without a game it is 0.
void WndGameStandalone::UpdateBotFace(int repaint) {
  K7App* app = ShellUi::App();
  m_face->Stop();
  m_face->RemoveAllFrames();
  if (app == nullptr) return;
  BGammonGame* game = app->GetGame();
  const int difference =
      game != nullptr ? game->GetBoard()->GetPipCount(kSideOpponent) - game->GetBoard()->GetPipCount(kSideUser) : 0;
  // The index is reversed: a non-zero strength means advanced, which is row 0 of kFaces.
  const int level = app->GetOptions()->GetComputerStrength() != 0 ? 0 : 1;
  for (const char* frame : kFaces[level][Mood(difference)]) m_face->AddFrame(ShellUi::Image(app->GetFacesSkin(), frame));
  m_face->Start();
  if (repaint && IsFrontmost()) DrawComponent(m_face);
}

// Runs in a fixed order: count the result, save the options, show the scores and statistics, ask
// the player, then start the next game or retire. A game inside an unfinished match raises only
// the games-played counter.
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
      // The score must already include this game's points, as nothing here adds them. In a match
      // to 5, a user at 3 who wins 2 arrives with 5, and 5 >= 5 ends the match.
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
  // Each of the formats above has exactly one %d, filled with points; a new text must keep to
  // that.
  swprintf(text, K7MessageBox::kTextCapacity, format, points);
  UpdateScores(0);
  game->ShowPlayerStats();

  bool goOn = false;
  // In the middle of a match there is nothing to decide, so the box has only OK and play goes on
  // whatever it returns.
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
      // Scores are cleared whatever the answer, so a new match starts from 0 to 0. Single games
      // keep their running score.
      game->GetPlayer(0)->SetScore(0);
      game->GetPlayer(1)->SetScore(0);
    }
  }
  // The window may have been closed while the box was open: then nothing goes on.
  if (!IsWindow(app->GetWindow())) goOn = false;
  if (goOn) {
    // The argument is true when the user lost the game just finished.
    game->StartGame(userWon == 0);
    return;
  }
  Retire();
}

// Takes the table out of use while its own methods, and perhaps the engine's, are still on the
// call stack. Nothing is destroyed here directly.
void WndGameStandalone::Retire() {
  K7App* app = ShellUi::App();
  // Set first, so that messages caused by the steps below are already ignored by OnMessage.
  m_retired = true;
  Lum::KillElementTimer(this, IDT_OPPONENT_TURN);
  // The app gives up the game, and this object keeps it alive until its own deletion, because the
  // engine call that led here still has to return through it.
  m_retiredGame.reset(app->SetGame(nullptr));
  if (app->GetGameScreen() == this) app->SetGameScreen(nullptr);
  Close();
  // Deleting at once would pull the object away from under the running methods, so it is left for
  // later. The lines after this use only the local app pointer.
  Lum::DeleteLater(this);
  if (IsWindow(app->GetWindow()))
    if (WndCompositor* menu = app->GetMainMenu()) menu->Open();
}
