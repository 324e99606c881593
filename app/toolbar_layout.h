// Shared construction of the game table's popup toolbars.
#pragma once

#include "platform/win_types.h"

#include <initializer_list>

class AppButton;
class LumApp;
class LumComponent;
class LumComponentGroup;

namespace ToolbarLayout {

// One row of a popup: the command id and its caption.
struct Row {
  int id;
  const WCHAR* caption;
};

// Places the group at the skin position of `entry` with room for `rows` buttons, adds the frame
// and one button per row (the row with `checkId`'s partner id gets the check box `checkId` beside
// it when checkId is not 0), each clicking `handler` on the group.
void Build(LumComponentGroup* group, const char* entry, std::initializer_list<Row> rows, int checkRowId,
           int checkId, int (*handler)(void*, LumApp*, LumComponent*, int));
// The focus hooks of the current game screen for a popup button (they do nothing).
void AddFocusHooks(LumComponent* button);
// Notifies the group's handler (or its parent) with the button id; returns 1.
int Report(LumComponentGroup* group, LumComponent* button);
// Moves the popup's focus one child back (-1) or on (+1) on a key going down, when it has a
// focus order; returns 1 in every case.
int MoveFocus(LumComponentGroup* group, int pressed, int step);

}  // namespace ToolbarLayout
