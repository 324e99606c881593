// K7App: the game's application object: start-up, the owned skins, fonts, sounds, screens and game.
#include "app/k7_test_control.h"
#include "app/k7_app.h"

#include "app/chat_history_link.h"
#include "app/k7_avatar_collector.h"
#include "app/k7_log.h"
#include "app/k7_painter.h"
#include "app/k7_test_control.h"
#include "app/net_adapter.h"
#include "app/wnd_compositor.h"
#include "app/wnd_splash.h"
#include "controls/app_volume_slider.h"
#include "engine/game.h"
#include "engine/game_net_client.h"
#include "engine/game_view.h"
#include "framework/lu_volume.h"
#include "framework/lum_component.h"
#include "framework/lum_font_buffer.h"
#include "framework/lum_font_collection.h"
#include "framework/lum_skin.h"
#include "framework/lum_sound_fragment_loop.h"
#include "platform/resources.h"
#include "platform/shell_notification.h"
#include "platform/wide_format.h"
#include "platform/wide_string.h"
#include "resources/font_table.h"
#include "resources/resource_names.h"

#include <string>

namespace {

// {4D77F1D0-B831-4687-89F4-1CEA24B61EE0}
constexpr GUID kNotificationClass = {0x4D77F1D0, 0xB831, 0x4687, {0x89, 0xF4, 0x1C, 0xEA, 0x24, 0xB6, 0x1E, 0xE0}};

// Static storage, because GetSettings hands out pointers to these buffers that have to stay valid
// after it returns.
WCHAR g_title[128];
WCHAR g_className[128];

}  // namespace

LumApp* CreateApplication(HINSTANCE, HINSTANCE, LPWSTR, int) {
  return new (std::nothrow) K7App;
}

K7App::K7App() = default;

// When ExitInstance ran, these pointers are already null and the deletes do nothing. Each setter
// clears its member before the delete runs, so a destructor that asks the application for that
// object gets null instead of one being destroyed.
K7App::~K7App() {
  // What ExitInstance did not free (it did not run) goes now; the screens first, while the
  // skins and fonts they show still exist.
  delete SetMainMenu(nullptr);
  delete SetSplash(nullptr);
  delete SetGameScreen(nullptr);
  delete SetLobby(nullptr);
  delete SetGame(nullptr);
  delete SetChatHistory(nullptr);
  delete SetNetClient(nullptr);
  // The comparison leaves a host alone that someone else has installed in the meantime.
  if (m_hostSet && BG::GetGameHost() == this) BG::SetGameHost(nullptr);
}

K7App* K7App::GetApp() {
  // The checked cast gives null both when no application exists and when it is of another class,
  // so callers test the result.
  return dynamic_cast<K7App*>(Lum::g_App);
}

// Initialized with a constant, so it is null before any dynamic initialization runs. A maker
// registered by another file's static initializer is therefore not overwritten later.
static K7App::ScreenMaker s_loginScreenMaker = nullptr;

void K7App::SetLoginScreenMaker(ScreenMaker maker) {
  s_loginScreenMaker = maker;
}

WndCompositor* K7App::CreateLoginScreen() {
  return s_loginScreenMaker != nullptr ? s_loginScreenMaker() : nullptr;
}

static K7App::OwnedScreenMaker s_avatarDownloadMaker = nullptr;

void K7App::SetAvatarDownloadMaker(OwnedScreenMaker maker) {
  s_avatarDownloadMaker = maker;
}

WndCompositor* K7App::CreateAvatarDownloadScreen(WndCompositor* owner) {
  return s_avatarDownloadMaker != nullptr ? s_avatarDownloadMaker(owner) : nullptr;
}

static K7App::OwnedScreenMaker s_tableInfoMaker = nullptr;

void K7App::SetTableInfoMaker(OwnedScreenMaker maker) {
  s_tableInfoMaker = maker;
}

WndCompositor* K7App::CreateTableInfo(WndCompositor* owner) {
  return s_tableInfoMaker != nullptr ? s_tableInfoMaker(owner) : nullptr;
}

void K7App::GetSettings(LumSettings* settings, LumVersionInfo* version) {
  HINSTANCE instance = GetInstance();
  // LoadStringW returns 0 when the string is missing; the built-in text then keeps the title from
  // being empty. The class name below works the same way.
  if (LoadStringW(instance, 1, g_title, 128) == 0) wcscpy(g_title, u"Backgammon");
  if (LoadStringW(instance, 2, g_className, 128) == 0) wcscpy(g_className, u"GammonClass");
  settings->title = g_title;
  settings->className = g_className;
  settings->width = 240;
  settings->height = 320;
  settings->allowMultipleInstances = false;
  settings->icon = static_cast<WORD>(res::kIcon);
  if (version == nullptr) return;
  WCHAR revision[10] = {};
  LoadStringW(instance, 3, revision, 10);
  wcsncpy(version->name, g_title, 79);
  // wcsncpy writes no terminator when the title has 79 characters or more, so the last place is
  // set by hand.
  version->name[79] = 0;
  wcscpy(version->buildDate, u"Mar 14 2007");
  version->major = 1;
  version->minor = 0;
  version->build = 4;
  // Text that is no number, or a missing string 3, gives revision 0.
  version->revision = static_cast<int32_t>(_wtol(revision));
}

DWORD K7App::GetAvailableMemory() {
  LumMemoryStatus status{};
  Lum::GetMemoryStatus(&status);
  return status.availPhys;
}

// SetReadOnly comes first because ExitInstance calls LoadSave(1) after a stopped start too, and a
// stop can come before the options were loaded. The avatar store exists only when the stop comes
// from BuildFonts. The window is destroyed after the message box, which uses it as owner. The
// result 0 is passed straight on by the callers.
int K7App::StopStart(const WCHAR* text) {
  K7Log("%s", bg::ToUtf8(text).c_str());
  m_options.SetReadOnly();
  if (m_avatars) m_avatars->SetSaveOnDestroy(false);
  MessageBoxW(GetWindow(), text, u"BGammon", MB_ICONERROR);
  if (IsWindow(GetWindow())) DestroyWindow(GetWindow());
  return 0;
}

bool K7App::LoadSkinResource(LumSkin* skin, int resourceId) {
  return skin->Load(GetInstance(), resourceId);
}

int K7App::LoadSkin(std::unique_ptr<LumSkin>& skin, int resourceId) {
  // The new object goes into the member before loading, so after a failure the member is not null
  // and ExitInstance releases it.
  skin = std::make_unique<LumSkin>();
  if (LoadSkinResource(skin.get(), resourceId)) return 1;
  std::u16string text = bg::FormatWide(u"The resource SKINDAT %d could not be loaded (%s).\r\nThe game cannot start.",
                                       resourceId, bg::FromUtf8(skin->GetLoadError()).c_str());
  return StopStart(text.c_str());
}

// Needs the main skin and the font collection, so it runs after both exist. The first missing
// strip stops the start; fonts added before it stay in the collection.
int K7App::BuildFonts() {
  for (const res::BitmapFontSpec& spec : res::kBitmapFonts) {
    // This start value is what the font receives if GetColor writes nothing for the entry.
    COLORREF key = 0xFFFFFFFF;
    m_mainSkin->GetColor(spec.entry, &key);
    LuSurface* strip = m_mainSkin->GetImage(spec.entry);
    if (strip == nullptr) {
      std::u16string text =
          bg::FormatWide(u"The font strip \"%s\" is missing from the resource SKINDAT %d.\r\nThe game cannot start.",
                         bg::FromUtf8(spec.entry).c_str(), res::kSkinMain);
      return StopStart(text.c_str());
    }
    auto* font = new LumFontBuffer(strip, spec.chars, spec.separator, key);
    // The collection takes the font over only when it accepts it; a refused font is still owned
    // here.
    if (!m_fonts->AddBitmapFont(spec.name, font)) delete font;
  }
  return 1;
}

// The order of the steps matters: the skins come before the splash, the faces skin before the
// avatar store that points to it, and the main skin before the fonts cut from it. Each failure
// returns 0 at once and leaves m_started false.
int K7App::InitInstance(LumDisplayProperties* display) {
  // 1. Enough free memory.
  if (GetAvailableMemory() <= kMinimumMemory - 1) {
    // The limit itself passes: 5242880 free bytes go on, 5242879 stop. This exit comes before
    // SetGameHost, so m_hostSet stays false and the engine's host is untouched.
    m_options.SetReadOnly();
    MessageBoxW(GetWindow(),
                u"There is not enough memory to launch the application!\r\nNeeds at least 5.3Mb to run\r\nPlease, "
                u"free storage and try again.",
                u"BGammon", MB_ICONERROR);
    DestroyWindow(GetWindow());
    return 0;
  }
  BG::SetGameHost(this);
  m_hostSet = true;
  // The hook is a plain function without captures, so it looks the application up at each click
  // and stays silent when there is none.
  AppVolumeSlider::SetClickCueHook([] {
    if (K7App* app = K7App::GetApp()) app->GetSound()->PlayCue(K7SoundCue::Click);
  });
  // 2. The painter.
  delete SetPainter(new K7Painter(display));
  // 3, 4. The background and main skins.
  if (!LoadSkin(m_backgroundSkin, res::kSkinBackground)) return 0;
  if (!LoadSkin(m_mainSkin, res::kSkinMain)) return 0;
  // 5. The splash. Opening paints it at once: its fade-in and animation run here, before the
  // rest of the start-up, which needs none of what it shows.
  auto* splash = new WndSplash;
  // Stored before Open, so that code running during the opening already finds the splash through
  // GetSplash.
  delete SetSplash(splash);
  splash->Open();
  // 6. The sound effects.
  if (!m_sound.LoadResource(GetInstance(), res::kSoundEffects, u"SOUND", 2))
    return StopStart(u"The resource SOUND 143 could not be loaded.\r\nThe game cannot start.");
  // 7. The options.
  m_options.LoadSave(0);
  // 8. The volume option follows the device volume.
  DWORD volume = 0;
  Lum::Wave::LuVolume::GetDeviceVolume(&volume);
  // Has to follow LoadSave(0), or the stored volume would replace the one of the device.
  m_options.SetVolume(K7VolumePercent(volume));
  // 9, 10. The faces and smiley skins.
  if (!LoadSkin(m_facesSkin, res::kSkinFaces)) return 0;
  if (!LoadSkin(m_smileySkin, res::kSkinSmileys)) return 0;
  // 11. The avatar store.
  m_avatars = std::make_unique<K7AvatarCollector>(m_facesSkin.get());
  // 12, 13. The bitmap fonts.
  m_fonts = std::make_unique<LumFontCollection>();
  if (!BuildFonts()) return 0;
  // Set last, so ExitInstance can tell a full start from a stopped one.
  m_started = true;
  return 1;
}

int K7App::OnIdle(int count) {
  K7TestControl::Poll();
  return LumApp::OnIdle(count);
}

// Also runs after a stopped start, so every member may still be null here. The options are saved
// first, while everything else exists, and the network client is closed before the screens and the
// game go.
int K7App::ExitInstance() {
  m_options.LoadSave(1);
  if (m_netClient != nullptr) {
    m_netClient->Close(false);
    delete SetNetClient(nullptr);
  }
  for (auto* skin : {&m_mainSkin, &m_facesSkin, &m_smileySkin, &m_backgroundSkin}) {
    // A skin is null when the start stopped before its step; reset on a null pointer does nothing.
    if (*skin) (*skin)->ReleaseAll();
    skin->reset();
  }
  if (m_avatars && !m_started) m_avatars->SetSaveOnDestroy(false);
  m_avatars.reset();
  delete SetChatHistory(nullptr);
  delete SetMainMenu(nullptr);
  delete SetSplash(nullptr);
  delete SetGameScreen(nullptr);
  delete SetLobby(nullptr);
  delete SetGame(nullptr);
  m_music.reset();
  if (m_fonts) m_fonts->Release();
  m_fonts.reset();
  SetActiveScreen(nullptr);
  // m_hostSet is cleared right after this, so the destructor does not repeat the step.
  if (m_hostSet && BG::GetGameHost() == this) BG::SetGameHost(nullptr);
  m_hostSet = false;
  // Without this the slider would keep calling into the application after its shutdown.
  AppVolumeSlider::SetClickCueHook(nullptr);
  return 0;
}

void K7App::PlayMusic(bool on) {
  if (!on) {
    // Stopping keeps the player, so the next start needs no loading.
    if (m_music && !m_music->IsStopped()) m_music->StopPlayback(0);
    return;
  }
  if (!m_options.GetMusicOn() || m_options.GetMuted() || IsSuspended()) return;
  // Loaded on first use only, and the two fragments are added just once. A later call finds the
  // player ready and merely starts it, or does nothing while it is running.
  if (!m_music) {
    m_music = std::make_unique<Lum::Wave::LumSoundFragmentLoop>();
    m_music->LoadFromResource(GetInstance(), res::kSoundMusic, u"SOUND", 2);
    m_music->InsertFragment(res::kMusicFragments[0].startMs, res::kMusicFragments[0].endMs);
    m_music->AddFragment(res::kMusicFragments[1].startMs, res::kMusicFragments[1].endMs);
  }
  if (!m_music->IsRunning()) m_music->Start();
}

void K7App::ShowNotification(const WCHAR* text) {
  if (!IsSuspended() || !m_options.GetNotifyOn()) return;
  if (m_gameScreen != nullptr) {
    // Killing the timer first gives a second notification its full 20000 ms instead of the rest of
    // the first one's time. This matches the 20 seconds of csDuration below.
    LumApp::KillElementTimer(m_gameScreen, kNotificationTimer);
    LumApp::SetElementTimer(m_gameScreen, kNotificationTimer, 20000);
  }
  WCHAR html[260];
  // A null text becomes an empty paragraph, since %s needs a valid string.
  swprintf(html, 260, u"<html><body><p align=\"center\">%s</p></body></html>", text != nullptr ? text : u"");
  SHNOTIFICATIONDATA data{};
  data.cbStruct = sizeof data;
  data.dwID = kNotificationId;
  data.npPriority = SHNP_INFORM;
  data.csDuration = 20;
  data.hicon = nullptr;
  data.grfFlags = 0;
  data.clsid = kNotificationClass;
  data.hwndSink = GetWindow();
  data.pszHTML = html;
  data.pszTitle = u"Backgammon";
  data.lParam = 0;
  SHNotificationAdd(&data);
}

void K7App::PressComponent(LumComponent* component, bool pressed) {
  // The check applies to the key-up as well: a component disabled or hidden between the two calls
  // gets no WM_KEYUP.
  if (component == nullptr || component->IsDisabled() || !component->IsVisible()) return;
  component->SendMessage(pressed ? WM_KEYDOWN : WM_KEYUP, VK_RETURN, 0, nullptr);
}

IGameView* K7App::GetGameView() {
  // Null when there is no game screen or when it does not implement IGameView.
  return dynamic_cast<IGameView*>(m_gameScreen);
}

IGameNetClient* K7App::GetGameNetClient() {
  return dynamic_cast<IGameNetClient*>(m_netClient);
}

// The engine knows the screen only as IGameView, while the base class keeps its timers by
// LumElement, so the checked cast crosses from one to the other. A null screen, or one that is no
// element, is ignored.
void K7App::KillElementTimer(IGameView* screen, GameTimer timer) {
  if (auto* element = dynamic_cast<LumElement*>(screen))
    LumApp::KillElementTimer(element, static_cast<int>(timer));
}

LumFontBuffer* K7App::GetFont(const char* name) const {
  // The collection is missing before step 12 of InitInstance and again after ExitInstance; both
  // give null.
  return m_fonts ? m_fonts->GetBitmapFont(name) : nullptr;
}

// The class id of the game's shell notifications, for the screen that removes the bubble.
const GUID& K7NotificationClass() {
  return kNotificationClass;
}
