// Speed of a full-screen repaint through the display painter into the backend's frame buffer.
#include "framework/lum_painter_display.h"

#include "framework/lu_surface.h"
#include "framework/lum_test_app.h"
#include "platform/backend.h"
#include "platform/display.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The application asks for the game's 240 x 320 surface whatever the display's size.
std::unique_ptr<Lum::LumPainterDisplay> MakePainter(int width, int height) {
  bg::backend::UseHeadless();
  bg::display::Configure(width, height);
  static LumTestApp* app = new LumTestApp;
  app->GetWindowSettings()->width = 240;
  app->GetWindowSettings()->height = 320;
  LumDisplayProperties props{};
  Lum::OpenDisplay(nullptr, &props);
  return std::make_unique<Lum::LumPainterDisplay>(&props);
}

std::unique_ptr<LuSurface> MakePicture() {
  auto picture = std::make_unique<LuSurface>(nullptr, LUMEM_HEAP, 240, 320, 3, 1);
  picture->Allocate();
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x) picture->PutPixelRGB(x, y, static_cast<BYTE>(x), static_cast<BYTE>(y), 128);
  return picture;
}

// One repaint: a bracket around a full-screen copy and a few controls, flushed once.
void Repaint(Lum::LumPainterDisplay* painter, LuSurface* picture) {
  painter->PushClip(nullptr, nullptr);
  painter->Blit(0, 0, 240, 320, picture, 0, 0, static_cast<COLORREF>(-1), 100, 1);
  for (int i = 0; i < 8; ++i) painter->FillRectAlpha(10 + i * 25, 280, 20, 20, RGB(200, 30, 30), RGB(255, 255, 255), 100);
  painter->PopClip(nullptr);
}

void BM_FullScreenRepaint(benchmark::State& state) {
  auto painter = MakePainter(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  auto picture = MakePicture();
  for (auto _ : state) {
    Repaint(painter.get(), picture.get());
    benchmark::DoNotOptimize(bg::display::GetPixels()[100]);
  }
  state.SetItemsProcessed(state.iterations());
}
// The game's display (same size) and a display twice as large (exact doubling).
BENCHMARK(BM_FullScreenRepaint)->Args({240, 320})->Args({480, 640})->Unit(benchmark::kMicrosecond);

void BM_FlushOnly(benchmark::State& state) {
  auto painter = MakePainter(240, 320);
  for (auto _ : state) painter->Flush();
}
BENCHMARK(BM_FlushOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
