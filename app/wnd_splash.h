// WndSplash: the first screen: fades in, plays its frame animation, fades out and opens the main menu.
#pragma once

#include "app/wnd_compositor.h"

#include <memory>

class AppImage;
class LumSkin;

// Created and opened by K7App::InitInstance before the fonts, options and sounds exist, so it
// shows pictures only. Owns the splash skin. It leaves on its first timer tick or a key (not the
// volume keys): it hands itself to DeleteLater and clears the application's pointer at once.
class WndSplash : public WndCompositor {
 public:
  static constexpr int kSplashTimer = 1;  // IDT_SPLASH
  static constexpr int kAnimationFrames = 8;
  static constexpr DWORD kFramePauseMs = 200;

  WndSplash();
  ~WndSplash() override;

  // The first draw of the process fades in and animates; every draw ends with the whole screen.
  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  // Makes the next draw the first one again (tests start many splashes in one process).
  static void ResetFirstDraw() { s_firstDraw = true; }
  bool HasLeft() const { return m_left; }

 private:
  void Leave(LumApp* app);

  std::unique_ptr<LumSkin> m_skin;
  AppImage* m_frame = nullptr;  // the animation frame, owned by its layer
  bool m_left = false;
  static inline bool s_firstDraw = true;
};
