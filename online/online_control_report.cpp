// The online screens as the test control channel reports them.
#include "online/online_control_report.h"

#include "app/k7_app.h"
#include "app/k7_test_control.h"
#include "framework/lum_component.h"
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
