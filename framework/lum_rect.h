// LumRect: a rectangular hit-test zone, stored with inclusive edges and tested half-open.
#pragma once

#include "framework/lum_shape.h"

// Components store x + width - 1 as the right edge, while Contains treats right and
// bottom as exclusive: the last column and row of a component are outside its zone.
class LumRect : public LumShape {
 public:
  explicit LumRect(const RECT& rect) : m_rect(rect) {}
  LumRect(int left, int top, int right, int bottom) : m_rect{left, top, right, bottom} {}

  void Offset(int dx, int dy) override;
  void Move(int dx, int dy) override;
  // left <= x < right and top <= y < bottom.
  bool Contains(int x, int y) const override;
  bool ContainsPoint(const POINT* point) const override;
  LumShape* Clone() const override;

  // This rectangle becomes the intersection of a and b; true when it is not empty.
  virtual bool Intersect(const LumRect& a, const LumRect& b);
  // This rectangle becomes the smallest one holding a and b; true when it is not empty.
  virtual bool Union(const LumRect& a, const LumRect& b);
  // This rectangle becomes a minus b (a stays unless b covers a whole side); true when not empty.
  virtual bool Subtract(const LumRect& a, const LumRect& b);

  const RECT& GetRect() const { return m_rect; }

 private:
  RECT m_rect;
};
