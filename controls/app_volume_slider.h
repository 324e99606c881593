// AppVolumeSlider: the settings screens' slider whose level image fills from the left up to the thumb.
#pragma once

#include "controls/app_slider.h"

// Plays the game's click cue through a hook that the application sets (nothing while unset).
class AppVolumeSlider : public AppSlider {
 public:
  using ClickCueHook = void (*)();

  AppVolumeSlider(int id, int x, int y, int width, int height, LumElement* parent);
  ~AppVolumeSlider() override = default;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  void SetLevelImage(LuSurface* image) { m_levelImage = image; }
  void SetFocusLevelImage(LuSurface* image) { m_focusLevelImage = image; }
  void SetThumbVisible(bool visible) { m_thumbVisible = visible; }
  // Whether the thumb shows while the slider is disabled (default true).
  void SetDisabledThumbVisible(bool visible) { m_disabledThumbVisible = visible; }
  int GetRepeatCount() const { return m_repeatCount; }

  // The click cue of every volume slider; null plays nothing.
  static void SetClickCueHook(ClickCueHook hook) { s_clickCue = hook; }

 private:
  static void PlayClick();
  // Moves the value step by step by amount, stopping at the minimum or maximum.
  void MoveBy(int amount);

  int m_repeatCount = 0;
  bool m_thumbVisible = true;
  bool m_disabledThumbVisible = true;
  LuSurface* m_levelImage = nullptr;  // not owned (skin)
  LuSurface* m_focusLevelImage = nullptr;
  static inline ClickCueHook s_clickCue = nullptr;
};
