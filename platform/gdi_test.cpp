// Tests of the GDI stand-in: fonts, text extents, DrawTextW layout rules and DIB sections.
#include "platform/gdi.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds fonts, memory device contexts and small bitmaps, then checks the GDI calls by measuring
// text or by looking for dark pixels. MakeFont supplies the fonts; TextDc wraps a context for
// measuring, and Canvas wraps one whose pixels can be read back after DrawTextW. Expected sizes
// come from the font's own metrics or from wide bounds, so the tests don't depend on exact glyph
// shapes. Teardown order matters throughout: a font or bitmap can be deleted only once no device
// context has it selected.
HFONT MakeFont(const char16_t* face, int height, int weight = FW_NORMAL, int width = 0, bool italic = false) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  std::memcpy(lf.lfFaceName, face, (std::char_traits<char16_t>::length(face) + 1) * sizeof(char16_t));
  return CreateFontIndirectW(&lf);
}

// A memory DC with a font selected; cleans up after itself.
struct TextDc {
  explicit TextDc(HFONT f) : font(f) {
    dc = CreateCompatibleDC(nullptr);
    if (font) SelectObject(dc, font);
  }
  // The context goes first, because DeleteObject refuses a font that is still selected. The struct
  // owns the font it was given.
  ~TextDc() {
    DeleteDC(dc);
    if (font) DeleteObject(font);
  }
  // The extent limit of 0 has no effect on the result: no fit count is requested, and size covers
  // the whole string.
  int Width(const char16_t* text) {
    SIZE size{};
    GetTextExtentExPointW(dc, text, static_cast<int>(std::char_traits<char16_t>::length(text)), 0, nullptr, nullptr,
                          &size);
    return size.cx;
  }
  HDC dc;
  HFONT font;
};

// A 24-bit DIB of w x h selected into a DC, white.
struct Canvas {
  // The font stays the caller's, unlike in TextDc: several canvases may share it, and it must
  // outlive them all.
  Canvas(int w, int h, HFONT font) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    if (font) SelectObject(dc, font);
    // Rows are padded to 4 bytes, as in the DIB itself: a width of 5 needs 15 bytes and gets 16.
    pitch = (w * 3 + 3) & ~3;
    std::memset(bits, 255, static_cast<size_t>(pitch) * h);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0);
  }
  ~Canvas() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // Reads only the first byte of the pixel, which is enough for black text on white. The threshold
  // of 160 also counts anti-aliased edge pixels once they are dark enough.
  bool Dark(int x, int y) const { return bits[y * pitch + x * 3] < 160; }
  // Rows holding any dark pixel: first and last, or -1.
  std::pair<int, int> InkRows() const {
    int first = -1, last = -1;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (Dark(x, y)) {
          if (first < 0) first = y;
          last = y;
        }
    return {first, last};
  }
  // The outer loop runs over x, so first and last come out in column order; a blank canvas gives
  // -1 for both.
  std::pair<int, int> InkColumns() const {
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y)
        if (Dark(x, y)) {
          if (first < 0) first = x;
          last = x;
        }
    return {first, last};
  }
  int width, height, pitch;
  // Points into the bitmap's own pixels, so it is valid only until the destructor deletes the
  // bitmap.
  BYTE* bits = nullptr;
  HBITMAP bitmap;
  HDC dc;
};

}  // namespace

TEST(Gdi, FontsAndExtents) {
  TextDc regular(MakeFont(u"Arial", -12));
  TextDc bold(MakeFont(u"Arial", -12, FW_BOLD));
  TextDc large(MakeFont(u"Tahoma", -24));
  TextDc narrow(MakeFont(u"Arial", -12, FW_NORMAL, 3));
  TextDc wide(MakeFont(u"Arial", -12, FW_NORMAL, 12));
  TextDc mono(MakeFont(u"Courier New", -12));
  ASSERT_NE(regular.font, nullptr);
  const int w = regular.Width(u"Backgammon");
  EXPECT_GT(w, 40);
  EXPECT_LT(w, 90);
  EXPECT_GT(bold.Width(u"Backgammon"), w);
  // Twice the height should give about twice the width; asking for only one and a half times
  // leaves room for rounding.
  EXPECT_GT(large.Width(u"Backgammon"), w * 3 / 2);
  EXPECT_LT(narrow.Width(u"Backgammon"), w);
  EXPECT_GT(wide.Width(u"Backgammon"), w);
  EXPECT_EQ(mono.Width(u"iiii"), mono.Width(u"WWWW"));
  EXPECT_EQ(regular.Width(u""), 0);

  // Per-character extents and the fit count.
  SIZE size{};
  int fit = 0;
  int dx[3] = {};
  // The limit is exactly the width of "ab", so a fit of 2 shows that text ending right at the
  // limit still counts as fitting. The extents go on past the limit: dx[2] must equal the full
  // width.
  ASSERT_TRUE(GetTextExtentExPointW(regular.dc, u"abc", 3, regular.Width(u"ab"), &fit, dx, &size));
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(dx[2], size.cx);
  EXPECT_EQ(dx[1], regular.Width(u"ab"));
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(regular.dc, &tm));
  EXPECT_EQ(size.cy, tm.tmHeight);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);

  // Positive heights are cell heights.
  TextDc cell(MakeFont(u"Arial", 20));
  ASSERT_TRUE(GetTextMetricsW(cell.dc, &tm));
  EXPECT_NEAR(tm.tmHeight, 20, 1);
}

TEST(Gdi, CalcRectAndWordBreak) {
  TextDc text(MakeFont(u"Arial", -12));
  TEXTMETRICW tm{};
  GetTextMetricsW(text.dc, &tm);
  const int line = tm.tmHeight;
  const int wordWidth = text.Width(u"word");
  // Each width is derived from the measured word. At wordWidth + 2 a second word can't fit, so
  // three words take three lines; at wordWidth * 3 two words and a space fit, but the third word
  // is pushed out by the two spaces.
  struct Case {
    const char* name;
    const char16_t* text;
    UINT format;
    int width;
    int lines;
  } cases[] = {
      {"one line", u"word word", 0, 1000, 1},
      {"line feeds break", u"word\nword\r\nword", 0, 1000, 3},
      {"single line ignores line feeds", u"word\nword", DT_SINGLELINE, 1000, 1},
      {"no word break: one long line", u"word word word", 0, wordWidth + 2, 1},
      {"word break wraps between words", u"word word word", DT_WORDBREAK, wordWidth + 2, 3},
      {"word break keeps words that fit", u"word word word", DT_WORDBREAK, wordWidth * 3, 2},
      {"single line does not wrap", u"word word", DT_WORDBREAK | DT_SINGLELINE, wordWidth + 2, 1},
      {"a long word is broken", u"wordwordword", DT_WORDBREAK, wordWidth + 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rectangle starts with no height, so the bottom edge checked below can come only from
    // DT_CALCRECT.
    RECT r{0, 0, c.width, 0};
    const int height = DrawTextW(text.dc, c.text, -1, &r, c.format | DT_CALCRECT);
    EXPECT_EQ(height, c.lines * line);
    EXPECT_EQ(r.bottom, c.lines * line);
    // Only wrapped text is bound to the given width; an unwrapped line may widen the rectangle
    // beyond it.
    if ((c.format & DT_WORDBREAK) && !(c.format & DT_SINGLELINE)) {
      EXPECT_LE(r.right, c.width);
    }
  }
}

TEST(Gdi, AlignmentAndVerticalCentringOnlyWithSingleLine) {
  HFONT font = MakeFont(u"Arial", -14);
  struct Case {
    const char* name;
    UINT format;
    bool centredVertically;
    bool atBottom;
    int horizontal;  // 0 left, 1 centre, 2 right
  } cases[] = {
      {"top left", 0, false, false, 0},
      {"centre", DT_CENTER, false, false, 1},
      {"right", DT_RIGHT, false, false, 2},
      {"vcenter without single line stays on top", DT_VCENTER | DT_CENTER, false, false, 1},
      {"vcenter with single line", DT_VCENTER | DT_SINGLELINE, true, false, 0},
      {"bottom without single line stays on top", DT_BOTTOM, false, false, 0},
      {"bottom with single line", DT_BOTTOM | DT_SINGLELINE | DT_RIGHT, false, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh white canvas for each case, so ink from an earlier case can't affect the bounds. It
    // is destroyed at the end of the pass, which leaves the font deletable after the loop.
    Canvas canvas(200, 60, font);
    RECT r{0, 0, 200, 60};
    const int result = DrawTextW(canvas.dc, u"Hix", -1, &r, c.format);
    const auto [top, bottom] = canvas.InkRows();
    const auto [left, right] = canvas.InkColumns();
    // A top of -1 means nothing was drawn, and the position checks would then be meaningless.
    ASSERT_GE(top, 0);
    if (c.centredVertically) {
      // The middle of the 60-pixel rectangle is 30. The tolerance allows for ink that doesn't sit
      // in the exact middle of its line.
      EXPECT_NEAR((top + bottom) / 2, 30, 5);
    } else if (c.atBottom) {
      EXPECT_GT(bottom, 50);
      EXPECT_EQ(result, 60);  // offset from the top to the bottom of the text
    } else {
      EXPECT_LT(top, 8);
    }
    if (c.horizontal == 0) {
      EXPECT_LT(left, 4);
    }
    if (c.horizontal == 1) {
      EXPECT_NEAR((left + right) / 2, 100, 4);
    }
    if (c.horizontal == 2) {
      EXPECT_GT(right, 194);
    }
  }
  DeleteObject(font);
}

TEST(Gdi, PrefixAndClipping) {
  HFONT font = MakeFont(u"Arial", -14);
  // Same face and height as the drawing font, but a separate handle, because TextDc deletes its
  // own.
  TextDc measure(MakeFont(u"Arial", -14));
  {
    // "&&" shows one ampersand, "&x" shows x: with DT_NOPREFIX the ampersands stay.
    RECT a{0, 0, 1000, 0}, b{0, 0, 1000, 0};
    DrawTextW(measure.dc, u"A&&B&C", -1, &a, DT_CALCRECT | DT_SINGLELINE);
    DrawTextW(measure.dc, u"A&&B&C", -1, &b, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(a.right, measure.Width(u"A&BC"));
    EXPECT_EQ(b.right, measure.Width(u"A&&B&C"));
  }
  {
    // Text is clipped to the rectangle unless DT_NOCLIP.
    Canvas clipped(100, 40, font);
    RECT r{10, 10, 30, 30};
    DrawTextW(clipped.dc, u"WWWWWWWW", -1, &r, DT_SINGLELINE);
    EXPECT_GE(clipped.InkColumns().first, 10);
    // The right edge is exclusive: with right at 30, column 29 is the last that may hold ink.
    EXPECT_LT(clipped.InkColumns().second, 30);
    Canvas free(100, 40, font);
    DrawTextW(free.dc, u"WWWWWWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(free.InkColumns().second, 40);
  }
  {
    // Opaque background mode fills behind the text with the background colour.
    Canvas opaque(60, 30, font);
    SetBkMode(opaque.dc, OPAQUE);
    SetBkColor(opaque.dc, RGB(0, 0, 0));
    RECT r{0, 0, 60, 30};
    DrawTextW(opaque.dc, u"ii", -1, &r, 0);
    // The first point lies behind the text and the second beyond and below it, so only the text's
    // own area is filled, not the whole rectangle.
    EXPECT_TRUE(opaque.Dark(1, 1));
    EXPECT_FALSE(opaque.Dark(55, 25));
  }
  DeleteObject(font);
}

TEST(Gdi, ObjectsAndBitmaps) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 5;
  info.bmiHeader.biHeight = 3;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_NE(bits, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  // The previous object is kept so that selecting it again releases the bitmap, which is what lets
  // the second DeleteObject succeed.
  HGDIOBJ previous = SelectObject(dc, bitmap);
  EXPECT_FALSE(DeleteObject(bitmap));  // still selected
  SelectObject(dc, previous);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(bitmap));  // already gone
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_FALSE(DeleteObject(GetStockObject(SYSTEM_FONT)));

  info.bmiHeader.biBitCount = 8;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  // bits still held the address from the first bitmap, so null here proves that the failing call
  // cleared it.
  EXPECT_EQ(bits, nullptr);
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biWidth = 100000;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}
