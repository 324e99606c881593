// SkinWriter: builds a skin container ("SKINDAT") byte for byte from named entries and pixel blocks.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace skinpack {

// Pixel formats of a block, as stored in its header. The compressed variant of each
// format is the code one higher (11, 21, 31, 41): the same rows as one zlib stream.
enum class PixelFormat : uint32_t {
  kMono = 10,    // 1 bit per pixel, most significant bit first, rows padded to whole bytes; 1 = white
  kGrey = 20,    // 8-bit grey
  kRgb565 = 30,  // 16-bit little-endian, red in the top 5 bits
  kBgr24 = 40,   // 3 bytes per pixel: blue, green, red
};

enum class Compress { No, Yes };

constexpr uint32_t kNoKey = 0xFFFFFFFFu;

// The values of one entry record. Colours are COLORREF (0x00BBGGRR), kNoKey for none.
struct EntryValues {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t keyColour = kNoKey;
  uint32_t opacity = 100;
};

// How a block is stored. Defaults are those of the shipped containers.
struct BlockOptions {
  Compress compress = Compress::Yes;
  bool convertOnLoad = true;  // header byte 19
  std::optional<uint32_t> dataLengthOverride;  // writes this length field instead of the real one (damaged fixtures)
};

// Quantises a COLORREF to the values an RGB565 pixel expands to (low bits zero).
uint32_t QuantiseTo565(uint32_t colour);

// Converts rows of blue, green, red bytes (width * 3 bytes per row, top row first) to RGB565.
std::vector<uint16_t> Bgr24To565(const uint8_t* bgr, int width, int height);

class SkinWriter {
 public:
  // Adds an entry with its own block made from 24-bit pixels (blue, green, red bytes, rows of
  // width * 3 bytes, top row first), stored as RGB565 (zlib-compressed by default). The key colour
  // is written quantised to 565. Returns false when the name is empty, too long (over 63 bytes)
  // or already used, or the pixel count does not match.
  bool AddImageBgr24(const std::string& name, const EntryValues& values, int width, int height,
                     const std::vector<uint8_t>& bgr, BlockOptions options = {});

  // Adds an entry with its own block of RGB565 pixels (width * height values, top row first).
  bool AddImage565(const std::string& name, const EntryValues& values, int width, int height,
                   const std::vector<uint16_t>& pixels, BlockOptions options = {});

  // Adds an entry with its own block in any format: `raw` holds the uncompressed rows of that
  // format (see PixelFormat), compressed unless the options say Compress::No. An uncompressed
  // 24-bit block (kBgr24) is marked as not needing conversion. Key colours are written as given.
  bool AddImageRaw(const std::string& name, const EntryValues& values, int width, int height,
                   PixelFormat format, const std::vector<uint8_t>& raw, BlockOptions options = {});

  // Adds an entry that uses the block of an entry added earlier (the share counts follow).
  bool AddSharedEntry(const std::string& name, const EntryValues& values, const std::string& blockOf);

  // Adds a value entry: a position, key colour and opacity with an empty (0 x 0, 24-bit) block.
  bool AddValue(const std::string& name, const EntryValues& values);

  // The whole container: header, entry records sorted by name (byte order), then the blocks in the
  // order of the first entry (by name) that uses each, without gaps.
  std::vector<uint8_t> Write() const;

  // Writes Write() to a file; false when the file cannot be written.
  bool WriteFile(const std::string& path) const;

  size_t GetEntryCount() const { return m_entries.size(); }
  size_t GetBlockCount() const { return m_blocks.size(); }

 private:
  struct Block {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0;  // stored code, including the compressed variants
    bool convertOnLoad = true;
    bool needsConversion = true;
    std::optional<uint32_t> dataLengthOverride;
    std::vector<uint8_t> data;  // as stored (compressed when the format says so)
  };
  struct Entry {
    EntryValues values;
    size_t block = 0;  // index into m_blocks
  };

  bool CanAdd(const std::string& name) const;
  bool AddBlock(const std::string& name, const EntryValues& values, int width, int height, PixelFormat format,
                const std::vector<uint8_t>& raw, const BlockOptions& options);

  std::map<std::string, Entry> m_entries;  // std::string orders by unsigned bytes
  std::vector<Block> m_blocks;
};

}  // namespace skinpack
