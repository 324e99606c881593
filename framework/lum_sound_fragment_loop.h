// LumSoundFragmentLoop: background music as fragments of one sound: the first once, then the others
// in random order, without end, on a thread and a player of its own.
#pragma once

#include "framework/lu_sound.h"
#include "framework/lu_wave_out.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Lum::Wave {

class LumSoundFragmentLoop {
 public:
  // Kinds of source for the loads.
  enum Kind { kWave = 1, kOgg = 2 };

  LumSoundFragmentLoop();
  virtual ~LumSoundFragmentLoop();
  LumSoundFragmentLoop(const LumSoundFragmentLoop&) = delete;
  LumSoundFragmentLoop& operator=(const LumSoundFragmentLoop&) = delete;

  // Create a source of the kind (replacing the previous one) and load it; the load's result, 0 for
  // another kind.
  virtual int LoadFromFile(LPCWSTR path, int kind);
  virtual int LoadFromResource(HINSTANCE instance, UINT resourceId, LPCWSTR resourceType, int kind);
  // Stops and empties the loop.
  virtual void Stop();

  int InsertFragment(LONG start, LONG end);
  int AddFragment(LONG start, LONG end);
  // 1 when the loop thread runs; 0 when the device is muted or the thread could not start.
  int Start();
  bool IsStopped() const { return m_stopped; }
  bool IsRunning() const { return m_thread != nullptr; }
  // Ends the music; with fade 1 the volume first falls in sixteenths every 100 ms. Returns 1.
  int StopPlayback(int fade);

  // The player, for tests and the volume.
  LuWaveOut& GetPlayer() { return m_player; }
  // Gives the loop a source made elsewhere (owned from now on), for tests that watch the reads.
  void SetSoundForTest(LuSound* sound) { m_sound.reset(sound); }

 private:
  struct Fragment {
    LONG start;
    LONG end;
  };
  static DWORD LoopThread(LPVOID self);
  std::unique_ptr<LuSound> MakeSource(int kind);
  void WaitForThreadEnd();

  LuWaveOut m_player{32768, 4};
  std::unique_ptr<LuSound> m_sound;
  std::vector<Fragment> m_fragments;
  std::atomic<HANDLE> m_thread{nullptr};  // null while no loop thread runs; the thread clears it at its end
  HANDLE m_threadHandle = nullptr;     // the handle to wait on and close
  std::atomic<bool> m_stopped{true};
};

}  // namespace Lum::Wave
