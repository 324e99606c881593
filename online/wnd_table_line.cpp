// WndTableLine: the row's children, the seat display and the JOIN notifications.
#include "online/wnd_table_line.h"

#include "app/k7_options.h"
#include "app/shell_ui.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_text.h"
#include "platform/gdi.h"
#include "platform/wide_format.h"

#include <cwctype>

namespace {

// Shows one table record as a lobby row and reports clicks on its seats. The constructor creates
// the children once, at skin positions made relative to the row's background, and keeps pointers
// to those that change. SetTable then only switches texts, images and visibility, so the same row
// can be given another table later. For each seat either JOIN is visible or the name with its
// badge. A click leaves the row as a notification code that tells the seat; the record stored by
// SetTable tells the table.
constexpr UINT kCentred = DT_CENTER | DT_VCENTER;  // bitmap text knows no single-line centring

// The place of a skin entry relative to the row background "wndJoinBlank".
POINT Offset(const char* entry) {
  LumSkin* skin = ShellUi::MainSkin();
  const POINT at = ShellUi::Position(skin, entry);
  const POINT base = ShellUi::Position(skin, "wndJoinBlank");
  // An entry at (30, 50) with the background at (10, 40) gives (20, 10), a place inside the row.
  return POINT{at.x - base.x, at.y - base.y};
}

}  // namespace

WndTableLine::WndTableLine(int id, const RECT& rect, LumElement* parent) : LumComponentGroup(id, &rect, nullptr, parent) {
  LumSkin* skin = ShellUi::MainSkin();
  const SIZE blank = ShellUi::ImageSize(skin, "wndJoinBlank");
  auto* background = new AppImage(IDC_BACKGROUND, 0, 0, blank.cx, blank.cy, ShellUi::Image(skin, "wndJoinBlank"), this);
  background->SetTransparentColor(ShellUi::Colour(skin, "wndJoinBlank"));
  AddComponent(1, background);

  const char* joins[2][3] = {{"wndJoinJoin1", "wndJoinJoin1Pushed", "wndJoinJoin1Disabled"},
                             {"wndJoinJoin2", "wndJoinJoin2Pushed", "wndJoinJoin2Disabled"}};
  // These entries fix the place and size of each seat's badge. ShowSeat later changes only the
  // image, so the box stays the same for every rating.
  const char* badges[2] = {"wndJoinRatings1", "wndJoinRatings2"};
  for (int seat = 0; seat < 2; ++seat) {
    const POINT at = Offset(joins[seat][0]);
    const SIZE size = ShellUi::ImageSize(skin, joins[seat][0]);
    auto* join = new AppButton(seat == 0 ? IDC_JOIN1 : IDC_JOIN2, at.x, at.y, size.cx, size.cy, this);
    join->SetNormalImage(ShellUi::Image(skin, joins[seat][0]));
    join->SetPressedImage(ShellUi::Image(skin, joins[seat][1]));
    join->SetDisabledImage(ShellUi::Image(skin, joins[seat][2]));
    join->SetTransparentColor(ShellUi::Colour(skin, joins[seat][0]));
    join->SetNormalFont(ShellUi::Font("Join"));
    join->SetPressedFont(ShellUi::Font("Join_HL"));
    join->SetDisabledFont(ShellUi::Font("Join_Dis"));
    join->SetTextFormat(kCentred);
    join->SetText(u"JOIN");
    join->SetHandler(this, &ShellUi::Handler<WndTableLine, &WndTableLine::OnJoinClicked>);
    AddComponent(2, join);
    m_join[seat] = join;

    // The first name sits 2 pixels right of and below its button, the second 2 below, both 2 lower.
    auto* name = new AppText(seat == 0 ? IDC_NAME1 : IDC_NAME2, at.x + (seat == 0 ? 2 : 0), at.y + 2,
                             size.cx - (seat == 0 ? 0 : 2), size.cy - 2, this);
    name->SetFont(ShellUi::Font("MessageBoxButton"));
    name->SetAlignment(kCentred);
    AddComponent(3, name);
    m_name[seat] = name;

    const POINT badgeAt = Offset(badges[seat]);
    const SIZE badgeSize = ShellUi::ImageSize(skin, badges[seat]);
    auto* badge = new AppImage(seat == 0 ? IDC_BADGE1 : IDC_BADGE2, badgeAt.x, badgeAt.y, badgeSize.cx, badgeSize.cy,
                               ShellUi::Image(skin, badges[seat]), this);
    badge->SetTransparentColor(ShellUi::Colour(skin, badges[seat]));
    AddComponent(4, badge);
    m_badge[seat] = badge;
  }
  // Two lines of 11 pixels over the full width: the table text covers y 25 to 35 and the timer
  // text 36 to 46, so they touch without overlapping.
  m_tableText = new AppText(IDC_TABLE_TEXT, 0, 25, blank.cx, 11, this);
  m_tableText->SetFont(ShellUi::Font("JoinBox"));
  m_tableText->SetAlignment(kCentred);
  AddComponent(6, m_tableText);
  m_timerText = new AppText(IDC_TIMER_TEXT, 0, 36, blank.cx, 11, this);
  m_timerText->SetFont(ShellUi::Font("JoinBox"));
  m_timerText->SetAlignment(kCentred);
  AddComponent(7, m_timerText);
}

WndTableLine::~WndTableLine() = default;

// The limits are tested from the top and the first match wins, so their order matters. A rating of
// 1501 gets the fourth badge, 1500 the fifth, and 0 or less the sixth.
const char* WndTableLine::BadgeFor(int rating) {
  if (rating >= 1800) return "wndJoinRatings1";
  if (rating >= 1700) return "wndJoinRatings2";
  if (rating >= 1600) return "wndJoinRatings3";
  if (rating >= 1501) return "wndJoinRatings4";
  if (rating >= 1) return "wndJoinRatings5";
  return "wndJoinRatings6";
}

// The markers are looked for before the cut to five characters, because "GUEST_" has six and would
// no longer be found. The search is case-sensitive and matches anywhere in the first 99
// characters. "GUEST_123" becomes "GUEST", "BOT_7" becomes "BOT" and "player42" becomes "PLAYE".
std::u16string WndTableLine::ShownName(const std::u16string& name) {
  std::u16string shown = name.substr(0, 99);
  if (shown.find(u"GUEST_") != std::u16string::npos) shown = u"Guest";
  if (shown.find(u"BOT_") != std::u16string::npos) shown = u"Bot";
  if (shown.size() > 5) shown.resize(5);
  for (char16_t& c : shown) c = static_cast<char16_t>(std::towupper(c));
  return shown;
}

// Sets *affordable to 1 but does not clear it, so the calls for both seats combine as an "or". The
// caller must start it at 0 and may not pass null.
void WndTableLine::ShowSeat(int seat, const TableRecord& record, double balance, unsigned char* affordable) {
  // A seat missing from the record's list counts as free, so a record with no seats shows two JOIN
  // buttons.
  const bool free = seat >= static_cast<int>(record.seats.size()) || record.seats[seat].free;
  if (free) {
    m_join[seat]->SetVisible(true);
    // A free seat the player cannot pay for keeps its JOIN visible but disabled. A balance equal
    // to the stake is enough.
    m_join[seat]->SetDisabled(balance < record.stake);
    m_name[seat]->SetVisible(false);
    m_badge[seat]->SetVisible(false);
    if (balance >= record.stake) *affordable = 1;
    return;
  }
  m_join[seat]->SetDisabled(true);
  m_join[seat]->SetVisible(false);
  m_name[seat]->SetText(ShownName(record.seats[seat].name).c_str());
  m_name[seat]->SetVisible(true);
  m_badge[seat]->SetImage(ShellUi::Image(ShellUi::MainSkin(), BadgeFor(seat == 0 ? record.rating1 : record.rating2)));
  m_badge[seat]->SetVisible(true);
}

int WndTableLine::SetTable(const TableRecord& record, unsigned char* affordable) {
  // ShowSeat writes to this local, so the caller's pointer may be null and is written only once,
  // at the end.
  unsigned char out = 0;
  m_table = record;
  K7Options* options = ShellUi::Options();
  // Without options the balance counts as 0, which disables JOIN at any table with a stake above
  // 0.
  const double balance = options != nullptr ? options->GetBalance() : 0.0;
  for (int seat = 0; seat < 2; ++seat) ShowSeat(seat, record, balance, &out);
  // Every game type other than 1 is shown as a match with its points.
  const std::u16string table = record.gameType == 1
                                   ? bg::FormatWide(u"Table ID - %d        Single", record.tableId)
                                   : bg::FormatWide(u"Table ID - %d        Match - %d", record.tableId, record.matchPoints);
  m_tableText->SetText(table.c_str());
  m_tableText->SetVisible(true);
  // "Fast" is the start value and stays for every kind other than 1, 2 and 3. Each variant is a
  // format string and must keep exactly one %d, for the stake.
  const char16_t* timer = u"Timer - Fast        Stake - %d";
  if (record.timerKind == 1) timer = u"Timer - Off        Stake - %d";
  if (record.timerKind == 2) timer = u"Timer - Slow        Stake - %d";
  if (record.timerKind == 3) timer = u"Timer - Normal        Stake - %d";
  m_timerText->SetText(bg::FormatWide(timer, record.stake).c_str());
  m_timerText->SetVisible(true);
  if (affordable != nullptr) *affordable = out;
  return 1;
}

// Both JOIN buttons share this handler, and the button's id selects the code. The result filled
// through Notify is not used.
int WndTableLine::OnJoinClicked(LumApp* app, LumComponent* button, int code) {
  (void)app;
  (void)code;
  ShellUi::PlayClick();
  if (button == nullptr) return 1;
  if (button->GetId() == IDC_JOIN1) { int result = 0; Notify(kJoinFirstSeat, &result); }
  if (button->GetId() == IDC_JOIN2) { int result = 0; Notify(kJoinSecondSeat, &result); }
  return 1;
}
