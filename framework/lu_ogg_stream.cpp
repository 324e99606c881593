// LuOggStream: memory callbacks, format and range decoding over Tremor.
#include "framework/lu_ogg_stream.h"

#include <tremor/ivorbisfile.h>

#include <cstring>

namespace Lum::Wave {

// Feeds compressed bytes in memory to Tremor through four callbacks and hands out 16-bit PCM for a
// time range. Open creates the memory source, lets the decoder take it over and builds the format
// that Decode later needs for its byte and frame arithmetic. The decoder object lives as long as
// the stream object and is zeroed after each close or failed open, so it can be opened again.
static OggVorbis_File* File(void* decoder) {
  return static_cast<OggVorbis_File*>(decoder);
}

LuOggStream::LuOggStream() : m_decoder(new OggVorbis_File{}) {}

LuOggStream::~LuOggStream() {
  Close();
  delete File(m_decoder);
}

LuOggMemorySource* LuOggStream::CreateMemorySource(const BYTE* data, size_t size) {
  return new LuOggMemorySource{data, size, 0, true};
}

size_t LuOggStream::MemoryRead(void* destination, size_t itemSize, size_t count, void* source) {
  auto* s = static_cast<LuOggMemorySource*>(source);
  // Also ends the stream: at or past the last byte the result is 0.
  if (!s || !s->active || !destination || s->position >= s->size) return 0;
  // The result counts bytes, not items: one item of 2 bytes gives 2.
  size_t n = std::min(s->size - s->position, itemSize * count);
  std::memcpy(destination, s->data + s->position, n);
  s->position += n;
  return n;
}

int LuOggStream::MemorySeek(void* source, int64_t offset, int whence) {
  auto* s = static_cast<LuOggMemorySource*>(source);
  if (!s) return -1;
  int64_t base;
  switch (whence) {
    case 0: base = 0; break;
    case 1: base = int64_t(s->position); break;
    case 2: base = int64_t(s->size); break;
    default: return -1;
  }
  int64_t target = base + offset;
  // Targets outside the data are clamped and still succeed: 100 in a 10-byte source becomes 10.
  // Only a null source or an unknown whence gives -1.
  if (target < 0) target = 0;
  if (target > int64_t(s->size)) target = int64_t(s->size);
  s->position = size_t(target);
  return 0;
}

long LuOggStream::MemoryTell(void* source) {
  auto* s = static_cast<LuOggMemorySource*>(source);
  return s ? long(s->position) : -1;
}

int LuOggStream::MemoryClose(void* source) {
  delete static_cast<LuOggMemorySource*>(source);
  return 0;
}

int LuOggStream::Open(const BYTE* data, size_t size) {
  Close();
  LuOggMemorySource* source = CreateMemorySource(data, size);
  ov_callbacks callbacks{};
  callbacks.read_func = &LuOggStream::MemoryRead;
  callbacks.seek_func = [](void* s, ogg_int64_t offset, int whence) { return MemorySeek(s, offset, whence); };
  callbacks.close_func = &LuOggStream::MemoryClose;
  callbacks.tell_func = &LuOggStream::MemoryTell;
  if (ov_open_callbacks(source, File(m_decoder), nullptr, 0, callbacks) != 0) {
    // A failed open leaves the source to the caller.
    delete source;
    std::memset(File(m_decoder), 0, sizeof(OggVorbis_File));
    return 0;
  }
  // Set before BuildFormat, because Close does nothing while this is false and a refused format
  // would leak the decoder state and the source.
  m_opened = true;
  if (!BuildFormat()) {
    Close();
    return 0;
  }
  return 1;
}

void LuOggStream::Close() {
  if (!m_opened) return;
  ov_clear(File(m_decoder));  // frees the memory source through the close callback
  std::memset(File(m_decoder), 0, sizeof(OggVorbis_File));
  m_opened = false;
}

int LuOggStream::BuildFormat() {
  vorbis_info* info = ov_info(File(m_decoder), -1);
  if (!info || info->channels <= 0 || info->rate <= 0) return 0;
  m_format.wFormatTag = WAVE_FORMAT_PCM;
  m_format.nChannels = WORD(info->channels);
  m_format.nSamplesPerSec = DWORD(info->rate);
  m_format.wBitsPerSample = 16;
  m_format.nBlockAlign = WORD(2 * info->channels);
  m_format.nAvgBytesPerSec = DWORD(info->rate * info->channels * 2);
  m_format.cbSize = 0;
  return 1;
}

DWORD LuOggStream::GetTotalTime() {
  if (!m_opened) return 0;
  ogg_int64_t ms = ov_time_total(File(m_decoder), -1);
  // Tremor reports milliseconds, and a negative code on failure, which becomes 0 here.
  return ms > 0 ? DWORD(ms) : 0;
}

long LuOggStream::Decode(DWORD start, DWORD end, DWORD position, void* destination, DWORD length) {
  if (!m_opened || !destination) return -1;
  int64_t frame = (m_format.wBitsPerSample / 8) * m_format.nChannels;
  if (frame <= 0) return -1;
  int64_t rate = m_format.nSamplesPerSec;
  // At 44100 Hz stereo a frame is 4 bytes: start 200 ms is frame 8820, and position 4096 adds
  // 1024, giving 9844.
  int64_t target = position / frame + int64_t(start) * rate / 1000;
  // Consecutive reads find the decoder already at the target and skip the seek.
  if (ov_pcm_tell(File(m_decoder)) != target && ov_pcm_seek(File(m_decoder), target) != 0) return -1;
  int64_t endSample = int64_t(end) * rate / 1000;
  int64_t wanted = length;
  // With end 300 ms, frame 13230, at most (13230 - 9844) * 4 = 13544 bytes remain from frame 9844.
  if (endSample != 0 && target + wanted / frame > endSample) wanted = (endSample - target) * frame;
  if (wanted <= 0) return 0;
  int bitstream = 0;
  // ov_read may deliver less than asked, so callers loop until they have enough or get 0 or less.
  return ov_read(File(m_decoder), static_cast<char*>(destination), int(std::min<int64_t>(wanted, 1 << 30)), &bitstream);
}

}  // namespace Lum::Wave
