// Fuzz target: a PNG picture decoded as the program decodes pictures (LuImage over the imaging
// kit), then every pixel read.
#include <cstddef>
#include <cstdint>

#include "framework/lu_image.h"
#include "tools/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LuImage image;
  if (!image.Decode(data, size, LuImage::kPng)) {
    return 0;
  }
  unsigned sum = 0;
  for (int y = 0; y < image.GetHeight(); ++y) {
    const BYTE* row = image.GetRows()[y];
    for (int x = 0; x < image.GetWidth() * 3; ++x) {
      sum += row[x];
    }
  }
  bg::fuzz::Keep(sum);
  return 0;
}
