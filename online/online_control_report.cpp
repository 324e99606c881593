// The online screens as the test control channel reports them.
#include "online/online_control_report.h"

#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"
#include "app/k7_options.h"
#include "app/k7_test_control.h"
#include "app/shell_ui.h"
#include "app/wnd_avatar_browse.h"
#include "app/wnd_avatar_group.h"
#include "app/wnd_options.h"
#include "app/wnd_game.h"
#include "app/wnd_player_info.h"
#include "controls/app_rich_edit.h"
#include "controls/app_shape_image_list_box.h"
#include "controls/app_shape_rich_text_list_box.h"
#include "framework/app_image.h"
#include "framework/lu_surface.h"
#include "framework/lum_component.h"
#include "online/chat_history.h"
#include "online/wnd_avatar_download.h"
#include "online/wnd_chat.h"
#include "online/wnd_game_online.h"
#include "online/wnd_join.h"
#include "online/wnd_push_to_talk.h"
#include "platform/wide_string.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// "<id>:<type>:<points>:<timer>:<stake>:<seat 1 name>|<seat 2 name>" for each kept table, ";"
// between tables; a free seat has an empty name.
std::string Tables(const WndJoin& lobby) {
  std::string text;
  for (const TableRecord& table : lobby.GetTables()) {
    if (!text.empty()) text += ';';
    text += std::to_string(table.tableId) + ":" + std::to_string(table.gameType) + ":" +
            std::to_string(table.matchPoints) + ":" + std::to_string(table.timerKind) + ":" +
            std::to_string(table.stake) + ":";
    for (size_t i = 0; i < table.seats.size(); ++i) {
      if (i) text += '|';
      if (!table.seats[i].free) text += bg::ToUtf8(table.seats[i].name);
    }
  }
  return text;
}

// Lines of chat fields are separated by the unit separator (0x1F).
constexpr char kLineSeparator = '\x1f';

// The pictures (not characters) of a rich text.
int Pictures(Lum::Gdi::Glyph::AppGlyphString& glyphs) {
  int count = 0;
  for (Lum::POSITION p = glyphs.GetHeadPosition(); p; p = glyphs.GetNext(p))
    count += glyphs.GetGlyphKind(p) != Lum::Gdi::Glyph::AppGlyphString::kChar ? 1 : 0;
  return count;
}

// The table's chat line, the chat history ("seat:name>text" per entry) and, with the chat screen
// open, its log, its pictures and the text being typed.
void ReportChat(K7App* app, WndGame* table, K7TestControl::Fields* fields) {
  if (auto* line = dynamic_cast<Lum::AppRichEdit*>(table->GetComponent(IDC_GB_STATUS))) {
    std::u16string text;
    line->GetText(&text);
    fields->emplace_back("chatline", bg::ToUtf8(text));
    fields->emplace_back("chatlinepictures", std::to_string(Pictures(line->GetGlyphs())));
  }
  if (const auto* history = dynamic_cast<const ChatHistory*>(app->GetChatHistory())) {
    std::string chats;
    for (int i = 0; i < history->GetCount(); ++i) {
      const ChatEntry* entry = history->GetAt(i);
      if (i) chats += kLineSeparator;
      chats += std::to_string(entry->seat) + ":" + bg::ToUtf8(entry->name) + ">" + bg::ToUtf8(entry->text);
    }
    fields->emplace_back("chats", chats);
  }
  WndChat* chat = nullptr;
  for (LumCompositor* s = app->GetActiveScreen(); s != nullptr && chat == nullptr; s = s->GetModalChild())
    chat = dynamic_cast<WndChat*>(s);
  if (chat == nullptr) return;
  AppShapeRichTextListBox* log = chat->VisibleLog();
  std::string lines;
  int pictures = 0;
  for (int i = 0; i < log->GetCount(); ++i) {
    AppRichTextListBoxItem* item = log->GetItem(i);
    WCHAR text[WndChat::kLogLineMax + 1] = {};
    log->GetItemPlainText(item, text, WndChat::kLogLineMax + 1);
    if (i) lines += kLineSeparator;
    lines += bg::ToUtf8(text);
    pictures += Pictures(*item);
  }
  fields->emplace_back("chatlog", lines);
  fields->emplace_back("chatlogpictures", std::to_string(pictures));
  fields->emplace_back("chattext", bg::ToUtf8(chat->GetText()));
  fields->emplace_back("chatsend", chat->GetComponent(WndChat::IDC_SEND)->IsDisabled() ? "0" : "1");
}

// FNV-1a over the rows of a picture's pixels (without row padding), as hex; "none" for none. Two
// programs holding the same picture report the same sum.
std::string PictureSum(const LuSurface* picture) {
  if (picture == nullptr || picture->data == nullptr) return "none";
  uint32_t hash = 2166136261u;
  const int rowBytes = picture->width * picture->bytesPerPixel;
  for (int y = 0; y < picture->height; ++y)
    for (int x = 0; x < rowBytes; ++x) hash = (hash ^ picture->data[static_cast<size_t>(y) * picture->pitch + x]) * 16777619u;
  char text[16];
  std::snprintf(text, sizeof text, "%08x", hash);
  return text;
}

// Where the picture an image component shows comes from: "received" (the table's copies of the
// opponent's received picture), "avatarN" (built-in or stored picture N, any size), "face:NAME"
// (a face of the faces skin), "other" or "none".
std::string PictureSource(K7App* app, LumComponent* component) {
  auto* image = dynamic_cast<AppImage*>(component);
  const LuSurface* shown = image != nullptr && image->IsVisible() ? image->GetImage() : nullptr;
  if (shown == nullptr) return "none";
  if (auto* table = dynamic_cast<WndGame*>(app->GetGameScreen())) {
    if (shown == table->GetAvatarImage(1) || shown == table->GetAvatarThumbnail(1) || shown == table->GetSmallAvatar(1))
      return "received";
  }
  if (K7AvatarCollector* avatars = app->GetAvatars()) {
    for (int i = 0; i < avatars->GetCount(); ++i)
      if (shown == avatars->GetLargeAvatar(i) || shown == avatars->GetMediumAvatar(i) || shown == avatars->GetSmallAvatar(i))
        return "avatar" + std::to_string(i);
  }
  for (const char* face : {"BotOnline", "BotBeginner", "BotAdvanced", "BotOnlineJoyful3"})
    if (shown == ShellUi::Image(ShellUi::FacesSkin(), face)) return std::string("face:") + face;
  return "other";
}

// The own picture (index, sharing, the store's count, the picture's sum; the settings strip's
// selection, the BROWSE screen's pictures and the DOWNLOAD screen's names, page, list and wait
// while they are open) and, wherever the
// opponent's picture is shown (table, chat screen, player information), its source; the player
// information also gives the opponent's name and ranking.
void ReportPictures(K7App* app, K7TestControl::Fields* fields) {
  K7Options* options = app->GetOptions();
  K7AvatarCollector* avatars = app->GetAvatars();
  if (options == nullptr || avatars == nullptr) return;
  fields->emplace_back("avatar", std::to_string(options->GetAvatarIndex()));
  fields->emplace_back("avatarshare", std::to_string(options->GetShareAvatar()));
  fields->emplace_back("avatarcount", std::to_string(avatars->GetCount()));
  fields->emplace_back("avatarsum", PictureSum(avatars->GetLargeAvatar(options->GetAvatarIndex())));
  if (auto* table = dynamic_cast<WndGame*>(app->GetGameScreen())) {
    fields->emplace_back("receivedsum", PictureSum(table->GetAvatarImage(1)));
    fields->emplace_back("tablepicture1", PictureSource(app, table->GetComponent(IDC_GB_PICTURE0 + 1)));
  }
  for (LumCompositor* s = app->GetActiveScreen(); s != nullptr; s = s->GetModalChild()) {
    if (auto* settings = dynamic_cast<WndOptions*>(s))
      fields->emplace_back("strip", std::to_string(settings->GetAvatarGroup()->GetSelectedIndex()));
    if (auto* browse = dynamic_cast<WndAvatarBrowse*>(s)) fields->emplace_back("browse", std::to_string(browse->GetEntries().size()));
    if (auto* download = dynamic_cast<WndAvatarDownload*>(s)) {
      fields->emplace_back("download", std::to_string(download->GetNames().size()));
      fields->emplace_back("downloadpage", std::to_string(download->GetPage()) + "/" + std::to_string(download->GetPageCount()));
      fields->emplace_back("downloadlist", std::to_string(download->GetControls().list->GetCount()));
      fields->emplace_back("downloadwait", download->GetWaitBox() != nullptr ? "1" : "0");
    }
    if (auto* chat = dynamic_cast<WndChat*>(s))
      fields->emplace_back("chatpicture1", PictureSource(app, chat->GetComponent(WndChat::IDC_PICTURE + 1)));
    if (auto* info = dynamic_cast<WndPlayerInfo*>(s)) {
      fields->emplace_back("infopicture1", PictureSource(app, info->GetComponent(WndPlayerInfo::IDC_OPPONENT_PICTURE)));
      fields->emplace_back("infoname1", bg::ToUtf8(info->GetValueText(WndPlayerInfo::kFirstRowId + 2)));
      fields->emplace_back("inforanking1", bg::ToUtf8(info->GetValueText(WndPlayerInfo::kFirstRowId + 3 + 2)));
    }
  }
}

void Report(K7TestControl::Fields* fields) {
  K7App* app = K7App::GetApp();
  if (app == nullptr) return;
  ReportPictures(app, fields);
  if (auto* lobby = dynamic_cast<WndJoin*>(app->GetLobby())) {
    fields->emplace_back("tables", Tables(*lobby));
    std::string filter;
    for (const std::string& part : lobby->FilterParts()) filter += (filter.empty() ? "" : ",") + part;
    fields->emplace_back("filter", filter);
    fields->emplace_back("scroll", std::to_string(lobby->GetScrollIndex()));
  }
  if (auto* table = dynamic_cast<WndGameOnline*>(app->GetGameScreen())) {
    fields->emplace_back("resyncs", std::to_string(table->GetResyncCount()));
    fields->emplace_back("storestage", std::to_string(table->GetStoreState()));
    // The talk button: shown, enabled.
    if (LumComponent* talk = table->GetComponent(WndGameOnline::IDC_TALK)) {
      fields->emplace_back("talk", std::string(talk->IsVisible() ? "1" : "0") + "," + (talk->IsDisabled() ? "0" : "1"));
    }
    ReportChat(app, table, fields);
  }
  if (auto* talk = dynamic_cast<WndPushToTalk*>(GetTopmostScreen())) {
    fields->emplace_back("ptttime", bg::ToUtf8(talk->GetTimeText()));
    fields->emplace_back("pttsend", talk->GetComponent(WndPushToTalk::IDC_SEND)->IsDisabled() ? "0" : "1");
  }
}

}  // namespace

void RegisterOnlineControlReport() {
  K7TestControl::AddReporter(&Report);
}
