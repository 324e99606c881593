// WndTableInfo: the modal popup of the table's facts (table, stake, game type, timer, score).
#pragma once

#include "app/wnd_compositor.h"

// Built over its owner from the application's current game, run with RunModal, ended by CLOSE
// (result 1) or by whatever ends the owner's loop. The texts are read once. UI thread only.
class WndTableInfo : public WndCompositor {
 public:
  enum ControlId : int { IDC_BACKGROUND = 1, IDC_CLOSE = 3, IDC_TABLE = 4, IDC_STAKE = 5, IDC_TYPE = 6, IDC_TIMER = 7, IDC_SCORE = 8 };

  explicit WndTableInfo(LumElement* owner);
  ~WndTableInfo() override;

  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnKeyEscape(LumApp* app, int pressed) override { (void)app; (void)pressed; return 1; }
  int OnCloseClicked(LumApp* app, LumComponent* button, int code);

  // The popup's height for an online game (116) or one against the device (60).
  static int HeightFor(bool online) { return online ? 116 : 60; }
};
