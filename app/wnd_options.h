// WndOptions: the SETTINGS screen: sound, music, volume, animations, notifications and the online sharing switches.
#pragma once

#include "app/wnd_avatar_group.h"
#include "app/wnd_compositor.h"

#include <cstdint>

class AppButton;
class AppCheckBox;
class AppVolumeSlider;

// Run modally by the main menu and the game table's MENU popup. Sound, music, the mute switch
// and the volume act on the options and the running sound at once; the other switches are kept
// in the screen's fields and written back, with a save, by BACK, which also stores the avatar
// chooser's selection. BROWSE and DOWNLOAD add pictures to the avatar store (the download screen
// lives with the online code and is made through K7App's maker); REMOVE takes the selected user
// picture out of it.
class WndOptions : public WndCompositor, public IAvatarGroupOwner {
 public:
  enum ControlId : int {
    IDC_AVATARS = 4,
    IDC_BACK = 5,
    IDC_DOWNLOAD = 7,
    IDC_REMOVE = 8,
    IDC_BROWSE = 9,
    IDC_CHAT_CAPTION = 10,
    IDC_CHAT = 11,
    IDC_PICTURE_CAPTION = 12,
    IDC_PICTURE = 13,
    IDC_ANIMATIONS_CAPTION = 14,
    IDC_ANIMATIONS = 15,
    IDC_NOTIFICATIONS_CAPTION = 16,
    IDC_NOTIFICATIONS = 17,
    IDC_SOUND_CAPTION = 18,
    IDC_SOUND = 19,
    IDC_MUSIC_CAPTION = 20,
    IDC_MUSIC = 21,
    IDC_VOLUME = 22,
    IDC_VOLUME_LABEL = 23,
    IDC_AVATAR_FRAME = 32,
    IDC_VOICE = 37,
    IDC_VOICE_CAPTION = 38,
  };
  // One volume percent as a channel's level of the sound players (0 to 65,500).
  static constexpr int kVolumeScale = 655;

  explicit WndOptions(LumElement* owner);
  ~WndOptions() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnKeyRight(LumApp* app, int pressed) override;
  int OnKeyLeft(LumApp* app, int pressed) override;
  int OnKeyUp(LumApp* app, int pressed) override;
  int OnKeyDown(LumApp* app, int pressed) override;
  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnKeyEscape(LumApp* app, int pressed) override;
  int OnVolumeUp(LumApp* app, int pressed) override;
  int OnVolumeDown(LumApp* app, int pressed) override;
  virtual int MoveUp(LumApp* app, int pressed) { return OnKeyUp(app, pressed); }
  virtual int MoveDown(LumApp* app, int pressed) { return OnKeyDown(app, pressed); }
  virtual int MoveLeft(LumApp* app, int pressed) { return OnKeyLeft(app, pressed); }
  virtual int MoveRight(LumApp* app, int pressed) { return OnKeyRight(app, pressed); }
  virtual int PressFocusItem(LumApp* app, int pressed);

  int OnSoundToggled(LumApp* app, LumComponent* box, int code);
  int OnMusicToggled(LumApp* app, LumComponent* box, int code);
  int OnAnimationsToggled(LumApp* app, LumComponent* box, int code);
  int OnNotificationsToggled(LumApp* app, LumComponent* box, int code);
  int OnChatToggled(LumApp* app, LumComponent* box, int code);
  int OnMyPictureToggled(LumApp* app, LumComponent* box, int code);
  int OnShareVoiceToggled(LumApp* app, LumComponent* box, int code);
  int OnVolumeChanged(LumApp* app, LumComponent* slider, int code);
  int OnBackClicked(LumApp* app, LumComponent* button, int code);
  int OnRemoveAvatarClicked(LumApp* app, LumComponent* button, int code);
  int OnDownloadClicked(LumApp* app, LumComponent* button, int code);
  int OnBrowseClicked(LumApp* app, LumComponent* button, int code);

  // IAvatarGroupOwner: REMOVE's state, then the whole screen drawn.
  void SetRemoveDisabled(int disabled) override;
  WndAvatarGroup* GetAvatarGroup() const { return m_avatars; }

  int GetKeyRow() const { return m_keyRow; }
  int GetVolume() const { return m_volume; }

 private:
  using Handler = int (*)(void*, LumApp*, LumComponent*, int);
  AppCheckBox* AddBox(int layer, int id, const char* entry, bool checked, Handler handler);
  void AddCaption(int layer, int id, AppCheckBox* box, double widthFactor, const WCHAR* text, bool onlineLook,
                  Handler handler);
  // Inverts a plain switch and shows it.
  int Toggle(bool* field, int boxId);
  void SyncVolume();
  void BuildAvatarChooser();
  // After BROWSE or DOWNLOAD ended with 1: the chooser selects the newest picture.
  void OnPicturesAdded();

  bool m_animations = false;
  bool m_sound = false;
  bool m_music = false;
  bool m_notifications = false;
  int32_t m_volume = 0;
  bool m_chat = false;
  bool m_shareVoice = false;
  bool m_sharePicture = false;
  int32_t m_keyRow = 4;
  AppVolumeSlider* m_slider = nullptr;  // owned by its layer
  WndAvatarGroup* m_avatars = nullptr;   // owned by its layer
};
