// Tests of LuSurface: memory layout, keys, rotation and the copy, stretch and drawing kernels.
#include "framework/lu_surface.h"

#include "platform/display.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A heap surface filled with one colour.
std::unique_ptr<LuSurface> Make(int w, int h, int bpp, COLORREF fill = 0, int rotation = 1) {
  // Rotation 1 means unturned. Pixels are written straight to memory by row and pitch, so a
  // surface can be set up without PutPixelRGB or the fills under test.
  auto s = std::make_unique<LuSurface>(nullptr, LUMEM_HEAP, w, h, bpp, rotation);
  EXPECT_NE(s->Allocate(), nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = s->data + y * s->pitch + x * bpp;
      if (bpp == 3) {
        p[0] = GetBValue(fill);
        p[1] = GetGValue(fill);
        p[2] = GetRValue(fill);
      } else {
        const uint16_t v = static_cast<uint16_t>(((GetRValue(fill) >> 3) << 11) | ((GetGValue(fill) >> 2) << 5) |
                                                 (GetBValue(fill) >> 3));
        p[0] = static_cast<BYTE>(v);
        p[1] = static_cast<BYTE>(v >> 8);
      }
    }
  return s;
}

// Memory pixel (no rotation) as COLORREF; 16-bit pixels expanded.
COLORREF At(const LuSurface& s, int x, int y) {
  // Reads memory directly, so a test can tell where a turned write really landed. A 16-bit white
  // comes back as RGB(0xF8, 0xFC, 0xF8).
  const BYTE* p = s.data + y * s.pitch + x * s.bytesPerPixel;
  if (s.bytesPerPixel == 3) return RGB(p[2], p[1], p[0]);
  const uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
  return RGB((v >> 11) << 3, ((v >> 5) & 0x3F) << 2, (v & 0x1F) << 3);
}

uint16_t At565(const LuSurface& s, int x, int y) {
  const BYTE* p = s.data + y * s.pitch + x * 2;
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void Put(LuSurface& s, int x, int y, COLORREF c) {
  BYTE* p = s.data + y * s.pitch + x * s.bytesPerPixel;
  if (s.bytesPerPixel == 3) {
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
  } else {
    const uint16_t v =
        static_cast<uint16_t>(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3));
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
  }
}

}  // namespace

// Five 3-byte pixels take 15 bytes, padded to a pitch of 16 and so 48 bytes in all. Packing
// removes the padding: 15 * 3 = 45, and the row pointers must follow, with rows 0 and 2 now 30
// bytes apart.
TEST(LuSurface, RowAlignmentAndPacking) {
  LuSurface s;
  ASSERT_NE(s.Create(5, 3, 3, 0, true), nullptr);
  EXPECT_EQ(s.pitch, 16);
  EXPECT_EQ(s.size, 48);
  EXPECT_EQ(s.rotation, 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) Put(s, x, y, RGB(x * 10, y * 10, 7));
  EXPECT_EQ(s.PackRows(), 15);
  EXPECT_EQ(s.size, 45);
  EXPECT_EQ(s.rows[2] - s.rows[0], 30);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(At(s, x, y), RGB(x * 10, y * 10, 7));

  LuSurface even;
  BYTE* block = even.Create(8, 2, 3, 1, true);
  EXPECT_EQ(even.PackRows(), 24);
  EXPECT_EQ(even.data, block);
}

TEST(LuSurface, KeyColourAndPixelFormats) {
  auto s16 = Make(2, 2, 2);
  // COLORREF keeps red in its low byte, so 0x0000FF is pure red and becomes 0xF800.
  s16->SetKeyColor(0x0000FF);
  EXPECT_EQ(s16->keyColour565, 0xF800);
  // SetKeyColor returns the key it replaces. A value above 0xFFFFFF lies outside the 24-bit
  // colours and so stands for no key.
  EXPECT_EQ(s16->SetKeyColor(0xFFFFFFFF), 0x0000FFu);
  EXPECT_GT(s16->keyColour, 0xFFFFFFu);
  s16->SetKeyColorRGB(0, 0xFC, 0);
  EXPECT_EQ(s16->keyColour565, 0x07E0);

  auto s = Make(1, 1, 3);
  s->data[0] = 0x10;
  s->data[1] = 0x20;
  s->data[2] = 0x30;
  EXPECT_EQ(s->GetPixel(0, 0), RGB(0x30, 0x20, 0x10));

  // 565 expansion keeps the low bits zero.
  s16->PutPixelRGB(0, 0, 0xFF, 0xFF, 0xFF);
  EXPECT_EQ(At565(*s16, 0, 0), 0xFFFF);
  EXPECT_EQ(At(*s16, 0, 0), RGB(0xF8, 0xFC, 0xF8));
}

TEST(LuSurface, RotatedPixelAccess) {
  struct Case {
    int rotation;
    int x, y;      // logical
    int mx, my;    // memory, on a 4 x 3 surface
  } cases[] = {
      {1, 1, 2, 1, 2}, {90, 0, 0, 3, 0}, {90, 1, 2, 1, 1}, {-90, 0, 0, 0, 2}, {-90, 2, 1, 1, 0}, {180, 0, 0, 3, 2},
  };
  // On this 4 x 3 surface the cases fit these mappings of logical (x, y): (3 - y, x) for 90, (y, 2
  // - x) for -90 and (3 - x, 2 - y) for 180. For 90, (1, 2) lands at (1, 1).
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " (" << c.x << "," << c.y << ")");
    auto s = Make(4, 3, 3, 0, c.rotation);
    s->PutPixelRGB(c.x, c.y, 1, 2, 3);
    EXPECT_EQ(At(*s, c.mx, c.my), RGB(1, 2, 3));
    EXPECT_EQ(s->GetPixel(c.x, c.y), RGB(1, 2, 3));
  }
}

TEST(LuSurface, FlipVertical) {
  auto s = Make(2, 3, 3);
  for (int y = 0; y < 3; ++y) Put(*s, 0, y, RGB(y, 0, 0));
  s->FlipVertical();
  for (int y = 0; y < 3; ++y) EXPECT_EQ(At(*s, 0, y), RGB(2 - y, 0, 0));
}

TEST(LuSurface, RotatedBlt) {
  // Multiples of 8 survive the trip through a 16-bit source, so the same expected colours hold for
  // both depths.
  const COLORREF p0 = RGB(16, 0, 0), p1 = RGB(32, 0, 0);
  struct Case {
    int rotation;
    int l, t, r, b;
    int x0, y0, x1, y1;  // where P0 and P1 land
  } cases[] = {
      {1, 1, 1, 2, 1, 1, 1, 2, 1},
      {180, 0, 0, 1, 0, 1, 0, 0, 0},
      {90, 0, 0, 0, 1, 0, 0, 0, 1},
      {-90, 0, 0, 0, 1, 0, 1, 0, 0},
  };
  for (int depth : {3, 2}) {
    // The source is a 2 x 1 strip, so a quarter turn needs a destination 1 wide and 2 high. At 90
    // the strip runs downwards from P0, at -90 upwards.
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "rotation " << c.rotation << " depth " << depth);
      auto src = Make(2, 1, depth);
      Put(*src, 0, 0, p0);
      Put(*src, 1, 0, p1);
      auto dst = Make(3, 3, 3, RGB(0, 0, 99));
      EXPECT_EQ(LuSurface::Blt(dst.get(), c.l, c.t, c.r, c.b, src.get(), 0, 0, c.rotation), 1);
      EXPECT_EQ(At(*dst, c.x0, c.y0), p0);
      EXPECT_EQ(At(*dst, c.x1, c.y1), p1);
    }
  }
  // An unknown rotation draws nothing.
  auto src = Make(2, 1, 3, p0);
  auto dst = Make(3, 3, 3, 0);
  LuSurface::Blt(dst.get(), 0, 0, 1, 0, src.get(), 0, 0, 45);
  EXPECT_EQ(At(*dst, 0, 0), 0u);
}

TEST(LuSurface, BltCutsAtTheSourceEdge) {
  auto src = Make(3, 2, 3, RGB(5, 5, 5));
  auto dst = Make(6, 4, 3, 0);
  // Starting at (1, 1), the 3 x 2 source has just 2 x 1 pixels left, so the 6 x 4 request is cut
  // to that and the rest of the destination keeps its 0.
  LuSurface::Blt(dst.get(), 0, 0, 5, 3, src.get(), 1, 1, 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(At(*dst, x, y), (x < 2 && y < 1) ? RGB(5, 5, 5) : 0u) << x << "," << y;
  // A source origin outside the source copies nothing.
  auto dst2 = Make(2, 2, 3, 0);
  LuSurface::Blt(dst2.get(), 0, 0, 1, 1, src.get(), -1, 0, 1);
  LuSurface::Blt(dst2.get(), 0, 0, 1, 1, src.get(), 3, 0, 1);
  EXPECT_EQ(At(*dst2, 0, 0), 0u);
}

TEST(LuSurface, DepthConversionInCopies) {
  auto src24 = Make(1, 1, 3, RGB(0xFF, 0x87, 0x0F));
  auto dst16 = Make(1, 1, 2);
  LuSurface::Blt(dst16.get(), 0, 0, 0, 0, src24.get(), 0, 0, 1);
  // 0xFF, 0x87 and 0x0F lose 3, 2 and 3 bits, which leaves 31, 33 and 1. Going back shifts zeros
  // in, so 0x87 returns as 0x84 and 0x0F as 0x08.
  EXPECT_EQ(At565(*dst16, 0, 0), (0x1F << 11) | (0x21 << 5) | 0x01);
  auto dst24 = Make(1, 1, 3);
  LuSurface::Blt(dst24.get(), 0, 0, 0, 0, dst16.get(), 0, 0, 1);
  EXPECT_EQ(At(*dst24, 0, 0), RGB(0xF8, 0x84, 0x08));
}

TEST(LuSurface, KeyedCopies) {
  // Both colours already have 565 precision, so the key still matches once it is stored in a
  // 16-bit source, and the ink comes through unchanged for each pair of depths.
  const COLORREF key = RGB(0xF8, 0xFC, 0xF8), ink = RGB(0x40, 0x80, 0xC0);
  for (int sd : {3, 2}) {
    for (int dd : {3, 2}) {
      SCOPED_TRACE(testing::Message() << "src " << sd << " dst " << dd);
      auto src = Make(2, 1, sd, key);
      Put(*src, 1, 0, ink);
      src->SetKeyColor(key);
      auto dst = Make(2, 1, dd, RGB(0, 0, 0));
      EXPECT_EQ(LuSurface::BltKeyed(dst.get(), 0, 0, 1, 0, src.get(), 0, 0, 1), 1);
      EXPECT_EQ(At(*dst, 0, 0), 0u);
      EXPECT_EQ(At(*dst, 1, 0), At(*src, 1, 0) & (dd == 2 ? 0xF8FCF8u : 0xFFFFFFu));
      // No key: nothing is drawn and 0 is returned.
      src->SetKeyColor(0xFF000000);
      auto untouched = Make(2, 1, dd, 0);
      EXPECT_EQ(LuSurface::BltKeyed(untouched.get(), 0, 0, 1, 0, src.get(), 0, 0, 1), 0);
      EXPECT_EQ(At(*untouched, 1, 0), 0u);
    }
  }
}

TEST(LuSurface, BlendLevels) {
  struct Case {
    int alpha;
    int dst, src;
    int alphaResult;  // BltAlpha, scale 128
    int ropResult;    // BltRop, scale 100
  } cases[] = {
      {50, 0, 255, 127, 127}, {100, 0, 255, 255, 255}, {0, 200, 255, 200, 200},
      {25, 100, 200, 125, 125}, {75, 40, 0, 10, 10},
  };
  // The two methods scale alpha differently. Alpha 25 is 32 of 128: (200 * 32 + 100 * 96) / 128 =
  // 125, and (200 * 25 + 100 * 75) / 100 gives the same. At alpha 50, 127.5 is cut to 127, not
  // rounded up.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " d " << c.dst << " s " << c.src);
    auto src = Make(1, 1, 3, RGB(c.src, c.src, c.src));
    src->alpha = c.alpha;
    auto dst = Make(1, 1, 3, RGB(c.dst, c.dst, c.dst));
    LuSurface::BltAlpha(dst.get(), 0, 0, 0, 0, src.get(), 0, 0, LUROP_BLEND, 1);
    EXPECT_EQ(GetRValue(At(*dst, 0, 0)), c.alphaResult);
    src->SetKeyColor(RGB(1, 2, 3));
    auto dst2 = Make(1, 1, 3, RGB(c.dst, c.dst, c.dst));
    LuSurface::BltRop(dst2.get(), 0, 0, 0, 0, src.get(), LUROP_BLEND, 0, 0, 0, 0, 0);
    EXPECT_EQ(GetRValue(At(*dst2, 0, 0)), c.ropResult);
  }
  // Key-coloured source pixels leave the destination unchanged in BltRop.
  auto src = Make(1, 1, 3, RGB(9, 9, 9));
  src->SetKeyColor(RGB(9, 9, 9));
  auto dst = Make(1, 1, 3, RGB(50, 50, 50));
  LuSurface::BltRop(dst.get(), 0, 0, 0, 0, src.get(), LUROP_BLEND, 0, 0, 0, 0, 0);
  EXPECT_EQ(At(*dst, 0, 0), RGB(50, 50, 50));
}

TEST(LuSurface, BlendOnSixteenBitSides) {
  // 24-bit source onto a 16-bit destination: the source enters truncated to 565 precision.
  auto src = Make(1, 1, 3, RGB(0xFF, 0xFF, 0xFF));
  src->alpha = 50;
  auto dst = Make(1, 1, 2, 0);
  LuSurface::BltAlpha(dst.get(), 0, 0, 0, 0, src.get(), 0, 0, LUROP_BLEND, 1);
  // (0xF8 * 64) / 128 = 0x7C -> 5 bits 0x0F; green (0xFC * 64) / 128 = 0x7E -> 6 bits 0x1F.
  EXPECT_EQ(At565(*dst, 0, 0), (0x0F << 11) | (0x1F << 5) | 0x0F);
  // 16-bit source onto a 24-bit destination: destination bytes cut to their top five bits.
  auto src16 = Make(1, 1, 2, 0);
  // Alpha 0 leaves just the destination's share, which makes the cut visible: green too ends as
  // 0xF8, although 16-bit green holds six bits.
  src16->alpha = 0;
  auto dst24 = Make(1, 1, 3, RGB(0xFF, 0xFF, 0xFF));
  LuSurface::BltAlpha(dst24.get(), 0, 0, 0, 0, src16.get(), 0, 0, LUROP_BLEND, 1);
  EXPECT_EQ(At(*dst24, 0, 0), RGB(0xF8, 0xF8, 0xF8));
}

TEST(LuSurface, RasterOperations) {
  struct Case {
    int op;
    int d, s;
    int expected;
  } cases[] = {
      {LUROP_COPY, 0x0F, 0x33, 0x33}, {LUROP_NOT, 0x0F, 0x33, 0xCC}, {LUROP_AND, 0x0F, 0x33, 0x03},
      {LUROP_OR, 0x0F, 0x33, 0x3F},   {LUROP_ANDNOT, 0x0F, 0x33, 0x30}, {LUROP_XOR, 0x0F, 0x33, 0x3C},
      {12345, 0x0F, 0x33, 0x0F},
  };
  // NOT inverts the source, not the destination: 0x33 becomes 0xCC. ANDNOT inverts the destination
  // first: 0xF0 & 0x33 = 0x30. An unknown code such as 12345 leaves the destination alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op);
    auto src = Make(1, 1, 3, RGB(c.s, c.s, c.s));
    auto dst = Make(1, 1, 3, RGB(c.d, c.d, c.d));
    LuSurface::BltAlpha(dst.get(), 0, 0, 0, 0, src.get(), 0, 0, c.op, 1);
    EXPECT_EQ(At(*dst, 0, 0), RGB(c.expected, c.expected, c.expected));
  }
  // BltRop: code 0 leaves the destination, ADD clamps per channel.
  auto src = Make(1, 1, 3, RGB(250, 10, 100));
  src->SetKeyColor(RGB(1, 1, 1));
  auto dst = Make(1, 1, 3, RGB(7, 7, 7));
  LuSurface::BltRop(dst.get(), 0, 0, 0, 0, src.get(), LUROP_COPY, 0, 0, 0, 0, 0);
  EXPECT_EQ(At(*dst, 0, 0), RGB(7, 7, 7));
  // ADD puts source plus shift in place of the destination, whose 7 does not enter: 250 + 10 is
  // clamped to 255, 10 - 20 to 0, and 100 + 5 stays 105.
  LuSurface::BltRop(dst.get(), 0, 0, 0, 0, src.get(), LUROP_ADD, 0, 0, 10, -20, 5);
  EXPECT_EQ(At(*dst, 0, 0), RGB(255, 0, 105));
}

TEST(LuSurface, FillsAndColourShift) {
  auto s = Make(4, 4, 3, RGB(100, 100, 100));
  LuSurface::FillRect(s.get(), 1, 1, 2, 2, 200, 0, 50, 100);
  EXPECT_EQ(At(*s, 1, 1), RGB(200, 0, 50));
  EXPECT_EQ(At(*s, 0, 0), RGB(100, 100, 100));
  LuSurface::FillRect(s.get(), 0, 0, 3, 3, 0, 0, 0, 0);
  EXPECT_EQ(At(*s, 1, 1), RGB(200, 0, 50));
  // Level 100 replaced the pixel and 0 left it; 50 mixes halves, so red is (0 * 50 + 100 * 50) /
  // 100 = 50 and green 150.
  LuSurface::FillRect(s.get(), 0, 0, 0, 0, 0, 200, 0, 50);
  EXPECT_EQ(At(*s, 0, 0), RGB(50, 150, 50));

  auto c = Make(1, 1, 3, RGB(230, 20, 100));
  LuSurface::AddColorRect(c.get(), 0, 0, 0, 0, 40, -40, 0);
  EXPECT_EQ(At(*c, 0, 0), RGB(255, 0, 100));

  // A fill on a turned surface lands where the logical rectangle is.
  auto r = Make(3, 2, 3, 0, 90);  // logical 2 x 3
  LuSurface::FillSolid(r.get(), 0, 0, 0, 0, 9, 9, 9);
  // A turn of 90 puts logical row 0 in the last memory column, so logical (0, 0) is memory (2, 0).
  EXPECT_EQ(At(*r, 2, 0), RGB(9, 9, 9));

  auto framed = Make(4, 4, 3, 0);
  LuSurface::FillFramedRect(framed.get(), 0, 0, 3, 3, RGB(1, 1, 1), RGB(2, 2, 2));
  EXPECT_EQ(At(*framed, 0, 0), RGB(1, 1, 1));
  EXPECT_EQ(At(*framed, 3, 2), RGB(1, 1, 1));
  EXPECT_EQ(At(*framed, 1, 2), RGB(2, 2, 2));
}

TEST(LuSurface, HairlineDirections) {
  struct Case {
    int x0, x1;
    int first, last;  // covered columns
  } cases[] = {{0, 10, 0, 10}, {10, 0, 2, 10}, {3, 3, 3, 3}};
  // From 10 to 0 dx is -9, so ten points are plotted: 10 twice, then down to 2. From 3 to 3 both
  // points fall on the same pixel. All twelve columns are checked, so a point beyond the expected
  // range would show too.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << " -> " << c.x1);
    auto s = Make(12, 8, 3, 0);
    LuSurface::DrawHairline(s.get(), c.x0, 5, c.x1, 5, 255, 255, 255);
    for (int x = 0; x < 12; ++x) EXPECT_EQ(At(*s, x, 5) != 0, x >= c.first && x <= c.last) << "x " << x;
  }
}

TEST(LuSurface, FrameAtTheBottomEdgeStaysInside) {
  // A one-pixel-high frame colours the pixels below its ends; on the last row those fall outside
  // the surface and are dropped.
  auto s = Make(5, 4, 3, 0);
  // With top and bottom both 2, the side lines go from row 3 to row 1, and both points of each
  // fall on row 3. Thus (1, 3) is coloured while (2, 3), between the ends, is not.
  LuSurface::DrawFrame(s.get(), 1, 2, 3, 2, 255, 0, 0);
  EXPECT_EQ(At(*s, 1, 3), RGB(255, 0, 0));
  EXPECT_EQ(At(*s, 2, 3), 0u);
  LuSurface::DrawFrame(s.get(), 0, 3, 4, 3, 0, 255, 0);
  EXPECT_EQ(At(*s, 0, 3), RGB(0, 255, 0));
}

TEST(LuSurface, ThickLineClippedToSurface) {
  auto s = Make(6, 6, 3, 0);
  // The points are x = 3, 3, 4 and 5, each the top-left corner of a 3 x 3 square. The last square
  // would reach column 7 but is cut at column 5; rows 0 to 2 are covered, so (5, 2) is lit.
  LuSurface::DrawThickLine(s.get(), 3, 3, 0, 5, 0, 1, 2, 3);
  EXPECT_EQ(At(*s, 5, 2), RGB(1, 2, 3));
  EXPECT_EQ(At(*s, 0, 0), 0u);
}

TEST(LuSurface, EllipseIsSymmetricAndInside) {
  // Sizes 7 and 15 fit their box exactly. Size 8 has radius 4 about (4, 4), so its outline reaches
  // row and column 8, which lie outside and are dropped.
  for (int size : {7, 8, 15}) {
    SCOPED_TRACE(size);
    auto s = Make(size, size, 3, 0);
    LuSurface::DrawEllipse(s.get(), 0, 0, size - 1, size - 1, 255, 255, 255);
    int lit = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (At(*s, x, y)) ++lit;
    EXPECT_GT(lit, size);
    const int rx = size / 2;
    EXPECT_NE(At(*s, rx, 0), 0u);          // top of the outline
    EXPECT_EQ(At(*s, rx, rx), 0u);         // hollow centre
  }
}

TEST(LuSurface, StretchFixedPoint) {
  // 4 -> 8 columns doubles each source column (dw = 7, step = 4 * 1024 / 7).
  auto src = Make(4, 1, 3, 0);
  for (int x = 0; x < 4; ++x) Put(*src, x, 0, RGB(x + 1, 0, 0));
  auto dst = Make(8, 2, 3, RGB(0, 0, 99));
  // The step is 4096 / 7 = 585 in 1024ths: column 1 maps to 585 / 1024, still source column 0, and
  // column 7 to 4095 / 1024, still source column 3.
  LuSurface::StretchBlt(dst.get(), 0, 0, 7, 1, src.get(), 0, 0, 3, 0);
  const int expected[8] = {1, 1, 2, 2, 3, 3, 4, 4};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(GetRValue(At(*dst, x, 0)), expected[x]) << x;

  // 40 source columns to 41 destination columns: step 1024, the last column stays unchanged.
  auto wide = Make(40, 1, 3, RGB(1, 1, 1));
  auto out = Make(41, 2, 3, RGB(0, 0, 99));
  LuSurface::StretchBlt(out.get(), 0, 0, 40, 1, wide.get(), 0, 0, 39, 0);
  EXPECT_EQ(At(*out, 39, 0), RGB(1, 1, 1));
  // Column 40 maps to source column 40, one past the last, so it keeps the destination's colour.
  EXPECT_EQ(At(*out, 40, 0), RGB(0, 0, 99));

  // Zero-width destination draws nothing; boxes beyond the surfaces are clamped.
  auto none = Make(4, 4, 3, 0);
  LuSurface::StretchBlt(none.get(), 1, 0, 1, 3, src.get(), 0, 0, 3, 0);
  EXPECT_EQ(At(*none, 1, 0), 0u);
  LuSurface::StretchBlt(none.get(), -10, -10, 20, 20, src.get(), -5, 0, 50, 50);
  EXPECT_NE(At(*none, 0, 0), 0u);
}

TEST(LuSurface, StretchFloatingPoint) {
  struct Case {
    int srcW, dstW;
    std::vector<int> columns;  // source column of each destination column
  } cases[] = {
      {2, 4, {0, 0, 1, 1}},
      {4, 2, {0, 2}},
      {3, 3, {0, 1, 2}},
      {4, 3, {0, 1, 3}},
  };
  // Shrinking from 4 to 3 columns leaves out source column 2, so the last one still appears, while
  // 4 to 2 ends on column 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.srcW << " -> " << c.dstW);
    auto src = Make(c.srcW, 1, 2, 0);
    for (int x = 0; x < c.srcW; ++x) Put(*src, x, 0, RGB(8 * (x + 1), 0, 0));
    auto dst = Make(c.dstW + 1, 1, 3, RGB(0, 0, 99));
    LuSurface::StretchBlt(dst.get(), 0, 0, c.dstW - 1, 0, src.get(), 0, 0, c.srcW - 1, 0);
    for (int x = 0; x < c.dstW; ++x) EXPECT_EQ(GetRValue(At(*dst, x, 0)), 8 * (c.columns[x] + 1)) << x;
    EXPECT_EQ(At(*dst, c.dstW, 0), RGB(0, 0, 99));  // nothing written past the rectangle
  }
  // An exact half goes up, whereas rounding to even would turn 2.5 into 2.
  EXPECT_EQ(LuRoundHalfUp(2.5), 3);
  EXPECT_EQ(LuRoundHalfUp(2.4), 2);
  EXPECT_EQ(LuRoundHalfUp(2.6), 3);
}

TEST(LuSurface, ScreenSurfacesHoldTheAddressOnlyDuringACall) {
  bg::display::Configure(240, 320);
  LuSurface screen(nullptr, LUMEM_SCREEN, 240, 320, 2, 1);
  auto src = Make(2, 2, 3, RGB(0xF8, 0, 0));
  // ReleaseScreen calls GXEndDraw whether the address came from the raw frame buffer or from
  // GXBeginDraw, so the count must grow after a successful copy in either case.
  const uint64_t endDraws = bg::display::GetEndDrawCount();
  EXPECT_EQ(LuSurface::Blt(&screen, 10, 20, 11, 21, src.get(), 0, 0, 1), 1);
  EXPECT_EQ(screen.data, nullptr);
  EXPECT_EQ(bg::display::GetPixels()[20 * 240 + 10], 0xF800);
  EXPECT_GT(bg::display::GetEndDrawCount(), endDraws);
  // Without the raw frame buffer and with GAPI closed there is no address: nothing is drawn.
  bg::display::SetRawFrameBufferAvailable(false);
  // The earlier release cleared the cached address, so AcquireScreen has to ask again and finds
  // the raw buffer gone; an address kept from the copy would have let this fill draw.
  EXPECT_EQ(LuSurface::FillRect(&screen, 0, 0, 1, 1, 255, 255, 255, 100), 0);
  EXPECT_EQ(LuSurface::Blt(&screen, 0, 0, 1, 1, src.get(), 0, 0, 1), 0);
  bg::display::SetRawFrameBufferAvailable(true);
  EXPECT_EQ(bg::display::GetPixels()[0], 0);
}
