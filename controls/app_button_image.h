// AppButtonImage: a push button that also draws an icon of its state over the state image.
#pragma once

#include "framework/app_button.h"

class AppButtonImage : public AppButton {
 public:
  AppButtonImage(int id, int x, int y, int width, int height, LumElement* parent);
  ~AppButtonImage() override = default;

  int Draw(Lum::LumPainter* painter) override;

  void SetIcon(LuSurface* image) { m_normalIcon = image; }
  void SetPushedIcon(LuSurface* image) { m_pressedIcon = image; }
  void SetDisabledIcon(LuSurface* image) { m_disabledIcon = image; }
  void SetHighlightIcon(LuSurface* image) { m_focusIcon = image; }
  void SetIconPosition(int x, int y);
  void SetIconKeyColor(COLORREF colour) { m_iconKey = colour; }

 protected:
  void DrawOverlay(Lum::LumPainter* offscreen) override;

 private:
  int m_iconX = 0;
  int m_iconY = 0;
  LuSurface* m_pressedIcon = nullptr;  // not owned (skin)
  LuSurface* m_normalIcon = nullptr;
  LuSurface* m_disabledIcon = nullptr;
  LuSurface* m_focusIcon = nullptr;
  COLORREF m_iconKey = 0xFFFFFFFF;
};
