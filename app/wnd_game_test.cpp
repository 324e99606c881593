// WndGame: layout, refresh from the engine, taps, the joystick cursor, keys and popups.
#include "app/wnd_game.h"

#include "app/game_table_test_fixture.h"
#include "app/k7_options.h"
#include "controls/app_checker_image.h"
#include "controls/app_rich_edit.h"
#include "engine/test_board_layout.h"
#include "framework/app_text.h"
#include "platform/shell_notification.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Drives the board screen in three ways: window messages at pixel positions, direct calls of its
// key handlers, and its Update calls after the engine's board has been changed by hand. Results
// are read back from the components, from display pixels, from the flushes the painter recorded
// and from the click, sound and notification records. Changing the board, options or game does not
// move the screen by itself, so a test sets the state first, then calls the matching Update, then
// checks. Component ids follow board slots: 16 to 39 are points 0 to 23, 40 and 41 the bars, 42
// and 43 the trays, the user's before the opponent's.
class WndGameTest : public GameTableTest {
 protected:
  // Gives null when the id belongs to another kind of component, so it is meant for ids 16 to 43,
  // the points, bars and trays.
  AppCheckerImage* Stack(int id) { return dynamic_cast<AppCheckerImage*>(m_screen->GetComponent(id)); }
  LumComponent* Component(int id) { return m_screen->GetComponent(id); }
  // An id without a component counts as not visible, so an EXPECT_FALSE on this also passes for a
  // wrong id.
  bool Visible(int id) { return Component(id) && Component(id)->IsVisible(); }
  std::u16string Text(int id) { return dynamic_cast<AppText*>(Component(id))->GetText(); }
  std::u16string StatusLine() {
    std::u16string text;
    dynamic_cast<Lum::AppRichEdit*>(Component(IDC_GB_STATUS))->GetText(&text);
    return text;
  }
  // Both messages go through the window at the same position, so the screen's own hit testing
  // decides which component gets the tap. SendMessageW returns after the handling, so results can
  // be checked on the next line.
  void Tap(int x, int y) {
    SendMessageW(m_app->GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(m_app->GetWindow(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // The centre of a component.
  POINT Centre(int id) {
    // For point 0, with the rectangle (217, 11) to (232, 90), integer division gives (224, 50).
    const RECT* r = Component(id)->GetRect();
    return POINT{(r->left + r->right) / 2, (r->top + r->bottom) / 2};
  }
  // The listed checkers (slot, count) of each side; every other counter 0.
  void Place(const std::vector<std::pair<int, int>>& user, const std::vector<std::pair<int, int>>& opponent) {
    // Unlike SetPosition, which puts the rest of a side's 15 checkers in its tray, this leaves
    // unlisted slots at 0. A side may therefore hold fewer than 15 checkers, or none.
    for (int slot = 0; slot < kSlotCount; ++slot) {
      Board()->SetCheckers(slot, 0, kSideUser);
      Board()->SetCheckers(slot, 0, kSideOpponent);
    }
    for (auto [slot, n] : user)
      Board()->SetCheckers(slot, n, kSideUser);
    for (auto [slot, n] : opponent)
      Board()->SetCheckers(slot, n, kSideOpponent);
    // The counters were written directly, so the pip totals are recomputed here to match them.
    Board()->UpdatePipCounts();
  }
  // The tap lands on whatever lies in front at the component's centre, so a popup or the cursor
  // lying over it would take the tap instead.
  void TapComponent(int id) {
    POINT c = Centre(id);
    Tap(c.x, c.y);
  }
  // The colour at the middle of a skin image.
  COLORREF SkinCentre(const char* name) {
    // The middle of the image avoids its edge, so the colour can be compared with the middle of a
    // drawn checker.
    LuSurface* image = m_app->GetMainSkin()->GetImage(name);
    return image->GetPixel(image->GetWidth() / 2, image->GetHeight() / 2);
  }
};

// Points 0 to 11 run right to left along the top and 12 to 23 left to right along the bottom, 17
// pixels apart. Point 5 is at 217 - 5 * 17 = 132; the bar takes the gap before point 6 at 93.
TEST_F(WndGameTest, BoardGeometryMatchesTheSkin) {
  struct Case {
    int id;
    RECT rect;
  };
  // Right and bottom edges are inclusive: 217 to 232 is one checker of 16 pixels. A tray from 10
  // to 99 is 90 pixels wide, room for 15 checkers of 6 pixels each.
  const Case cases[] = {
      {16, {217, 11, 232, 90}},   {21, {132, 11, 147, 90}},   {22, {93, 11, 108, 90}},   {27, {8, 11, 23, 90}},
      {28, {8, 110, 23, 189}},    {33, {93, 110, 108, 189}},  {34, {132, 110, 147, 189}}, {39, {217, 110, 232, 189}},
      {40, {112, 109, 127, 188}}, {41, {112, 9, 127, 88}},    {42, {10, 205, 99, 217}},  {43, {141, 205, 230, 217}},
      {15, {111, 90, 128, 107}},  {56, {7, 275, 230, 293}},   {44, {6, 257, 42, 268}},   {45, {197, 257, 233, 268}},
      {46, {75, 242, 111, 251}},  {47, {128, 242, 164, 251}}, {48, {75, 261, 111, 270}}, {49, {128, 261, 164, 270}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(Component(c.id), nullptr);
    const RECT* r = Component(c.id)->GetRect();
    EXPECT_EQ(r->left, c.rect.left);
    EXPECT_EQ(r->top, c.rect.top);
    EXPECT_EQ(r->right, c.rect.right);
    EXPECT_EQ(r->bottom, c.rect.bottom);
  }
  // The rows stack toward the middle line: the top row from its top edge, the bottom row from
  // its bottom edge; the bars away from the middle.
  struct Growth {
    int id, count;
    POINT next;
  };
  // Each position is where the checker after the given count goes. Point 0 with one checker gives
  // 11 + 16 = 27; point 12 starts at 174 and goes up to 158. The user's tray with two gives 10 + 2
  // * 6 = 22, while the opponent's fills from the right: 225 - 12 = 213.
  const Growth growth[] = {{16, 1, {217, 27}}, {28, 1, {8, 158}}, {40, 1, {112, 125}}, {41, 1, {112, 57}},
                           {42, 2, {22, 205}}, {43, 2, {213, 205}}};
  for (const Growth& g : growth) {
    SCOPED_TRACE(g.id);
    Stack(g.id)->SetCount(g.count);
    POINT p{};
    // The position depends on the count set just before, which is changed on the stack alone; the
    // engine's board is not touched.
    Stack(g.id)->GetCheckerPosition(&p);
    EXPECT_EQ(p.x, g.next.x);
    EXPECT_EQ(p.y, g.next.y);
  }
}

// The cube, cursor and turn marker depend on a running game, so the constructor must not show
// them. The empty status line is a single space, not an empty string, and other tests compare with
// that too.
TEST_F(WndGameTest, ConstructionLeavesGameDependentPartsHidden) {
  for (int id : {IDC_GB_CUBE, IDC_GB_CURSOR, IDC_GB_TURN})
    EXPECT_FALSE(Visible(id)) << id;
  EXPECT_EQ(m_screen->GetCursorIndex(), kCursorParked);
  EXPECT_EQ(m_screen->GetStoreState(), 0);
  EXPECT_EQ(StatusLine(), u" ");
}

TEST_F(WndGameTest, CheckersFollowTheBoard) {
  // Each side lists 8 checkers, so SetPosition leaves 15 - 8 = 7 in each tray, which is what
  // stacks 42 and 43 must show.
  SetPosition(*Board(), {{0, 2}, {11, 5}, {kSlotBar, 1}}, {{23, 2}, {12, 4}, {kSlotBar, 2}});
  m_screen->UpdateCheckers(0);
  struct Case {
    int id, count;
    bool side1;
  };
  const Case cases[] = {{16, 2, true}, {27, 5, true}, {39, 2, false}, {28, 4, false}, {17, 0, true},
                        {40, 1, true}, {41, 2, false}, {42, 7, true},  {43, 7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Stack(c.id)->GetCount(), c.count);
    // The side is compared only for stacks that hold checkers, since an empty one has no owner to
    // check.
    if (c.count > 0) {
      EXPECT_EQ(Stack(c.id)->IsSide1(), c.side1);
    }
  }
}

TEST_F(WndGameTest, ColourOptionSwapsOnlyTheImages) {
  const COLORREF white = SkinCentre("wndGBCheckerWhite");
  const COLORREF black = SkinCentre("wndGBCheckerBlack");
  // With equal colours the pixel checks below would pass whatever the option did.
  ASSERT_NE(white, black);
  for (int red = 0; red <= 1; ++red) {
    SCOPED_TRACE(red);
    Options()->SetUserColorRed(red);
    SetPosition(*Board(), {{0, 2}, {kSlotOff, 13}}, {{23, 2}, {kSlotOff, 13}});
    m_screen->UpdateCheckers(0);
    // UpdateCheckers(0) changes the stacks without drawing, so the pixels are right only after
    // this repaint.
    m_screen->Repaint();
    // The user's two back checkers on point 0 and the opponent's on point 23.
    EXPECT_EQ(Screen()->GetPixel(217 + 8, 11 + 8), red ? black : white);
    EXPECT_EQ(Screen()->GetPixel(217 + 8, 174 + 8), red ? white : black);
    // The option must change neither count nor side: stack 16 still belongs to side 1, the user,
    // whichever image is drawn.
    EXPECT_EQ(Stack(16)->GetCount(), 2);
    EXPECT_TRUE(Stack(16)->IsSide1());
  }
}

// A highlight is a pair of slots, source and target. The source's top checker is marked; the
// target is shown one higher for each highlight that ends there, with a ghost on top.
TEST_F(WndGameTest, HelpHighlightsMarkSourcesAndRaiseTargets) {
  struct Highlight {
    int from, to;
  };
  struct Case {
    const char* id;
    std::vector<Highlight> highlights;
    std::vector<int> sources;             // stacks with the highlighted top
    std::vector<std::pair<int, int>> targets;  // (stack, count) with the ghost top
  };
  // Point 3 is empty, so one ghost makes its count 1. Two highlights ending on point 5 make it 2.
  // When bearing off, the listed 2 + 5 + 3 + 1 = 11 checkers leave 4 in the tray, and the ghost
  // makes 5. Slot 25 and the tray are no valid sources, so their targets are not raised either.
  const Case cases[] = {
      {"point to point", {{0, 3}}, {16}, {{19, 1}}},
      {"from the bar", {{kSlotBar, 3}}, {40}, {{19, 1}}},
      {"bearing off", {{18, kSlotOff}}, {34}, {{42, 5}}},
      {"ignored sources", {{25, 3}, {kSlotOff, 4}}, {}, {}},
      {"two targets on one point", {{0, 5}, {11, 5}}, {16, 27}, {{21, 2}}},
  };
  Options()->SetHelpMode(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SetPosition(*Board(), {{0, 2}, {11, 5}, {18, 3}, {kSlotBar, 1}}, {{23, 2}});
    // Highlights stay in the game until cleared; those of the case before would mark extra stacks.
    m_game->ClearHighlights();
    for (const Highlight& h : c.highlights)
      m_game->AddHighlight(h.from, h.to);
    m_screen->UpdateCheckers(0);
    // All stacks are checked, not just the listed ones, so a mark left over from the previous case
    // or set on a wrong stack fails too.
    for (int id = IDC_GB_POINT0; id <= IDC_GB_TRAY_OPPONENT; ++id) {
      SCOPED_TRACE(id);
      const bool source = std::find(c.sources.begin(), c.sources.end(), id) != c.sources.end();
      EXPECT_EQ(Stack(id)->m_highlightTop, source);
      // -1 means no ghost expected; the real ghost counts in the table start at 1.
      int ghostCount = -1;
      for (auto [stack, count] : c.targets)
        if (stack == id)
          ghostCount = count;
      EXPECT_EQ(Stack(id)->m_ghostTop, ghostCount != -1);
      if (ghostCount != -1) {
        EXPECT_EQ(Stack(id)->GetCount(), ghostCount);
      }
    }
  }
  // Help mode off: nothing is marked.
  Options()->SetHelpMode(0);
  // The last case's highlights are still in the game here. This refresh must drop the marks
  // already on the stacks and take point 5 from 2 back to 0.
  m_screen->UpdateCheckers(0);
  EXPECT_FALSE(Stack(16)->m_highlightTop);
  EXPECT_EQ(Stack(21)->GetCount(), 0);
}

TEST_F(WndGameTest, DiceShowTheRollAndHideWhatIsPlayed) {
  struct Case {
    const char* id;
    BoardState state;
    int first, second, used;
    bool firstShown, secondShown;
  };
  // With two different numbers the first die goes after one step. Doubles give four steps, two for
  // each die, so both still show after two and the first goes after the third. A die with value 0
  // is hidden, and outside the Moving state both are.
  const Case cases[] = {
      {"fresh roll", BoardState::Moving, 3, 5, 0, true, true},
      {"one step of two", BoardState::Moving, 3, 5, 1, false, true},
      {"doubles two played", BoardState::Moving, 4, 4, 2, true, true},
      {"doubles three played", BoardState::Moving, 4, 4, 3, false, true},
      {"no roll yet", BoardState::Moving, 0, 5, 0, false, true},
      {"to roll", BoardState::ToRoll, 3, 5, 0, false, false},
      {"moved", BoardState::Moved, 3, 5, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Moving(c.first, c.second, c.used);
    // The state is set after Moving so that the case's own state is the one in force.
    Board()->SetState(c.state);
    m_screen->UpdateDice(1);
    EXPECT_EQ(Visible(IDC_GB_DICE1), c.firstShown);
    EXPECT_EQ(Visible(IDC_GB_DICE2), c.secondShown);
  }
}

TEST_F(WndGameTest, RollAndDoneByState) {
  struct Case {
    const char* id;
    BoardState state;
    int turn, store, autoRoll, doubling;
    bool rollShown, rollEnabled, doneShown;
  };
  // Automatic rolling hides Roll only while doubling is off; with it on the button stays, because
  // a double has to be offered before the roll. The opponent's turn and a stored game in progress
  // hide both buttons, though Roll stays enabled underneath.
  const Case cases[] = {
      {"to roll", BoardState::ToRoll, 0, 0, 0, 0, true, true, false},
      {"auto roll without doubling", BoardState::ToRoll, 0, 0, 1, 0, false, true, false},
      {"auto roll with doubling", BoardState::ToRoll, 0, 0, 1, 1, true, true, false},
      {"moving", BoardState::Moving, 0, 0, 0, 0, false, true, false},
      {"moved", BoardState::Moved, 0, 0, 0, 0, false, true, true},
      {"opponent's turn", BoardState::ToRoll, 1, 0, 0, 0, false, true, false},
      {"storing", BoardState::ToRoll, 0, 1, 0, 0, false, true, false},
      {"no game", BoardState::Over, 0, 0, 0, 0, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Board()->SetState(c.state);
    Board()->SetTurn(c.turn);
    m_screen->SetStoreState(c.store);
    Options()->SetAutoRoll(c.autoRoll);
    m_game->m_doublingEnabled = static_cast<BYTE>(c.doubling);
    // Both buttons start visible, so a hidden one at the end was hidden by UpdateButtons and not
    // by the case before.
    Component(IDC_GB_ROLL)->SetVisible(true);
    Component(IDC_GB_DONE)->SetVisible(true);
    m_screen->UpdateButtons();
    EXPECT_EQ(Visible(IDC_GB_ROLL), c.rollShown);
    EXPECT_EQ(!Component(IDC_GB_ROLL)->IsDisabled(), c.rollEnabled);
    EXPECT_EQ(Visible(IDC_GB_DONE), c.doneShown);
  }
  // A double offered disables Roll and leaves it where it was.
  Board()->SetTurn(0);
  m_screen->SetStoreState(0);
  Board()->SetState(BoardState::ToRoll);
  // This first refresh, in the ToRoll state with automatic rolling off, makes Roll visible. Only
  // then can the second one show that DoubleOffered disables the button without hiding it.
  m_screen->UpdateButtons();
  Board()->SetState(BoardState::DoubleOffered);
  m_screen->UpdateButtons();
  EXPECT_TRUE(Visible(IDC_GB_ROLL));
  EXPECT_TRUE(Component(IDC_GB_ROLL)->IsDisabled());
}

TEST_F(WndGameTest, PanelTextsAndCube) {
  m_game->GetPlayer(0)->SetScore(3);
  m_game->GetPlayer(1)->SetScore(11);
  m_screen->UpdateScores(1);
  m_screen->UpdatePipCounts(1, 1);
  m_screen->UpdatePlayer(0, 1);
  m_screen->UpdatePlayer(1, 1);
  // Ids 46 to 49 are the user's score, the opponent's score, and their pip counts in the same
  // order. 167 is the pip count of the standard opening position: 2 * 24 + 5 * 13 + 3 * 8 + 5 * 6.
  EXPECT_EQ(Text(46), u"3");
  EXPECT_EQ(Text(47), u"11");
  EXPECT_EQ(Text(48), u"167");
  EXPECT_EQ(Text(49), u"167");
  EXPECT_EQ(Text(44), u"You");
  EXPECT_EQ(Text(45), u"Bot");
  EXPECT_FALSE(m_screen->botFaces.empty()) << "the computer's panel refreshes its face";

  m_game->m_doublingEnabled = 1;
  Board()->SetCubeValue(4);
  m_screen->UpdateCube(1);
  // The cube is shown only while doubling is enabled; its value of 4 stays on the board when the
  // flag is turned off, yet the cube is hidden.
  EXPECT_TRUE(Visible(IDC_GB_CUBE));
  EXPECT_EQ(dynamic_cast<AppButton*>(Component(IDC_GB_CUBE))->GetText(), u"4");
  m_game->m_doublingEnabled = 0;
  m_screen->UpdateCube(1);
  EXPECT_FALSE(Visible(IDC_GB_CUBE));

  // Outside play the scores and pips are hidden; an empty seat in the device game changes nothing.
  m_game->m_status = GameStatus::Stopped;
  m_screen->UpdateScores(0);
  m_screen->UpdatePipCounts(0, 0);
  for (int id : {46, 47, 48, 49})
    EXPECT_FALSE(Visible(id)) << id;
  // DetachPlayer hands the player over to the caller, who must delete it. The seat is empty
  // afterwards, so UpdatePlayer has to cope with a missing player and keep the old name.
  delete m_game->DetachPlayer(1);
  m_screen->UpdatePlayer(1, 1);
  EXPECT_EQ(Text(45), u"Bot");
}

TEST_F(WndGameTest, StatusLineKeepsChatAndClearsStatus) {
  m_screen->SetStatusText(u"hi :)", WndGame::GetChatColor(1), 1);
  // A null text asks for a status message to be cleared. It clears only what was set as status, so
  // the engine can end its own messages without wiping a chat line.
  m_screen->SetStatusText(nullptr, kStatusColour, 1);
  EXPECT_EQ(StatusLine(), u"hi :)") << "a chat line stays";
  m_screen->SetStatusText(u"Your turn", kStatusColour, 1);
  EXPECT_TRUE(m_screen->IsStatusShown());
  m_screen->SetStatusText(nullptr, kStatusColour, 1);
  EXPECT_EQ(StatusLine(), u" ") << "a status message is cleared";
  // Texts from other players are shown as they stand, never read as a format.
  m_screen->SetStatusText(u"%s%n%d%%", WndGame::GetChatColor(0), 1);
  // Were the text used as a format, %s and %n would access arguments that do not exist, and %%
  // would shrink to a single sign.
  EXPECT_EQ(StatusLine(), u"%s%n%d%%");
  EXPECT_EQ(WndGame::GetChatColor(1), 0xFC00u);
  EXPECT_EQ(WndGame::GetChatColor(0), 248u);
}

TEST_F(WndGameTest, StatusLineDrawsOnlyItselfUnlessAPopupIsOpen) {
  m_painter->flushes.clear();
  m_screen->SetStatusText(u"Your turn", kStatusColour, 1);
  ASSERT_EQ(m_painter->flushes.size(), 1u);
  // 275 is the top edge of the status line, so the flush covers that strip and not the board above
  // it.
  EXPECT_EQ(m_painter->flushes[0].rect.top, 275);
  m_screen->OpenPopup(IDC_GB_TOOLBAR_GAME);
  // Opening the popup painted too; dropping those flushes leaves only what the next status text
  // draws. The popup reaches down to 295 and so covers part of the line at 275 to 293.
  m_painter->flushes.clear();
  m_screen->SetStatusText(u"Illegal move", kStatusColour, 1);
  ASSERT_EQ(m_painter->flushes.size(), 1u);
  EXPECT_EQ(m_painter->flushes[0].rect.top, 0) << "the whole screen, so the popup stays on top";
  EXPECT_EQ(m_painter->flushes[0].rect.bottom, 319);
}

// The argument of the Update calls asks for drawing; 0 only brings the components up to date. Even
// with 1, nothing may be drawn while another screen is in front, or it would paint over that
// screen.
TEST_F(WndGameTest, RefreshesDrawOnlyWhenAskedAndFrontmost) {
  m_painter->flushes.clear();
  m_screen->UpdateCheckers(0);
  m_screen->UpdateScores(0);
  EXPECT_TRUE(m_painter->flushes.empty());
  m_screen->UpdateCheckers(1);
  // One flush for all stacks avoids a visible half-drawn position. Its rectangle encloses the
  // points, bars and trays, from left edge 7 to bottom edge 220.
  ASSERT_EQ(m_painter->flushes.size(), 1u) << "the stacks reach the display together";
  EXPECT_EQ(m_painter->flushes[0].rect.left, 7);
  EXPECT_EQ(m_painter->flushes[0].rect.bottom, 220);
  m_screen->Close();
  m_painter->flushes.clear();
  EXPECT_FALSE(m_screen->IsFrontmost());
  m_screen->UpdateCheckers(1);
  m_screen->Repaint();
  EXPECT_TRUE(m_painter->flushes.empty());
  m_screen->Open();
  // Opening draws as well, so its flushes are dropped before the single repaint is counted.
  m_painter->flushes.clear();
  m_screen->Repaint();
  EXPECT_EQ(m_painter->flushes.size(), 1u) << "one paint bracket";
}

TEST_F(WndGameTest, ShownClearsHighlightsWithoutHelpMode) {
  m_game->AddHighlight(0, 3);
  Options()->SetAvatarIndex(5);
  // The shown message is what a return from another screen delivers, so options changed there take
  // effect now: the user's picture index is copied into player 0, and highlights are dropped
  // unless help mode is on.
  m_screen->SendMessage(WM_LUM_SHOWN, 0, 0, nullptr);
  // -1 is the answer for an index without a highlight.
  EXPECT_EQ(m_game->GetHighlightFrom(0), -1);
  EXPECT_EQ(m_game->GetPlayer(0)->GetAvatarIndex(), 5);
  Options()->SetHelpMode(1);
  m_game->AddHighlight(0, 3);
  m_screen->SendMessage(WM_LUM_SHOWN, 0, 0, nullptr);
  EXPECT_EQ(m_game->GetHighlightFrom(0), 0);
}

TEST_F(WndGameTest, TapsPlayTheUsersCheckers) {
  struct Case {
    const char* id;
    bool fromBar;        // a user checker waits on the bar
    int help, store;
    int tapped;          // component id
    bool plays;
  };
  // The opponent has a checker on the bar and nine in the tray, so taps on 41 and 43 hit stacks
  // that do hold checkers and are refused for their owner. A stored game in progress blocks even a
  // playable point.
  const Case cases[] = {
      {"point", false, 0, 0, 16, true},
      {"bar", true, 0, 0, 40, true},
      {"storing", false, 0, 1, 16, false},
      {"own tray without help", false, 0, 0, 42, false},
      {"opponent's bar", false, 0, 0, 41, false},
      {"opponent's tray", false, 0, 0, 43, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    if (c.fromBar)
      SetPosition(*Board(), {{0, 2}, {kSlotBar, 1}, {18, 12}}, {{12, 5}, {kSlotBar, 1}, {kSlotOff, 9}});
    else
      SetPosition(*Board(), {{0, 2}, {18, 13}}, {{12, 5}, {kSlotBar, 1}, {kSlotOff, 9}});
    Moving(3, 1);
    Options()->SetHelpMode(c.help);
    m_screen->SetStoreState(c.store);
    // The stacks must show the new position before the tap; the state of the previous case would
    // otherwise still be on the screen.
    m_screen->UpdateCheckers(0);
    const int before[2] = {Board()->GetCheckers(0, kSideUser), Board()->GetCheckers(kSlotBar, kSideUser)};
    TapComponent(c.tapped);
    // A tap that plays uses exactly one step of the 3 and 1 rolled; a refused one must leave both
    // the step count and the checkers as they were.
    EXPECT_EQ(Board()->GetMovesUsed(), c.plays ? 1 : 0);
    if (!c.plays) {
      EXPECT_EQ(Board()->GetCheckers(0, kSideUser), before[0]);
      EXPECT_EQ(Board()->GetCheckers(kSlotBar, kSideUser), before[1]);
    }
  }
  m_screen->SetStoreState(0);
}

TEST_F(WndGameTest, HelpModeTapsShowTargetsThenPlay) {
  Options()->SetHelpMode(1);
  // The two listed checkers leave 13 in the tray. With both in the last points, the 1 takes the
  // checker on point 23 off the board, which makes 14.
  SetPosition(*Board(), {{22, 1}, {23, 1}}, {{0, 2}});
  Moving(2, 1);
  m_screen->UpdateCheckers(0);
  // In help mode the first tap only marks where the checker can go; nothing moves until a marked
  // target is tapped. That is also when the user's own tray accepts a tap.
  TapComponent(IDC_GB_POINT0 + 23);
  ASSERT_NE(m_game->FindHighlightTarget(kSlotOff), -1) << "the tray is a target";
  EXPECT_TRUE(Stack(IDC_GB_TRAY_USER)->m_ghostTop);
  TapComponent(IDC_GB_TRAY_USER);
  EXPECT_EQ(Board()->GetCheckers(23, kSideUser), 0);
  EXPECT_EQ(Board()->GetCheckers(kSlotOff, kSideUser), 14);
}

TEST_F(WndGameTest, TapOnTheBoardClosesThePopups) {
  m_screen->OpenPopup(IDC_GB_TOOLBAR_MENU);
  ASSERT_TRUE(Visible(IDC_GB_TOOLBAR_MENU));
  TapComponent(IDC_GB_POINT0 + 5);
  EXPECT_FALSE(Visible(IDC_GB_TOOLBAR_MENU));
  // The MENU button is a check box that stands for its popup, so both have to change together, or
  // the next press would act on the wrong state.
  EXPECT_FALSE(dynamic_cast<AppCheckBox*>(Component(IDC_GB_BUTTON_MENU))->IsChecked());
}

// ---- The joystick cursor ------------------------------------------------------------------------

class WndGameCursorTest : public WndGameTest {
 protected:
  // The base class builds the application and its options, so it has to run before the option is
  // set. A test that needs the cursor off turns it off itself.
  void SetUp() override {
    WndGameTest::SetUp();
    Options()->SetJoystickCursor(1);
  }
  // Calls the key handler directly with the pressed flag set, after placing the cursor, and
  // returns whether the key was taken. Keys other than right, left and up count as down.
  int Press(UINT key, int from) {
    m_screen->SetCursorIndex(from);
    LumApp* app = m_app.get();
    switch (key) {
      case VK_RIGHT:
        return m_screen->OnKeyRight(app, 1);
      case VK_LEFT:
        return m_screen->OnKeyLeft(app, 1);
      case VK_UP:
        return m_screen->OnKeyUp(app, 1);
      default:
        return m_screen->OnKeyDown(app, 1);
    }
  }
};

TEST_F(WndGameCursorTest, ArrowKeysFollowTheNavigationTable) {
  struct Setup {
    const char* id;
    std::vector<std::pair<int, int>> user;
    int used;
    std::vector<std::pair<int, int>> highlights;
  };
  // Cursor places 0 to 23 are points, 33 the dice, 34 the bar and 35 the user's tray. A point is
  // usable when it holds a user's checker or is a highlighted target, even an empty one.
  const Setup spread{"spread", {{2, 3}, {9, 3}, {14, 3}, {20, 6}}, 0, {}};
  const Setup stepped{"one step played", {{2, 3}, {9, 3}, {14, 3}, {20, 6}}, 1, {}};
  const Setup bar{"bar and one bottom point", {{kSlotBar, 1}, {20, 14}}, 0, {}};
  const Setup bearOff{"a target off the board", {{20, 15}}, 0, {{20, kSlotOff}}};
  const Setup lone{"one usable point", {{7, 15}}, 1, {}};
  const Setup none{"nothing usable", {}, 0, {}};
  const Setup emptyTarget{"an empty target", {{0, 15}}, 1, {{0, 4}}};
  struct Case {
    const Setup* board;
    UINT key;
    int from, to;
  };
  // Right goes to lower numbers on the top row and higher ones on the bottom, wrapping at the
  // edge: 9 to 2, but 14 to 20. Before the first step the dice can be reached, so up from 20 gives
  // 33; after one step it gives 2. With nothing usable the cursor becomes -1, and an unknown place
  // such as 30 stays as it is.
  const Case cases[] = {
      {&spread, VK_RIGHT, 34, 33},  {&spread, VK_RIGHT, 33, 2},   {&spread, VK_RIGHT, 14, 20},
      {&spread, VK_RIGHT, 20, 2},   {&spread, VK_RIGHT, 9, 2},    {&spread, VK_RIGHT, 2, 20},
      {&spread, VK_LEFT, 33, 14},   {&spread, VK_LEFT, 34, 14},   {&spread, VK_LEFT, 14, 9},
      {&spread, VK_LEFT, 2, 9},     {&spread, VK_LEFT, 9, 14},    {&spread, VK_LEFT, 20, 14},
      {&spread, VK_UP, 33, 2},      {&spread, VK_UP, 34, 2},      {&spread, VK_UP, 20, 33},
      {&spread, VK_UP, 14, 9},      {&spread, VK_UP, 9, 33},      {&spread, VK_UP, 35, 20},
      {&spread, VK_DOWN, 33, 20},   {&spread, VK_DOWN, 2, 20},    {&spread, VK_DOWN, 9, 14},
      {&spread, VK_DOWN, 14, 33},   {&spread, VK_DOWN, 35, 33},   {&spread, VK_UP, 30, 30},
      {&spread, VK_DOWN, -1, -1},   {&stepped, VK_UP, 20, 2},     {&stepped, VK_UP, 9, 9},
      {&stepped, VK_DOWN, 14, 14},  {&stepped, VK_DOWN, 35, 35},  {&bar, VK_LEFT, 33, 34},
      {&bar, VK_RIGHT, 33, 20},     {&bar, VK_LEFT, 34, 20},      {&bar, VK_UP, 20, 20},
      {&bar, VK_DOWN, 20, 34},      {&bar, VK_DOWN, 35, 34},      {&bar, VK_UP, 34, 34},
      {&bearOff, VK_DOWN, 20, 35},  {&lone, VK_RIGHT, 7, 7},      {&lone, VK_LEFT, 7, 7},
      {&lone, VK_UP, 7, 7},         {&none, VK_RIGHT, 33, -1},    {&none, VK_LEFT, 34, -1},
      {&emptyTarget, VK_RIGHT, 0, 4}, {&emptyTarget, VK_LEFT, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.board->id) + " key " + std::to_string(c.key) + " from " + std::to_string(c.from));
    // Place is used so that the case with nothing usable really has no user checkers, not 15 in
    // the tray.
    Place(c.board->user, {{12, 15}});
    Moving(6, 5);
    // The steps used are set after the roll, since they decide whether the dice are a stop for the
    // cursor.
    Board()->SetMovesUsed(c.board->used);
    m_game->ClearHighlights();
    for (auto [from, to] : c.board->highlights)
      m_game->AddHighlight(from, to);
    // The key counts as taken even where the cursor has nowhere to go, as with one usable point,
    // where 7 leads back to 7.
    EXPECT_EQ(Press(c.key, c.from), 1);
    EXPECT_EQ(m_screen->GetCursorIndex(), c.to);
  }
}

// Each case spoils one condition of an otherwise valid key press: the state, the turn, storing,
// the press itself, or being in front. The handler must then return 0, leaving the key to others,
// and not move the cursor.
TEST_F(WndGameCursorTest, ArrowKeysActOnlyOnTheUsersMove) {
  struct Case {
    const char* id;
    BoardState state;
    int turn, store;
    bool frontmost, pressed;
  };
  const Case cases[] = {
      {"to roll", BoardState::ToRoll, 0, 0, true, true},   {"opponent moving", BoardState::Moving, 1, 0, true, true},
      {"storing", BoardState::Moving, 0, 1, true, true},   {"key up", BoardState::Moving, 0, 0, true, false},
      {"behind a screen", BoardState::Moving, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Moving(6, 5);
    // State and turn are set after Moving, which would otherwise leave the user's own move in
    // force.
    Board()->SetState(c.state);
    Board()->SetTurn(c.turn);
    m_screen->SetStoreState(c.store);
    if (!c.frontmost)
      m_screen->Close();
    m_screen->SetCursorIndex(34);
    EXPECT_EQ(m_screen->OnKeyRight(m_app.get(), c.pressed ? 1 : 0), 0);
    EXPECT_EQ(m_screen->GetCursorIndex(), 34);
    if (!c.frontmost)
      m_screen->Open();
  }
}

// While a popup is open, up and down belong to it and are reported as taken, though the cursor
// stays at 34. Left and right are not taken at all.
TEST_F(WndGameCursorTest, OpenPopupTakesUpAndDown) {
  Moving(6, 5);
  for (int popup : {IDC_GB_TOOLBAR_MENU, IDC_GB_TOOLBAR_GAME}) {
    SCOPED_TRACE(popup);
    m_screen->OpenPopup(popup);
    ASSERT_TRUE(Visible(popup));
    EXPECT_EQ(Press(VK_RIGHT, 34), 0);
    EXPECT_EQ(Press(VK_LEFT, 34), 0);
    EXPECT_EQ(Press(VK_UP, 34), 1);
    EXPECT_EQ(Press(VK_DOWN, 34), 1);
    EXPECT_EQ(m_screen->GetCursorIndex(), 34);
    m_screen->CloseToolbars(1, 1, 0);
  }
}

TEST_F(WndGameCursorTest, CursorSitsOnTheTopChecker) {
  struct Case {
    const char* id;
    std::vector<std::pair<int, int>> user;
    int index;
    RECT expected;
  };
  // The cursor is 19 high and a checker on a point 16, so it starts one pixel above: the second
  // checker of point 0 at 27 gives 26. In the tray the 14th checker is at 10 + 13 * 6 = 88, and
  // the height of 13 gives 205 - 3 = 202.
  const Case cases[] = {
      // Point 0 holds two: the cursor (16 x 19) centred on the second checker.
      {"top row", {{0, 2}, {kSlotOff, 13}}, 0, {217, 26, 232, 44}},
      {"bottom row", {{12, 1}, {kSlotOff, 14}}, 12, {8, 173, 23, 191}},
      {"bar", {{kSlotBar, 1}, {kSlotOff, 14}}, 34, {112, 108, 127, 126}},
      {"tray", {{0, 1}, {kSlotOff, 14}}, 35, {88, 202, 103, 220}},
      {"dice", {{0, 15}}, 33, {175, 91, 190, 109}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Place(c.user, {{23, 15}});
    Moving(6, 5);
    // The cursor takes its place from the stacks' counts, so the stacks must be refreshed before
    // UpdateCursor.
    m_screen->UpdateCheckers(0);
    m_screen->SetCursorIndex(c.index);
    m_screen->UpdateCursor(1);
    ASSERT_TRUE(Visible(IDC_GB_CURSOR));
    const RECT* r = Component(IDC_GB_CURSOR)->GetRect();
    EXPECT_EQ(r->left, c.expected.left);
    EXPECT_EQ(r->top, c.expected.top);
    EXPECT_EQ(r->right, c.expected.right);
    EXPECT_EQ(r->bottom, c.expected.bottom);
  }
}

TEST_F(WndGameCursorTest, CursorOverAnEmptyTargetSitsAtTheMiddleEnd) {
  // Targets without their ghost checkers (help mode off): the empty points' stacks are lowered
  // to -1, which must put the cursor at the end of the point nearest the middle line.
  SetPosition(*Board(), {{0, 14}, {kSlotOff, 1}}, {{23, 15}});
  Moving(4, 3);
  m_game->AddHighlight(0, 4);
  m_game->AddHighlight(0, 15);
  m_screen->UpdateCheckers(0);
  struct Case {
    int index;
    RECT expected;
  };
  // Point 4 ends at 90, so its last checker place starts at 75 and the cursor at 74. Point 15
  // starts at 110, which gives 109.
  const Case cases[] = {{4, {149, 74, 164, 92}}, {15, {59, 109, 74, 127}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    m_screen->SetCursorIndex(c.index);
    m_screen->UpdateCursor(0);
    const RECT* r = Component(IDC_GB_CURSOR)->GetRect();
    EXPECT_EQ(r->left, c.expected.left);
    EXPECT_EQ(r->top, c.expected.top);
    EXPECT_EQ(r->bottom, c.expected.bottom);
    // The lowered count serves only to find the position; left in place, it would corrupt the
    // stack's drawing and the next refresh.
    EXPECT_EQ(Stack(IDC_GB_POINT0 + c.index)->GetCount(), 0) << "the count is restored";
  }
}

TEST_F(WndGameCursorTest, CursorHiddenOutsideTheUsersMove) {
  struct Case {
    const char* id;
    int joystick, index;
    BoardState state;
  };
  // Each case changes one thing: the option, the cursor's place (parked or none) or the state. Any
  // of these alone must hide the cursor.
  const Case cases[] = {{"option off", 0, 0, BoardState::Moving},
                        {"parked", 1, kCursorParked, BoardState::Moving},
                        {"none", 1, kCursorNone, BoardState::Moving},
                        {"to roll", 1, 0, BoardState::ToRoll}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Options()->SetJoystickCursor(c.joystick);
    Moving(6, 5);
    Board()->SetState(c.state);
    m_screen->SetCursorIndex(c.index);
    m_screen->UpdateCursor(0);
    EXPECT_FALSE(Visible(IDC_GB_CURSOR));
  }
}

TEST_F(WndGameCursorTest, ActionKeyPressesTheTargetOfTheState) {
  struct Case {
    const char* id;
    BoardState state;
    int rolls, dones, dice;
  };
  const Case cases[] = {{"to roll: Roll", BoardState::ToRoll, 1, 0, 0},
                        {"moved: Done", BoardState::Moved, 0, 1, 0},
                        {"moving: the cursor on the dice", BoardState::Moving, 0, 0, 1},
                        {"double offered: nothing", BoardState::DoubleOffered, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    m_screen->rollClicks = m_screen->doneClicks = m_screen->diceClicks = 0;
    Moving(6, 5);
    Board()->SetState(c.state);
    // Buttons, dice and cursor are brought in line with the new state first, because the key
    // presses whatever the screen offers at that moment.
    m_screen->UpdateButtons();
    m_screen->UpdateDice(0);
    m_screen->SetCursorIndex(kCursorDice);
    m_screen->UpdateCursor(0);
    // Down and up go through the window as a real key would, and the counters must show one click
    // for the pair, not one for each message.
    SendMessageW(m_app->GetWindow(), WM_KEYDOWN, VK_RETURN, 0);
    SendMessageW(m_app->GetWindow(), WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(m_screen->rollClicks, c.rolls);
    EXPECT_EQ(m_screen->doneClicks, c.dones);
    EXPECT_EQ(m_screen->diceClicks, c.dice);
  }
  // The last case left a double pending, so the action key has no target and returns 0, while
  // Escape is still taken.
  EXPECT_EQ(m_screen->OnKeyAction(m_app.get(), 1), 0);
  EXPECT_EQ(m_screen->OnKeyEscape(m_app.get(), 1), 1);
}

TEST_F(WndGameCursorTest, CursorClickPlaysFromItsPoint) {
  SetPosition(*Board(), {{0, 2}, {kSlotOff, 13}}, {{23, 15}});
  Moving(3, 1);
  m_screen->UpdateCheckers(0);
  m_screen->SetCursorIndex(0);
  m_screen->UpdateCursor(0);
  // The cursor lies over the top checker of point 0 and takes the tap; it must pass it on as a tap
  // on that point, which drops from 2 checkers to 1.
  TapComponent(IDC_GB_CURSOR);
  EXPECT_EQ(Board()->GetCheckers(0, kSideUser), 1);
}

// ---- Popups, overlap, the double question ---------------------------------------------------------

TEST_F(WndGameTest, ToolbarOverlapOfARectangle) {
  // The device game popup spans (3, 215) to (116, 295).
  ToolbarOverlap hidden = m_screen->GetToolbarOverlap(false, 0, 200, 50, 50);
  // A popup that is not open never overlaps, wherever it would be.
  EXPECT_FALSE(hidden.overlaps);
  m_screen->OpenPopup(IDC_GB_TOOLBAR_GAME);
  ToolbarOverlap partial = m_screen->GetToolbarOverlap(false, 0, 200, 50, 50);
  EXPECT_TRUE(partial.overlaps);
  // The rectangle covers 0 to 50 across and 200 to 250 down. The shared part starts at (3, 215),
  // is 50 - 3 = 47 wide and 250 - 215 = 35 high.
  EXPECT_EQ(partial.x, 3);
  EXPECT_EQ(partial.y, 215);
  EXPECT_EQ(partial.width, 47);
  EXPECT_EQ(partial.height, 35);
  // The source position is the same corner counted from the rectangle's own top left: 3 - 0 and
  // 215 - 200.
  EXPECT_EQ(partial.sourceX, 3);
  EXPECT_EQ(partial.sourceY, 15);
  ToolbarOverlap none = m_screen->GetToolbarOverlap(false, 150, 100, 20, 20);
  EXPECT_FALSE(none.overlaps);
  ToolbarOverlap menu = m_screen->GetToolbarOverlap(true, 0, 200, 50, 50);
  EXPECT_FALSE(menu.overlaps) << "the menu popup is closed";
}

TEST_F(WndGameTest, CloseToolbarsHidesTheNamedPopups) {
  struct Case {
    int open, closeMenu, closeGame;
    bool stays;
  };
  // The flags name the popups to close, menu first and then game; a popup whose flag is 0 stays
  // open even when the other flag is set.
  const Case cases[] = {{IDC_GB_TOOLBAR_MENU, 1, 0, false},
                        {IDC_GB_TOOLBAR_MENU, 0, 1, true},
                        {IDC_GB_TOOLBAR_GAME, 0, 1, false},
                        {IDC_GB_TOOLBAR_GAME, 1, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    m_screen->OpenPopup(c.open);
    m_painter->flushes.clear();
    m_screen->CloseToolbars(c.closeMenu, c.closeGame, 1);
    EXPECT_EQ(Visible(c.open), c.stays);
    EXPECT_EQ(m_painter->flushes.size(), c.stays ? 0u : 1u) << "repaint only when something closed";
    // Closes what the case left open, without drawing, so the next case starts with no popup.
    m_screen->CloseToolbars(1, 1, 0);
  }
}

TEST_F(WndGameTest, DoubleQuestionAnsweredInTheBox) {
  struct Case {
    UINT softKey;
    bool accepted;
  };
  const Case cases[] = {{VK_F1, true}, {VK_F2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.softKey);
    Cues().clear();
    // The keys are posted before the call because the question runs its own message loop and
    // returns only once answered. The loop then finds them waiting: the left soft key says yes,
    // the right one no.
    PostMessageW(m_app->GetWindow(), WM_KEYDOWN, c.softKey, 0);
    PostMessageW(m_app->GetWindow(), WM_KEYUP, c.softKey, 0);
    EXPECT_EQ(m_screen->HandleDoubleOffer(1), c.accepted);
    const bool cue = std::find(Cues().begin(), Cues().end(), K7SoundCue::DoubleAccepted) != Cues().end();
    EXPECT_EQ(cue, c.accepted);
  }
  Cues().clear();
  // With 0 no question is asked: the call accepts at once, shows the status text and plays the
  // sound a single time.
  EXPECT_TRUE(m_screen->HandleDoubleOffer(0));
  EXPECT_EQ(StatusLine(), u"Challenge Accepted");
  ASSERT_EQ(Cues().size(), 1u);
  EXPECT_EQ(Cues()[0], K7SoundCue::DoubleAccepted);
}

TEST_F(WndGameTest, CubeTapOffersTheDouble) {
  m_game->m_doublingEnabled = 1;
  Board()->SetCubeAccess(CubeAccess::Both);
  // The refresh enables the cube button from the board's access right; without it the tap could
  // meet a disabled button.
  m_screen->UpdateCube(0);
  ASSERT_FALSE(Component(IDC_GB_CUBE)->IsDisabled());
  TapComponent(IDC_GB_CUBE);
  // The device takes (the cube doubles) or passes (the game ends) at once.
  EXPECT_TRUE(Board()->GetCubeValue() == 2 || !m_screen->gameOvers.empty());
}

// ---- Pictures and lifetime ------------------------------------------------------------------------

TEST_F(WndGameTest, ReceivedPicturesAreCheckedAndScaled) {
  struct Case {
    const char* id;
    int width, height, bytes, index;
    bool accepted;
  };
  // Only one case fits; the others each break the limits on size, on three bytes per pixel or on
  // the seat. The too wide picture goes to seat 0, which is why that seat is still empty at the
  // end.
  const Case cases[] = {{"avatar", 68, 50, 3, 1, true},   {"too small", 40, 31, 3, 1, false},
                        {"too wide", 69, 50, 3, 0, false}, {"16 bits", 68, 50, 2, 1, false},
                        {"seat 2", 68, 50, 3, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto* picture = new LuSurface;
    ASSERT_NE(picture->Create(c.width, c.height, c.bytes, 1, false), nullptr);
    // The same value in every byte gives the colour C8C8C8 whatever the order of the channels.
    std::memset(picture->GetData(), 0xC8, static_cast<size_t>(picture->size));
    const bool accepted = m_screen->SetAvatarImage(picture, c.index);
    EXPECT_EQ(accepted, c.accepted);
    if (!accepted) {
      // A refused picture still belongs to the caller. An accepted one belongs to the screen and
      // must not be deleted here.
      delete picture;
      continue;
    }
    EXPECT_EQ(m_screen->GetAvatarImage(c.index), picture);
    LuSurface* thumb = m_screen->GetAvatarThumbnail(c.index);
    LuSurface* small = m_screen->GetSmallAvatar(c.index);
    ASSERT_TRUE(thumb && small);
    EXPECT_EQ(thumb->GetWidth(), 40);
    EXPECT_EQ(thumb->GetHeight(), 31);
    EXPECT_EQ(small->GetWidth(), 27);
    EXPECT_EQ(small->GetHeight(), 21);
    // The scaled copy fills the top-left part; the rest is cleared.
    EXPECT_EQ(thumb->GetPixel(0, 0), 0xC8C8C8u);
    // (38, 29) lies in the copy's last column and row, and column 39 is already clear. The small
    // picture likewise ends at (25, 19).
    EXPECT_EQ(thumb->GetPixel(38, 29), 0xC8C8C8u);
    EXPECT_EQ(thumb->GetPixel(39, 30), 0u);
    EXPECT_EQ(thumb->GetPixel(39, 0), 0u);
    EXPECT_EQ(small->GetPixel(25, 19), 0xC8C8C8u);
    EXPECT_EQ(small->GetPixel(26, 20), 0u);
    EXPECT_EQ(small->GetPixel(0, 20), 0u);
  }
  // Seats outside 0 and 1 give null like an empty seat, so callers can ask with any index.
  for (int index : {-1, 0, 2}) {
    EXPECT_EQ(m_screen->GetAvatarImage(index), nullptr) << index;
    EXPECT_EQ(m_screen->GetAvatarThumbnail(index), nullptr) << index;
  }
  m_screen->ClearAvatarImage(1);
  EXPECT_EQ(m_screen->GetAvatarImage(1), nullptr);
}

TEST_F(WndGameTest, DestroyedScreenLeavesNoTimerOrBubble) {
  m_screen->StartOpponentTimer();
  Lum::SetElementTimer(m_screen, IDT_NOTIFICATION, 20000);
  SHNOTIFICATIONDATA data{};
  data.cbStruct = sizeof data;
  data.dwID = K7App::kNotificationId;
  // The class id and the number together identify the bubble, so they must be the ones the screen
  // uses for its removal.
  data.clsid = K7NotificationClass();
  data.pszHTML = u"x";
  data.pszTitle = u"Backgammon";
  SHNotificationAdd(&data);
  // Drops the record of the bubble just added, so that the one call counted later is the removal.
  bg::notification::ClearHeadlessCalls();
  // SetGameScreen hands back the previous screen, which the caller then deletes. The application
  // has already let go of it, so nothing reaches it during its destructor.
  delete m_app->SetGameScreen(nullptr);
  // The fixture's pointer would otherwise refer to the deleted screen.
  m_screen = nullptr;
  auto calls = bg::notification::GetHeadlessCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].add);
  EXPECT_EQ(calls[0].id, K7App::kNotificationId);
  // The timers died with the screen: time passing delivers nothing to it.
  bg::clock::Advance(30000);
  // A timer still registered would be delivered by this pump to the deleted screen, as 30 seconds
  // exceed the notification's 20.
  m_app->Pump();
}

TEST_F(WndGameTest, NotificationTimerRemovesTheBubble) {
  Lum::SetElementTimer(m_screen, IDT_NOTIFICATION, 20000);
  bg::notification::ClearHeadlessCalls();
  // The timer is due after 20 of these one-second steps; the 21st leaves a margin. Pumping after
  // each step delivers the timer as in normal running.
  for (int i = 0; i < 21; ++i) {
    bg::clock::Advance(1000);
    m_app->Pump();
  }
  auto calls = bg::notification::GetHeadlessCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].add);
  // Killed: no second removal.
  bg::clock::Advance(25000);
  m_app->Pump();
  // 25 more seconds exceed the 20-second period, so a timer that had not been killed would have
  // added a second call.
  EXPECT_EQ(bg::notification::GetHeadlessCalls().size(), 1u);
}

}  // namespace
