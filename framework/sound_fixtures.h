// Test fixtures for the sound tests: WAVE images and Ogg Vorbis streams made in memory.
#pragma once

#include "platform/data_folder.h"
#include "platform/win32.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace sound_fixtures {

inline void PutU32(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(BYTE(v >> (8 * i)));
}

inline void PutTag(std::vector<BYTE>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(BYTE(tag[i]));
}

inline WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = WORD(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// A RIFF WAVE image: a fmt chunk of `fmtBytes` bytes (0: 18 + the extra bytes), an optional 4-byte
// fact chunk, then the data chunk.
inline std::vector<BYTE> MakeWave(WAVEFORMATEX format, const std::vector<BYTE>& extra, const std::vector<BYTE>& data,
                                  bool withFact = false, DWORD fmtBytes = 0) {
  format.cbSize = WORD(extra.size());
  std::vector<BYTE> fmt(reinterpret_cast<const BYTE*>(&format), reinterpret_cast<const BYTE*>(&format) + 18);
  fmt.insert(fmt.end(), extra.begin(), extra.end());
  if (fmtBytes) fmt.resize(fmtBytes);
  std::vector<BYTE> out;
  PutTag(out, "RIFF");
  PutU32(out, 0);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, DWORD(fmt.size()));
  out.insert(out.end(), fmt.begin(), fmt.end());
  if (withFact) {
    PutTag(out, "fact");
    PutU32(out, 4);
    PutU32(out, 1234);
  }
  PutTag(out, "data");
  PutU32(out, DWORD(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  DWORD riff = DWORD(out.size() - 8);
  std::memcpy(out.data() + 4, &riff, 4);
  return out;
}

// 16-bit samples whose value is the frame index in every channel.
inline std::vector<BYTE> RampPcm16(WORD channels, DWORD frames) {
  std::vector<BYTE> out;
  for (DWORD i = 0; i < frames; ++i) {
    for (WORD c = 0; c < channels; ++c) {
      out.push_back(BYTE(i & 0xFF));
      out.push_back(BYTE((i >> 8) & 0x7F));
    }
  }
  return out;
}

// The share of the samples' energy at `hz` (Goertzel): about 1 for a pure tone of that
// frequency, near 0 for other sounds and 0 for silence or no samples.
inline double ToneShare(const int16_t* samples, size_t count, int rate, double hz) {
  if (count == 0) return 0;
  const double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0, energy = 0;
  for (size_t i = 0; i < count; ++i) {
    const double s0 = samples[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
    energy += double(samples[i]) * samples[i];
  }
  if (energy == 0) return 0;
  const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
  return 2 * power / (double(count) * energy);
}

inline std::vector<int16_t> Tone(int channels, int rate, int ms, double hz) {
  std::vector<int16_t> out;
  int frames = rate * ms / 1000;
  for (int i = 0; i < frames; ++i) {
    auto v = int16_t(12000 * std::sin(2 * M_PI * hz * i / rate));
    for (int c = 0; c < channels; ++c) out.push_back(v);
  }
  return out;
}

// Makes an Ogg Vorbis file of a 440 Hz tone at a device path with sox (the decoder library and
// the encoder library cannot share one process: their symbols collide). False without sox.
inline bool MakeOggTone(const char16_t* devicePath, int channels, int rate, double seconds) {
  auto path = bg::MapDevicePath(devicePath);
  if (!path || std::system("test -x /usr/bin/sox") != 0) return false;
  std::string command = "/usr/bin/sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " '" +
                        *path + "' synth " + std::to_string(seconds) + " sine 440 vol 0.5";
  return std::system(command.c_str()) == 0;
}

// Writes bytes to a device path of the data folder; false on failure.
inline bool WriteDeviceFile(const char16_t* devicePath, const std::vector<BYTE>& bytes) {
  auto path = bg::MapDevicePath(devicePath);
  if (!path) return false;
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace sound_fixtures
