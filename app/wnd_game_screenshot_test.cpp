// WndGame: the table drawn headless and saved as PNG pictures for a look (screenshots/ of the
// test's data folder), with a few pixels checked.
#include "app/wnd_game.h"

#include "app/game_table_test_fixture.h"
#include "app/k7_options.h"
#include "engine/test_board_layout.h"

#include <string>

namespace {

// The tests set the engine's state directly and then call ShowAll, which brings the controls into
// line before a picture is saved.
class WndGameScreenshotTest : public GameTableTest {
 protected:
  // Refreshes every part of the table after the board was changed behind its back. The closing
  // Repaint draws the finished picture in one go.
  void ShowAll() {
    m_screen->UpdateCheckers(0);
    m_screen->UpdateDice(0);
    m_screen->UpdateButtons();
    m_screen->UpdateTurnIndicator(1);
    m_screen->UpdatePipCounts(0, 0);
    m_screen->UpdateScores(0);
    m_screen->UpdateCube(0);
    m_screen->UpdatePlayer(0, 0);
    m_screen->UpdatePlayer(1, 0);
    m_screen->UpdateCursor(0);
    m_screen->Repaint();
  }
  COLORREF SkinCentre(const char* name) {
    LuSurface* image = m_app->GetMainSkin()->GetImage(name);
    return image->GetPixel(image->GetWidth() / 2, image->GetHeight() / 2);
  }
};

TEST_F(WndGameScreenshotTest, StartPosition) {
  m_game->m_doublingEnabled = 1;
  ShowAll();
  SaveScreenshot("table-start");
  // A pixel 8 in from the checker's corner is compared with the centre of its skin image, so the
  // skin can change without new colours here.
  EXPECT_EQ(Screen()->GetPixel(217 + 8, 11 + 8), SkinCentre("wndGBCheckerWhite")) << "the user's back checkers";
  EXPECT_EQ(Screen()->GetPixel(217 + 8, 174 + 8), SkinCentre("wndGBCheckerBlack")) << "the opponent's";
}

TEST_F(WndGameScreenshotTest, MidGameWithHighlightsAndCursor) {
  Options()->SetHelpMode(1);
  Options()->SetJoystickCursor(1);
  m_game->m_doublingEnabled = 1;
  Board()->SetCubeValue(2);
  m_game->GetPlayer(0)->SetScore(2);
  m_game->GetPlayer(1)->SetScore(1);
  SetPosition(*Board(), {{0, 1}, {5, 2}, {11, 3}, {16, 3}, {18, 4}, {20, 2}},
              {{1, 1}, {6, 2}, {12, 4}, {17, 2}, {22, 2}, {kSlotBar, 1}});
  // The dice come after the position, and the tap on point 0 after both, because the highlights
  // depend on the position and the roll.
  Moving(5, 3);
  m_game->SelectPoint(0);
  ASSERT_NE(m_game->GetHighlightFrom(0), -1) << "the first tap shows the targets";
  // The cursor is put on point 5, where the user has two checkers, so it has a top checker to sit
  // on.
  m_screen->SetCursorIndex(5);
  m_screen->SetStatusText(u"Your turn :)", kStatusColour, 0);
  ShowAll();
  SaveScreenshot("table-midgame");
  EXPECT_TRUE(m_screen->GetComponent(IDC_GB_CURSOR)->IsVisible());
}

TEST_F(WndGameScreenshotTest, PopupsInBothLayouts) {
  struct Case {
    const char* name;
    bool online;
    int popup;
  };
  const Case cases[] = {{"popup-game-device", false, IDC_GB_TOOLBAR_GAME},
                        {"popup-menu-device", false, IDC_GB_TOOLBAR_MENU},
                        {"popup-game-online", true, IDC_GB_TOOLBAR_GAME},
                        {"popup-menu-online", true, IDC_GB_TOOLBAR_MENU}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh table, so a popup opened by the previous case cannot appear in the
    // next picture.
    NewGame(c.online);
    Moving(4, 2);
    ShowAll();
    m_screen->OpenPopup(c.popup);
    SaveScreenshot(c.name);
    EXPECT_TRUE(m_screen->GetComponent(c.popup)->IsVisible());
  }
}

TEST_F(WndGameScreenshotTest, FlightFrameAndVictory) {
  Options()->SetAnimationOn(1);
  SetPosition(*Board(), {{11, 2}, {18, 3}}, {{0, 2}});
  Moving(6, 6);
  ShowAll();
  // Stop the flight after its fifth frame: the checker is on its way across the board.
  int frames = 0;
  bool saved = false;
  // The board is moved first and the animation only shows it. From 11 to 23 is 12 points, two of
  // the sixes set above.
  Board()->MoveChecker(11, 23, kSideUser);
  m_painter->onFlush = [&] {
    // The sixth flush is the one saved. If the flight had fewer flushes, `saved` would stay false
    // and the test would fail.
    if (++frames == 6 && !saved) {
      saved = true;
      SaveScreenshot("flight-frame");
    }
  };
  m_screen->AnimateCheckerMove(11, 23, kSideUser);
  // The hook is removed before the victory pictures are drawn, as it refers to this test's local
  // variables.
  m_painter->onFlush = nullptr;
  EXPECT_TRUE(saved);
  Board()->SetState(BoardState::Over);
  ShowAll();
  m_screen->AnimateVictory();
  SaveScreenshot("victory");
}

}  // namespace
