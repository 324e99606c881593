// Tests of LumPainter: clipped copies and boxes, clip brackets, bitmap-font layout, GDI text, a saved scene.
#include "framework/lum_painter.h"

#include "framework/lu_surface.h"
#include "framework/lum_font_buffer.h"
#include "framework/lum_test_skin.h"
#include "tools/skinpack/font_strip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kSeparator = RGB(255, 0, 255);
constexpr COLORREF kKey = RGB(0, 255, 0);
constexpr COLORREF kInk = RGB(0, 0, 128);
constexpr COLORREF kPaper = RGB(200, 200, 200);

COLORREF At(const LuSurface* s, int x, int y) {
  const BYTE* p = s->data + y * s->pitch + x * 3;
  return RGB(p[2], p[1], p[0]);
}

void Fill(LumPainter& painter, COLORREF c) {
  LuSurface::FillSolid(painter.GetSurface(), 0, 0, painter.GetWidth() - 1, painter.GetHeight() - 1, GetRValue(c),
                       GetGValue(c), GetBValue(c));
}

// A bitmap font whose glyphs are solid ink boxes (with a key-coloured top row) of given widths.
struct BoxFont {
  // The space glyph is all key colour (blank).
  BoxFont(const char* characters, const std::vector<int>& widths, int height) {
    std::vector<skinpack::StripGlyph> glyphs;
    for (size_t i = 0; i < widths.size(); ++i)
      glyphs.push_back(skinpack::MakeBoxGlyph(widths[i], height, characters[i] == ' ' ? kKey : kInk, kKey));
    skinpack::FontStrip strip = skinpack::MakeFontStrip(glyphs, height, kSeparator, kKey);
    pixels = std::move(strip.bgr);
    surface = std::make_unique<LuSurface>(pixels.data(), LUMEM_HEAP, strip.width, strip.height, 3, 1);
    font = std::make_unique<LumFontBuffer>(surface.get(), characters, kSeparator, kKey);
  }
  ~BoxFont() { surface->SetBits(nullptr); }
  std::vector<uint8_t> pixels;
  std::unique_ptr<LuSurface> surface;
  std::unique_ptr<LumFontBuffer> font;
};

// Columns of row y holding ink, as [first, last] runs.
std::vector<std::pair<int, int>> InkRuns(const LuSurface* s, int y) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < s->width; ++x) {
    if (At(s, x, y) != kInk) continue;
    if (!runs.empty() && runs.back().second == x - 1)
      runs.back().second = x;
    else
      runs.push_back({x, x});
  }
  return runs;
}

}  // namespace

TEST(LumPainter, BlitIsClipped) {
  LumPainter painter(40, 10);
  Fill(painter, 0);
  LuSurface source(nullptr, LUMEM_HEAP, 30, 10, 3, 1);
  ASSERT_NE(source.Allocate(), nullptr);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x) source.PutPixelRGB(x, y, static_cast<BYTE>(x + 1), 0, 0);
  painter.Blit(-5, 0, 20, 10, &source, 2, 0, 0xFFFFFFFF, 100, 1);
  EXPECT_EQ(GetRValue(At(painter.GetSurface(), 0, 0)), 2 + 5 + 1);   // source column sx + 5
  EXPECT_EQ(GetRValue(At(painter.GetSurface(), 14, 0)), 2 + 19 + 1);
  EXPECT_EQ(At(painter.GetSurface(), 15, 0), 0u);                   // 15 columns copied

  // A clip larger than the surface still copies only inside it.
  RECT huge{-100, -100, 1000, 1000};
  painter.SetClipRect(huge);
  painter.Blit(30, 5, 30, 30, &source, 0, 0, 0xFFFFFFFF, 100, 1);
  EXPECT_EQ(GetRValue(At(painter.GetSurface(), 39, 9)), 10);

  // Key and blend level are restored on the source after the copy.
  source.SetKeyColor(RGB(1, 2, 3));
  source.alpha = 77;
  painter.Blit(0, 0, 5, 5, &source, 0, 0, RGB(1, 0, 0), 50, 1);
  EXPECT_EQ(source.keyColour, RGB(1, 2, 3));
  EXPECT_EQ(source.alpha, 77);
}

TEST(LumPainter, BoxesFillAndFrame) {
  LumPainter painter(30, 30);
  Fill(painter, 0);
  painter.FillRectAlpha(10, 10, 5, 5, RGB(255, 0, 0), RGB(255, 0, 0), 100);
  EXPECT_EQ(At(painter.GetSurface(), 10, 10), RGB(255, 0, 0));
  EXPECT_EQ(At(painter.GetSurface(), 15, 15), RGB(255, 0, 0));
  EXPECT_EQ(At(painter.GetSurface(), 16, 15), 0u);
  painter.FillRectAlpha(10, 10, 5, 5, RGB(255, 0, 0), RGB(0, 0, 255), 100);
  EXPECT_EQ(At(painter.GetSurface(), 10, 12), RGB(0, 0, 255));
  EXPECT_EQ(At(painter.GetSurface(), 15, 15), RGB(0, 0, 255));
  EXPECT_EQ(At(painter.GetSurface(), 12, 12), RGB(255, 0, 0));

  // A box reaching past the clip is cut to it.
  RECT clip{0, 0, 11, 11};
  RECT old{};
  painter.PushClip(&clip, &old);
  painter.FillRectAlpha(0, 0, 29, 29, RGB(0, 255, 0), RGB(0, 255, 0), 100);
  painter.PopClip(&old);
  EXPECT_EQ(At(painter.GetSurface(), 11, 11), RGB(0, 255, 0));
  EXPECT_EQ(At(painter.GetSurface(), 12, 12), RGB(255, 0, 0));
  EXPECT_EQ(painter.GetClipRect().right, 29);
}

TEST(LumPainter, ClipBracketsReplaceAndRestore) {
  LumPainter painter(20, 20);
  RECT a{1, 1, 10, 10}, b{5, 5, 15, 15}, savedA{}, savedB{};
  painter.PushClip(&a, &savedA);
  painter.PushClip(&b, &savedB);
  EXPECT_EQ(painter.GetClipRect().left, 5);   // replaced, not intersected
  EXPECT_EQ(painter.GetClipRect().right, 15);
  painter.PopClip(&savedB);
  EXPECT_EQ(painter.GetClipRect().right, 10);
  painter.PopClip(&savedA);
  EXPECT_EQ(painter.GetClipRect().right, 19);
  {
    LumClipScope scope(&painter, &a);
    EXPECT_EQ(painter.GetClipRect().left, 1);
    painter.PushClip(nullptr, nullptr);  // the whole surface
    EXPECT_EQ(painter.GetClipRect().left, 0);
  }
  EXPECT_EQ(painter.GetClipRect().bottom, 19);
}

TEST(LumPainter, BitmapTextLayout) {
  // Glyph widths: a 4, b 4, space 2; line height 6.
  BoxFont box("ab ", {4, 4, 2}, 6);
  struct Case {
    const char* name;
    const char16_t* text;
    UINT flags;
    int width, height;
    std::vector<int> rows;                              // rows to inspect
    std::vector<std::vector<std::pair<int, int>>> runs;  // ink runs on them
  };
  const std::vector<Case> cases = {
      // Two words too wide for one line: one per line, each centred by its own width.
      {"centred lines", u"ab a", DT_CENTER, 12, 12, {3, 9}, {{{1, 8}}, {{4, 7}}}},
      // The control default 0x805 (with the no-prefix bit) is centred like 5.
      {"default control format", u"ab", 0x805, 12, 12, {2, 5}, {{}, {{2, 9}}}},
      {"centred both ways", u"ab", DT_CENTER | DT_VCENTER, 12, 12, {2, 5}, {{}, {{2, 9}}}},
      // 33 is not a listed value: the block at the top left.
      {"single line centred is not listed", u"ab", DT_SINGLELINE | DT_CENTER, 12, 12, {3}, {{{0, 7}}}},
      {"right", u"ab", DT_RIGHT, 12, 6, {3}, {{{4, 11}}}},
      {"bottom", u"a", DT_BOTTOM, 10, 10, {3, 8}, {{}, {{0, 3}}}},
      // A leading space is dropped; the space after a word is drawn when it fits.
      {"leading spaces", u"  a b", 0, 20, 6, {3}, {{{0, 3}, {6, 9}}}},
      // A line feed inside a word starts a new line.
      {"line feed", u"a\nb", 0, 20, 12, {3, 9}, {{{0, 3}}, {{0, 3}}}},
      // Word break: the whole block at the top left, wrapped.
      {"word break", u"ab ab", DT_WORDBREAK, 12, 12, {3, 9}, {{{0, 7}}, {{0, 7}}}},
      // A word wider than the rectangle is broken between characters.
      {"long word", u"abab", 0, 10, 12, {3, 9}, {{{0, 7}}, {{0, 7}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LumPainter painter(c.width, c.height);
    Fill(painter, kPaper);
    const RECT rect{0, 0, c.width - 1, c.height - 1};
    painter.DrawText(reinterpret_cast<const WCHAR*>(c.text), rect, c.flags, box.font.get(), 100, 0xFFFFFF);
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(InkRuns(painter.GetSurface(), c.rows[i]), c.runs[i]) << c.rows[i];
    // The key-coloured top row of each glyph stays transparent.
    EXPECT_NE(At(painter.GetSurface(), 0, 0), kKey);
  }
}

TEST(LumPainter, BitmapTextBackgroundAndMissingFont) {
  BoxFont box("a", {3}, 4);
  LumPainter painter(8, 4);
  Fill(painter, kPaper);
  painter.DrawText(u"a", RECT{0, 0, 7, 3}, 0, box.font.get(), 100, RGB(9, 9, 9));
  EXPECT_EQ(At(painter.GetSurface(), 7, 3), RGB(9, 9, 9));
  EXPECT_EQ(At(painter.GetSurface(), 1, 2), kInk);
  Fill(painter, kPaper);
  painter.DrawText(u"a", RECT{0, 0, 7, 3}, 0, nullptr, 100, 0xFFFFFF);
  EXPECT_EQ(At(painter.GetSurface(), 1, 2), kPaper);
}

TEST(LumPainter, GdiTextStaysInItsRectangle) {
  LumPainter painter(120, 40);
  Fill(painter, RGB(255, 255, 255));
  const RECT rect{10, 10, 100, 29};
  painter.DrawTextGdiPlain(u"Hello", rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0, 100, 0xFF000000, 0);
  int dark = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const bool inside = x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
      if (GetRValue(At(painter.GetSurface(), x, y)) < 128) {
        EXPECT_TRUE(inside) << x << "," << y;
        ++dark;
      }
    }
  EXPECT_GT(dark, 20);
  int width = 0, height = 0;
  ASSERT_TRUE(LumPainter::GetTextExtent(nullptr, u"Hello", 5, &width, &height));
  EXPECT_GT(width, 20);
  EXPECT_GT(height, 8);

  // A translucent background blends over the whole rectangle.
  LumPainter blended(20, 20);
  Fill(blended, RGB(0, 0, 0));
  blended.DrawTextGdiPlain(u"", RECT{0, 0, 19, 19}, 0, RGB(255, 255, 255), 100, RGB(200, 100, 0), 50);
  EXPECT_EQ(At(blended.GetSurface(), 5, 5), RGB(100, 50, 0));
  // An empty rectangle draws nothing.
  blended.DrawTextGdiPlain(u"x", RECT{5, 5, 5, 9}, 0, RGB(255, 255, 255), 100, RGB(255, 255, 255), 100);
  EXPECT_EQ(At(blended.GetSurface(), 5, 6), RGB(100, 50, 0));
}

TEST(LumPainter, HeadlessSceneSavedAsPng) {
  LumPainter painter(240, 320);
  LuSurface* s = painter.GetSurface();
  for (int y = 0; y < 320; ++y)
    LuSurface::FillSolid(s, 0, y, 239, y, 20, static_cast<BYTE>(60 + y / 4), static_cast<BYTE>(120 - y / 4));
  painter.FillRectAlpha(10, 10, 219, 60, RGB(255, 255, 255), RGB(0, 0, 0), 60);
  painter.DrawTextGdiPlain(u"Backgammon", RECT{10, 10, 229, 70}, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                           RGB(128, 0, 0), 100, 0xFF000000, 0);
  painter.DrawEllipse(20, 100, 80, 80, RGB(255, 255, 0));
  painter.DrawLine(120, 100, 220, 180, 3, RGB(255, 64, 64));
  painter.DrawFrame(118, 98, 104, 84, RGB(255, 255, 255));

  // A small checker picture, copied plain, keyed, blended, turned and stretched.
  LuSurface checker(nullptr, LUMEM_HEAP, 16, 16, 3, 1);
  ASSERT_NE(checker.Allocate(), nullptr);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int dx = x - 8, dy = y - 8;
      if (dx * dx + dy * dy > 56)
        checker.PutPixelColor(x, y, kKey);
      else
        checker.PutPixelRGB(x, y, static_cast<BYTE>(200 + x * 3), static_cast<BYTE>(40 + y * 8), 40);
    }
  painter.Blit(20, 200, 16, 16, &checker, 0, 0, 0xFFFFFFFF, 100, 1);
  painter.Blit(50, 200, 16, 16, &checker, 0, 0, kKey, 100, 1);
  painter.Blit(80, 200, 16, 16, &checker, 0, 0, kKey, 50, 1);
  painter.Blit(110, 200, 16, 16, &checker, 0, 0, 0xFFFFFFFF, 100, 90);
  LuSurface::StretchBlt(s, 140, 200, 203, 263, &checker, 0, 0, 15, 15);
  BoxFont box("ab ", {4, 4, 2}, 6);
  painter.DrawText(u"ab ab ab", RECT{20, 280, 219, 310}, DT_CENTER | DT_VCENTER, box.font.get(), 100, 0xFFFFFF);

  const char* home = std::getenv("BACKGAMMON_HOME");
  const std::string folder = home ? home : ".";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string path = folder + "/graphics_scene.png";
  ASSERT_TRUE(LumSaveSurfacePng(s, path)) << path;
  std::printf("scene saved to %s\n", path.c_str());
  // Spot checks: the keyed copy kept the background in its corners, the blend mixed them.
  EXPECT_EQ(At(s, 50, 200), At(s, 49, 200));
  EXPECT_NE(At(s, 20, 200), At(s, 19, 200));
}
