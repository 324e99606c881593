// What the one-line edit fields share: the text area inside their margins and the caret blink.
#pragma once

#include "platform/win32.h"

class LumElement;

// The field's screen rectangle less its margins (inclusive edges).
void GetEditTextArea(const LumElement* field, int leftMargin, int topMargin, int rightMargin, int bottomMargin,
                     RECT* area);

// The element-timer message of a field whose caret blinks on caretTimer: toggles *caretVisible
// and repaints while the field is focused and the application's window is in front; otherwise
// stops the blink. Another timer of the field is only marked handled.
void OnEditCaretTimer(LumElement* field, int caretTimer, WPARAM timer, bool focused, bool* caretVisible,
                      int* handled);
