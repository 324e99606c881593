// K7App: the game's application object: start-up, the owned skins, fonts, sounds, screens and game.
#pragma once

#include "app/k7_options.h"
#include "app/k7_sound_wrapper.h"
#include "engine/element_timers.h"
#include "engine/game_host.h"
#include "engine/shell_notifier.h"
#include "framework/lum_app.h"

#include <memory>

class BGammonGame;
class IChatHistory;
class K7AvatarCollector;
class LumComponent;
class LumFontBuffer;
class LumFontCollection;
class LumSkin;
class WndCompositor;
class UpdateInfo;
namespace Lum {
class INetAdapter;
namespace Wave {
class LumSoundFragmentLoop;
}
}  // namespace Lum

// One per process (K7App::GetApp). The framework creates it through CreateApplication, calls
// GetSettings, opens the window and the display, calls InitInstance, runs the loop, calls
// ExitInstance and deletes it. It owns the four skins, the fonts, the music player, the avatar
// store, the sound effects and the options, and the screens, game and online objects below.
// It is the engine's host (BG::SetGameHost) from InitInstance to ExitInstance.
//
// The pointer members are set by the code that creates those objects: a setter stores the new
// pointer (the application owns it from then on) and returns the previous one, which the caller
// deletes (or hands to DeleteLater when it is running its own handler). ExitInstance deletes
// what is left. User-interface thread only.
class K7App : public LumApp, public IGameHost, public IShellNotifier, public IElementTimers {
 public:
  // The element timer of the game screen that removes the shell notification.
  static constexpr int kNotificationTimer = 4;  // IDT_NOTIFICATION
  static constexpr DWORD kNotificationId = 4711;  // ID_SHELL_NOTIFICATION
  // Less free physical memory than this stops the start.
  static constexpr DWORD kMinimumMemory = 0x500000;

  K7App();
  ~K7App() override;

  // The application object as a K7App; null before it exists (or for another application).
  static K7App* GetApp();
  // The login screen with no owner, made by the online code, which registers the maker at the
  // program's start (app/ holds no symbol of online/); null when none is registered.
  using ScreenMaker = WndCompositor* (*)();
  static void SetLoginScreenMaker(ScreenMaker maker);
  static WndCompositor* CreateLoginScreen();
  // The picture download screen of the settings, over `owner`, made by the online code in the
  // same way; the caller runs it modally and deletes it. Null when none is registered.
  using OwnedScreenMaker = WndCompositor* (*)(WndCompositor* owner);
  static void SetAvatarDownloadMaker(OwnedScreenMaker maker);
  static WndCompositor* CreateAvatarDownloadScreen(WndCompositor* owner);
  // The table information popup over its owner (the device game's TABLE INFO), made the same
  // way; the caller runs it modally and deletes it. Null when none is registered.
  static void SetTableInfoMaker(OwnedScreenMaker maker);
  static WndCompositor* CreateTableInfo(WndCompositor* owner);

  void GetSettings(LumSettings* settings, LumVersionInfo* version) override;
  int InitInstance(LumDisplayProperties* display) override;
  int ExitInstance() override;
  // Serves the test control channel when it is open (K7TestControl), then the base's idle work.
  int OnIdle(int count) override;

  // true: starts the background music when music is on, not muted and not suspended; false:
  // stops it at once.
  void PlayMusic(bool on);
  // A shell notification bubble, only while the program is in the background and the notify
  // option is on; removed after 20 s.
  void ShowNotification(const WCHAR* text) override;
  // Sends a VK_RETURN key-down (pressed) or key-up to the component, unless it is null,
  // disabled or hidden.
  void PressComponent(LumComponent* component, bool pressed);
  // A trace hook of the screens' handlers; does nothing.
  void Trace(int level, const WCHAR* text) { (void)level; (void)text; }

  // IGameHost.
  IGameView* GetGameView() override;
  IGameOptions* GetGameOptions() override { return &m_options; }
  ISoundCues* GetSoundCues() override { return &m_sound; }
  IShellNotifier* GetShellNotifier() override { return this; }
  IElementTimers* GetElementTimers() override { return this; }
  IGameNetClient* GetGameNetClient() override;
  // IElementTimers.
  void KillElementTimer(IGameView* screen, GameTimer timer) override;
  using LumApp::KillElementTimer;

  // Owned resources (null before InitInstance made them).
  LumSkin* GetMainSkin() const { return m_mainSkin.get(); }
  LumSkin* GetFacesSkin() const { return m_facesSkin.get(); }
  LumSkin* GetSmileySkin() const { return m_smileySkin.get(); }
  LumSkin* GetBackgroundSkin() const { return m_backgroundSkin.get(); }
  LumFontCollection* GetFonts() const { return m_fonts.get(); }
  // A bitmap font of the collection by name ("SmallAvatar", "Button", ...); null when missing.
  LumFontBuffer* GetFont(const char* name) const;
  K7SoundWrapper* GetSound() { return &m_sound; }
  K7Options* GetOptions() { return &m_options; }
  K7AvatarCollector* GetAvatars() const { return m_avatars.get(); }
  Lum::Wave::LumSoundFragmentLoop* GetMusic() const { return m_music.get(); }

  // Screens, game and online objects (owned; see the class comment for the setters).
  WndCompositor* GetSplash() const { return m_splash; }
  WndCompositor* SetSplash(WndCompositor* screen) { return Exchange(m_splash, screen); }
  WndCompositor* GetMainMenu() const { return m_mainMenu; }
  WndCompositor* SetMainMenu(WndCompositor* screen) { return Exchange(m_mainMenu, screen); }
  // The current game screen (a WndGame); GetGameView answers it for the engine.
  WndCompositor* GetGameScreen() const { return m_gameScreen; }
  WndCompositor* SetGameScreen(WndCompositor* screen) { return Exchange(m_gameScreen, screen); }
  WndCompositor* GetLobby() const { return m_lobby; }
  WndCompositor* SetLobby(WndCompositor* screen) { return Exchange(m_lobby, screen); }
  BGammonGame* GetGame() const { return m_game; }
  BGammonGame* SetGame(BGammonGame* game) { return Exchange(m_game, game); }
  IChatHistory* GetChatHistory() const { return m_chatHistory; }
  IChatHistory* SetChatHistory(IChatHistory* history) { return Exchange(m_chatHistory, history); }
  // The game's network client while online; null offline.
  Lum::INetAdapter* GetNetClient() const { return m_netClient; }
  Lum::INetAdapter* SetNetClient(Lum::INetAdapter* client) { return Exchange(m_netClient, client); }
  // Not owned.
  UpdateInfo* GetUpdateInfo() const { return m_updateInfo; }
  void SetUpdateInfo(UpdateInfo* info) { m_updateInfo = info; }
  // Set while a game of the table is being stored on the server.
  BYTE GetStoring() const { return m_storing; }
  void SetStoring(BYTE storing) { m_storing = storing; }

  // Whether InitInstance ran all its steps (false after an early stop).
  bool IsStarted() const { return m_started; }

 protected:
  // The free physical memory (bytes); tests replace it.
  virtual DWORD GetAvailableMemory();
  // Loads "SKINDAT" resource `resourceId` of the program into the skin; tests replace it.
  virtual bool LoadSkinResource(LumSkin* skin, int resourceId);
  // Shows why the start stops (a system message box naming the failed step) and destroys the
  // main window, so that the message loop ends at once; returns 0 for InitInstance.
  int StopStart(const WCHAR* text);

 private:
  template <typename T>
  static T* Exchange(T*& member, T* value) {
    T* previous = member;
    member = value;
    return previous;
  }
  int LoadSkin(std::unique_ptr<LumSkin>& skin, int resourceId);
  int BuildFonts();

  std::unique_ptr<LumSkin> m_mainSkin;
  std::unique_ptr<LumSkin> m_facesSkin;
  std::unique_ptr<LumSkin> m_smileySkin;
  std::unique_ptr<LumSkin> m_backgroundSkin;
  WndCompositor* m_splash = nullptr;      // owned
  WndCompositor* m_mainMenu = nullptr;    // owned
  WndCompositor* m_gameScreen = nullptr;  // owned
  WndCompositor* m_lobby = nullptr;       // owned
  BGammonGame* m_game = nullptr;          // owned
  std::unique_ptr<Lum::Wave::LumSoundFragmentLoop> m_music;
  std::unique_ptr<K7AvatarCollector> m_avatars;
  K7SoundWrapper m_sound;
  K7Options m_options;
  IChatHistory* m_chatHistory = nullptr;    // owned
  Lum::INetAdapter* m_netClient = nullptr;  // owned
  UpdateInfo* m_updateInfo = nullptr;       // not owned
  std::unique_ptr<LumFontCollection> m_fonts;
  BYTE m_storing = 0;
  bool m_started = false;
  bool m_hostSet = false;
};

// The class id of the game's shell notifications ({4D77F1D0-B831-4687-89F4-1CEA24B61EE0}), for
// the screen that removes the bubble (SHNotificationRemove with kNotificationId).
const GUID& K7NotificationClass();

// The application factory the program registers in Lum::AppFactory: one new K7App (null when
// memory is exhausted).
LumApp* CreateApplication(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);
