// Tests of the game's drawn look: the frame bitmap, checker stacks and discs, the move clock, softened edges.
#include "controls/app_shape_frame.h"

#include "controls/app_antialias_image.h"
#include "controls/app_checker_image.h"
#include "controls/app_shape_image.h"
#include "controls/app_timer.h"
#include "framework/lum_control_test.h"

namespace {

// Checks the drawing helpers and controls against bytes, pixels and return values worked out by
// hand. The frame bitmap, round mask and edge softening run as plain functions on byte arrays. The
// shape, checker stack and clock are added to m_screen and opened first, then Draw paints through
// Painter and PixelAt reads the result back. Screen colours are COLORREFs with red in the low
// byte, while the frame bitmap's array holds red as the last of three bytes.
class AppShapeFrameTest : public LumControlTest {};

TEST_F(AppShapeFrameTest, FrameBitmapOfFourteenByTen) {
  const int W = 14, H = 10;
  std::vector<BYTE> pixels(W * H * 3);
  // Colours 0-5 as their own index in the red byte.
  BuildFrameBitmap(pixels.data(), W, H, 5, 0, 1, 2, 3, 4, 3);
  // Rows are packed without padding, 14 * 3 = 42 bytes each, so at(1, 2) reads byte (2 * 14 + 1) *
  // 3 + 2 = 89.
  auto at = [&](int c, int r) { return pixels[(r * W + c) * 3 + 2]; };
  for (int c = 0; c < W - 1; ++c)
    EXPECT_EQ(at(c, 0), 0) << c;
  // The loop above stops one pixel short because the corner has a colour of its own; the bottom
  // row likewise gives up its first pixel to colour 4.
  EXPECT_EQ(at(W - 1, 0), 3);
  EXPECT_EQ(at(0, 9), 4);
  for (int c = 1; c < W; ++c)
    EXPECT_EQ(at(c, 9), 2) << c;
  // A thickness of 3 on both sides leaves 14 - 6 = 8 columns and 10 - 6 = 4 rows of fill.
  for (int r = 3; r <= 6; ++r)
    for (int c = 3; c <= 10; ++c)
      EXPECT_EQ(at(c, r), 5) << c << "," << r;
  for (int r = 3; r <= 7; ++r)
    EXPECT_EQ(at(11, r), 4) << r;
  for (int c = 2; c <= 10; ++c)
    EXPECT_EQ(at(c, 7), 0) << c;
}

TEST_F(AppShapeFrameTest, ShapeImageFillAndThickness) {
  auto* shape = new AppShapeImage(2, 10, 10, 40, 30, nullptr, m_screen);
  m_screen->AddComponent(1, shape);
  Open();
  // The colour differs from the default fill, so finding it on screen proves that the setter
  // reached Draw.
  shape->SetFillColor(0x123456);
  shape->Draw(Painter());
  EXPECT_EQ(PixelAt(10 + 5, 10 + 5), 0x123456u) << "the default frame is 5 wide";
  EXPECT_NE(PixelAt(10 + 4, 10 + 5), 0x123456u);
  // Column 3 was part of the 5-pixel frame until now, so it can match only if the new thickness is
  // used by the next Draw.
  shape->SetFrameWidth(3);
  shape->Draw(Painter());
  EXPECT_EQ(PixelAt(10 + 3, 10 + 5), 0x123456u);
}

TEST_F(AppShapeFrameTest, CheckerSpacingAndDisc) {
  struct Case {
    int height, count;
    double spacing;
  } cases[] = {{80, 5, 16}, {48, 5, 8}, {48, 1, 16}, {200, 3, 16}};
  // Five 16-pixel checkers need 80 pixels. In a height of 48 they overlap: four gaps share 48 - 16
  // = 32 pixels, 8 each. Spare height, as in 200 for 3, does not spread them beyond 16.
  for (const Case& c : cases) {
    AppCheckerImage stack(3, 0, 0, 16, c.height, nullptr, nullptr, 16, 16, m_screen);
    stack.SetCount(c.count);
    EXPECT_DOUBLE_EQ(stack.GetSpacing(), c.spacing) << c.height << "/" << c.count;
  }
  BYTE mask[16 * 16];
  // The mask is 0 inside the disc and 128 outside it. With an even size the centre lies between
  // pixels 7 and 8, so both are checked.
  MakeRoundMask(mask, 16, 16, 8.0f);
  EXPECT_EQ(mask[7 * 16 + 7], 0);
  EXPECT_EQ(mask[8 * 16 + 8], 0);
  EXPECT_EQ(mask[0], 128);
  EXPECT_EQ(mask[15 * 16 + 15], 128);
  EXPECT_GT(mask[7 * 16 + 0], 0);
  EXPECT_LT(mask[7 * 16 + 0], 128) << "a soft rim";
}

TEST_F(AppShapeFrameTest, CheckerStackTopAndNextPosition) {
  const COLORREF key = 0xF8FCF8;
  auto skin = LumMakeTestSkin({{"one", 16, 16, LumSolid(0x0000FF)}, {"two", 16, 16, LumSolid(0xFF0000)},
                               {"hi", 16, 16, LumSolid(0x00FF00)}});
  auto* stack = new AppCheckerImage(3, 10, 10, 16, 80, skin->GetImage("one"), skin->GetImage("two"), 16, 16,
                                    m_screen);
  stack->SetTransparentColor(key);
  stack->SetHighlightImages(skin->GetImage("hi"), skin->GetImage("hi"));
  m_screen->AddComponent(1, stack);
  Open();
  stack->SetSide(false);
  stack->SetCount(3);
  POINT next;
  stack->GetCheckerPosition(&next);
  EXPECT_EQ(next.x, 10);
  // The stack grows upwards: checker tops are at y 74, 58 and 42, and the next one would go to 26.
  EXPECT_EQ(next.y, 10 + 80 - 16 - 3 * 16);
  Painter()->FillRectAlpha(0, 0, 239, 319, 0xFFFFFF, 0xFFFFFF, 100);
  stack->m_highlightTop = true;
  stack->Draw(Painter());
  EXPECT_EQ(PixelAt(18, 10 + 64 + 8), 0xFF0000u) << "bottom checker of side 2";
  EXPECT_EQ(PixelAt(18, 10 + 32 + 8), 0x00FF00u) << "highlighted top";
  EXPECT_EQ(PixelAt(10, 10 + 64), 0xFFFFFFu) << "the disc leaves its corners alone";
  // Ghost wins over highlight and shows the side-1 picture at half opacity.
  stack->m_ghostTop = true;
  // White again, because the ghost blends with what lies below it: over the green highlight left
  // by the last Draw, red would fall below 0xFF.
  Painter()->FillRectAlpha(0, 0, 239, 319, 0xFFFFFF, 0xFFFFFF, 100);
  stack->Draw(Painter());
  COLORREF ghost = PixelAt(18, 10 + 32 + 8);
  // Red is 0xFF in both the side-1 picture and the white ground, so blending keeps it; blue mixes
  // 0x00 with 0xFF and must land in between.
  EXPECT_EQ(ghost & 0xFF, 0xFFu);
  EXPECT_GT((ghost >> 16) & 0xFF, 0x40u);
  EXPECT_LT((ghost >> 16) & 0xFF, 0xFFu);
  stack->SetCount(0);
  EXPECT_EQ(stack->Draw(Painter()), 0);
}

TEST_F(AppShapeFrameTest, MoveClockTextsAndBars) {
  auto skin = LumMakeTestSkin({{"bg", 60, 20, LumSolid(0x000000)}, {"bar", 40, 4, LumSolid(0x00FF00)}});
  // This clock is never drawn; it serves for the texts and the refused font.
  AppTimer clock(3, 0, 0, 60, 20, skin->GetImage("bg"), m_screen);
  clock.SetMoveTime(600);
  EXPECT_EQ(clock.GetMoveText(), u"10:00");
  clock.SetMoveTime(59);
  EXPECT_EQ(clock.GetMoveText(), u"0:59");
  EXPECT_FALSE(clock.SetFont(nullptr));
  m_screen->AddComponent(1, new AppTimer(4, 0, 0, 60, 20, skin->GetImage("bg"), m_screen));
  Open();
  auto* onScreen = static_cast<AppTimer*>(m_screen->GetComponent(4));
  onScreen->m_bar1Image = skin->GetImage("bar");
  onScreen->m_bar1X = 10;
  onScreen->m_bar1Y = 5;
  onScreen->m_moveLimit = 30;
  // 15 of 30 seconds on a 40-pixel bar gives 15 * 40 / 30 = 20 columns, 10 to 29 on screen.
  onScreen->SetMoveTime(15);
  onScreen->Draw(Painter());
  EXPECT_EQ(PixelAt(10 + 19, 6), 0x00FF00u);
  EXPECT_EQ(PixelAt(10 + 20, 6), 0u) << "half the bar";
  onScreen->m_moveLimit = 0;
  // Draw repaints the background first, which wipes the bar left by the previous call.
  onScreen->Draw(Painter());
  EXPECT_EQ(PixelAt(10 + 5, 6), 0u) << "limit 0 hides the bar";
}

TEST_F(AppShapeFrameTest, AntialiasEdges) {
  const COLORREF key = 0x00FF00;
  // A 3 x 3 source: the middle row opaque grey 200, the rest key.
  std::vector<BYTE> source(27);
  // Index 4, the centre, is the single opaque pixel; the other eight get the key colour.
  for (int i = 0; i < 9; ++i) {
    BYTE* p = &source[i * 3];
    bool opaque = i == 4;
    p[0] = opaque ? 200 : 0x00;
    p[1] = opaque ? 200 : 0xFF;
    p[2] = opaque ? 200 : 0x00;
  }
  std::vector<BYTE> destination(27, 100);
  AntialiasEdges(destination.data(), 3, 3, source.data(), 3, 3, 0, 0, key, 1);
  EXPECT_EQ(destination[4 * 3], 100) << "eight transparent neighbours: the background";
  EXPECT_EQ(destination[0], 100) << "key pixels leave the destination";
  // One opaque pixel with exactly one key neighbour: (3 * source + background) / 4.
  std::vector<BYTE> wide(3 * 3 * 3, 200);
  wide[0] = 0x00;
  wide[1] = 0xFF;
  wide[2] = 0x00;  // the top-left pixel is key
  std::vector<BYTE> out(27, 100);
  AntialiasEdges(out.data(), 3, 3, wide.data(), 3, 3, 0, 0, key, 1);
  // One key neighbour out of eight mixes in a quarter of the background: (600 + 100) / 4 = 175.
  EXPECT_EQ(out[4 * 3], (3 * 200 + 100) / 4);
  EXPECT_EQ(out[8 * 3], 100) << "corner pixel: five positions outside, all background";
}

}  // namespace
