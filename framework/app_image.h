// AppImage: a component that shows one image.
#pragma once

#include "framework/lum_component.h"

class LuSurface;

// The image is not owned (usually a skin image). No zone: it takes no pointer input unless its
// owner gives it one.
class AppImage : public LumComponent {
 public:
  AppImage(int id, int x, int y, int width, int height, LuSurface* image, LumElement* parent);
  ~AppImage() override = default;

  int Draw(Lum::LumPainter* painter) override;

  // Each returns the previous value.
  LuSurface* SetImage(LuSurface* image);
  COLORREF SetTransparentColor(COLORREF colour);
  LuSurface* GetImage() const { return m_image; }
  COLORREF GetTransparentColor() const { return m_transparent; }
  int GetOpacity() const { return m_opacity; }
  void SetOpacity(int percent) { m_opacity = percent; }

 protected:
  bool IsDrawable();

  COLORREF m_transparent = 0xFFFFFFFF;
  LuSurface* m_image;  // not owned
  int m_opacity = 100;
};
