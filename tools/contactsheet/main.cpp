// contactsheet: renders every entry of a skin container onto PNG pages, each
// picture with its name, position and size, keyed pixels shown as a checker
// pattern. It reads the container on its own, so it also checks the packer.
//
// Usage: contactsheet <skin.bin> <out-prefix>   (writes <out-prefix>-N.png)
//        contactsheet --screens <resource-dir> <out-prefix>
// The second form lays the built pictures out as the screens place them
// (menu, game table, popups, message box, help, settings, lobby, splash), so
// the art can be judged together.
#include "tools/contactsheet/contact_sheet.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Builds a little-endian 32-bit value from four bytes, so 2C 01 00 00 gives 300. It checks no
// range: the caller must know that at + 3 lies inside d. The cast keeps a last byte of 0x80 or
// more from being shifted into the sign bit of an int.
uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (uint32_t(d[at + 3]) << 24);
}

// Works on the whole file in memory: a 12-byte header, then 108-byte entries, each with the offset
// of a 44-byte picture header that its pixels follow. Pictures are appended to out, and those
// added before a false return stay there.
bool ReadContainer(const std::string& path, std::vector<Picture>& out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> d;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) d.insert(d.end(), buf, buf + n);
  fclose(f);
  if (d.size() < 12 || d[0] != 'S' || d[1] != 'D' || d[2] != 7) return false;
  uint32_t count = U32(d, 8);
  // The size_t cast keeps the product from wrapping in 32 bits. Three entries need 12 + 3 * 108 =
  // 336 bytes.
  if (12 + size_t(count) * 108 > d.size()) return false;
  for (uint32_t i = 0; i < count; ++i) {
    size_t e = 12 + size_t(i) * 108;
    Picture p;
    // A name that fills all 64 bytes has no terminator, so the length is capped.
    p.name.assign(reinterpret_cast<const char*>(&d[e]), strnlen(reinterpret_cast<const char*>(&d[e]), 64));
    uint32_t off = U32(d, e + 68);
    p.key = U32(d, e + 72);
    p.x = int32_t(U32(d, e + 80));
    p.y = int32_t(U32(d, e + 84));
    if (size_t(off) + 44 > d.size()) return false;
    p.w = int(U32(d, off + 4));
    p.h = int(U32(d, off + 8));
    uint32_t format = U32(d, off + 12), length = U32(d, off + 24);
    std::vector<uint8_t> raw;
    // The tens digit of the format picks the pixel size: a 10 x 4 picture takes 80 bytes in
    // formats 30 and 31, and 120 in 40 and 41. The formats ending in 1 are zlib streams.
    size_t rawSize = size_t(p.w) * p.h * (format / 10 == 3 ? 2 : 3);
    if (format == 31 || format == 41) {
      raw.resize(rawSize);
      // uncompress takes the buffer's capacity in len and returns the bytes written, so a stream
      // that ends early is caught by the comparison with rawSize.
      uLongf len = rawSize;
      if (off + 44 + size_t(length) > d.size() ||
          uncompress(raw.data(), &len, &d[off + 44], length) != Z_OK || len != rawSize)
        return false;
    } else if (format == 30 || format == 40) {
      if (off + 44 + rawSize > d.size()) return false;
      raw.assign(d.begin() + off + 44, d.begin() + off + 44 + rawSize);
    } else {
      // An unknown format drops only this entry, so out can hold fewer pictures than count.
      fprintf(stderr, "contactsheet: %s: format %u not shown\n", p.name.c_str(), format);
      continue;
    }
    if (format / 10 == 3) {
      p.bgr.resize(size_t(p.w) * p.h * 3);
      for (size_t k = 0; k < size_t(p.w) * p.h; ++k) {
        // Five bits of red, six of green and five of blue are widened with zero low bits: 0xF81F
        // becomes blue F8, green 00, red F8, and 0xFFFF becomes F8, FC, F8.
        uint16_t c = raw[2 * k] | (raw[2 * k + 1] << 8);
        p.bgr[3 * k] = (c << 3) & 0xFF;
        p.bgr[3 * k + 1] = (c >> 3) & 0xFC;
        p.bgr[3 * k + 2] = (c >> 8) & 0xF8;
      }
    } else {
      p.bgr = std::move(raw);
    }
    out.push_back(std::move(p));
  }
  return true;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--screens") return RenderScreens(argv[2], argv[3]);
  if (argc != 3) {
    fprintf(stderr, "usage: contactsheet <skin.bin> <out-prefix>\n"
                    "       contactsheet --screens <resource-dir> <out-prefix>\n");
    return 2;
  }
  std::vector<Picture> pics;
  if (!ReadContainer(argv[1], pics)) {
    fprintf(stderr, "contactsheet: %s is not a readable skin container\n", argv[1]);
    return 1;
  }
  // Labels in Liberation Sans through FreeType (no font configuration needed).
  static FT_Library ft = nullptr;
  static FT_Face face = nullptr;
  static cairo_font_face_t* labelFace = nullptr;
  if (!labelFace && FT_Init_FreeType(&ft) == 0 &&
      FT_New_Face(ft, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0, &face) == 0)
    labelFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  const int pageW = 1000, pageH = 1300, pad = 8, label = 22;
  int page = 0;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int x = pad, y = pad, rowH = 0;
  // Writes the current page under the number in page, which is why newPage calls it before
  // counting up. With no surface open it does nothing.
  auto flush = [&]() {
    if (!surface) return;
    cairo_destroy(cr);
    std::string path = std::string(argv[2]) + "-" + std::to_string(page) + ".png";
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    surface = nullptr;
  };
  auto newPage = [&]() {
    flush();
    ++page;
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pageW, pageH);
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.58);
    cairo_paint(cr);
    x = pad, y = pad, rowH = 0;
  };
  newPage();
  for (const Picture& p : pics) {
    // Pictures wider than the page are shown at half size.
    int scale = p.w > pageW - 2 * pad ? 1 : (p.w <= 40 && p.h <= 40) ? 2 : 1;
    // A 30 x 20 icon is doubled to 60 x 40. A 1200 x 600 picture is fitted to the 984 usable
    // pixels, which makes it 600 * 984 / 1200 = 492 high.
    int dw = p.w * scale, dh = p.h * scale;
    if (p.w > pageW - 2 * pad) dw = pageW - 2 * pad, dh = p.h * dw / std::max(1, p.w);
    int cellW = std::max(dw, 110);
    // The row break comes first because it moves y, which the page check below depends on.
    if (x + cellW > pageW - pad) x = pad, y += rowH + pad, rowH = 0;
    if (y + dh + label > pageH - pad) newPage();
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.w, p.h);
    uint8_t* data = cairo_image_surface_get_data(img);
    int stride = cairo_image_surface_get_stride(img);
    for (int j = 0; j < p.h; ++j)
      for (int i = 0; i < p.w; ++i) {
        const uint8_t* s = &p.bgr[(size_t(j) * p.w + i) * 3];
        // Red goes in the low byte, the order the key uses. The default key 0xFFFFFFFF is above
        // any 24-bit value, so it matches no pixel.
        uint32_t ref = s[2] | (s[1] << 8) | (s[0] << 16);
        uint32_t v;
        if (ref == p.key)
          v = ((i / 4 + j / 4) % 2) ? 0xB0B0B0 : 0xE0E0E0;
        else
          v = (uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | s[0];
        reinterpret_cast<uint32_t*>(data + j * stride)[i] = v;
      }
    cairo_surface_mark_dirty(img);
    cairo_save(cr);
    // Translating before scaling keeps x and y in page pixels.
    cairo_translate(cr, x, y);
    cairo_scale(cr, double(dw) / p.w, double(dh) / p.h);
    cairo_set_source_surface(cr, img, 0, 0);
    // The filter belongs to the current source pattern, so it has to be set after the source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(img);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Set for each picture, since newPage may have started a fresh context.
    if (labelFace) cairo_set_font_face(cr, labelFace);
    cairo_set_font_size(cr, 10);
    cairo_move_to(cr, x, y + dh + 10);
    cairo_show_text(cr, p.name.c_str());
    char info[64];
    snprintf(info, sizeof info, "(%d,%d) %dx%d", p.x, p.y, p.w, p.h);
    cairo_move_to(cr, x, y + dh + 20);
    cairo_show_text(cr, info);
    x += cellW + pad;
    rowH = std::max(rowH, dh + label);
  }
  flush();
  printf("contactsheet: %zu entries on %d page(s)\n", pics.size(), page);
  return 0;
}
