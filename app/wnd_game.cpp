// WndGame: the game-table screen: board, checkers, dice, cube, player panels, cursor and status line.
#include "app/wnd_game.h"

#include "app/game_table_services.h"
#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"
#include "app/k7_options.h"
#include "controls/app_checker_image.h"
#include "controls/app_rich_edit.h"
#include "controls/app_shape_image.h"
#include "controls/app_timer.h"
#include "controls/lu_list.h"
#include "engine/board.h"
#include "engine/game.h"
#include "engine/player.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_image_animation.h"
#include "framework/app_text.h"
#include "framework/lu_surface.h"
#include "framework/lum_app.h"
#include "framework/lum_font_buffer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "framework/lum_skin.h"
#include "platform/shell_notification.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// SetAvatarImage accepts a picture of this exact size only, because its scaled copies read fixed
// source coordinates that a smaller picture would not contain.
constexpr int kAvatarWidth = 68;
constexpr int kAvatarHeight = 50;
constexpr int kStackHeight = 80;
constexpr int kBarX = 112;
constexpr int kUserBarY = 109;
constexpr int kOpponentBarY = 9;
constexpr int kTrayWidth = 90;
constexpr COLORREF kFrameColours[5] = {0x030349, 0x1848A0, 0x030349, 0x030349, 0x030349};

// Digits and the minus sign are single-byte characters, so widening the buffer byte by byte gives
// valid UTF-16. The longest int, -2147483648, takes 11 characters and the terminator, which fits
// in 16. Callers pass c_str() of the temporary result, a pointer that is valid only until the end
// of that statement.
std::u16string Decimal(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return std::u16string(buffer, buffer + std::strlen(buffer));
}

// Right and bottom are the last pixels inside, not one past them: x 10 with width 20 gives right
// 29. Code that takes a width back from such a rectangle must add the 1 again.
RECT RectOf(int x, int y, int width, int height) { return RECT{x, y, x + width - 1, y + height - 1}; }

// A new 24-bit picture of width x height, cleared to black.
std::unique_ptr<LuSurface> NewClearedPicture(int width, int height) {
  // Null means that the pixel memory could not be created, so callers test the result before they
  // copy into it. The clearing matters because the avatar copies do not fill their whole frame,
  // and the uncovered right and bottom edges must show black instead of leftover memory.
  auto picture = std::make_unique<LuSurface>();
  if (!picture->Create(width, height, 3, 1, false))
    return nullptr;
  std::memset(picture->GetData(), 0, static_cast<size_t>(picture->size));
  return picture;
}

// Controls take a plain function and an untyped target, so these three functions lead back into
// the object. The target must have been passed as a WndGame pointer: the class has two bases, and
// a pointer to the second one would not survive the cast through void. The call is virtual, so a
// derived screen's override receives the click.
int NotifyPoint(void* target, LumApp* app, LumComponent* component, int code) {
  return static_cast<WndGame*>(target)->OnPointClicked(app, component, code);
}
int NotifyCursor(void* target, LumApp* app, LumComponent* component, int code) {
  return static_cast<WndGame*>(target)->OnCursorClicked(app, component, code);
}
int NotifyCube(void* target, LumApp* app, LumComponent* component, int code) {
  return static_cast<WndGame*>(target)->OnCubeClicked(app, component, code);
}

}  // namespace

// The components are built while the base part is under construction, so the dice, Roll, Done and
// popups of a derived screen do not exist yet. The refresh methods therefore look those up by id
// on each call and accept that they are missing.
WndGame::WndGame(int id) : WndCompositor(id, 0, 0, 240, 320, nullptr) {
  BuildComponents();
  m_cursorIndex = kCursorParked;
  m_storeState = 0;
  m_statusShown = 0;
}

WndGame::~WndGame() {
  Lum::KillElementTimer(this, IDT_OPPONENT_TURN);
  // The result of killing the timer decides whether the bubble still has to be removed. When the
  // timer has already fired, OnMessage has killed it and removed the bubble itself.
  if (Lum::KillElementTimer(this, IDT_NOTIFICATION))
    SHNotificationRemove(&K7NotificationClass(), K7App::kNotificationId);
  if (K7Options* options = GameTable::Options())
    options->LoadSave(1);
}

// ---- Construction ----------------------------------------------------------------------------

AppCheckerImage* WndGame::AddStack(int id, int x, int y, int width, int height, int checkerWidth, int checkerHeight,
                                   bool bottomUp, bool horizontal, bool side1) {
  // The stack is filed under its id minus 16, so id 16 lands at index 0, the user's bar (40) at 24
  // and the opponent's tray (43) at 27. An id outside 16 to 43 would write past the array.
  auto* stack = new AppCheckerImage(id, x, y, width, height, nullptr, nullptr, checkerWidth, checkerHeight, this);
  stack->SetBottomAligned(bottomUp);
  stack->SetHorizontal(horizontal);
  stack->SetSide(side1);
  AddComponent(6, stack);
  m_stacks[StackIndex(id)] = stack;
  return stack;
}

void WndGame::BuildComponents() {
  using GameTable::Colour;
  using GameTable::Image;
  using GameTable::ImageSize;
  using GameTable::Position;
  // Places a picture entirely from its skin entry: position, size, pixels and transparent colour
  // all come from the same name, so moving a picture is a change to the skin and not to this code.
  auto image = [this](int id, const char* name, int layer) {
    POINT p = Position(name);
    SIZE s = ImageSize(name);
    auto* component = new AppImage(id, p.x, p.y, s.cx, s.cy, Image(name), this);
    component->SetTransparentColor(Colour(name));
    AddComponent(layer, component);
    return component;
  };
  auto frame = [this](int id, const char* name) {
    POINT p = Position(name);
    SIZE s = ImageSize(name);
    // The frame reaches 3 pixels beyond the board half on each side, hence the offset of -3 and
    // the 6 added to both sizes. That margin must stay equal to the frame width set below. An
    // entry at x 10 and 100 wide gives a shape from 10 - 3 = 7 that is 106 wide.
    auto* shape = new AppShapeImage(id, p.x - 3, p.y - 3, s.cx + 6, s.cy + 6, Image(name), this);
    for (int i = 0; i < 5; ++i)
      shape->SetColor(i, static_cast<int>(kFrameColours[i]));
    shape->SetFrameWidth(3);
    AddComponent(2, shape);
  };

  image(1, "wndGB", 1);
  frame(2, "wndGB_Side1");
  image(3, "wndGB_Side1", 3);
  frame(4, "wndGB_Side2");
  image(5, "wndGB_Side2", 3);
  image(6, "wndGBBearWhite", 2);
  image(7, "wndGBBearBlack", 2);

  POINT cubeAt = Position("wndGBCube");
  SIZE cubeSize = ImageSize("wndGBCube");
  m_cube = new AppButton(IDC_GB_CUBE, cubeAt.x, cubeAt.y, cubeSize.cx, cubeSize.cy, this);
  m_cube->SetNormalImage(Image("wndGBCube"));
  m_cube->SetPressedImage(Image("wndGBCubePushed"));
  m_cube->SetDisabledImage(Image("wndGBCubeDis"));
  m_cube->SetNormalFont(GameTable::Font("SmallAvatar"));
  m_cube->SetPressedFont(GameTable::Font("SmallAvatar"));
  m_cube->SetDisabledFont(GameTable::Font("SmallAvatar"));
  m_cube->SetTransparentColor(Colour("wndGBCube"));
  m_cube->SetTextFormat(5);
  m_cube->SetText(u"1");
  // The cube stays hidden until UpdateCube finds doubling enabled in the game; the text "1" is
  // replaced there by the board's cube value.
  m_cube->SetVisible(false);
  m_cube->SetHandler(this, &NotifyCube);
  AddComponent(10, m_cube);

  // The points: 0-5 top right and 6-11 top left from the top edge down, 12-17 bottom left and
  // 18-23 bottom right from the bottom edge up, at a pitch of one checker plus a pixel.
  SIZE checker = ImageSize("wndGBCheckerWhite");
  const int cw = checker.cx;
  const int L = Position("wndGB_Side1").x;
  const int R = Position("wndGB_Side2").x;
  const int T = Position("wndGB_Side2").y;
  // Each quarter has six columns. Top points count leftwards and bottom points rightwards, so 0
  // and 23 share a column, as do 11 and 12. With a checker 17 wide the pitch is 18: point 0 lies
  // at R + 5 * 18 + 1 = R + 91, point 5 at R + 1, and point 23 again at R + 91. The top stacks
  // cover T + 4 to T + 83 and the bottom ones T + 103 to T + 182.
  for (int i = 0; i < 24; ++i) {
    int x = 0;
    if (i < 6)
      x = R + (5 - i) * (cw + 1) + 1;
    else if (i < 12)
      x = L + (11 - i) * (cw + 1) + 1;
    else if (i < 18)
      x = L + (i - 12) * (cw + 1) + 1;
    else
      x = R + (i - 18) * (cw + 1) + 1;
    const bool top = i < 12;
    AppCheckerImage* stack =
        AddStack(IDC_GB_POINT0 + i, x, top ? T + 4 : T + 103, cw, kStackHeight, cw, checker.cy, !top, false, true);
    stack->SetHandler(this, &NotifyPoint);
  }
  POINT userTray = Position("wndGBCheckerWhiteBear");
  SIZE userTraySize = ImageSize("wndGBCheckerWhiteBear");
  POINT opponentTray = Position("wndGBCheckerBlackBear");
  SIZE opponentTraySize = ImageSize("wndGBCheckerBlackBear");
  // Trays lie on their side and use their own checker picture, whose size gives the checker size
  // and the tray height. The user's tray and bar get a click handler, the opponent's do not, so
  // clicks on the opponent's stacks never reach OnPointClicked.
  AddStack(IDC_GB_TRAY_USER, userTray.x, userTray.y, kTrayWidth, userTraySize.cy, userTraySize.cx, userTraySize.cy,
           false, true, true)
      ->SetHandler(this, &NotifyPoint);
  AddStack(IDC_GB_TRAY_OPPONENT, opponentTray.x, opponentTray.y, kTrayWidth, opponentTraySize.cy,
           opponentTraySize.cx, opponentTraySize.cy, false, true, false);
  AddStack(IDC_GB_BAR_USER, kBarX, kUserBarY, cw, kStackHeight, cw, checker.cy, false, false, true)
      ->SetHandler(this, &NotifyPoint);
  AddStack(IDC_GB_BAR_OPPONENT, kBarX, kOpponentBarY, cw, kStackHeight, cw, checker.cy, true, false, false);
  // This loop dereferences each of the 28 entries, so it must come after the 24 points, both bars
  // and both trays have been added. A stack has one transparent colour for the pictures of both
  // sides, and UpdateCheckers can swap those pictures without setting it again, so they have to
  // share it. The counts are placeholders until UpdateCheckers reads the board.
  for (AppCheckerImage* stack : m_stacks) {
    stack->SetTransparentColor(stack->GetId() == IDC_GB_TRAY_USER      ? Colour("wndGBCheckerWhiteBear")
                               : stack->GetId() == IDC_GB_TRAY_OPPONENT ? Colour("wndGBCheckerBlackBear")
                                                                        : Colour("wndGBCheckerWhite"));
    stack->SetCount(3);
  }
  m_stacks[StackIndex(IDC_GB_TRAY_USER)]->SetCount(5);
  m_stacks[StackIndex(IDC_GB_TRAY_OPPONENT)]->SetCount(5);

  image(70, "wndGBPlayerMy", 2);
  image(71, "wndGBPlayer", 2);
  image(80, "wndGBPlayerMyAvatar", 3);
  image(81, "wndGBPlayerAvatar", 3);
  image(82, "wndGBPlayerMyScore", 3);
  image(83, "wndGBPlayerScore", 3);

  // Texts are filed under their id minus 44: names at 0 and 1, scores at 2 and 3, pip counts at 4
  // and 5. The refresh methods rely on this layout when they index m_texts directly.
  auto text = [this](int id, int x, int y, int width, int height, UINT alignment, const char16_t* placeholder) {
    auto* t = new AppText(id, x, y, width, height, this);
    t->SetFont(GameTable::Font("SmallAvatar"));
    t->SetAlignment(alignment);
    t->SetText(placeholder);
    AddComponent(4, t);
    m_texts[id - IDC_GB_NAME0] = t;
  };
  const char* avatars[2] = {"wndGBPlayerMyAvatar", "wndGBPlayerAvatar"};
  const char* scores[2] = {"wndGBPlayerMyScore", "wndGBPlayerScore"};
  for (int i = 0; i < 2; ++i) {
    POINT p = Position(avatars[i]);
    SIZE s = ImageSize(avatars[i]);
    // The name takes what is left of the avatar entry below its first 27 pixels: an entry 50 high
    // leaves a line of 23.
    text(IDC_GB_NAME0 + i, p.x, p.y + 27, s.cx, s.cy - 27, 5, u"");
  }
  // The names show the players seated in the game the screen is made for (" " for an empty seat).
  if (BGammonGame* game = GameTable::Game()) {
    for (int i = 0; i < 2; ++i) {
      BGammonPlayer* player = game->IsSeatTaken(i) ? game->GetPlayer(i) : nullptr;
      m_texts[i]->SetText(player ? player->GetShortName() : u" ");
    }
  }
  // The score and pip lines are 9 pixels high, or the font's line height when that is taller
  // (a bitmap font draws no line that does not fit).
  int lineHeight = 9;
  if (LumFontBuffer* font = GameTable::Font("SmallAvatar"); font && font->GetImage())
    lineHeight = std::max(lineHeight, static_cast<int>(font->GetImage()->GetHeight()));
  for (int i = 0; i < 2; ++i) {
    POINT p = Position(scores[i]);
    SIZE s = ImageSize(scores[i]);
    text(IDC_GB_SCORE0 + i, p.x, p.y + 12, s.cx, lineHeight, 1, u"88");
  }
  for (int i = 0; i < 2; ++i) {
    POINT p = Position(scores[i]);
    SIZE s = ImageSize(scores[i]);
    text(IDC_GB_PIPS0 + i, p.x, p.y + 31, s.cx, lineHeight, 1, i == 0 ? u"848" : u"696");
  }

  POINT turnAt = Position("wndGBTurn1");
  SIZE turnSize = ImageSize("wndGBTurn1");
  // The animation takes its place and size from the first frame's entry, so the six frames are
  // expected to have the same size. It starts hidden, and UpdateTurnIndicator moves, shows and
  // starts it.
  m_turn = new AppImageAnimation(IDC_GB_TURN, turnAt.x, turnAt.y, turnSize.cx, turnSize.cy, this);
  for (int f = 1; f <= 6; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "wndGBTurn%d", f);
    m_turn->AddFrame(Image(name));
  }
  m_turn->SetTransparentColor(Colour("wndGBTurn1"));
  m_turn->SetVisible(false);
  AddComponent(5, m_turn);

  POINT cursorAt = Position("wndGBCursor");
  SIZE cursorSize = ImageSize("wndGBCursor");
  m_cursor = new AppButton(IDC_GB_CURSOR, cursorAt.x, cursorAt.y, cursorSize.cx, cursorSize.cy, this);
  m_cursor->SetNormalImage(Image("wndGBCursor"));
  m_cursor->SetPressedImage(Image("wndGBCursorPushed"));
  m_cursor->SetTransparentColor(Colour("wndGBCursor"));
  m_cursor->SetVisible(false);
  m_cursor->SetHandler(this, &NotifyCursor);
  AddComponent(11, m_cursor);

  BuildStatusLine();
}

void WndGame::BuildStatusLine() {
  POINT p = GameTable::Position("wndGBChat");
  SIZE s = GameTable::ImageSize("wndGBChat");
  // The line is a rich edit control that is kept disabled, so it displays text but takes no input.
  // Both state pictures are the same entry, so the disabled state does not change its background.
  m_status = new Lum::AppRichEdit(IDC_GB_STATUS, p.x, p.y, s.cx, s.cy, GameTable::SmileySkin(), 2048, this);
  LumSkin* skin = GameTable::MainSkin();
  m_status->SetNormalImage(skin, "wndGBChat");
  m_status->SetDisabledImage(skin, "wndGBChat");
  m_status->SetDisabled(true);
  m_status->SetMaxLength(50);
  m_status->SetFont(u"Arial", 12, 5, 400, false, false);
  m_status->SetForeColor(0x21437C);
  m_status->SetSelectedTextColor(0x7AE9F2);
  m_status->SetHorizontalMargins(3, 2);
  m_status->SetVerticalMargins(3, 2);
  if (K7Options* options = GameTable::Options()) {
    for (int i = 0; i < options->GetSmileyCount(); ++i) {
      // An index without a smiley yields null and is skipped; the remaining ones are still
      // registered. Without options the line simply has no smileys.
      if (const Lum::LuPair* smiley = options->GetSmiley(i))
        m_status->AddSmile(smiley->first.c_str(), smiley->second.c_str());
    }
  }
  m_status->SetText(u" ");
  AddComponent(7, m_status);
}

// The area runs from the top left of the first half to the right edge of the second half and down
// to the bottom of the white tray. Halves at x 5 and x 130, the second 100 wide, give a width of
// 130 + 100 - 5 = 225. It depends on the skin alone, so it can be asked without a screen.
RECT WndGame::BoardArea() {
  POINT a = GameTable::Position("wndGB_Side1");
  POINT right = GameTable::Position("wndGB_Side2");
  SIZE rightSize = GameTable::ImageSize("wndGB_Side2");
  POINT tray = GameTable::Position("wndGBBearWhite");
  SIZE traySize = GameTable::ImageSize("wndGBBearWhite");
  return RectOf(a.x, a.y, right.x + rightSize.cx - a.x, tray.y + traySize.cy - a.y);
}

// ---- Queries ---------------------------------------------------------------------------------

AppCheckerImage* WndGame::GetStack(int slot) const {
  // Slots use the engine's numbering, in which the bar and the borne-off place belong to either
  // side. Here they always mean the user's stacks; the opponent's bar and tray cannot be reached
  // through this method, and any other slot gives null.
  if (slot >= 0 && slot <= 23)
    return m_stacks[slot];
  if (slot == kSlotBar)
    return m_stacks[StackIndex(IDC_GB_BAR_USER)];
  if (slot == kSlotOff)
    return m_stacks[StackIndex(IDC_GB_TRAY_USER)];
  return nullptr;
}

// This is the gate for immediate drawing. A screen that is not active or has a modal child must
// not paint over what covers it; its components are still updated, and the new state appears with
// its next paint.
bool WndGame::IsFrontmost() {
  LumApp* app = Lum::g_App;
  return app && app->GetActiveScreen() == this && GetModalChild() == nullptr;
}

bool WndGame::IsPopupOpen(int id) const {
  LumComponent* popup = GetComponent(id);
  return popup && popup->IsVisible();
}

// Null is accepted on purpose: callers such as UpdateDice pass on the result of a lookup that may
// have found nothing.
void WndGame::DrawComponent(LumComponent* component) {
  if (!component || !IsFrontmost())
    return;
  if (Lum::LumPainter* painter = GameTable::Painter())
    component->Draw(painter);
}

void WndGame::Repaint() {
  if (!IsFrontmost())
    return;
  Lum::LumPainter* painter = GameTable::Painter();
  if (!painter)
    return;
  // The scope object lives until the method returns, so the complete Draw runs inside it. It must
  // stay a named local; an unnamed temporary would end before Draw starts.
  LumClipScope bracket(painter, nullptr);
  Draw(painter);
}

bool WndGame::IsUserMoving() const {
  BGammonGame* game = GameTable::Game();
  return game && game->GetStatus() == GameStatus::Playing && m_storeState == 0 && game->IsUserTurn() &&
         game->GetBoard()->GetState() == BoardState::Moving;
}

// ---- Refresh ---------------------------------------------------------------------------------

struct WndGame::StackImages {
  LuSurface* user;
  LuSurface* userHighlight;
  LuSurface* opponent;
  LuSurface* opponentHighlight;
  LuSurface* userTray;
  LuSurface* opponentTray;
};

// Copies the engine's board into the stacks: points first, then trays, then bars. The components
// change in every call with a game, while drawing also needs the repaint flag and a front-most
// screen. The help marks come last, after the drawing.
void WndGame::UpdateCheckers(int repaint) {
  BGammonGame* game = GameTable::Game();
  K7Options* options = GameTable::Options();
  if (!game)
    return;
  CBoard* board = game->GetBoard();
  const bool red = options && options->GetUserColorRed();
  using GameTable::Image;
  StackImages images{Image("wndGBCheckerWhite"), Image("wndGBCheckerWhite_HL"), Image("wndGBCheckerBlack"),
                     Image("wndGBCheckerBlack_HL"), Image("wndGBCheckerWhiteBear"), Image("wndGBCheckerBlackBear")};
  // Only the pictures change places. The side flag of a stack still means user or opponent, so
  // with the red option a user stack keeps side 1 and merely shows the picture that the opponent
  // has otherwise.
  if (red) {
    std::swap(images.user, images.opponent);
    std::swap(images.userHighlight, images.opponentHighlight);
    std::swap(images.userTray, images.opponentTray);
  }
  const bool draw = repaint && IsFrontmost();
  // The stacks drawn at once reach the display together, as one rectangle of the board.
  Lum::LumPainter* painter = draw ? GameTable::Painter() : nullptr;
  const RECT area = BoardArea();
  RECT outer{};
  // The previous clip is kept in outer and put back by PopClip below. Both calls depend on the
  // same painter test, so a return added between them would leave the painter clipped to the
  // board.
  if (painter)
    painter->PushClip(&area, &outer);
  // Marks from an earlier help display have to go before the new state is set, or a highlight
  // would outlive its hint. The extra ghost checker needs no undoing, because the count is read
  // afresh from the board.
  auto reset = [](AppCheckerImage* stack) {
    stack->m_highlightTop = false;
    stack->m_ghostTop = false;
  };
  for (int i = 0; i < 24; ++i) {
    AppCheckerImage* stack = m_stacks[i];
    reset(stack);
    const int a = board->GetCheckers(i, kSideUser);
    const int b = board->GetCheckers(i, kSideOpponent);
    // A point belongs to one side at a time, so the user's count is tested first and the
    // opponent's only when it is zero. An empty point keeps its former side, which does not matter
    // while the count is 0.
    if (a > 0) {
      stack->SetCount(a);
      stack->SetSide(true);
    } else if (b > 0) {
      stack->SetCount(b);
      stack->SetSide(false);
    } else {
      stack->SetCount(0);
    }
    stack->SetSide1Image(images.user);
    stack->SetSide2Image(images.opponent);
    stack->SetHighlightImages(images.userHighlight, images.opponentHighlight);
    if (draw)
      DrawComponent(stack);
  }
  AppCheckerImage* trays[2] = {m_stacks[StackIndex(IDC_GB_TRAY_USER)], m_stacks[StackIndex(IDC_GB_TRAY_OPPONENT)]};
  trays[0]->SetCount(board->GetCheckers(kSlotOff, kSideUser));
  trays[1]->SetCount(board->GetCheckers(kSlotOff, kSideOpponent));
  for (AppCheckerImage* tray : trays) {
    reset(tray);
    tray->SetSide1Image(images.userTray);
    tray->SetSide2Image(images.opponentTray);
    if (draw)
      DrawComponent(tray);
  }
  AppCheckerImage* bars[2] = {m_stacks[StackIndex(IDC_GB_BAR_USER)], m_stacks[StackIndex(IDC_GB_BAR_OPPONENT)]};
  bars[0]->SetCount(board->GetCheckers(kSlotBar, kSideUser));
  bars[1]->SetCount(board->GetCheckers(kSlotBar, kSideOpponent));
  for (AppCheckerImage* bar : bars) {
    reset(bar);
    bar->SetSide1Image(images.user);
    bar->SetSide2Image(images.opponent);
  }
  // Only the user's bar gets highlight pictures, since the hint loop below can mark that bar as a
  // source but never the opponent's.
  bars[0]->SetHighlightImages(images.userHighlight, images.opponentHighlight);
  if (draw) {
    DrawComponent(bars[0]);
    DrawComponent(bars[1]);
  }
  if (painter)
    painter->PopClip(&outer);
  // Help mode: the hinted steps' sources and targets, shown with the next repaint.
  if (!options || !options->GetHelpMode())
    return;
  // Up to four hinted steps are marked. The source keeps its count and has its top checker
  // highlighted; the target gets one more checker, flagged as a ghost. For a step from a point
  // with 3 checkers to one with 1, the stacks hold 3 and 2 afterwards, while the engine's board
  // still says 3 and 1. A step without a valid source is skipped together with its target.
  for (int k = 0; k < 4; ++k) {
    const int from = game->GetHighlightFrom(k);
    const int to = game->GetHighlightTo(k);
    AppCheckerImage* source = (from >= 0 && from <= 23) ? m_stacks[from] : from == kSlotBar ? bars[0] : nullptr;
    if (!source)
      continue;
    source->m_highlightTop = true;
    AppCheckerImage* target = (to >= 0 && to <= 23) ? m_stacks[to] : to == kSlotOff ? trays[0] : nullptr;
    if (!target)
      continue;
    target->SetCount(target->GetCount() + 1);
    target->m_ghostTop = true;
  }
}

void WndGame::UpdateDice(int repaint) {
  BGammonGame* game = GameTable::Game();
  auto* first = Find<AppButton>(IDC_GB_DICE1);
  auto* second = Find<AppButton>(IDC_GB_DICE2);
  if (!game)
    return;
  CBoard* board = game->GetBoard();
  if (board->GetState() != BoardState::Moving) {
    if (first)
      first->SetVisible(false);
    if (second)
      second->SetVisible(false);
    return;
  }
  const int values[2] = {board->GetDice()->GetFirst(), board->GetDice()->GetSecond()};
  AppButton* dice[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    if (!dice[i])
      continue;
    const int d = values[i];
    // A value outside 1 to 6 has no face picture, so that die is hidden and the other one is still
    // handled.
    if (d < 1 || d > 6) {
      dice[i]->SetVisible(false);
      continue;
    }
    char name[16];
    std::snprintf(name, sizeof name, "wndGBDice%d", d);
    LuSurface* face = GameTable::Image(name);
    dice[i]->SetNormalImage(face);
    dice[i]->SetPressedImage(face);
    dice[i]->SetDisabledImage(face);
    dice[i]->SetVisible(true);
  }
  // The visible dice follow the number of moves left. After 5-3, one used move hides the first
  // die. After 4-4 there are four moves, so both dice stay for 0, 1 and 2 used moves and the first
  // goes at 3, when one move is left.
  const bool doubles = values[0] == values[1];
  const int used = board->GetMovesUsed();
  if (first && ((doubles && used == 3) || (!doubles && used == 1)))
    first->SetVisible(false);
  if (repaint) {
    DrawComponent(first);
    DrawComponent(second);
  }
}

// Sets the state of Roll and Done from the board without drawing, so the caller has to arrange the
// repaint. Nothing happens unless both buttons exist, and outside the user's turn both are hidden
// whatever the board state.
void WndGame::UpdateButtons() {
  BGammonGame* game = GameTable::Game();
  K7Options* options = GameTable::Options();
  auto* roll = Find<AppButton>(IDC_GB_ROLL);
  auto* done = Find<AppButton>(IDC_GB_DONE);
  if (!game || !roll || !done)
    return;
  const BoardState state = game->GetBoard()->GetState();
  if (m_storeState != 0 || !game->IsUserTurn() || state == BoardState::Over) {
    roll->SetVisible(false);
    done->SetVisible(false);
    return;
  }
  switch (state) {
    case BoardState::ToRoll:
      // Automatic rolling makes the Roll button superfluous only when doubling is off. With
      // doubling on the button stays, because a player may double only before rolling.
      roll->SetVisible(!(options && options->GetAutoRoll() && !game->m_doublingEnabled));
      roll->SetDisabled(false);
      done->SetVisible(false);
      break;
    case BoardState::Moving:
      roll->SetVisible(false);
      done->SetVisible(false);
      break;
    case BoardState::Moved:
      roll->SetVisible(false);
      done->SetVisible(true);
      break;
    case BoardState::DoubleOffered:
      // The button keeps its visibility and is merely blocked until the double is answered; the
      // ToRoll case enables it again.
      roll->SetDisabled(true);
      break;
    // Never reached, as the test above has already returned for this state; the case keeps the
    // switch complete.
    case BoardState::Over:
      break;
  }
}

void WndGame::UpdateTurnIndicator(int show) {
  BGammonGame* game = GameTable::Game();
  if (!show || !game || game->GetStatus() != GameStatus::Playing) {
    m_turn->SetVisible(false);
    return;
  }
  // The entries wndGBTurn1 and wndGBTurn2 serve twice: as animation frames and, by their
  // positions, as the places beside the user and the opponent. The size always comes from the
  // first, so the marker only moves when the turn changes.
  POINT at = GameTable::Position(game->IsUserTurn() ? "wndGBTurn1" : "wndGBTurn2");
  SIZE size = GameTable::ImageSize("wndGBTurn1");
  RECT r = RectOf(at.x, at.y, size.cx, size.cy);
  m_turn->SetRect(&r);
  m_turn->SetVisible(true);
  if (!m_turn->IsRunning())
    m_turn->Start();
}

// Outside a game in play the counts are hidden. The bot face is refreshed in either case when
// asked for, after the texts, through the method that the derived screen supplies.
void WndGame::UpdatePipCounts(int repaint, int refreshFace) {
  BGammonGame* game = GameTable::Game();
  AppText* pips[2] = {m_texts[IDC_GB_PIPS0 - IDC_GB_NAME0], m_texts[IDC_GB_PIPS0 + 1 - IDC_GB_NAME0]};
  if (game && game->GetStatus() == GameStatus::Playing) {
    const int sides[2] = {kSideUser, kSideOpponent};
    for (int i = 0; i < 2; ++i) {
      pips[i]->SetText(Decimal(game->GetBoard()->GetPipCount(sides[i])).c_str());
      pips[i]->SetVisible(true);
      if (repaint)
        DrawComponent(pips[i]);
    }
  } else {
    pips[0]->SetVisible(false);
    pips[1]->SetVisible(false);
  }
  if (refreshFace)
    UpdateBotFace(repaint);
}

void WndGame::UpdateScores(int repaint) {
  BGammonGame* game = GameTable::Game();
  AppText* scores[2] = {m_texts[IDC_GB_SCORE0 - IDC_GB_NAME0], m_texts[IDC_GB_SCORE0 + 1 - IDC_GB_NAME0]};
  if (!game || game->GetStatus() != GameStatus::Playing) {
    scores[0]->SetVisible(false);
    scores[1]->SetVisible(false);
    return;
  }
  for (int i = 0; i < 2; ++i) {
    BGammonPlayer* player = game->IsSeatTaken(i) ? game->GetPlayer(i) : nullptr;
    // An empty seat hides its own score only; the loop goes on, so the other player's score is
    // still refreshed.
    if (!player) {
      scores[i]->SetVisible(false);
      continue;
    }
    scores[i]->SetText(Decimal(player->GetScore()).c_str());
    scores[i]->SetVisible(true);
    if (repaint)
      DrawComponent(scores[i]);
  }
}

void WndGame::UpdateMoveClock(int repaint) {
  BGammonGame* game = GameTable::Game();
  auto* clock = Find<AppTimer>(IDC_GB_MOVE_CLOCK);
  if (!game || !clock)
    return;
  if (game->GetTimeControl() == TimeControl::Off) {
    clock->SetVisible(false);
  } else {
    clock->m_moveLimit = game->m_moveLimit;
    clock->m_totalLimit = game->m_reserveLimit;
    clock->SetMoveTime(game->m_moveClock);
    clock->SetTotalTime(game->m_reserveClock);
    clock->SetVisible(true);
  }
  // This second test overrides the visibility set above: even with a time control the clock is
  // hidden before play starts and once the board is over.
  const BoardState state = game->GetBoard()->GetState();
  if (game->GetStatus() != GameStatus::Playing || state == BoardState::Over)
    clock->SetVisible(false);
  // Drawing the clock by itself would paint over an open popup. It is skipped then, and the
  // updated times appear with the next full paint.
  if (repaint && !IsPopupOpen(IDC_GB_TOOLBAR_MENU) && !IsPopupOpen(IDC_GB_TOOLBAR_GAME))
    DrawComponent(clock);
}

void WndGame::UpdateCube(int repaint) {
  BGammonGame* game = GameTable::Game();
  if (!game || !game->m_doublingEnabled) {
    m_cube->SetVisible(false);
    return;
  }
  m_cube->SetVisible(true);
  // The cube can be pressed only while the engine lets the user double; otherwise it still shows
  // its value, but disabled.
  m_cube->SetDisabled(!game->CanDouble(kSideUser));
  m_cube->SetText(Decimal(game->GetBoard()->GetCubeValue()).c_str());
  if (repaint)
    DrawComponent(m_cube);
}

void WndGame::SetStatusText(const WCHAR* text, COLORREF colour, int repaint) {
  if (text) {
    m_status->SetForeColor(colour);
    m_status->SetText(text);
    // The flag remembers whether the line holds a status text, recognised by its colour. A later
    // call with null text blanks the line only then, so text in another colour, such as a chat
    // line, survives the clearing.
    m_statusShown = colour == kStatusColour ? 1 : 0;
  } else if (m_statusShown) {
    m_status->SetText(u" ");
  }
  if (!repaint || !IsFrontmost())
    return;
  // With a popup open the line cannot be drawn alone without covering it, so the whole screen is
  // painted instead.
  if (!IsPopupOpen(IDC_GB_TOOLBAR_GAME) && !IsPopupOpen(IDC_GB_TOOLBAR_MENU))
    DrawComponent(m_status);
  else
    Repaint();
}

void WndGame::UpdatePlayer(int index, int repaint) {
  BGammonGame* game = GameTable::Game();
  if (index < 0 || index > 1 || !game)
    return;
  const bool online = game->m_online != 0;
  auto* picture = Find<LumComponent>(IDC_GB_PICTURE0 + index);
  auto* playBot = Find<AppButton>(IDC_GB_PLAY_BOT);
  BGammonPlayer* player = game->IsSeatTaken(index) ? game->GetPlayer(index) : nullptr;
  if (player) {
    if (online && index == 1 && playBot)
      playBot->SetVisible(false);
    if (auto* panel = Find<AppImage>(IDC_GB_PANEL0 + index))
      panel->SetImage(GameTable::Image(index == 1 ? "wndGBPlayer" : "wndGBPlayerMy"));
    m_texts[index]->SetText(player->GetShortName());
    auto* image = dynamic_cast<AppImage*>(picture);
    K7AvatarCollector* avatars = K7App::GetApp() ? K7App::GetApp()->GetAvatars() : nullptr;
    if (online) {
      if (player->GetKind() == PlayerKind::Human) {
        // A negative avatar index means that the player uses a received picture, so the thumbnail
        // made by SetAvatarImage is shown. Otherwise the index selects one from the collector. If
        // neither gives a picture, the control is hidden instead of showing the previous player's.
        LuSurface* shown = player->GetAvatarIndex() < 0
                               ? GetAvatarThumbnail(index)
                               : (avatars ? avatars->GetMediumAvatar(player->GetAvatarIndex()) : nullptr);
        if (image) {
          image->SetImage(shown);
          image->SetVisible(shown != nullptr);
        }
      } else if (picture) {
        picture->SetVisible(false);
      }
      // The face is updated without drawing, because RedrawPlayerPanel below draws the whole panel
      // when a repaint is asked for.
      UpdateBotFace(0);
    } else if (player->GetKind() == PlayerKind::Human) {
      K7Options* options = GameTable::Options();
      if (image && avatars && options)
        image->SetImage(avatars->GetMediumAvatar(options->GetAvatarIndex()));
    } else {
      UpdateBotFace(0);
    }
  } else {
    // Offline an empty seat leaves the panel as it was, and the return also skips the redraw.
    // Online the picture and texts are cleared, and the opponent's seat offers the Play Bot
    // button, disabled while a computer opponent is already requested.
    if (!online)
      return;
    if (picture)
      picture->SetVisible(false);
    m_texts[index]->SetText(u" ");
    m_texts[IDC_GB_SCORE0 - IDC_GB_NAME0 + index]->SetText(u" ");
    m_texts[IDC_GB_PIPS0 - IDC_GB_NAME0 + index]->SetText(u" ");
    if (index == 1 && playBot) {
      playBot->SetVisible(true);
      playBot->SetDisabled(m_computerRequested != 0);
    }
  }
  if (repaint)
    RedrawPlayerPanel(index);
}

void WndGame::RedrawPlayerPanel(int index) {
  if (index < 0 || index > 1 || !IsFrontmost())
    return;
  Lum::LumPainter* painter = GameTable::Painter();
  if (!painter)
    return;
  BGammonGame* game = GameTable::Game();
  LumClipScope bracket(painter, nullptr);
  // The order of the ids is the drawing order: the panel first, then its frames, the picture and
  // the texts, so that later parts are not covered by earlier ones. Each id is the one for player
  // 0, and adding the index gives the same part for player 1.
  const int ids[] = {IDC_GB_PANEL0, IDC_GB_AVATAR_FRAME0, IDC_GB_SCORE_FRAME0, IDC_GB_PICTURE0,
                     IDC_GB_NAME0,  IDC_GB_SCORE0,        IDC_GB_PIPS0};
  auto draw = [&](int id) {
    LumComponent* c = GetComponent(id);
    if (c && c->IsVisible())
      c->Draw(painter);
  };
  for (int id : ids)
    draw(id + index);
  if (game && game->m_online && index == 1) {
    draw(IDC_GB_PLAY_BOT);
    draw(IDC_GB_ONLINE_FACE);
  }
}

bool WndGame::SetAvatarImage(LuSurface* picture, int index) {
  if (!picture || index < 0 || index > 1)
    return false;
  // All checks come before ownership passes, so a refused picture is still the caller's to free.
  // An accepted one must have been allocated with new, as the unique_ptr deletes it. Earlier
  // pointers from the three getters become invalid at that moment.
  if (picture->GetWidth() != kAvatarWidth || picture->GetHeight() != kAvatarHeight || picture->bytesPerPixel != 3 ||
      !picture->GetData())
    return false;
  // The copies read the picture from (0, 0) to (66, 48) and fill the top-left part of their
  // cleared frame.
  m_avatarImages[index].reset(picture);
  m_avatarThumbnails[index] = NewClearedPicture(40, 31);
  if (m_avatarThumbnails[index])
    LuSurface::StretchBlt(m_avatarThumbnails[index].get(), 0, 0, 38, 29, picture, 0, 0, 66, 48);
  m_smallAvatars[index] = NewClearedPicture(27, 21);
  if (m_smallAvatars[index])
    LuSurface::StretchBlt(m_smallAvatars[index].get(), 0, 0, 25, 19, picture, 0, 0, 66, 48);
  // The result tells whether the picture was taken over, not whether both copies exist. If one
  // could not be created, its getter returns null.
  return true;
}

void WndGame::ClearAvatarImage(int index) {
  if (index < 0 || index > 1)
    return;
  m_avatarImages[index].reset();
  m_avatarThumbnails[index].reset();
  m_smallAvatars[index].reset();
}

LuSurface* WndGame::GetAvatarImage(int index) const {
  return index >= 0 && index <= 1 ? m_avatarImages[index].get() : nullptr;
}

LuSurface* WndGame::GetAvatarThumbnail(int index) const {
  return index >= 0 && index <= 1 ? m_avatarThumbnails[index].get() : nullptr;
}

LuSurface* WndGame::GetSmallAvatar(int index) const {
  return index >= 0 && index <= 1 ? m_smallAvatars[index].get() : nullptr;
}

// WndGame's own OnMessage does not act on this timer; it passes the tick on to the base class, so
// the opponent's turn is not played here.
void WndGame::StartOpponentTimer() { Lum::SetElementTimer(this, IDT_OPPONENT_TURN, 1000); }

int WndGame::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  if (msg == WM_LUM_SHOWN) {
    BGammonGame* game = GameTable::Game();
    K7Options* options = GameTable::Options();
    // Hints are dropped before UpdateCheckers runs. With help mode on they are kept, and the
    // refresh then marks them on the stacks.
    if (game && !(options && options->GetHelpMode())) {
      game->ClearHighlights();
      game->SnapCursor(0);
    }
    UpdateCheckers(0);
    // The avatar may have been changed in the options while another screen was active, so the
    // engine's user player is given the current choice each time the table is shown.
    if (game && options && game->GetUserPlayer())
      game->GetUserPlayer()->SetAvatarIndex(options->GetAvatarIndex());
  } else if (msg == WM_LUM_TIMER && wparam == IDT_NOTIFICATION) {
    // The timer is killed on its first tick, which makes it a one-shot. The destructor then finds
    // no timer and does not remove the bubble a second time.
    Lum::KillElementTimer(this, IDT_NOTIFICATION);
    SHNotificationRemove(&K7NotificationClass(), K7App::kNotificationId);
  }
  // Messages handled above go on to the base class as well, so its own work for them is not lost.
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}
