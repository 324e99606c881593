// WndStartScreen: the first screen of the program until the splash takes its place.
#pragma once

#include "app/wnd_compositor.h"

// A full-screen 240 x 320 screen that shows the background skin's "wndBackgroundAll".
class WndStartScreen : public WndCompositor {
 public:
  WndStartScreen();
  ~WndStartScreen() override;

  int Draw(Lum::LumPainter* painter) override;
};
