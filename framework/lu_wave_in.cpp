// LuWaveIn: opening, recording into one buffer, stopping and handing the recording to a sound.
#include "framework/lu_wave_in.h"

#include <cstring>

namespace Lum::Wave {

// Records into a single buffer that the driver fills and hands back through the callback, which
// stores the byte count, marks the recording done and sets an event. Stopping, closing and a
// waiting Record block on that event. The order is open, record, stop or wait, save, close:
// closing throws away both the format and the recorded bytes.
LuWaveIn::LuWaveIn() {
  // Set from the start, so Stop and Close on a device that never recorded do not wait.
  m_done = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  InitializeCriticalSection(&m_section);
}

LuWaveIn::~LuWaveIn() {
  // Owners close first; a device still open is stopped and closed so no callback outlives us.
  if (m_device) Close();
  CloseHandle(m_done);
  DeleteCriticalSection(&m_section);
}

const WAVEFORMATEX* LuWaveIn::Format() const {
  return m_format.empty() ? nullptr : reinterpret_cast<const WAVEFORMATEX*>(m_format.data());
}

DWORD LuWaveIn::GetDuration() {
  const WAVEFORMATEX* f = Format();
  if (!f || f->nAvgBytesPerSec == 0) return 0;
  return DWORD(uint64_t(m_recorded) * 1000 / f->nAvgBytesPerSec);
}

int LuWaveIn::OpenDefault() {
  GSM610WAVEFORMAT gsm{};
  // One 65-byte block holds 320 samples, so 8000 / 320 = 25 blocks a second make 1625 bytes; the
  // final 2 is the size of wSamplesPerBlock, the extra field after the WAVEFORMATEX.
  gsm.wfx = {WAVE_FORMAT_GSM610, 1, 8000, 1625, 65, 0, 2};
  gsm.wSamplesPerBlock = 320;
  return Open(&gsm.wfx);
}

int LuWaveIn::Open(const WAVEFORMATEX* format) {
  if (!format) return OpenDefault();
  if (m_device) Close();
  CopyFormat(format, m_format);
  UINT devices = waveInGetNumDevs();
  // Each attempt asks the mapper, not a given device; the device count only limits the tries, and
  // with no devices the open fails.
  for (UINT attempt = 0; attempt < devices; ++attempt) {
    if (waveInOpen(&m_device, WAVE_MAPPER, Format(), reinterpret_cast<DWORD_PTR>(&LuWaveIn::DeviceCallback),
                   reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) == MMSYSERR_NOERROR) {
      m_state = kOpen;
      return 1;
    }
  }
  m_device = nullptr;
  m_state = kClosed;
  return 0;
}

int LuWaveIn::Record(DWORD flags, DWORD ms) {
  const WAVEFORMATEX* f = Format();
  bool wait = flags & kWaitFull, atOnce = flags & kReturnAtOnce;
  if (!f || !m_device || wait == atOnce) return 0;
  if (m_state == kRecording) Stop();
  // 3000 ms at 1625 bytes per second need 4875 bytes, which is 75 whole GSM blocks.
  DWORD size = DWORD(uint64_t(ms) * f->nAvgBytesPerSec / 1000);
  m_recorded = 0;
  if (m_header && (m_header->dwFlags & WHDR_PREPARED)) waveInUnprepareHeader(m_device, m_header.get(), sizeof(WAVEHDR));
  m_header = std::make_unique<WAVEHDR>();
  m_buffer.assign(size, 0);
  *m_header = WAVEHDR{};
  m_header->lpData = reinterpret_cast<LPSTR>(m_buffer.data());
  m_header->dwBufferLength = size;
  EnterCriticalSection(&m_section);
  m_state = kRecording;
  m_recordFlags = flags;
  LeaveCriticalSection(&m_section);
  // Cleared before the buffer is queued: cleared later, it could wipe out the callback's signal
  // and leave the waiters blocked.
  ResetEvent(m_done);
  waveInStart(m_device);
  waveInPrepareHeader(m_device, m_header.get(), sizeof(WAVEHDR));
  waveInAddBuffer(m_device, m_header.get(), sizeof(WAVEHDR));
  if (wait) WaitForSingleObject(m_done, INFINITE);
  return 1;
}

void CALLBACK LuWaveIn::DeviceCallback(HWAVEIN, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  if (msg != WIM_DATA) return;
  auto* self = reinterpret_cast<LuWaveIn*>(instance);
  // The count is stored before the event is set, so a thread woken by it reads the final length.
  self->m_recorded = reinterpret_cast<WAVEHDR*>(param1)->dwBytesRecorded;
  self->m_state = kDone;
  SetEvent(self->m_done);
}

void LuWaveIn::Stop() {
  // The reset makes the driver return the unfinished buffer, and its WIM_DATA sets the event
  // awaited next.
  if (m_device) waveInReset(m_device);
  WaitForSingleObject(m_done, INFINITE);
  EnterCriticalSection(&m_section);
  if (m_state != kClosed) m_state = kDone;
  LeaveCriticalSection(&m_section);
}

DWORD LuWaveIn::GetPosition() {
  if (m_state != kRecording) return 0;
  MMTIME time{TIME_MS, {}};
  if (waveInGetPosition(m_device, &time, sizeof time) != MMSYSERR_NOERROR) return 0;
  if (time.wType == TIME_MS) return time.u.ms;
  const WAVEFORMATEX* f = Format();
  if (time.wType == TIME_BYTES && f && f->nAvgBytesPerSec) return DWORD(uint64_t(time.u.cb) * 1000 / f->nAvgBytesPerSec);
  return 0;
}

void LuWaveIn::SaveTo(LuSound* sound) {
  if (!sound || !sound->SetMode(2)) return;
  sound->SetFormat(Format());
  // Only the bytes recorded are passed on, so a recording stopped early carries no silent tail.
  LuSoundBlock block{m_buffer.data(), m_recorded, 0};
  sound->SetData(&block);
}

void LuWaveIn::Close() {
  if (!m_device) return;
  Stop();
  if (m_header && (m_header->dwFlags & WHDR_PREPARED)) waveInUnprepareHeader(m_device, m_header.get(), sizeof(WAVEHDR));
  waveInClose(m_device);
  EnterCriticalSection(&m_section);
  m_state = kClosed;
  m_device = nullptr;
  m_header.reset();
  m_buffer.clear();
  m_recorded = 0;
  m_format.clear();
  LeaveCriticalSection(&m_section);
}

}  // namespace Lum::Wave
