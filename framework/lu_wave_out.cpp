// LuWaveOut: the request queue, the player thread feeding the device ring, and the device callback.
#include "framework/lu_wave_out.h"

#include <algorithm>
#include <cstring>

namespace Lum::Wave {

// Plays sounds through a ring of equal buffers cut from one block of memory. Play, on the caller's
// thread, prepares the device, stores the request and releases a semaphore; the player thread
// reads the sound piece by piece into the ring, and the device callback counts the buffers that
// come back. The free count ties the two together: the thread waits while it is zero, and a sound
// that was not stopped is done once it equals the ring size again. Stopping goes through a flag
// that the thread polls, and the idle event tells when it has left the sound.
LuWaveOut::LuWaveOut(DWORD bufferBytes, DWORD bufferCount)
    : m_headers(bufferCount), m_bufferCount(bufferCount), m_data(size_t(bufferBytes) * bufferCount),
      m_bufferBytes(bufferBytes) {
  m_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Set while no request is being played, so a Reset before the first Play does not wait.
  m_idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  m_request = CreateSemaphoreW(nullptr, 0, 2, nullptr);
  InitializeCriticalSection(&m_section);
}

LuWaveOut::~LuWaveOut() {
  if (m_device) Reset();
  // Set before the release below, so the thread finds it on waking and leaves instead of playing.
  m_quit = true;
  if (m_thread) {
    ReleaseSemaphore(m_request, 1, nullptr);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
  // The device goes with its player: left open, the audio driver would go on mixing it while
  // the program ends.
  if (m_device) {
    waveOutClose(m_device);
    m_device = nullptr;
  }
  CloseHandle(m_ready);
  CloseHandle(m_started);
  CloseHandle(m_idle);
  CloseHandle(m_request);
  DeleteCriticalSection(&m_section);
}

DWORD LuWaveOut::HalfBufferMs(DWORD bytes) const {
  if (m_format.empty()) return 10;
  DWORD avg = reinterpret_cast<const WAVEFORMATEX*>(m_format.data())->nAvgBytesPerSec;
  // Half the time the bytes last: 17640 bytes at 176400 per second last 100 ms and give 50. The
  // floor of 1 keeps the waiting loop in Play from spinning on Sleep(0).
  return avg ? std::max<DWORD>(1, DWORD(uint64_t(bytes) * 500 / avg)) : 10;
}

int LuWaveOut::OpenDefault() {
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  return Open(&f);
}

int LuWaveOut::Open(const WAVEFORMATEX* format) {
  if (m_state != kClosed) Close(0);
  if (!format) return 0;
  CopyFormat(format, m_format);
  m_freeCount = LONG(m_bufferCount);
  m_nextHeader = 0;
  for (DWORD i = 0; i < m_bufferCount; ++i) {
    m_headers[i] = WAVEHDR{};
    m_headers[i].lpData = reinterpret_cast<LPSTR>(m_data.data() + size_t(i) * m_bufferBytes);
    m_headers[i].dwBufferLength = m_bufferBytes;
  }
  UINT devices = waveOutGetNumDevs();
  for (UINT attempt = 0; attempt < devices; ++attempt) {
    if (waveOutOpen(&m_device, WAVE_MAPPER, reinterpret_cast<const WAVEFORMATEX*>(m_format.data()),
                    reinterpret_cast<DWORD_PTR>(&LuWaveOut::DeviceCallback), reinterpret_cast<DWORD_PTR>(this),
                    CALLBACK_FUNCTION) == MMSYSERR_NOERROR) {
      m_state = kOpen;
      if (m_hasVolume) waveOutSetVolume(m_device, m_volume);
      return 1;
    }
  }
  m_device = nullptr;
  m_state = kClosed;
  return 0;
}

int LuWaveOut::Play(LuSound* sound, DWORD flags, DWORD start, DWORD end) {
  if (!sound) return 0;
  if ((flags & LUPLAY_NOSTOP) && (flags & LUPLAY_NOINTERRUPT) && IsPlaying()) return 0;
  if ((flags & LUPLAY_IFIDLE) && IsPlaying()) return 0;
  if (!m_thread) {
    // Created on the first Play and kept until the destructor; later plays only release the
    // semaphore.
    m_thread = CreateThread(nullptr, 0, &LuWaveOut::PlayerThread, this, CREATE_SUSPENDED, nullptr);
    if (!m_thread) return 0;
    ResumeThread(m_thread);
    WaitForSingleObject(m_ready, INFINITE);
  }
  if (flags & LUPLAY_NOINTERRUPT) {
    // A repeating sound ends only when stopped, so waiting for it here could last for ever.
    if (m_playFlags & LUPLAY_REPEAT) return 0;
    while (IsPlaying()) Sleep(HalfBufferMs(m_bufferBytes));
  } else if (m_state != kClosed) {
    Reset();
  }
  const WAVEFORMATEX* format = sound->GetFormat();
  if (!format) return 0;
  // With a matching format the device stays open, and buffers still draining from the sound before
  // play out ahead of the new one.
  if (m_state != kClosed && std::memcmp(m_format.data(), format, sizeof(WAVEFORMATEX)) != 0) {
    Close(0);
    if (!Open(format)) return 0;
  } else if (m_state == kClosed && !Open(format)) {
    return 0;
  }
  EnterCriticalSection(&m_section);
  m_end = end;
  m_playFlags = flags;
  // Clears what an earlier Reset left, or the player would end the new sound at once.
  m_stop = false;
  m_sound = sound;
  m_start = start;
  // Set here and not only by the thread, so another Play sees this sound even before the thread
  // wakes.
  m_state = kPlaying;
  LeaveCriticalSection(&m_section);
  // Both events are cleared before the release: cleared after it, they could lose the signals of a
  // short sound and the waits below would hang.
  ResetEvent(m_idle);
  ResetEvent(m_started);
  ReleaseSemaphore(m_request, 1, nullptr);
  if (flags & LUPLAY_WAITSTART) WaitForSingleObject(m_started, INFINITE);
  if (flags & LUPLAY_WAITEND) WaitForSingleObject(m_idle, INFINITE);
  return 1;
}

DWORD LuWaveOut::PlayerThread(LPVOID param) {
  auto* self = static_cast<LuWaveOut*>(param);
  SetEvent(self->m_ready);
  for (;;) {
    WaitForSingleObject(self->m_request, INFINITE);
    if (self->m_quit) {
      SetEvent(self->m_idle);
      ResetEvent(self->m_ready);
      return 0;
    }
    SetEvent(self->m_started);
    self->PlayRequest();
    // The started event stays set until the next Play clears it: a short sound can end before the
    // caller of a start-waiting Play gets to wait, and that caller must not wait for ever.
    SetEvent(self->m_idle);
  }
}

void LuWaveOut::PlayRequest() {
  EnterCriticalSection(&m_section);
  m_state = kPlaying;
  LeaveCriticalSection(&m_section);
  std::vector<BYTE> work(m_bufferBytes);
  LuSoundRequest request{0, work.data(), m_bufferBytes, m_start, m_end};
  const WAVEFORMATEX* format = reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
  do {
    request.offset = 0;
    while (!m_stop) {
      request.size = m_bufferBytes;
      DWORD n = m_sound->Read(&request);
      if (n == 0) break;
      // Waits for the callback to free a buffer, looking about twice per piece. The stop flag is
      // tested here too, so Reset need not wait for a buffer to come back.
      while (m_freeCount == 0 && !m_stop) {
        Sleep(std::max<DWORD>(1, DWORD(uint64_t(n) * 500 / std::max<DWORD>(1, format->nAvgBytesPerSec))));
      }
      if (m_stop) break;
      WriteToDevice(work.data(), n);
      request.offset += n;
    }
  } while ((m_playFlags & LUPLAY_REPEAT) && !m_stop);
  EnterCriticalSection(&m_section);
  // If every buffer is back already, no callback is left to end the draining, so the state goes
  // straight to done; otherwise the last callback changes it. The lock keeps that callback from
  // slipping in between the test and the store.
  m_state = (m_stop || m_freeCount == LONG(m_bufferCount)) ? kDone : kDraining;
  LeaveCriticalSection(&m_section);
  if (m_playFlags & LUPLAY_WAITEND) {
    while (!m_stop && m_freeCount != LONG(m_bufferCount)) Sleep(10);
    m_state = kDone;
  }
}

DWORD LuWaveOut::WriteToDevice(const BYTE* data, DWORD bytes) {
  DWORD written = 0;
  while (written < bytes) {
    WAVEHDR& header = m_headers[m_nextHeader];
    // A header that came back is still prepared from its last round and must be released before it
    // is filled and prepared again.
    if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(m_device, &header, sizeof(WAVEHDR));
    if (m_freeCount == 0) break;
    DWORD piece = std::min(m_bufferBytes, bytes - written);
    std::memcpy(header.lpData, data + written, piece);
    header.dwBufferLength = piece;
    EnterCriticalSection(&m_section);
    // Taken before the write, so the callback cannot count the buffer back in before it was
    // counted out.
    --m_freeCount;
    m_nextHeader = (m_nextHeader + 1) % m_bufferCount;
    LeaveCriticalSection(&m_section);
    waveOutPrepareHeader(m_device, &header, sizeof(WAVEHDR));
    waveOutWrite(m_device, &header, sizeof(WAVEHDR));
    written += piece;
  }
  return written;
}

void CALLBACK LuWaveOut::DeviceCallback(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
  if (msg != WOM_DONE) return;
  auto* self = reinterpret_cast<LuWaveOut*>(instance);
  EnterCriticalSection(&self->m_section);
  ++self->m_freeCount;
  if (self->m_freeCount == LONG(self->m_bufferCount) && self->m_state == kDraining) self->m_state = kDone;
  LeaveCriticalSection(&self->m_section);
}

void LuWaveOut::Reset() {
  m_stop = true;
  // The player must have left the sound first: otherwise it could write another buffer after the
  // device reset.
  WaitForSingleObject(m_idle, INFINITE);
  if (m_device) waveOutReset(m_device);
  for (WAVEHDR& header : m_headers) {
    if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(m_device, &header, sizeof(WAVEHDR));
  }
  EnterCriticalSection(&m_section);
  m_freeCount = LONG(m_bufferCount);
  // A closed player stays closed: "done" would claim a device that is not open.
  if (m_state != kClosed) m_state = kDone;
  m_nextHeader = 0;
  LeaveCriticalSection(&m_section);
}

void LuWaveOut::Close(int immediately) {
  if (m_state == kClosed) return;
  // A repeating sound stays in the playing state, so this wait ends only once another thread stops
  // it.
  if (!immediately) {
    while (m_state == kPlaying || m_state == kDraining) Sleep(10);
  }
  Reset();
  waveOutClose(m_device);
  EnterCriticalSection(&m_section);
  m_freeCount = LONG(m_bufferCount);
  m_state = kClosed;
  m_device = nullptr;
  m_nextHeader = 0;
  LeaveCriticalSection(&m_section);
}

DWORD LuWaveOut::GetVolume() {
  // A closed player answers with the volume it will apply on opening, or full volume when none was
  // set.
  if (m_device == nullptr) return m_hasVolume ? m_volume : 0xFFFFFFFFu;
  DWORD volume = 0;
  waveOutGetVolume(m_device, &volume);
  return volume;
}

void LuWaveOut::SetVolume(DWORD value) {
  // Kept for every later opening: a player whose device is closed must not change the device's
  // own volume, which a closed handle would address.
  m_volume = value;
  m_hasVolume = true;
  if (m_device != nullptr) waveOutSetVolume(m_device, value);
}

DWORD LuWaveOut::GetPosition() {
  if (m_state != kPlaying && m_state != kDraining) return 0;
  MMTIME time{TIME_MS, {}};
  if (waveOutGetPosition(m_device, &time, sizeof time) != MMSYSERR_NOERROR) return 0;
  if (time.wType == TIME_MS) return time.u.ms;
  // The driver may answer in bytes although ms were asked for; 88200 bytes at 176400 a second give
  // 500 ms.
  if (time.wType == TIME_BYTES) {
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
    if (m_format.empty() || format->nAvgBytesPerSec == 0) return 0;
    return DWORD(uint64_t(time.u.cb) * 1000 / format->nAvgBytesPerSec);
  }
  return 0;
}

}  // namespace Lum::Wave
