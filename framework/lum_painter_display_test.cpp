// Tests of LumPainterDisplay: scale modes, turning, deferred flushes, clipping at the edges.
#include "framework/lum_painter_display.h"

#include "framework/lu_surface.h"
#include "framework/lum_test_app.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the display painter from outside: the tests draw pure red through it and read the
// emulated 16-bit display back with Pixel. Make configures the display, creates an application
// with a 240 x 320 design, opens the display and builds the painter, in that order, as each step
// uses the one before. The count of finished draws tells how many copies a sequence caused. The
// last test calls the bilinear scaler directly on its own arrays, without a display or an
// application.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr uint16_t kRed565 = 0xF800;

uint16_t Pixel(int x, int y) {
  return bg::display::GetPixels()[static_cast<size_t>(y) * bg::display::GetWidth() + x];
}

class LumPainterDisplayTest : public ::testing::Test {
 protected:
  // The display configuration outlives a test, so the usual size is put back for the next one.
  void TearDown() override { bg::display::Configure(240, 320); }

  // A display of the given size, an application asking for 240 x 320 at `orientation`.
  std::unique_ptr<Lum::LumPainterDisplay> Make(int width, int height, int orientation) {
    bg::display::Configure(width, height);
    m_app = std::make_unique<LumTestApp>();
    m_app->GetWindowSettings()->width = 240;
    m_app->GetWindowSettings()->height = 320;
    // Set before the painter is built, because its constructor takes the back-buffer size and the
    // orientation from these settings.
    m_app->GetWindowSettings()->orientation = orientation;
    LumDisplayProperties props{};
    Lum::OpenDisplay(m_app->GetWindow(), &props);
    return std::make_unique<Lum::LumPainterDisplay>(&props);
  }

  // Declared before m_app, so it exists before the application is made and is destroyed after it.
  bg::clock::VirtualTime m_time;
  std::unique_ptr<LumTestApp> m_app;
};

TEST_F(LumPainterDisplayTest, DisplayGeometryTable) {
  struct Case {
    const char* id;
    int width, height, orientation;
    int mode, angle, interW, interH;
    POINT back;                  // a pixel drawn in the back buffer
    POINT shown[2];              // display pixels that must show it (first and last)
  };
  const Case cases[] = {
      {"portrait, same size", 240, 320, 0, 0, 0, 240, 320, {10, 20}, {{10, 20}, {10, 20}}},
      {"portrait, doubled", 480, 640, 0, 2, 0, 240, 320, {10, 20}, {{20, 40}, {21, 41}}},
      {"landscape display, portrait design", 320, 240, 0, 0, 90, 320, 240, {10, 20}, {{299, 10}, {299, 10}}},
      {"portrait design turned on a portrait display", 240, 320, 1, 1, 270, 320, 240, {0, 0}, {{0, 0}, {0, 0}}},
      {"square display rescales", 240, 240, 0, 1, 0, 240, 320, {0, 0}, {{0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto painter = Make(c.width, c.height, c.orientation);
    EXPECT_EQ(painter->GetScaleMode(), c.mode);
    EXPECT_EQ(painter->GetTurnAngle(), c.angle);
    EXPECT_EQ(painter->GetIntermediateSurface()->width, c.interW);
    EXPECT_EQ(painter->GetIntermediateSurface()->height, c.interH);
    // Turned designs and smooth rescales are checked for geometry only; their `back` and `shown`
    // values are not used.
    if (c.orientation != 0 || c.mode == 1) continue;
    // Size 1 paints two columns and rows but flushes just the one pixel, which doubling turns into
    // display pixels (20, 40) to (21, 41).
    painter->FillRectAlpha(c.back.x, c.back.y, 1, 1, kRed, kRed, 100);
    EXPECT_EQ(Pixel(c.shown[0].x, c.shown[0].y), kRed565);
    EXPECT_EQ(Pixel(c.shown[1].x, c.shown[1].y), kRed565);
    painter.reset();
    m_app.reset();
  }
}

TEST_F(LumPainterDisplayTest, NestedBracketsFlushOnceAtTheOutermostPop) {
  auto painter = Make(240, 320, 0);
  uint64_t before = bg::display::GetEndDrawCount();
  painter->PushClip(nullptr, nullptr);
  painter->PushClip(nullptr, nullptr);
  // Inside the bracket this reaches the back buffer only; 239 and 319 are distances, so the whole
  // surface is filled.
  painter->FillRectAlpha(0, 0, 239, 319, kRed, kRed, 100);
  painter->PopClip(nullptr);
  // The inner pop only lowers the depth from 2 to 1, so nothing has been copied yet.
  EXPECT_EQ(bg::display::GetEndDrawCount(), before);
  EXPECT_NE(Pixel(100, 100), kRed565);
  painter->PopClip(nullptr);
  EXPECT_EQ(bg::display::GetEndDrawCount(), before + 1);
  EXPECT_EQ(Pixel(100, 100), kRed565);
  EXPECT_EQ(Pixel(239, 319), kRed565);
}

TEST_F(LumPainterDisplayTest, RepaintRectBracketsTheWholeRepaint) {
  Lum::LumPainterDisplay* painter = Make(240, 320, 0).release();
  m_app->SetPainter(painter);  // the application owns it from here
  auto* screen = new LumTestScreen(1, nullptr);
  int fills = 0;
  screen->onMessage = [&](UINT msg, WPARAM, LPARAM, int* handled) {
    if (msg != WM_PAINT) return 0;
    *handled = 1;
    for (int i = 0; i < 4; ++i, ++fills) painter->FillRectAlpha(i * 10, 0, 5, 5, kRed, kRed, 100);
    return 0;
  };
  screen->Open();
  // Opening the screen may already have painted, so counting starts afresh here.
  fills = 0;
  uint64_t before = bg::display::GetEndDrawCount();
  RECT r{0, 0, 100, 100};
  Lum::RepaintRect(&r);
  EXPECT_EQ(fills, 4);
  EXPECT_EQ(bg::display::GetEndDrawCount(), before + 1);
  // The last fill paints columns 30 to 35 and rows 0 to 5, but its own flush would stop at (34,
  // 4); this pixel shows that the whole repaint rectangle was copied.
  EXPECT_EQ(Pixel(35, 5), kRed565);
  screen->Close();
  delete screen;
}

TEST_F(LumPainterDisplayTest, FillFlushesItsSizeNotItsLastRowAndColumn) {
  auto painter = Make(240, 320, 0);
  // Paints columns 10 to 15 in the back buffer and copies 10 to 14.
  painter->FillRectAlpha(10, 10, 5, 5, kRed, kRed, 100);
  EXPECT_EQ(Pixel(10, 10), kRed565);
  EXPECT_EQ(Pixel(14, 14), kRed565);
  EXPECT_NE(Pixel(15, 15), kRed565) << "the last row and column wait for the next flush";
}

TEST_F(LumPainterDisplayTest, ShapesAtNegativeCoordinatesFlushOnlyWhatIsInside) {
  auto painter = Make(240, 320, 0);
  // The flushed range -5 to 4 is cut to 0 to 4 in both directions.
  painter->FillRectAlpha(-5, -5, 10, 10, kRed, kRed, 100);
  EXPECT_EQ(Pixel(0, 0), kRed565);
  EXPECT_EQ(Pixel(4, 4), kRed565);
  painter->DrawLine(-20, 300, 260, 300, 1, kRed);
  EXPECT_EQ(Pixel(0, 300), kRed565);
  EXPECT_EQ(Pixel(239, 300), kRed565);
  painter->FillRectAlpha(230, 310, 40, 40, kRed, kRed, 100);
  EXPECT_EQ(Pixel(239, 319), kRed565);
}

TEST_F(LumPainterDisplayTest, NothingIsDrawnWhileSuspended) {
  auto painter = Make(240, 320, 0);
  painter->FillRectAlpha(0, 0, 239, 319, 0, 0, 100);
  m_app->Suspend(true);
  painter->FillRectAlpha(0, 0, 10, 10, kRed, kRed, 100);
  EXPECT_NE(Pixel(5, 5), kRed565);
  // The suspended painter returns before the base operation, so the back buffer keeps the black of
  // the first fill.
  EXPECT_NE(painter->GetSurface()->GetPixel(5, 5), kRed) << "not even the back buffer";
  m_app->Suspend(false);
  painter->FillRectAlpha(0, 0, 10, 10, kRed, kRed, 100);
  EXPECT_EQ(Pixel(5, 5), kRed565);
}

TEST(LuScaleRowsTest, BilinearWeightsOfTheSquareDisplay) {
  // 240 x 320 source onto 240 x 240: destination (239, 239) blends columns 238-239 and rows 317-318.
  std::vector<uint16_t> src(240 * 320, 0), dst(240 * 240, 0);
  std::vector<uint16_t*> srcRows(320), dstRows(240);
  for (int y = 0; y < 320; ++y) srcRows[y] = src.data() + y * 240;
  for (int y = 0; y < 240; ++y) dstRows[y] = dst.data() + y * 240;
  // With one white pixel in a black source, only the top left weight contributes: 840 * 248 / 1024
  // = 203 packs to 25 for red and blue, and 840 * 252 / 1024 = 206 packs to 51 for green.
  src[317 * 240 + 238] = 0xFFFF;
  LuScaleRowsBilinear(dstRows.data(), 240, 240, srcRows.data(), 240, 320, 0, 0, 240, 320, 1);
  // Fractions 68 and 432 shaped to 4 and 182: weight 840 of 1024 on (238, 317).
  EXPECT_EQ(dst[239 * 240 + 239], (25 << 11) | (51 << 5) | 25);
  LuScaleRowsBilinear(dstRows.data(), 240, 240, srcRows.data(), 240, 320, 0, 0, 240, 320, -1);
  EXPECT_EQ(dst[239 * 240 + 239], 0xFFFF) << "p = -1 copies the nearest pixel";
}

}  // namespace
