// Speed of the receive path: cutting envelopes from the stream, reading headers and bodies, Base64.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "transport/base64.h"
#include "transport/net_message.h"
#include "transport/wire_format.h"

// Measures three costs of the transport code on fixed input: cutting and parsing a stream of
// twenty envelopes, a Base64 encode and decode of one buffer, and building the body text of a
// message. Input is prepared before the timed loop, and a result goes to DoNotOptimize so that the
// work is not optimized away. The first two also report throughput in bytes.
static std::string Envelope(unsigned int number) {
  return "<b44><h44>2<p>" + std::to_string(number) +
         "</p><p>S1</p></h44><g44>250<p>1</p><p>0</p><p>3</p><p>Player</p><p>1500.5</p></g44></b44>";
}

static void BM_FeedCacheAndParse(benchmark::State& state) {
  std::string stream;
  for (unsigned int n = 1; n <= 20; ++n) {
    stream += Envelope(n);
  }
  for (auto _ : state) {
    // A fresh cache lets every iteration start from the same state.
    std::string cache;
    size_t messages = 0;
    // Steps of 700 bytes ignore envelope borders, so the cache has to carry an unfinished tail
    // into the next step.
    for (size_t at = 0; at < stream.size(); at += 700) {
      Wire::CacheFeed feed = Wire::FeedCache(cache, std::string_view(stream).substr(at, 700));
      for (const std::string& envelope : feed.envelopes) {
        auto header = Wire::ParseHeader(envelope);
        auto body = Wire::FindBody(envelope);
        NetMessage message;
        std::string text(*body);
        UnPackageNetMessage(&message, text.c_str());
        messages += header.has_value();
      }
    }
    benchmark::DoNotOptimize(messages);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_FeedCacheAndParse);

static void BM_Base64RoundTrip(benchmark::State& state) {
  std::vector<unsigned char> data(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<unsigned char>(i * 7);
  }
  std::vector<char> text(2 * data.size() + 3);
  std::vector<unsigned char> back(data.size() + 4);
  for (auto _ : state) {
    // Encode counts the NUL in its result; subtracting 1 hands Decode just the text.
    unsigned int length = CBase64::Encode(data.data(), static_cast<unsigned int>(data.size()), text.data()) - 1;
    benchmark::DoNotOptimize(CBase64::Decode(text.data(), length, back.data()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Base64RoundTrip)->Arg(10240)->Arg(65536);

static void BM_BodyText(benchmark::State& state) {
  NetMessage message;
  message.SetType(250);
  for (const char* part : {"5", "3", "4", "2", "12", "17", "0"}) {
    message.GetDataList().AddText(part);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(Wire::BodyText(message));
  }
}
BENCHMARK(BM_BodyText);
