// Speed of the platform's hot paths: waits, the wide formatter, registry writes.
#include "platform/win32.h"

#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

// A wait that finds its event set: the cost of every uncontended platform wait.
static void BM_WaitSignalled(benchmark::State& state) {
  HANDLE e = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  for (auto _ : state)
    benchmark::DoNotOptimize(WaitForSingleObject(e, 0));
  CloseHandle(e);
}
BENCHMARK(BM_WaitSignalled);

// Two threads handing an auto-reset event back and forth (real time).
static void BM_EventPingPong(benchmark::State& state) {
  struct Pair {
    HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    volatile bool stop = false;
  } p;
  HANDLE t = CreateThread(
      nullptr, 0,
      [](void* arg) -> DWORD {
        auto* q = static_cast<Pair*>(arg);
        while (WaitForSingleObject(q->ping, INFINITE) == WAIT_OBJECT_0 && !q->stop)
          SetEvent(q->pong);
        return 0;
      },
      &p, 0, nullptr);
  for (auto _ : state) {
    SetEvent(p.ping);
    WaitForSingleObject(p.pong, INFINITE);
  }
  p.stop = true;
  SetEvent(p.ping);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  CloseHandle(p.ping);
  CloseHandle(p.pong);
}
BENCHMARK(BM_EventPingPong);

static void BM_FormatWide(benchmark::State& state) {
  WCHAR buf[256];
  for (auto _ : state)
    benchmark::DoNotOptimize(swprintf(buf, 256, u"%.2d:%.2d:%.2d:%.3d %s %d", 12, 5, 9, 42, u"Opponent won", 3));
}
BENCHMARK(BM_FormatWide);

// One durable registry write of the 2912-byte settings record (temporary file, fsync, rename).
static void BM_RegistrySetBinary(benchmark::State& state) {
  setenv("BACKGAMMON_HOME", "/tmp/bg-platform-bench", 0);
  HKEY key;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  nullptr);
  std::string record(2912, 'x');
  for (auto _ : state)
    RegSetValueExW(key, u"Options", 0, REG_BINARY, reinterpret_cast<const BYTE*>(record.data()), 2912);
  RegCloseKey(key);
}
BENCHMARK(BM_RegistrySetBinary)->Unit(benchmark::kMicrosecond);
