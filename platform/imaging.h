// Imaging kit: a memory file and an image object that decode BMP, JPEG and PNG pictures.
#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <string>
#include <vector>

// What this reproduces: the few calls of the CxImage kit that the program makes: a memory file
// read in place, decoding by type, conversion to 24 bits per pixel, the size and the pixel bits
// as bottom-up rows of blue, green, red bytes padded to 4 bytes. What it omits: every other
// format, encoding, and the kit's transformations. BMP is our own reader (1, 4, 8, 16, 24 and 32
// bits, uncompressed or bit fields, bottom-up or top-down); JPEG uses libjpeg (baseline and
// progressive, grey or colour); PNG uses libpng (palette, grey and 16-bit expanded, alpha dropped).
// Every size field is checked against the data: truncated or inconsistent pictures, and pictures
// wider or higher than kMaxDimension or with more than kMaxPixels pixels, fail to decode.

#define CXIMAGE_FORMAT_UNKNOWN 0
#define CXIMAGE_FORMAT_BMP 1
#define CXIMAGE_FORMAT_JPG 2
#define CXIMAGE_FORMAT_PNG 3

// A read-only file over a caller's buffer; the bytes stay the caller's and must outlive the file.
class CxMemFile {
 public:
  CxMemFile(const BYTE* data, size_t length) : m_data(data), m_length(length) {}
  const BYTE* GetData() const { return m_data; }
  size_t Size() const { return m_length; }

 private:
  const BYTE* m_data;
  size_t m_length;
};

class CxImage {
 public:
  static constexpr DWORD kMaxDimension = 8192;
  static constexpr DWORD kMaxPixels = 16u * 1024u * 1024u;
  // The largest allocation one PNG chunk may ask of the reader.
  static constexpr DWORD kMaxChunkBytes = 8u * 1024u * 1024u;

  CxImage() = default;

  // Decodes the file as the given format; false (the image stays empty) on any failure.
  bool Decode(CxMemFile* file, DWORD type);
  // Converts the image to `bits` bits per pixel; only 24 is supported (the decoders already
  // produce 24 bits), so this checks the depth and returns whether it is 24.
  bool IncreaseBpp(DWORD bits);
  bool IsValid() const { return m_width > 0 && m_height > 0; }
  DWORD GetWidth() const { return m_width; }
  DWORD GetHeight() const { return m_height; }
  WORD GetBpp() const { return 24; }
  // Bytes per row (width x 3 rounded up to a multiple of 4).
  DWORD GetEffWidth() const { return m_pitch; }
  // Bottom-up rows; null for an empty image.
  BYTE* GetBits() { return m_bits.empty() ? nullptr : m_bits.data(); }
  // Why the last Decode failed.
  const std::string& GetDecodeError() const { return m_error; }

 private:
  bool Fail(const char* reason);
  bool DecodeBmp(const BYTE* data, size_t length);
  bool DecodeJpeg(const BYTE* data, size_t length);
  bool DecodePng(const BYTE* data, size_t length);
  // Sizes the image (zeroed pixels); false when the size is refused.
  bool Allocate(DWORD width, DWORD height);
  // Row y counted from the top of the picture.
  BYTE* TopRow(DWORD y) { return m_bits.data() + static_cast<size_t>(m_height - 1 - y) * m_pitch; }

  DWORD m_width = 0;
  DWORD m_height = 0;
  DWORD m_pitch = 0;
  std::vector<BYTE> m_bits;
  std::vector<BYTE> m_scratch;  // decoder scan line
  std::string m_error;
};
