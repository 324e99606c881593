// Fuzz target: a received voice payload (header and WAVE image) checked and loaded as the online
// table takes it, then read as the player reads it. A message that loads must be GSM 6.10 mono
// at 8000 Hz and no longer than the limit, since it is played with the wait flag.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/fuzz/sound_play.h"
#include "framework/lu_sound_wave.h"
#include "online/voice_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Lum::Wave::LuSoundWave sound;
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  if (!LoadVoiceMessage(payload, &sound)) {
    if (sound.GetFormat() != nullptr) __builtin_trap();  // a refused message leaves nothing behind
    return 0;
  }
  const WAVEFORMATEX* format = sound.GetFormat();
  if (format == nullptr || format->wFormatTag != 49 || format->nChannels != 1 || format->nSamplesPerSec != 8000 ||
      sound.GetDuration() > kVoiceMaxMs || !ReadVoiceMessage(payload)) {
    __builtin_trap();
  }
  bg::fuzz::Play(sound);
  return 0;
}
