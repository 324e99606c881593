// LuSoundWave: parsing, range reading and writing of RIFF WAVE images.
#include "framework/lu_sound_wave.h"

#include "framework/lu_file.h"
#include "platform/resources.h"

#include <algorithm>
#include <cstring>

namespace Lum::Wave {

// Assembles the value lowest byte first, so it needs no alignment and does not depend on the
// machine's byte order. Each byte is widened to DWORD before its shift, which keeps a top byte of
// 0x80 or more out of the sign bit. The bytes 24 08 00 00 give 0x824, or 2084.
static DWORD ReadU32(const BYTE* p) {
  return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

static void WriteU32(BYTE* p, DWORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
  p[2] = BYTE(v >> 16);
  p[3] = BYTE(v >> 24);
}

// The formats the audio device plays: PCM of 8 or 16 bits, and GSM 6.10.
static bool IsPlayableFormat(const WAVEFORMATEX& f) {
  // A zero rate would make the division in GetDuration impossible, so such a format is refused at
  // load.
  if (f.nBlockAlign == 0 || f.nAvgBytesPerSec == 0 || f.nChannels == 0) return false;
  if (f.wFormatTag == WAVE_FORMAT_PCM) return f.wBitsPerSample == 8 || f.wBitsPerSample == 16;
  return f.wFormatTag == WAVE_FORMAT_GSM610;
}

bool ReadWholeFile(LPCWSTR path, std::vector<BYTE>& out) {
  LuFile file;
  if (!file.Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) return false;
  DWORD size = file.GetSize();
  // Zero and the all-ones error value are both turned away before the buffer is sized.
  if (size == 0 || size == 0xFFFFFFFFu) return false;
  out.resize(size);
  // A short read counts as failure, but out keeps its new size, so callers must ignore its
  // contents on false.
  bool ok = file.Read(out.data(), 1, size) == size;
  file.Close();
  return ok;
}

bool FindResourceBytes(HINSTANCE instance, UINT resourceId, LPCWSTR resourceType, const BYTE** data, DWORD* size) {
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(resourceId), resourceType);
  if (!found) return false;
  HGLOBAL loaded = LoadResource(instance, found);
  if (!loaded) return false;
  *data = static_cast<const BYTE*>(LockResource(loaded));
  *size = SizeofResource(instance, found);
  // The pointer refers to the module's own mapped bytes: nothing has to be freed, and it stays
  // valid while the module is loaded. Both outputs may already have been written when this returns
  // false.
  return *data != nullptr && *size > 0;
}

LuSoundWave::~LuSoundWave() {
  Unload();
}

// Call with the lock held. m_format is left alone on purpose: SetData drops the old audio through
// here and goes on using the current format.
void LuSoundWave::FreeImageLocked() {
  m_ownedImage.clear();
  m_ownedImage.shrink_to_fit();
  m_image = nullptr;
  m_imageSize = 0;
  m_dataOffset = 0;
  m_dataLength = 0;
  m_imageNotOwned = false;
  m_imageIsRiff = false;
}

// Walks the chunks in a fixed order: fmt, an optional fact, then data. Offsets are summed in 64
// bits, so a huge chunk length cannot wrap past the size checks. With a 16-byte fmt chunk and no
// fact, the data header is at 36 and the samples start at 44.
bool LuSoundWave::ParseImage() {
  const BYTE* p = m_image;
  uint64_t size = m_imageSize;
  auto fail = [&] {
    FreeImageLocked();
    m_format.clear();
    return false;
  };
  if (size < 20 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0 ||
      std::memcmp(p + 12, "fmt", 3) != 0)
    return fail();
  uint64_t fmtSize = ReadU32(p + 16);
  if (20 + fmtSize > size) return fail();
  // Zero-filled up to at least a full WAVEFORMATEX, so a 16-byte chunk can be read through the
  // structure without running off the end.
  m_format.assign(std::max<uint64_t>(fmtSize, sizeof(WAVEFORMATEX)), 0);
  std::memcpy(m_format.data(), p + 20, fmtSize);
  auto* format = reinterpret_cast<WAVEFORMATEX*>(m_format.data());
  // The extra format bytes must lie inside the fmt chunk; a 16-byte PCM chunk has none.
  if (fmtSize < sizeof(WAVEFORMATEX)) format->cbSize = 0;
  // A 20-byte fmt chunk may declare 2 extra bytes (18 + 2 = 20), but 4 would need 22 and is
  // refused. SaveToMemory later copies cbSize bytes relying on this.
  if (sizeof(WAVEFORMATEX) + uint64_t(format->cbSize) > m_format.size()) return fail();
  if (!IsPlayableFormat(*format)) return fail();
  uint64_t header = 20 + fmtSize;
  // Steps over the fact header and its body. With a 20-byte fmt chunk, fact sits at 40, and a
  // 4-byte body moves the data header to 28 + 20 + 4 = 52.
  if (header + 8 <= size && std::memcmp(p + header, "fact", 4) == 0) header = 28 + fmtSize + ReadU32(p + header + 4);
  if (header + 8 > size || std::memcmp(p + header, "data", 4) != 0) return fail();
  uint64_t dataLength = ReadU32(p + header + 4);
  if (header + 8 + dataLength > size) return fail();
  m_dataOffset = DWORD(header + 8);
  m_dataLength = DWORD(dataLength);
  m_imageIsRiff = true;
  return true;
}

int LuSoundWave::LoadFromMemory(const void* data, DWORD length) {
  // Unload takes the lock itself, so it runs before Lock here. The previous sound is gone even
  // when the new one is refused.
  Unload();
  if (!data || length == 0) return 0;
  Lock();
  m_ownedImage.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + length);
  m_image = m_ownedImage.data();
  m_imageSize = length;
  bool ok = ParseImage();
  Unlock();
  return ok ? 1 : 0;
}

int LuSoundWave::LoadFromFile(LPCWSTR path) {
  Unload();
  std::vector<BYTE> bytes;
  // The disk read happens before locking, so the lock is not held during file access.
  if (!ReadWholeFile(path, bytes)) return 0;
  Lock();
  m_ownedImage = std::move(bytes);
  m_image = m_ownedImage.data();
  m_imageSize = DWORD(m_ownedImage.size());
  bool ok = ParseImage();
  Unlock();
  return ok ? 1 : 0;
}

int LuSoundWave::LoadFromResource(HINSTANCE instance, UINT resourceId, LPCWSTR resourceType) {
  Unload();
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!FindResourceBytes(instance, resourceId, resourceType, &data, &size)) return 0;
  Lock();
  m_image = data;
  m_imageSize = size;
  // m_ownedImage stays empty here; m_image points straight at the resource bytes.
  m_imageNotOwned = true;
  bool ok = ParseImage();
  Unlock();
  return ok ? 1 : 0;
}

DWORD LuSoundWave::GetSaveSize() {
  if (m_format.empty()) return 0;
  return 46 + reinterpret_cast<const WAVEFORMATEX*>(m_format.data())->cbSize + m_dataLength;
}

DWORD LuSoundWave::SaveToMemory(void* buffer, DWORD capacity) {
  Lock();
  DWORD total = GetSaveSize();
  // GetSaveSize returns 0 without a format, so this also protects the format pointer taken below.
  if (total == 0 || !buffer || capacity < total || (!m_image && m_dataLength > 0)) {
    Unlock();
    return 0;
  }
  const auto* format = reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
  // The fmt chunk is written with its cbSize field even for plain PCM. With no extra bytes and
  // 1000 data bytes, formatBytes is 18, the total 1046, the RIFF length 1038, and the samples
  // begin at 46. No fact chunk is written.
  DWORD formatBytes = sizeof(WAVEFORMATEX) + format->cbSize;
  BYTE* out = static_cast<BYTE*>(buffer);
  std::memcpy(out, "RIFF", 4);
  WriteU32(out + 4, total - 8);
  std::memcpy(out + 8, "WAVE", 4);
  std::memcpy(out + 12, "fmt ", 4);
  WriteU32(out + 16, formatBytes);
  std::memcpy(out + 20, m_format.data(), formatBytes);
  std::memcpy(out + 20 + formatBytes, "data", 4);
  WriteU32(out + 24 + formatBytes, m_dataLength);
  if (m_dataLength > 0) std::memcpy(out + 28 + formatBytes, m_image + m_dataOffset, m_dataLength);
  Unlock();
  return total;
}

void LuSoundWave::Unload() {
  m_format.clear();
  Lock();
  FreeImageLocked();
  Unlock();
}

const WAVEFORMATEX* LuSoundWave::GetFormat() {
  return m_format.empty() ? nullptr : reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
}

void LuSoundWave::SetFormat(const WAVEFORMATEX* format) {
  Lock();
  CopyFormat(format, m_format);
  // A parsed image keeps its data length in the data chunk header, just before the samples.
  if (m_image && m_imageIsRiff && m_dataOffset >= 4) m_dataLength = ReadU32(m_image + m_dataOffset - 4);
  Unlock();
}

DWORD LuSoundWave::GetDuration() {
  const WAVEFORMATEX* format = GetFormat();
  if (!format || format->nAvgBytesPerSec == 0) return 0;
  // The product is taken in 64 bits because 32 would overflow above about 4.29 million bytes.
  // 88200 bytes at 44100 bytes per second give 2000 ms.
  return DWORD(uint64_t(m_dataLength) * 1000 / format->nAvgBytesPerSec);
}

DWORD LuSoundWave::Read(LuSoundRequest* request) {
  Lock();
  DWORD n = 0;
  const WAVEFORMATEX* format = GetFormat();
  if (m_image && format) {
    n = ReadPcmRange(*format, m_image + m_dataOffset, m_dataLength, request);
  } else if (request) {
    // Reports an empty result, so the caller does not take a stale size for data.
    request->size = 0;
  }
  Unlock();
  return n;
}

DWORD LuSoundWave::SetData(LuSoundBlock* block) {
  if (m_format.empty() || !block || (!block->data && block->length > 0)) return 0;
  Lock();
  FreeImageLocked();
  m_ownedImage.assign(static_cast<const BYTE*>(block->data), static_cast<const BYTE*>(block->data) + block->length);
  m_image = m_ownedImage.data();
  m_imageSize = block->length;
  // Bare data has no header, so samples start at 0. FreeImageLocked has cleared m_imageIsRiff,
  // which stops SetFormat from looking for a length in front of them.
  m_dataOffset = 0;
  m_dataLength = block->length;
  block->total += block->length;
  Unlock();
  return block->length;
}

}  // namespace Lum::Wave
