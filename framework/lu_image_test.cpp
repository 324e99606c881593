// Tests of LuImage: BMP, JPEG and PNG pictures made here, decoded to 24-bit rows bottom row first.
#include "framework/lu_image.h"

#include "framework/lu_surface.h"
#include "framework/lum_test_pictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

namespace {

using lum_test::Bytes;

// The picture used by the fixtures: pixel (x, y) from the top.
void TestColour(int x, int y, uint8_t& r, uint8_t& g, uint8_t& b) {
  r = static_cast<uint8_t>(40 * x);
  g = static_cast<uint8_t>(50 * y);
  b = static_cast<uint8_t>(200 - 10 * x - 20 * y);
}

// A BMP of 24 or 8 bits (8: a palette of the picture's distinct colours, one per pixel).
Bytes MakeBmp(int w, int h, int bits, bool topDown) {
  const int rowBytes = ((w * bits + 31) / 32) * 4;
  Bytes out;
  lum_test::PutBmpHeaders(out, w, topDown ? -h : h, bits, bits == 8 ? 256 : 0, static_cast<uint32_t>(rowBytes * h));
  if (bits == 8) {
    for (int i = 0; i < 256; ++i) {
      uint8_t r = 0, g = 0, b = 0;
      if (i < w * h) TestColour(i % w, i / w, r, g, b);
      out.insert(out.end(), {b, g, r, 0});
    }
  }
  for (int row = 0; row < h; ++row) {
    const int y = topDown ? row : h - 1 - row;
    const size_t start = out.size();
    for (int x = 0; x < w; ++x) {
      uint8_t r, g, b;
      TestColour(x, y, r, g, b);
      if (bits == 24)
        out.insert(out.end(), {b, g, r});
      else
        out.push_back(static_cast<uint8_t>(y * w + x));
    }
    out.resize(start + rowBytes, 0);
  }
  return out;
}

Bytes MakeJpeg(int w, int h, int quality = 100) {
  // Flat colour blocks so the decoded colours stay close.
  return lum_test::EncodeJpeg(w, h, quality, [h](int, int y, uint8_t* rgb) {
    rgb[0] = 200;
    rgb[1] = static_cast<uint8_t>(y < h / 2 ? 40 : 160);
    rgb[2] = 90;
  });
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// An 8-bit palette PNG (palette = the picture's colours) or an RGB PNG.
Bytes MakePng(int w, int h, bool palette, bool interlaced = false) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, nullptr);
  png_set_IHDR(png, info, w, h, 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  if (palette) {
    for (int i = 0; i < w * h && i < 256; ++i) {
      uint8_t r, g, b;
      TestColour(i % w, i / w, r, g, b);
      colours.push_back(png_color{r, g, b});
    }
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  }
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (palette) {
          row[x] = static_cast<uint8_t>(y * w + x);
        } else {
          TestColour(x, y, row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
        }
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Checks the decoded bits hold the test picture, bottom row first.
void ExpectTestPicture(const LuImage& image, int w, int h) {
  ASSERT_EQ(image.GetWidth(), w);
  ASSERT_EQ(image.GetHeight(), h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t r, g, b;
      TestColour(x, y, r, g, b);
      const BYTE* p = image.GetBits() + ((h - 1 - y) * w + x) * 3;
      EXPECT_EQ(p[0], b) << x << "," << y;
      EXPECT_EQ(p[1], g) << x << "," << y;
      EXPECT_EQ(p[2], r) << x << "," << y;
    }
}

}  // namespace

TEST(LuImage, LosslessPictures) {
  struct Case {
    const char* name;
    Bytes data;
    int type;
    int w, h;
  };
  const std::vector<Case> cases = {
      {"bmp 24 bottom-up width 5", MakeBmp(5, 3, 24, false), LuImage::kBmp, 5, 3},
      {"bmp 24 top-down", MakeBmp(5, 3, 24, true), LuImage::kBmp, 5, 3},
      {"bmp 8 palette", MakeBmp(3, 4, 8, false), LuImage::kBmp, 3, 4},
      {"png rgb", MakePng(5, 3, false), LuImage::kPng, 5, 3},
      {"png palette", MakePng(4, 3, true), LuImage::kPng, 4, 3},
      {"png interlaced", MakePng(6, 5, false, true), LuImage::kPng, 6, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LuImage image;
    ASSERT_TRUE(image.Decode(c.data.data(), c.data.size(), c.type));
    ExpectTestPicture(image, c.w, c.h);
    // Rows are packed: row i starts i * width * 3 bytes in; row 0 is the bottom row.
    EXPECT_EQ(image.GetRows()[1] - image.GetRows()[0], c.w * 3);
    EXPECT_FALSE(image.Decode(c.data.data(), c.data.size(), c.type));  // a second decode is refused
  }
}

TEST(LuImage, FlippedUprightInASurface) {
  const Bytes bmp = MakeBmp(2, 3, 24, false);
  LuImage image;
  ASSERT_TRUE(image.Decode(bmp.data(), bmp.size(), LuImage::kBmp));
  LuSurface surface(image.GetBits(), LUMEM_HEAP, 2, 3, 3, 1);
  surface.FlipVertical();
  uint8_t r, g, b;
  TestColour(1, 0, r, g, b);
  EXPECT_EQ(surface.GetPixel(1, 0), RGB(r, g, b));
  surface.SetBits(nullptr);  // the bits stay the image's
}

TEST(LuImage, Jpeg) {
  const Bytes jpeg = MakeJpeg(16, 16);
  LuImage image;
  ASSERT_TRUE(image.Decode(jpeg.data(), jpeg.size(), LuImage::kJpeg));
  EXPECT_EQ(image.GetWidth(), 16);
  EXPECT_EQ(image.GetHeight(), 16);
  // The bottom row (first in the bits) is the lower, lighter half.
  const BYTE* bottom = image.GetBits();
  const BYTE* top = image.GetBits() + 15 * 16 * 3;
  EXPECT_NEAR(bottom[1], 160, 12);
  EXPECT_NEAR(top[1], 40, 12);
  EXPECT_NEAR(top[2], 200, 12);  // red, stored third
  EXPECT_NEAR(top[0], 90, 12);
}

TEST(LuImage, BadPicturesAreRefused) {
  const Bytes bmp = MakeBmp(5, 3, 24, false);
  const Bytes png = MakePng(5, 3, false);
  const Bytes jpeg = MakeJpeg(16, 16, 90);
  Bytes hugeBmp = bmp;
  hugeBmp[19] = 0x40;  // width 0x4005
  Bytes hugePng = MakePng(1, 1, false);
  hugePng[16] = 0x00;  // IHDR width 0x00FFFFFF (CRC then fails too)
  hugePng[17] = 0xFF;
  hugePng[18] = 0xFF;
  hugePng[19] = 0xFF;
  Bytes rle = bmp;
  rle[30] = 1;  // BI_RLE8
  Bytes noPixels = bmp;
  noPixels[18] = noPixels[19] = noPixels[20] = noPixels[21] = 0;
  // Bit fields announced in a 41-byte header: the masks would lie past the header and the file.
  Bytes shortFields = {'B', 'M', 55, 0, 0, 0, 0, 0, 0, 0, 55, 0, 0, 0, 41, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 16, 0, 3};
  shortFields.resize(55, 0);
  // A text chunk that claims almost 2 GB right after the header (41 bytes in all).
  Bytes hugeText = MakePng(1, 1, false);
  hugeText.resize(33);
  for (int b : {0x7F, 0xFF, 0xFF, 0xF0, int{'t'}, int{'E'}, int{'X'}, int{'t'}}) hugeText.push_back(static_cast<BYTE>(b));
  struct Case {
    const char* name;
    Bytes data;
    int type;
  };
  const std::vector<Case> cases = {
      {"empty", {}, LuImage::kBmp},
      {"bmp truncated in the pixels", Bytes(bmp.begin(), bmp.end() - 5), LuImage::kBmp},
      {"bmp truncated in the header", Bytes(bmp.begin(), bmp.begin() + 20), LuImage::kBmp},
      {"bmp too large", hugeBmp, LuImage::kBmp},
      {"bmp compressed", rle, LuImage::kBmp},
      {"bmp without pixels", noPixels, LuImage::kBmp},
      {"bmp bit fields past a short header", shortFields, LuImage::kBmp},
      {"png text chunk of 2 GB", hugeText, LuImage::kPng},
      {"png truncated", Bytes(png.begin(), png.end() - 20), LuImage::kPng},
      {"png header only", Bytes(png.begin(), png.begin() + 30), LuImage::kPng},
      {"png too large", hugePng, LuImage::kPng},
      {"jpeg truncated", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), LuImage::kJpeg},
      {"jpeg header cut", Bytes(jpeg.begin(), jpeg.begin() + 10), LuImage::kJpeg},
      {"jpeg too large", MakeJpeg(8200, 1), LuImage::kJpeg},
      {"jpeg as png", jpeg, LuImage::kPng},
      {"png as bmp", png, LuImage::kBmp},
      {"bmp as jpeg", bmp, LuImage::kJpeg},
      {"unknown type", bmp, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LuImage image;
    EXPECT_FALSE(image.Decode(c.data.data(), c.data.size(), c.type));
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.GetBits(), nullptr);
  }
  // Every cut of a valid BMP and PNG fails cleanly or (for the full file) succeeds.
  for (const Bytes* file : {&bmp, &png}) {
    for (size_t length = 0; length < file->size(); ++length) {
      LuImage image;
      EXPECT_FALSE(image.Decode(file->data(), length, file == &bmp ? LuImage::kBmp : LuImage::kPng)) << length;
    }
  }
}
