// AppImageAnimation: shows its frames in turn, one per tick of its element timer.
#pragma once

#include <vector>

#include "framework/lum_component.h"

class LuSurface;

// Frames belong to the skin; the animation owns only its frame list. It has no hit-test
// zone, so it never takes pointer input.
class AppImageAnimation : public LumComponent {
 public:
  static constexpr int kTimerId = 1;

  AppImageAnimation(int id, int x, int y, int width, int height, LumElement* parent);
  // Kills element timer 1 first.
  ~AppImageAnimation() override;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  void AddFrame(LuSurface* image) { m_frames.push_back(image); }
  // Empties the frame list and puts the position back before the first frame.
  void RemoveAllFrames();
  int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
  int GetCurrentFrame() const { return m_current; }
  // Milliseconds between frames; takes effect at the next Start.
  void SetInterval(int ms) { m_interval = ms; }
  void SetTransparentColor(COLORREF colour) { m_transparent = colour; }
  void SetOpacity(int percent) { m_opacity = percent; }
  bool IsRunning() const { return m_running; }
  bool Start();
  bool Stop();

 private:
  COLORREF m_transparent = 0xFFFFFFFF;
  int m_opacity = 100;
  std::vector<LuSurface*> m_frames;  // not owned
  int m_current = -1;
  bool m_running = false;
  int m_interval = 250;
};
