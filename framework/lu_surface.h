// LuSurface: a buffer of RGB565 or 24-bit pixels with key colour, blend level and rotation, and its kernels.
#pragma once

#include "platform/win32.h"

#include <cstdint>

// Memory kinds of a surface.
constexpr int32_t LUMEM_SCREEN = 1;  // the screen frame buffer, fetched for each kernel call
constexpr int32_t LUMEM_HEAP = 2;    // C heap memory, owned or borrowed

// Raster operations of BltAlpha and BltRop.
constexpr int LUROP_COPY = 0;
constexpr int LUROP_NOT = 256;
constexpr int LUROP_AND = 1024;
constexpr int LUROP_OR = 1280;
constexpr int LUROP_ANDNOT = 1536;
constexpr int LUROP_BLEND = 1792;
constexpr int LUROP_XOR = 2048;
constexpr int LUROP_ADD = 2304;

// Key value that means "no key colour" (any value above 0xFFFFFF means the same).
constexpr uint32_t LU_NO_KEY = 0xFF000000u;

// Colours and opacities of GDI text drawn into a surface.
struct LuTextColours {
  uint32_t textColour;        // COLORREF
  uint32_t backgroundColour;  // COLORREF, 0xFF000000 = none
  uint32_t textOpacity;       // 0-100
  uint32_t backgroundOpacity;  // 0-100
};

// One GDI text drawing request, as the painter builds it.
struct LuTextItem {
  int32_t left, top, right, bottom;  // inclusive pixel rectangle
  uint32_t textColour;
  uint32_t backgroundColour;
  uint32_t textOpacity;
  uint32_t backgroundOpacity;
  HFONT font;     // may be null: the device context's default font
  UINT format;    // DrawTextW flags
  const WCHAR* text;  // NUL-terminated
};

// Rounds half up as the floating-point stretch needs it: ceil(v) - 1 when ceil(v) - v > 0.5, else ceil(v).
int LuRoundHalfUp(double v);

// Pixel surface. Fields are public: the kernels, the display painter and the scaling copies
// read them directly. A heap surface frees its data (C heap) at destruction, whoever allocated it:
// the owner of borrowed memory detaches it first with SetBits(nullptr). Pixel operations take logical coordinates (mapped by `rotation`); blit and
// stretch operations take destination rectangles in memory coordinates. No pixel operation checks
// coordinates: the painter clips first. Used on the user-interface thread only.
class LuSurface {
 public:
  // Describes a buffer without allocating (pitch = width * bytesPerPixel); `data` stays the caller's.
  LuSurface(BYTE* data, int32_t memoryKind, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t rotation);
  // An empty heap surface (Clear).
  LuSurface();
  ~LuSurface();
  LuSurface(const LuSurface&) = delete;
  LuSurface& operator=(const LuSurface&) = delete;

  // Resets every field to the empty state (does not release anything).
  void Clear();
  // Describes the format and allocates size bytes (heap), or fetches the screen address for a
  // screen surface. alignRows rounds a 24-bit pitch up to a multiple of 4. Null on failure.
  BYTE* Create(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t rotation, bool alignRows);
  // Allocates the size already described (contents not cleared). Null on failure.
  BYTE* Allocate();
  // Replaces data without releasing the old pointer; returns the old one.
  BYTE* SetBits(BYTE* newData);
  // Re-describes the surface over newData as the constructor does; returns the old data.
  BYTE* Reinit(BYTE* newData, int32_t memoryKind, int32_t width, int32_t height, int32_t bytesPerPixel,
               int32_t rotation);
  // Drops 24-bit row padding into a new heap block; returns the pitch.
  int32_t PackRows();

  uint32_t SetKeyColorRGB(BYTE r, BYTE g, BYTE b);
  uint32_t SetKeyColor(COLORREF colour);
  int32_t SetAlpha(int32_t level);

  void PutPixelRGB(int x, int y, BYTE r, BYTE g, BYTE b);
  void PutPixelColor(int x, int y, COLORREF colour);
  void PutPixel565(int x, int y, uint16_t value);
  COLORREF GetPixel(int x, int y) const;

  void FlipVertical();
  void BuildRowTable();

  // Screen frame buffer address shared by every screen surface.
  static BYTE* AcquireScreen();
  static void ReleaseScreen();

  // Kernels. Rectangles are inclusive (l, t, r, b). Return 0 when nothing could be drawn for lack of
  // a screen address (or a key, for the keyed ones).
  static int Blt(LuSurface* dst, int l, int t, int r, int b, LuSurface* src, int sx, int sy, int rotation);
  static int BltKeyed(LuSurface* dst, int l, int t, int r, int b, LuSurface* src, int sx, int sy, int rotation);
  static int BltAlpha(LuSurface* dst, int l, int t, int r, int b, LuSurface* src, int sx, int sy, int op,
                      int rotation);
  static int BltRop(LuSurface* dst, int l, int t, int r, int b, LuSurface* src, int op, int sx, int sy,
                    int deltaRed, int deltaGreen, int deltaBlue);
  static int StretchBlt(LuSurface* dst, int l, int t, int r, int b, LuSurface* src, int sl, int st, int sr, int sb);
  static int FillRect(LuSurface* s, int l, int t, int r, int b, BYTE red, BYTE green, BYTE blue, int level);
  static int FillFramedRect(LuSurface* s, int l, int t, int r, int b, COLORREF frame, COLORREF fill);
  static int AddColorRect(LuSurface* s, int l, int t, int r, int b, int deltaRed, int deltaGreen, int deltaBlue);
  static int DrawFrame(LuSurface* s, int l, int t, int r, int b, BYTE red, BYTE green, BYTE blue);
  static int DrawThickLine(LuSurface* s, int width, int x0, int y0, int x1, int y1, BYTE red, BYTE green,
                           BYTE blue);
  static int DrawEllipse(LuSurface* s, int l, int t, int r, int b, BYTE red, BYTE green, BYTE blue);
  // GDI text into the rectangle (memory coordinates, inside the surface); returns DrawTextW's result.
  static int DrawText(LuSurface* s, int l, int t, int r, int b, const WCHAR* text, UINT format,
                      const LuTextColours& colours, HFONT font);
  static int DrawTextAt(LuSurface* s, const RECT& rect, const WCHAR* text, UINT format, const LuTextColours& colours,
                        HFONT font);
  static int DrawTextItem(LuSurface* s, const LuTextItem& item);

  // Internal steps, public for the display painter and tests.
  static void FillSolid(LuSurface* s, int l, int t, int r, int b, BYTE red, BYTE green, BYTE blue);
  static void DrawHairline(LuSurface* s, int x0, int y0, int x1, int y1, BYTE red, BYTE green, BYTE blue);
  // Maps a logical rectangle to memory coordinates by the surface's rotation.
  void RotateRect(int& l, int& t, int& r, int& b) const;

  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  BYTE* GetData() const { return data; }

  BYTE* data = nullptr;      // first byte of the top row
  BYTE** rows = nullptr;     // row i = data + i * pitch; owned
  int32_t width = 0;
  int32_t height = 0;
  int32_t size = 0;          // pitch * height bytes
  uint32_t keyColour = LU_NO_KEY;
  uint16_t keyColour565 = 0;
  int32_t alpha = 100;
  int32_t rotation = 1;
  int32_t bytesPerPixel = 3;
  int32_t pitch = 0;
  int32_t memoryKind = LUMEM_HEAP;

 private:
  // Maps a logical point to memory coordinates.
  void MapPoint(int& x, int& y) const;
};

namespace Lum {
using ::LuSurface;
using ::LuTextColours;
using ::LuTextItem;
}  // namespace Lum
