// Fuzz target: a RIFF WAVE image (such as another player's voice message) loaded into the WAVE
// source, played as the player reads it, and saved again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/fuzz/sound_play.h"
#include "framework/lu_sound_wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Lum::Wave::LuSoundWave sound;
  if (sound.LoadFromMemory(data, static_cast<DWORD>(size)) == 0) {
    return 0;
  }
  bg::fuzz::Play(sound);
  DWORD saveSize = sound.GetSaveSize();
  if (saveSize > 0 && saveSize < (64u << 20)) {
    std::vector<BYTE> saved(saveSize);
    sound.SaveToMemory(saved.data(), saveSize);
  }
  return 0;
}
