// AppButtonScroll: a push button that reports LUMN_CLICKED at once and every 200 ms while held.
#pragma once

#include "framework/app_button.h"

class AppButtonScroll : public AppButton {
 public:
  static constexpr int kRepeatTimer = 1;
  static constexpr int kRepeatMs = 200;

  AppButtonScroll(int id, int x, int y, int width, int height, LumElement* parent);
  // Kills the repeat timer, so no tick reaches a destroyed button.
  ~AppButtonScroll() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  void SetDisabled(bool disabled) override;
};
