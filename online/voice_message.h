// Voice messages: the checks a received voice payload passes before it is played.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Lum::Wave {
class LuSoundWave;
}  // namespace Lum::Wave

// What a received recording may be: at most 16 KiB of WAVE image holding at most 3.1 s of GSM
// 6.10 at 8000 Hz mono (a full recording of the voice dialog is 3 s, 4875 data bytes).
constexpr uint32_t kVoiceMaxImageBytes = 16 * 1024;
constexpr uint32_t kVoiceMaxMs = 3100;

// The WAVE image of a received voice payload (a view into `payload`), or nothing when the
// payload is refused: the header is cut short or of another kind; its length n is 0, more than
// kVoiceMaxImageBytes or more than follows the header; the image is not a RIFF WAVE image whose
// chunks all lie inside it; it lacks the format or the data chunk; the format is not GSM 6.10
// (tag 49, mono, 8000 Hz, 1625 bytes per second, blocks of 65 bytes and 320 samples); or the
// data last longer than kVoiceMaxMs.
std::optional<std::string_view> ReadVoiceMessage(std::string_view payload);

// Checks a received voice payload as above and loads its image into `sound`; false, with
// `sound` left empty, when it is refused. The loaded sound is GSM 6.10 mono at 8000 Hz and lasts
// at most kVoiceMaxMs, so playing it with the wait flag holds the caller that long at most.
bool LoadVoiceMessage(std::string_view payload, Lum::Wave::LuSoundWave* sound);
