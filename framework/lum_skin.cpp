// LumSkin: loads one skin container ("SKINDAT") and hands out its images and values by entry name.
#include "framework/lum_skin.h"

#include "framework/lu_surface.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>

// Parses a binary skin container into named entries and the pixel blocks they point to, then
// serves pictures, colours, opacities and positions by name. LoadFromMemory checks the sizes and
// copies what it keeps, so the input buffer is not needed afterwards. Pixels become 24-bit either
// during loading or on the first request, through ConvertBlock. Several entries may share one
// block, whose share count decides when ReleaseAll frees it. Surfaces from GetImage are cached and
// borrow the block's pixels, so they last only until the next load or release.
static constexpr uint16_t kMagic = 0x4453;
static constexpr uint16_t kVersion = 7;
static constexpr size_t kHeaderSize = 12;
static constexpr size_t kEntrySize = 108;
static constexpr size_t kBlockHeaderSize = 44;
// Blocks larger than this are refused: no skin picture comes near it, and a damaged size field
// must not make a small container allocate gigabytes.
static constexpr uint64_t kMaxBlockPixels = 4096u * 4096u;

// Assembled byte by byte, low byte first, so the position in the container needs no alignment and
// the host's byte order does not matter.
static uint32_t Read32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

static uint16_t Read16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

static bool IsKnownFormat(uint32_t format) {
  switch (format) {
    case LUMPF_MONO:
    case LUMPF_MONO_Z:
    case LUMPF_GREY:
    case LUMPF_GREY_Z:
    case LUMPF_RGB565:
    case LUMPF_RGB565_Z:
    case LUMPF_BGR24:
    case LUMPF_BGR24_Z:
      return true;
    default:
      return false;
  }
}

static bool IsCompressed(uint32_t format) { return format % 10 == 1; }

// Bytes of the uncompressed rows of a block's format.
static uint64_t RawSize(uint32_t format, uint64_t width, uint64_t height) {
  // Dropping the last digit maps a compressed format to its plain one. One-bit rows are padded to
  // whole bytes: a width of 10 takes (10 + 7) / 8 = 2 bytes per row.
  switch (format - format % 10) {
    case LUMPF_MONO: return (width + 7) / 8 * height;
    case LUMPF_GREY: return width * height;
    case LUMPF_RGB565: return width * 2 * height;
    default: return width * 3 * height;
  }
}

// Only the low byte counts; the upper bytes of the field are kept but not tested.
static bool NeedsConversion(const LumSkinBlock* block) { return (block->needsConversion & 0xFF) == 1; }

LumSkin::~LumSkin() { ReleaseAll(); }

// Leaves the skin empty, with the reason in m_loadError, and returns false so that callers can
// return its result directly.
bool LumSkin::Fail(std::string message) {
  ReleaseAll();
  m_header = LumSkinHeader{};
  m_loadError = std::move(message);
  std::fprintf(stderr, "LumSkin: skin %d not loaded: %s\n", m_resourceId, m_loadError.c_str());
  SetLastError(ERROR_INVALID_DATA);
  return false;
}

bool LumSkin::LoadFromMemory(const BYTE* data, size_t size) {
  // The previous skin is dropped first, so a failed load leaves no skin rather than the old one.
  ReleaseAll();
  m_loadError.clear();
  if (!data || size < kHeaderSize) return Fail("container shorter than its header");
  m_header.magic = Read16(data);
  m_header.version = Read16(data + 2);
  m_header.reserved = Read32(data + 4);
  m_header.count = Read32(data + 8);
  if (m_header.magic != kMagic || m_header.version != kVersion) return Fail("not a skin container of version 7");
  const uint64_t count = m_header.count;
  // The sum is done in 64 bits, so a huge entry count cannot wrap around and pass the check.
  if (kHeaderSize + count * kEntrySize > size) return Fail("entry table runs past the end of the container");

  // Entry records, in file order; a later record with the same name replaces the earlier one.
  for (uint64_t i = 0; i < count; ++i) {
    const BYTE* p = data + kHeaderSize + i * kEntrySize;
    LumSkinEntry entry;
    std::memcpy(entry.name, p, 64);
    // The name is used as a C string below, so its 64 bytes must contain a terminator.
    if (std::memchr(entry.name, 0, 64) == nullptr) return Fail("entry " + std::to_string(i) + " has an unterminated name");
    entry.blockOffset = Read32(p + 68);
    entry.colourKey = Read32(p + 72);
    entry.opacity = Read32(p + 76);
    entry.x = static_cast<int32_t>(Read32(p + 80));
    entry.y = static_cast<int32_t>(Read32(p + 84));
    std::memcpy(entry.reserved, p + 88, 20);
    const std::string name(entry.name);
    auto it = m_entries.insert_or_assign(name, entry).first;
    // Percentages run from 0 to 100: three entries report 0, 50 and 100. A single entry reports
    // 100 at once.
    if (m_progress) m_progress(0, &it->second, count > 1 ? static_cast<int>(i * 100 / (count - 1)) : 100);
  }

  // Blocks, in ascending name order of the entries that use them.
  std::map<uint32_t, LumSkinBlock*> shared;  // offset -> block, for blocks with a share count above 1
  std::map<LumSkinBlock*, uint32_t> users;
  // On failure every block loaded so far is freed: its count becomes the entries attached to it.
  auto fail = [&](std::string message) {
    // The count stored in the container may be wrong or only partly used up when loading stops.
    // With the real number of users, ReleaseAll brings each block to zero exactly once.
    for (const auto& [block, n] : users) block->shareCount = n;
    return Fail(std::move(message));
  };
  uint64_t end = 0;
  size_t index = 0;
  for (auto& [name, entry] : m_entries) {
    const int percent = m_entries.size() > 1 ? static_cast<int>(index * 100 / (m_entries.size() - 1)) : 100;
    ++index;
    // end is where the last block read stops. An offset below it must be the start of a shared
    // block already loaded; new blocks must therefore follow each other in name order.
    if (entry.blockOffset < end) {
      auto found = shared.find(entry.blockOffset);
      if (found == shared.end()) return fail("entry \"" + name + "\" refers back to a block that is not shared");
      entry.block = found->second;
      ++users[entry.block];
      continue;
    }
    const uint64_t offset = entry.blockOffset;
    if (offset + kBlockHeaderSize > size) return fail("block of entry \"" + name + "\" starts past the end");
    const BYTE* h = data + offset;
    auto block = std::make_unique<LumSkinBlock>();
    block->shareCount = Read32(h);
    block->width = Read32(h + 4);
    block->height = Read32(h + 8);
    block->format = Read32(h + 12);
    std::memcpy(block->flags, h + 16, 3);
    block->convertOnLoad = h[19];
    block->needsConversion = Read32(h + 20);
    block->dataLength = Read32(h + 24);
    block->unused = Read32(h + 28);
    std::memcpy(block->reserved, h + 36, 8);
    if (block->shareCount == 0) return fail("block of entry \"" + name + "\" has a share count of 0");
    if (!IsKnownFormat(block->format)) return fail("block of entry \"" + name + "\" has an unknown pixel format");
    if (block->width > 0xFFFF || block->height > 0xFFFF ||
        static_cast<uint64_t>(block->width) * block->height > kMaxBlockPixels)
      return fail("block of entry \"" + name + "\" is too large");
    uint64_t length = block->dataLength;
    // Plain 24-bit blocks get their length from the picture size, and the stored length is
    // ignored. A 10 by 4 picture takes 120 bytes.
    if (block->format == LUMPF_BGR24) {
      length = static_cast<uint64_t>(block->width) * block->height * 3;
      block->dataLength = 0;
    }
    if (offset + kBlockHeaderSize + length > size) return fail("pixels of entry \"" + name + "\" run past the end");
    // Pixels read without conversion must hold every row of their format.
    const uint64_t pixelsNeeded = NeedsConversion(block.get())
                                      ? (IsCompressed(block->format) ? 0 : RawSize(block->format, block->width, block->height))
                                      : static_cast<uint64_t>(block->width) * block->height * 3;
    if (length < pixelsNeeded) return fail("pixels of entry \"" + name + "\" are shorter than the picture");
    block->pixels = new (std::nothrow) BYTE[length ? length : 1];
    if (!block->pixels) return fail("out of memory for the pixels of entry \"" + name + "\"");
    std::memcpy(block->pixels, h + kBlockHeaderSize, length);
    block->dataLength = block->format == LUMPF_BGR24 ? 0 : static_cast<uint32_t>(length);
    // From here the entry owns the block, and it is entered in users at once so that a later
    // failure frees it.
    entry.block = block.release();
    users[entry.block] = 1;
    if (entry.block->shareCount > 1) shared[entry.blockOffset] = entry.block;
    end = offset + length;
    if (m_progress) m_progress(2, &entry, percent);
    // Blocks not converted here keep their stored pixels until ConvertTo24Bit or GetImageBits asks
    // for them.
    if (!m_keepRaw && entry.block->convertOnLoad == 1 && NeedsConversion(entry.block)) {
      if (m_progress) m_progress(5, &entry, percent);
      std::string error;
      if (!ConvertBlock(entry.block, &error)) return fail("block of entry \"" + name + "\": " + error);
    }
  }
  // The share counts must be exact: ReleaseAll frees a block when its count reaches zero.
  for (const auto& [block, n] : users) {
    // Too high a count would leak the block; too low a count would free it while other entries
    // still point to it.
    if (block->shareCount != n) return fail("a block's share count does not match the entries that use it");
  }
  return true;
}

bool LumSkin::ConvertBlock(LumSkinBlock* block, std::string* error) {
  // Makes repeated calls harmless, which matters for shared blocks: the second entry finds the
  // pixels already converted.
  if (block->format == LUMPF_BGR24 || !NeedsConversion(block)) return true;
  const uint64_t w = block->width, h = block->height;
  if (IsCompressed(block->format)) {
    const uint64_t rawSize = RawSize(block->format, w, h);
    BYTE* raw = new (std::nothrow) BYTE[rawSize ? rawSize : 1];
    if (!raw) {
      *error = "out of memory";
      return false;
    }
    uLongf produced = static_cast<uLongf>(rawSize);
    const int status = uncompress(raw, &produced, block->pixels, block->dataLength);
    // A stream that ends cleanly but yields fewer bytes than the picture needs is refused too, as
    // the loops below read every row in full.
    if (status != Z_OK || produced != rawSize) {
      delete[] raw;
      *error = status == Z_OK || status == Z_BUF_ERROR ? "compressed pixels do not inflate to the picture's size"
                                                       : std::string("zlib error ") + zError(status);
      return false;
    }
    delete[] block->pixels;
    block->pixels = raw;
    block->dataLength = static_cast<uint32_t>(rawSize);
    // Inflated 24-bit pixels are already in the final layout, so only the mark is cleared.
    if (block->format == LUMPF_BGR24_Z) {
      block->needsConversion &= ~0xFFu;
      return true;
    }
  }
  const uint32_t base = block->format - block->format % 10;
  BYTE* out = new (std::nothrow) BYTE[w * h * 3 > 0 ? w * h * 3 : 1];
  if (!out) {
    *error = "out of memory";
    return false;
  }
  const BYTE* in = block->pixels;
  BYTE* p = out;
  for (uint64_t y = 0; y < h; ++y) {
    for (uint64_t x = 0; x < w; ++x, p += 3) {
      if (base == LUMPF_RGB565) {
        // The five or six bits of each channel move to the top of a byte and the low bits stay 0,
        // so 0xFFFF becomes 248, 252, 248 rather than full white. Blue is written first.
        const uint32_t c = Read16(in + (y * w + x) * 2);
        p[0] = static_cast<BYTE>((c << 3) & 0xFF);
        p[1] = static_cast<BYTE>((c >> 3) & 0xFC);
        p[2] = static_cast<BYTE>((c >> 8) & 0xF8);
      } else if (base == LUMPF_GREY) {
        p[0] = p[1] = p[2] = in[y * w + x];
      } else {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 of the row with mask 0x20. A
        // set bit becomes white, a clear one black.
        const BYTE bits = in[y * ((w + 7) / 8) + x / 8];
        p[0] = p[1] = p[2] = (bits & (0x80 >> (x % 8))) ? 255 : 0;
      }
    }
  }
  delete[] block->pixels;
  block->pixels = out;
  // Clears just the byte that NeedsConversion tests.
  block->needsConversion &= ~0xFFu;
  return true;
}

const LumSkinEntry* LumSkin::Find(const char* name) const {
  if (!name) return nullptr;
  auto it = m_entries.find(name);
  return it == m_entries.end() ? nullptr : &it->second;
}

BOOL LumSkin::ConvertTo24Bit(const char* name) {
  const LumSkinEntry* entry = Find(name);
  if (!entry || !entry->block) return FALSE;
  std::string error;
  if (!ConvertBlock(entry->block, &error)) {
    std::fprintf(stderr, "LumSkin: entry \"%s\" cannot be converted: %s\n", name, error.c_str());
    return FALSE;
  }
  return TRUE;
}

// The pointer belongs to the skin. It is taken after conversion, because converting replaces the
// pixel array. An entry without a block gives null.
BYTE* LumSkin::GetImageBits(const char* name, int* width, int* height) {
  const LumSkinEntry* entry = Find(name);
  if (!entry || !entry->block) return nullptr;
  if (!ConvertTo24Bit(name)) return nullptr;
  if (width) *width = static_cast<int>(entry->block->width);
  if (height) *height = static_cast<int>(entry->block->height);
  return entry->block->pixels;
}

LuSurface* LumSkin::GetImage(const char* name) {
  if (!name) return nullptr;
  // Cached by entry name, so repeated calls return the same surface, which the caller must not
  // delete. Two entries sharing a block get separate surfaces over the same pixels.
  auto cached = m_images.find(name);
  if (cached != m_images.end()) return cached->second;
  int w = 0, h = 0;
  BYTE* bits = GetImageBits(name, &w, &h);
  if (!bits) return nullptr;
  auto* image = new LuSurface(bits, LUMEM_HEAP, w, h, 3, 1);
  m_images[name] = image;
  return image;
}

BOOL LumSkin::GetTransparentColor(const char* name, COLORREF* colour) const {
  const LumSkinEntry* entry = Find(name);
  if (!entry) return FALSE;
  // A null pointer is allowed and turns the call into a test for the entry. For an unknown name
  // the output is left untouched.
  if (colour) *colour = entry->colourKey;
  return TRUE;
}

// A colour entry keeps its value in the same field as a picture's colour key.
BOOL LumSkin::GetColor(const char* name, COLORREF* colour) const { return GetTransparentColor(name, colour); }

BOOL LumSkin::GetOpacity(const char* name, int* percent) const {
  const LumSkinEntry* entry = Find(name);
  if (!entry) return FALSE;
  if (percent) *percent = static_cast<int>(entry->opacity);
  return TRUE;
}

BOOL LumSkin::GetPosition(const char* name, POINT* point) const {
  const LumSkinEntry* entry = Find(name);
  if (!entry) return FALSE;
  if (point) *point = POINT{entry->x, entry->y};
  return TRUE;
}

void LumSkin::ReleaseAll() {
  for (auto& [name, entry] : m_entries) {
    LumSkinBlock* block = entry.block;
    entry.block = nullptr;
    if (!block) continue;
    // Each entry gives up one share, and the last one frees the block. With a count of 2, the
    // first entry leaves 1 and the second deletes it.
    if (block->shareCount > 0) --block->shareCount;
    if (block->shareCount == 0) {
      delete[] block->pixels;
      delete block;
    }
  }
  for (auto& [name, image] : m_images) {
    // The pixels belonged to the blocks and may already be freed above, so the surface lets go of
    // them before it is deleted.
    image->SetBits(nullptr);
    delete image;
  }
  m_entries.clear();
  m_images.clear();
}
