// What the one-line edit fields share: the text area inside their margins and the caret blink.
#include "controls/edit_caret.h"

#include "framework/lum_app.h"
#include "framework/lum_element.h"

// Gives one-line edit fields their text rectangle in screen coordinates and a caret blink driven
// by an element timer. Neither function keeps state: the caret flag and the focus belong to the
// caller.
void GetEditTextArea(const LumElement* field, int leftMargin, int topMargin, int rightMargin, int bottomMargin,
                     RECT* area) {
  POINT pos{0, 0};
  field->GetScreenPos(&pos);
  area->left = pos.x + leftMargin;
  area->top = pos.y + topMargin;
  // The extra 1 makes the edge inclusive: x 10, width 100 and margin 5 give 104.
  area->right = pos.x + field->GetWidth() - 1 - rightMargin;
  area->bottom = pos.y + field->GetHeight() - 1 - bottomMargin;
}

void OnEditCaretTimer(LumElement* field, int caretTimer, WPARAM timer, bool focused, bool* caretVisible,
                      int* handled) {
  if (timer != static_cast<WPARAM>(caretTimer)) {
    *handled = 1;
    return;
  }
  if (GetForegroundWindow() != Lum::GetAppWindow()) {
    Lum::KillElementTimer(field, caretTimer);
    return;
  }
  *handled = 1;
  if (!focused) {
    Lum::KillElementTimer(field, caretTimer);
    return;
  }
  *caretVisible = !*caretVisible;
  Lum::RepaintRect(nullptr);
}
