// WndJoin: the lobby's controls, list requests and replies, waits, game start and exits.
#include "online/wnd_join.h"

#include "app/k7_app.h"
#include "app/message_parts.h"
#include "app/shell_ui.h"
#include "controls/app_button_scroll.h"
#include "controls/app_check_box.h"
#include "controls/app_radio_button.h"
#include "controls/app_volume_slider.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_text.h"
#include "framework/lum_app.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "online/club_codes.h"
#include "online/club_layouts.h"
#include "online/k7_net_client.h"
#include "online/online_session.h"
#include "online/wnd_game_online.h"
#include "online/wnd_table_line.h"
#include "platform/gdi.h"
#include "platform/clock.h"
#include "platform/resources.h"
#include "platform/wide_format.h"
#include "transport/list_objects.h"
#include "transport/net_error.h"
#include "transport/net_message.h"

#include <algorithm>

namespace {

using Self = WndJoin;
// Adapts a member function to the handler type that SetHandler expects, chosen at compile time. A
// control is then wired with kHandler<&Self::OnBack> and `this`, and the method receives the app,
// the control that fired and a code.
template <int (Self::*Method)(LumApp*, LumComponent*, int)>
constexpr auto kHandler = &ShellUi::Handler<Self, Method>;

constexpr int kBoxId = 13;
constexpr UINT kCentred = DT_CENTER | DT_VCENTER;  // bitmap text knows no single-line centring
// Each panel is shown and hidden as a group of four layers. The first layer of a group (13 for the
// filter, 17 for create) also stands for the whole panel when the other panel decides whether the
// shared background may go.
constexpr int kFilterLayers[4] = {13, 14, 15, 16};
constexpr int kCreateLayers[4] = {17, 18, 19, 20};
// These pauses hold a success text on screen before the wait box closes. They are spent in Sleep,
// so the thread that handles the reply is blocked for that time.
constexpr DWORD kCreatedPauseMs = 500;
constexpr DWORD kJoinedPauseMs = 1000;

// The numbers are string table ids passed to LoadText, so they must agree with the program's
// resources.
enum StringId : int {
  IDS_PLEASE_WAIT = 7,
  IDS_ELSEWHERE = 10,
  IDS_CONNECTION_LOST = 13,
  IDS_TABLE_GONE = 21,
  IDS_NO_TABLE = 24,
  IDS_CREATE_REFUSED = 26,
  IDS_JOINED_WAIT = 43,
};

// The buffer starts zeroed, so an id that is not in the resources gives an empty string. The 100
// passed to LoadStringW includes the terminator, so at most 99 characters arrive and longer texts
// are cut. kTextCapacity must therefore not drop below 100.
std::u16string LoadText(int id) {
  WCHAR buffer[K7MessageBox::kTextCapacity] = {};
  LoadStringW(Lum::GetAppInstance(), static_cast<UINT>(id), buffer, 100);
  return buffer;
}

std::string Number(int value) {
  return std::to_string(value);
}

// Widens one char at a time without decoding, which is right for ASCII. The callers here pass
// digits from Number; text with other characters would need a real conversion.
std::u16string Wide(std::string_view text) {
  return std::u16string(text.begin(), text.end());
}

// A null `disabled` falls back to the normal image, so the control looks the same when disabled.
// The transparent colour comes from the normal entry alone, so the pressed and disabled images
// have to use that same key colour.
void SetImages(AppButton* button, LumSkin* skin, const char* normal, const char* pressed, const char* disabled) {
  button->SetNormalImage(ShellUi::Image(skin, normal));
  button->SetPressedImage(ShellUi::Image(skin, pressed));
  button->SetDisabledImage(ShellUi::Image(skin, disabled != nullptr ? disabled : normal));
  button->SetTransparentColor(ShellUi::Colour(skin, normal));
}

// The skin entry of the normal image decides both where the control sits and how big it is. The
// control is created with the screen as its parent and added to the given layer, but gets no
// handler here, so the caller must set one.
template <class T>
T* AddFromSkin(WndJoin* screen, int layer, int id, const char* normal, const char* pressed, const char* disabled) {
  LumSkin* skin = ShellUi::MainSkin();
  const POINT at = ShellUi::Position(skin, normal);
  const SIZE size = ShellUi::ImageSize(skin, normal);
  auto* control = new T(id, at.x, at.y, size.cx, size.cy, screen);
  SetImages(control, skin, normal, pressed, disabled);
  screen->AddComponent(layer, control);
  return control;
}

// AddFromSkin plus the small panel font for both states. A null caption leaves the text untouched,
// which suits the arrow buttons that are images only. Callers attach the panel's command handler
// to the returned control with SetHandler.
template <class T>
T* AddPanelControl(WndJoin* screen, int layer, int id, const char* normal, const char* pressed, const WCHAR* caption,
                   int (WndJoin::*handler)(LumApp*, LumComponent*, int)) {
  T* control = AddFromSkin<T>(screen, layer, id, normal, pressed, nullptr);
  control->SetNormalFont(ShellUi::Font("SmallAvatar"));
  control->SetPressedFont(ShellUi::Font("SmallAvatar"));
  control->SetTextFormat(kCentred);
  if (caption != nullptr) control->SetText(caption);
  (void)handler;
  return control;
}

// Places a skin image at the position its own entry names. The null check lets a failed AddImage
// pass through as a null result.
AppImage* AddLabel(WndJoin* screen, int layer, int id, const char* entry) {
  LumSkin* skin = ShellUi::MainSkin();
  const POINT at = ShellUi::Position(skin, entry);
  AppImage* image = ShellUi::AddImage(screen, layer, id, skin, entry, at.x, at.y);
  if (image != nullptr) image->SetTransparentColor(ShellUi::Colour(skin, entry));
  return image;
}

}  // namespace

// The screen is fixed at 240 by 320. Construction creates the controls but asks for no tables; the
// first request goes out when WM_LUM_SHOWN arrives.
WndJoin::WndJoin() : WndCompositor(4, 0, 0, 240, 320, nullptr) {
  Build();
}

// The client's pointer to this object is dropped first, so that no reply or error can be delivered
// to a lobby that is half destroyed.
WndJoin::~WndJoin() {
  OnlineSession::ForgetListener(this);
  m_waitBox.reset();
}

// Creates all the lobby's controls once, both panels included. Later code shows, hides, relabels
// or repaints them and creates no more. The table rows and arrows start hidden because no list has
// arrived yet.
void WndJoin::Build() {
  LumSkin* skin = ShellUi::MainSkin();
  ShellUi::AddImage(this, 1, IDC_BACKGROUND, ShellUi::BackgroundSkin(), "wndBackgroundAll", 0, 0);
  if (AppImage* title = ShellUi::AddImage(this, 2, IDC_TITLE_IMAGE, skin, "wndBackgroundTitle", 0, 0)) {
    title->SetTransparentColor(ShellUi::Colour(skin, "wndBackgroundTitle"));
  }
  ShellUi::AddText(this, 5, IDC_TITLE, 0, 0, 240, 28, "Title", kCentred, u"JOIN TABLE");

  m_playNow = ShellUi::AddMenuButton(this, 3, IDC_PLAY_NOW, 13, 293, 120, 20, u"PLAY NOW");
  m_playNow->SetDisabledImage(ShellUi::Image(skin, "wndMainMenuButton"));
  m_playNow->SetDisabledFont(ShellUi::Font("MM_Dis"));
  // There is no table to play at yet. ShowTablePage enables the button once a shown row reports an
  // affordable table.
  m_playNow->SetDisabled(true);
  m_playNow->SetHandler(this, kHandler<&Self::OnPlayNow>);

  m_online = ShellUi::AddText(this, 4, IDC_ONLINE, 24, 45, 192, 15, "Warning", kCentred, u" ");

  const POINT blankAt = ShellUi::Position(skin, "wndJoinBlank");
  const SIZE blank = ShellUi::ImageSize(skin, "wndJoinBlank");
  for (int i = 0; i < kRows; ++i) {
    // Rows are spaced by the height of the blank image plus 10 pixels, and the rectangle's right
    // and bottom are inclusive. With a blank 40 high at top 70, for example, the first row covers
    // 70 to 109 and the second starts at 120.
    const int top = blankAt.y + i * (blank.cy + 10);
    const RECT rect{blankAt.x, top, blankAt.x + blank.cx - 1, top + blank.cy - 1};
    m_rows[i] = new WndTableLine(IDC_ROW0 + i, rect, nullptr);
    AddComponent(4 + i, m_rows[i]);
    // A row reports which of its seats was chosen through the handler's code argument, and
    // OnJoinSeat reads the table from the row itself.
    m_rows[i]->SetHandler(this, kHandler<&Self::OnJoinSeat>);
    m_rows[i]->SetVisible(false);
  }
  m_scrollUp = AddFromSkin<AppButton>(this, 5, IDC_SCROLL_UP, "wndJoinScrollUp", "wndJoinScrollUpActive",
                                      "wndJoinScrollUpDisabled");
  m_scrollUp->SetHandler(this, kHandler<&Self::OnScrollUpClicked>);
  m_scrollUp->SetVisible(false);
  m_scrollDown = AddFromSkin<AppButton>(this, 5, IDC_SCROLL_DOWN, "wndJoinScrollDown", "wndJoinScrollDownActive",
                                        "wndJoinScrollDownDisabled");
  m_scrollDown->SetHandler(this, kHandler<&Self::OnScrollDownClicked>);
  m_scrollDown->SetVisible(false);

  // The two panel toggles use one image for both the normal and the pressed state. Their open look
  // comes from the click handlers, which swap in the "Active" skin entry with SetImages.
  auto toggle = [&](int layer, int id, const char* entry, const WCHAR* caption, auto handler) {
    auto* box = AddFromSkin<AppCheckBox>(this, layer, id, entry, entry, nullptr);
    box->SetNormalFont(ShellUi::Font("Join"));
    box->SetPressedFont(ShellUi::Font("Join_HL"));
    box->SetTextFormat(kCentred);
    box->SetText(caption);
    box->SetHandler(this, handler);
    return box;
  };
  m_filterToggle = toggle(3, IDC_FILTER, "wndJoinFilter", u"FILTER", kHandler<&Self::OnFilterClicked>);
  m_createToggle = toggle(4, IDC_CREATE, "wndJoinCreate", u"CREATE", kHandler<&Self::OnCreateClicked>);
  auto* refresh = AddFromSkin<AppButton>(this, 3, IDC_REFRESH, "wndJoinRefresh", "wndJoinRefreshActive", nullptr);
  refresh->SetNormalFont(ShellUi::Font("Join"));
  refresh->SetPressedFont(ShellUi::Font("Join_HL"));
  refresh->SetTextFormat(kCentred);
  refresh->SetText(u"REFRESH");
  refresh->SetHandler(this, kHandler<&Self::OnRefreshClicked>);
  AppButton* back = ShellUi::AddMenuButton(this, 2, IDC_BACK, 147, 293, 70, 20, u"BACK");
  back->SetTextFormat(DT_RIGHT);
  back->SetHandler(this, kHandler<&Self::OnBack>);

  const POINT boxAt = ShellUi::Position(skin, "wndJoinBoxTop");
  // One background image serves both panels. It lies on layer 12, outside either panel's group, so
  // the two Show...Layers methods must switch it separately.
  m_panelBackground = ShellUi::AddImage(this, 12, IDC_PANEL_BACKGROUND, skin, "wndJoinBoxTop", boxAt.x, boxAt.y);
  if (m_panelBackground != nullptr) m_panelBackground->SetTransparentColor(ShellUi::Colour(skin, "wndJoinBoxTop"));
  BuildFilterPanel();
  BuildCreatePanel();
  // Both calls are needed to hide the background. The first can leave it shown because layer 17 is
  // still visible; the second then finds layer 13 hidden and takes the background away.
  ShowFilterLayers(false);
  ShowCreateLayers(false);
  ShowOnlineCount();
}

void WndJoin::SetStakeText(AppText* text, int stake) {
  if (text != nullptr) text->SetText(Wide(Number(stake)).c_str());
}

// A stake slider from its skin entries (bar, thumb, level), 0 to `maximum`, step 1.
AppVolumeSlider* WndJoin::AddStakeSlider(int layer, int id, const StakeSliderSkin& names, int maximum, int value,
                                         LumNotifyHandler handler) {
  LumSkin* skin = ShellUi::MainSkin();
  const POINT at = ShellUi::Position(skin, names.bar);
  const SIZE size = ShellUi::ImageSize(skin, names.bar);
  auto* slider = new AppVolumeSlider(id, at.x, at.y, size.cx, size.cy, this);
  slider->SetImages(ShellUi::Image(skin, names.bar), ShellUi::Image(skin, names.thumb));
  slider->SetPressedImages(ShellUi::Image(skin, names.bar), ShellUi::Image(skin, names.thumb));
  slider->SetLevelImage(ShellUi::Image(skin, names.level));
  slider->SetFocusLevelImage(ShellUi::Image(skin, names.level));
  slider->SetTransparentColor(ShellUi::Colour(skin, names.thumb));
  slider->SetMinimum(0);
  slider->SetMaximum(maximum);
  // The limits are set before the value, and the value is clamped to them: 250 with a maximum of
  // 200 becomes 200. `maximum` must not be negative, since std::clamp needs its lower bound to be
  // no greater than the upper.
  slider->SetValue(std::clamp(value, 0, maximum));
  slider->SetStep(1);
  slider->SetMargins(3, 2);
  slider->SetDisabledThumbVisible(false);
  // The handler is attached after the starting value is set, so that value cannot call it. The
  // panel handlers read m_filterSlider or m_createSlider, which are assigned when this method has
  // returned.
  slider->SetHandler(this, handler);
  AddComponent(layer, slider);
  return slider;
}

// The value text directly above a slider, as wide and as high as it.
AppText* WndJoin::AddStakeText(int layer, int id, AppVolumeSlider* slider) {
  const RECT* r = slider->GetRect();
  return ShellUi::AddText(this, layer, id, r->left, r->top - slider->GetHeight(), slider->GetWidth(),
                          slider->GetHeight(), "SmallAvatar", kCentred, u"");
}

// An arrow beside a stake slider moves it as the Left or Right key does (the slider plays the
// click and reports its new value); the arrows repeat every 200 ms while held.
void WndJoin::StepSlider(AppVolumeSlider* slider, bool right) {
  if (slider == nullptr) return;
  int handled = 0;
  const WPARAM key = right ? VK_RIGHT : VK_LEFT;
  slider->SendMessage(WM_KEYDOWN, key, 0, &handled);
  slider->SendMessage(WM_KEYUP, key, 0, &handled);
}

// Fills layers 13 to 16. The controls share one handler, OnFilterPanelCommand, which tells them
// apart by id, so a new control here also needs a case there.
void WndJoin::BuildFilterPanel() {
  auto handler = kHandler<&Self::OnFilterPanelCommand>;
  struct Entry {
    int layer, id;
    const char* normal;
    const char* pressed;
    const WCHAR* caption;
  };
  // The order matches the indices of m_filter: 0 single, 1 match, then 2 to 5 for off, slow,
  // normal and fast. FilterParts and OnFilterPanelCommand rely on the same indices, so a row moved
  // here would show the wrong flag.
  const Entry checks[] = {
      {14, IDC_FILTER_SINGLE, "wndJoinFilterCheckBoxGameSingle", "wndJoinFilterCheckBoxGameSingle_Active", u"SINGLE"},
      {14, IDC_FILTER_MATCH, "wndJoinFilterCheckBoxGameMatch", "wndJoinFilterCheckBoxGameMatch_Active", u"MATCH"},
      {15, IDC_FILTER_OFF, "wndJoinFilterCheckBoxTimerOff", "wndJoinFilterCheckBoxTimerOff_Active", u"OFF"},
      {15, IDC_FILTER_SLOW, "wndJoinFilterCheckBoxTimerSlow", "wndJoinFilterCheckBoxTimerSlow_Active", u"SLOW"},
      {15, IDC_FILTER_NORMAL, "wndJoinFilterCheckBoxTimerNormal", "wndJoinFilterCheckBoxTimerNormal_Active", u"NORMAL"},
      {15, IDC_FILTER_FAST, "wndJoinFilterCheckBoxTimerFast", "wndJoinFilterCheckBoxTimerFast_Active", u"FAST"},
  };
  auto* done = AddPanelControl<AppButton>(this, 13, IDC_FILTER_DONE, "wndJoinFilterDone", "wndJoinFilterDoneActive",
                                          u"DONE", nullptr);
  done->SetHandler(this, handler);
  for (int i = 0; i < 6; ++i) {
    auto* box = AddPanelControl<AppCheckBox>(this, checks[i].layer, checks[i].id, checks[i].normal, checks[i].pressed,
                                             checks[i].caption, nullptr);
    box->SetChecked(m_filter[i] != 0);
    box->SetHandler(this, handler);
  }
  const StakeSliderSkin names{"wndJoinFilterStakeSlider", "wndJoinFilterStakeSliderThumb",
                              "wndJoinFilterStakeSliderNew"};
  m_filterSlider = AddStakeSlider(16, IDC_FILTER_STAKE_SLIDER, names, 200, m_filterStake, handler);
  m_filterStakeText = AddStakeText(16, IDC_FILTER_STAKE_TEXT, m_filterSlider);
  SetStakeText(m_filterStakeText, m_filterStake);
  AddPanelControl<AppButtonScroll>(this, 16, IDC_FILTER_STAKE_LEFT, "wndJoinFilterStakeLeft",
                                   "wndJoinFilterStakeLeftPushed", nullptr, nullptr)
      ->SetHandler(this, handler);
  AddPanelControl<AppButtonScroll>(this, 16, IDC_FILTER_STAKE_RIGHT, "wndJoinFilterStakeRight",
                                   "wndJoinFilterStakeRightPushed", nullptr, nullptr)
      ->SetHandler(this, handler);
  // These label ids appear again as plain numbers in PaintPanel's drawing order. A label whose id
  // is changed here but not there would be painted over by the background when the panel is
  // repainted.
  AddLabel(this, 13, 87, "wndJoinFilterTextSeries");
  AddLabel(this, 13, 88, "wndJoinFilterTextTimer");
  AddLabel(this, 13, 89, "wndJoinFilterTextStake");
}

// Fills layers 17 to 20 from the current create settings and brings the stake within what the
// balance allows. As in the filter panel, one handler serves the controls by id.
void WndJoin::BuildCreatePanel() {
  auto handler = kHandler<&Self::OnCreatePanelCommand>;
  AddPanelControl<AppButton>(this, 17, IDC_CREATE_DONE, "wndJoinCreateDone", "wndJoinCreateDoneActive", u"DONE", nullptr)
      ->SetHandler(this, handler);
  struct Entry {
    int layer, id;
    const char* normal;
    const char* pressed;
    const WCHAR* caption;
    bool checked;
  };
  // The type is 1 for a single game and 2 for a match; the timer runs from 1 for off to 4 for
  // fast. These are the same numbers that the create request sends and the game start receives.
  const Entry radios[] = {
      {18, IDC_CREATE_SINGLE, "wndJoinCreateCheckBoxGameSingle", "wndJoinCreateCheckBoxGameSingle_Active", u"SINGLE",
       m_createType == 1},
      {18, IDC_CREATE_MATCH, "wndJoinCreateCheckBoxGameMatch", "wndJoinCreateCheckBoxGameMatch_Active", u"MATCH",
       m_createType == 2},
      {19, IDC_CREATE_OFF, "wndJoinCreateCheckBoxTimerOff", "wndJoinCreateCheckBoxTimerOff_Active", u"OFF",
       m_createTimer == 1},
      {19, IDC_CREATE_SLOW, "wndJoinCreateCheckBoxTimerSlow", "wndJoinCreateCheckBoxTimerSlow_Active", u"SLOW",
       m_createTimer == 2},
      {19, IDC_CREATE_NORMAL, "wndJoinCreateCheckBoxTimerNormal", "wndJoinCreateCheckBoxTimerNormal_Active", u"NORMAL",
       m_createTimer == 3},
      {19, IDC_CREATE_FAST, "wndJoinCreateCheckBoxTimerFast", "wndJoinCreateCheckBoxTimerFast_Active", u"FAST",
       m_createTimer == 4},
  };
  for (const Entry& entry : radios) {
    auto* radio = AddPanelControl<AppRadioButton>(this, entry.layer, entry.id, entry.normal, entry.pressed,
                                                  entry.caption, nullptr);
    radio->SetChecked(entry.checked);
    radio->SetHandler(this, handler);
  }
  m_pointsDown = AddPanelControl<AppButtonScroll>(this, 18, IDC_CREATE_POINTS_DOWN, "wndJoinCreateCheckBoxGameMatch_Left",
                                                  "wndJoinCreateCheckBoxGameMatch_LeftPushed", nullptr, nullptr);
  m_pointsDown->SetHandler(this, handler);
  m_pointsUp = AddPanelControl<AppButtonScroll>(this, 18, IDC_CREATE_POINTS_UP, "wndJoinCreateCheckBoxGameMatch_Right",
                                                "wndJoinCreateCheckBoxGameMatch_RightPushed", nullptr, nullptr);
  m_pointsUp->SetHandler(this, handler);
  // The points text fills the gap between the two arrows, so both arrows must exist first. With a
  // left arrow at x 100 that is 12 wide and a right arrow at 140, the gap runs from 112 to 139
  // inclusive, which gives a width of 28.
  const RECT between{m_pointsDown->GetRect()->left + m_pointsDown->GetWidth(), m_pointsDown->GetRect()->top,
                     m_pointsUp->GetRect()->left - 1, m_pointsUp->GetRect()->top + m_pointsUp->GetHeight() - 1};
  m_pointsText = ShellUi::AddText(this, 18, IDC_CREATE_POINTS_TEXT, between.left, between.top,
                                  between.right - between.left + 1, between.bottom - between.top + 1, "SmallAvatar",
                                  kCentred, u"");
  // Called after the text and both arrows exist, so that one call sets the number and disables the
  // arrow at a limit.
  SetPoints(m_createPoints);
  // Points have a meaning in a match alone, so their controls are hidden for a single game.
  // OnCreatePanelCommand repeats this when the type changes.
  const bool match = m_createType == 2;
  m_pointsDown->SetVisible(match);
  m_pointsUp->SetVisible(match);
  m_pointsText->SetVisible(match);

  // The maximum is the balance when that is below 200, fixed for the lobby's life.
  if (K7Options* options = ShellUi::Options()) m_createStakeMaximum = std::clamp(options->GetBalance(), 0, 200);
  // The stake is lowered before the slider and the text are made from it, so both show the amount
  // that would be sent.
  m_createStake = std::clamp(m_createStake, 0, m_createStakeMaximum);
  const StakeSliderSkin names{"wndJoinCreateStakeSlider", "wndJoinCreateStakeSliderThumb",
                              "wndJoinCreateStakeSliderNew"};
  m_createSlider = AddStakeSlider(20, IDC_CREATE_STAKE_SLIDER, names, m_createStakeMaximum, m_createStake, handler);
  m_createStakeText = AddStakeText(20, IDC_CREATE_STAKE_TEXT, m_createSlider);
  SetStakeText(m_createStakeText, m_createStake);
  AddPanelControl<AppButtonScroll>(this, 20, IDC_CREATE_STAKE_LEFT, "wndJoinCreateStakeLeft",
                                   "wndJoinCreateStakeLeftPushed", nullptr, nullptr)
      ->SetHandler(this, handler);
  AddPanelControl<AppButtonScroll>(this, 20, IDC_CREATE_STAKE_RIGHT, "wndJoinCreateStakeRight",
                                   "wndJoinCreateStakeRightPushed", nullptr, nullptr)
      ->SetHandler(this, handler);
  AddLabel(this, 17, 104, "wndJoinCreateTextSeries");
  AddLabel(this, 17, 105, "wndJoinCreateTextTimer");
  AddLabel(this, 17, 106, "wndJoinCreateTextStake");
}

// Keeps the match length between 2 and 99 and matches the arrows to it. At 2 the down arrow is
// disabled, at 99 the up arrow; SetPoints(1) stores 2.
void WndJoin::SetPoints(int points) {
  m_createPoints = std::clamp(points, 2, 99);
  if (m_pointsText != nullptr) m_pointsText->SetText(Wide(Number(m_createPoints)).c_str());
  if (m_pointsDown != nullptr) m_pointsDown->SetDisabled(m_createPoints < 3);
  if (m_pointsUp != nullptr) m_pointsUp->SetDisabled(m_createPoints > 98);
}

// ---- Showing, list and page ----------------------------------------------------------------------

int WndJoin::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  // After Leave the object still exists until its deferred deletion. Messages that arrive in that
  // time are swallowed here, so they do not reach controls or start another request.
  if (m_leaving) {
    *handled = 1;
    return 0;
  }
  if (msg == WM_LUM_SHOWN) {
    // The lobby registers for replies before Refresh sends its query; otherwise the table list
    // could arrive with nobody listening.
    if (K7NetClient* client = OnlineSession::Client()) client->SetListener(this);
    // Refresh does not return until its modal wait has ended, so this message is still being
    // handled while the list is on its way. The lobby may already be leaving when the call comes
    // back.
    Refresh(app, GetComponent(IDC_REFRESH), 0);
    *handled = 1;
    return 1;
  }
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}

int WndJoin::OnSoftKeyLeft(LumApp* app, int pressed) {
  (void)app;
  ShellUi::Press(m_playNow, pressed);
  return 1;
}

int WndJoin::OnSoftKeyRight(LumApp* app, int pressed) {
  (void)app;
  ShellUi::Press(GetComponent(IDC_BACK), pressed);
  return 1;
}

// Builds the query fields in the order the request sends them: types, a fixed "1", timers, stake.
// An unticked choice keeps its place as "0", so match alone gives "0|2", and slow with fast gives
// "0|2|0|4". A group with nothing ticked means no restriction and lists all its values.
std::vector<std::string> WndJoin::FilterParts() const {
  std::string types = "1|2";
  if (m_filter[0] || m_filter[1]) types = std::string(m_filter[0] ? "1" : "0") + "|" + (m_filter[1] ? "2" : "0");
  std::string timers = "1|2|3|4";
  if (m_filter[2] || m_filter[3] || m_filter[4] || m_filter[5]) {
    timers.clear();
    for (int k = 1; k <= 4; ++k) {
      if (k > 1) timers += "|";
      // Timer k is stored at index 1 + k because the first two flags are the game types: k = 2
      // reads m_filter[3], the slow box.
      timers += m_filter[1 + k] ? Number(k) : "0";
    }
  }
  return {types, "1", timers, Number(m_filterStake)};
}

// Without a client nothing is sent, and the caller is not told.
void WndJoin::SendTableFilter() {
  K7NetClient* client = OnlineSession::Client();
  if (client == nullptr) return;
  ListObjects parts;
  for (const std::string& part : FilterParts()) parts.AddText(part.c_str());
  client->SendTableQuery(&parts);
}

// Closes both panels, sends the filter and then blocks in RunWait. While that modal loop runs,
// OnTableList fills m_tables and ends the wait, so the list is complete when control returns here.
// The arguments are ignored, which lets other methods call it directly with nulls.
int WndJoin::Refresh(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  (void)code;
  ShowFilterLayers(false);
  ShowCreateLayers(false);
  SetImages(m_filterToggle, ShellUi::MainSkin(), "wndJoinFilter", "wndJoinFilter", nullptr);
  SetImages(m_createToggle, ShellUi::MainSkin(), "wndJoinCreate", "wndJoinCreate", nullptr);
  m_filterToggle->SetChecked(false);
  m_createToggle->SetChecked(false);
  SendTableFilter();
  // The old list is cleared before the wait. Done afterwards, this would throw away the tables
  // that OnTableList stored in the meantime.
  m_tables.clear();
  m_scrollIndex = 0;
  const int result = RunWait(LoadText(IDS_PLEASE_WAIT));
  // Messages are handled during the modal wait, so the lobby may have been left by the time it
  // returns. Code that runs after a wait checks this flag before it touches the screen.
  if (m_leaving) return 1;
  ShowTablePage();
  // An ordinary list reply ends the wait with kCancelled, so a filled list and a cancelled wait
  // both take the default branch and show no message.
  switch (result) {
    case kSignedInElsewhere:
    case kConnectionLost:
      ExitAfterWait(result);
      return 1;
    case kNoTable:
      // The finished wait box is destroyed before the message opens, so the two do not stand on
      // screen together.
      m_waitBox.reset();
      ShowBox(K7MB_OK, LoadText(IDS_NO_TABLE));
      break;
    default:
      m_waitBox.reset();
      break;
  }
  Redraw();
  return 1;
}

// Decides which listed tables are worth showing. A seat missing from the record counts as free. A
// table with both seats free is dropped, and so is one whose sole player has "BOT_" anywhere in
// the name. "BOT_7" alone is hidden, but "BOT_7" facing another player is kept, because the name
// is examined only when one seat is taken.
bool WndJoin::KeepTable(const TableRecord& table) {
  const bool free1 = table.seats.size() < 1 || table.seats[0].free;
  const bool free2 = table.seats.size() < 2 || table.seats[1].free;
  if (free1 && free2) return false;
  if (free1 != free2) {
    const TableSeat& taken = free1 ? table.seats[1] : table.seats[0];
    if (taken.name.find(u"BOT_") != std::u16string::npos) return false;
  }
  return true;
}

// Maps m_tables onto the fixed rows, starting at m_scrollIndex, and sets the arrows and PLAY NOW
// to match. It changes state but draws nothing, so callers follow it with Redraw or leave that to
// the waiting method.
void WndJoin::ShowTablePage() {
  const int count = static_cast<int>(m_tables.size());
  // The inner max keeps the upper bound at 0 for an empty list, where count - 1 would be -1 and
  // make the clamp invalid.
  m_scrollIndex = std::clamp(m_scrollIndex, 0, std::max(0, count - 1));
  const bool arrows = count > kRows;
  m_scrollUp->SetVisible(arrows);
  m_scrollDown->SetVisible(arrows);
  if (arrows) {
    m_scrollUp->SetDisabled(m_scrollIndex == 0);
    // The down arrow stops once the last table is in view. With three rows and five tables, for
    // example, that happens at index 2, since 2 + 3 reaches 5.
    m_scrollDown->SetDisabled(m_scrollIndex + kRows >= count);
  }
  bool playable = false;
  for (int i = 0; i < kRows; ++i) {
    const int index = m_scrollIndex + i;
    if (index < count) {
      // Reset for each row, as SetTable reports through it whether this table can be played. PLAY
      // NOW depends on the rows now in view, so scrolling can switch it on or off.
      unsigned char affordable = 0;
      m_rows[i]->SetTable(m_tables[index], &affordable);
      m_rows[i]->SetVisible(true);
      playable = playable || affordable != 0;
    } else {
      m_rows[i]->SetVisible(false);
    }
  }
  m_playNow->SetDisabled(!playable);
}

void WndJoin::ShowOnlineCount() {
  m_online->SetText(bg::FormatWide(u"CURRENTLY  ONLINE : %d", m_onlineCount).c_str());
}

int WndJoin::OnScrollUpClicked(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  (void)code;
  ShellUi::PlayClick();
  if (m_scrollIndex > 0) --m_scrollIndex;
  ShowTablePage();
  Redraw();
  return 1;
}

int WndJoin::OnScrollDownClicked(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  (void)code;
  ShellUi::PlayClick();
  // Moves one table at a time and stops when the final row is filled, so scrolling leaves no empty
  // rows at the bottom.
  if (m_scrollIndex + kRows < static_cast<int>(m_tables.size())) ++m_scrollIndex;
  ShowTablePage();
  Redraw();
  return 1;
}

// Reply handlers and code after a modal box call this at times when the lobby may be hidden or
// leaving, or the app or its painter absent. In those cases it does nothing.
void WndJoin::Redraw() {
  if (!m_leaving && ShellUi::App() != nullptr && Lum::GetAppPainter() != nullptr && IsVisible()) ShellUi::DrawScreen(this);
}

// ---- Waiting ---------------------------------------------------------------------------------------

int WndJoin::RunWait(const std::u16string& text) {
  // Any earlier wait box is destroyed first. The new one is stored in the member before DoModal,
  // because the reply handlers reach it through m_waitBox while this method is still blocked. The
  // return value is the code given to EndWait or the box's own result. The ended box stays in the
  // member until the caller resets it.
  m_waitBox.reset();
  m_waitBox = std::make_unique<K7MessageBox>(kBoxId, K7MB_CANCEL, this);
  m_waitBox->SetText(text.c_str());
  m_waitBox->StartProgressGreen();
  return m_waitBox->DoModal(-1);
}

// Gives the blocked RunWait its result. When no wait is running nothing happens, so a late reply
// cannot end something else.
void WndJoin::EndWait(int result) {
  if (m_waitBox && m_waitBox->IsRunning()) m_waitBox->EndModal(result, true);
}

// The box is a local object and not m_waitBox, so EndWait cannot close it. It is modal as well,
// and callers that go on afterwards have to check m_leaving again.
int WndJoin::ShowBox(int type, const std::u16string& text) {
  K7MessageBox box(kBoxId, static_cast<K7MessageBoxType>(type), this);
  box.SetText(text.c_str());
  return box.DoModal(-1);
}

// Expects one of the two connection results; anything other than kSignedInElsewhere gets the
// connection lost text.
void WndJoin::ExitAfterWait(int result) {
  m_waitBox.reset();
  ExitToMainMenu(LoadText(result == kSignedInElsewhere ? IDS_ELSEWHERE : IDS_CONNECTION_LOST));
}

// The client is closed and deleted too: a lobby that went while the adapter still named it as
// listener would be called after its deletion.
void WndJoin::ExitToMainMenu(const std::u16string& text) {
  // The listener and the client go before the box opens. The box runs its own message loop, and a
  // further network error during it would otherwise come back here.
  OnlineSession::ForgetListener(this);
  OnlineSession::Drop();
  ShowBox(K7MB_OK, text);
  // Another path may have left the lobby while the box was open, and closing it a second time
  // would open the menu again.
  if (m_leaving) return;
  K7App* app = ShellUi::App();
  Close();
  if (app != nullptr && app->GetMainMenu() != nullptr) app->GetMainMenu()->Open();
  Leave();
}

// The one way out for the object. The flag is set first, since the other methods test it to stop.
// Deletion is deferred because Leave is often reached from a handler that still has to return
// through this object. Callers close the window beforehand.
void WndJoin::Leave() {
  m_leaving = true;
  m_waitBox.reset();
  OnlineSession::ForgetListener(this);
  // The comparison ensures that only this lobby's own registration is cleared. With the pointer
  // null, the next OpenLobby creates a fresh screen.
  if (K7App* app = ShellUi::App(); app != nullptr && app->GetLobby() == this) app->SetLobby(nullptr);
  Lum::DeleteLater(this);
}

// Going back also ends the online session: the client is dropped, so a later visit to the lobby
// needs a new one. The main menu opens before the session is torn down.
int WndJoin::OnBack(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  (void)code;
  ShellUi::PlayClick();
  K7App* k7 = ShellUi::App();
  Close();
  if (k7 != nullptr && k7->GetMainMenu() != nullptr) k7->GetMainMenu()->Open();
  OnlineSession::ForgetListener(this);
  OnlineSession::Drop();
  Leave();
  return 1;
}

// Asks for a seat at whatever table the server picks, then waits. OnTableJoin stores the seat and
// settings in m_joined and ends the wait with kJoined, so StartGame has its data by then.
int WndJoin::OnPlayNow(LumApp* app, LumComponent* component, int code) {
  (void)component;
  (void)code;
  if (K7NetClient* client = OnlineSession::Client()) client->SendPlayNow();
  const int result = RunWait(LoadText(IDS_JOINED_WAIT));
  if (m_leaving) return 1;
  switch (result) {
    case kJoined:
      m_waitBox.reset();
      StartGame();
      break;
    case kCancelled:
      m_waitBox.reset();
      // The request had already gone out when the user cancelled, so the client is told to leave
      // the table in case a seat was given.
      if (K7NetClient* client = OnlineSession::Client()) client->LeaveTable();
      if (K7App* k7 = ShellUi::App(); k7 != nullptr && k7->GetGameScreen() != nullptr) {
        // SetGameScreen hands back the screen it replaces. That screen is no longer registered
        // with the app, so it must be closed and deleted here.
        WndCompositor* screen = k7->SetGameScreen(nullptr);
        screen->Close();
        Lum::DeleteLater(screen);
      }
      break;
    case kSignedInElsewhere:
    case kConnectionLost:
      ExitAfterWait(result);
      break;
    case kNoTable:
    case kTableGone:
      m_waitBox.reset();
      ShowBox(K7MB_OK, LoadText(IDS_NO_TABLE));
      // The list on screen may be outdated after a refusal, so it is requested again. This opens a
      // second wait, but not if the lobby was left while the message box was up.
      if (!m_leaving) Refresh(app, nullptr, 0);
      break;
    default:
      m_waitBox.reset();
      break;
  }
  return 1;
}

// Handles a seat chosen in a table row. Notifications from other controls, or with another code,
// are accepted and ignored.
int WndJoin::OnJoinSeat(LumApp* app, LumComponent* component, int code) {
  auto* row = dynamic_cast<WndTableLine*>(component);
  if (row == nullptr || (code != WndTableLine::kJoinFirstSeat && code != WndTableLine::kJoinSecondSeat)) return 1;
  if (K7NetClient* client = OnlineSession::Client()) {
    ListObjects parts;
    // Seats are numbered from 1 in the request. The reply counts the same way, and OnTableJoin
    // turns its number into an index from 0.
    parts.AddText(code == WndTableLine::kJoinFirstSeat ? "1" : "2");
    // The key is read from the row before the wait begins. A list that arrives during the wait
    // runs ShowTablePage, which can put another table in the same row.
    client->SendTableJoin(row->GetTable().key.c_str(), &parts);
  }
  const int result = RunWait(LoadText(IDS_PLEASE_WAIT));
  if (m_leaving) return 1;
  switch (result) {
    case kCancelled:
      m_waitBox.reset();
      break;
    case kSignedInElsewhere:
    case kConnectionLost:
      ExitAfterWait(result);
      break;
    case kNoTable:
    case kTableGone:
      m_waitBox.reset();
      ShowBox(K7MB_OK, LoadText(IDS_TABLE_GONE));
      if (!m_leaving) Refresh(app, nullptr, 0);
      break;
    default:
      m_waitBox.reset();
      StartGame();
      break;
  }
  return 1;
}

// Passes m_joined to the game screen. The lobby closes and goes away only if the game started;
// otherwise it stays open. m_joined must be filled first, by OnTableJoin or by the create command.
void WndJoin::StartGame() {
  if (!WndGameOnline::StartOnlineGame(m_joined.seatIndex, m_joined.tableId, m_joined.match != 0, m_joined.matchPoints,
                                      m_joined.timerKind, m_joined.stake, 0)) {
    return;
  }
  Close();
  Leave();
}

// ---- Replies -----------------------------------------------------------------------------------------

int WndJoin::OnNetMessage(Lum::LumNetClient* client, NetMessage* message) {
  // A lobby that is leaving takes no more replies. Below, 1 marks a reply as handled, and types
  // the lobby does not know go to the base class.
  if (message == nullptr || m_leaving) return 0;
  switch (message->GetType()) {
    case NETMSG_TABLE_LIST:
      OnTableList(*message);
      return 1;
    case NETMSG_TABLE_CREATE:
      // A create reply with missing fields is not handled, so the wait box stays up.
      if (!IsComplete(*message)) return 0;
      OnTableCreate(*message);
      return 1;
    case NETMSG_TABLE_JOIN:
      // An empty join reply has no status to read and goes to the base class. Completeness is not
      // demanded here because OnTableJoin also accepts short refusals.
      if (message->GetConstDataList().GetCount() == 0) return WndCompositor::OnNetMessage(client, message);
      OnTableJoin(*message);
      return 1;
    default:
      return WndCompositor::OnNetMessage(client, message);
  }
}

namespace {

// Whether a list block holds settings a table can have (a block that does not is not listed:
// its row would show and offer what no table is).
bool NamesATable(const MessageParts& parts, int at, const TableRecord& record) {
  // The stake is parsed from the text again because an optional can tell "not a number" from a
  // real 0, which is a permitted stake. Points are checked for matches alone: type 1 with 0 points
  // passes, type 2 with 0 points does not.
  const std::optional<int32_t> stake = parts.ParseInt(at + 4);
  return record.tableId > 0 && (record.gameType == 1 || record.gameType == 2) &&
         (record.gameType == 1 || (record.matchPoints >= 1 && record.matchPoints <= 99)) && record.timerKind >= 1 &&
         record.timerKind <= 4 && stake && *stake >= 0;
}

}  // namespace

// The reply is a flat run of fields, one block per table, followed by the number of players
// online. The whole list is replaced and the page returns to the top. This also works when no wait
// is running, in which case the screen is just redrawn.
void WndJoin::OnTableList(const NetMessage& message) {
  const MessageParts parts(message);
  m_tables.clear();
  m_scrollIndex = 0;
  const int count = TableListCount(parts.Count());
  for (int t = 0; t < count; ++t) {
    const int at = t * kTableListBlock;
    TableRecord record(parts.Text(at), parts.Text(at + 1), parts.Text(at + 2), parts.Text(at + 3), parts.Text(at + 4),
                       parts.Text(at + 5), parts.Int(at + 6), parts.Int(at + 7));
    if (NamesATable(parts, at, record) && KeepTable(record)) m_tables.push_back(std::move(record));
  }
  ShowTablePage();
  // The online count follows the last whole block. If a block had 8 fields, three tables would use
  // fields 0 to 23 and the count would be field 24. When it is absent, 0 is shown.
  m_onlineCount = parts.Has(count * kTableListBlock) ? parts.Int(count * kTableListBlock) : 0;
  ShowOnlineCount();
  // At most one field means there is no table block, so a running wait ends with the "no table"
  // result. A list whose tables were all filtered out does not count as that: it ends normally and
  // leaves the rows empty.
  if (parts.Count() <= 1 && m_waitBox && m_waitBox->IsRunning()) {
    EndWait(kNoTable);
    return;
  }
  // This is the plain end of a wait for the list. Refresh treats it as success and shows no
  // message.
  EndWait(kCancelled);
  Redraw();
}

void WndJoin::OnTableCreate(const NetMessage& message) {
  // A create reply has meaning only while a wait is open. Without one it is dropped, so it cannot
  // change m_joined.
  if (!m_waitBox || !m_waitBox->IsRunning()) return;
  const MessageParts parts(message);
  const int flag = parts.Int(0);
  if (flag == 0) {
    // A refusal replaces the text but leaves the box open, so the user reads it and closes it. The
    // create command then sees kCancelled and does not show the refusal again.
    m_waitBox->SetText(LoadText(IDS_CREATE_REFUSED).c_str());
    Redraw();
    return;
  }
  // The table id is the second field of the key, as a table record reads it.
  const TableRecord key(parts.Text(1), "", "", "", "", "", 0, 0);
  if (flag != 1 || key.tableId <= 0) {
    // Only a success flag with a usable table id starts a game.
    m_waitBox->SetText(LoadText(IDS_CREATE_REFUSED).c_str());
    Redraw();
    return;
  }
  // Only the id comes from the reply. The waiting create command fills in seat, type, timer and
  // stake from its own settings once the wait ends.
  m_joined.tableId = key.tableId;
  m_waitBox->SetText(u"Successfully created new game table.");
  Redraw();
  // The box is redrawn before the pause; in the other order the success text would first appear
  // when the wait is already over.
  Sleep(kCreatedPauseMs);
  EndWait(kJoined);
}

// Handles answers to both PLAY NOW and a chosen seat. Status 0 and 2 are refusals and need no
// further fields. Status 1 is a success, and its settings are all checked before any of them is
// stored.
void WndJoin::OnTableJoin(const NetMessage& message) {
  const MessageParts parts(message);
  // A status that is not a number is none of the answers.
  const int status = parts.ParseInt(0).value_or(-1);
  if (status == 0) {
    EndWait(kTableGone);
    return;
  }
  if (status == 2) {
    EndWait(kNoTable);
    return;
  }
  if (status != 1 || !IsComplete(message)) return;
  // The reply counts seats from 1, so 2 becomes index 1. A reply of 0 becomes -1 and is rejected
  // below.
  const int seat = parts.Int(3) - 1;
  const int tableId = parts.Int(4);
  const int type = parts.Int(5);
  const int points = parts.Int(6);
  const int timer = parts.Int(7);
  // A stake that is not a number becomes -1 and fails the check below. Falling back to 0 would
  // pass it off as a free table.
  const int stake = parts.ParseInt(8).value_or(-1);
  // A reply that names no seat of the table, or settings no table can have, starts nothing.
  if (seat < 0 || seat > 1 || tableId <= 0 || (type != 1 && type != 2) || (type == 2 && (points < 1 || points > 99)) ||
      timer < 1 || timer > 4 || stake < 0) {
    return;
  }
  m_joined.seatIndex = seat;
  m_joined.tableId = tableId;
  m_joined.match = type == 2 ? 1 : 0;
  // A single game is stored as one point, whatever the reply says in that field.
  m_joined.matchPoints = type == 2 ? points : 1;
  m_joined.timerKind = timer;
  m_joined.stake = stake;
  // The result is shown and the wait ended only if somebody is waiting. The game itself is started
  // by the method blocked in RunWait, not here.
  if (m_waitBox && m_waitBox->IsRunning()) {
    m_waitBox->SetText(u"Successfully joined game table.");
    Redraw();
    Sleep(kJoinedPauseMs);
    EndWait(kJoined);
  }
}

// Four error codes end the lobby and the rest are ignored. Which way out is taken depends on
// whether a wait box is running.
int WndJoin::OnNetError(Lum::LumNetClient* client, NetError* error) {
  (void)client;
  if (error == nullptr || m_leaving) return 0;
  const int code = static_cast<int>(error->GetErrorCode());
  const bool elsewhere = code == NETERR_SIGNED_IN_ELSEWHERE;
  if (!elsewhere && code != NETERR_CONNECTION_LOST && code != NETERR_CONNECTION_REFUSED &&
      code != NETERR_CONNECTION_ENDED) {
    return 0;
  }
  if (m_waitBox && m_waitBox->IsRunning()) {
    m_waitBox->StopProgress();
    // With a wait running, the lobby is not closed from here, because that would destroy the box
    // inside its own modal loop. The wait ends with the matching code instead, and its caller goes
    // on to ExitAfterWait.
    EndWait(elsewhere ? kSignedInElsewhere : kConnectionLost);
    return 0;
  }
  ExitToMainMenu(elsewhere ? u"You  have  signed  in  on  another  device." : LoadText(IDS_CONNECTION_LOST));
  return 0;
}

// ---- Panels -------------------------------------------------------------------------------------------

void WndJoin::ShowFilterLayers(bool visible) {
  for (int id : kFilterLayers)
    if (LumLayer* layer = FindLayer(id)) layer->SetVisible(visible);
  // The shared background stays while the create panel is open, with layer 17 standing for that
  // whole panel. ShowCreateLayers makes the same test against layer 13.
  if (m_panelBackground != nullptr) m_panelBackground->SetVisible(visible || (FindLayer(17) && FindLayer(17)->IsVisible()));
}

void WndJoin::ShowCreateLayers(bool visible) {
  for (int id : kCreateLayers)
    if (LumLayer* layer = FindLayer(id)) layer->SetVisible(visible);
  if (m_panelBackground != nullptr) m_panelBackground->SetVisible(visible || (FindLayer(13) && FindLayer(13)->IsVisible()));
}

// Closes the create panel first, as both panels use the same background. The filter panel then
// follows the check box's own state, so a second click closes it. Closing this way keeps the
// changed choices but does not request a list; DONE does that.
int WndJoin::OnFilterClicked(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  (void)code;
  ShellUi::PlayClick();
  LumSkin* skin = ShellUi::MainSkin();
  ShowCreateLayers(false);
  m_createToggle->SetChecked(false);
  SetImages(m_createToggle, skin, "wndJoinCreate", "wndJoinCreate", nullptr);
  const bool open = m_filterToggle->IsChecked();
  const char* image = open ? "wndJoinFilterActive" : "wndJoinFilter";
  SetImages(m_filterToggle, skin, image, image, nullptr);
  ShowFilterLayers(open);
  Redraw();
  return 1;
}

// The mirror image of OnFilterClicked. The other toggle must have both its check mark and its
// image reset, or its next click would close a panel that is already closed.
int WndJoin::OnCreateClicked(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  (void)code;
  ShellUi::PlayClick();
  LumSkin* skin = ShellUi::MainSkin();
  ShowFilterLayers(false);
  m_filterToggle->SetChecked(false);
  SetImages(m_filterToggle, skin, "wndJoinFilter", "wndJoinFilter", nullptr);
  const bool open = m_createToggle->IsChecked();
  const char* image = open ? "wndJoinCreateActive" : "wndJoinCreate";
  SetImages(m_createToggle, skin, image, image, nullptr);
  ShowCreateLayers(open);
  Redraw();
  return 1;
}

// Choices are stored as they are made, and the server is asked again when DONE calls Refresh.
int WndJoin::OnFilterPanelCommand(LumApp* app, LumComponent* component, int code) {
  (void)code;
  if (component == nullptr) return 1;
  const int id = component->GetId();
  switch (id) {
    case IDC_FILTER_DONE:
      ShellUi::PlayClick();
      ShowFilterLayers(false);
      m_filterToggle->SetChecked(false);
      SetImages(m_filterToggle, ShellUi::MainSkin(), "wndJoinFilter", "wndJoinFilter", nullptr);
      Refresh(app, nullptr, 0);
      return 1;
    case IDC_FILTER_SINGLE:
    case IDC_FILTER_MATCH:
    case IDC_FILTER_OFF:
    case IDC_FILTER_SLOW:
    case IDC_FILTER_NORMAL:
    case IDC_FILTER_FAST: {
      ShellUi::PlayClick();
      // The timer ids must be consecutive from IDC_FILTER_OFF: slow is one above it and gives 2 +
      // 1 = 3.
      const int index = id == IDC_FILTER_SINGLE ? 0 : id == IDC_FILTER_MATCH ? 1 : 2 + (id - IDC_FILTER_OFF);
      // The flag is flipped rather than read from the box. The two agree because BuildFilterPanel
      // set the box from the flag and each click changes both.
      m_filter[index] = m_filter[index] ? 0 : 1;
      return 1;
    }
    case IDC_FILTER_STAKE_LEFT:
    case IDC_FILTER_STAKE_RIGHT:
      // The stake is not changed here. The slider reports its new value through the
      // IDC_FILTER_STAKE_SLIDER case, which stores and paints it.
      StepSlider(m_filterSlider, id == IDC_FILTER_STAKE_RIGHT);
      return 1;
    case IDC_FILTER_STAKE_SLIDER:
      m_filterStake = m_filterSlider->GetValue();
      SetStakeText(m_filterStakeText, m_filterStake);
      PaintPanel(kFilterPanel);
      return 1;
    default:
      return 1;
  }
}

// Cases that change what the panel shows break out to the PaintPanel call at the end. DONE and the
// stake arrows return early: DONE has closed the panel, and an arrow's change comes back as a
// slider command.
int WndJoin::OnCreatePanelCommand(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)code;
  if (component == nullptr) return 1;
  const int id = component->GetId();
  // The radio buttons of a group are set one by one from the stored choice, so exactly one stays
  // checked.
  auto check = [&](int other, bool on) {
    if (auto* radio = dynamic_cast<AppRadioButton*>(GetComponent(other))) radio->SetChecked(on);
  };
  switch (id) {
    case IDC_CREATE_DONE: {
      ShellUi::PlayClick();
      ShowCreateLayers(false);
      m_createToggle->SetChecked(false);
      SetImages(m_createToggle, ShellUi::MainSkin(), "wndJoinCreate", "wndJoinCreate", nullptr);
      if (K7NetClient* client = OnlineSession::Client()) {
        ListObjects parts;
        // The order is type, points, timer, stake. The points are sent for a single game too.
        for (int value : {m_createType, m_createPoints, m_createTimer, m_createStake}) parts.AddText(Number(value).c_str());
        client->SendTableCreate(&parts);
      }
      // Clears the id left by an earlier join or create. The check after the wait would otherwise
      // accept that old table as the new one.
      m_joined = JoinedTable{};
      const int result = RunWait(LoadText(IDS_PLEASE_WAIT));
      if (m_leaving) return 1;
      if (result == kSignedInElsewhere || result == kConnectionLost) {
        ExitAfterWait(result);
        return 1;
      }
      m_waitBox.reset();
      // Only the create reply's success starts a game; any other end of the wait (a stray list or
      // join reply among them) counts as refused.
      if (result != kJoined || m_joined.tableId <= 0) {
        // A cancelled wait needs no message: either the user gave up, or the refusal was already
        // shown in the wait box.
        if (result != kCancelled) ShowBox(K7MB_OK, LoadText(IDS_CREATE_REFUSED));
        Redraw();
        return 1;
      }
      // The creator takes the first seat. The rest comes from the panel's settings, since the
      // create reply supplied nothing but the table id.
      m_joined.seatIndex = 0;
      m_joined.match = m_createType != 1 ? 1 : 0;
      m_joined.matchPoints = m_joined.match ? m_createPoints : 1;
      m_joined.timerKind = m_createTimer;
      m_joined.stake = m_createStake;
      StartGame();
      return 1;
    }
    case IDC_CREATE_SINGLE:
    case IDC_CREATE_MATCH: {
      ShellUi::PlayClick();
      const bool match = id == IDC_CREATE_MATCH;
      m_createType = match ? 2 : 1;
      check(IDC_CREATE_SINGLE, !match);
      check(IDC_CREATE_MATCH, match);
      m_pointsDown->SetVisible(match);
      m_pointsUp->SetVisible(match);
      m_pointsText->SetVisible(match);
      break;
    }
    case IDC_CREATE_POINTS_DOWN:
      ShellUi::PlayClick();
      SetPoints(m_createPoints > 3 ? m_createPoints - 1 : 2);
      break;
    case IDC_CREATE_POINTS_UP:
      ShellUi::PlayClick();
      SetPoints(m_createPoints < 98 ? m_createPoints + 1 : 99);
      break;
    case IDC_CREATE_OFF:
    case IDC_CREATE_SLOW:
    case IDC_CREATE_NORMAL:
    case IDC_CREATE_FAST:
      ShellUi::PlayClick();
      // This and the loop below need the four timer ids to be consecutive: fast is three above off
      // and gives 1 + 3 = 4.
      m_createTimer = 1 + (id - IDC_CREATE_OFF);
      for (int other = IDC_CREATE_OFF; other <= IDC_CREATE_FAST; ++other) check(other, other == id);
      break;
    case IDC_CREATE_STAKE_LEFT:
    case IDC_CREATE_STAKE_RIGHT:
      StepSlider(m_createSlider, id == IDC_CREATE_STAKE_RIGHT);
      return 1;
    case IDC_CREATE_STAKE_SLIDER:
      m_createStake = m_createSlider->GetValue();
      SetStakeText(m_createStakeText, m_createStake);
      break;
    default:
      return 1;
  }
  // Painting the background first wipes out controls that were just hidden, such as the points
  // arrows after a change to a single game.
  PaintPanel(kCreatePanel);
  return 1;
}

// Repaints the open panel in place: its background, then its controls, in one clip bracket.
void WndJoin::PaintPanel(int which) {
  // The numbers are the ids of the panel's controls in drawing order. A control that is missing
  // from its list disappears under the background on the next repaint, so new controls must be
  // added here too.
  static constexpr int kFilterOrder[] = {IDC_PANEL_BACKGROUND, 70, 71, 72, 79, 80, 81, 82, 84, 83, 85, 86, 89, 87, 88};
  static constexpr int kCreateOrder[] = {IDC_PANEL_BACKGROUND, 90, 91, 92, 93, 94, 95, 96, 97, 98,
                                         99, 101, 100, 102, 103, 106, 104, 105};
  Lum::LumPainter* painter = Lum::GetAppPainter();
  if (m_leaving || ShellUi::App() == nullptr || painter == nullptr || !IsVisible()) return;
  // With no background visible neither panel is open, so there is nothing to repaint. The checks
  // come before PushClip, which keeps each push paired with its PopClip.
  if (m_panelBackground == nullptr || !m_panelBackground->IsVisible()) return;
  painter->PushClip(nullptr, nullptr);
  // The parameter is generic because the two order arrays differ in length. Unknown ids and hidden
  // controls are skipped.
  auto paint = [&](const auto& order) {
    for (int id : order) {
      LumComponent* control = GetComponent(id);
      if (control != nullptr && control->IsVisible()) control->Draw(painter);
    }
  };
  if (which == kFilterPanel) {
    paint(kFilterOrder);
  } else {
    paint(kCreateOrder);
  }
  painter->PopClip(nullptr);
}

// ---- The login's hook ------------------------------------------------------------------------------------

namespace {
// Reuses the registered lobby if there is one and creates it otherwise. Leave clears that
// registration, so a lobby waiting for deletion is not opened again. The result is false when
// there is no app to hold the screen.
bool OpenLobby() {
  K7App* app = ShellUi::App();
  if (app == nullptr) return false;
  if (app->GetLobby() == nullptr) app->SetLobby(new WndJoin());
  app->GetLobby()->Open();
  return true;
}
}  // namespace

// Gives the session a plain function to call, so it can open the lobby without knowing WndJoin.
// This has to run before the session first needs to open one.
void RegisterLobby() {
  OnlineSession::SetLobbyOpener(&OpenLobby);
}
