// Picture files made in tests: the little-endian fields and headers of a BMP, and a baseline
// JPEG encoded from a pixel function.
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace lum_test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& out, uint16_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The file and info headers of a BMP as written: `width` and `height` as claimed (a negative
// height is top-down), `paletteColours` entries of 4 bytes and `pixelBytes` after them.
inline void PutBmpHeaders(Bytes& out, int32_t width, int32_t height, int bits, int paletteColours,
                          uint32_t pixelBytes) {
  const uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(paletteColours);
  out.insert(out.end(), {'B', 'M'});
  Put32(out, offset + pixelBytes);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(bits));
  Put32(out, 0);
  Put32(out, pixelBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, static_cast<uint32_t>(paletteColours));
  Put32(out, 0);
}

// A baseline RGB JPEG of w x h at `quality`; `pixel` gives the colour of (x, y) from the top.
inline Bytes EncodeJpeg(int w, int h, int quality, const std::function<void(int x, int y, uint8_t* rgb)>& pixel) {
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
    for (int x = 0; x < w; ++x) pixel(x, static_cast<int>(info.next_scanline), &row[static_cast<size_t>(x) * 3]);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

}  // namespace lum_test
