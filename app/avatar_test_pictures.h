// Picture files made for the avatar screens' tests and benchmarks: 24-bit BMP and baseline JPEG.
#pragma once

#include "framework/lum_test_pictures.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace avatar_test {

using lum_test::Bytes;

// Colour of pixel (x, y) from the top for a picture made with `seed`.
inline void Colour(int seed, int x, int y, uint8_t* rgb) {
  rgb[0] = static_cast<uint8_t>(seed * 37 + x);
  rgb[1] = static_cast<uint8_t>(seed * 91 + y);
  rgb[2] = static_cast<uint8_t>(seed * 53);
}

// A bottom-up 24-bit BMP; the header may claim another size than the pixels that follow
// (claimW/claimH 0: the real size).
inline Bytes Bmp(int w, int h, int seed = 1, int claimW = 0, int claimH = 0) {
  const int rowBytes = ((w * 24 + 31) / 32) * 4;
  Bytes out;
  lum_test::PutBmpHeaders(out, claimW ? claimW : w, claimH ? claimH : h, 24, 0, static_cast<uint32_t>(rowBytes * h));
  for (int row = 0; row < h; ++row) {
    const size_t start = out.size();
    for (int x = 0; x < w; ++x) {
      uint8_t rgb[3];
      Colour(seed, x, h - 1 - row, rgb);
      out.insert(out.end(), {rgb[2], rgb[1], rgb[0]});
    }
    out.resize(start + rowBytes, 0);
  }
  return out;
}

inline Bytes Jpeg(int w, int h, int seed = 1, int quality = 85) {
  return lum_test::EncodeJpeg(w, h, quality, [seed](int x, int y, uint8_t* rgb) { Colour(seed, x, y, rgb); });
}

inline void Write(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace avatar_test
