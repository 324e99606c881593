// LuSoundOGG: loading, decode-all and streaming reads of Ogg Vorbis sounds.
#include "framework/lu_sound_ogg.h"

#include "framework/lu_sound_wave.h"

#include <cstring>

namespace Lum::Wave {

// Loads an Ogg Vorbis sound from a file or a resource and serves PCM ranges from it in one of two
// ways. In decode-all mode LoadStream decodes everything into m_pcm and drops the compressed
// bytes, and Read copies from that image. Otherwise the stream stays open and each Read decodes
// what it needs. Loading, unloading and reading take the source's lock, since they share the
// decoder and the buffers.
LuSoundOGG::LuSoundOGG(bool decodeAll) : m_decodeAll(decodeAll) {}

LuSoundOGG::~LuSoundOGG() {
  Unload();
}

int LuSoundOGG::LoadFromMemory(const void*, DWORD) {
  return 0;
}

DWORD LuSoundOGG::GetSaveSize() {
  return 0;
}

DWORD LuSoundOGG::SaveToMemory(void*, DWORD) {
  return 0;
}

DWORD LuSoundOGG::SetData(LuSoundBlock*) {
  return 0;
}

// The caller holds the lock. The decoder closes first, because it reads from the bytes that are
// freed next.
void LuSoundOGG::ReleaseStreamLocked() {
  m_ogg.Close();
  m_ownedStream.clear();
  m_ownedStream.shrink_to_fit();
  m_stream = nullptr;
  m_streamSize = 0;
  m_streamNotOwned = false;
}

int LuSoundOGG::LoadStream(std::vector<BYTE> owned, const BYTE* inPlace, DWORD size) {
  Lock();
  ReleaseStreamLocked();
  m_pcm.clear();
  if (inPlace) {
    m_stream = inPlace;
    m_streamNotOwned = true;
  } else {
    m_ownedStream = std::move(owned);
    // Taken after the move, so it points into the member that keeps the bytes alive while the
    // decoder is open.
    m_stream = m_ownedStream.data();
  }
  m_streamSize = size;
  if (!m_ogg.Open(m_stream, m_streamSize)) {
    ReleaseStreamLocked();
    Unlock();
    return 0;
  }
  const BYTE* format = reinterpret_cast<const BYTE*>(m_ogg.GetFormat());
  // BuildFormat sets cbSize to 0, so the plain structure is the whole format.
  m_format.assign(format, format + sizeof(WAVEFORMATEX));
  m_duration = m_ogg.GetTotalTime();
  if (m_decodeAll) {
    const WAVEFORMATEX& f = *m_ogg.GetFormat();
    DWORD bytes = DWORD(uint64_t(m_duration) * f.nAvgBytesPerSec / 1000);
    bytes += bytes % f.nBlockAlign;
    m_pcm.assign(bytes, 0);
    DWORD done = 0;
    while (done < bytes) {
      // Start 0 and end 0 select the whole stream; `done` is the byte position in it.
      long n = m_ogg.Decode(0, 0, done, m_pcm.data() + done, std::min<DWORD>(4096, bytes - done));
      // An early end or an error leaves the rest of m_pcm zero, which is silence.
      if (n <= 0) break;
      done += DWORD(n);
    }
    ReleaseStreamLocked();
  }
  Unlock();
  return 1;
}

int LuSoundOGG::LoadFromFile(LPCWSTR path) {
  std::vector<BYTE> bytes;
  if (!ReadWholeFile(path, bytes)) return 0;
  // Read before the move below, which may leave the vector empty.
  DWORD size = DWORD(bytes.size());
  return LoadStream(std::move(bytes), nullptr, size);
}

int LuSoundOGG::LoadFromResource(HINSTANCE instance, UINT resourceId, LPCWSTR resourceType) {
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (!FindResourceBytes(instance, resourceId, resourceType, &data, &size)) return 0;
  return LoadStream({}, data, size);
}

void LuSoundOGG::Unload() {
  Lock();
  ReleaseStreamLocked();
  m_pcm.clear();
  m_pcm.shrink_to_fit();
  m_format.clear();
  m_duration = 0;
  Unlock();
}

const WAVEFORMATEX* LuSoundOGG::GetFormat() {
  return m_format.empty() ? nullptr : reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
}

void LuSoundOGG::SetFormat(const WAVEFORMATEX* format) {
  Lock();
  CopyFormat(format, m_format);
  Unlock();
}

DWORD LuSoundOGG::GetDuration() {
  return m_duration;
}

DWORD LuSoundOGG::Read(LuSoundRequest* request) {
  if (!request) return 0;
  Lock();
  DWORD total = 0;
  const WAVEFORMATEX* format = GetFormat();
  if (m_decodeAll) {
    total = format && !m_pcm.empty() ? ReadPcmRange(*format, m_pcm.data(), DWORD(m_pcm.size()), request) : 0;
  } else if (m_ogg.IsOpen()) {
    BYTE* out = static_cast<BYTE*>(request->buffer);
    while (total < request->size) {
      // One call may yield only part of the request, so offset and buffer both advance by what has
      // arrived.
      long n = m_ogg.Decode(request->start, request->end, request->offset + total, out + total, request->size - total);
      if (n <= 0) break;
      total += DWORD(n);
    }
  }
  Unlock();
  return total;
}

}  // namespace Lum::Wave
