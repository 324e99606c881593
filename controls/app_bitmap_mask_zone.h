// AppBitmapMaskZone: a hot zone that reports the colour of a mask image under the pen.
#pragma once

#include "controls/app_hot_zone.h"

class LuSurface;

// The mask is addressed with the pen position in the parent's coordinates directly: the zones
// that use masks sit at their parent's origin. The mask belongs to the skin.
class AppBitmapMaskZone : public AppHotZone {
 public:
  AppBitmapMaskZone(int id, const RECT& rect, LuSurface* mask, COLORREF ignore, LumElement* parent);
  ~AppBitmapMaskZone() override = default;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  void SetMask(LuSurface* mask, COLORREF ignore);
  // The last reported mask value; -1 before any.
  COLORREF GetKeyColor() const { return m_keyColour; }

 private:
  LuSurface* m_mask;  // not owned
  COLORREF m_ignore;
  COLORREF m_keyColour = 0xFFFFFFFF;
};
