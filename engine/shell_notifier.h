// IShellNotifier: the shell notification bubble as the engine posts it.
#pragma once

#include "platform/win_types.h"

// Shows a notification while the program is in the background (K7App::ShowNotification).
class IShellNotifier {
 public:
  virtual ~IShellNotifier() = default;
  virtual void ShowNotification(const WCHAR* text) = 0;
};
