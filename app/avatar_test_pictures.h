// Picture files made for the avatar screens' tests and benchmarks: 24-bit BMP and baseline JPEG.
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace avatar_test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& out, uint32_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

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
  Bytes out = {'B', 'M'};
  Put32(out, static_cast<uint32_t>(54 + rowBytes * h));
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(claimW ? claimW : w));
  Put32(out, static_cast<uint32_t>(claimH ? claimH : h));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(rowBytes * h));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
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
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < w; ++x) Colour(seed, x, static_cast<int>(info.next_scanline), &row[static_cast<size_t>(x) * 3]);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

inline void Write(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace avatar_test
