// K7Painter: the game's drawing context on the display.
#pragma once

#include "framework/lum_painter_display.h"

// The display painter of the framework under the game's name; it adds nothing. Made in
// K7App::InitInstance and owned by the application (LumApp::SetPainter).
class K7Painter : public Lum::LumPainterDisplay {
 public:
  explicit K7Painter(const LumDisplayProperties* display) : Lum::LumPainterDisplay(display) {}
  ~K7Painter() override = default;
};
