// LuSound: the claim shared by every source, and the PCM range reader.
#include "framework/lu_sound.h"

#include <algorithm>
#include <cstring>

namespace Lum::Wave {

int LuSound::SetMode(int value) {
  if (m_claim != 0 && m_claim != value) return 0;
  m_claim = value;
  return 1;
}

void LuSound::ClearMode() {
  m_claim = 0;
}

void CopyFormat(const WAVEFORMATEX* format, std::vector<BYTE>& out) {
  if (!format) {
    out.clear();
    return;
  }
  const BYTE* bytes = reinterpret_cast<const BYTE*>(format);
  out.assign(bytes, bytes + sizeof(WAVEFORMATEX) + format->cbSize);
}

DWORD ReadPcmRange(const WAVEFORMATEX& format, const BYTE* data, DWORD length, LuSoundRequest* request) {
  if (!data || !request || format.nAvgBytesPerSec == 0 || format.nBlockAlign == 0) return 0;
  // 64-bit products: a range late in a long sound must not wrap around.
  uint64_t avg = format.nAvgBytesPerSec, align = format.nBlockAlign;
  uint64_t startByte = uint64_t(request->start) * avg / 1000;
  uint64_t endByte = uint64_t(request->end) * avg / 1000;
  if (startByte % align) startByte += align - startByte % align;
  endByte -= endByte % align;
  endByte = std::min<uint64_t>(endByte, length);
  // A range whose start lies past its end, or that is used up, gives nothing.
  int64_t remaining = int64_t(endByte) - int64_t(startByte) - int64_t(request->offset);
  DWORD n = remaining > 0 ? DWORD(std::min<int64_t>(request->size, remaining)) : 0;
  if (n > 0) std::memcpy(request->buffer, data + startByte + request->offset, n);
  request->size = n;
  return n;
}

}  // namespace Lum::Wave
