// GUEST to the lobby's first table list against a local club server, through the game's
// network client on the real clock: open, guest login, the login reply, the table query and
// its list.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "framework/lum_test_app.h"
#include "online/k7_net_client.h"
#include "online/testing/fake_net_client.h"
#include "server/testing/club_fixture.h"
#include "transport/list_objects.h"

namespace {

// Measures the way from opening a connection to the first table list against a club server started
// on a temporary folder. Each iteration makes a new listener and client, logs in without a name,
// waits for the login reply, sends a table query and waits for its answer. The server and the
// connection settings are shared by the iterations and are set up before the timing starts.
void BM_GuestToFirstTableList(benchmark::State& state) {
  char pattern[] = "/tmp/bg-club-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  club_test::ClubProcess club;
  if (!club.Start(pattern, {})) {
    state.SkipWithError("clubserver did not start");
    return;
  }
  LumTestApp app;
  NetClientParams params{};
  std::snprintf(params.ip, sizeof params.ip, "127.0.0.1");
  params.port = club.Port();
  params.reconnectCount = 1;
  params.reconnectDelay = 300;
  for (auto _ : state) {
    // A new listener has an empty seen list; with a shared one, the login reply of the last
    // iteration would end the wait at once.
    online_test::RecordingListener listener;
    K7NetClient client(&listener);
    client.Open(params);
    client.Login("", "", "bench-device", 22, "2", "PPC");
    auto waitFor = [&](const std::string& seen) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      for (;;) {
        // The waiting packages are all handled before the list is searched, so the sleep is
        // reached only when there is nothing left to read.
        while (online_test::PumpOnePackage(&client)) {
        }
        for (const std::string& s : listener.seen)
          if (s.rfind(seen, 0) == 0) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    };
    if (!waitFor("M1:1")) {
      state.SkipWithError("no login reply");
      break;
    }
    ListObjects filter;
    for (const char* part : {"1|2", "1", "1|2|3|4", "0"}) filter.AddText(part);
    client.SendTableQuery(&filter);
    if (!waitFor("M2:")) {
      state.SkipWithError("no table list");
      break;
    }
    // Closing the connection is kept out of the measured time.
    state.PauseTiming();
    client.Close(false);
    state.ResumeTiming();
  }
  club.Stop();
}
BENCHMARK(BM_GuestToFirstTableList)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
