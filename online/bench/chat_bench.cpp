// Speed of the table chat: a chat line from its arrival at the network adapter to the table's
// chat line drawn, and to the chat screen's log refilled and drawn (target: under 20 ms each);
// and a received picture checked, stored with its two smaller copies and shown (under 2 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/k7_options.h"
#include "app/k7_test_app.h"
#include "controls/app_shape_rich_text_list_box.h"
#include "engine/game.h"
#include "engine/player.h"
#include "online/chat_history.h"
#include "online/club_codes.h"
#include "online/payload_headers.h"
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

  // A received message of any parts (binary ones too), dispatched as Arrive does it.
  void Arrive(const NetMessage& message) {
    NetPackage package;
    package.SetPackageType(PACKAGE_MESSAGE);
    package.SetNetObject(&message);
    Lum::LumNetClient::OnTransportPackage(&package);
    while (online_test::PumpOnePackage(m_client)) {
    }
  }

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

void BM_PictureToTheTable(benchmark::State& state) {
  Table& table = SharedTable();
  std::vector<uint8_t> pixels(68 * 50 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  const std::string payload = BuildAvatarPayload(68, 50, pixels.data(), static_cast<int>(pixels.size()));
  NetMessage message;
  message.SetType(NETMSG_BINARY);
  message.GetDataList().AddText("2");
  message.GetDataList().AddText("1/1");
  message.GetDataList().Add(payload.data(), static_cast<int>(payload.size()));
  for (auto _ : state) table.Arrive(message);
  if (table.m_app.GetGame()->GetPlayer(1)->GetAvatarIndex() != -1) state.SkipWithError("the picture was refused");
}
BENCHMARK(BM_PictureToTheTable)->Unit(benchmark::kMillisecond);

}  // namespace
