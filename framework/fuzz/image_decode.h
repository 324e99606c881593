// What the program does with a received picture, for the image fuzz targets: decodes it as the
// program decodes pictures (LuImage over the imaging kit), then reads every pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/lu_image.h"
#include "tools/fuzz/fuzz_input.h"

namespace bg::fuzz {

inline int DecodeAndReadPixels(const uint8_t* data, size_t size, int type) {
  LuImage image;
  if (!image.Decode(data, size, type)) {
    return 0;
  }
  unsigned sum = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    const BYTE* row = image.GetRows()[y];
    for (int x = 0; x < image.GetWidth() * 3; ++x) {
      sum += row[x];
    }
  }
  Keep(sum);
  return 0;
}

}  // namespace bg::fuzz
