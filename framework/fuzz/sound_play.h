// What a player does with a loaded sound source, for the sound fuzz targets: reads the whole
// sound and a middle range in player-sized pieces, as the wave-out thread asks for them.
#pragma once

#include <vector>

#include "framework/lu_sound.h"

namespace bg::fuzz {

inline void PlayRange(Lum::Wave::LuSound& sound, DWORD start, DWORD end) {
  std::vector<BYTE> buffer(4096);
  Lum::Wave::LuSoundRequest request{};
  request.start = start;
  request.end = end;
  // A bound on the pieces, so that a sound that claims hours is not read to its end.
  for (int piece = 0; piece < 64; ++piece) {
    request.buffer = buffer.data();
    request.size = static_cast<DWORD>(buffer.size());
    DWORD got = sound.Read(&request);
    if (got == 0) {
      break;
    }
    request.offset += got;
  }
}

inline void Play(Lum::Wave::LuSound& sound) {
  if (sound.GetFormat() == nullptr) {
    return;
  }
  DWORD duration = sound.GetDuration();
  PlayRange(sound, 0, duration);
  PlayRange(sound, duration / 3, duration - duration / 3);
}

}  // namespace bg::fuzz
