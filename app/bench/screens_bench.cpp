// Speed of the shell's screens: each built and drawn for the first time (fades not counted).
#include "app/k7_test_app.h"
#include "app/wnd_game_standalone.h"
#include "app/wnd_help.h"
#include "app/wnd_main_menu.h"
#include "app/wnd_options.h"
#include "app/wnd_options_game.h"
#include "app/wnd_scoreboard.h"
#include "framework/lum_painter.h"
#include "platform/wave.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// One started application for every benchmark, in a scratch data folder, with a device game.
K7TestApp& App() {
  static std::unique_ptr<K7TestApp> app = [] {
    std::string folder = "/tmp/bg-screens-bench-" + std::to_string(getpid());
    setenv("BACKGAMMON_HOME", folder.c_str(), 1);
    setenv("BACKGAMMON_BACKEND", "headless", 1);
    bg::audio::UseDevice(bg::audio::Device::Silent);
    auto a = std::make_unique<K7TestApp>();
    a->Start();
    // The splash's and the first table's fades belong to their first paints, not to these figures.
    a->GetSplash()->Draw(a->GetPainter());
    delete a->SetMainMenu(new WndMainMenu());
    WndMainMenu::StartDeviceGame();
    a->GetGameScreen()->Draw(a->GetPainter());
    return a;
  }();
  return *app;
}

template <class Screen>
void BM_ScreenToFirstFrame(benchmark::State& state) {
  K7TestApp& app = App();
  Lum::LumPainter* painter = app.GetPainter();
  for (auto _ : state) {
    Screen screen(app.GetMainMenu());
    painter->PushClip(nullptr, nullptr);
    screen.Draw(painter);
    painter->PopClip(nullptr);
  }
}
BENCHMARK(BM_ScreenToFirstFrame<WndScoreboard>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenToFirstFrame<WndOptionsGame>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenToFirstFrame<WndOptions>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenToFirstFrame<WndHelp>)->Unit(benchmark::kMillisecond);

void BM_MainMenuToFirstFrame(benchmark::State& state) {
  K7TestApp& app = App();
  Lum::LumPainter* painter = app.GetPainter();
  for (auto _ : state) {
    WndMainMenu menu;
    painter->PushClip(nullptr, nullptr);
    menu.Draw(painter);
    painter->PopClip(nullptr);
  }
}
BENCHMARK(BM_MainMenuToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_DeviceGameTableToFirstFrame(benchmark::State& state) {
  K7TestApp& app = App();
  Lum::LumPainter* painter = app.GetPainter();
  for (auto _ : state) {
    auto table = std::make_unique<WndGameStandalone>();
    painter->PushClip(nullptr, nullptr);
    table->Draw(painter);
    painter->PopClip(nullptr);
    // Its destructor saves the options (a durable registry write), which is not the screen's start.
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DeviceGameTableToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
