// Speed of the lobby and the online table: a full table-list envelope read and the lobby's
// first page drawn (target under 5 ms), one scroll step redrawn (under 4 ms), an opponent's
// move from its arrival at the network adapter to its step drawn (under 20 ms), and a table
// state applied with the board repainted (under 5 ms). Virtual time: the pause after a
// received step costs no real time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/k7_options.h"
#include "engine/board.h"
#include "engine/game.h"
#include "online/club_codes.h"
#include "online/testing/fake_net_client.h"
#include "online/testing/login_driver.h"
#include "online/wnd_game_online.h"
#include "online/wnd_join.h"
#include "platform/clock.h"
#include "platform/data_folder.h"
#include "transport/net_message.h"
#include "transport/net_package.h"
#include "transport/wire_format.h"

namespace {

using Parts = std::vector<std::string>;

// A table-list envelope as long as one may be (2499 characters): tables with a person waiting.
std::string FullListEnvelope(int* tables) {
  const std::string head = "<b44><h44>2<p>7</p><p>0123456789abcdef0123456789abcdef01234567</p></h44><g44>2";
  const std::string tail = "<p>57</p></g44></b44>";
  std::string body;
  *tables = 0;
  for (int t = 0;; ++t) {
    std::string block;
    for (const std::string& part : {"1," + std::to_string(1000 + t), std::string(t % 2 ? "2" : "1"), std::string("5"),
                                    std::string("3"), std::to_string(t % 9 * 10), "1,player" + std::to_string(t),
                                    std::string("1500"), std::string("0")}) {
      block += "<p>" + part + "</p>";
    }
    if (head.size() + body.size() + block.size() + tail.size() > Wire::kMaxEnvelope) break;
    body += block;
    ++*tables;
  }
  return head + body + tail;
}

// The table, wire numbering: both seated, the start position, seat 1 to move with 3 and 1;
// `played` has the opponent's 3-1 made.
Parts TableState(bool played) {
  Parts p = {"1", "0", "1", "3", "10", "3", "2"};
  const Parts blocks[2] = {{"0", "ann", "1", "0", "150", "1500", "0", "0", "0", "0", "0"},
                           {"1", "bob", "1", "0", "300", "1620", "0", "4", "2", "1", "0"}};
  for (const Parts& block : blocks) p.insert(p.end(), block.begin(), block.end());
  const Parts board = {"2", "1", "3", "3", "1", "167", played ? "163" : "167"};
  p.insert(p.end(), board.begin(), board.end());
  for (int seat = 0; seat < 2; ++seat) {
    std::vector<int> counts(26, 0);
    if (seat == 0) {
      counts[0] = 2, counts[11] = 5, counts[16] = 3, counts[18] = 5;
    } else if (played) {
      counts[23] = 2, counts[12] = 5, counts[7] = 2, counts[5] = 4, counts[4] = 2;
    } else {
      counts[23] = 2, counts[12] = 5, counts[7] = 3, counts[5] = 5;
    }
    for (int c : counts) p.push_back(std::to_string(c));
  }
  p.push_back("1");
  p.push_back("100");
  return p;
}

// The started application with a recording client, on virtual time.
class Online {
 public:
  Online() {
    if (getenv("BACKGAMMON_HOME") == nullptr) {
      const std::string home = std::filesystem::temp_directory_path() / ("bg-table-bench-" + std::to_string(getpid()));
      setenv("BACKGAMMON_HOME", home.c_str(), 1);
    }
    std::filesystem::create_directories(*bg::DataFile(""));
    bg::clock::SetQuietPeriod(0);
    m_app.Start();
    if (WndCompositor* splash = m_app.SetSplash(nullptr)) {
      splash->Close();
      delete splash;
    }
    m_client = new online_test::TestK7Client(nullptr, new online_test::FakeNetClient(&m_log));
    m_app.SetNetClient(m_client);
    m_app.GetOptions()->SetSoundOn(0);
    m_app.GetOptions()->SetMusicOn(0);
    m_app.GetOptions()->SetBalance(150);
  }

  // A package as the transport hands it over, then its dispatch as the screen base does it.
  void Arrive(NetMessage* message) {
    NetPackage package;
    package.SetPackageType(PACKAGE_MESSAGE);
    package.SetNetObject(message);
    Lum::LumNetClient::OnTransportPackage(&package);
    while (online_test::PumpOnePackage(m_client)) {
    }
    m_log.sent.clear();
  }
  void Arrive(int type, const Parts& parts) {
    NetMessage message;
    message.SetType(type);
    for (const std::string& part : parts) message.GetDataList().AddText(part.c_str());
    Arrive(&message);
  }
  // An envelope as the receiver reads it: cut from the stream, its body read into a message.
  void ArriveEnvelope(const std::string& envelope) {
    std::string cache;
    for (const std::string& whole : Wire::FeedCache(cache, envelope).envelopes) {
      NetMessage message;
      const std::string body(*Wire::FindBody(whole));
      if (UnPackageNetMessage(&message, body.c_str())) Arrive(&message);
    }
  }
  void Tap(LumComponent* component) {
    POINT at{0, 0};
    component->GetScreenPos(&at);
    const LPARAM where = MAKELPARAM(at.x + component->GetWidth() / 2, at.y + component->GetHeight() / 2);
    SendMessageW(m_app.GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageW(m_app.GetWindow(), WM_LBUTTONUP, 0, where);
  }

  // The lobby, open, its first wait answered with a full list.
  WndJoin* Lobby() {
    if (m_lobby != nullptr) return m_lobby;
    m_lobby = new WndJoin();
    m_app.SetLobby(m_lobby);
    m_app.onIdle = [this] {
      if (m_lobby->GetWaitBox() != nullptr && m_lobby->GetWaitBox()->IsRunning()) ArriveEnvelope(FullListEnvelope(&m_tables));
    };
    m_lobby->Open();
    m_app.Pump();
    m_app.onIdle = nullptr;
    return m_lobby;
  }
  // The online table with the opponent seated.
  WndGameOnline* Table() {
    if (m_table != nullptr) return m_table;
    WndGameOnline::StartOnlineGame(0, 815, false, 0, 3, 10, 0);
    m_table = dynamic_cast<WndGameOnline*>(m_app.GetGameScreen());
    m_app.Pump();
    Arrive(NETMSG_GAME, TableState(false));
    return m_table;
  }

  bg::clock::VirtualTime m_time{100000};
  online_test::LoginTestApp m_app;
  online_test::FakeNetLog m_log;
  online_test::TestK7Client* m_client = nullptr;  // owned by the application
  WndJoin* m_lobby = nullptr;                     // owned by the application
  WndGameOnline* m_table = nullptr;               // owned by the application
  int m_tables = 0;
};

Online& Shared() {
  static Online online;
  return online;
}

void BM_FullListEnvelopeToFirstPage(benchmark::State& state) {
  Online& online = Shared();
  WndJoin* lobby = online.Lobby();
  int tables = 0;
  const std::string envelope = FullListEnvelope(&tables);
  for (auto _ : state) online.ArriveEnvelope(envelope);
  if (static_cast<int>(lobby->GetTables().size()) != tables) state.SkipWithError("tables lost");
  state.counters["tables"] = tables;
  state.counters["envelope"] = static_cast<double>(envelope.size());
}
BENCHMARK(BM_FullListEnvelopeToFirstPage)->Unit(benchmark::kMillisecond);

// One tap on an arrow, down and up in turn, each a step of the rows redrawn.
void BM_ScrollStepRedrawn(benchmark::State& state) {
  Online& online = Shared();
  WndJoin* lobby = online.Lobby();
  LumComponent* arrows[2] = {lobby->GetComponent(WndJoin::IDC_SCROLL_DOWN), lobby->GetComponent(WndJoin::IDC_SCROLL_UP)};
  int steps = 0;
  for (auto _ : state) {
    const int before = lobby->GetScrollIndex();
    online.Tap(arrows[steps % 2]);
    steps += lobby->GetScrollIndex() != before ? 1 : 0;
  }
  if (steps != static_cast<int>(state.iterations())) state.SkipWithError("a tap did not scroll");
}
BENCHMARK(BM_ScrollStepRedrawn)->Unit(benchmark::kMillisecond);

// The opponent's one-step move (arg: animations on) from the adapter to the step drawn, with
// the table reset to the position before it between the runs.
void BM_OpponentMoveToItsStepDrawn(benchmark::State& state) {
  Online& online = Shared();
  WndGameOnline* table = online.Table();
  online.m_app.GetOptions()->SetAnimationOn(static_cast<int>(state.range(0)));
  CBoard* board = online.m_app.GetGame()->GetBoard();
  for (auto _ : state) {
    state.PauseTiming();
    online.Arrive(NETMSG_GAME, TableState(false));
    state.ResumeTiming();
    online.Arrive(NETMSG_GAME, {"5", "3", "1", "1", "7", "0", "0", "0", "0"});
  }
  if (board->GetCheckers(7, kSideOpponent) != 2 || table->HasLeft()) state.SkipWithError("the step was not played");
}
BENCHMARK(BM_OpponentMoveToItsStepDrawn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A table state applied and the board repainted, two positions in turn.
void BM_TableStateApplied(benchmark::State& state) {
  Online& online = Shared();
  online.Table();
  const Parts states[2] = {TableState(true), TableState(false)};
  int n = 0;
  for (auto _ : state) online.Arrive(NETMSG_GAME, states[n++ % 2]);
  if (online.m_table->GetResyncCount() != 0) state.SkipWithError("a table state was refused");
}
BENCHMARK(BM_TableStateApplied)->Unit(benchmark::kMillisecond);

}  // namespace
