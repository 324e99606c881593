// LuImage: decodes a BMP, JPEG or PNG picture held in memory into 24-bit rows, bottom row first.
#pragma once

#include "platform/win32.h"

namespace Lum {

class LuImage {
 public:
  // Picture types of Decode.
  static constexpr int kBmp = 1;
  static constexpr int kJpeg = 2;
  static constexpr int kPng = 3;

  LuImage() = default;
  virtual ~LuImage();
  LuImage(const LuImage&) = delete;
  LuImage& operator=(const LuImage&) = delete;

  // Decodes (data, length) as type 1 (BMP), 2 (JPEG) or 3 (PNG); the data stays the caller's.
  // False, the image staying empty (0 x 0), for corrupt, truncated, unsupported or oversized
  // pictures and for any other type. A second Decode on the same object is refused.
  bool Decode(const BYTE* data, size_t length, int type);
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  // width x height x 3 bytes, blue, green, red, rows packed, the picture's bottom row first.
  // Allocated with malloc: a caller that wraps them in an LuSurface detaches them before it dies.
  BYTE* GetBits() const { return m_bits; }
  // Row i (0 is the bottom row).
  BYTE** GetRows() const { return m_rows; }

 private:
  BYTE* m_bits = nullptr;   // owned
  BYTE** m_rows = nullptr;  // owned
  int m_width = 0;
  int m_height = 0;
};

}  // namespace Lum

using Lum::LuImage;
