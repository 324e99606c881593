// LumSkin: loads one skin container ("SKINDAT") and hands out its images and values by entry name.
#pragma once

#include "platform/win32.h"

#include <cstdint>
#include <map>
#include <string>

class LuSurface;

// Pixel formats of a skin block; the code one higher is the same rows as one zlib stream.
enum LumPixelFormat : uint32_t {
  LUMPF_MONO = 10,
  LUMPF_MONO_Z = 11,
  LUMPF_GREY = 20,
  LUMPF_GREY_Z = 21,
  LUMPF_RGB565 = 30,
  LUMPF_RGB565_Z = 31,
  LUMPF_BGR24 = 40,
  LUMPF_BGR24_Z = 41,
};

// The container header (12 bytes at offset 0).
struct LumSkinHeader {
  uint16_t magic = 0;    // 0x4453
  uint16_t version = 0;  // 7
  uint32_t reserved = 0;
  uint32_t count = 0;    // entry records
};

// One loaded pixel block: a copy of its 44-byte header with the pixel slot pointing at the pixels.
struct LumSkinBlock {
  uint32_t shareCount = 0;  // entries still using the block
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t format = 0;      // LumPixelFormat, left unchanged by conversion
  uint8_t flags[3] = {};
  uint8_t convertOnLoad = 0;
  uint32_t needsConversion = 0;  // only the low byte is read and cleared
  uint32_t dataLength = 0;
  uint32_t unused = 0;
  BYTE* pixels = nullptr;   // owned (new[]): 24-bit rows once converted
  uint8_t reserved[8] = {};
};

// One entry record (108 bytes in the container); the block slot holds the loaded block.
struct LumSkinEntry {
  char name[64] = {};
  LumSkinBlock* block = nullptr;  // shared by the entries of one block; freed by the last release
  uint32_t blockOffset = 0;
  COLORREF colourKey = 0xFFFFFFFFu;  // -1: none
  uint32_t opacity = 100;
  int32_t x = 0;
  int32_t y = 0;
  uint8_t reserved[20] = {};
};

// Progress of Load: kind 0 after each entry record is read, 2 after a block is loaded, 5 just
// before a block is converted at load.
using LumSkinProgress = void (*)(int kind, const LumSkinEntry* entry, int percent);

class LumSkin {
 public:
  LumSkin() = default;
  ~LumSkin();
  LumSkin(const LumSkin&) = delete;
  LumSkin& operator=(const LumSkin&) = delete;

  // Loads the "SKINDAT" resource with this numeric id. False when it is missing or damaged; the
  // skin is then empty and GetLoadError says why.
  bool Load(HINSTANCE instance, int resourceId);
  // Loads a container held in memory (the bytes are copied). Every header, entry, block and
  // pixel range is checked against size, share counts must match the entries that use each block,
  // and compressed blocks converted at load must inflate to exactly their size.
  bool LoadFromMemory(const BYTE* data, size_t size);

  // The block's size and 24-bit pixels (converted first when needed); null, sizes untouched, for a
  // name that is not in the skin or whose pixels cannot be converted.
  BYTE* GetImageBits(const char* name, int* width, int* height);
  // The entry's image, made on first use over its 24-bit pixels and owned by the skin (the
  // surface does not own the pixels). Null for a name that is not in the skin.
  LuSurface* GetImage(const char* name);
  BOOL GetTransparentColor(const char* name, COLORREF* colour) const;
  BOOL GetColor(const char* name, COLORREF* colour) const;
  BOOL GetOpacity(const char* name, int* percent) const;
  BOOL GetPosition(const char* name, POINT* point) const;
  // False for a name that is not in the skin or whose block fails to convert.
  BOOL ConvertTo24Bit(const char* name);
  void ReleaseAll();

  void SetProgressCallback(LumSkinProgress callback) { m_progress = callback; }
  void SetKeepRaw(bool keepRaw) { m_keepRaw = keepRaw; }
  const LumSkinHeader& GetHeader() const { return m_header; }
  size_t GetEntryCount() const { return m_entries.size(); }
  // Why the last Load failed (empty after a successful one).
  const std::string& GetLoadError() const { return m_loadError; }

 private:
  const LumSkinEntry* Find(const char* name) const;
  bool ConvertBlock(LumSkinBlock* block, std::string* error);
  bool Fail(std::string message);

  LumSkinHeader m_header;
  std::map<std::string, LumSkinEntry> m_entries;
  std::map<std::string, LuSurface*> m_images;  // owned; their pixels belong to the blocks
  LumSkinProgress m_progress = nullptr;
  bool m_keepRaw = false;
  int m_resourceId = 0;
  HINSTANCE m_instance = nullptr;
  std::string m_loadError;
};
