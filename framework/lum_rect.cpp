// LumRect: a rectangular hit-test zone.
#include "framework/lum_rect.h"

#include <algorithm>
#include <new>

// Edge arithmetic on a RECT whose right and bottom are exclusive, both for hit tests and for
// combining zones. Intersect, Union and Subtract overwrite this object with the result and return
// whether any area is left. IsEmpty is their shared rule: equal or crossed edges hold no area.
static bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

void LumRect::Offset(int dx, int dy) {
  m_rect.left += dx;
  m_rect.right += dx;
  m_rect.top += dy;
  m_rect.bottom += dy;
}

void LumRect::Move(int dx, int dy) { Offset(dx, dy); }

bool LumRect::Contains(int x, int y) const {
  return x >= m_rect.left && x < m_rect.right && y >= m_rect.top && y < m_rect.bottom;
}

bool LumRect::ContainsPoint(const POINT* point) const { return Contains(point->x, point->y); }

LumShape* LumRect::Clone() const { return new (std::nothrow) LumRect(m_rect); }

bool LumRect::Intersect(const LumRect& a, const LumRect& b) {
  const RECT& p = a.m_rect;
  const RECT& q = b.m_rect;
  // Built in a local before m_rect is written, so this object may itself be a or b.
  RECT r{std::max(p.left, q.left), std::max(p.top, q.top), std::min(p.right, q.right),
         std::min(p.bottom, q.bottom)};
  if (IsEmpty(r))
    r = RECT{0, 0, 0, 0};
  m_rect = r;
  return !IsEmpty(m_rect);
}

bool LumRect::Union(const LumRect& a, const LumRect& b) {
  const RECT& p = a.m_rect;
  const RECT& q = b.m_rect;
  if (IsEmpty(p) && IsEmpty(q)) {
    m_rect = RECT{0, 0, 0, 0};
    return false;
  }
  // An empty operand is left out; otherwise its corner at 0,0 would stretch the result.
  if (IsEmpty(p)) {
    m_rect = q;
  } else if (IsEmpty(q)) {
    m_rect = p;
  } else {
    m_rect = RECT{std::min(p.left, q.left), std::min(p.top, q.top), std::max(p.right, q.right),
                  std::max(p.bottom, q.bottom)};
  }
  return true;
}

bool LumRect::Subtract(const LumRect& a, const LumRect& b) {
  RECT r = a.m_rect;
  if (IsEmpty(r)) {
    m_rect = RECT{0, 0, 0, 0};
    return false;
  }
  LumRect cut(0, 0, 0, 0);
  if (cut.Intersect(a, b)) {
    const RECT& c = cut.m_rect;
    // Only a cut that spans the whole width or height trims one side.
    if (c.left == r.left && c.right == r.right) {
      // A cut over all of a also lands here: top moves down to bottom and the result is empty.
      if (c.top == r.top)
        r.top = c.bottom;
      else if (c.bottom == r.bottom)
        r.bottom = c.top;
    } else if (c.top == r.top && c.bottom == r.bottom) {
      if (c.left == r.left)
        r.left = c.right;
      else if (c.right == r.right)
        r.right = c.left;
    }
  }
  // A cut in the middle or at a corner leaves r equal to a, since one rectangle cannot describe
  // the remainder.
  m_rect = r;
  return !IsEmpty(m_rect);
}
