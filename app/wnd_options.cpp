// WndOptions: the settings' switches, the volume slider and keys, and BACK.
#include "app/wnd_options.h"

#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"
#include "app/shell_ui.h"
#include "app/wnd_avatar_browse.h"
#include "app/wnd_options_game.h"
#include "controls/app_check_box.h"
#include "controls/app_shape_image.h"
#include "controls/app_volume_slider.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_text.h"
#include "framework/lu_surface.h"
#include "framework/lum_font_buffer.h"
#include "framework/lum_messages.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

using Self = WndOptions;
// Builds a modal screen whose controls call back into it through this adapter, which turns a
// member function into the plain function pointer that SetHandler takes beside the screen's own
// pointer. The constructor copies the options into fields, and the controls are created from those
// fields. Sound, music and volume handlers write to the options at once, while the other switches
// change just their field until OnBackClicked stores them. Keys reach the avatar chooser first,
// and what it leaves goes on to the base class. The options pointer is fetched anew at each use
// and may be null, in which case the fields alone carry the state.
template <int (Self::*Method)(LumApp*, LumComponent*, int)>
constexpr auto kHandler = &ShellUi::Handler<Self, Method>;

}  // namespace

// One skin entry supplies the position, size, picture and transparent colour, and the pressed
// picture is found by adding "Pushed" to its name, so "wndOptionCheckBoxSound" also needs
// "wndOptionCheckBoxSoundPushed". The box is returned because AddCaption places the text from its
// rectangle.
AppCheckBox* WndOptions::AddBox(int layer, int id, const char* entry, bool checked, Handler handler) {
  LumSkin* skin = ShellUi::MainSkin();
  const POINT at = ShellUi::Position(skin, entry);
  const SIZE size = ShellUi::ImageSize(skin, entry);
  auto* box = new AppCheckBox(id, at.x, at.y, size.cx, size.cy, this);
  box->SetNormalImage(ShellUi::Image(skin, entry));
  box->SetPressedImage(ShellUi::Image(skin, (std::string(entry) + "Pushed").c_str()));
  box->SetTransparentColor(ShellUi::Colour(skin, entry));
  box->SetChecked(checked);
  box->SetHandler(this, handler);
  AddComponent(layer, box);
  return box;
}

// The caption is a button of its own that gets the box's handler, so a tap on the text acts like a
// tap on the box. Its left edge is a fixed 21 pixels from the box's left edge, whatever the box's
// width.
void WndOptions::AddCaption(int layer, int id, AppCheckBox* box, double widthFactor, const WCHAR* text,
                            bool onlineLook, Handler handler) {
  const RECT* r = box->GetRect();
  // Rectangles include their last pixel, hence the 1: a box from 10 to 25 is 16 wide, and a factor
  // of 5.5 makes its caption 88 wide. Fractions are cut off.
  const int width = static_cast<int>((r->right - r->left + 1) * widthFactor);
  AppButton* caption = ShellUi::AddCheckBoxCaption(this, layer, id, r->left + 21, r->top, width, r->bottom - r->top + 1, text, onlineLook);
  caption->SetHandler(this, handler);
}

// The options are read before any control is made, since the boxes and the slider take their first
// state from the fields.
WndOptions::WndOptions(LumElement* owner) : WndCompositor(1, 0, 0, 240, 320, owner) {
  K7Options* o = ShellUi::Options();
  // Without options the fields keep the defaults of their declarations: switches off and volume 0.
  if (o != nullptr) {
    m_animations = o->GetAnimationOn() != 0;
    // While muted, sound and music are shown as off even if their options are on. The fields then
    // differ from the stored choices, which OnBackClicked takes into account.
    m_sound = o->GetSoundOn() != 0 && o->GetMuted() == 0;
    m_music = o->GetMusicOn() != 0 && o->GetMuted() == 0;
    m_notifications = o->GetNotifyOn() != 0;
    m_volume = o->GetVolume();
    m_chat = o->GetChatOn() != 0;
    m_shareVoice = o->GetShareVoice() != 0;
    m_sharePicture = o->GetShareAvatar() != 0;
  }
  LumSkin* skin = ShellUi::MainSkin();
  ShellUi::AddImage(this, 1, 2, ShellUi::BackgroundSkin(), "wndBackgroundAll", 0, 0);
  ShellUi::AddImage(this, 2, 36, skin, "wndBackgroundTitle", 0, 0);
  ShellUi::AddText(this, 5, 3, 0, 0, 240, 28, "Title", 5, u"SETTINGS");
  // The heading's place is derived from the CHAT box, 25 pixels above it, so it moves along when
  // the skin moves the box.
  ShellUi::AddText(this, 10, 39, 0, ShellUi::Position(skin, "wndOptionCheckBoxChat").y - 25, 240, 28, "ToolbarNormal",
                   5, u"ONLINE");
  // The skin gives just the position of these lines; their size is fixed at 75 by 1.
  for (const auto& [id, entry] : {std::pair{25, "wndOptionSeparator1"}, std::pair{26, "wndOptionSeparator2"}}) {
    const POINT at = ShellUi::Position(skin, entry);
    AddComponent(11, new AppImage(id, at.x, at.y, 75, 1, ShellUi::Image(skin, entry), this));
  }
  ShellUi::AddMenuButton(this, 6, IDC_BACK, 13, 293, 80, 20, u"BACK")->SetHandler(this, kHandler<&Self::OnBackClicked>);
  // This sets m_avatars, which OnMessage and OnBackClicked use without a null check, so it has to
  // happen during construction.
  BuildAvatarChooser();

  const POINT sliderAt = ShellUi::Position(skin, "wndOptionSlider");
  const SIZE sliderSize = ShellUi::ImageSize(skin, "wndOptionSlider");
  m_slider = new AppVolumeSlider(IDC_VOLUME, sliderAt.x, sliderAt.y, sliderSize.cx, sliderSize.cy, this);
  m_slider->SetImages(ShellUi::Image(skin, "wndOptionSlider"), ShellUi::Image(skin, "wndOptionSliderThumb"));
  m_slider->SetPressedImages(ShellUi::Image(skin, "wndOptionSlider"), ShellUi::Image(skin, "wndOptionSliderThumb"));
  m_slider->SetLevelImage(ShellUi::Image(skin, "wndOptionSliderNew"));
  m_slider->SetFocusLevelImage(ShellUi::Image(skin, "wndOptionSliderNew"));
  m_slider->SetTransparentColor(ShellUi::Colour(skin, "wndOptionSliderThumb"));
  // The value is a percentage. OnVolumeChanged relies on the upper limit of 100 when it scales the
  // value to 16 bits.
  m_slider->SetMinimum(0);
  m_slider->SetMaximum(100);
  m_slider->SetValue(m_volume);
  m_slider->SetMargins(3, 2);
  m_slider->SetStep(1);
  m_slider->SetDisabledThumbVisible(false);
  m_slider->SetHandler(this, kHandler<&Self::OnVolumeChanged>);
  AddComponent(6, m_slider);
  // The label is 10 pixels high, or as high as the font's line when that is taller (a bitmap font
  // draws no line that does not fit).
  int labelHeight = 10;
  // A missing font, or a font without an image, leaves the height at 10.
  if (LumFontBuffer* font = ShellUi::Font("Warning"); font != nullptr && font->GetImage() != nullptr)
    labelHeight = std::max(labelHeight, font->GetImage()->height);
  // The label starts 12 pixels above the slider, so at the height of 10 two free rows remain
  // between them.
  ShellUi::AddText(this, 10, IDC_VOLUME_LABEL, sliderAt.x, sliderAt.y - 12, sliderSize.cx, labelHeight, "Warning", 5,
                   u"VOLUME");

  AppCheckBox* box = AddBox(5, IDC_SOUND, "wndOptionCheckBoxSound", m_sound, kHandler<&Self::OnSoundToggled>);
  AddCaption(7, IDC_SOUND_CAPTION, box, 3, u"SOUND", false, kHandler<&Self::OnSoundToggled>);
  box = AddBox(5, IDC_MUSIC, "wndOptionCheckBoxMusic", m_music, kHandler<&Self::OnMusicToggled>);
  AddCaption(7, IDC_MUSIC_CAPTION, box, 3, u"MUSIC", false, kHandler<&Self::OnMusicToggled>);
  box = AddBox(5, IDC_ANIMATIONS, "wndOptionCheckBoxAnimations", m_animations, kHandler<&Self::OnAnimationsToggled>);
  AddCaption(8, IDC_ANIMATIONS_CAPTION, box, 5, u"ANIMATIONS", false, kHandler<&Self::OnAnimationsToggled>);
  box = AddBox(5, IDC_NOTIFICATIONS, "wndOptionCheckBoxNotifications", m_notifications,
               kHandler<&Self::OnNotificationsToggled>);
  AddCaption(8, IDC_NOTIFICATIONS_CAPTION, box, 5.5, u"NOTIFICATIONS", false, kHandler<&Self::OnNotificationsToggled>);

  // The online switches: shown, and disabled while a game against the device exists.
  const bool deviceGame = WndOptionsGame::IsDeviceGame();
  // One row describes a switch and its caption together, so that both get the same handler and are
  // disabled together.
  struct Online {
    int layer, id, captionLayer, captionId;
    const char* entry;
    bool checked;
    double width;
    const WCHAR* caption;
    Handler handler;
  };
  const Online online[] = {
      {5, IDC_CHAT, 9, IDC_CHAT_CAPTION, "wndOptionCheckBoxChat", m_chat, 2, u"CHAT", kHandler<&Self::OnChatToggled>},
      {6, IDC_PICTURE, 9, IDC_PICTURE_CAPTION, "wndOptionCheckBoxMyPicture", m_sharePicture, 5, u"MY PICTURE",
       kHandler<&Self::OnMyPictureToggled>},
      {6, IDC_VOICE, 10, IDC_VOICE_CAPTION, "wndOptionCheckBoxVoice", m_shareVoice, 6, u"SHARE VOICE",
       kHandler<&Self::OnShareVoiceToggled>},
  };
  for (const Online& e : online) {
    box = AddBox(e.layer, e.id, e.entry, e.checked, e.handler);
    // The disabled picture is the same as the normal one, so the box keeps its look when it is
    // disabled. The caption is made with the online look instead.
    box->SetDisabledImage(ShellUi::Image(skin, e.entry));
    // The game's state was taken once, when the screen was built, while the key handlers ask for
    // it again at each press.
    box->SetDisabled(deviceGame);
    AddCaption(e.captionLayer, e.captionId, box, e.width, e.caption, true, e.handler);
    // AddCaption returns nothing, so the caption is looked up by its id. The result is used
    // unchecked and depends on the call just above having added it.
    GetComponent(e.captionId)->SetDisabled(deviceGame);
  }
}

// Makes the chooser first, then its three command buttons, then the frame around them. The buttons
// are reached later by id, the chooser through m_avatars.
void WndOptions::BuildAvatarChooser() {
  LumSkin* skin = ShellUi::MainSkin();
  const POINT boxAt = ShellUi::Position(skin, "wndOptionAvatarBox");
  const SIZE boxSize = ShellUi::ImageSize(skin, "wndOptionAvatarBox");
  // The right and bottom edges belong to the rectangle: a box 100 wide at x = 20 ends at 119.
  const RECT rect{boxAt.x, boxAt.y, boxAt.x + boxSize.cx - 1, boxAt.y + boxSize.cy - 1};
  m_avatars = new WndAvatarGroup(IDC_AVATARS, rect, nullptr, this);
  m_avatars->SetBackground(skin, "wndOptionAvatarBox", ShellUi::Colour(skin, "wndOptionAvatarBox"));
  // Both arrows share the transparent colour of the left one.
  const COLORREF arrows = ShellUi::Colour(skin, "wndOptionAvatarLeft");
  m_avatars->AddScrollButton(skin, "wndOptionAvatarLeft", "wndOptionAvatarLeft", "wndOptionAvatarLeftActive", arrows,
                             true);
  m_avatars->AddScrollButton(skin, "wndOptionAvatarRight", "wndOptionAvatarRight", "wndOptionAvatarRightActive",
                             arrows, false);
  K7Options* o = ShellUi::Options();
  // Picture 0 is selected when there are no options to ask.
  m_avatars->SetSelectedIndex(o != nullptr ? o->GetAvatarIndex() : 0);
  const char* const frameEntries[WndAvatarGroup::kFrames] = {"wndOptionAvatarFrame1", "wndOptionAvatarFrame2",
                                                              "wndOptionAvatarFrame3", "wndOptionAvatarFrame4",
                                                              "wndOptionAvatarFrame5"};
  POINT frames[WndAvatarGroup::kFrames];
  for (int k = 0; k < WndAvatarGroup::kFrames; ++k) frames[k] = ShellUi::Position(skin, frameEntries[k]);
  // The points are passed one by one, so this list, the entry names and kFrames have to change
  // together.
  m_avatars->SetFramePositions(frames[0], frames[1], frames[2], frames[3], frames[4]);
  AddComponent(4, m_avatars);

  struct Command {
    int id;
    const char* entry;
    const char* disabledEntry;
    const WCHAR* caption;
    Handler handler;
  };
  // The numbers in the skin names do not follow the table: DOWNLOAD is button 1, REMOVE button 2
  // and BROWSE button 3. BROWSE has no disabled picture, and the loop then sets none.
  const Command commands[] = {
      {IDC_REMOVE, "wndOptionButton2", "wndOptionButton2Disable", u"REMOVE", kHandler<&Self::OnRemoveAvatarClicked>},
      {IDC_DOWNLOAD, "wndOptionButton1", "wndOptionButton1Disable", u"DOWNLOAD", kHandler<&Self::OnDownloadClicked>},
      {IDC_BROWSE, "wndOptionButton3", nullptr, u"BROWSE", kHandler<&Self::OnBrowseClicked>},
  };
  for (const Command& c : commands) {
    const POINT at = ShellUi::Position(skin, c.entry);
    const SIZE size = ShellUi::ImageSize(skin, c.entry);
    auto* button = new AppButton(c.id, at.x, at.y, size.cx, size.cy, this);
    button->SetNormalImage(ShellUi::Image(skin, c.entry));
    button->SetPressedImage(ShellUi::Image(skin, (std::string(c.entry) + "Pushed").c_str()));
    if (c.disabledEntry != nullptr) button->SetDisabledImage(ShellUi::Image(skin, c.disabledEntry));
    button->SetTransparentColor(ShellUi::Colour(skin, c.entry));
    button->SetNormalFont(ShellUi::Font("ToolbarNormal"));
    button->SetPressedFont(ShellUi::Font("ToolbarPushed"));
    button->SetFocusFont(ShellUi::Font("ToolbarNormal"));
    button->SetDisabledFont(ShellUi::Font(c.id == IDC_REMOVE ? "ToolbarDisabled" : "ToolbarNormal"));
    button->SetTextFormat(5);
    if (c.id == IDC_DOWNLOAD) button->SetTextMargins(1, 0);
    button->SetText(c.caption);
    button->SetHandler(this, c.handler);
    AddComponent(5, button);
  }
  // Indexes below kBuiltInCount are the built-in pictures, which cannot be removed, so the first
  // index that enables REMOVE is kBuiltInCount itself. The lookup needs the buttons that the loop
  // has just added.
  GetComponent(IDC_REMOVE)->SetDisabled(o == nullptr || o->GetAvatarIndex() < K7AvatarCollector::kBuiltInCount);

  // The frame around the three buttons: 3 pixels beyond DOWNLOAD's top-left and BROWSE's bottom-right.
  const POINT first = ShellUi::Position(skin, "wndOptionButton1");
  const POINT last = ShellUi::Position(skin, "wndOptionButton3");
  const SIZE lastSize = ShellUi::ImageSize(skin, "wndOptionButton3");
  // With DOWNLOAD at x = 10 the frame starts at 7. With BROWSE at x = 150 and 60 wide, right is
  // 213, which lies one past the frame's last column, so the width is plain right - left, here
  // 206.
  const int left = first.x - 3, top = first.y - 3;
  const int right = last.x + lastSize.cx + 3, bottom = last.y + lastSize.cy + 3;
  auto* frame = new AppShapeImage(IDC_AVATAR_FRAME, left, top, right - left, bottom - top,
                                  ShellUi::Image(skin, "wndBackgroundTitle"), this);
  frame->SetFillColor(0x6FA1C8);
  const COLORREF shape[5] = {0xB1CCDE, 0x6FA1C8, 0x274256, 0x496B82, 0x25B4D2};
  for (int i = 0; i < 5; ++i) frame->SetColor(i, static_cast<int>(shape[i]));
  frame->SetFrameWidth(3);
  // The frame is added last but goes to layer 3, below the chooser's layer 4 and the buttons'
  // layer 5.
  AddComponent(3, frame);
}

WndOptions::~WndOptions() = default;

// The null check matters during construction: the chooser exists and gets its selection before
// REMOVE has been added.
void WndOptions::SetRemoveDisabled(int disabled) {
  if (LumComponent* remove = GetComponent(IDC_REMOVE)) remove->SetDisabled(disabled != 0);
  ShellUi::DrawScreen(this);
}

// The chooser does the work when it gets the message. The handled flag is there because the call
// needs a place to put it, and its value is not used.
void WndOptions::OnPicturesAdded() {
  int handled = 0;
  m_avatars->SendMessage(Lum::WM_AVATAR_ADDED, 0, 0, &handled);
  ShellUi::DrawScreen(this);
}

// The screen does not touch the picture store here; the chooser knows the selection and carries
// out the removal. The redraw follows so that the result becomes visible.
int WndOptions::OnRemoveAvatarClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  int handled = 0;
  m_avatars->SendMessage(Lum::WM_AVATAR_REMOVE, 0, 0, &handled);
  ShellUi::DrawScreen(this);
  return 1;
}

int WndOptions::OnBrowseClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  // The browse screen stays alive until this handler returns, so it still exists while the chooser
  // is updated.
  auto browse = std::make_unique<WndAvatarBrowse>(this);
  if (browse->RunModal() == 1) OnPicturesAdded();
  return 1;
}

int WndOptions::OnDownloadClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  std::unique_ptr<WndCompositor> download(K7App::CreateAvatarDownloadScreen(this));
  // The maker can return null, and then the tap has no effect beyond the click. Otherwise the
  // pointer owns the screen and frees it on return.
  if (download == nullptr) return 1;
  // A result of 1 means pictures were added: the chooser is updated and redrawn before the input
  // is flushed. Any other result just needs this screen painted again.
  if (download->RunModal() == 1) {
    OnPicturesAdded();
    Lum::FlushInput();
  } else {
    ShellUi::DrawScreen(this);
  }
  return 1;
}

// The field is what counts and the box is set from it, so a tap on the caption and a tap on the
// box end the same way. The cast is unchecked, so boxId has to be the id of a check box and not of
// its caption. Nothing reaches the options here.
int WndOptions::Toggle(bool* field, int boxId) {
  ShellUi::PlayClick();
  *field = !*field;
  static_cast<AppCheckBox*>(GetComponent(boxId))->SetChecked(*field);
  ShellUi::DrawScreen(this);
  return 1;
}

int WndOptions::OnAnimationsToggled(LumApp*, LumComponent*, int) { return Toggle(&m_animations, IDC_ANIMATIONS); }

int WndOptions::OnNotificationsToggled(LumApp*, LumComponent*, int) {
  return Toggle(&m_notifications, IDC_NOTIFICATIONS);
}

int WndOptions::OnChatToggled(LumApp*, LumComponent*, int) { return Toggle(&m_chat, IDC_CHAT); }

// The matching option is the one called ShareAvatar, written by OnBackClicked.
int WndOptions::OnMyPictureToggled(LumApp*, LumComponent*, int) { return Toggle(&m_sharePicture, IDC_PICTURE); }

int WndOptions::OnShareVoiceToggled(LumApp*, LumComponent*, int) { return Toggle(&m_shareVoice, IDC_VOICE); }

// Any tap also ends muting. If the sound option is on but muted, the field starts as false, so the
// first tap turns it to true and the sound comes back.
int WndOptions::OnSoundToggled(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  m_sound = !m_sound;
  static_cast<AppCheckBox*>(GetComponent(IDC_SOUND))->SetChecked(m_sound);
  K7Options* o = ShellUi::Options();
  if (o != nullptr) o->SetMuted(0);
  ShellUi::DrawScreen(this);
  // The new state is stored between the two clicks, so the first plays under the old setting and
  // the second under the new one.
  if (o != nullptr) o->SetSoundOn(m_sound);
  // Switching off is heard as the first click, switching on as this one.
  ShellUi::PlayClick();
  return 1;
}

// Like the sound switch, this lifts the mute in both directions. The options are updated before
// the app is told to start or stop the music.
int WndOptions::OnMusicToggled(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  m_music = !m_music;
  static_cast<AppCheckBox*>(GetComponent(IDC_MUSIC))->SetChecked(m_music);
  if (K7Options* o = ShellUi::Options()) {
    o->SetMuted(0);
    o->SetMusicOn(m_music);
  }
  ShellUi::DrawScreen(this);
  if (K7App* app = ShellUi::App()) app->PlayMusic(m_music);
  return 1;
}

int WndOptions::OnVolumeChanged(LumApp*, LumComponent*, int) {
  m_volume = m_slider->GetValue();
  if (K7Options* o = ShellUi::Options()) o->SetVolume(m_volume);
  // 50 percent gives 32750, or 0x7FEE, and 100 percent gives 65500, which still fits in 16 bits.
  // The mask keeps the level out of the upper half.
  const DWORD level = static_cast<DWORD>(m_volume * kVolumeScale) & 0xFFFF;
  // The same level goes into both halves, one for each channel: 50 percent becomes 0x7FEE7FEE.
  if (K7App* app = ShellUi::App()) app->GetSound()->SetVolume(level | (level << 16));
  return 1;
}

// Called after the base class has handled a volume key. Without rereading the option, m_volume
// would stay old and BACK would write it over the volume set by the key.
void WndOptions::SyncVolume() {
  if (K7Options* o = ShellUi::Options()) m_volume = o->GetVolume();
  m_slider->SetValue(m_volume);
  ShellUi::DrawScreen(this);
}

// The base class has to run first, because SyncVolume picks up its result. A release is reported
// as not handled.
int WndOptions::OnVolumeUp(LumApp* app, int pressed) {
  if (!pressed) return 0;
  WndCompositor::OnVolumeUp(app, pressed);
  SyncVolume();
  return 1;
}

int WndOptions::OnVolumeDown(LumApp* app, int pressed) {
  if (!pressed) return 0;
  WndCompositor::OnVolumeDown(app, pressed);
  SyncVolume();
  return 1;
}

// Collects the fields into the options, saves them in one go and then ends the modal loop with
// result 2.
int WndOptions::OnBackClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  if (K7Options* o = ShellUi::Options()) {
    o->SetAvatarIndex(m_avatars->GetSelectedIndex());
    o->SetChatOn(m_chat);
    o->SetShareAvatar(m_sharePicture);
    o->SetShareVoice(m_shareVoice);
    o->SetVolume(m_volume);
    o->SetAnimationOn(m_animations);
    // While muted, m_sound and m_music are false because of the mute and not by choice. Writing
    // them would lose the stored settings.
    if (o->GetMuted() == 0) {
      o->SetSoundOn(m_sound);
      o->SetMusicOn(m_music);
    }
    o->SetNotifyOn(m_notifications);
    // The save comes after the last setter so that it includes every change.
    o->LoadSave(1);
  }
  EndModal(2, true);
  if (K7App* app = ShellUi::App()) app->Trace(0, u"Left Options screen");
  return 1;
}

int WndOptions::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  switch (msg) {
    case WM_KEYDOWN: {
      // A separate flag keeps the caller's own untouched when the chooser declines the key and the
      // message goes on to the base class.
      int chooserHandled = 0;
      m_avatars->OnMessage(app, msg, wparam, lparam, &chooserHandled);
      if (chooserHandled) {
        *handled = 1;
        return 0;
      }
      break;
    }
    // The release of left or right stops here, whether or not the chooser took the press, so the
    // base class does not see it.
    case WM_KEYUP:
      if (wparam == VK_LEFT || wparam == VK_RIGHT) {
        *handled = 1;
        return 0;
      }
      break;
    // Key navigation starts again at row 4, the chooser's layer. The base class still gets the
    // message.
    case WM_LUM_SHOWN:
      m_keyRow = 4;
      break;
    // Notifications go to the chooser and count as handled even if it ignores them.
    case WM_LUM_NOTIFY: {
      int chooserHandled = 0;
      m_avatars->OnMessage(app, msg, wparam, lparam, &chooserHandled);
      *handled = 1;
      return 0;
    }
    default:
      break;
  }
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}

// Steps to the next lower row and wraps from 4 to the top: 4 goes to 10, or to 8 in a device game.
int WndOptions::OnKeyUp(LumApp*, int pressed) {
  if (!pressed) return 0;
  // Rows use the same numbers as the layers. Layers 9 and 10 hold the captions of the online
  // switches, which are disabled in a device game, so the rows then end at 8.
  const int top = WndOptionsGame::IsDeviceGame() ? 8 : 10;
  m_keyRow = m_keyRow <= 4 ? top : m_keyRow - 1;
  SelectItem(0, m_keyRow);
  return 0;
}

int WndOptions::OnKeyDown(LumApp*, int pressed) {
  if (!pressed) return 0;
  const int top = WndOptionsGame::IsDeviceGame() ? 8 : 10;
  // Wraps the other way, 10 to 4. The comparison with >= also brings a row beyond the top back to
  // 4.
  m_keyRow = m_keyRow >= top ? 4 : m_keyRow + 1;
  SelectItem(0, m_keyRow);
  return 0;
}

// Left and right do nothing here, as the chooser is offered them earlier, in WM_KEYDOWN.
int WndOptions::OnKeyLeft(LumApp*, int) { return 0; }

int WndOptions::OnKeyRight(LumApp*, int) { return 0; }

// Press and release are both passed on to BACK, so the soft key leaves by the same saving path as
// a tap.
int WndOptions::OnSoftKeyLeft(LumApp*, int pressed) {
  ShellUi::Press(GetComponent(IDC_BACK), pressed);
  return 1;
}

// Reported as handled without doing anything, so the key does not close the screen past the save
// in BACK.
int WndOptions::OnKeyEscape(LumApp*, int) { return 1; }

int WndOptions::PressFocusItem(LumApp*, int pressed) {
  ShellUi::Press(GetFocusItem(), pressed);
  return 1;
}
