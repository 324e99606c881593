// AppHotZone: an invisible component that turns a tap or the Enter key into LUMN_CLICKED.
#pragma once

#include "framework/lum_component.h"

// It does not capture the pointer: a pen-up reaches it only when released over it.
class AppHotZone : public LumComponent {
 public:
  AppHotZone(int id, int x, int y, int width, int height, LumElement* parent);
  AppHotZone(int id, const RECT& rect, LumElement* parent);
  ~AppHotZone() override = default;

  // Rectangle and a new LumRect zone of it.
  void SetRect(const RECT* rect) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  virtual void SetBounds(int x, int y, int width, int height);
};
