// AppCheckerImage: the next-checker position of point, bar and tray stacks.
#include "controls/app_checker_image.h"

#include <gtest/gtest.h>

#include "framework/lum_control_test.h"

namespace {

// Builds a stack for each row of a table, applies its layout and count, and compares the point
// from GetCheckerPosition with the expected one. No screen is opened and nothing is drawn, so null
// images and a null parent are enough.
class AppCheckerImageTest : public LumControlTest {};

// Folds the three layout setters into one value per row; the loop below unfolds it again.
enum class Layout { TopDown, BottomUp, LeftToRight, RightToLeft };

TEST_F(AppCheckerImageTest, NextCheckerPositionByLayoutAndCount) {
  struct Case {
    const char* id;
    Layout layout;
    int x, y, width, height, checkerWidth, checkerHeight;
    int count;
    POINT expected;
  };
  // Expected values follow from the capped spacing. Three checkers in 80 pixels would be 64 / 3
  // apart, capped to 16, so y is 11 + 48 = 59. Eight are 8 apart, so y is 11 + 64 = 75, the same
  // end that five reach.
  const Case cases[] = {
      // A point of the top row: 16 x 80, checkers 16 x 16 from the top edge.
      {"top empty", Layout::TopDown, 8, 11, 16, 80, 16, 16, 0, {8, 11}},
      {"top lowered empty", Layout::TopDown, 8, 11, 16, 80, 16, 16, -1, {8, 75}},
      {"top three", Layout::TopDown, 8, 11, 16, 80, 16, 16, 3, {8, 59}},
      {"top five", Layout::TopDown, 8, 11, 16, 80, 16, 16, 5, {8, 75}},
      {"top eight", Layout::TopDown, 8, 11, 16, 80, 16, 16, 8, {8, 75}},
      // A point of the bottom row grows upward from its bottom edge.
      {"bottom empty", Layout::BottomUp, 8, 110, 16, 80, 16, 16, 0, {8, 174}},
      {"bottom lowered empty", Layout::BottomUp, 8, 110, 16, 80, 16, 16, -1, {8, 110}},
      {"bottom two", Layout::BottomUp, 8, 110, 16, 80, 16, 16, 2, {8, 142}},
      {"bottom fifteen", Layout::BottomUp, 8, 110, 16, 80, 16, 16, 15, {8, 110}},
      // Trays: 5 x 13 checkers one pixel apart.
      {"tray left empty", Layout::LeftToRight, 10, 205, 90, 13, 5, 13, 0, {10, 205}},
      {"tray left four", Layout::LeftToRight, 10, 205, 90, 13, 5, 13, 4, {34, 205}},
      {"tray right empty", Layout::RightToLeft, 141, 205, 90, 13, 5, 13, 0, {225, 205}},
      {"tray right four", Layout::RightToLeft, 141, 205, 90, 13, 5, 13, 4, {201, 205}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    AppCheckerImage stack(1, c.x, c.y, c.width, c.height, nullptr, nullptr, c.checkerWidth, c.checkerHeight,
                          nullptr);
    stack.SetBottomAligned(c.layout == Layout::BottomUp);
    stack.SetHorizontal(c.layout == Layout::LeftToRight || c.layout == Layout::RightToLeft);
    // The side decides the starting edge only in the horizontal layout; in the vertical ones it
    // has no effect on the position.
    stack.SetSide(c.layout != Layout::RightToLeft);
    stack.SetCount(c.count);
    // Starts at a point that no row expects, so a coordinate left unwritten fails the comparison.
    POINT p{-1, -1};
    stack.GetCheckerPosition(&p);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
  }
}

}  // namespace
