// LuWaveIn: records from the microphone into one buffer, by default as GSM 6.10 at 8000 Hz mono.
#pragma once

#include "framework/lu_sound.h"
#include "framework/lum_monitor.h"
#include "platform/win32.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Lum::Wave {

class LuWaveIn : public Lum::LumMonitor {
 public:
  enum State { kClosed = 0, kOpen = 1, kRecording = 2, kDone = 4 };
  // Record flags: exactly one must be given.
  enum : DWORD { kWaitFull = 0x01, kReturnAtOnce = 0x02 };

  LuWaveIn();
  ~LuWaveIn() override;
  LuWaveIn(const LuWaveIn&) = delete;
  LuWaveIn& operator=(const LuWaveIn&) = delete;

  // Recorded bytes x 1000 / average bytes per second (0 without a format).
  virtual DWORD GetDuration();

  int GetState() const { return m_state; }
  // A null format opens the default (GSM 6.10, 8000 Hz mono); 1 when the device is open.
  int Open(const WAVEFORMATEX* format);
  int OpenDefault();
  // Records `ms` into one new buffer; 1 when started (and, with kWaitFull, ended).
  int Record(DWORD flags, DWORD ms);
  void Stop();
  void Close();
  // Recorded time in ms while recording, else 0.
  DWORD GetPosition();
  // Hands the recording (format and bare data) to `sound` when it accepts the claim (SetMode 2).
  void SaveTo(LuSound* sound);

 private:
  static void CALLBACK DeviceCallback(HWAVEIN device, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
  const WAVEFORMATEX* Format() const;

  HWAVEIN m_device = nullptr;
  std::vector<BYTE> m_format;  // WAVEFORMATEX with its extra bytes
  std::atomic<int> m_state{kClosed};
  DWORD m_recordFlags = 0;
  std::unique_ptr<WAVEHDR> m_header;
  std::vector<BYTE> m_buffer;
  std::atomic<DWORD> m_recorded{0};  // written by the device callback, then only read
  HANDLE m_done = nullptr;        // manual reset, initially set
  CRITICAL_SECTION m_section;     // guards the state and flags where the caller changes them
};

}  // namespace Lum::Wave
