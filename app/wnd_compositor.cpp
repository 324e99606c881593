// WndCompositor: the base of every screen of the game: key handlers, device keys, network listener.
#include "app/wnd_compositor.h"

#include "app/chat_history_link.h"
#include "app/k7_app.h"
#include "app/net_adapter.h"
#include "app/message_parts.h"
#include "framework/lu_volume.h"
#include "framework/lum_app.h"
#include "framework/lum_messages.h"
#include "platform/wave.h"
#include "platform/wide_format.h"
#include "platform/wide_string.h"
#include "transport/net_message.h"

#include <optional>
#include <string>

namespace {

constexpr int kRelayMessage = 6;  // NETMSG_RELAY
constexpr int kRelayChat = 1;     // RELAY_CHAT
constexpr size_t kNickLength = 20;  // characters of a chat nickname
constexpr size_t kChatLength = 79;  // characters of a chat line

// Minimising is a suspend of the application; without an application the key is still reported as
// handled by the callers, but nothing happens.
void Minimise(LumApp* app) {
  if (app != nullptr) app->Suspend(true);
}

// Reads the level back from the device instead of computing it from the step, so a step cut short
// at either end of the range is stored as it really came out. Without an application, or when the
// device cannot be read, the option keeps its old value.
void StoreDeviceVolume() {
  K7App* app = K7App::GetApp();
  if (app == nullptr) return;
  DWORD volume = 0;
  if (waveOutGetVolume(nullptr, &volume) != MMSYSERR_NOERROR) return;
  app->GetOptions()->SetVolume(K7VolumePercent(volume));
}

}  // namespace

int K7VolumePercent(DWORD volume) {
  // The AND is bitwise and equals the level when both channels agree. For 0x3AAAFFFF it is 0x3AAA
  // = 15018.
  DWORD both = (volume & 0xFFFFu) & (volume >> 16);
  // The division rounds down: 15018 * 100 / 65535 gives 22, and only 65535 itself gives 100. The
  // product is at most 6553500, well within 32 bits.
  return static_cast<int>(both * 100 / 65535);
}

LumCompositor* GetTopmostScreen() {
  LumCompositor* screen = Lum::GetAppActiveScreen();
  while (screen != nullptr && screen->GetModalChild() != nullptr) screen = screen->GetModalChild();
  return screen;
}

WndCompositor::WndCompositor(int id, int x, int y, int width, int height, LumElement* parent)
    : LumCompositor(id, x, y, width, height, parent) {}

WndCompositor::~WndCompositor() = default;

// The return value carries nothing; a caller learns the outcome from *handled. Cases that do not
// write it, such as the focus messages and the default, leave the caller's value in place, so it
// should be initialised before the call.
int WndCompositor::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  (void)lparam;
  // Looked up separately from the app argument, and either may be null, so each use below checks
  // the one it needs.
  K7App* k7 = K7App::GetApp();
  switch (msg) {
    case WM_PAINT:
    case WM_ERASEBKGND:
    {
      Lum::LumPainter* painter = app != nullptr ? app->GetPainter() : nullptr;
      *handled = painter != nullptr ? Draw(painter) : 0;
    }
      // Windows keeps sending WM_PAINT while part of the window is marked invalid, so the area is
      // validated after drawing. While the application is suspended or its input is closed, the
      // mark is left in place.
      if (app != nullptr && !app->IsSuspended() && app->IsInputOpen()) ValidateRect(app->GetWindow(), nullptr);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      if (k7 != nullptr) {
        // Sixteen characters hold any 32-bit number in decimal with its sign and terminator,
        // twelve at most.
        WCHAR code[16];
        swprintf(code, 16, u"%d", static_cast<int>(wparam));
        k7->Trace(1, code);
      }
      HandleKey(app, wparam, msg == WM_KEYDOWN ? 1 : 0, handled);
      return 0;
    }
    case kCloseRequestMessage:
      Lum::SendCloseRequest();
      return 0;
    case WM_LUM_OPEN:
      *handled = OnOpen(app);
      return 0;
    case WM_LUM_SETFOCUS:
      // Gaining focus turns the key click on and then starts the music; losing focus undoes the
      // two in reverse order.
      Lum::Wave::LuVolume::SetKeyClick(1);
      if (k7 != nullptr) k7->PlayMusic(true);
      return 0;
    case WM_LUM_KILLFOCUS:
      if (k7 != nullptr) k7->PlayMusic(false);
      Lum::Wave::LuVolume::SetKeyClick(0);
      return 0;
    case WM_LUM_NETPACKAGE:
      // Without a network client a stale package message is dropped.
      if (k7 != nullptr && k7->GetNetClient() != nullptr) k7->GetNetClient()->DispatchPackage();
      *handled = 1;
      return 0;
    default:
      return 0;
  }
}

// A listed key overwrites *handled with its handler's answer, even when that is 0. An unlisted key
// leaves it untouched.
int WndCompositor::HandleKey(LumApp* app, WPARAM key, int pressed, int* handled) {
  switch (key) {
    case VK_TAB: *handled = OnKeyTab(app, pressed); break;
    case VK_RETURN: *handled = OnKeyAction(app, pressed); break;
    case VK_ESCAPE: *handled = OnKeyEscape(app, pressed); break;
    case VK_LEFT: *handled = OnKeyLeft(app, pressed); break;
    case VK_UP: *handled = OnKeyUp(app, pressed); break;
    case VK_RIGHT: *handled = OnKeyRight(app, pressed); break;
    case VK_DOWN: *handled = OnKeyDown(app, pressed); break;
    case VK_DELETE: *handled = OnKeyDelete(app, pressed); break;
    case VK_LWIN: *handled = OnKeyWindows(app, pressed); break;
    case VK_F1: *handled = OnSoftKeyLeft(app, pressed); break;
    case VK_F2: *handled = OnSoftKeyRight(app, pressed); break;
    case VK_F3:
    case VK_F4:
    case VK_F18:
      *handled = 1;
      // Both edges count as handled, but only the release minimises, so one press suspends once.
      if (!pressed) Minimise(app);
      break;
    case VK_F6: *handled = OnVolumeUp(app, pressed); break;
    case VK_F7: *handled = OnVolumeDown(app, pressed); break;
    default: break;
  }
  return 0;
}

// The defaults answer 0, "not handled", so a screen overrides just the keys it uses. OnOpen's
// answer ends up in the same flag, through WM_LUM_OPEN.
int WndCompositor::OnOpen(LumApp*) { return 0; }
int WndCompositor::OnKeyRight(LumApp*, int) { return 0; }
int WndCompositor::OnKeyLeft(LumApp*, int) { return 0; }
int WndCompositor::OnKeyUp(LumApp*, int) { return 0; }
int WndCompositor::OnKeyDown(LumApp*, int) { return 0; }
int WndCompositor::OnKeyAction(LumApp*, int) { return 0; }
int WndCompositor::OnSoftKeyLeft(LumApp*, int) { return 0; }
int WndCompositor::OnSoftKeyRight(LumApp*, int) { return 0; }
int WndCompositor::OnKeyDelete(LumApp*, int) { return 0; }
int WndCompositor::OnKeyTab(LumApp*, int) { return 0; }
int WndCompositor::OnKeyEscape(LumApp*, int) { return 0; }

int WndCompositor::OnKeyWindows(LumApp* app, int pressed) {
  if (!pressed) Minimise(app);
  return 1;
}

int WndCompositor::OnVolumeUp(LumApp*, int pressed) {
  if (!pressed) return 0;
  // The order matters: the step has to reach the device before StoreDeviceVolume reads it back, or
  // the options would keep the previous level.
  Lum::Wave::LuVolume::Increase(kVolumeStep);
  // Asynchronous, so the key handler does not wait for the sound. With SND_NOSTOP a sound that is
  // already playing goes on, and this one is dropped.
  sndPlaySound(u"Empty", SND_ASYNC | SND_NOSTOP);
  StoreDeviceVolume();
  return 1;
}

int WndCompositor::OnVolumeDown(LumApp*, int pressed) {
  if (!pressed) return 0;
  // Each channel steps separately: 0x7FFF8000 becomes 0x55555556, which is stored as 33 percent.
  Lum::Wave::LuVolume::Decrease(kVolumeStep);
  sndPlaySound(u"Empty", SND_ASYNC | SND_NOSTOP);
  StoreDeviceVolume();
  return 1;
}

// Parts count from zero: 1 is the relay code, 2 the seat, 3 the nickname and 4 the text. The
// answer is 0 whether or not a line was recorded, so it cannot be used to tell.
int WndCompositor::OnNetMessage(Lum::LumNetClient*, NetMessage* message) {
  if (message == nullptr || message->GetType() != kRelayMessage) return 0;
  MessageParts parts(*message);
  std::optional<int32_t> code = parts.ParseInt(1);
  // ParseInt gives no value for text such as "1x", so the code is tested for presence before it is
  // compared. Both text parts must exist before they are read below.
  if (!code || *code != kRelayChat || !parts.Has(3) || !parts.Has(4)) return 0;
  K7App* app = K7App::GetApp();
  IChatHistory* history = app != nullptr ? app->GetChatHistory() : nullptr;
  if (history == nullptr) return 0;
  // The sending game writes "0" as the seat, so the line is credited to the other player's
  // seat under the nickname it carries.
  std::u16string name = bg::FromCodePage1252(parts.Text(3)).substr(0, kNickLength);
  // The cut comes after the conversion. Each code page 1252 byte becomes one UTF-16 unit, so no
  // character is split, and a shorter text passes unchanged.
  std::u16string text = bg::FromCodePage1252(parts.Text(4)).substr(0, kChatLength);
  history->Add(name.c_str(), 1, text.c_str());
  return 0;
}

int WndCompositor::OnNetError(Lum::LumNetClient*, NetError*) { return 0; }
int WndCompositor::OnNetInformation(Lum::LumNetClient*, NetInformation*) { return 0; }
