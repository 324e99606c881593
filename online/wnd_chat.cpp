// WndChat: the chat log, the players, the text edit with the keyboard, SEND, and the phrase and smiley screens.
#include "online/wnd_chat.h"

#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"
#include "app/k7_options.h"
#include "app/message_parts.h"
#include "app/shell_ui.h"
#include "app/wnd_game.h"
#include "app/wnd_player_info.h"
#include "controls/app_hot_zone.h"
#include "controls/app_keyboard.h"
#include "controls/app_shape_rich_edit.h"
#include "controls/app_shape_rich_text_list_box.h"
#include "controls/lu_list.h"
#include "engine/game.h"
#include "engine/player.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_text.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "framework/lum_rect.h"
#include "online/chat_controls.h"
#include "online/chat_history.h"
#include "online/club_codes.h"
#include "online/k7_net_client.h"
#include "online/online_session.h"
#include "online/wnd_edit_my_text.h"
#include "online/wnd_my_text.h"
#include "online/wnd_predef_smiles.h"
#include "platform/wide_string.h"
#include "transport/net_error.h"
#include "transport/net_message.h"

namespace {

using Self = WndChat;
// Turns a member function into the plain handler that SetHandler takes, chosen at compile time, so
// a button needs no state of its own to reach its method.
template <int (Self::*Method)(LumApp*, LumComponent*, int)>
constexpr auto kHandler = &ShellUi::Handler<Self, Method>;

// Edit box places (inclusive) with the keyboard closed and open.
constexpr RECT kEditClosed{9, 245, 230, 265};
// Both places are 230 - 9 + 1 = 222 wide and 21 high; opening the keyboard moves the box up by 245
// - 180 = 65.
constexpr RECT kEditOpen{9, 180, 230, 200};
// The logs' origin, from which their scroll buttons are placed.
constexpr POINT kLogAt{9, 102};

// The rectangle and the zone have to move together, or the box would be drawn in one place and
// react in another.
void PlaceEdit(LumComponent* edit, const RECT& rect) {
  edit->SetRect(&rect);
  const LumRect zone(rect);
  edit->SetZone(&zone);
}

void SendFocus(LumComponent* component, UINT msg) {
  if (component != nullptr && Lum::g_App != nullptr) Lum::g_App->SendElementMessage(component, msg, 0, 0, nullptr);
}

// Null before the app exists or while it has no game; callers test for it.
BGammonGame* Game() {
  K7App* app = ShellUi::App();
  return app != nullptr ? app->GetGame() : nullptr;
}

// "%s >" and the text, cut to the longest log line.
std::u16string LogLine(const std::u16string& name, const std::u16string& text) {
  // The limit covers the name and separator too, so a long line loses the end of its text and
  // keeps the sender.
  std::u16string line = name + u" >" + text;
  if (line.size() > WndChat::kLogLineMax) line.resize(WndChat::kLogLineMax);
  return line;
}

// Takes one step per entry, so it need not know how many rows fit in the log; an empty log is not
// scrolled.
void ScrollToEnd(AppShapeRichTextListBox* log) {
  for (int i = log->GetCount(); i > 0; --i) log->Scroll(1);
}

// The skin gives the button places in screen coordinates, while the log wants them relative to
// itself, so kLogAt is subtracted. The pressed image of the down button is its name with "Active"
// added, as in wndChatLogDownActive.
AppShapeRichTextListBox* AddLog(LumCompositor* screen, int layer, int id, int height, int bottomMargin,
                                const char* down) {
  AppShapeRichTextListBox* log = ChatControls::AddList(screen, layer, id, kLogAt.x, kLogAt.y, 222, height, 0, 11);
  log->SetItemLayout(5, bottomMargin, 10, 20);
  const POINT up = ShellUi::Position(ShellUi::MainSkin(), "wndChatLogUp");
  const POINT downAt = ShellUi::Position(ShellUi::MainSkin(), down);
  ChatControls::AddScrollButtons(log, up.x - kLogAt.x, up.y - kLogAt.y, downAt.x - kLogAt.x, downAt.y - kLogAt.y, down,
                                 (std::string(down) + "Active").c_str());
  return log;
}

}  // namespace

WndChat::WndChat(LumElement* owner) : WndCompositor(1, 0, 0, 240, 320, owner) {
  LumSkin* skin = ShellUi::MainSkin();
  const POINT backgroundAt = ShellUi::Position(ShellUi::BackgroundSkin(), "wndBackgroundAll");
  ShellUi::AddImage(this, 1, 1, ShellUi::BackgroundSkin(), "wndBackgroundAll", backgroundAt.x, backgroundAt.y);
  ShellUi::AddImage(this, 2, 30, skin, "wndBackgroundTitle", 0, 0);
  ShellUi::AddText(this, 5, 15, 0, 0, 240, 28, "Title", 5, u"CHAT");

  K7App* app = ShellUi::App();
  K7AvatarCollector* avatars = app != nullptr ? app->GetAvatars() : nullptr;
  // Slot 0 is the local player and slot 1 the opponent. Component ids, pictures, zones and names
  // are all offset by this number.
  static const char* const kFrames[] = {"wndChatMyPlayer", "wndChatPlayer"};
  for (int slot = 0; slot < 2; ++slot) {
    const POINT at = ShellUi::Position(skin, kFrames[slot]);
    const SIZE size = ShellUi::ImageSize(skin, kFrames[slot]);
    AppButton* frame = ChatControls::AddSkinButton(this, 8, 40 + slot, kFrames[slot], kFrames[slot], kFrames[slot]);
    frame->SetDisabledImage(ShellUi::Image(skin, kFrames[slot]));
    // The frame stays disabled and shows the same image in that state; taps are taken by the hot
    // zone laid over the picture.
    frame->SetDisabled(true);
    frame->SetHandler(this, kHandler<&Self::OnPlayerInfo>);
    m_pictures[slot] = new AppImage(IDC_PICTURE + slot, at.x + 3, at.y + 3, size.cx - 6, 26,
                                    avatars != nullptr ? avatars->GetMediumAvatar(0) : nullptr, this);
    AddComponent(9, m_pictures[slot]);
    m_zones[slot] = new AppHotZone(IDC_PLAYER_ZONE + slot, at.x + 3, at.y + 3, size.cx - 6, 26, this);
    // A zone starts disabled and is switched on by UpdatePlayerSlot once its seat is taken, so an
    // empty seat opens no player page.
    m_zones[slot]->SetDisabled(true);
    m_zones[slot]->SetHandler(this, kHandler<&Self::OnPlayerInfo>);
    AddComponent(10, m_zones[slot]);
    m_names[slot] = ShellUi::AddText(this, 11, IDC_NAME + slot, at.x, at.y + 29, size.cx, 14, "SmallAvatar", 5, u"NAME");
  }

  // Two logs share one origin and one of them is shown at a time. The long one is 143 - 78 = 65
  // higher, exactly the distance the edit box moves when the keyboard opens.
  m_shortLog = AddLog(this, 10, IDC_SHORT_LOG, 78, 5, "wndChatLogDown");
  m_longLog = AddLog(this, 11, IDC_LONG_LOG, 143, 0, "wndChatLogDownBig");
  m_edit = ChatControls::AddTextEdit(this, 2, IDC_EDIT, kEditClosed.left, kEditClosed.top);
  m_edit->SetHandler(this, kHandler<&Self::OnEditEvent>);
  m_send = ChatControls::AddTextButton(this, 2, IDC_SEND, 13, 293, u"SEND", 4);
  m_send->SetHandler(this, kHandler<&Self::OnSend>);
  // The edit box starts empty, so there is nothing to send; OnEditEvent and the pickers enable the
  // button later.
  m_send->SetDisabled(true);
  m_keyboard = ChatControls::AddKeyboard(this, 5, IDC_KEYBOARD, false);
  const SIZE closeSize = ShellUi::ImageSize(skin, "wndKeyboardClose");
  m_keyboardClose = new AppButton(IDC_KEYBOARD_CLOSE, 209, 201, closeSize.cx, closeSize.cy, this);
  m_keyboardClose->SetNormalImage(ShellUi::Image(skin, "wndKeyboardClose"));
  m_keyboardClose->SetPressedImage(ShellUi::Image(skin, "wndKeyboardCloseActive"));
  m_keyboardClose->SetTransparentColor(ShellUi::Colour(skin, "wndKeyboardClose"));
  m_keyboardClose->SetHandler(this, kHandler<&Self::OnKeyboardClose>);
  m_keyboardClose->SetVisible(false);
  AddComponent(4, m_keyboardClose);
  ChatControls::AddSkinButton(this, 7, IDC_SMILES, "wndChatSmiles", "wndChatSmiles", "wndChatSmilesActive")
      ->SetHandler(this, kHandler<&Self::OnSmiles>);
  ChatControls::AddSkinButton(this, 7, IDC_MY_TEXTS, "wndChatMyChat", "wndChatMyChat", "wndChatMyChatActive")
      ->SetHandler(this, kHandler<&Self::OnMyTexts>);
  ChatControls::AddSkinButton(this, 7, IDC_EDIT_MY_TEXTS, "wndChatEditMyChat", "wndChatEditMyChat",
                              "wndChatEditMyChatActive")
      ->SetHandler(this, kHandler<&Self::OnEditMyTexts>);
  m_back = ChatControls::AddTextButton(this, 2, IDC_BACK, 147, 293, u"BACK", 6);
  m_back->SetHandler(this, kHandler<&Self::OnBack>);
  // Has to come last, since it touches both logs, the edit box, the keyboard and its close button.
  ShowKeyboard(false);
}

WndChat::~WndChat() {
  // A client that still had this screen as its listener would go on calling a destroyed object.
  OnlineSession::ForgetListener(this);
}

// ---- Layout and drawing -------------------------------------------------------------------------------------

void WndChat::Repaint() {
  if (IsShown()) ShellUi::DrawScreen(this);
}

bool WndChat::IsKeyboardOpen() const { return m_keyboard->IsVisible(); }

// Relies on ShowKeyboard keeping exactly one of the two logs visible.
AppShapeRichTextListBox* WndChat::VisibleLog() const { return m_shortLog->IsVisible() ? m_shortLog : m_longLog; }

// Switches between the two layouts. The click is played here for opening only; handlers that close
// the keyboard play their own sound.
void WndChat::ShowKeyboard(bool open) {
  if (open) ShellUi::PlayClick();
  PlaceEdit(m_edit, open ? kEditOpen : kEditClosed);
  m_longLog->SetVisible(!open);
  m_longLog->SetDisabled(open);
  m_shortLog->SetVisible(open);
  m_shortLog->SetDisabled(!open);
  // Filled after the visibility was switched, because FillLog writes to whichever log is visible;
  // the other one keeps old content until it is shown again.
  FillLog();
  m_keyboardClose->SetVisible(open);
  m_edit->SetVisible(true);
  m_edit->SetDisabled(false);
  m_keyboard->SetVisible(open);
  Repaint();
}

void WndChat::FillLog() {
  AppShapeRichTextListBox* log = VisibleLog();
  // The log is rebuilt from the history each time and not appended to. Clearing comes first, so
  // without a history it ends up empty.
  log->Clear();
  K7App* app = ShellUi::App();
  const auto* history = app != nullptr ? dynamic_cast<const ChatHistory*>(app->GetChatHistory()) : nullptr;
  if (history == nullptr) return;
  // Starts kLogEntries before the end, or at 0 when there are fewer, so the newest entries are
  // kept.
  for (int i = std::max(history->GetCount() - kLogEntries, 0); i < history->GetCount(); ++i) {
    const ChatEntry* entry = history->GetAt(i);
    // Entries of another kind are status lines: they have no sender in front and a colour of their
    // own, but the same length limit.
    if (entry->kind != 1) {
      log->AddItem(entry->text.substr(0, kLogLineMax).c_str(), kStatusColour, 0);
      continue;
    }
    log->AddItem(LogLine(entry->name, entry->text).c_str(), entry->seat == 0 ? kOwnColour : kOtherColour, 0);
  }
  ScrollToEnd(log);
}

// Brings one player's picture, name and zone in line with the game. With repaint it also draws
// those parts at once, without redrawing the whole screen; callers that repaint afterwards pass
// false.
void WndChat::UpdatePlayerSlot(int slot, bool repaint) {
  if (slot < 0 || slot > 1) return;
  Lum::LumPainter* painter = repaint ? ShellUi::Painter() : nullptr;
  if (painter != nullptr) painter->PushClip(nullptr, nullptr);
  BGammonGame* game = Game();
  // The seat is tested before the player is fetched; an empty seat, like no game at all, leads to
  // the hidden picture below.
  BGammonPlayer* player = game != nullptr && game->IsSeatTaken(slot) ? game->GetPlayer(slot) : nullptr;
  if (player != nullptr) {
    K7App* app = ShellUi::App();
    LuSurface* picture = nullptr;
    if (player->GetKind() == PlayerKind::Computer) {
      // The picture has three sources: a fixed face for a computer player, the game screen's
      // thumbnail when the avatar index is negative, and otherwise the medium picture from the
      // collector. It stays null if the needed source is not there.
      picture = ShellUi::Image(ShellUi::FacesSkin(), "BotOnlineJoyful3");
    } else if (player->GetAvatarIndex() < 0) {
      auto* screen = dynamic_cast<WndGame*>(GameScreen());
      picture = screen != nullptr ? screen->GetAvatarThumbnail(slot) : nullptr;
    } else if (K7AvatarCollector* avatars = app != nullptr ? app->GetAvatars() : nullptr) {
      picture = avatars->GetMediumAvatar(player->GetAvatarIndex());
    }
    m_pictures[slot]->SetImage(picture);
    m_pictures[slot]->SetVisible(true);
    m_zones[slot]->SetDisabled(false);
    m_names[slot]->SetText(player->GetShortName());
  } else {
    m_pictures[slot]->SetVisible(false);
    m_zones[slot]->SetDisabled(true);
    m_names[slot]->SetText(u" ");
  }
  if (painter != nullptr) {
    // Drawn from back to front: the frame covers the old picture, then come the new picture and
    // the name. The id 40 + slot is the one given in the constructor.
    if (LumComponent* frame = GetComponent(40 + slot)) frame->Draw(painter);
    if (m_pictures[slot]->IsVisible()) m_pictures[slot]->Draw(painter);
    m_names[slot]->Draw(painter);
    painter->PopClip(nullptr);
  }
}

// Can enable SEND but does not disable it. It needs chat switched on and a human in seat 1, and it
// does not look at the text, so callers handle the empty case themselves.
void WndChat::UpdateSendButton() {
  const K7Options* options = ShellUi::Options();
  BGammonGame* game = Game();
  if (options == nullptr || options->GetChatOn() == 0 || game == nullptr || !game->IsSeatTaken(1)) return;
  if (game->GetPlayer(1)->GetKind() == PlayerKind::Computer) return;
  m_send->SetDisabled(false);
}

std::u16string WndChat::SenderName(const std::u16string& displayName) {
  // Six characters pass unchanged, longer names are cut to five: "Player" stays, "Players" becomes
  // "Playe".
  return displayName.size() <= 6 ? displayName : displayName.substr(0, 5);
}

std::u16string WndChat::GetText() const {
  std::u16string text;
  m_edit->GetText(&text);
  return text;
}

void WndChat::SetText(const std::u16string& text) { m_edit->SetText(text.c_str()); }

void WndChat::KillEditFocus() { SendFocus(m_edit, WM_LUM_KILLFOCUS); }

WndCompositor* WndChat::GameScreen() {
  K7App* app = ShellUi::App();
  return app != nullptr ? app->GetGameScreen() : nullptr;
}

// ---- Input ------------------------------------------------------------------------------------------------

int WndChat::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  if (*handled) return 0;
  switch (msg) {
    case WM_CHAR:
    case WM_LUM_KEYBOARDCHAR:
      // With the edit box disabled the key is not consumed here and goes on to the base class.
      if (m_edit->IsDisabled()) break;
      // WM_CHAR closes the on-screen keyboard, while WM_LUM_KEYBOARDCHAR leaves it open. Both
      // reach the edit box as WM_LUM_KEYBOARDCHAR.
      if (msg == WM_CHAR && IsKeyboardOpen()) ShowKeyboard(false);
      ShellUi::PlayCue(K7SoundCue::KeyType);
      // Without the focus the character is not entered, yet the sound is played and the message
      // counts as handled.
      if (m_edit->HasFocus()) app->SendElementMessage(m_edit, WM_LUM_KEYBOARDCHAR, wparam, lparam, nullptr);
      *handled = 1;
      Repaint();
      return 0;
    case WM_LUM_SHOWN: {
      Lum::LumPainter* painter = ShellUi::Painter();
      if (painter != nullptr) painter->PushClip(nullptr, nullptr);
      // From here on network events come to this screen, which passes them to the game screen. The
      // log is filled afterwards, so it includes lines that came before this screen was shown.
      if (K7NetClient* client = OnlineSession::Client()) client->SetListener(this);
      FillLog();
      m_active = true;
      // Both slots are updated without drawing because the Repaint that follows covers them. The
      // break then lets the base class see the message too.
      UpdatePlayerSlot(0, false);
      UpdatePlayerSlot(1, false);
      Repaint();
      if (painter != nullptr) painter->PopClip(nullptr);
      break;
    }
    default:
      break;
  }
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}

int WndChat::OnSoftKeyLeft(LumApp*, int pressed) {
  ShellUi::Press(m_send, pressed);
  return 1;
}

int WndChat::OnSoftKeyRight(LumApp*, int pressed) {
  ShellUi::Press(m_back, pressed);
  return 1;
}

int WndChat::OnEditEvent(LumApp*, LumComponent*, int code) {
  if (code == LUMN_CLICKED) {
    SendFocus(m_edit, WM_LUM_SETFOCUS);
    if (!IsKeyboardOpen()) ShowKeyboard(true);
  } else if (code == LUMN_CHANGED) {
    // An emptied box disables SEND directly; with text, UpdateSendButton decides whether there is
    // someone to send to.
    if (GetText().empty()) {
      m_send->SetDisabled(true);
    } else {
      UpdateSendButton();
    }
  }
  return 1;
}

int WndChat::OnKeyboardClose(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  ShowKeyboard(false);
  Repaint();
  return 1;
}

// Adds the line to the visible log, the history and the game screen's status text, then resets the
// edit box and sends last. Nothing waits for an answer: without a client the line still appears
// locally.
int WndChat::OnSend(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  Lum::LumPainter* painter = ShellUi::Painter();
  if (painter != nullptr) painter->PushClip(nullptr, nullptr);
  KillEditFocus();
  // The edit box takes 20 typed units and the pickers keep to 20 characters; what goes out is
  // held to the message part's 79 bytes whatever the edit box holds (one byte per character).
  std::u16string text = GetText();
  if (text.size() > kWireTextMax) text.resize(kWireTextMax);
  const K7Options* options = ShellUi::Options();
  // The shortened name is used everywhere, so the opponent receives the same sender name that the
  // local log shows.
  const std::u16string name = SenderName(options != nullptr ? options->GetDisplayName() : u"");

  AppShapeRichTextListBox* log = VisibleLog();
  log->AddItem(LogLine(name, text).c_str(), kOwnColour, 0);
  ScrollToEnd(log);
  K7App* app = ShellUi::App();
  // Seat 0 marks the line as the player's own, so a later FillLog gives it the same colour as
  // here.
  if (IChatHistory* history = app != nullptr ? app->GetChatHistory() : nullptr) history->Add(name.c_str(), 0, text.c_str());
  if (auto* screen = dynamic_cast<WndGame*>(GameScreen())) {
    const std::u16string line = name + u"> " + text;
    screen->SetStatusText(line.c_str(), WndGame::GetChatColor(0), 0);
  }
  SetText(u"");
  m_send->SetDisabled(true);
  SendFocus(m_edit, WM_LUM_SETFOCUS);
  Repaint();
  if (painter != nullptr) painter->PopClip(nullptr);

  if (K7NetClient* client = OnlineSession::Client()) {
    client->SendChatMessage(0, bg::ToCodePage1252(name).c_str(), bg::ToCodePage1252(text).c_str());
  }
  return 1;
}

int WndChat::OnBack(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  KillEditFocus();
  EndModal(1, true);
  return 1;
}

// ---- Pickers, the phrase editor and the player information -----------------------------------------------------

int WndChat::RunOver(LumCompositor* screen, bool keepButtons) {
  // While another screen is on top, m_active is false and UpdatePlayerSlot, called for network
  // messages, changes its components without drawing over that screen.
  m_active = false;
  if (!keepButtons) {
    m_back->SetVisible(false);
    m_send->SetVisible(false);
  }
  const int result = screen->RunModal();
  // Makes both buttons visible again whatever keepButtons was, without drawing them; callers
  // repaint once they know this screen is still running.
  m_back->SetVisible(true);
  m_send->SetVisible(true);
  m_active = true;
  return result;
}

int WndChat::OnSmiles(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  KillEditFocus();
  if (IsKeyboardOpen()) ShowKeyboard(false);
  int result = -1;
  {
    WndPredefSmiles picker(this);
    result = RunOver(&picker, false);
  }
  // A lost connection ended this screen as well: nothing more to change.
  if (!IsRunning()) return 1;
  const K7Options* options = ShellUi::Options();
  // A negative result means that nothing was picked, and a null smiley is ignored too.
  const Lum::LuPair* smiley = options != nullptr && result >= 0 ? options->GetSmiley(result) : nullptr;
  if (smiley != nullptr) {
    // The text keeps to what the edit box takes: a smiley that would pass it is not added.
    const std::u16string text = GetText() + smiley->first;
    // A smiley goes in whole or not at all: were the limit 20, a text of 18 and a smiley of 3
    // would make 21, and the text would stay as it was. Phrases are cut instead, see OnMyTexts.
    if (text.size() <= kTextMax) SetText(text);
    UpdateSendButton();
  }
  Repaint();
  return 1;
}

int WndChat::OnMyTexts(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  KillEditFocus();
  ShowKeyboard(false);
  int result = -1;
  {
    WndMyText picker(this);
    result = RunOver(&picker, false);
  }
  // Must be tested before the result is used: OnNetError ends the picker with 1, which would
  // otherwise pass for the choice of phrase 1.
  if (!IsRunning()) return 1;
  const K7Options* options = ShellUi::Options();
  if (result >= 0 && result < K7Options::kPhraseCount && options != nullptr) {
    std::u16string text = GetText() + options->GetChatPhrase(result);
    // A phrase that does not fit is cut at the limit, unlike a smiley, which would be useless in
    // part.
    if (text.size() > kTextMax) text.resize(kTextMax);
    SetText(text);
    UpdateSendButton();
  }
  Repaint();
  return 1;
}

int WndChat::OnEditMyTexts(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  KillEditFocus();
  {
    WndEditMyText editor(this);
    RunOver(&editor, false);
  }
  if (IsRunning()) Repaint();
  return 1;
}

int WndChat::OnPlayerInfo(LumApp*, LumComponent*, int) {
  KillEditFocus();
  ShellUi::PlayClick();
  {
    // The page is the listener while it runs and hands every event on to the game screen.
    WndPlayerInfo info(this);
    if (K7NetClient* client = OnlineSession::Client()) client->SetListener(&info);
    // BACK and SEND stay visible here, unlike under the pickers.
    RunOver(&info, true);
    // Back as the listener (the game screen takes over again when this screen has ended).
    if (K7NetClient* client = OnlineSession::Client(); client != nullptr && client->GetListener() == &info) {
      // Taken back only if the page is still the listener, so a listener set meanwhile is
      // respected. This has to happen inside the block, before the page is destroyed.
      client->SetListener(this);
    }
  }
  if (!IsRunning()) return 1;
  // Slot 1 is brought up to date because changes while the page was open may concern the opponent;
  // the drawing is left to the Repaint below.
  UpdatePlayerSlot(1, false);
  // Chat lines that came meanwhile went to the history only.
  FillLog();
  Repaint();
  return 1;
}

// ---- Network ------------------------------------------------------------------------------------------------

int WndChat::OnNetMessage(Lum::LumNetClient* client, NetMessage* message) {
  // For the messages that change what is shown here, the game screen goes first: it updates the
  // game and the history, and this screen then refreshes from them. handOn also guards against
  // passing a message to this screen itself.
  if (message == nullptr) return 0;
  WndCompositor* screen = GameScreen();
  auto handOn = [&] { return screen != nullptr && screen != this ? screen->OnNetMessage(client, message) : 0; };
  const MessageParts parts(*message);
  switch (message->GetType()) {
    case NETMSG_BINARY: {
      const int result = handOn();
      BGammonGame* game = Game();
      // The message carries the seat counted from 1: with local seat 0, a 1 means slot 0 and a 2
      // means slot 1. Without a game the slot is 1.
      const int slot = game != nullptr && parts.Int(0) == game->GetLocalSeat() + 1 ? 0 : 1;
      UpdatePlayerSlot(slot, m_active);
      return result;
    }
    case NETMSG_RELAY:
      if (parts.Int(1) == RELAY_CHAT) {
        const K7Options* options = ShellUi::Options();
        // With chat switched off the line stops here; it is not handed on, so the game screen does
        // not get it either.
        if (options == nullptr || options->GetChatOn() == 0) return 0;
        const int result = handOn();
        // Read again after the hand-on, so a line the game screen has added to the history shows
        // up in the log.
        FillLog();
        Repaint();
        return result;
      }
      if (parts.Int(1) == RELAY_AVATAR_INDEX) {
        const int result = handOn();
        UpdatePlayerSlot(1, m_active);
        return result;
      }
      return handOn();
    case NETMSG_STORE: {
      const int code = parts.Int(0);
      const int state = parts.Int(1);
      // The game screen is about to show a message box.
      if (code == STORE_REFUSED || code == STORE_REQUEST || (code == STORE_STATE && (state == 0 || state == 2))) {
        KillEditFocus();
      }
      return handOn();
    }
    default:
      return handOn();
  }
}

// Acts on a lost connection and on a sign-in elsewhere; other meanings return 0 and are not handed
// on. The focus and the screen on top are dealt with before the game screen reacts.
int WndChat::OnNetError(Lum::LumNetClient* client, NetError* error) {
  if (error == nullptr) return 0;
  // The server's closing code 12 and the codes the game does not know end the table as a lost
  // connection, as 2 and 11 do.
  const NetErrorMeaning meaning = ClassifyNetError(error->GetErrorCode());
  if (meaning != NetErrorMeaning::ConnectionLost && meaning != NetErrorMeaning::SignedInElsewhere) return 0;
  if (m_edit->HasFocus()) KillEditFocus();
  // A picker or page above is told to end first, so its RunOver can return; the handler that
  // opened it then checks IsRunning before touching anything.
  if (LumCompositor* over = GetModalChild(); over != nullptr && over->IsRunning()) over->EndModal(1, true);
  WndCompositor* screen = GameScreen();
  return screen != nullptr && screen != this ? screen->OnNetError(client, error) : 0;
}
