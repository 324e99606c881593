// Test helpers: skins made in memory with the skin writer, and PNG snapshots of a painter.
#pragma once

#include <png.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/lu_surface.h"
#include "framework/lum_painter.h"
#include "framework/lum_skin.h"
#include "tools/skinpack/skin_writer.h"

// One picture of a test skin: every pixel from `pixel` (x, y) -> COLORREF, stored as exact 24-bit.
struct LumTestImage {
  std::string name;
  int width;
  int height;
  std::function<COLORREF(int, int)> pixel;
  COLORREF key = 0xFFFFFFFFu;
  int x = 0;
  int y = 0;
};

inline std::function<COLORREF(int, int)> LumSolid(COLORREF colour) {
  return [colour](int, int) { return colour; };
}

// A loaded skin holding the images; null when the writer or the loader refuses them.
inline std::unique_ptr<LumSkin> LumMakeTestSkin(const std::vector<LumTestImage>& images) {
  skinpack::SkinWriter writer;
  for (const LumTestImage& image : images) {
    std::vector<uint8_t> bgr(static_cast<size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        COLORREF c = image.pixel(x, y);
        uint8_t* p = &bgr[(static_cast<size_t>(y) * image.width + x) * 3];
        p[0] = static_cast<uint8_t>((c >> 16) & 0xFF);
        p[1] = static_cast<uint8_t>((c >> 8) & 0xFF);
        p[2] = static_cast<uint8_t>(c & 0xFF);
      }
    }
    skinpack::EntryValues values;
    values.x = image.x;
    values.y = image.y;
    values.keyColour = image.key;
    if (!writer.AddImageRaw(image.name, values, image.width, image.height, skinpack::PixelFormat::kBgr24, bgr))
      return nullptr;
  }
  std::vector<uint8_t> bytes = writer.Write();
  auto skin = std::make_unique<LumSkin>();
  if (!skin->LoadFromMemory(bytes.data(), bytes.size()))
    return nullptr;
  return skin;
}

// Saves a 24-bit surface as an RGB PNG; false on failure.
inline bool LumSaveSurfacePng(const LuSurface* surface, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, surface->width, surface->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_bgr(png);
  png_write_info(png, info);
  for (int y = 0; y < surface->height; ++y)
    png_write_row(png, surface->data + static_cast<size_t>(y) * surface->pitch);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}
