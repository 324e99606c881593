// LuOggStream: an Ogg Vorbis stream in memory decoded to 16-bit PCM by the integer decoder.
#pragma once

#include "platform/win32.h"

namespace Lum::Wave {

// The read position over the compressed bytes of one opened stream; the decoder owns it and frees
// it through the close callback.
struct LuOggMemorySource {
  const BYTE* data;  // not owned
  size_t size;
  size_t position;
  bool active;
};

class LuOggStream {
 public:
  LuOggStream();
  ~LuOggStream();
  LuOggStream(const LuOggStream&) = delete;
  LuOggStream& operator=(const LuOggStream&) = delete;

  // 1 when the decoder accepted the stream (the bytes must outlive it) and its format was built.
  int Open(const BYTE* data, size_t size);
  void Close();
  const WAVEFORMATEX* GetFormat() const { return &m_format; }
  bool IsOpen() const { return m_opened; }
  // Length of the stream in ms.
  DWORD GetTotalTime();
  // Decodes up to `length` bytes of the range [start, end) ms (end 0: to the end of the stream),
  // beginning `position` bytes into the range; returns the bytes decoded, 0 at the end, <0 on error.
  long Decode(DWORD start, DWORD end, DWORD position, void* destination, DWORD length);
  int BuildFormat();

  static size_t MemoryRead(void* destination, size_t itemSize, size_t count, void* source);
  static int MemorySeek(void* source, int64_t offset, int whence);
  static long MemoryTell(void* source);
  static int MemoryClose(void* source);
  static LuOggMemorySource* CreateMemorySource(const BYTE* data, size_t size);

 private:
  WAVEFORMATEX m_format{};
  bool m_opened = false;
  void* m_decoder = nullptr;  // OggVorbis_File, allocated once, owned
};

}  // namespace Lum::Wave
