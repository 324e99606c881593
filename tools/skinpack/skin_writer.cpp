// SkinWriter: builds a skin container ("SKINDAT") byte for byte from named entries and pixel blocks.
#include "tools/skinpack/skin_writer.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace skinpack {

// Collects named entries and pixel blocks in memory, then serialises them as a header, fixed-size
// entry records and the blocks. The image and value methods funnel into AddBlock, which checks,
// optionally compresses and stores the pixels. An entry refers to its block by index, so several
// entries can share one. Write works out share counts and offsets first and then emits the bytes
// in that same order, so the size constants must equal what it emits.
static constexpr uint16_t kMagic = 0x4453;
static constexpr uint16_t kVersion = 7;
static constexpr size_t kHeaderSize = 12;
static constexpr size_t kEntrySize = 108;
// Nine 32-bit fields or groups of four flag bytes, plus 8 zero bytes: 9 * 4 + 8 = 44. A field
// added in Write must be counted here, or every later block offset is wrong.
static constexpr size_t kBlockHeaderSize = 44;
// One less than the 64-byte name field, so a zero byte always ends the name.
static constexpr size_t kMaxNameLength = 63;

static void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

static void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

static size_t BytesPerRow(PixelFormat format, int width) {
  switch (format) {
    // Rounds up to whole bytes: a width of 9 takes 2.
    case PixelFormat::kMono: return (static_cast<size_t>(width) + 7) / 8;
    case PixelFormat::kGrey: return static_cast<size_t>(width);
    case PixelFormat::kRgb565: return static_cast<size_t>(width) * 2;
    case PixelFormat::kBgr24: return static_cast<size_t>(width) * 3;
  }
  return 0;
}

uint32_t QuantiseTo565(uint32_t colour) {
  // Values above 24 bits pass through untouched; masking would turn them into ordinary colours.
  if (colour > 0xFFFFFFu) return colour;
  // Clears the low bits that Bgr24To565 drops from the pixels, so 0x00FF00FF becomes 0x00F800F8.
  return colour & 0x00F8FCF8u;
}

std::vector<uint16_t> Bgr24To565(const uint8_t* bgr, int width, int height) {
  std::vector<uint16_t> out(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t b = bgr[3 * i], g = bgr[3 * i + 1], r = bgr[3 * i + 2];
    // Red takes the top five bits, green six, blue five: b=255, g=128, r=0 gives 0x041F.
    out[i] = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  }
  return out;
}

// An embedded NUL is refused because it would end the name early in its zero-padded field. A name
// already in use is refused too, not replaced.
bool SkinWriter::CanAdd(const std::string& name) const {
  return !name.empty() && name.size() <= kMaxNameLength && name.find('\0') == std::string::npos &&
         m_entries.find(name) == m_entries.end();
}

bool SkinWriter::AddBlock(const std::string& name, const EntryValues& values, int width, int height,
                          PixelFormat format, const std::vector<uint8_t>& raw, const BlockOptions& options) {
  // Negative sizes must be turned away before the casts to unsigned types below.
  if (!CanAdd(name) || width < 0 || height < 0) return false;
  if (raw.size() != BytesPerRow(format, width) * static_cast<size_t>(height)) return false;
  Block block;
  block.width = static_cast<uint32_t>(width);
  block.height = static_cast<uint32_t>(height);
  block.format = static_cast<uint32_t>(format);
  block.convertOnLoad = options.convertOnLoad;
  // Only uncompressed 24-bit pixels leave this flag clear.
  block.needsConversion = format != PixelFormat::kBgr24 || options.compress == Compress::Yes;
  block.dataLengthOverride = options.dataLengthOverride;
  if (options.compress == Compress::Yes) {
    // The buffer starts at zlib's worst-case size; compress2 then sets length to the bytes really
    // used, and the second resize trims to it.
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    block.data.resize(length);
    if (compress2(block.data.data(), &length, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
      return false;
    block.data.resize(length);
    // A compressed block is marked by storing the format number plus one.
    block.format += 1;
  } else {
    block.data = raw;
  }
  // Reached only after every check has passed, so a refused call leaves the writer unchanged. The
  // entry's index is read after the push, hence size() - 1.
  m_blocks.push_back(std::move(block));
  m_entries[name] = Entry{values, m_blocks.size() - 1};
  return true;
}

bool SkinWriter::AddImageBgr24(const std::string& name, const EntryValues& values, int width, int height,
                               const std::vector<uint8_t>& bgr, BlockOptions options) {
  // Bgr24To565 reads width * height * 3 bytes without checking, so the size must be proved first.
  if (width < 0 || height < 0 || bgr.size() != static_cast<size_t>(width) * height * 3) return false;
  return AddImage565(name, values, width, height, Bgr24To565(bgr.data(), width, height), options);
}

bool SkinWriter::AddImage565(const std::string& name, const EntryValues& values, int width, int height,
                             const std::vector<uint16_t>& pixels, BlockOptions options) {
  if (width < 0 || height < 0 || pixels.size() != static_cast<size_t>(width) * height) return false;
  std::vector<uint8_t> raw;
  raw.reserve(pixels.size() * 2);
  for (uint16_t p : pixels) Put16(raw, p);
  EntryValues quantised = values;
  // The key colour loses the same precision as the pixels, in a copy of the caller's values.
  // AddImageRaw leaves the key as given.
  quantised.keyColour = QuantiseTo565(values.keyColour);
  return AddBlock(name, quantised, width, height, PixelFormat::kRgb565, raw, options);
}

bool SkinWriter::AddImageRaw(const std::string& name, const EntryValues& values, int width, int height,
                             PixelFormat format, const std::vector<uint8_t>& raw, BlockOptions options) {
  return AddBlock(name, values, width, height, format, raw, options);
}

// The entry named by blockOf must already exist. Its block index is copied, so it may itself be a
// shared entry.
bool SkinWriter::AddSharedEntry(const std::string& name, const EntryValues& values, const std::string& blockOf) {
  if (!CanAdd(name)) return false;
  auto it = m_entries.find(blockOf);
  if (it == m_entries.end()) return false;
  m_entries[name] = Entry{values, it->second.block};
  return true;
}

// Stores a 0 x 0 block with no data, so even a value without pixels costs a 44-byte block header
// in the output.
bool SkinWriter::AddValue(const std::string& name, const EntryValues& values) {
  BlockOptions options;
  options.compress = Compress::No;
  return AddBlock(name, values, 0, 0, PixelFormat::kBgr24, {}, options);
}

std::vector<uint8_t> SkinWriter::Write() const {
  // Share counts and the order of the blocks: the first entry (by name) that uses a block places it.
  std::vector<uint32_t> shares(m_blocks.size(), 0);
  std::vector<size_t> order;
  std::vector<bool> placed(m_blocks.size(), false);
  for (const auto& [name, entry] : m_entries) {
    ++shares[entry.block];
    if (!placed[entry.block]) {
      placed[entry.block] = true;
      order.push_back(entry.block);
    }
  }
  std::vector<uint32_t> offsets(m_blocks.size(), 0);
  // With two entries the first block starts at 12 + 2 * 108 = 228; if it holds 10 data bytes, the
  // next starts at 228 + 44 + 10 = 282.
  size_t offset = kHeaderSize + kEntrySize * m_entries.size();
  for (size_t index : order) {
    offsets[index] = static_cast<uint32_t>(offset);
    offset += kBlockHeaderSize + m_blocks[index].data.size();
  }

  std::vector<uint8_t> out;
  out.reserve(offset);
  Put16(out, kMagic);
  Put16(out, kVersion);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(m_entries.size()));
  for (const auto& [name, entry] : m_entries) {
    const size_t start = out.size();
    // The resize zero-fills the name field before the copy, which supplies both padding and
    // terminator.
    out.resize(start + 64, 0);
    std::memcpy(out.data() + start, name.data(), name.size());
    Put32(out, 0);  // block slot
    Put32(out, offsets[entry.block]);
    Put32(out, entry.values.keyColour);
    Put32(out, entry.values.opacity);
    Put32(out, static_cast<uint32_t>(entry.values.x));
    Put32(out, static_cast<uint32_t>(entry.values.y));
    out.resize(out.size() + 20, 0);
  }
  for (size_t index : order) {
    const Block& block = m_blocks[index];
    Put32(out, shares[index]);
    Put32(out, block.width);
    Put32(out, block.height);
    Put32(out, block.format);
    out.push_back(1);
    out.push_back(1);
    out.push_back(1);
    out.push_back(block.convertOnLoad ? 1 : 0);
    Put32(out, block.needsConversion ? 1 : 0);
    // An override changes only this written length; the offsets and the copied bytes still follow
    // the real data size.
    Put32(out, block.dataLengthOverride.value_or(static_cast<uint32_t>(block.data.size())));
    Put32(out, 0);  // not read
    Put32(out, 0);  // pixel slot
    out.resize(out.size() + 8, 0);
    out.insert(out.end(), block.data.begin(), block.data.end());
  }
  return out;
}

bool SkinWriter::WriteFile(const std::string& path) const {
  const std::vector<uint8_t> bytes = Write();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and its own failure to
  // flush counts as an error. A failed write leaves the partial file behind.
  return std::fclose(file) == 0 && ok;
}

}  // namespace skinpack
