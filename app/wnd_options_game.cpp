// WndOptionsGame: the game options' controls, their rules and the working values.
#include "app/wnd_options_game.h"

#include "app/k7_app.h"
#include "app/k7_message_box.h"
#include "app/shell_ui.h"
#include "controls/app_button_scroll.h"
#include "controls/app_check_box.h"
#include "controls/app_radio_button.h"
#include "controls/app_shape_image.h"
#include "engine/game.h"
#include "framework/app_image.h"
#include "framework/app_text.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "platform/wide_format.h"

#include <string>

namespace {

using Self = WndOptionsGame;
// Edits a working copy of the game options and stores it when the screen is left through DONE. The
// constructor makes the controls without values; the message that the screen is shown loads the
// fields, sets the controls from them and draws. After that a handler, reached through this
// adapter, changes a field and calls UpdateControls, which brings the affected group of controls
// into line. Whether an online game, a device game or no game exists decides which controls are
// enabled and which rows the keys visit.
template <int (Self::*Method)(LumApp*, LumComponent*, int)>
constexpr auto kHandler = &ShellUi::Handler<Self, Method>;

// The limits are applied in UpdateControls, not in the handlers that change the points.
constexpr int kPointsMin = 2;
constexpr int kPointsMax = 99;

}  // namespace

// With no app or no game this is false, and so is IsDeviceGame. The two are therefore not
// opposites, and code that needs "no online game" has to negate this one.
bool WndOptionsGame::IsOnlineGame() {
  K7App* app = ShellUi::App();
  return app != nullptr && app->GetGame() != nullptr && app->GetGame()->m_online != 0;
}

// True just when a game exists and is not online. A missing game does not count as a device game.
bool WndOptionsGame::IsDeviceGame() {
  K7App* app = ShellUi::App();
  return app != nullptr && app->GetGame() != nullptr && app->GetGame()->m_online == 0;
}

// Draws a line in two pieces with a gap for the caption, using the same picture for both.
void WndOptionsGame::Separator(int leftId, int rightId, int captionId, const char* entry, int gap,
                               const WCHAR* caption) {
  LumSkin* skin = ShellUi::MainSkin();
  const POINT at = ShellUi::Position(skin, entry);
  const SIZE size = ShellUi::ImageSize(skin, entry);
  const int piece = (size.cx - gap) / 2;
  LuSurface* image = ShellUi::Image(skin, entry);
  AddComponent(5, new AppImage(leftId, at.x, at.y, piece, size.cy, image, this));
  AddComponent(5, new AppImage(rightId, at.x + (size.cx + gap) / 2, at.y, piece, size.cy, image, this));
  ShellUi::AddText(this, 6, captionId, at.x + piece, at.y - (12 - size.cy) / 2, gap, 12, "14", 5, caption);
}

// Serves check boxes, radio buttons and scroll buttons, which share the setters used here, and
// returns the concrete type. A null disabledImage sets no picture, which suits WHITE, RED and HELP
// MODE, as UpdateControls does not disable them.
template <class Box>
Box* WndOptionsGame::AddBox(int layer, int id, const char* entry, const char* disabledImage, Handler handler) {
  LumSkin* skin = ShellUi::MainSkin();
  const POINT at = ShellUi::Position(skin, entry);
  const SIZE size = ShellUi::ImageSize(skin, entry);
  auto* box = new Box(id, at.x, at.y, size.cx, size.cy, this);
  box->SetNormalImage(ShellUi::Image(skin, entry));
  box->SetPressedImage(ShellUi::Image(skin, (std::string(entry) + "Pushed").c_str()));
  box->SetTransparentColor(ShellUi::Colour(skin, entry));
  if (disabledImage != nullptr) box->SetDisabledImage(ShellUi::Image(skin, disabledImage));
  box->SetHandler(this, handler);
  AddComponent(layer, box);
  return box;
}

// The rectangle includes its right column, so starting at right + 2 leaves one free column. The
// width grows with the box: 16 pixels and a factor of 4 give 64. The caption gets the box's
// handler, so both react alike.
AppButton* WndOptionsGame::AddCaption(int layer, int id, LumComponent* box, double widthFactor, const WCHAR* text,
                                      bool disabledLook, Handler handler) {
  const RECT* r = box->GetRect();
  const int boxWidth = r->right - r->left + 1, boxHeight = r->bottom - r->top + 1;
  AppButton* caption = ShellUi::AddCheckBoxCaption(this, layer, id, r->right + 2, r->top, static_cast<int>(boxWidth * widthFactor),
                                                   boxHeight, text, disabledLook);
  caption->SetHandler(this, handler);
  return caption;
}

// No option is read here, so the controls have no meaningful state until OnMessage sees the screen
// shown. In the calls below a caption goes one layer lower than its box; the row keys depend on
// these layer numbers.
WndOptionsGame::WndOptionsGame(LumElement* owner) : WndCompositor(1, 0, 0, 240, 320, owner) {
  LumSkin* skin = ShellUi::MainSkin();
  ShellUi::AddImage(this, 1, 1, ShellUi::BackgroundSkin(), "wndBackgroundAll", 0, 0);
  ShellUi::AddImage(this, 2, 2, skin, "wndBackgroundTitle", 0, 0);
  ShellUi::AddText(this, 5, 3, 0, 0, 240, 28, "Title", 5, u"GAME OPTIONS");
  ShellUi::AddMenuButton(this, 6, IDC_DONE, 13, 293, 80, 20, u"DONE")
      ->SetHandler(this, kHandler<&Self::OnDoneClicked>);

  Separator(10, 11, 34, "wndGameOptionsSeparator1", 76, u"GAMEPLAY");
  // DOUBLE uses its normal picture when disabled too, whereas the radio buttons have pictures of
  // their own for that state.
  auto* dbl = AddBox<AppCheckBox>(7, IDC_DOUBLE, "wndGameOptionsGamesDouble", "wndGameOptionsGamesDouble",
                                  kHandler<&Self::OnDoubleToggled>);
  AddCaption(6, IDC_DOUBLE_CAPTION, dbl, 4, u"DOUBLE", true, kHandler<&Self::OnDoubleToggled>);
  auto* single = AddBox<AppRadioButton>(8, IDC_SINGLE, "wndGameOptionsGamesSingle",
                                        "wndGameOptionsGamesSingleDisabled", kHandler<&Self::OnSingleClicked>);
  AddCaption(7, IDC_SINGLE_CAPTION, single, 4, u"SINGLE", true, kHandler<&Self::OnSingleClicked>);
  auto* match = AddBox<AppRadioButton>(8, IDC_MATCH, "wndGameOptionsGamesMatch", "wndGameOptionsGamesMatchDisabled",
                                       kHandler<&Self::OnMatchClicked>);
  AddCaption(7, IDC_MATCH_CAPTION, match, 3, u"MATCH", true, kHandler<&Self::OnMatchClicked>);
  auto* down = AddBox<AppButtonScroll>(7, IDC_POINTS_DOWN, "wndGameOptionsGamesPointLeft",
                                       "wndGameOptionsGamesPointLeftDisabled", kHandler<&Self::OnPointsDecrease>);
  auto* up = AddBox<AppButtonScroll>(7, IDC_POINTS_UP, "wndGameOptionsGamesPointRight",
                                     "wndGameOptionsGamesPointRightDisabled", kHandler<&Self::OnPointsIncrease>);
  const RECT* d = down->GetRect();
  const RECT* u = up->GetRect();
  // The frame reaches 2 pixels beyond both arrows, measured from the left one's top-left to the
  // right one's bottom-right corner. Arrows covering x = 100 to 159 give 98 to 161, and the added
  // 1 makes that 64 wide.
  const RECT points{d->left - 2, d->top - 2, u->right + 2, u->bottom + 2};
  auto* frame = new AppShapeImage(IDC_POINTS_FRAME, points.left, points.top, points.right - points.left + 1,
                                  points.bottom - points.top + 1, ShellUi::Image(skin, "wndMainMenuButton"), this);
  frame->SetFrameWidth(2);
  AddComponent(5, frame);
  // The number takes the same rectangle as the frame and starts empty; UpdateControls fills it in.
  ShellUi::AddText(this, 6, IDC_POINTS, points.left, points.top, points.right - points.left + 1,
                   points.bottom - points.top + 1, "SmallAvatar", 5, u"");

  Separator(12, 13, 48, "wndGameOptionsSeparator2", 134, u"DEVICE SKILL LEVEL");
  auto* beginner = AddBox<AppRadioButton>(9, IDC_BEGINNER, "wndGameOptionsDeviceBeginner",
                                          "wndGameOptionsDeviceBeginnerDisabled", kHandler<&Self::OnBeginnerClicked>);
  AddCaption(8, IDC_BEGINNER_CAPTION, beginner, 5, u"BEGINNER", true, kHandler<&Self::OnBeginnerClicked>);
  auto* advanced = AddBox<AppRadioButton>(9, IDC_ADVANCED, "wndGameOptionsDeviceAdvanced",
                                          "wndGameOptionsDeviceAdvancedDisabled", kHandler<&Self::OnAdvancedClicked>);
  AddCaption(8, IDC_ADVANCED_CAPTION, advanced, 5, u"ADVANCED", true, kHandler<&Self::OnAdvancedClicked>);

  Separator(14, 15, 54, "wndGameOptionsSeparator3", 74, u"MY COLOR");
  auto* white = AddBox<AppRadioButton>(10, IDC_WHITE, "wndGameOptionsMyColorWhite", nullptr,
                                       kHandler<&Self::OnWhiteClicked>);
  AddCaption(9, IDC_WHITE_CAPTION, white, 5, u"WHITE", false, kHandler<&Self::OnWhiteClicked>);
  // The skin entry for the red side carries the name Black.
  auto* red = AddBox<AppRadioButton>(10, IDC_RED, "wndGameOptionsMyColorBlack", nullptr,
                                     kHandler<&Self::OnRedClicked>);
  AddCaption(9, IDC_RED_CAPTION, red, 5, u"RED", false, kHandler<&Self::OnRedClicked>);

  const POINT sep4 = ShellUi::Position(skin, "wndGameOptionsSeparator4");
  ShellUi::AddImage(this, 5, 16, skin, "wndGameOptionsSeparator4", sep4.x, sep4.y);
  auto* joystick = AddBox<AppCheckBox>(12, IDC_JOYSTICK, "wndGameOptionsGamePlayJoystick",
                                       "wndGameOptionsGamePlayJoystick", kHandler<&Self::OnJoystickToggled>);
  AddCaption(11, IDC_JOYSTICK_CAPTION, joystick, 5, u"JOYSTICK", true, kHandler<&Self::OnJoystickToggled>);
  auto* autoRoll = AddBox<AppCheckBox>(11, IDC_AUTO_ROLL, "wndGameOptionsGamePlayRoll", "wndGameOptionsGamePlayRoll",
                                       kHandler<&Self::OnAutoRollToggled>);
  AddCaption(10, IDC_AUTO_ROLL_CAPTION, autoRoll, 5, u"AUTO ROLL", true, kHandler<&Self::OnAutoRollToggled>);
  auto* help = AddBox<AppCheckBox>(11, IDC_HELP_MODE, "wndGameOptionsGamePlayHelp", nullptr,
                                   kHandler<&Self::OnHelpModeToggled>);
  AddCaption(10, IDC_HELP_MODE_CAPTION, help, 5, u"HELP MODE", false, kHandler<&Self::OnHelpModeToggled>);

  if (K7App* app = ShellUi::App()) app->Trace(0, u"Entered Game Option screen");
}

WndOptionsGame::~WndOptionsGame() = default;

// Without options the fields stay as they are. The match length is taken over unchecked and
// brought into range by the UpdateControls call that follows.
void WndOptionsGame::LoadValues() {
  K7Options* o = ShellUi::Options();
  if (o == nullptr) return;
  m_match = o->GetMatchPlay() != 0;
  m_doubling = o->GetCubeOn() != 0;
  m_points = o->GetMatchLength();
  m_skill = o->GetComputerStrength() != 0;
  m_red = o->GetUserColorRed() != 0;
  // No control on this screen changes this value; it is carried along and written back as it was
  // read.
  m_reserved = o->GetGameReserved();
  m_autoRoll = o->GetAutoRoll() != 0;
  m_helpMode = o->GetHelpMode() != 0;
  m_joystick = o->GetJoystickCursor() != 0;
}

// Writes all the fields, changed or not, so LoadValues has to have run before, or initial values
// would replace the stored ones. The save comes last to include them all.
void WndOptionsGame::SaveValues() {
  K7Options* o = ShellUi::Options();
  if (o == nullptr) return;
  o->SetMatchPlay(m_match);
  o->SetCubeOn(m_doubling);
  o->SetMatchLength(m_points);
  o->SetComputerStrength(m_skill);
  o->SetUserColorRed(m_red);
  o->SetGameReserved(m_reserved);
  o->SetAutoRoll(m_autoRoll);
  o->SetHelpMode(m_helpMode);
  o->SetJoystickCursor(m_joystick);
  o->LoadSave(1);
}

// Takes the positive sense and inverts it for SetDisabled. An id with no control is ignored.
void WndOptionsGame::SetEnabled(int id, bool enabled) {
  if (LumComponent* c = GetComponent(id)) c->SetDisabled(!enabled);
}

// The two control types are tried in turn, each with its own SetChecked. A null pointer or a
// control of another type passes through without effect.
static void SetChecked(LumComponent* c, bool checked) {
  if (auto* box = dynamic_cast<AppCheckBox*>(c)) box->SetChecked(checked);
  if (auto* radio = dynamic_cast<AppRadioButton*>(c)) radio->SetChecked(checked);
}

// Sets controls from the fields for the groups whose flag is true. Handlers change the field first
// and then name the group it belongs to. The controls are fetched by id and mostly used unchecked,
// so the constructor must have added them.
void WndOptionsGame::UpdateControls(bool gameplay, bool skill, bool colour, bool switches, bool repaint) {
  const bool online = IsOnlineGame();
  if (gameplay) {
    SetChecked(GetComponent(IDC_DOUBLE), m_doubling);
    GetComponent(IDC_DOUBLE)->SetVisible(true);
    GetComponent(IDC_DOUBLE_CAPTION)->SetVisible(true);
    SetChecked(GetComponent(IDC_SINGLE), !m_match);
    SetChecked(GetComponent(IDC_MATCH), m_match);
    // The field itself is corrected, which lets the handlers step without checking. At 2 a further
    // step gives 1, which becomes 2 again. Going from 3 to 2 already disables the left arrow.
    if (m_points <= kPointsMin) {
      m_points = kPointsMin;
      SetEnabled(IDC_POINTS_DOWN, false);
    } else {
      SetEnabled(IDC_POINTS_DOWN, !online);
    }
    // The upper end works likewise: 98 to 99 disables the right arrow, and 100 would return to 99.
    // Between the ends both arrows depend on the online state alone.
    if (m_points >= kPointsMax) {
      m_points = kPointsMax;
      SetEnabled(IDC_POINTS_UP, false);
    } else {
      SetEnabled(IDC_POINTS_UP, !online);
    }
    WCHAR text[16];
    swprintf(text, 16, u"%d", m_points);
    static_cast<AppText*>(GetComponent(IDC_POINTS))->SetText(text);
    // The length matters just for a match, so the number, its frame and both arrows disappear
    // together in single play. Online they are hidden even when a match is selected.
    const bool showPoints = m_match && !online;
    for (int id : {IDC_POINTS, IDC_POINTS_FRAME, IDC_POINTS_DOWN, IDC_POINTS_UP}) GetComponent(id)->SetVisible(showPoints);
    for (int id : {IDC_DOUBLE, IDC_DOUBLE_CAPTION, IDC_SINGLE, IDC_SINGLE_CAPTION, IDC_MATCH, IDC_MATCH_CAPTION})
      SetEnabled(id, !online);
  }
  if (skill) {
    SetChecked(GetComponent(IDC_BEGINNER), !m_skill);
    SetChecked(GetComponent(IDC_ADVANCED), m_skill);
    for (int id : {IDC_BEGINNER, IDC_BEGINNER_CAPTION, IDC_ADVANCED, IDC_ADVANCED_CAPTION}) SetEnabled(id, !online);
  }
  // The colour is not tied to the online state, so nothing is enabled or disabled in this group.
  if (colour) {
    SetChecked(GetComponent(IDC_WHITE), !m_red);
    SetChecked(GetComponent(IDC_RED), m_red);
  }
  if (switches) {
    SetChecked(GetComponent(IDC_AUTO_ROLL), m_autoRoll);
    // Doubling or an online game disables AUTO ROLL, but the box still shows m_autoRoll and the
    // field keeps its value, so the choice returns when doubling is switched off.
    SetEnabled(IDC_AUTO_ROLL, !(m_doubling || online));
    SetEnabled(IDC_AUTO_ROLL_CAPTION, !(m_doubling || online));
    SetChecked(GetComponent(IDC_HELP_MODE), m_helpMode);
    SetChecked(GetComponent(IDC_JOYSTICK), m_joystick);
  }
  // Callers pass false when they have more to change, or draw by another way, so that the screen
  // is painted once.
  if (repaint) ShellUi::DrawScreen(this);
}

void WndOptionsGame::DrawControl(LumComponent*) {
  // The whole screen in one flush: a control drawn alone over its old look would leave the
  // pixels of its transparent colour unchanged.
  ShellUi::DrawScreen(this);
}

// Returns 0 if single play is already chosen. Otherwise refreshing the gameplay group also hides
// the points controls.
int WndOptionsGame::OnSingleClicked(LumApp*, LumComponent*, int) {
  if (!m_match) return 0;
  m_match = false;
  UpdateControls(true, false, false, false, true);
  return 1;
}

// The counterpart of SINGLE; outside an online game the refresh makes the points controls appear.
int WndOptionsGame::OnMatchClicked(LumApp*, LumComponent*, int) {
  if (m_match) return 0;
  m_match = true;
  UpdateControls(true, false, false, false, true);
  return 1;
}

int WndOptionsGame::OnDoubleToggled(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  m_doubling = !m_doubling;
  // Just the gameplay group is refreshed, so AUTO ROLL, which belongs to the switches, is set by
  // hand below. The online state can be left out there because DOUBLE itself is disabled in an
  // online game.
  UpdateControls(true, false, false, false, false);
  SetEnabled(IDC_AUTO_ROLL, !m_doubling);
  SetEnabled(IDC_AUTO_ROLL_CAPTION, !m_doubling);
  DrawControl(GetComponent(IDC_DOUBLE));
  return 1;
}

// May step below the minimum for a moment; UpdateControls corrects the value before it is shown.
int WndOptionsGame::OnPointsDecrease(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  --m_points;
  UpdateControls(true, false, false, false, true);
  return 1;
}

// Relies on the same correction at the upper end.
int WndOptionsGame::OnPointsIncrease(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  ++m_points;
  UpdateControls(true, false, false, false, true);
  return 1;
}

// m_skill is false for BEGINNER and true for ADVANCED. The field changes before the refresh,
// because both radio buttons are set from it.
int WndOptionsGame::OnBeginnerClicked(LumApp*, LumComponent*, int) {
  if (!m_skill) {
    UpdateControls(false, true, false, false, false);  // a tap on the caption leaves the radio as it was
    return 0;
  }
  ShellUi::PlayClick();
  m_skill = false;
  UpdateControls(false, true, false, false, false);
  DrawControl(GetComponent(IDC_BEGINNER));
  return 1;
}

// Choosing the level already in force resets the two radio marks and returns 0, without a click or
// a redraw.
int WndOptionsGame::OnAdvancedClicked(LumApp*, LumComponent*, int) {
  if (m_skill) {
    UpdateControls(false, true, false, false, false);
    return 0;
  }
  ShellUi::PlayClick();
  m_skill = true;
  UpdateControls(false, true, false, false, false);
  DrawControl(GetComponent(IDC_ADVANCED));
  return 1;
}

// A tap on the colour already chosen ends here without a click. A real change sets both radio
// buttons from m_red, so exactly one is marked.
int WndOptionsGame::OnWhiteClicked(LumApp*, LumComponent*, int) {
  if (!m_red) return 0;
  ShellUi::PlayClick();
  m_red = false;
  UpdateControls(false, false, true, false, false);
  DrawControl(GetComponent(IDC_WHITE));
  return 1;
}

int WndOptionsGame::OnRedClicked(LumApp*, LumComponent*, int) {
  if (m_red) return 0;
  ShellUi::PlayClick();
  m_red = true;
  UpdateControls(false, false, true, false, false);
  DrawControl(GetComponent(IDC_RED));
  return 1;
}

// The switches are refreshed as a group, so the boxes of AUTO ROLL and HELP MODE are set again
// from their fields as well.
int WndOptionsGame::OnJoystickToggled(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  m_joystick = !m_joystick;
  UpdateControls(false, false, false, true, false);
  DrawControl(GetComponent(IDC_JOYSTICK));
  return 1;
}

// Flips the working value; the options receive it in SaveValues.
int WndOptionsGame::OnAutoRollToggled(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  m_autoRoll = !m_autoRoll;
  UpdateControls(false, false, false, true, false);
  DrawControl(GetComponent(IDC_AUTO_ROLL));
  return 1;
}

int WndOptionsGame::OnHelpModeToggled(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  m_helpMode = !m_helpMode;
  UpdateControls(false, false, false, true, false);
  DrawControl(GetComponent(IDC_HELP_MODE));
  return 1;
}

// Compares, saves and then closes with result 1. The comparison must come before SaveValues, since
// afterwards the options equal the fields and no difference would be found.
int WndOptionsGame::OnDoneClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  K7Options* o = ShellUi::Options();
  // The message concerns a running device game and the three values that wait for a restart: match
  // play, doubling and length. A stored length of 5 with 7 in the field brings it up; a new skill
  // level or colour does not.
  if (o != nullptr && IsDeviceGame() &&
      ((o->GetMatchPlay() != 0) != m_match || (o->GetCubeOn() != 0) != m_doubling || o->GetMatchLength() != m_points)) {
    // This just informs. Its result is not looked at, and the values are saved once it closes.
    K7MessageBox box(1, K7MB_OK, this);
    box.SetText(u"Changes will take affect the next time you restart the game.");
    box.DoModal(-1);
  }
  SaveValues();
  EndModal(1, true);
  if (K7App* app = ShellUi::App()) app->Trace(0, u"Left Game Options screen");
  return 1;
}

int WndOptionsGame::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  // The order counts: load the options, set the controls, then draw, so that the first picture
  // already shows the stored values. UpdateControls is told not to repaint because Draw follows
  // directly.
  if (msg == WM_LUM_SHOWN) {
    // This clip is taken off again after Draw. The push and the pop belong together, and both are
    // skipped when there is no painter.
    if (Lum::LumPainter* painter = ShellUi::Painter()) painter->PushClip(nullptr, nullptr);
    LoadValues();
    UpdateControls(true, true, true, true, false);
    if (Lum::LumPainter* painter = ShellUi::Painter()) {
      Draw(painter);
      painter->PopClip(nullptr);
    }
    // Starts at the lowest row of the range that the up and down keys use.
    m_keyRow = IsOnlineGame() ? 9 : 6;
  }
  // A message already marked as handled stops here. The shown message otherwise goes on to the
  // base class as well.
  if (*handled) return 0;
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}

// Online the keys alternate between rows 9 and 10, since the gameplay and skill captions on layers
// 6 to 8 are disabled then. Otherwise they run from 6 to 10: 8 goes to 7, and 6 wraps to 10.
int WndOptionsGame::OnKeyUp(LumApp*, int pressed) {
  if (!pressed) return 0;
  if (IsOnlineGame())
    m_keyRow = m_keyRow >= 10 ? 9 : 10;
  else
    m_keyRow = m_keyRow <= 6 ? 10 : m_keyRow - 1;
  SelectItem(0, m_keyRow);
  return 0;
}

// The reverse direction: 8 goes to 9 and 10 wraps to 6, while online 9 and 10 swap. The open
// comparisons also catch a row outside the range, so online a row of 6 moves to 10.
int WndOptionsGame::OnKeyDown(LumApp*, int pressed) {
  if (!pressed) return 0;
  if (IsOnlineGame())
    m_keyRow = m_keyRow <= 9 ? 10 : 9;
  else
    m_keyRow = m_keyRow >= 10 ? 6 : m_keyRow + 1;
  SelectItem(0, m_keyRow);
  return 0;
}

// Left and right move the focus by one item, while up and down change the row. Releases are
// ignored, so a key press moves it once.
int WndOptionsGame::OnKeyLeft(LumApp*, int pressed) {
  if (pressed) MoveFocus(-1);
  return 0;
}

int WndOptionsGame::OnKeyRight(LumApp*, int pressed) {
  if (pressed) MoveFocus(1);
  return 0;
}

// Press and release both go to DONE, so the soft key takes the same path through the comparison
// and the save.
int WndOptionsGame::OnSoftKeyLeft(LumApp*, int pressed) {
  ShellUi::Press(GetComponent(IDC_DONE), pressed);
  return 1;
}

// The key is swallowed, so it does not close the screen without saving.
int WndOptionsGame::OnKeyEscape(LumApp*, int) { return 1; }

// Acts on whatever item the row and focus keys have selected, passing on the press as well as the
// release.
int WndOptionsGame::PressFocusItem(LumApp*, int pressed) {
  ShellUi::Press(GetFocusItem(), pressed);
  return 1;
}
