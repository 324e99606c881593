// Speed of the copy kernels on a full 240 x 320 screen: keyed, blended and stretched copies.
#include "framework/lu_surface.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Each benchmark builds its surfaces before the timing loop, makes one LuSurface copy per
// iteration and reports the rate in destination pixels. Picture supplies the 24-bit surfaces; key
// and alpha are set once on the source, outside the measured time. ClobberMemory after each copy
// makes the compiler treat the written pixels as observed. The destination is not reset between
// iterations, so later copies work on the result of earlier ones.
constexpr int kWidth = 240;
constexpr int kHeight = 320;
constexpr COLORREF kKey = RGB(0xF8, 0xFC, 0xF8);

// A 24-bit picture where about a quarter of the pixels carry the key colour.
std::unique_ptr<LuSurface> Picture(int w, int h) {
  auto s = std::make_unique<LuSurface>(nullptr, LUMEM_HEAP, w, h, 3, 1);
  s->Allocate();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Key pixels come in 8 x 8 blocks, one block in four along a row: at y = 0, x 0 to 7 and 32
      // to 39 are key and x 8 to 31 are not. Ordinary pixels cannot match the key by accident,
      // because their first component is x, at most 239, below 0xF8.
      if ((x / 8 + y / 8) % 4 == 0)
        s->PutPixelColor(x, y, kKey);
      else
        s->PutPixelRGB(x, y, static_cast<BYTE>(x), static_cast<BYTE>(y), static_cast<BYTE>(x ^ y));
    }
  return s;
}

void SetPixelsProcessed(benchmark::State& state, int64_t pixels) {
  state.SetItemsProcessed(state.iterations() * pixels);
  // kIsRate divides the total by the elapsed time: 76800 pixels over 1000 iterations give 76.8, so
  // a run of 0.1 seconds shows 768.
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(pixels) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_KeyedBlitFullScreen(benchmark::State& state) {
  auto dst = Picture(kWidth, kHeight);
  auto src = Picture(kWidth, kHeight);
  src->SetKeyColor(kKey);
  for (auto _ : state) {
    LuSurface::BltKeyed(dst.get(), 0, 0, kWidth - 1, kHeight - 1, src.get(), 0, 0, 1);
    benchmark::ClobberMemory();
  }
  SetPixelsProcessed(state, kWidth * kHeight);
}
BENCHMARK(BM_KeyedBlitFullScreen);

void BM_BlendedBlitFullScreen(benchmark::State& state) {
  auto dst = Picture(kWidth, kHeight);
  auto src = Picture(kWidth, kHeight);
  src->alpha = 60;
  for (auto _ : state) {
    LuSurface::BltAlpha(dst.get(), 0, 0, kWidth - 1, kHeight - 1, src.get(), 0, 0, LUROP_BLEND, 1);
    benchmark::ClobberMemory();
  }
  SetPixelsProcessed(state, kWidth * kHeight);
}
BENCHMARK(BM_BlendedBlitFullScreen);

void BM_KeyedBlendedBlitFullScreen(benchmark::State& state) {
  auto dst = Picture(kWidth, kHeight);
  auto src = Picture(kWidth, kHeight);
  src->SetKeyColor(kKey);
  src->alpha = 60;
  for (auto _ : state) {
    // The source carries both a key and an alpha here, so this one call handles both per pixel.
    LuSurface::BltRop(dst.get(), 0, 0, kWidth - 1, kHeight - 1, src.get(), LUROP_BLEND, 0, 0, 0, 0, 0);
    benchmark::ClobberMemory();
  }
  SetPixelsProcessed(state, kWidth * kHeight);
}
BENCHMARK(BM_KeyedBlendedBlitFullScreen);

void BM_PlainBlitFullScreen(benchmark::State& state) {
  auto dst = Picture(kWidth, kHeight);
  auto src = Picture(kWidth, kHeight);
  for (auto _ : state) {
    LuSurface::Blt(dst.get(), 0, 0, kWidth - 1, kHeight - 1, src.get(), 0, 0, 1);
    benchmark::ClobberMemory();
  }
  SetPixelsProcessed(state, kWidth * kHeight);
}
BENCHMARK(BM_PlainBlitFullScreen);

void BM_StretchToFullScreen(benchmark::State& state) {
  // A 68 x 50 avatar picture stretched over the whole screen (24-bit, fixed point).
  auto dst = Picture(kWidth, kHeight);
  auto src = Picture(68, 50);
  for (auto _ : state) {
    // Corners are inclusive, so 67 and 49 name the last column and row of the 68 x 50 source.
    LuSurface::StretchBlt(dst.get(), 0, 0, kWidth - 1, kHeight - 1, src.get(), 0, 0, 67, 49);
    benchmark::ClobberMemory();
  }
  SetPixelsProcessed(state, kWidth * kHeight);
}
BENCHMARK(BM_StretchToFullScreen);

void BM_StretchFrom565(benchmark::State& state) {
  // The floating-point path: a 16-bit picture stretched onto the 24-bit screen.
  auto dst = Picture(kWidth, kHeight);
  auto src = std::make_unique<LuSurface>(nullptr, LUMEM_HEAP, 68, 50, 2, 1);
  src->Allocate();
  // Allocate must come first, since this loop relies on its size and data. The cast wraps i at
  // 256, which gives varied pixel values.
  for (int i = 0; i < src->size; ++i) src->data[i] = static_cast<BYTE>(i);
  for (auto _ : state) {
    LuSurface::StretchBlt(dst.get(), 0, 0, kWidth - 1, kHeight - 1, src.get(), 0, 0, 67, 49);
    benchmark::ClobberMemory();
  }
  SetPixelsProcessed(state, kWidth * kHeight);
}
BENCHMARK(BM_StretchFrom565);

void BM_TurnedBlitFullScreen(benchmark::State& state) {
  // The display flush's quarter turn with conversion to 565 (a landscape display).
  auto dst = std::make_unique<LuSurface>(nullptr, LUMEM_HEAP, kHeight, kWidth, 2, 1);
  dst->Allocate();
  auto src = Picture(kWidth, kHeight);
  for (auto _ : state) {
    // The destination is 320 wide and 240 high, so its corner uses the swapped sizes; the pixel
    // count stays 76800.
    LuSurface::Blt(dst.get(), 0, 0, kHeight - 1, kWidth - 1, src.get(), 0, 0, 90);
    benchmark::ClobberMemory();
  }
  SetPixelsProcessed(state, kWidth * kHeight);
}
BENCHMARK(BM_TurnedBlitFullScreen);

}  // namespace
