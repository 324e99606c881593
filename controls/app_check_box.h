// AppCheckBox: a button whose pressed flag is its checked state, toggled by each completed click.
#pragma once

#include "framework/app_button.h"

class AppCheckBox : public AppButton {
 public:
  AppCheckBox(int id, int x, int y, int width, int height, LumElement* parent);
  ~AppCheckBox() override = default;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  void SetChecked(bool checked) { m_pressed = checked; }
  bool IsChecked() const { return m_pressed; }
  bool SetCheckedFocusFont(LumFontBuffer* font);

 private:
  LumFontBuffer* m_checkedFocusFont = nullptr;  // not owned
};
