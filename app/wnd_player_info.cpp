// WndPlayerInfo: the rows of both players, their pictures and BACK.
#include "app/wnd_player_info.h"

#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"
#include "app/message_parts.h"
#include "app/shell_ui.h"
#include "app/wnd_game.h"
#include "controls/app_shape_image.h"
#include "engine/game.h"
#include "engine/player.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_text.h"
#include "framework/lum_messages.h"
#include "platform/wide_format.h"
#include "transport/net_codes.h"
#include "transport/net_message.h"

namespace {

// The club's relay message and its avatar index code (the online code names them).
constexpr int kNetMessageRelay = 6;
// Compared with part 1 of a relay message in OnNetMessage.
constexpr int kRelayAvatarIndex = 2;

BGammonGame* CurrentGame() {
  K7App* app = ShellUi::App();
  return app != nullptr ? app->GetGame() : nullptr;
}

// Seat 1 is the opponent's and seat 0 the local player's. Null stands for both no game and an
// empty seat, so callers need one check.
BGammonPlayer* SeatedOpponent(BGammonGame* game) {
  return game != nullptr && game->IsSeatTaken(1) ? game->GetPlayer(1) : nullptr;
}

// Cuts the name to five characters to suit the narrow value column and raises only a to z:
// "Martin" becomes "MARTI", while an accented letter stays as it is.
std::u16string ShortCapitals(const BGammonPlayer* player) {
  std::u16string name = player->GetShortName();
  if (name.size() > 5) name.resize(5);
  for (char16_t& c : name) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return name;
}

// The values of one player by row: name, rating, single, match, score, money.
std::u16string Value(const BGammonPlayer* player, const BGammonGame* game, int row) {
  // Both pointers must be set; the constructor calls this only for a player taken from the game.
  // The score is blank unless the game is being played, and the last row, money, falls to the
  // default.
  switch (row) {
    case 0: return ShortCapitals(player);
    case 1: return bg::FormatWide(u"%d", static_cast<int>(player->GetRating()));
    case 2: return bg::FormatWide(u"%d-%d", player->m_gamesWon, player->m_gamesPlayed);
    case 3: return bg::FormatWide(u"%d-%d", player->m_matchesWon, player->m_matchesPlayed);
    case 4: return game->GetStatus() == GameStatus::Playing ? bg::FormatWide(u"%d", player->GetScore()) : u" ";
    default: return bg::FormatWide(u"%d", static_cast<int>(player->GetBalance()));
  }
}

// The screen's game screen as a listener, when it is not the page itself.
WndCompositor* GameScreen(const WndCompositor* page) {
  K7App* app = ShellUi::App();
  WndCompositor* screen = app != nullptr ? app->GetGameScreen() : nullptr;
  // Null when the page is itself the game screen; otherwise forwarding a network message would
  // call the same method without end.
  return screen != page ? screen : nullptr;
}

}  // namespace

// Chooses by who sits opposite: nobody gives large avatar 0, a computer player a face from the
// skin, a negative avatar index the picture held by the game table, and any other index the
// collector's large avatar. The result can be null.
LuSurface* WndPlayerInfo::OpponentAvatar() {
  K7App* app = ShellUi::App();
  BGammonGame* game = CurrentGame();
  K7AvatarCollector* avatars = app != nullptr ? app->GetAvatars() : nullptr;
  BGammonPlayer* opponent = SeatedOpponent(game);
  if (opponent == nullptr) return avatars != nullptr ? avatars->GetLargeAvatar(0) : nullptr;
  if (opponent->GetKind() == PlayerKind::Computer) {
    const char* face = "BotOnline";
    // Online the face is the same whatever the strength. In a device game a nonzero strength gives
    // BotAdvanced; zero or no options gives BotBeginner.
    if (game->m_online == 0) {
      face = app->GetOptions() != nullptr && app->GetOptions()->GetComputerStrength() != 0 ? "BotAdvanced" : "BotBeginner";
    }
    return ShellUi::Image(ShellUi::FacesSkin(), face);
  }
  if (opponent->GetAvatarIndex() < 0) {
    // The cast yields null when there is no game screen or it is of another class, and then there
    // is no picture.
    auto* screen = dynamic_cast<WndGame*>(app->GetGameScreen());
    return screen != nullptr ? screen->GetAvatarImage(1) : nullptr;
  }
  return avatars != nullptr ? avatars->GetLargeAvatar(opponent->GetAvatarIndex()) : nullptr;
}

// Everything is read once, here. Later network messages refresh only the opponent's picture, so
// the rows keep the values from when the page was built.
WndPlayerInfo::WndPlayerInfo(LumElement* owner) : WndCompositor(1, 0, 0, 240, 320, owner) {
  K7App* app = ShellUi::App();
  BGammonGame* game = CurrentGame();
  const bool online = game != nullptr && game->m_online != 0;
  LumSkin* skin = ShellUi::MainSkin();
  ShellUi::AddImage(this, 1, 1, ShellUi::BackgroundSkin(), "wndBackgroundAll", 0, 0);
  ShellUi::AddImage(this, 2, 3, skin, "wndBackgroundTitle", 0, 0);
  ShellUi::AddText(this, 5, 2, 0, 0, 240, 28, "Title", 5, u"PLAYERS INFO");
  auto* panel = new AppShapeImage(4, 5, 113, 230, 164, ShellUi::Image(ShellUi::BackgroundSkin(), "wndBackgroundAll"), this);
  panel->SetFillColor(9603);
  AddComponent(2, panel);

  const K7Options* options = app != nullptr ? app->GetOptions() : nullptr;
  K7AvatarCollector* avatars = app != nullptr ? app->GetAvatars() : nullptr;
  const struct {
    int frameId, pictureId;
    const char* frame;
    LuSurface* picture;
  } pictures[] = {
      {5, IDC_MY_PICTURE, "wndPlayerInfoAvatarBg1",
       avatars != nullptr && options != nullptr ? avatars->GetLargeAvatar(options->GetAvatarIndex()) : nullptr},
      {7, IDC_OPPONENT_PICTURE, "wndPlayerInfoAvatarBg2", OpponentAvatar()},
  };
  for (const auto& p : pictures) {
    const POINT at = ShellUi::Position(skin, p.frame);
    const SIZE size = ShellUi::ImageSize(skin, p.frame);
    ShellUi::AddImage(this, 3, p.frameId, skin, p.frame, at.x, at.y);
    // The picture sits one pixel inside its frame on every side, hence 2 less in width and height:
    // a 70 by 52 frame holds 68 by 50. Layer 4 is used so it lies apart from the frame in layer 3.
    AddComponent(4, new AppImage(p.pictureId, at.x + 1, at.y + 1, size.cx - 2, size.cy - 2, p.picture, this));
  }

  static const WCHAR* const kCaptions[] = {u"NAME", u"RANKING", u"SINGLE\nWINS-PLAYS", u"MATCH\nWINS-PLAYS", u"SCORE",
                                           u"MONEY"};
  // Money is shown only online. The sixth row needs the higher start: six rows run from 121 to 266
  // and five from 132 to 252, both inside the panel, which ends at 277.
  const int rows = online ? 6 : 5;
  const int top = online ? 121 : 132;
  BGammonPlayer* me = game != nullptr ? game->GetPlayer(0) : nullptr;
  BGammonPlayer* opponent = SeatedOpponent(game);
  for (int row = 0; row < rows; ++row) {
    // Each row takes three ids in turn: caption, own value, opponent's value. Row 2 uses
    // kFirstRowId + 6 to + 8, and GetValueText finds the values by these ids.
    const int id = kFirstRowId + 3 * row;
    const int y = top + 25 * row;
    ShellUi::AddText(this, 4, id, 0, y, 240, 20, "Button", 5, kCaptions[row]);
    const std::u16string mine = me != nullptr ? Value(me, game, row) : u" ";
    // With no opponent the name and ranking show dots and the other rows a blank.
    const std::u16string theirs = opponent != nullptr ? Value(opponent, game, row) : row < 2 ? u"..." : u" ";
    ShellUi::AddText(this, 5, id + 1, 0, y, 66, 20, "Button", 6, mine.c_str());
    ShellUi::AddText(this, 6, id + 2, 173, y, 66, 20, "Button", 4, theirs.c_str());
  }

  AppButton* back = ShellUi::AddMenuButton(this, 2, IDC_BACK, 13, 293, 80, 20, u"BACK");
  back->SetHandler(this, &ShellUi::Handler<WndPlayerInfo, &WndPlayerInfo::OnBackClicked>);
}

WndPlayerInfo::~WndPlayerInfo() = default;

int WndPlayerInfo::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  // A message already handled goes no further, not even to the base class.
  if (*handled) return 0;
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}

int WndPlayerInfo::OnBackClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  EndModal(1, true);
  return 1;
}

int WndPlayerInfo::OnSoftKeyLeft(LumApp*, int pressed) {
  // Works through the BACK button, passing on both press and release, so the key takes the same
  // path as a tap.
  if (K7App* app = ShellUi::App()) app->PressComponent(GetComponent(IDC_BACK), pressed != 0);
  return 1;
}

// Reports the key as dealt with and does nothing, so Escape does not close the page.
int WndPlayerInfo::OnKeyEscape(LumApp*, int) { return 1; }

int WndPlayerInfo::OnNetMessage(Lum::LumNetClient* client, NetMessage* message) {
  WndCompositor* screen = GameScreen(this);
  // The game screen gets the message first. The opponent's picture may be read from that screen
  // below, so it must have had its turn before the refresh.
  const int result = screen != nullptr ? screen->OnNetMessage(client, message) : 0;
  if (message == nullptr) return result;
  const int type = message->GetType();
  // The parts are looked at only for a relay message; a binary message counts as a picture by its
  // type alone. For either the result is 1, whatever the game screen returned.
  const bool avatar = type == NETMSG_BINARY || (type == kNetMessageRelay && MessageParts(*message).Int(1) == kRelayAvatarIndex);
  if (!avatar) return result;
  UpdateOpponentAvatar();
  return 1;
}

int WndPlayerInfo::OnNetError(Lum::LumNetClient* client, NetError* error) {
  WndCompositor* screen = GameScreen(this);
  // Errors are left wholly to the game screen; without one the result is 0.
  return screen != nullptr ? screen->OnNetError(client, error) : 0;
}

// Chooses the picture afresh, since the opponent or the avatar index may have changed, and redraws
// the whole page.
void WndPlayerInfo::UpdateOpponentAvatar() {
  if (auto* picture = dynamic_cast<AppImage*>(GetComponent(IDC_OPPONENT_PICTURE))) picture->SetImage(OpponentAvatar());
  ShellUi::DrawScreen(this);
}

// Gives the picture now on display, not a new choice; null if the control is missing or has none.
LuSurface* WndPlayerInfo::OpponentPicture() const {
  auto* picture = dynamic_cast<AppImage*>(GetComponent(IDC_OPPONENT_PICTURE));
  return picture != nullptr ? picture->GetImage() : nullptr;
}

std::u16string WndPlayerInfo::GetValueText(int id) const {
  auto* text = dynamic_cast<AppText*>(GetComponent(id));
  // An empty string means that no text control has this id; a blank value reads as a single space.
  return text != nullptr ? text->GetText() : std::u16string();
}
