// AvatarPicture: a picture file's bytes turned into the avatar sizes, and the copies the store takes.
#pragma once

#include "framework/lu_surface.h"
#include "platform/win_types.h"

#include <cstddef>
#include <memory>

namespace AvatarPicture {

// The three sizes of a user avatar (24 bits per pixel).
constexpr int kLargeWidth = 68, kLargeHeight = 50;
constexpr int kMediumWidth = 40, kMediumHeight = 31;
constexpr int kSmallWidth = 27, kSmallHeight = 21;
// A picture narrower or lower than this cannot be scaled (its source corners would be negative).
constexpr int kMinSide = 2;

// Decodes the bytes as LuImage type 1 (BMP) or 2 (JPEG) into a surface of the picture's size,
// rows from the top. Null when it does not decode or is smaller than kMinSide either way.
std::unique_ptr<LuSurface> Decode(const BYTE* data, size_t length, int type);

// A new cleared 24-bit surface of the size, with the source corners (0, 0)-(sr, sb) scaled onto
// its corners (0, 0)-(dr, db); the pixels outside those stay black. Null when out of memory.
std::unique_ptr<LuSurface> Scaled(LuSurface* source, int width, int height, int sr, int sb, int dr, int db);

// A new cleared 24-bit surface of the size holding the source's pixels from (sx, sy) onward.
std::unique_ptr<LuSurface> Copy(LuSurface* source, int width, int height, int sx, int sy);

struct Sizes {
  std::unique_ptr<LuSurface> large, medium, small;
  bool Complete() const { return large && medium && small; }
};

// Hands a large, medium and small copy to the application's avatar store, which owns them from
// then on; false (nothing added) without a store or when a size is missing.
bool AddToStore(Sizes sizes);

}  // namespace AvatarPicture
