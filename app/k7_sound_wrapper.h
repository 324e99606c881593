// K7SoundWrapper: the game's twelve sound effects, ranges of one sound played on two channels.
#pragma once

#include "engine/sound_cues.h"
#include "platform/win_types.h"

#include <memory>

namespace Lum::Wave {
class LuSound;
class LuWaveOut;
}  // namespace Lum::Wave

// Plays a cue on the first free of two wave-out channels, so that two effects overlap. Silent
// while the sound option is off, the mute option is on or the program is in the background
// (read from K7App::GetApp when there is one). User-interface thread.
class K7SoundWrapper : public ISoundCues {
 public:
  // The start and end (ms) of each cue's range of the effects sound.
  struct CueRange {
    DWORD startMs;
    DWORD endMs;
  };
  static constexpr CueRange kCues[12] = {
      {1, 407},     {3115, 3175}, {2632, 2827}, {2828, 3114}, {3765, 7764}, {854, 1301},
      {618, 853},   {408, 607},   {1302, 2200}, {3437, 3764}, {7765, 9768}, {9769, 9952},
  };
  // How long a cue waits for a free channel (a little over the longest cue, Victory's 4 s)
  // before it is dropped and the stuck channel reset.
  static constexpr DWORD kChannelWaitMs = 4500;

  K7SoundWrapper();
  ~K7SoundWrapper() override;
  K7SoundWrapper(const K7SoundWrapper&) = delete;
  K7SoundWrapper& operator=(const K7SoundWrapper&) = delete;

  // Codec 1 WAVE, 2 Ogg Vorbis; replaces the loaded sound. The load's result, 0 for another codec.
  virtual int Load(const WCHAR* fileName, int codec);
  virtual int LoadResource(HINSTANCE module, UINT resourceId, const WCHAR* resourceType, int codec);
  // Plays without waiting: 1, or 0 for a cue outside 0 to 11 (checked after the silence rules).
  int PlayCue(K7SoundCue cue) override;
  // Returns when the cue has been played.
  virtual int PlayCueAndWait(K7SoundCue cue);
  // Volume word (left channel low 16 bits, right high) of both channels; returns 1.
  int SetVolume(DWORD volume);

  bool IsLoaded() const { return m_sound != nullptr; }
  // Gives the wrapper a sound made elsewhere (owned from now on), for tests that watch the reads.
  void SetSoundForTest(Lum::Wave::LuSound* sound);
  Lum::Wave::LuWaveOut* GetChannel(int index) { return m_channels[index & 1].get(); }

 private:
  int Play(K7SoundCue cue, DWORD flags);

  std::unique_ptr<Lum::Wave::LuWaveOut> m_channels[2];
  std::unique_ptr<Lum::Wave::LuSound> m_sound;
};
