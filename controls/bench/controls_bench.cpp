// Benchmarks of the controls' own drawing work: the bevelled frame and rich-text lines.
#include <benchmark/benchmark.h>

#include <vector>

#include "controls/app_glyph_string.h"
#include "controls/app_shape_frame.h"
#include "framework/lum_painter.h"

static void BM_FrameBitmapFullScreen(benchmark::State& state) {
  std::vector<BYTE> pixels(240 * 320 * 3);
  for (auto _ : state) {
    BuildFrameBitmap(pixels.data(), 240, 320, 0x5AB4F8, 0x6C81B8, 0x2583, 0x1037, 0x1753, 0x36539D, 3);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 240 * 320);
}
BENCHMARK(BM_FrameBitmapFullScreen);

// A chat line of 50 characters: measuring and drawing it into a 240 x 20 painter.
static void BM_GlyphLineDraw(benchmark::State& state) {
  Lum::LumPainter painter(240, 20);
  AppFontStruct font(u"Arial", 12, 0, 400, false, false);
  Lum::Gdi::Glyph::AppGlyphString line;
  line.AddText(u"The quick brown fox jumps over the lazy dog, again", 0, font);
  RECT rect{0, 0, 239, 19};
  for (auto _ : state)
    line.Draw(&painter, 0, line.GetLength(), &rect, 8);
}
BENCHMARK(BM_GlyphLineDraw);
