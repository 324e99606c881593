// Fuzz target: a JPEG picture decoded as the program decodes pictures, then every pixel read.
#include "framework/fuzz/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return bg::fuzz::DecodeAndReadPixels(data, size, LuImage::kJpeg);
}
