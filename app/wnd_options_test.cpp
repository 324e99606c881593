// Tests of the settings: the mute interplay, sound and music at once, the slider against the volume keys, BACK.
#include "app/wnd_options.h"

#include "app/k7_avatar_collector.h"
#include "app/k7_screen_test.h"
#include "controls/app_check_box.h"
#include "controls/app_volume_slider.h"
#include "engine/game.h"
#include "framework/lu_surface.h"
#include "framework/lu_wave_out.h"
#include "platform/wave.h"

#include <cstring>
#include <memory>

namespace {

using O = WndOptions;

class WndOptionsTest : public K7ScreenTest {
 public:
  void SetUp() override {
    K7ScreenTest::SetUp();
    ToMenu();
  }
  void TearDown() override {
    m_screen.reset();
    K7ScreenTest::TearDown();
  }
  K7Options& Options() { return *App().GetOptions(); }
  O* Open() {
    m_screen = std::make_unique<O>(App().GetMainMenu());
    m_screen->Open();
    Cues().clear();
    return m_screen.get();
  }
  LumComponent* C(int id) { return m_screen->GetComponent(id); }
  bool Checked(int id) { return static_cast<AppCheckBox*>(C(id))->IsChecked(); }
  // The options as the registry holds them (a store writes back what it holds when it goes, so
  // each reading is dropped at once).
  static std::unique_ptr<K7Options> Stored() {
    auto stored = std::make_unique<K7Options>();
    stored->LoadSave(0);
    return stored;
  }

  std::unique_ptr<O> m_screen;
};

TEST_F(WndOptionsTest, MuteInterplay) {
  struct Case {
    const char* id;
    int touch;  // 0 nothing, else the control tapped
    int sound, music, muted;  // in the options after BACK
  } cases[] = {
      {"untouched keeps sound, music and the mute", 0, 1, 1, 1},
      {"SOUND clears the mute and ticks sound", O::IDC_SOUND, 1, 0, 0},
      // As specified: the unticked SOUND is stored once the mute is gone.
      {"MUSIC clears the mute, BACK stores the unticked SOUND", O::IDC_MUSIC_CAPTION, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Options().SetSoundOn(1);
    Options().SetMusicOn(1);
    Options().SetMuted(1);
    Open();
    EXPECT_FALSE(Checked(O::IDC_SOUND));
    EXPECT_FALSE(Checked(O::IDC_MUSIC));
    if (c.touch != 0) Tap(C(c.touch));
    Tap(C(O::IDC_BACK));
    EXPECT_EQ(m_screen->GetResult(), 2);
    EXPECT_EQ(Options().GetSoundOn(), c.sound);
    EXPECT_EQ(Options().GetMusicOn(), c.music);
    EXPECT_EQ(Options().GetMuted(), c.muted);
    EXPECT_EQ(Stored()->GetSoundOn(), c.sound);
  }
}

TEST_F(WndOptionsTest, SoundClicksTwiceAndMusicActsAtOnce) {
  Options().SetSoundOn(1);
  Options().SetMusicOn(1);
  Options().SetMuted(0);
  Open();
  Snapshot("settings");
  Tap(C(O::IDC_SOUND));
  EXPECT_EQ(Count(K7SoundCue::Click), 2);
  EXPECT_EQ(Options().GetSoundOn(), 0);
  App().PlayMusic(true);
  ASSERT_TRUE(MusicPlaying());
  Tap(C(O::IDC_MUSIC));
  EXPECT_FALSE(MusicPlaying());
  EXPECT_EQ(Options().GetMusicOn(), 0);
  Tap(C(O::IDC_MUSIC_CAPTION));
  EXPECT_TRUE(MusicPlaying());
  // Nothing is stored before BACK.
  EXPECT_EQ(Stored()->GetSoundOn(), 1);
}

TEST_F(WndOptionsTest, SliderSetsThePlayersVolumeKeysTheDevice) {
  waveOutSetVolume(nullptr, 0x80008000u);
  Options().SetVolume(50);
  Open();
  auto* slider = static_cast<AppVolumeSlider*>(C(O::IDC_VOLUME));
  EXPECT_EQ(slider->GetValue(), 50);
  // A tap at the slider's left end: the lowest value; the device volume stays.
  Cues().clear();
  const RECT* r = slider->GetRect();
  Tap(r->left + 1, (r->top + r->bottom) / 2);
  EXPECT_EQ(m_screen->GetVolume(), slider->GetValue());
  EXPECT_EQ(Options().GetVolume(), slider->GetValue());
  const DWORD level = static_cast<DWORD>(slider->GetValue() * O::kVolumeScale);
  EXPECT_EQ(App().GetSound()->GetChannel(0)->GetVolume(), level | (level << 16));
  DWORD device = 0;
  waveOutGetVolume(nullptr, &device);
  EXPECT_EQ(device, 0x80008000u);
  EXPECT_EQ(Count(K7SoundCue::Click), 0);
  // A volume key moves the device volume and the slider follows it.
  Key(VK_F6);
  waveOutGetVolume(nullptr, &device);
  EXPECT_EQ(device, 0x80008000u + 10922u * 0x10001u);
  EXPECT_EQ(slider->GetValue(), K7VolumePercent(device));
  EXPECT_EQ(Options().GetVolume(), K7VolumePercent(device));
}

TEST_F(WndOptionsTest, OnlineSwitchesAndRowsDuringADeviceGame) {
  struct Case {
    bool deviceGame;
    int lastRow;
  } cases[] = {{false, 10}, {true, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceGame);
    delete App().SetGame(c.deviceGame ? new BGammonGame(false) : nullptr);
    Open();
    for (int id : {O::IDC_CHAT, O::IDC_CHAT_CAPTION, O::IDC_PICTURE, O::IDC_PICTURE_CAPTION, O::IDC_VOICE,
                   O::IDC_VOICE_CAPTION})
      EXPECT_EQ(C(id)->IsDisabled(), c.deviceGame) << id;
    EXPECT_EQ(m_screen->GetKeyRow(), 4);
    m_screen->OnKeyUp(&App(), 1);
    EXPECT_EQ(m_screen->GetKeyRow(), c.lastRow);
    m_screen->OnKeyDown(&App(), 1);
    EXPECT_EQ(m_screen->GetKeyRow(), 4);
    if (c.deviceGame) Snapshot("settings_device_game");
  }
}

TEST_F(WndOptionsTest, PlainSwitchesWaitForBack) {
  Options().SetAnimationOn(1);
  Options().SetNotifyOn(0);
  Options().SetChatOn(1);
  const int avatar = Options().GetAvatarIndex();
  Open();
  Tap(C(O::IDC_ANIMATIONS));
  Tap(C(O::IDC_NOTIFICATIONS_CAPTION));
  Tap(C(O::IDC_CHAT));
  EXPECT_EQ(Options().GetAnimationOn(), 1);
  EXPECT_EQ(Count(K7SoundCue::Click), 3);
  Key(VK_F1);  // the left soft key is BACK
  EXPECT_EQ(m_screen->GetResult(), 2);
  const auto stored = Stored();
  EXPECT_EQ(stored->GetAnimationOn(), 0);
  EXPECT_EQ(stored->GetNotifyOn(), 1);
  EXPECT_EQ(stored->GetChatOn(), 0);
  EXPECT_EQ(stored->GetAvatarIndex(), avatar);
}

TEST_F(WndOptionsTest, AvatarChooserRemoveAndBack) {
  K7AvatarCollector* store = App().GetAvatars();
  for (BYTE v : {BYTE{60}, BYTE{61}}) {
    auto make = [v](int w, int h) {
      auto* s = new LuSurface;
      s->Create(w, h, 3, 0, false);
      std::memset(s->GetData(), v, static_cast<size_t>(s->size));
      return s;
    };
    store->AddLarge(make(68, 50));
    store->AddMedium(make(40, 31));
    store->AddSmall(make(27, 21));
  }
  Options().SetAvatarIndex(11);
  Open();
  EXPECT_TRUE(C(O::IDC_REMOVE)->IsDisabled()) << "a built-in is selected";
  EXPECT_FALSE(C(O::IDC_BROWSE)->IsDisabled());
  // The right key reaches the strip through the screen.
  Key(VK_RIGHT);
  EXPECT_EQ(m_screen->GetAvatarGroup()->GetSelectedIndex(), 12);
  EXPECT_FALSE(C(O::IDC_REMOVE)->IsDisabled());
  Key(VK_RIGHT);
  Snapshot("settings_avatars");
  // REMOVE takes the selected user picture out of the store; the one before it is selected.
  Tap(C(O::IDC_REMOVE));
  EXPECT_EQ(store->GetCount(), 13);
  EXPECT_EQ(m_screen->GetAvatarGroup()->GetSelectedIndex(), 12);
  EXPECT_FALSE(C(O::IDC_REMOVE)->IsDisabled());
  Tap(C(O::IDC_REMOVE));
  EXPECT_EQ(store->GetCount(), 12);
  EXPECT_TRUE(C(O::IDC_REMOVE)->IsDisabled());
  // DOWNLOAD without the online code registered does nothing.
  Tap(C(O::IDC_DOWNLOAD));
  EXPECT_EQ(store->GetCount(), 12);
  Tap(C(O::IDC_BACK));
  EXPECT_EQ(Options().GetAvatarIndex(), 11);
  EXPECT_EQ(Stored()->GetAvatarIndex(), 11);
}

}  // namespace
