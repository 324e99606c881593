// The online screens as the test control channel reports them.
#include "online/online_control_report.h"

#include "app/k7_app.h"
#include "app/k7_test_control.h"
#include "app/wnd_game.h"
#include "controls/app_rich_edit.h"
#include "controls/app_shape_rich_text_list_box.h"
#include "framework/lum_component.h"
#include "online/chat_history.h"
#include "online/wnd_chat.h"
#include "online/wnd_game_online.h"
#include "online/wnd_join.h"
#include "online/wnd_push_to_talk.h"
#include "platform/wide_string.h"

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

void Report(K7TestControl::Fields* fields) {
  K7App* app = K7App::GetApp();
  if (app == nullptr) return;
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
