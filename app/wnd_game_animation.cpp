// WndGame: the dice roll, checker flight and victory animations, drawn straight to the display.
#include "app/wnd_game.h"

#include "app/game_table_services.h"
#include "app/k7_options.h"
#include "controls/app_checker_image.h"
#include "engine/board.h"
#include "engine/game.h"
#include "framework/lu_surface.h"
#include "framework/lum_painter.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kDiceFrames = 7;
constexpr DWORD kDiceFrameMs = 100;
constexpr int kMaxFlightSteps = 10;
constexpr DWORD kFlightFrameMs = 20;
constexpr int kVictoryFrames = 21;
constexpr DWORD kVictoryFrameMs = 5;
constexpr DWORD kVictoryHoldMs = 2000;

// The resting places of the victory picture: A for the checkers drawn white, B for the black.
constexpr POINT kVictoryA[15] = {{19, 88},  {26, 102}, {42, 102}, {50, 88},  {58, 102},  {74, 102},  {81, 88},  {125, 88},
                                 {125, 102}, {167, 88}, {167, 102}, {182, 88}, {191, 102}, {206, 88}, {206, 102}};
constexpr POINT kVictoryB[15] = {{14, 73},   {34, 116}, {50, 73},   {66, 116},  {86, 73},  {110, 73},  {110, 116}, {125, 73},
                                 {125, 116}, {140, 73}, {140, 116}, {167, 73}, {167, 116}, {206, 73}, {206, 116}};

RECT Area(int x, int y, int width, int height) { return RECT{x, y, x + width - 1, y + height - 1}; }
int Width(const RECT& r) { return r.right - r.left + 1; }
RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
int Height(const RECT& r) { return r.bottom - r.top + 1; }

// An off-screen copy of the painter's pixels of a screen rectangle.
std::unique_ptr<Lum::LumPainter> SaveArea(LuSurface* source, const RECT& area) {
  auto saved = std::make_unique<Lum::LumPainter>(Width(area), Height(area));
  saved->Blit(0, 0, Width(area), Height(area), source, area.left, area.top, 0xFFFFFFFF, 100, 1);
  return saved;
}

// Shift of the opponent's tray, which fills from the right: a flying checker's right edge meets
// the tray checkers' right edge.
int OpponentTrayShift() {
  return GameTable::ImageSize("wndGBCheckerBlackBear").cx - GameTable::ImageSize("wndGBCheckerWhite").cx;
}

bool AnimationsOn() {
  K7Options* options = GameTable::Options();
  return options && options->GetAnimationOn();
}

}  // namespace

void WndGame::RestorePopups(Lum::LumPainter* painter, LuSurface* saved, const ToolbarOverlap overlaps[2]) {
  for (int i = 0; i < 2; ++i) {
    const ToolbarOverlap& o = overlaps[i];
    if (o.overlaps)
      painter->Blit(o.x, o.y, o.width, o.height, saved, o.sourceX, o.sourceY, 0xFFFFFFFF, 100, 1);
  }
}

void WndGame::AnimateDiceRoll() {
  GameTable::PlayCue(K7SoundCue::DiceRoll);
  Lum::LumPainter* painter = GameTable::Painter();
  if (!painter || !IsFrontmost() || !AnimationsOn())
    return;
  const POINT one = GameTable::Position("wndGBDice1");
  const POINT two = GameTable::Position("wndGBDice2");
  const SIZE size = GameTable::ImageSize("wndGBDiceAnim1");
  const COLORREF key = GameTable::Colour("wndGBDiceAnim1");
  const int width = two.x + size.cx - one.x;
  const int height = two.y + size.cy - one.y;
  std::unique_ptr<Lum::LumPainter> saved = SaveArea(painter->GetSurface(), Area(one.x, one.y, width, height));
  const ToolbarOverlap overlaps[2] = {GetToolbarOverlap(true, one.x, one.y, width, height),
                                      GetToolbarOverlap(false, one.x, one.y, width, height)};
  const RECT clip{one.x, one.y, two.x + size.cx, two.y + size.cy};
  for (int f = 1; f <= kDiceFrames; ++f) {
    {
      LumClipScope frame(painter, &clip);
      painter->Blit(one.x, one.y, width, height, saved->GetSurface(), 0, 0, 0xFFFFFFFF, 100, 1);
      char name[24];
      std::snprintf(name, sizeof name, "wndGBDiceAnim%d", f);
      painter->Blit(one.x, one.y, size.cx, size.cy, GameTable::Image(name), 0, 0, key, 100, 1);
      std::snprintf(name, sizeof name, "wndGBDiceAnim%d", kDiceFrames + 1 - f);
      painter->Blit(two.x, two.y, size.cx, size.cy, GameTable::Image(name), 0, 0, key, 100, 1);
      RestorePopups(painter, saved->GetSurface(), overlaps);
    }
    Sleep(kDiceFrameMs);
  }
}

void WndGame::AnimateCheckerMove(int from, int to, int side) {
  GameTable::PlayCue(static_cast<unsigned>(to) > 23 ? K7SoundCue::BearOff : K7SoundCue::CheckerMove);
  Lum::LumPainter* painter = GameTable::Painter();
  BGammonGame* game = GameTable::Game();
  if (!painter || !game || !IsFrontmost() || !AnimationsOn())
    return;
  CBoard* board = game->GetBoard();
  const bool user = side == kSideUser;
  const int boardSide = user ? kSideUser : kSideOpponent;
  const SIZE checker = GameTable::ImageSize("wndGBCheckerWhite");
  const COLORREF key = GameTable::Colour("wndGBCheckerWhite");

  // Where the moving checker stood: the source stack without it (the board has moved it already).
  AppCheckerImage* source = nullptr;
  if (static_cast<unsigned>(from) > 23) {
    source = m_stacks[StackIndex(user ? IDC_GB_BAR_USER : IDC_GB_BAR_OPPONENT)];
    source->SetCount(board->GetCheckers(kSlotBar, boardSide));
  } else {
    source = m_stacks[from];
    source->SetSide(user);
    source->SetCount(board->GetCheckers(from, boardSide));
  }
  Repaint();
  POINT start{0, 0};
  source->GetCheckerPosition(&start);

  const RECT area = WndGame::BoardArea();
  std::unique_ptr<Lum::LumPainter> saved = SaveArea(painter->GetSurface(), area);

  POINT end{0, 0};
  if (static_cast<unsigned>(to) > 23) {
    AppCheckerImage* tray = m_stacks[StackIndex(user ? IDC_GB_TRAY_USER : IDC_GB_TRAY_OPPONENT)];
    tray->GetCheckerPosition(&end);
    if (!user)
      end.x += OpponentTrayShift();
  } else {
    AppCheckerImage* target = m_stacks[to];
    // A hit: the opponent's blot is still drawn there, so the flight ends at the foot of the point.
    if (target->GetCount() > 0 && target->IsSide1() != user)
      target->SetCount(0);
    target->GetCheckerPosition(&end);
  }

  const int dx = end.x - start.x;
  const int dy = end.y - start.y;
  // At least one step, so that a short span does not divide by zero.
  const int steps = std::clamp(std::max(std::abs(dx) / 5, std::abs(dy) / 5), 1, kMaxFlightSteps);
  const double stepX = static_cast<double>(dx) / steps;
  const double stepY = static_cast<double>(dy) / steps;
  const bool red = GameTable::Options() && GameTable::Options()->GetUserColorRed();
  LuSurface* image = GameTable::Image(user != red ? "wndGBCheckerWhite" : "wndGBCheckerBlack");
  const ToolbarOverlap overlaps[2] = {GetToolbarOverlap(true, area.left, area.top, Width(area), Height(area)),
                                      GetToolbarOverlap(false, area.left, area.top, Width(area), Height(area))};
  // Each frame changes only where the checker was and where it is now: the frame's bracket is
  // that part of the board area, so the restore, the popups and the copy to the display touch
  // nothing else (the screen shows the same pixels as a bracket of the whole area would).
  RECT previous{};
  for (int i = 0; i <= steps; ++i) {
    const int x = static_cast<int>(start.x + i * stepX);
    const int y = static_cast<int>(start.y + i * stepY);
    const RECT now = Area(x, y, checker.cx, checker.cy);
    const RECT moved = i == 0 ? now : Union(previous, now);
    const RECT dirty{std::max(moved.left, area.left), std::max(moved.top, area.top), std::min(moved.right, area.right),
                     std::min(moved.bottom, area.bottom)};
    previous = now;
    {
      LumClipScope frame(painter, &dirty);
      painter->Blit(area.left, area.top, Width(area), Height(area), saved->GetSurface(), 0, 0, 0xFFFFFFFF, 100, 1);
      AppCheckerImage::RenderChecker(painter, x, y, checker.cx, checker.cy, image, 0, 0, key, 100, 1);
      RestorePopups(painter, saved->GetSurface(), overlaps);
    }
    Sleep(kFlightFrameMs);
  }
}

void WndGame::AnimateVictory() {
  GameTable::PlayCue(K7SoundCue::Victory);
  BGammonGame* game = GameTable::Game();
  if (!game)
    return;
  CBoard* board = game->GetBoard();
  Lum::LumPainter* painter = GameTable::Painter();
  const bool draw = painter && IsFrontmost() && AnimationsOn();

  // Start positions: the checkers are taken off the board slot by slot, each from the place where
  // its stack draws it; a side with fewer than 15 on the board flies only those.
  const bool red = GameTable::Options() && GameTable::Options()->GetUserColorRed();
  const int whiteSide = red ? kSideOpponent : kSideUser;
  POINT starts[2][15] = {};
  int counts[2] = {0, 0};
  for (int list = 0; list < 2; ++list) {
    const int side = list == 0 ? whiteSide : (whiteSide == kSideUser ? kSideOpponent : kSideUser);
    const bool user = side == kSideUser;
    for (int slot = 0; slot <= kSlotOff && counts[list] < 15; ++slot) {
      if (slot == 25)
        continue;
      AppCheckerImage* stack = slot <= 23       ? m_stacks[slot]
                               : slot == kSlotBar ? m_stacks[StackIndex(user ? IDC_GB_BAR_USER : IDC_GB_BAR_OPPONENT)]
                                                  : m_stacks[StackIndex(user ? IDC_GB_TRAY_USER : IDC_GB_TRAY_OPPONENT)];
      const int shift = (slot == kSlotOff && !user) ? OpponentTrayShift() : 0;
      for (int n = board->GetCheckers(slot, side); n > 0 && counts[list] < 15; --n) {
        board->SetCheckers(slot, n - 1, side);
        stack->SetCount(n - 1);
        POINT p{0, 0};
        stack->GetCheckerPosition(&p);
        p.x += shift;
        starts[list][counts[list]++] = p;
      }
    }
  }
  // The position of the finished game is gone in every case.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    board->SetCheckers(slot, 0, kSideUser);
    board->SetCheckers(slot, 0, kSideOpponent);
  }
  if (!draw)
    return;

  const RECT area = WndGame::BoardArea();
  std::unique_ptr<Lum::LumPainter> empty;
  {
    Lum::LumPainter screen(240, 320);
    Draw(&screen);
    empty = SaveArea(screen.GetSurface(), area);
  }
  const SIZE checker = GameTable::ImageSize("wndGBCheckerWhite");
  const COLORREF key = GameTable::Colour("wndGBCheckerWhite");
  LuSurface* white = GameTable::Image("wndGBCheckerWhite");
  LuSurface* black = GameTable::Image("wndGBCheckerBlack");
  const POINT* targets[2] = {kVictoryA, kVictoryB};
  LuSurface* images[2] = {white, black};
  const ToolbarOverlap overlaps[2] = {GetToolbarOverlap(true, area.left, area.top, Width(area), Height(area)),
                                      GetToolbarOverlap(false, area.left, area.top, Width(area), Height(area))};
  for (int i = 0; i < kVictoryFrames; ++i) {
    {
      LumClipScope frame(painter, &area);
      painter->Blit(area.left, area.top, Width(area), Height(area), empty->GetSurface(), 0, 0, 0xFFFFFFFF, 100, 1);
      for (int j = 0; j < 15; ++j) {
        for (int list = 0; list < 2; ++list) {
          if (j >= counts[list])
            continue;
          const POINT s = starts[list][j];
          const POINT t = targets[list][j];
          const int x = static_cast<int>(s.x + i * ((t.x - s.x) * 0.05));
          const int y = static_cast<int>(s.y + i * ((t.y - s.y) * 0.05));
          AppCheckerImage::RenderChecker(painter, x, y, checker.cx, checker.cy, images[list], 0, 0, key, 100, 1);
        }
      }
      RestorePopups(painter, empty->GetSurface(), overlaps);
    }
    Sleep(kVictoryFrameMs);
  }
  empty.reset();
  Sleep(kVictoryHoldMs);
}
