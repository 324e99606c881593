// AppSlider: a horizontal slider of a bar and a thumb image showing an integer value.
#pragma once

#include "framework/lum_component.h"

class LuSurface;

// Changed by dragging the thumb, tapping the bar beside it (one page per tap) or the Left and
// Right keys; reports LUMN_CLICKED on each key release, drag move and press release.
class AppSlider : public LumComponent {
 public:
  AppSlider(int id, int x, int y, int width, int height, LumElement* parent);
  ~AppSlider() override = default;

  void SetRect(const RECT* rect) override;
  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  virtual void SetBounds(int x, int y, int width, int height);

  void SetImages(LuSurface* bar, LuSurface* thumb);
  void SetPressedImages(LuSurface* bar, LuSurface* thumb);
  // Images of the disabled look; without them the normal images are used.
  void SetDisabledImages(LuSurface* bar, LuSurface* thumb);
  void SetTransparentColor(COLORREF colour) { m_transparent = colour; }
  void SetOpacity(int percent) { m_opacity = percent; }
  // The setters store the number unchanged: no clamping, repaint or notification.
  int GetValue() const { return m_value; }
  void SetValue(int value) { m_value = value; }
  void SetMaximum(int value) { m_maximum = value; }
  void SetMinimum(int value) { m_minimum = value; }
  int GetMaximum() const { return m_maximum; }
  int GetMinimum() const { return m_minimum; }
  int GetStep() const { return m_step; }
  void SetStep(int step) { m_step = step; }
  void SetMargins(int left, int right);
  int GetPagingRemainder() const { return m_pagingRemainder; }

  // width - margins - thumb width (pixels).
  int GetTrackLength() const;
  // Thumb position relative to the slider.
  POINT GetThumbPosition() const;
  // Thumb rectangle in screen coordinates, right and bottom exclusive.
  RECT GetThumbRect() const;
  // The value for a screen x: the nearest step above the minimum (a half step rounds down),
  // within the range. A track of no length or a step below 1 never divides by zero.
  int ValueFromPoint(int x, int y) const;

 protected:
  bool IsDrawable() const;
  void DrawNow();
  // The pen position of a message in screen coordinates.
  POINT ToScreen(LPARAM lparam) const;
  bool ParentCapturesMe() const;
  // Whether a pen point (in the parent's coordinates) is on the slider, right and bottom edges excluded.
  bool IsOnSlider(LPARAM lparam) const;
  // A pen point on the slider takes the value under it and reports LUMN_CLICKED (true);
  // elsewhere nothing changes (false).
  bool TakeValueAt(LPARAM lparam);
  // A pen drag while the parent captures for the slider: TakeValueAt, drawn at once, handled.
  int OnDrag(LPARAM lparam, int* handled);
  // Off-screen composing: the bar over the whole slider, a thumb image at a position, and the
  // composed slider blitted to its place on screen.
  void DrawBar(Lum::LumPainter* off, LuSurface* bar) const;
  void DrawThumb(Lum::LumPainter* off, LuSurface* thumb, POINT at) const;
  void Present(Lum::LumPainter* painter, Lum::LumPainter* off) const;
  void PageRight();
  void PageLeft();
  int ThumbWidth() const;
  int ThumbHeight() const;

  LuSurface* m_bar = nullptr;  // not owned (skin)
  LuSurface* m_disabledBar = nullptr;
  LuSurface* m_pressedBar = nullptr;
  LuSurface* m_thumb = nullptr;
  LuSurface* m_disabledThumb = nullptr;
  LuSurface* m_pressedThumb = nullptr;
  COLORREF m_transparent = 0xFFFFFFFF;
  int m_opacity = 100;
  bool m_active = false;
  bool m_thumbGrabbed = false;
  int m_value = 0;
  int m_maximum = 10;
  int m_minimum = 0;
  int m_step = 1;
  int m_leftMargin = 0;
  int m_rightMargin = 0;
  int m_pagingRemainder = 0;
};
