// Fuzz target: an Ogg Vorbis stream loaded both ways the game loads its sounds (decoded whole at
// load, and streamed while playing), then played as the player reads it.
#include <cstddef>
#include <cstdint>

#include "framework/fuzz/sound_play.h"
#include "framework/lu_sound_ogg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool decodeAll : {true, false}) {
    Lum::Wave::LuSoundOGG sound(decodeAll);
    if (sound.LoadFromMemory(data, static_cast<DWORD>(size)) != 0) {
      bg::fuzz::Play(sound);
    }
  }
  return 0;
}
