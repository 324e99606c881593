// AppTimer: the two-bar move clock: the move time and the reserve time as shrinking bars with texts.
#include "controls/app_timer.h"

#include <cstdio>

#include "framework/lu_surface.h"
#include "framework/lum_layer.h"
#include "framework/lum_painter.h"

// Paints a background and up to two bars whose width shows how much of a limit is left. The time
// setters store the seconds together with the ready text, and Draw reads both, so writing
// m_moveTime or m_totalTime directly would leave the old text standing.
AppTimer::AppTimer(int id, int x, int y, int width, int height, LuSurface* background, LumElement* parent)
    : AppImage(id, x, y, width, height, background, parent) {}

bool AppTimer::SetFont(LumFontBuffer* font) {
  // A refused null leaves the font set earlier in place.
  if (!font)
    return false;
  m_font = font;
  return true;
}

std::u16string AppTimer::FormatTime(int seconds) {
  char text[32];
  // Seconds are padded to two digits: 65 becomes "1:05".
  std::snprintf(text, sizeof text, "%d:%.2d", seconds / 60, seconds % 60);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

void AppTimer::SetMoveTime(int seconds) {
  m_moveTime = seconds;
  m_moveText = FormatTime(seconds);
}

void AppTimer::SetTotalTime(int seconds) {
  m_totalTime = seconds;
  m_totalText = FormatTime(seconds);
}

void AppTimer::DrawBar(Lum::LumPainter* painter, int x, int y, int time, int limit, LuSurface* image,
                       const std::u16string& text) {
  if (limit <= 0 || !image)
    return;
  // 15 of 30 seconds with a 40-pixel image shows its left 20 pixels.
  int width = static_cast<int>(static_cast<long long>(time) * image->GetWidth() / limit);
  if (width > 0)
    painter->Blit(x, y, width, image->GetHeight(), image, 0, 0, m_transparent, m_opacity, 1);
  // The text is placed in the full bar's rectangle, so it stays put as the bar shrinks and still
  // appears at time 0.
  if (m_font) {
    RECT rect{x, y, x + image->GetWidth() - 1, y + image->GetHeight() - 1};
    painter->DrawText(text.c_str(), rect, 5, m_font, m_opacity, 0xFFFFFF);
  }
}

int AppTimer::Draw(Lum::LumPainter* painter) {
  if (!painter || !IsDrawable())
    return 0;
  Lum::LumClipScope clip(painter, nullptr);
  POINT pos{0, 0};
  GetScreenPos(&pos);
  if (m_image)
    painter->Blit(pos.x, pos.y, GetWidth(), GetHeight(), m_image, 0, 0, m_transparent, m_opacity, 1);
  DrawBar(painter, pos.x + m_bar1X, pos.y + m_bar1Y, m_moveTime, m_moveLimit, m_bar1Image, m_moveText);
  DrawBar(painter, pos.x + m_bar2X, pos.y + m_bar2Y, m_totalTime, m_totalLimit, m_bar2Image, m_totalText);
  return 1;
}
