// Speed of text drawing: a bitmap-font label and GDI text, as controls draw them on every repaint.
#include "framework/lu_surface.h"
#include "framework/lum_font_buffer.h"
#include "framework/lum_painter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr COLORREF kSeparator = RGB(255, 0, 255);
constexpr COLORREF kKey = RGB(0, 255, 0);

void BM_BitmapFontLabel(benchmark::State& state) {
  // A strip of 27 glyphs (A to Z, space), 7 x 12 pixels each, each followed by a separator column.
  const int width = 27 * 8, height = 12;
  std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      const COLORREF c = x % 8 == 7 ? kSeparator : ((x + y) % 3 == 0 ? kKey : RGB(20, 20, 20));
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  LuSurface image(pixels.data(), LUMEM_HEAP, width, height, 3, 1);
  LumFontBuffer font(&image, "ABCDEFGHIJKLMNOPQRSTUVWXYZ ", kSeparator, kKey);
  LumPainter painter(240, 320);
  const RECT rect{13, 293, 92, 312};  // an 80 x 20 button caption
  for (auto _ : state) {
    painter.DrawText(u"NEW GAME", rect, 0x805, &font, 100, 0xFFFFFF);
    benchmark::ClobberMemory();
  }
  image.SetBits(nullptr);
}
BENCHMARK(BM_BitmapFontLabel);

void BM_GdiTextLine(benchmark::State& state) {
  LOGFONTW lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_BOLD;
  std::memcpy(lf.lfFaceName, u"Arial", sizeof(u"Arial"));
  HFONT font = CreateFontIndirectW(&lf);
  LumPainter painter(240, 320);
  const RECT rect{10, 100, 229, 119};
  for (auto _ : state) {
    painter.DrawTextGdi(u"Your opponent doubles the stake", rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, font, 0, 100,
                        0xFF000000, 0);
    benchmark::ClobberMemory();
  }
  DeleteObject(font);
}
BENCHMARK(BM_GdiTextLine);

}  // namespace
