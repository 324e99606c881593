// GameTableTest: the fixture of the game-table tests: the real application object on the headless
// backend with the embedded skins, a device game and the test table screen, on virtual time.
#pragma once

#include "app/game_table_test_app.h"
#include "app/wnd_game_test_screen.h"
#include "engine/board.h"
#include "engine/game.h"
#include "engine/player.h"
#include "framework/lu_surface.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter_display.h"
#include "framework/lum_test_skin.h"
#include "platform/backend.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GameTableTest : public ::testing::Test {
 protected:
  // Platform and real milliseconds after which a test that still runs is stopped.
  virtual uint64_t GuardVirtualMs() const { return 600000; }
  void SetUp() override {
    m_guard = std::make_unique<bg::clock::Guard>("game table test", GuardVirtualMs(), 120000);
    bg::clock::SetQuietPeriod(1);
    m_app = std::make_unique<TableTestApp>();
    ASSERT_NE(Lum::OpenDisplay(m_app->GetWindow(), &m_display), reinterpret_cast<LumDisplayProperties*>(-1));
    ASSERT_EQ(m_app->InitInstance(&m_display), 1);
    // The start-up's splash would hand over to the main menu on its first tick: the table's
    // tests start from the table alone.
    delete m_app->SetSplash(nullptr);
    m_painter = new RecordingPainter(&m_display);
    delete m_app->SetPainter(m_painter);
    K7Options* options = m_app->GetOptions();
    options->SetSoundOn(0);
    options->SetAnimationOn(0);
    options->SetHelpMode(0);
    options->SetJoystickCursor(0);
    options->SetUserColorRed(0);
    options->SetAutoRoll(0);
    NewGame(false);
  }
  void TearDown() override {
    if (m_app) {
      m_app->ExitInstance();
      m_app.reset();
    }
  }

  // A game (online or against the device) with "You" and "Bot" seated and a fresh table screen,
  // opened as the active screen; the board in the start position, status Playing, state ToRoll
  // on the user's turn.
  void NewGame(bool online) {
    delete m_app->SetGameScreen(nullptr);
    auto* game = new BGammonGame(online);
    auto* you = new BGammonPlayer;
    you->SetName(u"You");
    auto* bot = new BGammonPlayer;
    bot->SetName(u"Bot");
    bot->SetKind(PlayerKind::Computer);
    game->SetPlayer(0, you);
    game->SetPlayer(1, bot);
    delete m_app->SetGame(game);
    m_game = game;
    m_screen = new WndGameTestScreen(online ? 2 : 1);
    m_app->SetGameScreen(m_screen);
    m_screen->Open();
    m_app->Pump();
    game->m_status = GameStatus::Playing;
    CBoard* board = game->GetBoard();
    game->GetRules()->SetupStartPosition(*board);
    board->SetTurn(0);
    board->SetState(BoardState::ToRoll);
    board->UpdatePipCounts();
  }

  // The user's turn in state Moving with these dice and steps played.
  void Moving(int first, int second, int used = 0) {
    CBoard* board = m_game->GetBoard();
    board->SetTurn(0);
    board->SetState(BoardState::Moving);
    board->SetDie(0, first);
    board->SetDie(1, second);
    board->SetMovesUsed(used);
  }

  K7Options* Options() { return m_app->GetOptions(); }
  CBoard* Board() { return m_game->GetBoard(); }
  LuSurface* Screen() { return m_painter->GetSurface(); }
  std::vector<K7SoundCue>& Cues() { return m_app->recorded.cues; }

  // Saves the back buffer under the test's data folder; the path is printed for a look.
  void SaveScreenshot(const std::string& name) {
    const char* home = std::getenv("BACKGAMMON_HOME");
    std::string dir = std::string(home ? home : ".") + "/screenshots";
    std::string mkdir = "mkdir -p '" + dir + "'";
    ASSERT_EQ(std::system(mkdir.c_str()), 0);
    std::string path = dir + "/" + name + ".png";
    EXPECT_TRUE(LumSaveSurfacePng(Screen(), path)) << path;
    std::printf("screenshot: %s\n", path.c_str());
  }

  bg::clock::VirtualTime m_time{100000};
  std::unique_ptr<bg::clock::Guard> m_guard;
  LumDisplayProperties m_display{};
  std::unique_ptr<TableTestApp> m_app;
  RecordingPainter* m_painter = nullptr;  // owned by the application
  BGammonGame* m_game = nullptr;          // owned by the application
  WndGameTestScreen* m_screen = nullptr;  // owned by the application
};
