// From the launcher's start to the start of the program it launches (the stub, which notes the
// time it began), with a copy of the launcher and the stub in a temporary folder.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

long long MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void LauncherToProgramStart(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("runner-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string runner = (folder / "Runner").string();
  const std::string marker = (folder / "marker").string();
  fs::copy_file(RUNNER_PATH, runner, fs::copy_options::overwrite_existing);
  fs::copy_file(RUNNER_STUB_PATH, folder / RUNNER_PROGRAM, fs::copy_options::overwrite_existing);
  setenv("RUNNER_STUB_MARKER", marker.c_str(), 1);
  setenv("RUNNER_STUB_SLEEP_MS", "0", 1);
  setenv("BACKGAMMON_BACKEND", "headless", 1);

  for (auto _ : state) {
    fs::remove(marker);
    char* argv[] = {const_cast<char*>(runner.c_str()), nullptr};
    pid_t pid = 0;
    const long long started = MonotonicNs();
    if (posix_spawn(&pid, runner.c_str(), nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start the launcher");
      break;
    }
    waitpid(pid, nullptr, 0);
    // The stub's last write ends its marker with "end"; waiting for it keeps the next round
    // clear of the last one's program.
    long long programStart = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(marker);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text.size() > 4 && text.compare(text.size() - 4, 4, "end\n") == 0) {
        programStart = std::atoll(text.c_str() + text.find(' ') + 1);
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (programStart == 0) {
      state.SkipWithError("the program did not start");
      break;
    }
    state.SetIterationTime(static_cast<double>(programStart - started) / 1e9);
  }
  fs::remove_all(folder);
}
BENCHMARK(LauncherToProgramStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
