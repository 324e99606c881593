// Speed of the table chat: a chat line from its arrival at the network adapter to the table's
// chat line drawn, and to the chat screen's log refilled and drawn (target: under 20 ms each).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/k7_options.h"
#include "app/k7_test_app.h"
#include "controls/app_shape_rich_text_list_box.h"
#include "online/chat_history.h"
#include "online/club_codes.h"
#include "online/testing/fake_net_client.h"
#include "online/wnd_chat.h"
#include "online/wnd_game_online.h"
#include "platform/data_folder.h"

namespace {

// The started application at an online table with a person seated opposite.
class Table {
 public:
  Table() {
    if (getenv("BACKGAMMON_HOME") == nullptr) {
      const std::string home = std::filesystem::temp_directory_path() / ("bg-chat-bench-" + std::to_string(getpid()));
      setenv("BACKGAMMON_HOME", home.c_str(), 1);
    }
    std::filesystem::create_directories(*bg::DataFile(""));
    m_app.Start();
    if (WndCompositor* splash = m_app.SetSplash(nullptr)) {
      splash->Close();
      delete splash;
    }
    m_client = new online_test::TestK7Client(nullptr, new online_test::FakeNetClient(&m_log));
    m_app.SetNetClient(m_client);
    m_app.GetOptions()->SetSoundOn(0);
    m_app.GetOptions()->SetMusicOn(0);
    m_app.GetOptions()->SetChatOn(1);
    WndGameOnline::StartOnlineGame(0, 1, false, 0, 0, 0, 0);
    m_screen = dynamic_cast<WndGameOnline*>(m_app.GetGameScreen());
    m_app.Pump();
    Arrive({"13", "1", "bob", "100", "0", "1500"}, NETMSG_GAME);
  }
  ~Table() { m_app.Pump(); }

  // A package as the transport hands it over, then its dispatch as the screen base does it.
  void Arrive(std::initializer_list<const char*> parts, int type = NETMSG_RELAY) {
    std::unique_ptr<NetPackage> package = online_test::MessagePackage(type, parts);
    Lum::LumNetClient::OnTransportPackage(package.get());
    while (online_test::PumpOnePackage(m_client)) {
    }
  }

  K7TestApp m_app;
  online_test::FakeNetLog m_log;
  online_test::TestK7Client* m_client = nullptr;  // owned by the application
  WndGameOnline* m_screen = nullptr;              // owned by the application
};

Table& SharedTable() {
  static Table table;
  return table;
}

void BM_ChatLineToTheTablesChatLine(benchmark::State& state) {
  Table& table = SharedTable();
  for (auto _ : state) table.Arrive({"2", "1", "1", "bob", "good game (y) :)"});
  state.counters["history"] = static_cast<ChatHistory*>(table.m_app.GetChatHistory())->GetCount();
}
BENCHMARK(BM_ChatLineToTheTablesChatLine)->Unit(benchmark::kMillisecond);

void BM_ChatLineToTheChatLog(benchmark::State& state) {
  Table& table = SharedTable();
  WndChat chat(table.m_screen);
  chat.Open();
  table.m_app.Pump();
  for (auto _ : state) table.Arrive({"2", "1", "1", "bob", "good game (y) :) 8o| that was luck"});
  state.counters["log lines"] = chat.VisibleLog()->GetCount();
  chat.Close();
  table.m_client->SetListener(table.m_screen);
}
BENCHMARK(BM_ChatLineToTheChatLog)->Unit(benchmark::kMillisecond);

}  // namespace
