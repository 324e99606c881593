// WndGameOnline: the online table's controls, clock, toolbars, game and storing messages, leaving and exits.
#include "online/wnd_game_online.h"

#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"
#include "app/k7_message_box.h"
#include "app/message_parts.h"
#include "app/shell_ui.h"
#include "app/toolbar_game.h"
#include "app/toolbar_menu.h"
#include "app/wnd_main_menu.h"
#include "app/wnd_options.h"
#include "app/wnd_options_game.h"
#include "app/wnd_player_info.h"
#include "controls/app_check_box.h"
#include "controls/app_hot_zone.h"
#include "controls/app_shape_image.h"
#include "controls/app_timer.h"
#include "engine/board.h"
#include "engine/game.h"
#include "engine/move.h"
#include "engine/player.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_image_animation.h"
#include "framework/app_text.h"
#include "framework/lum_app.h"
#include "framework/lum_messages.h"
#include "framework/lu_sound_wave.h"
#include "framework/lu_surface.h"
#include "framework/lu_wave_out.h"
#include "online/chat_history.h"
#include "online/club_codes.h"
#include "online/club_layouts.h"
#include "online/k7_net_client.h"
#include "online/online_session.h"
#include "online/payload_headers.h"
#include "online/wnd_chat.h"
#include "online/wnd_join.h"
#include "online/wnd_table_info.h"
#include "platform/gdi.h"
#include "platform/clock.h"
#include "platform/resources.h"
#include "platform/wide_format.h"
#include "platform/wide_string.h"
#include "transport/net_error.h"
#include "transport/net_message.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <optional>

namespace {

using Self = WndGameOnline;
template <int (Self::*Method)(LumApp*, LumComponent*, int)>
constexpr auto kHandler = &ShellUi::Handler<Self, Method>;

constexpr int kGameBoxId = 12;
constexpr int kStoreBoxId = 13;
constexpr int kCountdownMs = 30000;
constexpr DWORD kStepPauseMs = 500;
constexpr DWORD kTimeOutPauseMs = 500;
constexpr int kChatHistorySize = 100;
constexpr size_t kChatNameMax = 20;
constexpr size_t kChatTextMax = 80;
// The bar has the same number on the board and in a received position, but the tray does not: a
// position carries it as number 25 and the board keeps it in slot 26.
constexpr int kBarSlot = 24;
constexpr int kTraySlot = 26;
constexpr COLORREF kChatColour = 0x010000;
constexpr int kMaxChecker = 15;

// The buffer starts zeroed, so a text that cannot be loaded comes back empty. At most 99
// characters and the terminator are read, so the buffer capacity must not fall below 100.
std::u16string LoadText(int id) {
  WCHAR buffer[K7MessageBox::kTextCapacity] = {};
  LoadStringW(Lum::GetAppInstance(), static_cast<UINT>(id), buffer, 100);
  return buffer;
}

// Widens byte by byte. The unsigned type matters: byte 0xE9 becomes U+00E9, while a signed char
// would be extended to 0xFFE9.
std::u16string Wide(const std::string& text, size_t limit) {
  std::u16string wide;
  for (unsigned char c : text.substr(0, limit)) wide.push_back(static_cast<char16_t>(c));
  return wide;
}

// Received chat text, code page 1252, at most `limit` characters.
std::u16string ChatWide(const std::string& text, size_t limit) {
  std::u16string wide;
  // Differs from Wide in the bytes 0x80 to 0x9F, where code page 1252 has printable characters:
  // 0x80 gives the euro sign U+20AC, not a control character.
  for (unsigned char c : text.substr(0, limit)) wide.push_back(bg::FromCodePage1252(c));
  return wide;
}

// A received real as the game keeps it: finite and inside 32 bits, else 0.
double Figure(const MessageParts& parts, int index) {
  const double value = parts.Real(index);
  // NaN has to be caught before the clamp, because comparisons with it are false and it would pass
  // through unchanged. A received 1e12 ends as 2147483647, an infinity as 0.
  if (!std::isfinite(value)) return 0.0;
  return std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
}

bool InRange(int value, int low, int high) {
  return value >= low && value <= high;
}

// Translates the cube owner from the wire, where 1 and 2 are seats counted from 1, into the local
// view. Owner 2 with local seat 1 gives 2 - 1 = 1 and so User; with local seat 0 it gives
// Opponent. Owner 0 means neither may double, and other values leave the cube to both.
CubeAccess AccessFor(int owner, int localSeat) {
  if (owner == 0) return CubeAccess::Nobody;
  if (owner == 1 || owner == 2) return owner - 1 == localSeat ? CubeAccess::User : CubeAccess::Opponent;
  return CubeAccess::Both;
}

// The name a seated opponent gets ("?" for none).
std::u16string SeatedName(const std::string& text, bool* computer) {
  // The computer flag is only raised here and not lowered, so the caller must set it to false
  // first; null is allowed when the answer is not wanted. A marker may stand anywhere in the name
  // and replaces the whole of it, with the BOT marker tested before the GUEST one.
  std::u16string name = Wide(text, 260);
  if (name.empty()) return u"?";
  if (name.find(u"BOT_") != std::u16string::npos) {
    name = u"BOT";
    if (computer != nullptr) *computer = true;
  } else if (name.find(u"GUEST_") != std::u16string::npos) {
    name = u"GUEST";
  }
  return name;
}

// The player's own roll, the higher die first as in the device game: a tap plays the first die,
// so the server's order would make the usual first step (the higher die) illegal half the time.
void SetOwnDice(BGammonGame* game, int a, int b) { game->SetReceivedDice(std::max(a, b), std::min(a, b)); }

// The largest reserve time a table state may carry for its timer kind. It is needed as a function
// of its own because OnTableState must check the received reserve before it applies the new time
// control to the game. Kinds without an entry give 0, so for them only a reserve of 0 is accepted.
int ReserveLimitOf(int timerKind) {
  switch (timerKind) {
    case 2: return 600;
    case 3: return 300;
    case 4: return 150;
    default: return 0;
  }
}

}  // namespace

// ---- Construction and start --------------------------------------------------------------------

WndGameOnline::WndGameOnline() : WndGame(2) {
  LumSkin* skin = ShellUi::MainSkin();
  {
    const POINT at = ShellUi::Position(skin, "wndGBTimer");
    const SIZE size = ShellUi::ImageSize(skin, "wndGBTimer");
    m_clock = new AppTimer(IDC_GB_MOVE_CLOCK, at.x, at.y, size.cx, size.cy, ShellUi::Image(skin, "wndGBTimer"), this);
    const POINT bar1 = ShellUi::Position(skin, "wndGBTimerProgress1");
    const POINT bar2 = ShellUi::Position(skin, "wndGBTimerProgress2");
    // The skin gives the bars in screen coordinates while the clock wants them relative to itself:
    // a bar at x 110 in a clock at x 100 gets 10.
    m_clock->m_bar1X = bar1.x - at.x;
    m_clock->m_bar1Y = bar1.y - at.y;
    m_clock->m_bar2X = bar2.x - at.x;
    m_clock->m_bar2Y = bar2.y - at.y;
    m_clock->m_bar1Image = ShellUi::Image(skin, "wndGBTimerProgress1");
    m_clock->m_bar2Image = ShellUi::Image(skin, "wndGBTimerProgress2");
    m_clock->SetTransparentColor(ShellUi::Colour(skin, "wndGBTimer"));
    m_clock->SetFont(ShellUi::Font("SmallAvatar"));
    m_clock->SetVisible(false);
    AddComponent(4, m_clock);
  }
  m_playBot = AddSkinButton(7, IDC_GB_PLAY_BOT, "wndGBPlayBot", "wndGBPlayBot_HL", "wndGBPlayBot_Dis", "wndGBPlayBot");
  m_playBot->SetHandler(this, kHandler<&Self::OnPlayBotClicked>);
  AddTableControls();
  AddOwnPicture();
  K7App* app = ShellUi::App();
  K7Options* options = ShellUi::Options();
  const POINT theirs = InsideFrame("wndGBPlayerAvatar");
  m_opponentPicture = new AppImage(IDC_OPPONENT_PICTURE, theirs.x, theirs.y, 35, 26,
                                   app != nullptr && app->GetAvatars() ? app->GetAvatars()->GetMediumAvatar(0) : nullptr,
                                   this);
  m_opponentPicture->SetVisible(false);
  AddComponent(4, m_opponentPicture);
  // The animated face has the same place and size as the opponent's picture, one layer higher, so
  // it covers the picture while UpdateBotFace keeps it visible.
  m_face = new AppImageAnimation(IDC_GB_ONLINE_FACE, theirs.x, theirs.y, 35, 26, this);
  AddComponent(5, m_face);
  m_talk = AddSkinButton(31, IDC_TALK, "wndGBPtt", "wndGBPttActive", "wndGBPttDisabled", "wndGBPtt");
  m_talk->SetDisabled(true);
  m_talk->SetVisible(options != nullptr && options->GetShareVoice() != 0);
  m_talk->SetHandler(this, kHandler<&Self::OnVoiceClicked>);
  {
    const POINT at = ShellUi::Position(skin, "wndGBChat");
    const SIZE size = ShellUi::ImageSize(skin, "wndGBChat");
    // The zone ends 20 pixels before the right edge of the chat image. The lower bound of 1 keeps
    // the width positive when the image is 20 pixels wide or less, or has no size at all.
    auto* zone = new AppHotZone(IDC_CHAT_ZONE, at.x, at.y, std::max(1, static_cast<int>(size.cx) - 20), size.cy, this);
    zone->SetHandler(this, kHandler<&Self::OnChatClicked>);
    AddComponent(30, zone);
  }
  auto* shade = new AppShapeImage(IDC_RESTORE_BACK, 30, 81, 180, 59,
                                  ShellUi::Image(ShellUi::BackgroundSkin(), "wndBackgroundAll"), this);
  shade->SetFillColor(0x000460);
  AddComponent(14, shade);
  const std::u16string prompt = LoadText(95);
  std::u16string lines;
  // The resource text spells a line break as a backslash followed by n. Each such pair becomes one
  // newline, and the extra step of i skips its second character. A backslash at the very end is
  // kept as it is.
  for (size_t i = 0; i < prompt.size(); ++i) {
    if (prompt[i] == u'\\' && i + 1 < prompt.size() && prompt[i + 1] == u'n') {
      lines.push_back(u'\n');
      ++i;
    } else {
      lines.push_back(prompt[i]);
    }
  }
  ShellUi::AddText(this, 15, IDC_RESTORE_TEXT, 30, 81, 180, 59, "Button", DT_CENTER | DT_VCENTER, lines.c_str());
  auto* tap = new AppHotZone(IDC_RESTORE_ZONE, 30, 81, 180, 59, this);
  tap->SetHandler(this, kHandler<&Self::OnRestoreClicked>);
  AddComponent(16, tap);
  // Hides the three overlay controls just added. It finds them by id, so it must come after the
  // last AddComponent of the group.
  ShowRestoreOverlay(false, false);
  m_pictureSharing = options != nullptr && options->GetShareAvatar() != 0;
  SetComputerRequested(false);
  Lum::KillElementTimer(this, IDT_VOICE_POLL);
}

// The timers and the network client refer to this screen by pointer, so both ties are cut before
// the memory goes. Retire does the same earlier on the usual way out; this covers a screen that is
// deleted without it.
WndGameOnline::~WndGameOnline() {
  Lum::KillElementTimer(this, IDT_VOICE_POLL);
  Lum::KillElementTimer(this, IDT_MOVE_CLOCK);
  OnlineSession::ForgetListener(this);
}

// Puts a fresh chat history, game and screen into the app, in that order, because the screen looks
// up its game through the app and not through a pointer of its own. Returns false without an app,
// before anything is replaced.
bool WndGameOnline::StartOnlineGame(int seat, int tableId, bool match, int matchPoints, int timerKind, int stake,
                                    int storeStage) {
  K7App* app = ShellUi::App();
  if (app == nullptr) return false;
  // SetChatHistory hands back the previous object, which is then deleted here; SetGame below works
  // the same way.
  delete app->SetChatHistory(new ChatHistory(kChatHistorySize));
  auto* game = new BGammonGame(true);
  delete app->SetGame(game);
  auto* player = new BGammonPlayer();
  player->SetName(app->GetOptions()->GetDisplayName());
  player->SetAvatarIndex(app->GetOptions()->GetAvatarIndex());
  // Slot 0 is the local player whichever seat the server gave, and slot 1 the opponent. The
  // server's seat number is kept apart in the local seat, and the message handlers translate
  // between the two.
  game->SetPlayer(0, player);
  game->SetLocalSeat(seat);
  game->m_tableId = tableId;
  game->m_match = match ? 1 : 0;
  game->m_matchLength = match ? matchPoints : 1;
  game->SetTimeControl(timerKind);
  game->m_stake = stake;
  game->ShowPlayerStats();
  auto* screen = new WndGameOnline();
  // Must be set before Open, because the first WM_LUM_SHOWN chooses by the stage between sending
  // statistics, asking for the table state and asking for a restore.
  screen->SetStoreState(storeStage);
  // The replaced screen is closed at once but deleted later, so code of that screen still on the
  // call stack can finish.
  if (WndCompositor* old = app->SetGameScreen(screen)) {
    old->Close();
    Lum::DeleteLater(old);
  }
  screen->Open();
  return true;
}

// ---- Helpers ------------------------------------------------------------------------------------------

BGammonGame* WndGameOnline::Game() const {
  // After Retire the app may already hold another table's game. Returning null here keeps code of
  // the old screen that is still running away from it, and this is why handlers ask for the game
  // again after a modal box.
  if (m_left) return nullptr;
  K7App* app = ShellUi::App();
  return app != nullptr ? app->GetGame() : nullptr;
}

// Null means the seat across is empty. The pointer is good only while the player stays seated:
// UnseatOpponent deletes the object behind it.
BGammonPlayer* WndGameOnline::Opponent() const {
  BGammonGame* game = Game();
  return game != nullptr && game->IsSeatTaken(1) ? game->GetPlayer(1) : nullptr;
}

// Takes a server seat, not a player slot. The own seat counts as occupied whenever a game exists;
// the other one depends on the opponent.
bool WndGameOnline::IsSeatOccupied(int seat) const {
  BGammonGame* game = Game();
  if (game == nullptr || (seat != 0 && seat != 1)) return false;
  return seat == game->GetLocalSeat() || Opponent() != nullptr;
}

// The server numbers points from seat 0's side, so for local seat 1 the board is mirrored: 0
// becomes 23 and 5 becomes 18. Numbers outside 0 to 23, such as the bar at 24, pass unchanged.
// Applying it twice gives the first number back.
int WndGameOnline::BoardPoint(int point, int localSeat) {
  return localSeat == 1 && point >= 0 && point <= 23 ? 23 - point : point;
}

// Asks the server for the whole table when a message does not fit. After a bad table state it asks
// just once until OnTableState accepts one; otherwise a server that keeps sending bad states and
// this screen would answer each other without end. Calls with false are not held back by the flag
// and do not set it.
int WndGameOnline::Resynchronise(bool afterBadState) {
  if (afterBadState) {
    if (m_stateRequestPending) return 0;
    m_stateRequestPending = true;
  }
  ++m_resyncCount;
  if (K7NetClient* client = OnlineSession::Client()) client->RequestTableState();
  return 0;
}

void WndGameOnline::SetStatus(const WCHAR* text, COLORREF colour, bool repaint) {
  SetStatusText(text, colour, repaint && IsFrontmost() ? 1 : 0);
}

void WndGameOnline::Notify(const WCHAR* text) {
  if (K7App* app = ShellUi::App()) app->ShowNotification(text);
}

// The box belongs to the topmost screen, so it appears above whatever is open over the table.
// DoModal handles messages until the box ends: the connection, the game or this screen may be gone
// when it returns. Callers pass the result to HandleConnectionLoss and fetch the game and the
// client afresh.
int WndGameOnline::RunBox(int id, int type, const std::u16string& text, int countdownMs, int countdownMode) {
  LumCompositor* owner = GetTopmostScreen();
  K7MessageBox box(id, static_cast<K7MessageBoxType>(type), owner != nullptr ? owner : this);
  box.SetText(text.c_str());
  if (countdownMs > 0) box.StartCountdown(countdownMs, countdownMode);
  return box.DoModal(-1);
}

// Sets the screen's stage and keeps the app's storing flag in step. Storing, stored and restoring
// raise the flag and none clears it; for the rejoined stage the flag stays as it was.
void WndGameOnline::SetStage(int stage) {
  SetStoreState(stage);
  if (K7App* app = ShellUi::App()) {
    if (stage == STORE_STAGE_STORING || stage == STORE_STAGE_STORED || stage == STORE_STAGE_RESTORING) app->SetStoring(1);
    if (stage == STORE_STAGE_NONE) app->SetStoring(0);
  }
}

// Draws only when showing. Hiding changes just the visibility, so the caller has to repaint to
// bring back what lay under the overlay.
void WndGameOnline::ShowRestoreOverlay(bool show, bool repaint) {
  for (int id : {IDC_RESTORE_BACK, IDC_RESTORE_TEXT, IDC_RESTORE_ZONE}) {  // in layer order: the text over its back
    if (LumComponent* control = GetComponent(id)) {
      control->SetVisible(show);
      if (show && repaint) DrawComponent(control);
    }
  }
  UpdateButtons();
}

bool WndGameOnline::ClearAvatarImages(int slot) {
  const bool had = GetAvatarImage(slot) != nullptr;
  ClearAvatarImage(slot);
  return had;
}

// ---- Painting, messages and keys -----------------------------------------------------------------------

int WndGameOnline::Draw(Lum::LumPainter* painter) { return DrawFadingIn(painter, &s_firstPaint); }

void WndGameOnline::AvatarCheck() {
  K7Options* options = ShellUi::Options();
  BGammonGame* game = Game();
  if (options == nullptr || game == nullptr || game->GetPlayer(0) == nullptr) return;
  const bool sharing = options->GetShareAvatar() != 0;
  // Compares the options with what this table last used, so calling it after an options page that
  // changed nothing sends nothing. The new sharing state and index are noted before the message
  // goes out, which makes a second call quiet too.
  if (options->GetAvatarIndex() == game->GetPlayer(0)->GetAvatarIndex() && sharing == m_pictureSharing) return;
  m_pictureSharing = sharing;
  if (K7App* app = ShellUi::App()) app->Trace(0, u"Avatar changed, send to all");
  game->GetPlayer(0)->SetAvatarIndex(options->GetAvatarIndex());
  ShowOwnPicture();
  UpdatePlayer(0, 1);
  if (K7NetClient* client = OnlineSession::Client()) client->SendAvatar(0);
}

int WndGameOnline::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  // Between Retire and its deferred deletion the object can still get messages. They are
  // swallowed, since the game and the network ties are gone by then.
  if (m_left) {
    *handled = 1;
    return 0;
  }
  switch (msg) {
    case WM_LBUTTONDOWN:
      CloseToolbars(1, 1, 1);
      *handled = 1;
      return 0;
    case WM_LUM_SHOWN: {
      K7NetClient* client = OnlineSession::Client();
      // Done at each showing and not just the first, because other screens may have made
      // themselves the listener in the meantime.
      if (client != nullptr) client->SetListener(this);
      if (m_firstShow) {
        SetStatusText(LoadText(36).c_str(), kChatColour, 0);
        BGammonGame* game = Game();
        if (client != nullptr) client->RequestAvatar(0);
        if (game != nullptr) game->ResetBoard();
        K7Options* options = ShellUi::Options();
        if (client != nullptr) {
          // A table with a storing stage asks for its position, and a newly joined one announces
          // the player's statistics. Games and matches played are formed from the counters: 7 wins
          // and 5 losses are sent as 12 played and 7 won.
          if (GetStoreState() != STORE_STAGE_NONE) {
            client->RequestTableState();
          } else if (options != nullptr) {
            client->SendPlayerStats(options->GetOnlineGameWins() + options->GetOnlineGameLosses(),
                                    options->GetOnlineGameWins(),
                                    options->GetOnlineMatchWins() + options->GetOnlineMatchLosses(),
                                    options->GetOnlineMatchWins());
          }
          if (GetStoreState() == STORE_STAGE_STORED) {
            client->RequestRestoreGame();
            client->SendAvatar(0);
            ShowRestoreOverlay(true, false);
          }
        }
        // The rejoined stage has done its work once the table state is requested above. It must
        // fall back to none because the clock and the roll, done and dice clicks work only at that
        // stage; resetting it before the test above would send statistics instead.
        if (GetStoreState() == STORE_STAGE_REJOINED) SetStoreState(STORE_STAGE_NONE);
        UpdatePlayer(0, 0);
        UpdatePlayer(1, 0);
      } else {
        AvatarCheck();
      }
      m_firstShow = false;
      break;
    }
    case WM_LUM_TIMER:
      if (wparam == IDT_VOICE_POLL && OnVoicePoll()) {
        *handled = 1;
        return 0;
      }
      // One tick of the clock. The move time runs down first, then the reserve. With move 1 and
      // reserve 2 the ticks give 0 and 2, then 0 and 1, and on the third the reserve reaches 0 and
      // the time is up. While a game is being stored or restored the ticks change nothing.
      if (wparam == IDT_MOVE_CLOCK && GetStoreState() == STORE_STAGE_NONE) {
        BGammonGame* game = Game();
        if (game == nullptr) break;
        if (game->GetStatus() != GameStatus::Playing) {
          Lum::KillElementTimer(this, IDT_MOVE_CLOCK);
          UpdateMoveClock(0);
          break;
        }
        // The clock stands still while a double is open, and the timer keeps running so counting
        // goes on afterwards.
        if (game->GetBoard()->GetState() == BoardState::DoubleOffered) break;
        int move = game->m_moveClock;
        int reserve = game->m_reserveClock;
        if (move > 0) {
          --move;
        } else {
          move = 0;
          --reserve;
          if (reserve <= 10) ShellUi::PlayCue(K7SoundCue::ClockTick);
          // Tested for equality, so the notice appears once, on the tick that reaches 10, while
          // the sound repeats from there on.
          if (reserve == 10) Notify(u"Timer is going to expire.");
        }
        if (reserve > 0) {
          game->m_moveClock = move;
          game->m_reserveClock = reserve;
          UpdateMoveClock(1);
        } else {
          Lum::KillElementTimer(this, IDT_MOVE_CLOCK);
          // Only the user's own expired time ends the game from here. When the opponent's time
          // runs out the timer just stops, and the server's GAME_CLOCK message does the rest in
          // OnTimeOut.
          if (game->IsUserTurn()) game->Resign();
        }
      }
      break;
    default:
      break;
  }
  return WndGame::OnMessage(app, msg, wparam, lparam, handled);
}

void WndGameOnline::UpdateBotFace(int repaint) {
  BGammonPlayer* opponent = Opponent();
  if (opponent == nullptr || opponent->GetKind() != PlayerKind::Computer) {
    m_face->SetVisible(false);
    return;
  }
  // The frames depend on the mood, so the old ones are removed before the new ones are added;
  // otherwise the animation would grow with each call.
  m_face->Stop();
  m_face->RemoveAllFrames();
  BGammonGame* game = Game();
  int mood = 1;
  if (game != nullptr && game->GetStatus() == GameStatus::Playing) {
    const int difference = game->GetBoard()->GetPipCount(kSideOpponent) - game->GetBoard()->GetPipCount(kSideUser);
    // A lower pip count means being nearer the end of the race. With 100 pips for the computer and
    // 130 for the user the difference is -30 and it looks joyful; at +20 or more it looks sad.
    // Outside a running game the face stays normal.
    mood = difference <= -20 ? 0 : difference >= 20 ? 2 : 1;
  }
  static const char* const kFaces[3][4] = {
      {"BotOnlineJoyful1", "BotOnlineJoyful3", "BotOnlineJoyful2", "BotOnlineJoyful3"},
      {"BotOnlineNormal1", "BotOnlineNormal2", "BotOnlineNormal3", "BotOnlineNormal4"},
      {"BotOnlineSad1", "BotOnlineSad2", "BotOnlineSad1", "BotOnlineSad3"}};
  for (const char* frame : kFaces[mood]) {
    if (LuSurface* image = ShellUi::Image(ShellUi::FacesSkin(), frame)) m_face->AddFrame(image);
  }
  m_face->SetVisible(true);
  m_face->Start();
  if (repaint) DrawComponent(m_face);
}

// ---- Player input ---------------------------------------------------------------------------------------

int WndGameOnline::OnPlayBotClicked(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  (void)code;
  BGammonGame* game = Game();
  // Asks for a computer opponent once at most: the remembered request blocks a second click even
  // while the seat across is still empty.
  if (GetStoreState() != STORE_STAGE_NONE || game == nullptr || IsComputerRequested() || Opponent() != nullptr) return 0;
  SetComputerRequested(true);
  m_playBot->SetDisabled(true);
  DrawComponent(m_playBot);
  // The invitation counts seats from 1 and names the free one: local seat 0 gives 2, local seat 1
  // gives 1.
  if (K7NetClient* client = OnlineSession::Client()) client->InviteComputerOpponent(2 - game->GetLocalSeat());
  return 1;
}

int WndGameOnline::OnRollClicked(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  (void)code;
  BGammonGame* game = Game();
  if (GetStoreState() != STORE_STAGE_NONE || game == nullptr) return 0;
  game->RollDice(true);
  return 1;
}

int WndGameOnline::OnDoneClicked(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  (void)code;
  BGammonGame* game = Game();
  if (GetStoreState() != STORE_STAGE_NONE || game == nullptr) return 0;
  game->EndTurn();
  return 1;
}

int WndGameOnline::OnDiceClicked(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  (void)code;
  BGammonGame* game = Game();
  if (GetStoreState() != STORE_STAGE_NONE || game == nullptr) return 0;
  game->SwapDice();
  return 1;
}

int WndGameOnline::OnChatClicked(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  (void)code;
  ShellUi::PlayClick();
  CloseToolbars(1, 1, 1);
  RunChat();
  return 1;
}

void WndGameOnline::RunChat() {
  int result = 0;
  {
    // The chat screen is the listener while it is shown and hands every event on to this screen.
    WndChat chat(this);
    result = chat.RunModal();
    // The chat object ends with this block, so the client must not keep pointing at it. The client
    // is fetched again because the session may have been dropped while the chat ran, and the
    // listener is put back only if the chat still holds it. A retired table gets no listener.
    K7NetClient* client = OnlineSession::Client();
    if (client != nullptr && client->GetListener() == &chat) client->SetListener(m_left ? nullptr : this);
  }
  if (HandleConnectionLoss(result)) return;
  Repaint();
}

int WndGameOnline::OnRestoreClicked(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  (void)code;
  // The overlay goes away whatever the stage, but a restore is requested only from the stored
  // stage, so a late tap after the stage has changed asks for nothing.
  ShowRestoreOverlay(false, false);
  if (GetStoreState() == STORE_STAGE_STORED) {
    ShellUi::PlayClick();
    if (K7NetClient* client = OnlineSession::Client()) client->RequestRestoreGame();
    SetStage(STORE_STAGE_RESTORING);
  }
  Repaint();
  return 1;
}

int WndGameOnline::OnGameCommand(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  ShellUi::PlayClick();
  CloseToolbars(0, 1, 1);
  BGammonGame* game = Game();
  if (game == nullptr) return 1;
  switch (code) {
    case 8:
      game->Undo();
      break;
    case 9:
      game->OfferDouble();
      break;
    case 10: {
      const int result = RunBox(kGameBoxId, K7MB_YESNO,
                                u"You will lose the game if you forfeit.\nAre you sure you want to continue?", 0, 0);
      if (HandleConnectionLoss(result)) return 1;
      // The box ran messages while it was open, so the pointer taken before it may be stale and
      // the game is looked up again.
      if (result == IDYES && Game() != nullptr) Game()->Resign();
      break;
    }
    default:
      break;
  }
  return 1;
}

int WndGameOnline::OnMenuCommand(LumApp* app, LumComponent* component, int code) {
  (void)app;
  (void)component;
  ShellUi::PlayClick();
  K7App* k7 = ShellUi::App();
  switch (code) {
    case 5:
      CloseToolbars(1, 0, 0);
      if (k7 != nullptr && k7->GetMainMenu() != nullptr) k7->GetMainMenu()->Open();
      return 1;
    case 7: {
      CloseToolbars(1, 0, 0);
      // The inner block destroys the options screen before HandleConnectionLoss may retire this
      // one, which is the child's owner. The other pages below are run the same way.
      int result = 0;
      {
        WndOptions options(this);
        result = options.RunModal();
      }
      if (HandleConnectionLoss(result)) return 1;
      // The page may have changed the avatar or its sharing. AvatarCheck tells the table, and the
      // talk button then follows the voice option.
      AvatarCheck();
      K7Options* options = ShellUi::Options();
      m_talk->SetVisible(options != nullptr && options->GetShareVoice() != 0);
      DrawComponent(m_talk);
      Repaint();
      return 1;
    }
    case 9: {
      CloseToolbars(1, 0, 0);
      int result = 0;
      {
        WndOptionsGame options(this);
        result = options.RunModal();
      }
      if (HandleConnectionLoss(result)) return 1;
      AfterGameOptions();
      Repaint();
      return 1;
    }
    case 11:
      CloseToolbars(1, 0, 0);
      LeaveTable();
      return 1;
    case 13:
      CloseToolbars(1, 0, 0);
      // One command serves both ways: it asks to store from the normal stage and to restore from
      // the stored one. During storing or restoring it does nothing, so a request under way is not
      // sent twice.
      if (GetStoreState() == STORE_STAGE_NONE) {
        if (K7NetClient* client = OnlineSession::Client()) client->RequestStoreGame();
        SetStage(STORE_STAGE_STORING);
        ShowRestoreOverlay(false, false);
        Repaint();
      } else if (GetStoreState() == STORE_STAGE_STORED) {
        ShowRestoreOverlay(false, false);
        if (K7NetClient* client = OnlineSession::Client()) client->RequestRestoreGame();
        SetStage(STORE_STAGE_RESTORING);
        Repaint();
      }
      return 1;
    case 19: {
      CloseToolbars(1, 0, 0);
      int result = 0;
      {
        WndTableInfo info(this);
        result = info.RunModal();
      }
      if (HandleConnectionLoss(result)) return 1;
      Repaint();
      return 1;
    }
    case 21:
    case 22:
      ToggleMute();
      return 1;
    case IDC_MENU_PLAYERS_INFO: {
      CloseToolbars(1, 0, 0);
      int result = 0;
      {
        // The page takes the network events while it runs and hands each on to this screen.
        WndPlayerInfo info(this);
        K7NetClient* client = OnlineSession::Client();
        if (client != nullptr) client->SetListener(&info);
        result = info.RunModal();
        // Comparing the session's present client with the remembered one comes first, because the
        // remembered pointer may no longer be valid after the modal run. Only then is it asked for
        // its listener.
        if (client != nullptr && OnlineSession::Client() == client && client->GetListener() == &info) {
          client->SetListener(m_left ? nullptr : this);
        }
      }
      if (HandleConnectionLoss(result)) return 1;
      Repaint();
      return 1;
    }
    case IDC_MENU_CHAT:
      CloseToolbars(1, 0, 0);
      RunChat();
      return 1;
    case IDC_MENU_TALK:
      CloseToolbars(1, 0, 0);
      RunPushToTalk();
      return 1;
    default:
      CloseToolbars(1, 0, 1);
      return 1;
  }
}

// ---- Leaving and exits ------------------------------------------------------------------------------------

void WndGameOnline::Retire() {
  if (m_left) return;
  Lum::KillElementTimer(this, IDT_VOICE_POLL);
  Lum::KillElementTimer(this, IDT_MOVE_CLOCK);
  OnlineSession::ForgetListener(this);
  K7App* app = ShellUi::App();
  if (app != nullptr) {
    // The game moves from the app to this screen and is not deleted here, because a handler
    // further up the call stack may still hold a pointer to it.
    if (app->GetGame() != nullptr) m_retiredGame.reset(app->SetGame(nullptr));
    if (app->GetGameScreen() == this) app->SetGameScreen(nullptr);
  }
  m_left = true;
  // Deletion is deferred since this runs inside the screen's own methods, which go on after it
  // returns.
  Lum::DeleteLater(this);
}

// Closes the table before retiring it, then opens the lobby, building one if the app has none.
// Callers must not touch the game afterwards and should return.
void WndGameOnline::ReturnToLobby() {
  Close();
  K7App* app = ShellUi::App();
  Retire();
  if (app == nullptr) return;
  if (app->GetLobby() == nullptr) app->SetLobby(new WndJoin());
  app->GetLobby()->Open();
}

void WndGameOnline::LeaveTable() {
  // A store request still under way has a question of its own. Yes leaves the table for the lobby,
  // no goes on waiting.
  if (GetStoreState() == STORE_STAGE_STORING) {
    const int result = RunBox(kStoreBoxId, K7MB_YESNO, LoadText(96), 0, 0);
    // Anything but yes or no means the box was ended from outside, as OnNetError does with its own
    // result codes, so it is not taken as the player's answer.
    if (result != IDYES && result != IDNO) {
      HandleConnectionLoss(result);
      return;
    }
    if (result == IDNO) {
      Repaint();
      return;
    }
    if (K7NetClient* client = OnlineSession::Client()) client->LeaveTable();
    ReturnToLobby();
    return;
  }
  int result = RunBox(kStoreBoxId, K7MB_YESNO, LoadText(22), 0, 0);
  if (result != IDYES && result != IDNO) {
    HandleConnectionLoss(result);
    return;
  }
  if (result == IDNO) return;
  Lum::KillElementTimer(this, IDT_VOICE_POLL);
  Lum::KillElementTimer(this, IDT_MOVE_CLOCK);
  if (GetStoreState() == STORE_STAGE_NONE) {
    // Leaving a running game counts as a loss. It has to be recorded before ReturnToLobby, after
    // which Game returns null.
    if (BGammonGame* game = Game(); game != nullptr && game->GetStatus() == GameStatus::Playing) game->RecordUserLoss();
    if (K7NetClient* client = OnlineSession::Client()) client->LeaveTable();
    ReturnToLobby();
    return;
  }
  // With the game stored or being restored, a second question decides how to go. No leaves the
  // table and returns to the lobby; yes drops the connection and goes to the main menu.
  result = RunBox(kStoreBoxId, K7MB_YESNO, LoadText(85), 0, 0);
  if (result != IDYES && result != IDNO) {
    HandleConnectionLoss(result);
    return;
  }
  if (result == IDNO) {
    if (K7NetClient* client = OnlineSession::Client()) client->LeaveTable();
    ReturnToLobby();
    return;
  }
  // The stored game stays on the server for the next login.
  OnlineSession::Drop();
  Close();
  K7App* app = ShellUi::App();
  Retire();
  if (app != nullptr && app->GetMainMenu() != nullptr) app->GetMainMenu()->Open();
}

// Called with the result of each modal run. It returns false for an ordinary answer, and the
// caller goes on. True means that the table is finished or already was, so the caller must return
// at once without using the game.
bool WndGameOnline::HandleConnectionLoss(int result) {
  if (result != kConnectionLost && result != kSignedInElsewhere) return false;
  if (m_left) return true;
  // The listener is removed before the session is dropped and the box is shown, so no second
  // network error starts this again while the player reads the message.
  OnlineSession::ForgetListener(this);
  OnlineSession::Drop();
  RunBox(kGameBoxId, K7MB_OK,
         result == kConnectionLost ? u"Connection  lost  and  unable  to  restore.  Please  try  again  later."
                                   : u"You  have  signed  in  on  another  device.",
         0, 0);
  // The box ran messages, and the screen may have been retired meanwhile. Without this second test
  // the menu would be opened again over whatever followed.
  if (m_left) return true;
  K7App* app = ShellUi::App();
  auto* menu = app != nullptr ? dynamic_cast<WndMainMenu*>(app->GetMainMenu()) : nullptr;
  // When the player is already at the main menu, the table is not the active screen: it is retired
  // without being closed, and the menu just refreshes its resume button. Otherwise the table
  // closes and the menu opens in its place.
  const bool menuShown = menu != nullptr && app->GetActiveScreen() == menu;
  if (!menuShown) Close();
  Retire();
  if (menu != nullptr) {
    if (menuShown) {
      menu->UpdateResumeButton(true);
    } else {
      menu->Open();
    }
  }
  return true;
}

int WndGameOnline::OnNetError(Lum::LumNetClient* client, NetError* error) {
  (void)client;
  if (error == nullptr || m_left) return 0;
  const int code = static_cast<int>(error->GetErrorCode());
  int result = 0;
  switch (ClassifyNetError(static_cast<unsigned int>(code))) {
    case NetErrorMeaning::SignedInElsewhere:
      result = kSignedInElsewhere;
      break;
    case NetErrorMeaning::ConnectionLost:
      // 2 and 11, the server's closing code 12 and the closing codes the game does not know.
      result = kConnectionLost;
      break;
    case NetErrorMeaning::LoginFailed:
    case NetErrorMeaning::MessageRefused:
      // These errors do not end the connection, so the game goes on and nothing is shown here.
      return 0;
  }
  LumCompositor* top = GetTopmostScreen();
  if (top != nullptr && top != this) {
    // The modal screens over the table end first, innermost to outermost, each passing the
    // result on; the code that ran the outermost one hands it to HandleConnectionLoss. A screen
    // over the table may have ended its own children already (the chat screen's pickers).
    LumCompositor* outer = top;
    // Climbs from the topmost screen to the one whose parent is the table. With a picker over a
    // page over the table it starts at the picker and stops at the page. A parent that is not a
    // compositor ends the climb early.
    while (outer->GetParent() != nullptr && outer->GetParent() != this) {
      auto* parent = dynamic_cast<LumCompositor*>(outer->GetParent());
      if (parent == nullptr) break;
      outer = parent;
    }
    if (outer->IsRunning()) {
      // The error code becomes the result of the modal run, so the cleanup happens after the child
      // has unwound. Retiring the table from here would pull the owner away from under a running
      // screen.
      outer->EndModal(result, true);
      return 0;
    }
  }
  HandleConnectionLoss(result);
  return 0;
}

// ---- Game messages ------------------------------------------------------------------------------------------

int WndGameOnline::OnNetMessage(Lum::LumNetClient* client, NetMessage* message) {
  if (message == nullptr || m_left || Game() == nullptr) return 0;
  const int type = message->GetType();
  if (type == NETMSG_RELAY || type == NETMSG_BINARY) {
    // A shortened relay or binary message is simply dropped. It carries chat, pictures or voice
    // and no board position, so the table state need not be fetched.
    if (!IsComplete(*message)) return 0;
    const MessageParts parts(message[0]);
    const int handled = type == NETMSG_RELAY ? OnRelayMessage(parts) : OnBinaryMessage(parts);
    // A result of -1 means the kind is unknown here and the base class gets the message. Both 0,
    // for ignored, and 1 end its handling.
    return handled >= 0 ? handled : WndCompositor::OnNetMessage(client, message);
  }
  if (type != NETMSG_GAME && type != NETMSG_STORE) return WndCompositor::OnNetMessage(client, message);
  const MessageParts parts(message[0]);
  // Only a damaged table state passes true and comes under the limit of one pending request; other
  // damaged messages ask for the state each time.
  if (!IsComplete(*message)) {
    // Cut short: dropped, and the table asked for its state.
    return Resynchronise(type == NETMSG_GAME && parts.Int(0) == GAME_STATE);
  }
  // A code that is not a number names no message (read as 0 it would be a refusal).
  if (!parts.ParseInt(0)) return WndCompositor::OnNetMessage(client, message);
  if (type == NETMSG_STORE) return OnStoreMessage(parts);
  switch (parts.Int(0)) {
    case GAME_STATE: return OnTableState(parts);
    case GAME_START: return OnGameStart(parts);
    case GAME_RESULT: return OnGameResult(parts);
    case GAME_MOVES: return OnOpponentMoves(parts);
    case GAME_RESIGN: return OnOpponentLeftGame(parts);
    case GAME_DOUBLE: return OnDoubleOffer(parts);
    case GAME_DOUBLE_ANSWER: return OnDoubleAnswer(parts);
    case GAME_STATS: return OnPlayerStats(parts);
    case GAME_NEXT_TURN: return OnNextTurn(parts);
    case GAME_PLAYER_JOINED: return OnPlayerJoined(parts);
    case GAME_PLAYER_LEFT: return OnPlayerLeft(parts);
    case GAME_CLOCK: return OnTimeOut(parts);
    case GAME_MOVE_PAIRS: return OnOpponentMovePairs(parts);
    default: return WndCompositor::OnNetMessage(client, message);
  }
}

// ---- Chat and avatars ---------------------------------------------------------------------------------------

int WndGameOnline::OnRelayMessage(const MessageParts& parts) {
  switch (parts.Int(1)) {
    case RELAY_CHAT: return OnChatLine(parts);
    case RELAY_AVATAR_INDEX: return OnAvatarIndex(parts);
    case RELAY_AVATAR_REQUEST:
      if (K7NetClient* client = OnlineSession::Client()) client->SendAvatar(0);
      return 1;
    default: return -1;
  }
}

int WndGameOnline::OnChatLine(const MessageParts& parts) {
  K7App* app = ShellUi::App();
  K7Options* options = app != nullptr ? app->GetOptions() : nullptr;
  // With chat switched off the line is dropped before it reaches the history, so switching chat on
  // later does not bring it back.
  if (options == nullptr || options->GetChatOn() == 0) return 0;
  const std::u16string name = ChatWide(parts.Text(3), kChatNameMax);
  const std::u16string text = ChatWide(parts.Text(4), kChatTextMax);
  if (IChatHistory* history = app->GetChatHistory()) history->Add(name.c_str(), 1, text.c_str());
  const std::u16string line = name + u"> " + text;
  SetStatus(line.c_str(), GetChatColor(parts.Int(2)), true);
  Notify(u"You received a chat message.");
  return 1;
}

int WndGameOnline::SenderSlot(const MessageParts& parts) const {
  // Seats are counted from 1 on the wire; the own seat's echo and an empty opponent seat count
  // as nobody.
  BGammonGame* game = Game();
  if (game == nullptr || parts.Int(0) == game->GetLocalSeat() + 1 || Opponent() == nullptr) return -1;
  return 1;
}

void WndGameOnline::RefreshOpponentPanel() {
  // The panel is drawn at once only when the table is in front and no toolbar is open, because
  // drawing it then would paint over them. In the other cases the data is updated and the next
  // repaint shows it.
  UpdatePlayer(1, IsFrontmost() && !IsPopupOpen(IDC_GB_TOOLBAR_MENU) && !IsPopupOpen(IDC_GB_TOOLBAR_GAME) ? 1 : 0);
}

int WndGameOnline::OnAvatarIndex(const MessageParts& parts) {
  if (SenderSlot(parts) < 0) return 0;
  // Only the built-in avatars can be named by index: a negative value marks a received picture
  // and 12 and above name pictures of the receiver's own store.
  const std::optional<int32_t> index = parts.ParseInt(2);
  if (!index || *index < 0 || *index >= kBuiltInAvatars) return 0;
  Opponent()->SetAvatarIndex(*index);
  // The received picture is dropped, since from now on the index names the avatar.
  ClearAvatarImages(1);
  RefreshOpponentPanel();
  return 1;
}

int WndGameOnline::OnBinaryMessage(const MessageParts& parts) {
  const std::string_view payload = parts.Raw(2);
  // The kind is read from bytes 4 to 7, so a payload of fewer than 8 bytes cannot even be sorted.
  if (payload.size() < 8) return 0;
  const std::optional<PayloadHeader> header = ReadPayloadHeader(payload);
  const int kind = static_cast<int>(ReadLittleEndian32(payload.data() + 4));
  if (kind == BINARY_VOICE) return OnVoiceMessage(parts);
  if (kind != BINARY_AVATAR_IMAGE) return -1;
  // The header is tested only after voice has been passed on, as that kind is handled elsewhere.
  // Only a picture of exactly the avatar size is taken.
  if (!header || header->width != kAvatarWidth || header->height != kAvatarHeight) return 0;
  if (SenderSlot(parts) < 0) return 0;
  // Held by a unique_ptr so the surface is freed on each early return below, including the one
  // where SetAvatarImage does not take it.
  auto picture = std::make_unique<LuSurface>();
  BYTE* pixels = picture->Create(kAvatarWidth, kAvatarHeight, 3, 0, false);
  if (pixels == nullptr) return 0;
  std::memcpy(pixels, payload.data() + kAvatarHeaderSize, static_cast<size_t>(header->length));
  ClearAvatarImages(1);
  if (!SetAvatarImage(picture.get(), 1)) return 0;
  picture.release();  // the screen owns it now
  Opponent()->SetAvatarIndex(-1);
  RefreshOpponentPanel();
  return 1;
}

// Checks a table state completely before OnTableState writes any of it, so a bad message leaves
// the present game as it was. The order matters inside too: the player count is bounded first,
// then the number of parts that follows from it, and only then are parts read whose place depends
// on the count.
bool WndGameOnline::IsSaneTableState(const MessageParts& parts, int reserveLimit) {
  const int players = parts.Int(6);
  if (!InRange(players, 0, kGameStateMaxPlayers)) return false;
  if (parts.Count() < 68 + kGameStatePlayerBlock * players) return false;
  int seats[2] = {-1, -1};
  for (int k = 0; k < players; ++k) {
    const int at = GameStateBlockPart(k);
    const int seat = parts.Int(at);
    if (seat != 0 && seat != 1) return false;
    seats[k] = seat;
  }
  // Two players may not claim the same seat, since one would overwrite the other and leave a seat
  // without data.
  if (players == 2 && seats[0] == seats[1]) return false;
  const int board = GameStateBoardPart(players);
  const int status = parts.Int(5);
  const int cube = parts.Int(board + 1);
  // Accepts the powers of two from 1 to 64. For 8 the test gives 8 & 7 = 0 and passes; for 6 it
  // gives 6 & 5 = 4 and fails.
  if (cube < 1 || cube > 64 || (cube & (cube - 1)) != 0) return false;
  if (!InRange(parts.Int(board + 3), 0, 6) || !InRange(parts.Int(board + 4), 0, 6)) return false;
  for (int side = 0; side < 2; ++side) {
    int total = 0;
    for (int slot = 0; slot < 26; ++slot) {
      // Each side has 26 counts in a row from board part 7: the 24 points, the bar and the tray.
      // Side 0 takes parts 7 to 32 and side 1 parts 33 to 58, counted from the start of the board.
      const int count = parts.Int(board + 7 + 26 * side + slot);
      if (!InRange(count, 0, kMaxChecker)) return false;
      total += count;
    }
    if (total > kMaxChecker) return false;
    // A running game needs exactly 15 checkers a side, counting bar and tray. Before or after a
    // game fewer are accepted, so an empty board passes.
    if (status == static_cast<int>(GameStatus::Playing) && total != kMaxChecker) return false;
  }
  const int reserve = parts.Int(GameStateSeatToMovePart(players) + 1);
  return InRange(reserve, 0, std::max(reserveLimit, 0));
}

int WndGameOnline::OnTableState(const MessageParts& parts) {
  BGammonGame* game = Game();
  const int timer = parts.Int(3);
  // An accepted state is applied without further tests of its board numbers, which is why both
  // checks stand before the first change to the game.
  if (!InRange(timer, 1, 4) || !IsSaneTableState(parts, ReserveLimitOf(timer))) return Resynchronise(true);
  // Cleared only for an accepted state, so the next bad one may ask again.
  m_stateRequestPending = false;
  const int local = game->GetLocalSeat();
  game->m_match = parts.Int(1) != 0 ? 1 : 0;
  game->m_matchLength = game->m_match ? std::clamp(parts.Int(2), 1, 99) : 1;
  game->SetTimeControl(timer);
  game->m_stake = std::max(0, parts.Int(4));
  game->m_status = BGammonGame::NormalizeStatus(parts.Int(5));
  const int players = parts.Int(6);
  for (int k = 0; k < players; ++k) {
    const int at = GameStateBlockPart(k);
    const int seat = parts.Int(at);
    // The own block updates the figures and the score but not the name, which StartOnlineGame took
    // from the options.
    if (seat == local) {
      BGammonPlayer* me = game->GetPlayer(0);
      me->SetBalance(Figure(parts, at + 4));
      me->SetRating(Figure(parts, at + 5));
      me->SetExperience(Figure(parts, at + 3));
      me->SetScore(std::max(0, parts.Int(at + 6)));
      UpdatePlayer(0, 0);
      continue;
    }
    BGammonPlayer* opponent = Opponent();
    // A seated opponent is updated in place and pointers to it stay good. A new one is filled
    // completely before SetPlayer hands it to the game.
    const bool fresh = opponent == nullptr;
    if (fresh) opponent = new BGammonPlayer();
    bool computer = false;
    opponent->SetName(SeatedName(parts.Text(at + 1), &computer).c_str());
    opponent->SetKind(parts.Int(at + 2) == 1 ? PlayerKind::Human : PlayerKind::Computer);
    opponent->SetBalance(Figure(parts, at + 4));
    opponent->SetRating(Figure(parts, at + 5));
    opponent->SetExperience(Figure(parts, at + 3));
    opponent->SetScore(std::max(0, parts.Int(at + 6)));
    opponent->m_gamesPlayed = std::max(0, parts.Int(at + 7));
    opponent->m_gamesWon = std::max(0, parts.Int(at + 8));
    opponent->m_matchesPlayed = std::max(0, parts.Int(at + 9));
    opponent->m_matchesWon = std::max(0, parts.Int(at + 10));
    if (fresh) game->SetPlayer(1, opponent);
    UpdatePlayer(1, 0);
  }
  const int at = GameStateBoardPart(players);
  CBoard* board = game->GetBoard();
  board->SetState(BGammonGame::NormalizeBoardState(parts.Int(at)));
  board->SetCubeValue(parts.Int(at + 1));
  const int die1 = parts.Int(at + 3);
  const int die2 = parts.Int(at + 4);
  game->SetDice(die1, die2);
  game->SetReceivedDice(die1, die2);
  board->SetCubeAccess(AccessFor(parts.Int(at + 2), local));
  // The message lists seat 0 before seat 1, but the board knows user and opponent. For local seat
  // 1 the first set of numbers therefore belongs to the opponent and the second to the user.
  const int sideOfSeat0 = local == 0 ? kSideUser : kSideOpponent;
  const int sideOfSeat1 = local == 1 ? kSideUser : kSideOpponent;
  board->SetPipCount(sideOfSeat0, std::max(0, parts.Int(at + 5)));
  board->SetPipCount(sideOfSeat1, std::max(0, parts.Int(at + 6)));
  for (int seat = 0; seat < 2; ++seat) {
    const int side = seat == 0 ? sideOfSeat0 : sideOfSeat1;
    const int first = at + 7 + 26 * seat;
    // Points are mirrored for local seat 1 while the counts stay with their side: with local seat
    // 1, received point 0 lands on board point 23.
    for (int point = 0; point < 24; ++point) board->SetCheckers(BoardPoint(point, local), parts.Int(first + point), side);
    board->SetCheckers(kBarSlot, parts.Int(first + 24), side);
    board->SetCheckers(kTraySlot, parts.Int(first + 25), side);
  }
  const int toMove = parts.Int(GameStateSeatToMovePart(players));
  game->SetTurnForSeat(toMove);
  // With nobody in the seat to move the reserve counts as 0, and StartMoveClock then does nothing.
  const int reserve = IsSeatOccupied(toMove) ? parts.Int(GameStateSeatToMovePart(players) + 1) : 0;
  UpdateButtons();
  UpdateCheckers(0);
  UpdateCube(0);
  UpdateDice(0);
  UpdatePipCounts(0, 1);
  UpdatePlayer(0, 0);
  UpdatePlayer(1, 0);
  UpdateScores(0);
  if (IsFrontmost()) Repaint();
  if (game->GetStatus() == GameStatus::Playing) {
    // The received state is kept in a local because the board's own is set back to ToRoll just
    // below. The clock and double tests after that still need the received one.
    const BoardState state = board->GetState();
    // The user's turn is resumed from the start: the server hears that it began, the received dice
    // are set with the higher first, and RollDice brings them into play. This holds even if the
    // state said that moving had begun.
    if ((state == BoardState::ToRoll || state == BoardState::Moving) && toMove == local) {
      if (K7NetClient* client = OnlineSession::Client()) client->SendTurnStarted();
      SetOwnDice(game, die1, die2);
      board->SetState(BoardState::ToRoll);
      SetStatus(u"Your turn", kStatusColour, true);
      Notify(u"Your turn.");
      game->RollDice(false);
    }
    if (state == BoardState::ToRoll || state == BoardState::Moving) StartMoveClock(reserve);
    // Only the opponent's offer is answered: the server names the offering seat as the one to move.
    if (state == BoardState::DoubleOffered && toMove != local && Opponent() != nullptr) {
      if (K7NetClient* client = OnlineSession::Client()) client->AnswerDouble(1);
    }
  } else if (game->GetStatus() == GameStatus::Ended) {
    // A table found between games is told that this player is ready for the next one.
    if (K7NetClient* client = OnlineSession::Client()) client->SendPlayAgain();
  }
  return 1;
}

// Starts a turn's time with the full move limit and the given reserve. It returns before touching
// anything when no game runs, the time control is off or the reserve is 0. The old timer is
// removed first, so the first tick comes a full interval after the start.
void WndGameOnline::StartMoveClock(int reserve) {
  BGammonGame* game = Game();
  if (game == nullptr || game->GetStatus() != GameStatus::Playing || game->GetTimeControl() == TimeControl::Off ||
      reserve == 0) {
    return;
  }
  Lum::KillElementTimer(this, IDT_MOVE_CLOCK);
  game->m_moveClock = game->m_moveLimit;
  game->m_reserveClock = reserve;
  Lum::SetElementTimer(this, IDT_MOVE_CLOCK, kMoveClockMs);
  UpdateMoveClock(0);
}

int WndGameOnline::OnGameStart(const MessageParts& parts) {
  BGammonGame* game = Game();
  if (Opponent() == nullptr) return Resynchronise(false);
  const int a = parts.Int(3);
  const int b = parts.Int(4);
  const int first = parts.Int(5);
  // The seats and dice are tested before StartGame, so a bad start message does not disturb the
  // present board.
  if (!InRange(a, 1, 6) || !InRange(b, 1, 6) || (first != 0 && first != 1)) return Resynchronise(false);
  const int local = game->GetLocalSeat();
  game->StartGame(true);
  const int score0 = std::max(0, parts.Int(1));
  const int score1 = std::max(0, parts.Int(2));
  // Scores arrive by seat. With 3 and 5 for seats 0 and 1, a player in seat 1 gets 5 in slot 0 and
  // the opponent gets 3.
  game->GetPlayer(0)->SetScore(local == 0 ? score0 : score1);
  Opponent()->SetScore(local == 0 ? score1 : score0);
  game->SetTurnForSeat(first);
  game->m_status = GameStatus::Playing;
  CBoard* board = game->GetBoard();
  board->SetState(BoardState::ToRoll);
  const bool mine = first == local;
  // The user's dice are only put by as received dice and appear when RollDice runs further down,
  // after the repaint. The opponent's dice are set at once, the lower first, and the animation
  // follows.
  if (mine) {
    SetOwnDice(game, a, b);
    if (K7NetClient* client = OnlineSession::Client()) client->SendTurnStarted();
  } else {
    game->SetDice(std::min(a, b), std::max(a, b));
    SetStatus(u"Opponent plays first", kStatusColour, false);
  }
  UpdatePipCounts(0, 1);
  UpdatePlayer(0, 0);
  UpdatePlayer(1, 0);
  UpdateDice(0);
  UpdateButtons();
  UpdateScores(0);
  if (IsFrontmost()) Repaint();
  StartMoveClock(game->m_reserveLimit);
  if (mine) {
    game->RollDice(true);
    SetStatus(u"You play first", kStatusColour, true);
  } else {
    // The opponent's roll is already known, so the board goes straight to moving before the roll
    // is animated.
    board->SetState(BoardState::Moving);
    AnimateDiceRoll();
    UpdateDice(0);
    UpdateButtons();
    UpdateCube(0);
    Repaint();
  }
  return 1;
}

int WndGameOnline::OnNextTurn(const MessageParts& parts) {
  BGammonGame* game = Game();
  if (Opponent() == nullptr) return Resynchronise(false);
  const int die1 = parts.Int(1);
  const int die2 = parts.Int(2);
  const int seat = parts.Int(3);
  const int reserve = parts.Int(4);
  // The whole message is checked before the turn changes hands. The reserve may not exceed the
  // limit of the present time control, and with no limit only 0 passes.
  if (!InRange(die1, 1, 6) || !InRange(die2, 1, 6) || (seat != 0 && seat != 1) ||
      !InRange(reserve, 0, std::max(0, game->m_reserveLimit))) {
    return Resynchronise(false);
  }
  game->SetTurnForSeat(seat);
  CBoard* board = game->GetBoard();
  if (seat == game->GetLocalSeat()) {
    board->SetState(BoardState::ToRoll);
    // The server's dice wait here as received dice until the user rolls; the state stays at ToRoll
    // until then.
    SetOwnDice(game, die1, die2);
    if (K7NetClient* client = OnlineSession::Client()) client->SendTurnStarted();
    SetStatus(u"Your turn", kStatusColour, false);
    Notify(u"Your turn.");
  } else {
    SetStatusText(nullptr, kStatusColour, 0);
    board->SetState(BoardState::Moving);
    game->SetDice(die1, die2);
    AnimateDiceRoll();
  }
  UpdateDice(0);
  UpdateButtons();
  UpdateCube(0);
  if (IsFrontmost()) Repaint();
  StartMoveClock(reserve);
  return 1;
}

// The moves of the opponent's seat: the server names the mover (the seat part holds the seat
// whose move it was and that the receiver must play, as the club server sends it).
int WndGameOnline::OnOpponentMoves(const MessageParts& parts) {
  BGammonGame* game = Game();
  const int die1 = parts.Int(1);
  const int die2 = parts.Int(2);
  const int count = parts.Int(3);
  const int seat = parts.Int(8);
  if (!InRange(die1, 1, 6) || !InRange(die2, 1, 6) || !InRange(count, 0, 4)) return Resynchronise(false);
  // The points are tested as a group before the first checker moves, so a number out of range
  // cannot leave half a turn on the board.
  for (int i = 0; i < count; ++i)
    if (!InRange(parts.Int(4 + i), 0, 24)) return Resynchronise(false);
  // Moves are played only when the seat part equals the own seat. Otherwise the board already
  // stands as it should and is just drawn again.
  if (seat != game->GetLocalSeat()) {
    if (IsFrontmost()) Repaint();
    return 1;
  }
  game->SetDice(die1, die2);
  SetStatusText(nullptr, kStatusColour, 0);
  for (int i = 0; i < count; ++i) {
    // The starting points use the server's numbering: with local seat 1, point 7 becomes 16. The
    // bar at 24 is not mirrored.
    const int slot = BoardPoint(parts.Int(4 + i), game->GetLocalSeat());
    // A step the board refuses ends the turn half played. The earlier steps stay until the
    // requested table state replaces the position.
    if (!game->MoveFromPoint(slot)) return Resynchronise(false);
    // A step may take time and let messages through, so the table could have been left meanwhile.
    // The game pointer is not used again before this test.
    if (m_left || Game() == nullptr) return 0;
    K7Options* options = ShellUi::Options();
    if (IsFrontmost() && options != nullptr && options->GetAnimationOn() == 0) {
      UpdateCheckers(1);  // the step is shown before its pause (an animation shows it itself)
      Sleep(kStepPauseMs);
    }
  }
  if (IsFrontmost()) Repaint();
  return 1;
}

int WndGameOnline::OnOpponentMovePairs(const MessageParts& parts) {
  BGammonGame* game = Game();
  CMove move;
  for (int i = 0; i < CMove::kSteps; ++i) {
    // Step i takes two parts, from 1 + 2i and 2 + 2i: step 2 reads parts 5 and 6. The move is
    // filled completely before it is played. Unlike the single points of OnOpponentMoves, the
    // numbers go on without BoardPoint.
    const int from = parts.Int(1 + 2 * i);
    const int to = parts.Int(2 + 2 * i);
    if (!InRange(from, -1, 26) || !InRange(to, -1, 26)) return Resynchronise(false);
    move.steps[i].from = from;
    move.steps[i].to = to;
  }
  if (parts.Int(9) == game->GetLocalSeat()) {
    if (!game->PlayReceivedMoves(move)) return Resynchronise(false);
  }
  if (IsFrontmost()) Repaint();
  return 1;
}

int WndGameOnline::OnDoubleOffer(const MessageParts& parts) {
  BGammonGame* game = Game();
  const int seat = parts.Int(1);
  // The echo of the user's own offer asks nothing, and without an opponent there is nobody to
  // answer.
  if (seat == game->GetLocalSeat() || (seat != 0 && seat != 1) || Opponent() == nullptr) return 0;
  Notify(u"Opponent requests doubling. You have 30 sec to respond, otherwise doubling will be considered accepted.");
  const int result = RunBox(kGameBoxId, K7MB_YESNO, u"Opponent requests doubling. \n Do you accept?", kCountdownMs, 1);
  if (result == IDYES) {
    if (K7NetClient* client = OnlineSession::Client()) client->AnswerDouble(1);
    return 1;
  }
  // The connection results differ from yes just as a refusal does, so they must be sorted out
  // before a refusal is sent.
  if (HandleConnectionLoss(result)) return 1;
  if (K7NetClient* client = OnlineSession::Client()) client->AnswerDouble(0);
  return 1;
}

int WndGameOnline::OnDoubleAnswer(const MessageParts& parts) {
  BGammonGame* game = Game();
  const int seat = parts.Int(1);
  const int accepted = parts.Int(2);
  if ((seat != 0 && seat != 1) || (accepted != 0 && accepted != 1)) return Resynchronise(false);
  if (accepted == 1) {
    CBoard* board = game->GetBoard();
    // The cube ends at 64, the same bound IsSaneTableState keeps. Doubling further would mean that
    // both sides no longer agree on the position, so the state is fetched.
    if (board->GetCubeValue() >= 64) return Resynchronise(false);
    board->SetCubeAccess(AccessFor(parts.Int(4), game->GetLocalSeat()));
    board->DoubleCube();
    HandleDoubleOffer(0);
    // The accepted double closes the pause in the clock: the side to move goes back to rolling if
    // it is the user, or to moving if it is the opponent.
    board->SetState(game->IsUserTurn() ? BoardState::ToRoll : BoardState::Moving);
    UpdateDice(0);
    UpdateButtons();
    UpdateCube(0);
    if (IsFrontmost()) Repaint();
    // The move time begins anew, while the reserve goes on from what was left before the offer.
    StartMoveClock(game->m_reserveClock);
    return 1;
  }
  if (seat != game->GetLocalSeat()) SetStatus(u"Challenge declined", kStatusColour, true);
  return 1;
}

int WndGameOnline::OnGameResult(const MessageParts& parts) {
  BGammonGame* game = Game();
  const int winner = parts.Int(1);
  int continuation = parts.Int(2);
  if ((winner != 0 && winner != 1) || !InRange(continuation, 0, 2)) return Resynchronise(false);
  Lum::KillElementTimer(this, IDT_MOVE_CLOCK);
  const int local = game->GetLocalSeat();
  const int seat1Flag = GameResultSeat1FlagPart(parts);
  // The place of seat 1's flag is computed from the message, while seat 0's is fixed at part 3. A
  // flag of 1 says that balance, rating and experience follow it; otherwise that seat's figures
  // stay unchanged.
  const int flags[2] = {3, seat1Flag};
  for (int seat = 0; seat < 2; ++seat) {
    if (parts.Int(flags[seat]) != 1) continue;
    BGammonPlayer* player = seat == local ? game->GetPlayer(0) : Opponent();
    if (player == nullptr) continue;
    player->SetBalance(Figure(parts, flags[seat] + 1));
    player->SetRating(Figure(parts, flags[seat] + 2));
    player->SetExperience(Figure(parts, flags[seat] + 3));
  }
  BGammonPlayer* opponent = Opponent();
  // The value -1 does not come from the wire, where 0 to 2 are allowed. It marks a result that
  // arrives after the opponent has gone, and since it is below 1 no question about another game is
  // asked.
  if (opponent == nullptr) continuation = -1;
  K7Options* options = ShellUi::Options();
  options->SetOnlineGamesPlayed(options->GetOnlineGamesPlayed() + 1);
  int text = 44;
  int points = 0;
  if (winner == local) {
    points = game->GetGameValue(1);
    AnimateVictory();
    // The value 2 books a finished match and 1 a single game. With 0 neither side's wins or losses
    // change and just the games played go up. With -1 the game's own match setting decides which
    // win is counted.
    switch (continuation) {
      case 2:
        options->SetOnlineMatchWins(options->GetOnlineMatchWins() + 1);
        if (opponent) ++opponent->m_matchesPlayed;
        text = 45;
        break;
      case 1:
        options->SetOnlineGameWins(options->GetOnlineGameWins() + 1);
        if (opponent) ++opponent->m_gamesPlayed;
        text = 48;
        break;
      case -1:
        if (game->m_match) {
          options->SetOnlineMatchWins(options->GetOnlineMatchWins() + 1);
        } else {
          options->SetOnlineGameWins(options->GetOnlineGameWins() + 1);
        }
        break;
      default:
        break;
    }
  } else {
    ShellUi::PlayCue(K7SoundCue::Defeat);
    points = game->GetGameValue(0);
    text = 46;
    if (continuation == 2) {
      options->SetOnlineMatchLosses(options->GetOnlineMatchLosses() + 1);
      if (opponent) {
        ++opponent->m_matchesPlayed;
        ++opponent->m_matchesWon;
      }
      text = 47;
    } else if (continuation == 1) {
      options->SetOnlineGameLosses(options->GetOnlineGameLosses() + 1);
      if (opponent) {
        ++opponent->m_gamesPlayed;
        ++opponent->m_gamesWon;
      }
      text = 49;
    }
  }
  const std::u16string format = LoadText(text);
  std::u16string shown;
  // The number is put in by hand and the resource text is not used as a format, so other percent
  // signs in it stay plain characters. With 2 points, each %d becomes 2 and each backslash with n
  // a line break.
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'd') {
      shown += bg::FormatWide(u"%d", points);
      ++i;
    } else if (format[i] == u'\\' && i + 1 < format.size() && format[i + 1] == u'n') {
      shown.push_back(u'\n');
      ++i;
    } else {
      shown.push_back(format[i]);
    }
  }
  game->ShowPlayerStats();
  int answer = IDYES;
  // Below 1 there is nothing to ask: the result goes to the status line, and the answer keeps its
  // preset yes, so the request for another game is sent without a box.
  if (continuation < 1) {
    SetStatus(shown.c_str(), kStatusColour, true);
  } else {
    answer = RunBox(kGameBoxId, K7MB_YESNO, shown, kCountdownMs, 0);
    if (HandleConnectionLoss(answer)) return 1;
    // Leaving the table while the box was open also ends here, as the reset below needs a living
    // game.
    if (m_left || Game() == nullptr) return 1;
  }
  if (answer == IDYES) {
    if (K7NetClient* client = OnlineSession::Client()) client->SendPlayAgain();
    Game()->ResetBoard();
    return 1;
  }
  Lum::KillElementTimer(this, IDT_VOICE_POLL);
  if (K7NetClient* client = OnlineSession::Client()) client->LeaveTable();
  ReturnToLobby();
  return 1;
}

int WndGameOnline::OnPlayerStats(const MessageParts& parts) {
  BGammonGame* game = Game();
  const int seat = parts.Int(1);
  if (seat != 0 && seat != 1) return 0;
  // The own message is read only for balance, rating and experience. The played and won counts in
  // parts 5 to 8 are taken for the opponent, where a negative count becomes 0.
  if (seat == game->GetLocalSeat()) {
    BGammonPlayer* me = game->GetPlayer(0);
    me->SetBalance(Figure(parts, 2));
    me->SetRating(Figure(parts, 3));
    me->SetExperience(Figure(parts, 4));
    return 1;
  }
  BGammonPlayer* opponent = Opponent();
  if (opponent == nullptr) return 0;
  opponent->m_gamesPlayed = std::max(0, parts.Int(5));
  opponent->m_gamesWon = std::max(0, parts.Int(6));
  opponent->m_matchesPlayed = std::max(0, parts.Int(7));
  opponent->m_matchesWon = std::max(0, parts.Int(8));
  game->ShowPlayerStats();
  return 1;
}

int WndGameOnline::OnPlayerJoined(const MessageParts& parts) {
  BGammonGame* game = Game();
  const int seat = parts.Int(1);
  // A join for the own seat or a taken one shows that this table and the server disagree, so the
  // state is requested and no second opponent is created.
  if (seat == game->GetLocalSeat() || Opponent() != nullptr || (seat != 0 && seat != 1)) return Resynchronise(false);
  auto* opponent = new BGammonPlayer();
  bool computer = false;
  const std::u16string name = SeatedName(parts.Text(2), &computer);
  opponent->SetName(name.c_str());
  opponent->SetKind(computer ? PlayerKind::Computer : PlayerKind::Human);
  opponent->SetBalance(Figure(parts, 3));
  opponent->SetExperience(Figure(parts, 4));
  opponent->SetRating(Figure(parts, 5));
  // The game takes the player over here, after it has been filled, and Opponent finds it from now
  // on.
  game->SetPlayer(1, opponent);
  UpdatePlayer(1, IsFrontmost() && !IsPopupOpen(IDC_GB_TOOLBAR_MENU) && !IsPopupOpen(IDC_GB_TOOLBAR_GAME) ? 1 : 0);
  UpdateBotFace(0);
  if (K7NetClient* client = OnlineSession::Client()) client->RequestAvatar(0);
  Notify(bg::FormatWide(u"%s joined the table.", opponent->GetShortName()).c_str());
  return 1;
}

void WndGameOnline::UnseatOpponent() {
  BGammonGame* game = Game();
  // DetachPlayer takes the player out of the game and hands it over for deletion. An opponent
  // pointer fetched before this call is dead afterwards.
  delete game->DetachPlayer(1);
  ClearAvatarImages(1);
  UpdatePlayer(1, 0);
  UpdateBotFace(0);
}

void WndGameOnline::AfterStoredOpponentLeft() {
  // With the game stored and the opponent gone, the restore is requested at once and the overlay
  // that offered it is hidden. In other stages nothing happens.
  if (GetStoreState() != STORE_STAGE_STORED) return;
  if (K7NetClient* client = OnlineSession::Client()) client->RequestRestoreGame();
  SetStage(STORE_STAGE_RESTORING);
  ShowRestoreOverlay(false, false);
}

int WndGameOnline::OnPlayerLeft(const MessageParts& parts) {
  BGammonGame* game = Game();
  const int seat = parts.Int(1);
  if (seat == game->GetLocalSeat() || Opponent() == nullptr || (seat != 0 && seat != 1)) return 0;
  UnseatOpponent();
  // The game stops but the screen stays, with the seat free for another player. OnPlayerJoined
  // accepts one because Opponent now returns null.
  game->m_status = GameStatus::Stopped;
  UpdateButtons();
  UpdateCursor(0);
  AfterStoredOpponentLeft();
  if (IsFrontmost()) Repaint();
  Notify(u"Opponent left the table.");
  return 1;
}

int WndGameOnline::OnOpponentLeftGame(const MessageParts& parts) {
  BGammonGame* game = Game();
  const int seat = parts.Int(1);
  if (seat != 0 && seat != 1) return 0;
  game->m_status = GameStatus::Stopped;
  Lum::KillElementTimer(this, IDT_MOVE_CLOCK);
  // The opponent is unseated only if the message is about the other seat and part 2 says that it
  // left the table too. Otherwise the game stops and both players stay seated.
  if (seat != game->GetLocalSeat() && parts.Int(2) != 0 && Opponent() != nullptr) {
    UnseatOpponent();
    SetStatusText(u"Opponent left the game", 0, 0);
    Notify(u"Opponent left the table.");
    AfterStoredOpponentLeft();
  }
  UpdateMoveClock(0);
  UpdateButtons();
  UpdateDice(0);
  UpdateTurnIndicator(0);
  UpdateCursor(0);
  Repaint();
  return 1;
}

int WndGameOnline::OnTimeOut(const MessageParts& parts) {
  BGammonGame* game = Game();
  const int seat = parts.Int(1);
  if (!IsSeatOccupied(seat)) return 0;
  game->m_status = GameStatus::Stopped;
  Lum::KillElementTimer(this, IDT_MOVE_CLOCK);
  SetStatusText(seat == game->GetLocalSeat() ? u"You went out of time" : u"Opponent went out of time", kStatusColour, 0);
  UpdateButtons();
  UpdateDice(0);
  UpdateTurnIndicator(0);
  UpdateMoveClock(0);
  Repaint();
  // The repaint comes first so the message is visible while the thread is held for half a second.
  // No other message is handled during that time.
  Sleep(kTimeOutPauseMs);
  return 1;
}

// ---- Storing ----------------------------------------------------------------------------------------------

int WndGameOnline::OnStoreMessage(const MessageParts& parts) {
  BGammonGame* game = Game();
  K7NetClient* client = OnlineSession::Client();
  const int local1 = game->GetLocalSeat() + 1;  // storing messages count seats from 1
  auto chat = [&](const std::u16string& text) { SetStatus(text.c_str(), kChatColour, true); };
  BGammonPlayer* opponent = Opponent();
  switch (parts.Int(0)) {
    case STORE_REFUSED: {
      // The board may have changed while storing was asked for, so the server's position is
      // fetched before the table returns to normal play.
      if (client != nullptr) client->RequestTableState();
      SetStage(STORE_STAGE_NONE);
      ShowRestoreOverlay(false, false);
      HandleConnectionLoss(RunBox(kStoreBoxId, K7MB_OK, LoadText(97), 0, 0));
      return 1;
    }
    case STORE_REQUEST: {
      SetStage(STORE_STAGE_STORING);
      ShowRestoreOverlay(false, false);
      const int seat = parts.Int(1);
      // The player's own request echoed back asks nothing; seats beyond the table are ignored.
      if ((seat != 1 && seat != 2) || seat == local1) return 1;
      Notify(u"Opponent requests to store the game.");
      // Without a known opponent the text names the seat instead, counted from 0: seat 2 of the
      // message is shown as 1.
      const std::u16string text = opponent != nullptr ? bg::FormatWide(LoadText(81).c_str(), opponent->GetShortName())
                                                      : bg::FormatWide(LoadText(82).c_str(), seat - 1);
      const int result = RunBox(kStoreBoxId, K7MB_YESNO, text, 0, 0);
      if (HandleConnectionLoss(result)) return 1;
      // The client is fetched again since the box ran messages in between. Any result except yes
      // that is not a connection loss counts as a refusal.
      if (client = OnlineSession::Client(); client != nullptr) client->AnswerStoreGame(result == IDYES);
      return 1;
    }
    case STORE_ANSWER: {
      const int flag = parts.Int(1);
      const int seat = parts.Int(2);
      if (!InRange(seat, 0, 2) || (flag != 0 && flag != 1)) return 0;
      if (opponent != nullptr) {
        chat(bg::FormatWide(LoadText(flag ? 90 : 92).c_str(), opponent->GetShortName()));
      } else {
        chat(LoadText(flag ? 91 : 93));
      }
      return 1;
    }
    case STORE_RESTORE: {
      std::vector<std::string> seats;
      SplitString(parts.Text(1), ",", seats);
      for (const std::string& text : seats) {
        // The list holds seat numbers separated by commas. An entry that is not a number becomes 0
        // and matches no seat. For local seat 0 a list of 1,2 skips the own 1 and marks the
        // opponent present through the 2.
        const int seat = ParseClubInt(text).value_or(0);
        if ((seat == 1 || seat == 2) && seat != local1 && opponent != nullptr) opponent->SetPresence(1);
      }
      for (int slot = 0; slot < 2; ++slot) {
        BGammonPlayer* player = slot == 0 ? game->GetPlayer(0) : opponent;
        if (player == nullptr) continue;
        // Presence 1 means at the table and 2 means away, so a player not already marked present
        // becomes away.
        if (player->GetPresence() != 1) player->SetPresence(2);
        UpdatePlayer(slot, 0);
      }
      if (IsFrontmost()) Repaint();
      return 1;
    }
    case STORE_PRESENCE: {
      const int online = parts.Int(1);
      const int seat = parts.Int(2);
      if (opponent == nullptr || seat == local1 || (seat != 1 && seat != 2)) return 0;
      if (online == 1) {
        // The picture is requested only when the opponent comes back, not when a presence already
        // known is repeated. The test must therefore stand before SetPresence.
        if (opponent->GetPresence() != 1 && client != nullptr) client->RequestAvatar(seat);
        opponent->SetPresence(1);
        chat(bg::FormatWide(LoadText(88).c_str(), opponent->GetShortName()));
      } else {
        opponent->SetPresence(2);
        chat(bg::FormatWide(LoadText(89).c_str(), opponent->GetShortName()));
      }
      UpdatePlayer(1, IsFrontmost() ? 1 : 0);
      return 1;
    }
    case STORE_STATE:
      // A state that cannot be read becomes -1 and ends in the default branch, so it is not
      // mistaken for a valid code.
      switch (parts.ParseInt(1).value_or(-1)) {
        case STORE_STATE_CANCELLED:
          if (client != nullptr) client->RequestTableState();
          SetStage(STORE_STAGE_NONE);
          ShowRestoreOverlay(false, false);
          HandleConnectionLoss(RunBox(kStoreBoxId, K7MB_OK, LoadText(84), 0, 0));
          return 1;
        case STORE_STATE_STORING:
          SetStage(STORE_STAGE_STORING);
          ShowRestoreOverlay(false, false);
          if (client != nullptr) client->ConfirmStoring();
          return 1;
        case STORE_STATE_STORED:
          SetStage(STORE_STAGE_STORED);
          ShowRestoreOverlay(true, false);
          for (int slot = 0; slot < 2; ++slot) {
            BGammonPlayer* player = slot == 0 ? game->GetPlayer(0) : opponent;
            if (player == nullptr) continue;
            player->SetPresence(1);
            UpdatePlayer(slot, 0);
          }
          // The box comes last, after the stage, overlay and presence are set, because messages
          // handled while it is open already rely on them.
          HandleConnectionLoss(RunBox(kStoreBoxId, K7MB_OK, LoadText(83), 0, 0));
          return 1;
        case STORE_STATE_RESTORED:
          for (int slot = 0; slot < 2; ++slot) {
            BGammonPlayer* player = slot == 0 ? game->GetPlayer(0) : opponent;
            if (player == nullptr) continue;
            // Presence 0 ends the marking used while a game is stored, and the clock and the board
            // clicks work again once the stage is none.
            player->SetPresence(0);
            UpdatePlayer(slot, 0);
          }
          SetStage(STORE_STAGE_NONE);
          ShowRestoreOverlay(false, false);
          chat(LoadText(94));
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

// ---- Registration -------------------------------------------------------------------------------------------

namespace {
// Gives the stage of the current game screen, or 0 when there is none or it is not a WndGame.
int ReadStoreStage() {
  K7App* app = ShellUi::App();
  auto* screen = app != nullptr ? dynamic_cast<WndGame*>(app->GetGameScreen()) : nullptr;
  return screen != nullptr ? screen->GetStoreState() : 0;
}
}  // namespace

void RegisterOnlineGame() {
  // The client gets a function to call and so needs no knowledge of the screens. The stage is read
  // at the time of each call, so it follows a change of game screen.
  K7NetClient::SetStoreStageReader(&ReadStoreStage);
}
