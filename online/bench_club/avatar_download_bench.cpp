// A page of the DOWNLOAD screen against a local club server, through the game's network client
// on the real clock: 15 pictures asked for one at a time, each reply matched and scaled into the
// three avatar sizes as the screen does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/avatar_test_pictures.h"
#include "framework/lum_test_app.h"
#include "online/k7_net_client.h"
#include "online/picture_replies.h"
#include "online/testing/fake_net_client.h"
#include "server/testing/club_fixture.h"
#include "transport/net_message.h"

namespace {

// Takes the picture replies for the name asked last.
class PictureListener : public online_test::RecordingListener {
 public:
  // Counts only a picture that ReadPicture accepts for the name in asked, then hands the message
  // to the base class, whose seen list the login wait searches.
  int OnNetMessage(Lum::LumNetClient* client, NetMessage* message) override {
    AvatarPicture::Sizes sizes;
    if (PictureReplies::ReadPicture(*message, asked, &sizes) == PictureReplies::Picture::Decoded) ++decoded;
    return RecordingListener::OnNetMessage(client, message);
  }
  std::string asked;
  int decoded = 0;
};

void BM_PageOfFifteenPictures(benchmark::State& state) {
  // mkdtemp writes the folder's real name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/bg-club-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  // The collection: 15 pictures of 80 x 60 as the club keeps them.
  std::filesystem::create_directories(std::string(pattern) + "/pictures");
  for (int i = 0; i < 15; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s/pictures/face%02d.bmp", pattern, i);
    avatar_test::Write(name, avatar_test::Bmp(80, 60, i + 1));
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
  PictureListener listener;
  K7NetClient client(&listener);
  client.Open(params);
  client.Login("", "", "bench-device", 22, "2", "PPC");
  // Handles the packages that are waiting, then tests the condition, and only then the 10 s
  // deadline, so a result found in the last round still counts. The sleep of 100 microseconds
  // keeps the wait from spinning.
  auto pump = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      while (online_test::PumpOnePackage(&client)) {
      }
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  };
  // Makes a condition for pump. The prefix is captured by copy because the condition outlives the
  // argument; rfind from position 0 matches only at the start of an entry.
  auto seen = [&](const std::string& prefix) {
    return [&listener, prefix] {
      for (const std::string& s : listener.seen)
        if (s.rfind(prefix, 0) == 0) return true;
      return false;
    };
  };
  if (!pump(seen("M1:1"))) {
    state.SkipWithError("no login reply");
    club.Stop();
    return;
  }
  for (auto _ : state) {
    // The count starts again for each page, so that want can run from 1 to 15 in each iteration.
    listener.decoded = 0;
    for (int i = 0; i < 15; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "face%02d", i);
      // Set before the request, because pump matches the replies against this name as they come
      // in.
      listener.asked = name;
      client.RequestPicture(name);
      const int want = i + 1;
      if (!pump([&] { return listener.decoded >= want; })) {
        state.SkipWithError("a picture did not arrive");
        break;
      }
    }
  }
  // The client closes before its server stops, and the folder goes last, after the server that was
  // started on it.
  client.Close(false);
  club.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
}
// Real time is measured because waiting for another process and sleeping use hardly any CPU time
// of this one.
BENCHMARK(BM_PageOfFifteenPictures)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
