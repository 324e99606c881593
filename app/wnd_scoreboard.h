// WndScoreboard: the rating and the won and played counters, online and against the device, with CLEAR.
#pragma once

#include "app/wnd_compositor.h"

#include <string>

class AppButton;
class AppText;

// Run modally by the main menu with itself as owner. Shows the counters as stored (negative
// ones too; only a negative rating has its "###" form). CLEAR zeroes the ten counters and saves.
class WndScoreboard : public WndCompositor {
 public:
  enum ControlId : int { IDC_BACK = 5, IDC_CLEAR = 6, IDC_RATING = 10 };

  explicit WndScoreboard(LumElement* owner);
  ~WndScoreboard() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnSoftKeyRight(LumApp* app, int pressed) override;
  int OnKeyEscape(LumApp* app, int pressed) override;

  // Fills the rating line and the twelve values from the options and sets CLEAR's state.
  void ShowStats();
  int OnClearClicked(LumApp* app, LumComponent* button, int code);
  int OnBackClicked(LumApp* app, LumComponent* button, int code);

  // The text of the value with this id (18 to 50 in steps of 2), or of the rating line.
  const std::u16string& GetValueText(int id) const;

 private:
  AppButton* m_clear = nullptr;  // the controls are owned by their layers
  AppButton* m_back = nullptr;
  AppText* m_rating = nullptr;
};
