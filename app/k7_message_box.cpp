// K7MessageBox: the game's skinned modal message box with buttons, progress animation and countdown.
#include "app/k7_message_box.h"

#include "app/k7_app.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_text.h"
#include "framework/lu_volume.h"
#include "framework/lum_app.h"
#include "framework/lum_font_collection.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "framework/lum_skin.h"
#include "platform/wave.h"
#include "platform/wide_format.h"
#include "platform/wide_string.h"

namespace {

// Builds a modal box from skin images and drives it by messages. The constructor sizes and centres
// it, and the open message adds the buttons that the style selects from a table. The caller's text
// stays in m_text, while m_shown holds what is displayed, with a countdown line added while
// m_seconds is not negative. A timer tick lowers m_seconds and finally closes the box; the soft
// keys press the buttons, and whatever is not finished here goes on to AppMessageBox.
constexpr int kButtonY = 94;
constexpr UINT kCentred = 5;  // DT_CENTER | DT_VCENTER
constexpr COLORREF kTextColour = 0x000080;

struct ButtonDef {
  int id;
  int left;
  const WCHAR* caption;
};
// Only the first count entries of buttons are used; the others are fillers. The soft key fields
// repeat a button's id, so changing an id means changing both.
struct ButtonSet {
  ButtonDef buttons[2];
  int count;
  int leftSoftKey;   // button id, 0 = none
  int rightSoftKey;
};
// Indexed by the box style, so the order of the rows matters. A single button sits at 65, midway
// between the positions 14 and 117 of a pair.
constexpr ButtonSet kSets[5] = {
    {{{IDYES, 14, u"YES"}, {IDNO, 117, u"NO"}}, 2, IDYES, IDNO},
    {{{IDOK, 14, u"OK"}, {IDCANCEL, 117, u"CANCEL"}}, 2, IDOK, IDCANCEL},
    {{{IDRETRY, 14, u"RETRY"}, {IDCANCEL, 117, u"CANCEL"}}, 2, IDRETRY, IDCANCEL},
    {{{IDOK, 65, u"OK"}, {0, 0, nullptr}}, 1, IDOK, 0},
    {{{IDCANCEL, 65, u"CANCEL"}, {0, 0, nullptr}}, 1, IDCANCEL, 0},
};

// A style outside 0 to 4 gets the first row, YES and NO, instead of reading past the table.
const ButtonSet& SetOf(int style) {
  return kSets[style >= 0 && style < 5 ? style : 0];
}

// Null when no app exists; callers check for that and leave out the skinned parts.
LumSkin* MainSkin() {
  K7App* app = K7App::GetApp();
  return app != nullptr ? app->GetMainSkin() : nullptr;
}

LumFontBuffer* Font(const char* name) {
  K7App* app = K7App::GetApp();
  return app != nullptr ? app->GetFont(name) : nullptr;
}

// Cuts the text to capacity - 1 characters and ends it with a zero; a null source gives an empty
// string. The capacity must be at least 1, because the terminator is written in any case.
void CopyText(WCHAR* dst, size_t capacity, const WCHAR* src) {
  size_t i = 0;
  for (; src != nullptr && src[i] != 0 && i + 1 < capacity; ++i) dst[i] = src[i];
  dst[i] = 0;
}

constexpr const char* kRedFrames[4] = {"wndMessageBoxConnectionProgressRed1", "wndMessageBoxConnectionProgressRed2",
                                       "wndMessageBoxConnectionProgressRed3", "wndMessageBoxConnectionProgressRed4"};
constexpr const char* kGreenFrames[4] = {
    "wndMessageBoxConnectionProgressGreen1", "wndMessageBoxConnectionProgressGreen2",
    "wndMessageBoxConnectionProgressGreen3", "wndMessageBoxConnectionProgressGreen4"};

}  // namespace

K7MessageBox::K7MessageBox(int id, K7MessageBoxType type, LumCompositor* owner)
    : AppMessageBox(id, 0, 0, 2, 2, type, owner) {
  // The box's position is relative to its owner, so the offsets of the owner and all its parents
  // are added up and then taken off again to centre it on the 240 x 320 screen. With a 200-wide
  // image and an owner at 10, left becomes 20 - 10 = 10.
  for (LumElement* e = owner; e != nullptr; e = e->GetParent()) {
    m_ownerOffset.x += e->GetRect()->left;
    m_ownerOffset.y += e->GetRect()->top;
  }
  int w = 0;
  int h = 0;
  LumSkin* skin = MainSkin();
  if (skin != nullptr) skin->GetImageBits("wndMessageBox", &w, &h);
  SetBounds((240 - w) / 2 - m_ownerOffset.x, (320 - h) / 2 - m_ownerOffset.y, w, h);
  SetVeilAlpha(20);
  if (skin != nullptr) {
    auto* background = new AppImage(11, 0, 0, w, h, skin->GetImage("wndMessageBox"), this);
    COLORREF key = 0xFFFFFFFF;
    skin->GetColor("wndMessageBox", &key);
    background->SetTransparentColor(key);
    AddComponent(kBackgroundLayer, background);
  }
  // Left, top, width and height: 15 pixels stay free on either side.
  m_textArea = {15, 12, w - 30, 80};
  m_frameFill = 0xFFFFFF;
  m_frameBorder = 0xFFFFFF;
}

K7MessageBox::~K7MessageBox() {
  SetTextArea(12, 80);
  StopAnimation();
  // The timer is registered for this object's address, so it must be gone before the object is.
  Lum::KillElementTimer(this, kCountdownTimer);
}

// Only stores the numbers. The text itself moves at the next ApplyText or when the box opens, so
// set the area before the text.
void K7MessageBox::SetTextArea(int top, int height) {
  m_textArea.top = top;
  m_textArea.height = height;
}

// Works on m_shown and leaves m_text alone, so the countdown can be rebuilt from the caller's
// words at each tick.
void K7MessageBox::ApplyText(const WCHAR* text) {
  CopyText(m_shown, kTextCapacity, text);
  AppMessageBox::SetText(m_textArea.left, m_textArea.top, m_textArea.width, m_textArea.height, m_shown, kTextColour,
                         kCentred);
  ChangeText(m_shown, 0xFFFFFFFF, kCentred);
  m_hasText = true;
}

void K7MessageBox::SetText(const WCHAR* text) {
  CopyText(m_text, kTextCapacity, text);
  // While a countdown runs, new text has to be shown together with its line, or the seconds would
  // vanish until the next tick.
  if (m_seconds >= 0) ShowCountdown();
  else ApplyText(m_text);
}

void K7MessageBox::SetIconImage(const char* entry) {
  if (LumSkin* skin = MainSkin()) SetIcon(197, 6, skin, entry);
}

void K7MessageBox::StartProgress(const char* const frames[4]) {
  // Moves the text from 12 down to 40 to make room for the animation, even if there is no skin to
  // animate from.
  SetTextArea(40, 40);
  LumSkin* skin = MainSkin();
  if (skin == nullptr) return;
  SetAnimation(184, 14, skin, 150, 4, frames[0], frames[1], frames[2], frames[3]);
}

void K7MessageBox::StartProgressRed() {
  StartProgress(kRedFrames);
}

void K7MessageBox::StartProgressGreen() {
  StartProgress(kGreenFrames);
}

void K7MessageBox::StopProgress() {
  // Puts back the top and height that the constructor chose.
  SetTextArea(12, 80);
  StopAnimation();
}

void K7MessageBox::ShowCountdown() {
  WCHAR line[kTextCapacity];
  swprintf(line, kTextCapacity,
           m_acceptMode ? u" \n Will  be  accepted  in  %d  seconds." : u" \n Autostart  in  %d  seconds.", m_seconds);
  WCHAR all[kTextCapacity];
  // Starts from m_text and not from m_shown; otherwise each tick would add one more line.
  CopyText(all, kTextCapacity, m_text);
  size_t used = wcslen(all);
  // At most capacity - 1 characters are used so far, so there is room for the terminator at least.
  // After a long text the countdown line is cut, not the text.
  CopyText(all + used, kTextCapacity - used, line);
  ApplyText(all);
}

void K7MessageBox::StartCountdown(int milliseconds, int acceptMode) {
  m_acceptMode = acceptMode;
  // Whole seconds only: 15999 gives 15, and less than 1000 gives 0, which closes the box at the
  // first tick.
  m_seconds = milliseconds / 1000;
  ShowCountdown();
  Lum::SetElementTimer(this, kCountdownTimer, 1000);
}

void K7MessageBox::OnOpened() {
  // A second open message must not add the buttons again.
  if (m_opened) return;
  m_opened = true;
  // There is no text component if no text was set before opening.
  if (auto* text = static_cast<AppText*>(GetComponent(kTextId))) {
    text->SetFont(Font("SmallAvatar"));
    RECT rect{m_textArea.left, m_textArea.top, m_textArea.left + m_textArea.width,
              m_textArea.top + m_textArea.height};
    text->SetRect(&rect);
    text->SetAlignment(kCentred);
  }
  LumSkin* skin = MainSkin();
  const ButtonSet& set = SetOf(GetStyle());
  // Without a skin the loop does not run and the box has no buttons.
  for (int i = 0; skin != nullptr && i < set.count; ++i) {
    const ButtonDef& def = set.buttons[i];
    int w = 0;
    int h = 0;
    skin->GetImageBits("wndMessageBoxButton", &w, &h);
    auto* button = new AppButton(def.id, def.left, kButtonY, w, h, this);
    button->SetNormalImage(skin->GetImage("wndMessageBoxButton"));
    button->SetPressedImage(skin->GetImage("wndMessageBoxButtonPushed"));
    button->SetNormalFont(Font("MessageBoxButton"));
    button->SetPressedFont(Font("MessageBoxButtonPushed"));
    COLORREF key = 0xFFFFFFFF;
    skin->GetColor("wndMessageBoxButton", &key);
    button->SetTransparentColor(key);
    button->SetTextFormat(kCentred);
    button->SetText(def.caption);
    // The click goes to this class first, so that the sound plays before the base class acts on
    // the button.
    button->SetHandler(this, &K7MessageBox::OnButtonClicked);
    AddComponent(kButtonLayer, button);
  }
  if (K7App* app = K7App::GetApp()) app->GetSound()->PlayCue(K7SoundCue::BoxOpen);
  StartAnimation();
}

int K7MessageBox::OnButtonClicked(void* box, LumApp* app, LumComponent* button, int code) {
  if (K7App* k7 = K7App::GetApp()) k7->GetSound()->PlayCue(K7SoundCue::Click);
  return AppMessageBox::OnButtonNotify(box, app, button, code);
}

int K7MessageBox::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  switch (msg) {
    case WM_LUM_OPEN:
      OnOpened();
      break;
    case WM_LUM_TIMER:
      // Ticks of other timers go on to the base class.
      if (wparam != static_cast<WPARAM>(kCountdownTimer)) break;
      *handled = 1;
      if (m_seconds > 0) {
        --m_seconds;
        ShowCountdown();
        // The redraw starts at the parent, or one level higher if there is one, so that what lies
        // behind the box is painted again with it.
        LumElement* owner = GetParent();
        if (owner != nullptr && owner->GetParent() != nullptr) owner = owner->GetParent();
        Lum::LumPainter* painter = app != nullptr ? app->GetPainter() : nullptr;
        if (owner != nullptr && painter != nullptr) {
          Lum::LumClipScope clip(painter, nullptr);
          owner->Draw(painter);
        }
        // Tested after the decrement, so it is true on one tick only, the one from 16 to 15.
        if (m_seconds == 15 && m_acceptMode) {
          if (K7App* k7 = K7App::GetApp()) k7->ShowNotification(u"15 seconds remaining to respond doubling request.");
        }
      } else if (m_seconds == 0) {
        // Set before closing, so that a late tick matches neither branch. From 20 seconds, 20
        // ticks lead down to 0 and the 21st arrives here.
        m_seconds = -1;
        Lum::KillElementTimer(this, kCountdownTimer);
        if (m_acceptMode) {
          if (K7App* k7 = K7App::GetApp()) k7->ShowNotification(u"Opponent's doubling request was accepted.");
        }
        // Expiry answers IDYES whatever buttons the box shows, so a caller that starts a countdown
        // has to expect that result.
        EndModal(IDYES, true);
      }
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      // Presses and releases are both passed on, so that a soft key can hold its button down and
      // let it go.
      int pressed = msg == WM_KEYDOWN ? 1 : 0;
      switch (wparam) {
        case VK_F1: OnSoftKeyLeft(app, pressed); break;
        case VK_F2: OnSoftKeyRight(app, pressed); break;
        case VK_F3:
          if (pressed) {
            HWND phone = FindWindowW(nullptr, u"Phone");
            // Without a window titled "Phone" the current foreground window is set again, which
            // changes nothing.
            SetForegroundWindow(phone != nullptr ? phone : GetForegroundWindow());
            if (app != nullptr) app->Suspend(true);
            *handled = 1;
          }
          break;
        case VK_F4:
        case VK_F18:
          if (pressed) {
            if (app != nullptr) app->Suspend(true);
            *handled = 1;
          }
          break;
        case VK_F6: OnVolumeUp(app, pressed); break;
        case VK_F7: OnVolumeDown(app, pressed); break;
        default: break;
      }
      // Keys are passed to the base class as well, with the handled flag already set for those
      // finished here.
      break;
    }
    default:
      break;
  }
  return AppMessageBox::OnMessage(app, msg, wparam, lparam, handled);
}

// Returns 0 if the style has no button for the key. With the OK-only style the left key presses
// IDOK, and the right key has id 0 and does nothing.
int K7MessageBox::PressButton(int id, int pressed) {
  if (id == 0) return 0;
  if (K7App* app = K7App::GetApp()) app->PressComponent(GetComponent(id), pressed != 0);
  return 1;
}

int K7MessageBox::OnSoftKeyLeft(LumApp*, int pressed) {
  return PressButton(SetOf(GetStyle()).leftSoftKey, pressed);
}

int K7MessageBox::OnSoftKeyRight(LumApp*, int pressed) {
  return PressButton(SetOf(GetStyle()).rightSoftKey, pressed);
}

int K7MessageBox::OnVolumeUp(LumApp*, int pressed) {
  if (!pressed) return 0;
  // 10922 is a sixth of the 16-bit volume range 0 to 65535, so about six presses lead from silence
  // to full. Releases are ignored above, or each press would count twice.
  Lum::Wave::LuVolume::Increase(10922);
  sndPlaySound(u"Empty", SND_ASYNC | SND_NOSTOP);
  return 1;
}

int K7MessageBox::OnVolumeDown(LumApp*, int pressed) {
  if (!pressed) return 0;
  Lum::Wave::LuVolume::Decrease(10922);
  // SND_ASYNC returns without waiting, and SND_NOSTOP leaves a sound that is already playing
  // alone.
  sndPlaySound(u"Empty", SND_ASYNC | SND_NOSTOP);
  return 1;
}

int K7MessageBox::OnKeyWindows(LumApp* app, int pressed) {
  // Acts on the release, unlike the volume keys, which act on the press.
  if (pressed) return 0;
  if (app != nullptr) app->Suspend(true);
  return 1;
}
