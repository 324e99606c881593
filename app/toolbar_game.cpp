// ToolbarGame: the GAME popup of the game table: undo, double, forfeit and, against the device, hint.
#include "app/toolbar_game.h"

#include "app/game_table_services.h"
#include "app/toolbar_layout.h"
#include "app/wnd_game.h"
#include "engine/board.h"
#include "engine/game.h"
#include "framework/app_button.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"

namespace {
// Runs the game popup from construction to click. The constructor picks the row set from the
// game's online flag and keeps that choice in m_online, which Draw later uses to decide which
// buttons to update. A click enters through this thunk, reaches OnButtonClick and leaves as a
// notification carrying the button id. Mouse messages that reach the group itself end in
// OnMessage, which closes the popup unless the point lies on a button.
int ClickThunk(void* target, LumApp* app, LumComponent* button, int code) {
  return static_cast<ToolbarGame*>(target)->OnButtonClick(app, button, code);
}
}  // namespace

// The game has to be in place before the popup is built, as the rows are not rebuilt later. With
// no game the four-row device layout is used.
ToolbarGame::ToolbarGame(int id, LumElement* owner) : LumComponentGroup(id, nullptr, owner) {
  BGammonGame* game = GameTable::Game();
  m_online = game && game->m_online;
  if (m_online)
    ToolbarLayout::Build(this, "wndGBToolbarGameO",
                         {{IDC_GAME_UNDO, u"UNDO"}, {IDC_GAME_DOUBLE, u"DOUBLE"}, {IDC_GAME_FORFEIT, u"FORFEIT"}}, 0,
                         0, &ClickThunk);
  else
    ToolbarLayout::Build(this, "wndGBToolbarGameS",
                         {{IDC_GAME_UNDO, u"UNDO"},
                          {IDC_GAME_DOUBLE, u"DOUBLE"},
                          {IDC_GAME_FORFEIT, u"FORFEIT"},
                          {IDC_GAME_HINT, u"HINT"}},
                         0, 0, &ClickThunk);
  // DOUBLE stays disabled until a Draw finds a game that allows it.
  if (auto* doubleButton = FindChild(IDC_GAME_DOUBLE))
    doubleButton->SetDisabled(true);
}

int ToolbarGame::Draw(Lum::LumPainter* painter) {
  BGammonGame* game = GameTable::Game();
  WndGame* screen = GameTable::Screen();
  if (game) {
    // A missing screen counts as store state 0, which blocks nothing.
    const int store = screen ? screen->GetStoreState() : 0;
    const CBoard* board = game->GetBoard();
    auto disable = [this](int id, bool disabled) {
      if (LumComponent* b = FindChild(id))
        b->SetDisabled(disabled);
    };
    // Any store state other than 0 blocks UNDO and DOUBLE, even when the game itself would allow
    // them.
    disable(IDC_GAME_UNDO, !game->CanUndo() || store != 0);
    disable(IDC_GAME_DOUBLE, !game->CanDouble(kSideUser) || store != 0);
    if (m_online) {
      disable(IDC_GAME_FORFEIT, !(game->GetStatus() == GameStatus::Playing && game->IsSeatTaken(1) && store == 0));
    } else {
      disable(IDC_GAME_FORFEIT, false);
      // A hint is offered only before the first step of the user's move: with one step used the
      // button is disabled.
      disable(IDC_GAME_HINT,
              !(board->GetState() == BoardState::Moving && board->GetMovesUsed() == 0 && game->IsUserTurn()));
    }
  }
  // The base class draws last, so the buttons appear with the states just set.
  return LumComponentGroup::Draw(painter);
}

int ToolbarGame::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  (void)app;
  (void)wparam;
  switch (msg) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      // Only the frame closes the popup; a pen-up that a (disabled) button let through does not.
      POINT point = LumPointFromLParam(lparam);
      if (!IsOnButton(point))
        if (WndGame* screen = GameTable::Screen())
          screen->CloseToolbars(0, 1, 1);
      *handled = 1;
      return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      *handled = 1;
      return 1;
    // Focus messages are marked handled yet return 0, unlike the mouse cases, which return 1.
    case WM_LUM_SETFOCUS:
    case WM_LUM_KILLFOCUS:
      *handled = 1;
      return 0;
    default:
      return 0;
  }
}

// Disabled buttons count, since only hit-testing and visibility are checked. The frame spans the
// whole popup, so it must not be hit-testable or no tap could close it. Edges are inclusive: with
// rows at 5 to 21 and 23 to 39, y = 22 is in the gap and counts as frame.
bool ToolbarGame::IsOnButton(POINT point) const {
  for (LumLayer* layer : GetLayers())
    for (LumComponent* child : layer->GetChildren()) {
      const RECT* r = child->GetRect();
      if (child->IsHitTestable() && child->IsVisible() && point.x >= r->left && point.x <= r->right &&
          point.y >= r->top && point.y <= r->bottom)
        return true;
    }
  return false;
}

int ToolbarGame::OnButtonClick(LumApp* app, LumComponent* button, int code) {
  (void)app;
  (void)code;
  return ToolbarLayout::Report(this, button);
}

int ToolbarGame::SelectPrevious(LumApp* app, int pressed) {
  (void)app;
  return ToolbarLayout::MoveFocus(this, pressed, -1);
}

int ToolbarGame::SelectNext(LumApp* app, int pressed) {
  (void)app;
  return ToolbarLayout::MoveFocus(this, pressed, +1);
}
