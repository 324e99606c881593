// AppRadioButton: a button that becomes checked when released on; only its owner clears it.
#pragma once

#include "framework/app_button.h"

// Grouping is the owner's work: it answers LUMN_CLICKED by unchecking the other radio buttons.
class AppRadioButton : public AppButton {
 public:
  AppRadioButton(int id, int x, int y, int width, int height, LumElement* parent);
  ~AppRadioButton() override = default;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  void SetChecked(bool checked) { m_pressed = checked; }
  bool IsChecked() const { return m_pressed; }
};
