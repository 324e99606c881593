// WndScoreboard: the statistics rows, the rating line and CLEAR.
#include "app/wnd_scoreboard.h"

#include "app/k7_app.h"
#include "app/shell_ui.h"
#include "framework/app_button.h"
#include "framework/app_text.h"
#include "framework/lum_messages.h"
#include "platform/wide_format.h"

namespace {

using Getter = int (K7Options::*)();
using ConstGetter = int (K7Options::*)() const;

// One row: its label, and the getters of its YOU and OPP values.
struct Row {
  int y;
  // Labels alternate between layers 6 and 7, while the values of every row share layer 8.
  int labelId, labelLayer;
  const WCHAR* label;
  int you;  // value ids: YOU = you, OPP = you + 2
};

// Ids run on by six from row to row: label 16, YOU 18, OPP 20, then label 22. The first three rows
// abut, since 116 + 23 = 139 and 139 + 23 = 162; they end at 185, and the device rows start 9
// pixels lower at 194. Every value id built from this table needs a case in ValueOf.
constexpr Row kRows[] = {
    {116, 16, 6, u"ONLINE GAMES WON", 18},   {139, 22, 7, u"ONLINE MATCHES WON", 24},
    {162, 28, 6, u"TOTAL ONLINE GAMES", 30}, {194, 34, 7, u"DEVICE GAMES WON", 36},
    {217, 40, 6, u"DEVICE MATCHES WON", 42}, {240, 46, 7, u"TOTAL DEVICE GAMES", 48},
};

// The value shown by a value id, from the options.
int ValueOf(K7Options& o, int id) {
  switch (id) {
    case 18: return o.GetOnlineGameWins();
    case 20: return o.GetOnlineGameLosses();
    case 24: return o.GetOnlineMatchWins();
    case 26: return o.GetOnlineMatchLosses();
    // Both columns of a TOTAL row show the same counter, as a game played counts for both sides.
    case 30:
    case 32: return o.GetOnlineGamesPlayed();
    case 36: return o.GetDeviceGameWins();
    case 38: return o.GetDeviceGameLosses();
    case 42: return o.GetDeviceMatchWins();
    case 44: return o.GetDeviceMatchLosses();
    case 48:
    case 50: return o.GetDeviceGamesPlayed();
  }
  // An id without a case reads as 0, so its control shows "0" and has no part in enabling CLEAR.
  return 0;
}

std::u16string Decimal(int value) {
  // The longest int, -2147483648, takes 11 characters and a terminator, so 16 are enough.
  WCHAR text[16];
  swprintf(text, 16, u"%d", value);
  return text;
}

}  // namespace

// Lays out the page with the rating and all values still empty. They are filled by ShowStats when
// WM_LUM_SHOWN arrives, so the texts can't be read as statistics before that.
WndScoreboard::WndScoreboard(LumElement* owner) : WndCompositor(1, 0, 0, 240, 320, owner) {
  ShellUi::AddImage(this, 1, 1, ShellUi::BackgroundSkin(), "wndBackgroundAll", 0, 0);
  ShellUi::AddImage(this, 2, 2, ShellUi::MainSkin(), "wndBackgroundTitle", 0, 0);
  ShellUi::AddText(this, 5, 3, 0, 0, 240, 28, "Title", 5, u"SCOREBOARD");

  LuSurface* image = ShellUi::Image(ShellUi::MainSkin(), "wndMainMenuButton");
  m_clear = ShellUi::AddMenuButton(this, 6, IDC_CLEAR, 13, 293, 80, 20, u"CLEAR");
  // Only CLEAR gets a disabled picture and font, because ShowStats turns it off when there is
  // nothing to clear; BACK stays enabled.
  m_clear->SetDisabledImage(image);
  m_clear->SetDisabledFont(ShellUi::Font("MM_Dis"));
  m_clear->SetHandler(this, &ShellUi::Handler<WndScoreboard, &WndScoreboard::OnClearClicked>);
  m_back = ShellUi::AddMenuButton(this, 6, IDC_BACK, 147, 293, 80, 20, u"BACK");
  m_back->SetTextFormat(2);
  m_back->SetHandler(this, &ShellUi::Handler<WndScoreboard, &WndScoreboard::OnBackClicked>);

  m_rating = ShellUi::AddText(this, 4, IDC_RATING, 10, 50, 220, 12, "Warning", 5, u"");
  ShellUi::AddText(this, 5, 12, 160, 83, 40, 23, "Button", 5, u"YOU");
  ShellUi::AddText(this, 6, 14, 200, 83, 40, 23, "Button", 5, u"OPP");
  for (const Row& row : kRows) {
    ShellUi::AddText(this, row.labelLayer, row.labelId, 10, row.y, 150, 23, "Button", 4, row.label);
    // The value controls are not kept in members. ShowStats and GetValueText find them again by
    // these ids.
    ShellUi::AddText(this, 8, row.you, 160, row.y, 40, 23, "Warning", 5, u"");
    ShellUi::AddText(this, 8, row.you + 2, 200, row.y, 40, 23, "Warning", 5, u"");
  }
  if (K7App* app = ShellUi::App()) app->Trace(0, u"Entered Scoreboard screen");
}

WndScoreboard::~WndScoreboard() = default;

void WndScoreboard::ShowStats() {
  // Without options the texts and CLEAR's state stay as they were.
  K7Options* options = ShellUi::Options();
  if (options == nullptr) return;
  // The fixed text is 30 characters and a non-negative int has at most 10 digits, so the line fits
  // with its terminator.
  WCHAR line[64];
  // A rating of 0 is printed as a number; the sign alone selects the "###" form.
  if (options->GetRating() < 0)
    swprintf(line, 64, u"YOUR CURRENT ONLINE RATING    ###");
  else
    swprintf(line, 64, u"YOUR CURRENT ONLINE RATING    %d", options->GetRating());
  m_rating->SetText(line);
  // The rating is left out of this test because CLEAR does not reset it: with a rating of 1500 and
  // ten zero counters CLEAR is disabled.
  bool any = false;
  for (const Row& row : kRows) {
    for (int id : {row.you, row.you + 2}) {
      const int value = ValueOf(*options, id);
      // Compared with zero rather than tested for being positive, so a stored -3 also keeps CLEAR
      // enabled.
      any = any || value != 0;
      // The unchecked cast relies on the constructor having added an AppText for both value ids of
      // each row.
      static_cast<AppText*>(GetComponent(id))->SetText(Decimal(value).c_str());
    }
  }
  // The two TOTAL rows repeat one counter; every one of the ten is among the values shown.
  m_clear->SetDisabled(!any);
}

const std::u16string& WndScoreboard::GetValueText(int id) const {
  // Static, because the method returns a reference that must outlive the call.
  static const std::u16string kNone;
  // The cast yields null both for an unknown id and for a control that is not a text, such as a
  // button.
  auto* text = dynamic_cast<AppText*>(GetComponent(id));
  return text != nullptr ? text->GetText() : kNone;
}

int WndScoreboard::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  // Runs before the handled test, so the values are refreshed even when the message has already
  // been dealt with.
  if (msg == WM_LUM_SHOWN) ShowStats();
  if (*handled) return 0;
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}

int WndScoreboard::OnClearClicked(LumApp*, LumComponent*, int) {
  K7Options* options = ShellUi::Options();
  if (options == nullptr) return 1;
  options->SetOnlineGameLosses(0);
  options->SetOnlineGameWins(0);
  options->SetOnlineGamesPlayed(0);
  options->SetOnlineMatchWins(0);
  options->SetOnlineMatchLosses(0);
  options->SetDeviceGameLosses(0);
  options->SetDeviceGameWins(0);
  options->SetDeviceGamesPlayed(0);
  options->SetDeviceMatchWins(0);
  options->SetDeviceMatchLosses(0);
  // The setters are followed by one save, so the store receives all ten zeros together.
  options->LoadSave(1);
  // The texts and CLEAR's state must be updated before the redraw, or the old numbers would be
  // painted again.
  ShowStats();
  ShellUi::DrawScreen(this);
  return 1;
}

int WndScoreboard::OnBackClicked(LumApp*, LumComponent*, int) {
  // The 1 given here is what RunModal returns to the caller.
  EndModal(1, true);
  if (K7App* app = ShellUi::App()) app->Trace(0, u"Left Scoreboard screen");
  return 1;
}

// Passes on both the press and the release, so the key acts like a pen held on CLEAR.
int WndScoreboard::OnSoftKeyLeft(LumApp*, int pressed) {
  ShellUi::Press(m_clear, pressed);
  return 1;
}

int WndScoreboard::OnSoftKeyRight(LumApp*, int pressed) {
  ShellUi::Press(m_back, pressed);
  return 1;
}

// Reports the key as handled without closing the page; leaving takes BACK or the right soft key.
int WndScoreboard::OnKeyEscape(LumApp*, int) { return 1; }
