// Rectangle helpers: the system's RECT operations (right and bottom edges exclusive, as the system treats them).
#pragma once

#include "platform/win_types.h"

// What this reproduces: the rectangle functions of the system's user library. A rectangle is
// empty when right <= left or bottom <= top; points on the right or bottom edge are outside.
// Results that would be empty are set to (0, 0, 0, 0) and return FALSE. Null pointers give FALSE.

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
// dst = a intersected with b; FALSE (dst empty) when they do not overlap.
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
// dst = the smallest rectangle holding a and b (an empty one is ignored); FALSE when both are empty.
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
// dst = a minus b when b covers a whole side of a (the remainder is a rectangle), else a.
// FALSE when the result is empty.
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b);
