// LuImage: decodes a BMP, JPEG or PNG picture held in memory into 24-bit rows, bottom row first.
#include "framework/lu_image.h"

#include "framework/lu_surface.h"

#include <cstdlib>
#include <cstring>

namespace Lum {

LuImage::~LuImage() {
  std::free(m_bits);
  delete[] m_rows;
  m_width = m_height = 0;
}

bool LuImage::Decode(const BYTE* data, size_t length, int type) {
  if (m_bits || !data) return false;
  DWORD kitType = CXIMAGE_FORMAT_UNKNOWN;
  switch (type) {
    case kBmp: kitType = CXIMAGE_FORMAT_BMP; break;
    case kJpeg: kitType = CXIMAGE_FORMAT_JPG; break;
    case kPng: kitType = CXIMAGE_FORMAT_PNG; break;
    default: return false;
  }
  CxMemFile file(data, length);
  CxImage image;
  if (!image.Decode(&file, kitType)) return false;
  if (!image.IncreaseBpp(24) || !image.GetBits()) return false;
  const int width = static_cast<int>(image.GetWidth());
  const int height = static_cast<int>(image.GetHeight());

  // The kit's rows are padded to 4 bytes: copy them into an aligned surface and pack them.
  LuSurface temporary;
  if (!temporary.Create(width, height, 3, 1, true)) return false;
  if (static_cast<DWORD>(temporary.pitch) != image.GetEffWidth()) return false;
  std::memcpy(temporary.data, image.GetBits(), static_cast<size_t>(temporary.pitch) * height);
  temporary.PackRows();

  const size_t bytes = static_cast<size_t>(width) * height * 3;
  m_bits = static_cast<BYTE*>(std::malloc(bytes));
  if (!m_bits) return false;
  std::memcpy(m_bits, temporary.data, bytes);
  m_rows = new BYTE*[height];
  for (int i = 0; i < height; ++i) m_rows[i] = m_bits + static_cast<size_t>(i) * width * 3;
  m_width = width;
  m_height = height;
  return true;
}

}  // namespace Lum
