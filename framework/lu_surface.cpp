// LuSurface: memory, key colour, rotation-aware pixel access and row operations.
#include "framework/lu_surface.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// A fraction of exactly one half goes up: 2.5 gives 3, 2.4 gives 2, and -2.5 gives -2.
int LuRoundHalfUp(double v) {
  const double c = std::ceil(v);
  return static_cast<int>(c - v > 0.5 ? c - 1 : c);
}

// Keeps the top 5, 6 and 5 bits of the channels and drops the rest. (255, 128, 8) becomes 31, 32
// and 1, packed as 0xFC01.
static uint16_t To565(BYTE r, BYTE g, BYTE b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

LuSurface::LuSurface() { Clear(); }

// Reinit deletes the row table and reads the old data pointer, so it depends on the null member
// initialisers in the class.
LuSurface::LuSurface(BYTE* newData, int32_t kind, int32_t w, int32_t h, int32_t bpp, int32_t rot) {
  Reinit(newData, kind, w, h, bpp, rot);
}

LuSurface::~LuSurface() {
  if (data) {
    // The screen address does not come from the C heap, so it is handed back instead of freed.
    if (memoryKind == LUMEM_SCREEN)
      ReleaseScreen();
    else
      std::free(data);
  }
  delete[] rows;
}

void LuSurface::Clear() {
  data = nullptr;
  rows = nullptr;
  width = height = size = 0;
  keyColour = LU_NO_KEY;
  keyColour565 = 0;
  alpha = 100;
  rotation = 1;
  bytesPerPixel = 0;
  pitch = 0;
  memoryKind = LUMEM_HEAP;
}

// The old pointer is handed back unfreed, and its owner must deal with it. Key colour and blend
// level return to their defaults, so set them after this call.
BYTE* LuSurface::Reinit(BYTE* newData, int32_t kind, int32_t w, int32_t h, int32_t bpp, int32_t rot) {
  BYTE* old = data;
  delete[] rows;
  rows = nullptr;
  data = newData;
  memoryKind = kind;
  width = w;
  height = h;
  bytesPerPixel = bpp;
  pitch = w * bpp;
  size = pitch * h;
  keyColour = LU_NO_KEY;
  keyColour565 = 0;
  alpha = 100;
  // Zero is stored as 1, unrotated, because the copy kernels read a rotation argument of 0 as "use
  // the destination's own".
  rotation = rot == 0 ? 1 : rot;
  if (data) BuildRowTable();
  return old;
}

// memoryKind must already say whether this is a screen surface. Key colour and blend level are
// kept, unlike in Reinit.
BYTE* LuSurface::Create(int32_t w, int32_t h, int32_t bpp, int32_t rot, bool alignRows) {
  width = w;
  height = h;
  bytesPerPixel = bpp;
  pitch = w * bpp;
  // A width of 5 gives 15 bytes, rounded up to 16.
  if (alignRows && bpp == 3) pitch = (pitch + 3) & ~3;
  size = pitch * h;
  rotation = rot == 0 ? 1 : rot;
  if (memoryKind != LUMEM_SCREEN) {
    memoryKind = LUMEM_HEAP;
    return Allocate();
  }
  if (!data) data = AcquireScreen();
  delete[] rows;
  rows = nullptr;
  if (data) BuildRowTable();
  return data;
}

BYTE* LuSurface::Allocate() {
  if (memoryKind == LUMEM_SCREEN) {
    data = AcquireScreen();
  } else {
    memoryKind = LUMEM_HEAP;
    // The checks keep a negative size from turning into a huge unsigned request.
    data = (size > 0 && width > 0 && height > 0) ? static_cast<BYTE*>(std::malloc(static_cast<size_t>(size)))
                                                 : nullptr;
  }
  delete[] rows;
  rows = nullptr;
  if (data) BuildRowTable();
  return data;
}

// Dimensions and pitch stay as they are, so the new buffer must have the same layout. Passing null
// also drops the row table and leaves the destructor nothing to free.
BYTE* LuSurface::SetBits(BYTE* newData) {
  BYTE* old = data;
  data = newData;
  delete[] rows;
  rows = nullptr;
  if (data) BuildRowTable();
  return old;
}

int32_t LuSurface::PackRows() {
  // A width divisible by 4 already gives a row length divisible by 4, so it has no padding to
  // drop.
  if (bytesPerPixel != 3 || width % 4 == 0 || !data) return pitch;
  const int32_t packed = width * 3;
  if (pitch == packed) return pitch;
  BYTE* block = static_cast<BYTE*>(std::malloc(static_cast<size_t>(packed) * height + 1));
  // On failure the padded buffer and its pitch remain in use, so callers should take the pitch
  // from the return value.
  if (!block) return pitch;
  for (int32_t y = 0; y < height; ++y) std::memcpy(block + y * packed, data + y * pitch, packed);
  std::free(data);
  data = block;
  pitch = packed;
  size = pitch * height;
  delete[] rows;
  rows = nullptr;
  BuildRowTable();
  return pitch;
}

// The table holds absolute addresses and has to be rebuilt whenever data, pitch or height changes.
void LuSurface::BuildRowTable() {
  delete[] rows;
  rows = nullptr;
  if (!data || height <= 0) return;
  rows = new BYTE*[height];
  for (int32_t i = 0; i < height; ++i) rows[i] = data + static_cast<ptrdiff_t>(i) * pitch;
}

uint32_t LuSurface::SetKeyColorRGB(BYTE r, BYTE g, BYTE b) {
  return SetKeyColor(RGB(r, g, b));
}

uint32_t LuSurface::SetKeyColor(COLORREF colour) {
  const uint32_t old = keyColour;
  keyColour = colour > 0xFFFFFFu ? LU_NO_KEY : colour;
  // The 565 form is computed here from the current depth, so the surface must be described as
  // 16-bit before its key is set.
  if (bytesPerPixel == 2 && keyColour <= 0xFFFFFFu)
    keyColour565 = To565(GetRValue(keyColour), GetGValue(keyColour), GetBValue(keyColour));
  return old;
}

int32_t LuSurface::SetAlpha(int32_t level) {
  const int32_t old = alpha;
  // Stored as given; the blending kernels clamp it to 0-100 when they use it.
  alpha = level;
  return old;
}

void LuSurface::MapPoint(int& x, int& y) const {
  // Both inputs are saved first because x is overwritten before y is worked out. On a surface 240
  // wide with rotation 90, logical (10, 20) lands at (219, 10).
  const int lx = x, ly = y;
  switch (rotation) {
    case 90:
      x = width - 1 - ly;
      y = lx;
      break;
    case -90:
      x = ly;
      y = height - 1 - lx;
      break;
    case 180:
      x = width - 1 - lx;
      y = height - 1 - ly;
      break;
    default:
      break;
  }
}

void LuSurface::RotateRect(int& l, int& t, int& r, int& b) const {
  // Opposite edges trade places so that l <= r and t <= b still hold. At width 240 and rotation
  // 90, (10, 20, 30, 40) becomes (199, 10, 219, 30).
  const int L = l, T = t, R = r, B = b;
  switch (rotation) {
    case 90:
      l = width - 1 - B;
      t = L;
      r = width - 1 - T;
      b = R;
      break;
    case -90:
      l = T;
      t = height - 1 - R;
      r = B;
      b = height - 1 - L;
      break;
    case 180:
      l = width - 1 - R;
      t = height - 1 - B;
      r = width - 1 - L;
      b = height - 1 - T;
      break;
    default:
      break;
  }
}

void LuSurface::PutPixelRGB(int x, int y, BYTE r, BYTE g, BYTE b) {
  MapPoint(x, y);
  BYTE* p = data + static_cast<ptrdiff_t>(y) * pitch + x * bytesPerPixel;
  if (bytesPerPixel == 3) {
    // 24-bit pixels are stored blue first.
    p[0] = b;
    p[1] = g;
    p[2] = r;
  } else {
    const uint16_t v = To565(r, g, b);
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
  }
}

void LuSurface::PutPixelColor(int x, int y, COLORREF colour) {
  PutPixelRGB(x, y, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

void LuSurface::PutPixel565(int x, int y, uint16_t value) {
  MapPoint(x, y);
  BYTE* p = data + static_cast<ptrdiff_t>(y) * pitch + x * bytesPerPixel;
  p[0] = static_cast<BYTE>(value);
  p[1] = static_cast<BYTE>(value >> 8);
}

COLORREF LuSurface::GetPixel(int x, int y) const {
  MapPoint(x, y);
  const BYTE* p = data + static_cast<ptrdiff_t>(y) * pitch + x * bytesPerPixel;
  return RGB(p[2], p[1], p[0]);
}

void LuSurface::FlipVertical() {
  if (!data || height < 2 || pitch <= 0) return;
  BYTE* temp = static_cast<BYTE*>(std::malloc(static_cast<size_t>(pitch)));
  if (!temp) return;
  // An odd middle row stays where it is: with 5 rows, 0 swaps with 4 and 1 with 3. Only contents
  // move, so the row table remains valid.
  for (int32_t i = 0; i < height / 2; ++i) {
    BYTE* a = data + static_cast<ptrdiff_t>(i) * pitch;
    BYTE* b = data + static_cast<ptrdiff_t>(height - 1 - i) * pitch;
    std::memcpy(temp, a, pitch);
    std::memcpy(a, b, pitch);
    std::memcpy(b, temp, pitch);
  }
  std::free(temp);
}
