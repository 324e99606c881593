// AppImageAnimation: shows its frames in turn, one per tick of its element timer.
#include "framework/app_image_animation.h"

#include "framework/lum_app.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

// Steps through borrowed frames on a timer bound to this element. Start sets the timer, a tick
// moves m_current on and posts a repaint, and Draw blits the frame m_current selects. Stop leaves
// the position alone, so a later Start resumes from there.
AppImageAnimation::AppImageAnimation(int id, int x, int y, int width, int height, LumElement* parent)
    : LumComponent(id, nullptr, parent) {
  RECT rect{x, y, x + width - 1, y + height - 1};
  SetRect(&rect);
}

AppImageAnimation::~AppImageAnimation() { Lum::KillElementTimer(this, kTimerId); }

void AppImageAnimation::RemoveAllFrames() {
  m_frames.clear();
  m_current = -1;
}

bool AppImageAnimation::Start() {
  m_running = true;
  Lum::SetElementTimer(this, kTimerId, m_interval);
  return true;
}

bool AppImageAnimation::Stop() {
  m_running = false;
  Lum::KillElementTimer(this, kTimerId);
  return true;
}

int AppImageAnimation::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  (void)app;
  (void)lparam;
  // wparam tells which timer fired; a tick of another one stays unhandled.
  if (msg != WM_LUM_TIMER || wparam != kTimerId)
    return 0;
  *handled = 1;
  // Without frames the timer is dropped, so frames added afterwards move only after another Start.
  if (m_frames.empty()) {
    Lum::KillElementTimer(this, kTimerId);
    return 0;
  }
  ++m_current;
  if (m_current >= static_cast<int>(m_frames.size()))
    m_current = 0;
  Lum::PostAppMessage(WM_PAINT, 0, 0);
  return 0;
}

int AppImageAnimation::Draw(Lum::LumPainter* painter) {
  if (!IsVisible() || !GetLayer() || !GetLayer()->IsVisible() || m_frames.empty())
    return 0;
  // Before the first tick the position is -1. Drawing then sets it to 0, so the next tick goes on
  // to frame 1.
  if (m_current < 0 || m_current >= static_cast<int>(m_frames.size()))
    m_current = 0;
  LuSurface* frame = m_frames[m_current];
  if (!frame)
    return 0;
  POINT pos{0, 0};
  GetScreenPos(&pos);
  painter->Blit(pos.x, pos.y, GetWidth(), GetHeight(), frame, 0, 0, m_transparent, m_opacity, 1);
  return 1;
}
