// ArtSheet: the intermediate file between the art tools and the skin packer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

inline constexpr uint32_t kNoKey = 0xFFFFFFFFu;

// One picture of a skin: name, stored position, colour key (COLORREF, already
// 565-quantised, or kNoKey), opacity in percent and 24-bit pixels as blue,
// green, red bytes, rows top to bottom (as the skin writer takes them).
struct SheetEntry {
  std::string name;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t key = kNoKey;
  int32_t opacity = 100;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bgr;
};

// Writes the entries to a file ("ARTSHEET1" followed by the records); false
// with a message on stderr when the file cannot be written.
bool WriteSheet(const std::string& path, const std::vector<SheetEntry>& entries);

// Appends the entries of a sheet file; false (entries untouched) when the file
// is missing or malformed.
bool ReadSheet(const std::string& path, std::vector<SheetEntry>& entries);

// Quantises a 24-bit colour to what RGB565 gives back after the reader's
// conversion (low bits zero): red and blue keep 5 bits, green 6.
inline void Quantise565(uint8_t& r, uint8_t& g, uint8_t& b) {
  r &= 0xF8;
  g &= 0xFC;
  b &= 0xF8;
}

// COLORREF 0x00BBGGRR of a quantised colour.
inline uint32_t ColorRef(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

}  // namespace art
