// LumShape: the abstract hit-test zone that a component may carry.
#pragma once

#include "platform/win_types.h"

// A shape answers whether a point belongs to it. Components own a clone of the shape
// they are given (LumComponent::SetZone) and delete it with themselves.
class LumShape {
 public:
  virtual ~LumShape() = default;
  virtual void Offset(int dx, int dy) = 0;
  virtual void Move(int dx, int dy) = 0;
  virtual bool Contains(int x, int y) const = 0;
  virtual bool ContainsPoint(const POINT* point) const = 0;
  // A new copy owned by the caller; null when memory runs out.
  virtual LumShape* Clone() const = 0;
};
