// Voice messages: the payload header, then the RIFF chunks and the GSM format of the image.
#include "online/voice_message.h"

#include "framework/lu_sound_wave.h"
#include "online/club_codes.h"
#include "online/club_layouts.h"
#include "online/payload_headers.h"

#include <cstring>

namespace {

constexpr uint32_t kGsmTag = 49;
constexpr uint32_t kGsmRate = 8000;
// Follows from the block constants: 8000 samples a second make 25 blocks of 320 samples, and 25
// times 65 bytes is 1625.
constexpr uint32_t kGsmBytesPerSecond = 1625;
constexpr uint32_t kGsmBlockBytes = 65;
constexpr uint32_t kGsmBlockSamples = 320;
// WAVEFORMATEX (18 bytes) and the samples-per-block word of its 2 extra bytes.
constexpr uint32_t kGsmFormatBytes = 20;

// Reads a little-endian 16-bit value at any alignment. Going through unsigned char keeps bytes
// from 0x80 up from being sign-extended; the bytes 0x40 0x01 give 320.
uint32_t Word(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8;
}

bool IsGsmFormat(std::string_view format) {
  // Covers the reads below, the last of which takes bytes 18 and 19.
  if (format.size() < kGsmFormatBytes) return false;
  const char* f = format.data();
  const uint32_t extra = Word(f + 16);
  return Word(f) == kGsmTag && Word(f + 2) == 1 && ReadLittleEndian32(f + 4) == kGsmRate &&
         ReadLittleEndian32(f + 8) == kGsmBytesPerSecond && Word(f + 12) == kGsmBlockBytes && extra >= 2 &&
         18 + extra <= format.size() && Word(f + 18) == kGsmBlockSamples;
}

}  // namespace

std::optional<std::string_view> ReadVoiceMessage(std::string_view payload) {
  // Must come before the substr below, which throws when its start lies past the end.
  if (payload.size() < static_cast<size_t>(kVoiceHeaderSize)) return std::nullopt;
  const std::optional<PayloadHeader> header = ReadPayloadHeader(payload);
  if (!header || header->kind != BINARY_VOICE) return std::nullopt;
  // Taken as unsigned, so a negative length would become a huge one and fail the upper limit.
  const auto length = static_cast<uint32_t>(header->length);
  if (length == 0 || length > kVoiceMaxImageBytes) return std::nullopt;
  const std::string_view image = payload.substr(kVoiceHeaderSize, length);

  if (image.size() < 12 || std::memcmp(image.data(), "RIFF", 4) != 0 || std::memcmp(image.data() + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  // The RIFF size does not count its own 8 leading bytes. The sum is made in 64 bits, so a size
  // near 2^32 cannot wrap to a small end. Bytes of the image after this end are not looked at.
  const uint64_t riffEnd = 8 + uint64_t{ReadLittleEndian32(image.data() + 4)};
  if (riffEnd > image.size()) return std::nullopt;
  std::optional<std::string_view> format;
  std::optional<std::string_view> data;
  // Every chunk, with its pad byte after an odd size, must end inside the RIFF chunk.
  for (uint64_t at = 12; at < riffEnd;) {
    if (at + 8 > riffEnd) return std::nullopt;
    const char* chunk = image.data() + at;
    const uint64_t size = ReadLittleEndian32(chunk + 4);
    if (at + 8 + size > riffEnd) return std::nullopt;
    const std::string_view body = image.substr(at + 8, size);
    // The first format and the first data chunk count; a repeated one is passed over, though its
    // bounds are still checked.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !format) format = body;
    if (std::memcmp(chunk, "data", 4) == 0 && !data) data = body;
    at += 8 + size + (size & 1);
  }
  if (!format || !data || !IsGsmFormat(*format)) return std::nullopt;
  // Compares bytes times 1000 with milliseconds times bytes per second, which avoids a rounding
  // division. The limit is 3100 * 1625 / 1000, so 5037 data bytes pass and 5038 do not.
  if (uint64_t{data->size()} * 1000 > uint64_t{kVoiceMaxMs} * kGsmBytesPerSecond) return std::nullopt;
  return image;
}

bool LoadVoiceMessage(std::string_view payload, Lum::Wave::LuSoundWave* sound) {
  if (sound == nullptr) return false;
  // Done before the checks, so a refused payload does not leave the previous recording loaded.
  sound->Unload();
  const std::optional<std::string_view> image = ReadVoiceMessage(payload);
  if (!image || !sound->LoadFromMemory(image->data(), static_cast<DWORD>(image->size()))) return false;
  // The sound reads the image on its own; what it took must be what was checked.
  const WAVEFORMATEX* format = sound->GetFormat();
  if (format == nullptr || format->wFormatTag != kGsmTag || format->nChannels != 1 || format->nSamplesPerSec != kGsmRate ||
      sound->GetDuration() > kVoiceMaxMs) {
    sound->Unload();
    return false;
  }
  return true;
}
