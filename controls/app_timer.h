// AppTimer: the two-bar move clock: the move time and the reserve time as shrinking bars with texts.
#pragma once

#include <string>

#include "framework/app_image.h"

class LumFontBuffer;

// The base image is the clock's background. The fields are set directly by the owning screen.
class AppTimer : public AppImage {
 public:
  AppTimer(int id, int x, int y, int width, int height, LuSurface* background, LumElement* parent);
  ~AppTimer() override = default;

  int Draw(Lum::LumPainter* painter) override;

  // Refused (false) for null.
  bool SetFont(LumFontBuffer* font);
  // Stores the seconds and formats "%d:%.2d" of minutes and seconds.
  void SetMoveTime(int seconds);
  void SetTotalTime(int seconds);
  const std::u16string& GetMoveText() const { return m_moveText; }
  const std::u16string& GetTotalText() const { return m_totalText; }

  int m_bar1X = 0;
  int m_bar1Y = 0;
  int m_bar2X = 0;
  int m_bar2Y = 0;
  LuSurface* m_bar1Image = nullptr;  // not owned (skin)
  LuSurface* m_bar2Image = nullptr;
  int m_moveTime = 0;
  int m_totalTime = 0;
  int m_moveLimit = 0;   // seconds a full bar stands for; 0 hides the bar and its text
  int m_totalLimit = 0;

 private:
  static std::u16string FormatTime(int seconds);
  void DrawBar(Lum::LumPainter* painter, int x, int y, int time, int limit, LuSurface* image,
               const std::u16string& text);

  LumFontBuffer* m_font = nullptr;  // not owned
  std::u16string m_moveText;
  std::u16string m_totalText;
};
