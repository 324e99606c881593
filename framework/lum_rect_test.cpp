// Tests of LumRect: half-open containment and the rectangle set operations.
#include "framework/lum_rect.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks hit testing, moving, cloning and the set operations of a rectangle by its exact edges.
// ExpectRect compares the edges one by one, so a failure names the edge that is off.
void ExpectRect(const LumRect& r, RECT want) {
  EXPECT_EQ(r.GetRect().left, want.left);
  EXPECT_EQ(r.GetRect().top, want.top);
  EXPECT_EQ(r.GetRect().right, want.right);
  EXPECT_EQ(r.GetRect().bottom, want.bottom);
}

}  // namespace

TEST(LumRect, ContainsIsHalfOpen) {
  // With right and bottom at 9, coordinate 8 is the last one inside.
  LumRect r(0, 0, 9, 9);
  struct Case {
    int x, y;
    bool in;
  } cases[] = {{0, 0, true}, {8, 8, true}, {9, 5, false}, {5, 9, false}, {-1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(r.Contains(c.x, c.y), c.in);
    POINT p{c.x, c.y};
    EXPECT_EQ(r.ContainsPoint(&p), c.in);
  }
}

TEST(LumRect, OffsetMoveAndClone) {
  LumRect r(1, 2, 3, 4);
  r.Offset(10, 20);
  ExpectRect(r, {11, 22, 13, 24});
  r.Move(-1, -2);
  ExpectRect(r, {10, 20, 12, 22});
  // The clone is taken at 10,20 to 12,22, so moving r afterwards must not move it.
  std::unique_ptr<LumShape> copy(r.Clone());
  r.Offset(100, 100);
  EXPECT_TRUE(copy->Contains(10, 20));
  EXPECT_FALSE(copy->Contains(110, 120));
}

TEST(LumRect, SetOperations) {
  // One object receives each result in turn, which also shows that nothing of the previous result
  // survives.
  LumRect out(0, 0, 0, 0);
  EXPECT_FALSE(out.Intersect(LumRect(0, 0, 5, 5), LumRect(10, 10, 20, 20)));
  ExpectRect(out, {0, 0, 0, 0});
  EXPECT_TRUE(out.Intersect(LumRect(0, 0, 10, 10), LumRect(5, 5, 20, 20)));
  ExpectRect(out, {5, 5, 10, 10});
  EXPECT_TRUE(out.Union(LumRect(0, 0, 5, 5), LumRect(10, 10, 20, 20)));
  ExpectRect(out, {0, 0, 20, 20});
  EXPECT_TRUE(out.Union(LumRect(0, 0, 0, 0), LumRect(1, 1, 2, 2)));
  ExpectRect(out, {1, 1, 2, 2});
  // b covers the whole top side of a: a loses it.
  EXPECT_TRUE(out.Subtract(LumRect(0, 0, 10, 10), LumRect(-1, -1, 11, 4)));
  ExpectRect(out, {0, 4, 10, 10});
  // b in the middle: a unchanged.
  EXPECT_TRUE(out.Subtract(LumRect(0, 0, 10, 10), LumRect(2, 2, 4, 4)));
  ExpectRect(out, {0, 0, 10, 10});
  // Here b covers a completely, so nothing is left and the call returns false.
  EXPECT_FALSE(out.Subtract(LumRect(0, 0, 10, 10), LumRect(-5, -5, 15, 15)));
}
