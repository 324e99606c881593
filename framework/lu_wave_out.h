// LuWaveOut: plays a time range of a sound source on one waveOut device from its own player thread.
#pragma once

#include "framework/lu_sound.h"
#include "framework/lum_monitor.h"
#include "platform/win32.h"

#include <atomic>
#include <vector>

namespace Lum::Wave {

// Bits of the flags argument of LuWaveOut::Play.
enum LuPlayFlags : DWORD {
  LUPLAY_WAITEND = 0x01,      // wait until the sound has ended and every buffer came back
  LUPLAY_NOSTOP = 0x02,       // with LUPLAY_NOINTERRUPT: refused while a sound plays
  LUPLAY_NONE = 0x04,         // no effect
  LUPLAY_REPEAT = 0x08,       // repeat the range until stopped
  LUPLAY_NOINTERRUPT = 0x10,  // wait until the current sound has left the playing state, then play
  LUPLAY_IFIDLE = 0x20,       // refused while a sound plays
  LUPLAY_WAITSTART = 0x40,    // wait until the player thread has started the sound
};

class LuWaveOut : public Lum::LumMonitor {
 public:
  enum State { kClosed = 0, kOpen = 1, kPlaying = 2, kDraining = 3, kDone = 4 };

  LuWaveOut(DWORD bufferBytes, DWORD bufferCount);
  ~LuWaveOut() override;
  LuWaveOut(const LuWaveOut&) = delete;
  LuWaveOut& operator=(const LuWaveOut&) = delete;

  int GetState() const { return m_state; }
  int Open(const WAVEFORMATEX* format);
  // PCM, 44100 Hz, 2 channels, 16 bits.
  int OpenDefault();
  // Queues the range [start, end) ms of `sound` (not owned; it must outlive the play): 1 when queued,
  // 0 when refused.
  int Play(LuSound* sound, DWORD flags, DWORD start, DWORD end);
  void Reset();
  // Closes the device, first waiting for the end of the sound unless `immediately`.
  void Close(int immediately);
  // The player's volume word (left channel low, right high); set on a closed player it waits for
  // the device to open.
  DWORD GetVolume();
  void SetVolume(DWORD value);
  // Play position in ms (0 unless playing or draining).
  DWORD GetPosition();

 private:
  static DWORD PlayerThread(LPVOID self);
  static void CALLBACK DeviceCallback(HWAVEOUT device, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
  void PlayRequest();
  DWORD WriteToDevice(const BYTE* data, DWORD bytes);
  DWORD HalfBufferMs(DWORD bytes) const;
  bool IsPlaying() const { return m_state == kPlaying; }

  HWAVEOUT m_device = nullptr;
  DWORD m_volume = 0xFFFFFFFFu;  // the player's own volume, applied whenever the device opens
  bool m_hasVolume = false;
  std::vector<BYTE> m_format;  // WAVEFORMATEX the device was opened with
  std::atomic<int> m_state{kClosed};
  LuSound* m_sound = nullptr;  // not owned
  DWORD m_start = 0;
  DWORD m_end = 0;
  std::atomic<bool> m_stop{false};
  DWORD m_playFlags = 0;
  std::vector<WAVEHDR> m_headers;
  DWORD m_bufferCount;
  std::vector<BYTE> m_data;  // buffer i at i x buffer bytes
  DWORD m_bufferBytes;
  std::atomic<LONG> m_freeCount{0};
  DWORD m_nextHeader = 0;
  std::atomic<bool> m_quit{false};
  HANDLE m_thread = nullptr;
  HANDLE m_ready = nullptr;    // manual reset, initially clear
  HANDLE m_started = nullptr;  // manual reset, initially clear
  HANDLE m_idle = nullptr;     // manual reset, initially set
  HANDLE m_request = nullptr;  // semaphore, 0 of at most 2
  CRITICAL_SECTION m_section;  // guards the state, free count, next index and request fields
};

}  // namespace Lum::Wave
