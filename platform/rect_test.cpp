// Tests of the rectangle helpers: exclusive right and bottom edges, empty results.
#include "platform/rect.h"

#include <gtest/gtest.h>

namespace {
// Checks the rectangle functions by value. One test walks a single rectangle through setting, hit
// tests, moving, growing and clearing; the other runs a table of pairs through intersection, union
// and subtraction. Same compares all four edges, so an expected empty result must be exactly
// zeros, not just any empty rectangle.
bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
}  // namespace

TEST(Rect, PointsAndOffsets) {
  RECT r;
  SetRect(&r, 10, 20, 30, 40);
  EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
  EXPECT_FALSE(PtInRect(&r, POINT{30, 25}));  // right edge is outside
  EXPECT_FALSE(PtInRect(&r, POINT{15, 40}));
  OffsetRect(&r, -10, 5);
  EXPECT_TRUE(Same(r, RECT{0, 25, 20, 45}));
  // Every side moves outward: 0 - 2, 25 - 1, 20 + 2 and 45 + 1.
  InflateRect(&r, 2, 1);
  EXPECT_TRUE(Same(r, RECT{-2, 24, 22, 46}));
  EXPECT_FALSE(IsRectEmpty(&r));
  SetRectEmpty(&r);
  EXPECT_TRUE(IsRectEmpty(&r));
  RECT copy;
  CopyRect(&copy, &r);
  EXPECT_TRUE(Same(copy, r));
}

TEST(Rect, SetOperations) {
  // In the "overlap" row b covers only a corner of a, neither its full width nor its full height,
  // so subtract expects a unchanged.
  struct Case {
    const char* name;
    RECT a, b;
    RECT intersect;
    BOOL intersects;
    RECT unite;
    RECT subtract;
  } cases[] = {
      {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, TRUE, {0, 0, 15, 15}, {0, 0, 10, 10}},
      {"apart", {0, 0, 5, 5}, {6, 6, 9, 9}, {0, 0, 0, 0}, FALSE, {0, 0, 9, 9}, {0, 0, 5, 5}},
      {"touching edges", {0, 0, 5, 5}, {5, 0, 9, 5}, {0, 0, 0, 0}, FALSE, {0, 0, 9, 5}, {0, 0, 5, 5}},
      {"cut the top", {0, 0, 10, 10}, {-1, -1, 11, 4}, {0, 0, 10, 4}, TRUE, {-1, -1, 11, 10}, {0, 4, 10, 10}},
      {"cut the right", {0, 0, 10, 10}, {6, -5, 20, 20}, {6, 0, 10, 10}, TRUE, {0, -5, 20, 20}, {0, 0, 6, 10}},
      {"cover", {2, 2, 4, 4}, {0, 0, 10, 10}, {2, 2, 4, 4}, TRUE, {0, 0, 10, 10}, {0, 0, 0, 0}},
      {"empty b", {0, 0, 4, 4}, {3, 3, 3, 3}, {0, 0, 0, 0}, FALSE, {0, 0, 4, 4}, {0, 0, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RECT out;
    EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.intersects);
    // Holds for the FALSE rows too, because IntersectRect zeroes out when nothing overlaps.
    EXPECT_TRUE(Same(out, c.intersect));
    UnionRect(&out, &c.a, &c.b);
    EXPECT_TRUE(Same(out, c.unite));
    SubtractRect(&out, &c.a, &c.b);
    EXPECT_TRUE(Same(out, c.subtract));
  }
  EXPECT_FALSE(IntersectRect(nullptr, nullptr, nullptr));
}
