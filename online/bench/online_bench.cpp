// Speed of the online code: a package from a transport thread to the listener during a burst,
// and a full table-list envelope read into table records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/message_parts.h"
#include "framework/lum_test_app.h"
#include "online/club_layouts.h"
#include "online/table_record.h"
#include "online/testing/fake_net_client.h"
#include "transport/net_message.h"
#include "transport/wire_format.h"

using Clock = std::chrono::steady_clock;

namespace {

// Stamps each package's arrival time into its part 0 and records the delay at the listener.
class TimingListener : public online_test::RecordingListener {
 public:
  int OnNetMessage(Lum::LumNetClient*, NetMessage* message) override {
    const auto sent = std::stoll(MessageParts(*message).Text(0));
    const auto now = Clock::now().time_since_epoch().count();
    worst = std::max(worst, now - sent);
    ++delivered;
    return 0;
  }
  long long worst = 0;
  int delivered = 0;
};

// A burst of 200 packages queued on a worker thread while the user-interface thread repaints a
// 240 x 320 16-bit frame (about a millisecond of work) between dispatches; the counter is the
// worst delay from hand-over to listener.
void BM_PackageHandoverBurst(benchmark::State& state) {
  LumTestApp app;
  online_test::FakeNetLog log;
  TimingListener listener;
  online_test::TestAdapter adapter(&listener, new online_test::FakeNetClient(&log));
  std::vector<uint16_t> frame(240 * 320);
  long long worst = 0;
  for (auto _ : state) {
    listener.worst = 0;
    listener.delivered = 0;
    std::thread worker([] {
      for (int i = 0; i < 200; ++i) {
        NetMessage message;
        message.SetType(250);
        message.GetDataList().AddText(std::to_string(Clock::now().time_since_epoch().count()).c_str());
        NetPackage package;
        package.SetPackageType(PACKAGE_MESSAGE);
        package.SetNetObject(&message);
        Lum::LumNetClient::OnTransportPackage(&package);
        if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    // As on the device, the frame is repainted whenever the queue runs empty.
    while (listener.delivered < 200) {
      if (online_test::PumpOnePackage(&adapter)) continue;
      for (int repaint = 0; repaint < 4; ++repaint) {
        for (size_t p = 0; p < frame.size(); ++p) frame[p] = static_cast<uint16_t>(frame[p] * 31 + p);
      }
      benchmark::DoNotOptimize(frame.data());
    }
    worker.join();
    worst = std::max(worst, listener.worst);
  }
  state.counters["worst_ms"] = static_cast<double>(worst) / 1e6;
}
BENCHMARK(BM_PackageHandoverBurst)->Unit(benchmark::kMillisecond)->Iterations(20);

// A table-list envelope as long as the club sends them (2499 characters at most).
std::string TableListEnvelope(int* tables) {
  const std::string head = "<b44><h44>2<p>7</p><p>S1</p></h44><g44>2";
  const std::string tail = "<p>57</p></g44></b44>";
  std::string body;
  *tables = 0;
  for (int t = 0;; ++t) {
    std::string block;
    for (const std::string& part : {"1," + std::to_string(1000 + t), std::string(t % 2 ? "2" : "1"), std::string("5"),
                                    std::string("3"), std::to_string(t * 10), "1,GUEST_" + std::to_string(t) + ",2,player" +
                                                                                  std::to_string(t),
                                    std::string("1500"), std::string("1450")}) {
      block += "<p>" + part + "</p>";
    }
    if (head.size() + body.size() + block.size() + tail.size() > 2499) break;
    body += block;
    ++*tables;
  }
  return head + body + tail;
}

void BM_TableListEnvelopeToRecords(benchmark::State& state) {
  int tables = 0;
  const std::string envelope = TableListEnvelope(&tables);
  for (auto _ : state) {
    const std::string body(*Wire::FindBody(envelope));
    NetMessage message;
    UnPackageNetMessage(&message, body.c_str());
    const MessageParts parts(message);
    std::vector<TableRecord> records;
    const int count = TableListCount(parts.Count());
    records.reserve(static_cast<size_t>(count));
    for (int t = 0; t < count; ++t) {
      const int b = t * kTableListBlock;
      records.emplace_back(parts.Text(b), parts.Text(b + 1), parts.Text(b + 2), parts.Text(b + 3), parts.Text(b + 4),
                           parts.Text(b + 5), parts.Int(b + 6), parts.Int(b + 7));
    }
    benchmark::DoNotOptimize(records.data());
    if (static_cast<int>(records.size()) != tables) state.SkipWithError("wrong table count");
  }
  state.counters["tables"] = tables;
}
BENCHMARK(BM_TableListEnvelopeToRecords)->Unit(benchmark::kMicrosecond);

// The envelope's body cut into parts alone, for comparison.
void BM_TableListEnvelopeParseOnly(benchmark::State& state) {
  int tables = 0;
  const std::string envelope = TableListEnvelope(&tables);
  for (auto _ : state) {
    const std::string body(*Wire::FindBody(envelope));
    NetMessage message;
    UnPackageNetMessage(&message, body.c_str());
    benchmark::DoNotOptimize(message.GetConstDataList().GetCount());
  }
}
BENCHMARK(BM_TableListEnvelopeParseOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
