// WndGame: taps, the joystick cursor, the keys, the popups and the double question.
#include "app/wnd_game.h"

#include "app/game_table_services.h"
#include "app/k7_message_box.h"
#include "app/k7_options.h"
#include "app/toolbar_game.h"
#include "app/toolbar_menu.h"
#include "controls/app_check_box.h"
#include "controls/app_checker_image.h"
#include "engine/board.h"
#include "engine/game.h"
#include "framework/app_button.h"
#include "framework/lum_painter.h"

namespace {

// Scans the points from `from` to `to` (either direction) for the first usable one; -1 when none.
template <class Usable>
int FirstUsable(int from, int to, const Usable& usable) {
  // Both ends are tried, so from == to tests exactly one point. FirstUsable(17, 6, ...) visits 17,
  // 16, and so on down to 6.
  const int step = from <= to ? 1 : -1;
  for (int p = from;; p += step) {
    if (usable(p))
      return p;
    // The end test comes after the usable test. If they were swapped, `to` itself would never be
    // tried.
    if (p == to)
      return -1;
  }
}

// The next usable point after c going up (direction +1) or down (-1) with wrap-around; c when a
// full circle finds none.
template <class Usable>
int NextUsable(int c, int direction, const Usable& usable) {
  int p = c;
  // Twenty-four steps bring p back to c for any c from 0 to 23, so the loop needs no other stop
  // condition.
  for (int i = 0; i < 24; ++i) {
    // Adding 24 before the modulo keeps the value non-negative: from 0 going down, (0 - 1 + 24) %
    // 24 gives 23, and from 23 going up, 48 % 24 gives 0.
    p = (p + direction + 24) % 24;
    if (p == c)
      return c;
    if (usable(p))
      return p;
  }
  return c;
}

}  // namespace

// Popups are closed before the early returns, so even a tap that plays nothing dismisses them.
// With help mode on, the slot goes to SelectPoint; otherwise it goes straight to MoveFromPoint.
// OnCursorClicked calls this too, so the joystick and a tap share one path.
int WndGame::OnPointClicked(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)code;
  WndGame* screen = GameTable::Screen();
  (screen ? screen : this)->CloseToolbars(1, 1, 1);
  if (m_storeState != 0 || !component)
    return 0;
  BGammonGame* game = GameTable::Game();
  K7Options* options = GameTable::Options();
  if (!game)
    return 1;
  // Stack ids run upwards from IDC_GB_POINT0 in slot order, so the id IDC_GB_POINT0 + 7 gives slot
  // 7.
  const int slot = component->GetId() - IDC_GB_POINT0;
  if (options && options->GetHelpMode())
    game->SelectPoint(slot);
  else if (slot != kSlotOff)
    game->MoveFromPoint(slot);
  return 1;
}

// Turns the cursor's place into the click the player would have made there. It does nothing unless
// the user is in the middle of a move.
int WndGame::OnCursorClicked(LumApp* app, LumComponent* component, int code) {
  (void)component;
  if (!IsUserMoving())
    return 0;
  const int index = m_cursorIndex;
  if (index == kCursorDice) {
    LumComponent* die = GetComponent(IDC_GB_DICE1);
    // The die gets a press and then a release, so its own click handling runs instead of a copy of
    // it here.
    GameTable::PressComponent(die, 1);
    GameTable::PressComponent(die, 0);
  } else if (index == kCursorBar) {
    OnPointClicked(app, GetStack(kSlotBar), code);
  } else if (index == kCursorTray) {
    OnPointClicked(app, GetStack(kSlotOff), code);
  } else if (index >= 0 && index <= 23) {
    OnPointClicked(app, GetStack(index), code);
  }
  return 1;
}

int WndGame::OnCubeClicked(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  (void)code;
  if (BGammonGame* game = GameTable::Game())
    game->OfferDouble();
  return 1;
}

// Works out the cursor's visibility and rectangle afresh from m_cursorIndex, so it can be called
// after any change of turn, option or position. The branches only find the centre (cx, cy); the
// rectangle is built once at the end.
void WndGame::UpdateCursor(int repaint) {
  BGammonGame* game = GameTable::Game();
  K7Options* options = GameTable::Options();
  const bool allowed = options && options->GetJoystickCursor() && IsUserMoving() && game;
  const SIZE size = GameTable::ImageSize("wndGBCursor");
  int cx = 0;
  int cy = 0;
  bool shown = allowed;
  if (allowed) {
    const int index = m_cursorIndex;
    if (index == kCursorDice) {
      POINT at = GameTable::Position("wndGBCursor");
      cx = at.x + size.cx / 2;
      cy = at.y + size.cy / 2;
    } else if (index == kCursorBar || (index >= 0 && index <= 23)) {
      // Centred on the top checker: the next-checker place of the stack one lower.
      AppCheckerImage* stack = GetStack(index == kCursorBar ? kSlotBar : index);
      const int count = stack->GetCount();
      // The count is lowered only to make GetCheckerPosition answer for the top checker. It must
      // be put back before anything draws or reads the stack.
      stack->SetCount(count - 1);
      POINT p{0, 0};
      stack->GetCheckerPosition(&p);
      stack->SetCount(count);
      cx = p.x + stack->GetWidth() / 2;
      cy = p.y + GameTable::ImageSize("wndGBCheckerWhite").cy / 2;
    } else if (index == kCursorTray) {
      AppCheckerImage* tray = GetStack(kSlotOff);
      POINT p{0, 0};
      // The count stays as it is here, so the cursor marks the place where the next borne-off
      // checker would land.
      tray->GetCheckerPosition(&p);
      SIZE checker = GameTable::ImageSize("wndGBCheckerWhiteBear");
      cx = p.x + checker.cx / 2;
      cy = p.y + checker.cy / 2;
    } else {
      shown = false;
    }
  }
  m_cursor->SetVisible(shown);
  if (shown) {
    // The right and bottom edges are inclusive, hence the -1: a 20 pixel wide cursor centred on
    // 100 covers 90 to 109.
    RECT r{cx - size.cx / 2, cy - size.cy / 2, cx - size.cx / 2 + size.cx - 1, cy - size.cy / 2 + size.cy - 1};
    m_cursor->SetRect(&r);
  }
  if (repaint && IsFrontmost()) {
    if (Lum::LumPainter* painter = GameTable::Painter())
      m_cursor->Draw(painter);
  }
}

// Returns the new cursor index without changing anything; ArrowKey stores it. Points 0 to 11 form
// the upper row, running right to left, and 12 to 23 the lower row, running left to right. That is
// why the same key steps up in one row and down in the other.
int WndGame::NavigateCursor(UINT key, int c) const {
  BGammonGame* game = GameTable::Game();
  if (!game)
    return c;
  CBoard* board = game->GetBoard();
  // A point can hold the cursor when it has a checker of the user or is a highlighted target, so
  // an empty target can be reached as well.
  auto usable = [&](int p) { return board->GetCheckers(p, kSideUser) > 0 || game->FindHighlightTarget(p) != -1; };
  const bool onBar = board->GetCheckers(kSlotBar, kSideUser) > 0;
  // The dice are a stop for Up and Down only until the first die of the turn has been used.
  const bool noStep = board->GetMovesUsed() == 0;
  auto orUnchanged = [c](int p) { return p == -1 ? c : p; };
  auto anyUsable = [&](int from, int to) { return FirstUsable(from, to, usable) != -1; };
  switch (key) {
    case VK_RIGHT:
      if (c == kCursorBar)
        return kCursorDice;
      if (c == kCursorDice) {
        int p = FirstUsable(0, 5, usable);
        return p != -1 ? p : FirstUsable(23, 0, usable);
      }
      if (c >= 12 && c <= 23)
        return NextUsable(c, +1, usable);
      // The wrap-around joins the rows at the board's sides: Left from 11 tries 12 next, and Right
      // from 0 tries 23 next.
      if (c >= 0 && c <= 11)
        return NextUsable(c, -1, usable);
      return c;
    case VK_LEFT:
      if (c == kCursorDice && onBar)
        return kCursorBar;
      if (c == kCursorDice || c == kCursorBar) {
        // The left half comes first, lower row and then upper (17 down to 6). After it come the
        // right half's lower points 18 to 23 and its upper points 5 down to 0.
        int p = FirstUsable(17, 6, usable);
        if (p == -1)
          p = FirstUsable(18, 23, usable);
        if (p == -1)
          p = FirstUsable(5, 0, usable);
        return p;
      }
      if (c >= 12 && c <= 23)
        return NextUsable(c, -1, usable);
      if (c >= 0 && c <= 11)
        return NextUsable(c, +1, usable);
      return c;
    case VK_UP:
      if (c == kCursorDice || c == kCursorBar)
        return orUnchanged(FirstUsable(0, 11, usable));
      if (c >= 18 && c <= 23) {
        // This check guarantees that the FirstUsable call in the return below finds a point, so
        // that call needs no orUnchanged.
        if (!anyUsable(0, 11))
          return c;
        // The bar takes precedence over the dice, and the dice over the row above. With no checker
        // on the bar and one die used, the cursor goes straight to the first usable point from 0
        // to 11.
        return onBar ? kCursorBar : noStep ? kCursorDice : FirstUsable(0, 11, usable);
      }
      if (c >= 12 && c <= 17)
        return orUnchanged(FirstUsable(11, 0, usable));
      if (c >= 0 && c <= 11)
        return onBar ? kCursorBar : noStep ? kCursorDice : c;
      if (c == kCursorTray)
        return orUnchanged(FirstUsable(23, 0, usable));
      return c;
    case VK_DOWN:
      if (c == kCursorDice || c == kCursorBar || (c >= 0 && c <= 5))
        return orUnchanged(FirstUsable(23, 12, usable));
      if (c >= 6 && c <= 11)
        return orUnchanged(FirstUsable(12, 23, usable));
      if (c >= 12 && c <= 23) {
        // The tray is a stop only while it is a highlighted target; otherwise Down goes on to the
        // bar or the dice.
        if (game->FindHighlightTarget(kSlotOff) != -1)
          return kCursorTray;
        return onBar ? kCursorBar : noStep ? kCursorDice : c;
      }
      if (c == kCursorTray)
        return onBar ? kCursorBar : noStep ? kCursorDice : c;
      return c;
    default:
      return c;
  }
}

// An open popup takes the arrow keys before the cursor does, the game popup ahead of the menu.
// While one is open, Left and Right do nothing, and the cursor stays where it is.
int WndGame::ArrowKey(UINT key, LumApp* app, int pressed) {
  if (!IsFrontmost())
    return 0;
  const bool vertical = key == VK_UP || key == VK_DOWN;
  const bool previous = key == VK_UP;
  if (auto* game = Find<ToolbarGame>(IDC_GB_TOOLBAR_GAME); game && game->IsVisible()) {
    if (!vertical)
      return 0;
    return previous ? game->SelectPrevious(app, pressed) : game->SelectNext(app, pressed);
  }
  if (auto* menu = Find<ToolbarMenu>(IDC_GB_TOOLBAR_MENU); menu && menu->IsVisible()) {
    if (!vertical)
      return 0;
    return previous ? menu->SelectPrevious(app, pressed) : menu->SelectNext(app, pressed);
  }
  // Only the press moves the cursor; without this test the release would move it a second time.
  if (!IsUserMoving() || !pressed)
    return 0;
  const int next = NavigateCursor(key, m_cursorIndex);
  if (next != m_cursorIndex) {
    m_cursorIndex = next;
    // The cursor is not drawn on its own here, because the table at its old place has to be
    // redrawn too. The full Repaint covers both places.
    UpdateCursor(0);
    Repaint();
  }
  return 1;
}

int WndGame::OnKeyRight(LumApp* app, int pressed) { return ArrowKey(VK_RIGHT, app, pressed); }
int WndGame::OnKeyLeft(LumApp* app, int pressed) { return ArrowKey(VK_LEFT, app, pressed); }
int WndGame::OnKeyUp(LumApp* app, int pressed) { return ArrowKey(VK_UP, app, pressed); }
int WndGame::OnKeyDown(LumApp* app, int pressed) { return ArrowKey(VK_DOWN, app, pressed); }

// One key stands for whichever control the board's state calls for. Press and release are both
// passed on, so the control sees a complete click. The result is 0 even when a control was
// pressed.
int WndGame::OnKeyAction(LumApp* app, int pressed) {
  (void)app;
  BGammonGame* game = GameTable::Game();
  K7Options* options = GameTable::Options();
  if (!game || !options || !options->GetJoystickCursor() || m_storeState != 0 ||
      game->GetStatus() != GameStatus::Playing || !game->IsUserTurn())
    return 0;
  LumComponent* target = nullptr;
  switch (game->GetBoard()->GetState()) {
    case BoardState::Moving:
      target = m_cursor;
      break;
    case BoardState::ToRoll:
      target = GetComponent(IDC_GB_ROLL);
      break;
    case BoardState::Moved:
      target = GetComponent(IDC_GB_DONE);
      break;
    case BoardState::Over:
    case BoardState::DoubleOffered:
      break;
  }
  if (target)
    GameTable::PressComponent(target, pressed);
  return 0;
}

int WndGame::OnKeyEscape(LumApp* app, int pressed) {
  (void)app;
  (void)pressed;
  return 1;
}

// Each popup is hidden first, then its button is unchecked and its layer's selection reset, and
// OnShow runs last, when the popup is already invisible. Popups that are not open are left alone.
void WndGame::CloseToolbars(int closeMenu, int closeGame, int repaint) {
  bool closed = false;
  if (closeMenu) {
    auto* menu = Find<ToolbarMenu>(IDC_GB_TOOLBAR_MENU);
    if (menu && menu->IsVisible()) {
      menu->SetVisible(false);
      if (auto* button = Find<AppCheckBox>(IDC_GB_BUTTON_MENU))
        button->SetChecked(false);
      SelectItem(0, kToolbarMenuLayer);
      menu->OnShow();
      closed = true;
    }
  }
  if (closeGame) {
    auto* game = Find<ToolbarGame>(IDC_GB_TOOLBAR_GAME);
    if (game && game->IsVisible()) {
      game->SetVisible(false);
      if (auto* button = Find<AppCheckBox>(IDC_GB_BUTTON_GAME))
        button->SetChecked(false);
      SelectItem(0, kToolbarGameLayer);
      game->OnShow();
      closed = true;
    }
  }
  // Callers ask for a repaint on nearly every tap, so it is skipped when nothing was open.
  if (repaint && closed)
    Repaint();
}

// Intersects an area of the table with an open popup. For x = 100, width = 50 and a popup from 120
// to 139, the overlap starts at 120, is 20 wide and has sourceX 20, its offset inside the area.
ToolbarOverlap WndGame::GetToolbarOverlap(bool menu, int x, int y, int width, int height) {
  ToolbarOverlap overlap;
  LumComponent* popup = GetComponent(menu ? IDC_GB_TOOLBAR_MENU : IDC_GB_TOOLBAR_GAME);
  if (!popup || !popup->IsVisible())
    return overlap;
  const RECT* r = popup->GetRect();
  overlap.x = std::max(x, static_cast<int>(r->left));
  overlap.y = std::max(y, static_cast<int>(r->top));
  // The popup's right edge is inclusive, so 1 is added before it is compared with the exclusive x
  // + width.
  overlap.width = std::min(x + width, static_cast<int>(r->right) + 1) - overlap.x;
  overlap.height = std::min(y + height, static_cast<int>(r->bottom) + 1) - overlap.y;
  overlap.sourceX = overlap.x - x;
  overlap.sourceY = overlap.y - y;
  // Areas that do not meet give a zero or negative size. The other fields are filled in all the
  // same, so check this flag before using them.
  overlap.overlaps = overlap.width >= 1 && overlap.height >= 1;
  return overlap;
}

// Returns whether the double is accepted. With ask at 0 no question is put: the acceptance is only
// announced, and the result is true.
bool WndGame::HandleDoubleOffer(int ask) {
  if (!ask) {
    SetStatusText(u"Challenge Accepted", kStatusColour, IsFrontmost() ? 1 : 0);
    GameTable::PlayCue(K7SoundCue::DoubleAccepted);
    return true;
  }
  K7MessageBox box(1, K7MB_YESNO, GetTopmostScreen());
  box.SetText(u"Opponent requests doubling. \n Accept?");
  const int result = box.DoModal(-1);
  // Any result other than IDYES counts as a refusal, and no cue is played for it here.
  if (result != IDYES)
    return false;
  GameTable::PlayCue(K7SoundCue::DoubleAccepted);
  return true;
}
