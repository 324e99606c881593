// AppButtonScroll: a push button that reports LUMN_CLICKED at once and every 200 ms while held.
#include "controls/app_button_scroll.h"

#include "framework/lum_app.h"
#include "framework/lum_messages.h"

// Sends a click when the pen goes down and repeats it from a timer while the button stays pressed.
// Each tick stops the timer and starts it again only if the press still holds, so m_pressed alone
// decides whether the repetition goes on. The receiver may disable the button during a click, as
// at the end of a list; the press is then given up and the capture released.
AppButtonScroll::AppButtonScroll(int id, int x, int y, int width, int height, LumElement* parent)
    : AppButton(id, x, y, width, height, parent) {}

// Stops a pending tick from being sent to a destroyed button.
AppButtonScroll::~AppButtonScroll() { Lum::KillElementTimer(this, kRepeatTimer); }

void AppButtonScroll::SetDisabled(bool disabled) { AppButton::SetDisabled(disabled); }

int AppButtonScroll::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      m_pressed = true;
      CaptureParent();
      DrawNow();
      // The press is taken in any case, but the click needs the pen to be on the button.
      if (IsOnButton(lparam))
        Notify(LUMN_CLICKED, nullptr);
      if (IsDisabled()) {
        // The click disabled the arrow (the end of a list): it lets the pen go at once, so the
        // next tap reaches whatever it lands on.
        m_pressed = false;
        ReleaseParent();
        DrawNow();
        *handled = 1;
        return 0;
      }
      Lum::SetElementTimer(this, kRepeatTimer, kRepeatMs);
      *handled = 1;
      return AppButton::OnMessage(app, msg, wparam, lparam, handled);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // A release without a press of its own is left to the base class.
      if (!m_pressed)
        return AppButton::OnMessage(app, msg, wparam, lparam, handled);
      // The timer is not stopped here; its next tick finds the button released and ends the
      // repetition.
      m_pressed = false;
      if (!IsFocusable())
        m_highlighted = false;
      ReleaseParent();
      DrawNow();
      *handled = 1;
      return 0;
    case WM_KEYDOWN:
      if (wparam != VK_RETURN)
        return AppButton::OnMessage(app, msg, wparam, lparam, handled);
      // No timer is started for Enter: each WM_KEYDOWN gives one click, so holding the key repeats
      // at the rate those messages arrive.
      m_pressed = true;
      CaptureParent();
      DrawNow();
      Notify(LUMN_CLICKED, nullptr);
      return 0;
    case WM_KEYUP:
      if (wparam != VK_RETURN)
        return AppButton::OnMessage(app, msg, wparam, lparam, handled);
      m_pressed = false;
      ReleaseParent();
      DrawNow();
      *handled = 1;
      return 0;
    case WM_LUM_TIMER:
      Lum::KillElementTimer(this, kRepeatTimer);
      // Covers a button disabled since the last tick, including by the click sent below: it lets
      // go without another click.
      if (IsDisabled() && m_pressed) {
        m_pressed = false;
        ReleaseParent();
      }
      if (m_pressed) {
        // Restarted before the click, so the next tick is already due when the receiver runs and
        // can catch a button it disables.
        Lum::SetElementTimer(this, kRepeatTimer, kRepeatMs);
        Notify(LUMN_CLICKED, nullptr);
      }
      DrawNow();
      *handled = 1;
      return 0;
    default:
      return AppButton::OnMessage(app, msg, wparam, lparam, handled);
  }
}
