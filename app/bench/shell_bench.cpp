// Speed of the shell: the start-up, a sound cue on a free channel, a message box to its first frame.
#include "app/k7_message_box.h"
#include "app/k7_sound_wrapper.h"
#include "app/k7_test_app.h"
#include "app/wnd_compositor.h"
#include "framework/lu_wave_out.h"
#include "framework/lum_messages.h"
#include "platform/wave.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

void UseScratchFolder() {
  static std::string folder = [] {
    std::string f = "/tmp/bg-shell-bench-" + std::to_string(getpid());
    setenv("BACKGAMMON_HOME", f.c_str(), 1);
    setenv("BACKGAMMON_BACKEND", "headless", 1);
    return f;
  }();
  bg::audio::UseDevice(bg::audio::Device::Silent);
}

class ScreenForBox : public WndCompositor {
 public:
  ScreenForBox() : WndCompositor(3, 0, 0, 240, 320, nullptr) {}
};

// InitInstance: the memory test, the painter, the four skins, the first screen, the effects
// sound, the options, the volume, the avatar store and the 25 fonts.
void BM_InitInstance(benchmark::State& state) {
  UseScratchFolder();
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<K7TestApp>();
    state.ResumeTiming();
    int started = app->Start();
    state.PauseTiming();
    if (started != 1) state.SkipWithError("InitInstance failed");
    app.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitInstance)->Unit(benchmark::kMillisecond)->Iterations(20);

// PlayCue with both channels free: the cue is queued and the call returns.
void BM_PlayCueFreeChannel(benchmark::State& state) {
  UseScratchFolder();
  K7TestApp app;
  K7SoundWrapper sound;
  if (!sound.LoadResource(nullptr, 143, u"SOUND", 2)) state.SkipWithError("no sound 143");
  for (auto _ : state) {
    sound.PlayCue(K7SoundCue::Click);
    state.PauseTiming();
    sound.GetChannel(0)->Reset();
    sound.GetChannel(1)->Reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PlayCueFreeChannel)->Unit(benchmark::kMicrosecond);

// A message box built, opened and drawn for the first time over its owner.
void BM_MessageBoxToFirstFrame(benchmark::State& state) {
  UseScratchFolder();
  K7TestApp app;
  if (app.Start() != 1) state.SkipWithError("InitInstance failed");
  auto* owner = new ScreenForBox;
  delete app.SetGameScreen(owner);
  owner->Open();
  app.GetOptions()->SetSoundOn(0);
  for (auto _ : state) {
    K7MessageBox box(20, K7MB_YESNO, owner);
    box.SetText(u"Starting  a  new  game  will  end  the  current  game.  Are  you  sure?");
    int handled = 0;
    box.OnMessage(&app, WM_LUM_OPEN, 0, 0, &handled);
    box.Draw(app.GetPainter());
    benchmark::DoNotOptimize(handled);
  }
}
BENCHMARK(BM_MessageBoxToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
