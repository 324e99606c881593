// Speed of a received voice message: a full 3 s recording from its club message checked and
// loaded (the target is under 10 ms), and with the player's device opened for it as well.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/message_parts.h"
#include "framework/lu_sound_wave.h"
#include "framework/lu_wave_out.h"
#include "online/club_codes.h"
#include "online/payload_headers.h"
#include "online/voice_message.h"
#include "platform/gsm_codec.h"
#include "platform/wave.h"
#include "transport/net_message.h"

namespace {

// A NETMSG_BINARY as the table receives it: seat, "1/1" and the payload of a 3 s tone.
std::unique_ptr<NetMessage> VoiceClubMessage() {
  // Each of the 75 blocks holds 320 samples at 8000 Hz, so the tone is 24000 samples or 3 s long
  // and encodes to 75 * 65 = 4875 bytes.
  bg::audio::GsmCodec codec;
  std::vector<uint8_t> data(75 * 65);
  int16_t samples[320];
  for (int block = 0; block < 75; ++block) {
    // The sample index runs on across the blocks, so the sine has no phase jump where one block
    // ends and the next begins.
    for (int i = 0; i < 320; ++i) samples[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * (block * 320 + i) / 8000));
    codec.Encode(samples, &data[block * 65]);
  }
  Lum::Wave::LuSoundWave recording;
  // 8000 / 320 = 25 blocks a second of 65 bytes give the 1625 bytes per second; the 2 is the size
  // of the samples-per-block field after the base header.
  GSM610WAVEFORMAT format{{WAVE_FORMAT_GSM610, 1, 8000, 1625, 65, 0, 2}, 320};
  recording.SetFormat(&format.wfx);
  // The block points into data, which must stay alive until the recording has been saved.
  Lum::Wave::LuSoundBlock block{data.data(), static_cast<DWORD>(data.size()), 0};
  recording.SetData(&block);
  std::vector<char> image(recording.GetSaveSize());
  recording.SaveToMemory(image.data(), static_cast<DWORD>(image.size()));
  const std::string payload = BuildVoicePayload(reinterpret_cast<const uint8_t*>(image.data()), static_cast<int>(image.size()));
  auto message = std::make_unique<NetMessage>();
  message->SetType(NETMSG_BINARY);
  message->GetDataList().AddText("2");
  message->GetDataList().AddText("1/1");
  // Added with its length, because a binary payload can hold zero bytes, at which text would end.
  message->GetDataList().Add(payload.data(), static_cast<int>(payload.size()));
  return message;
}

void BM_VoiceMessageChecked(benchmark::State& state) {
  // Built once outside the loop, so that encoding the tone stays out of the measured time.
  const std::unique_ptr<NetMessage> message = VoiceClubMessage();
  for (auto _ : state) {
    Lum::Wave::LuSoundWave sound;
    const bool loaded = LoadVoiceMessage(MessageParts(*message).Raw(2), &sound);
    benchmark::DoNotOptimize(loaded);
    // 4875 bytes at 1625 a second are 3000 ms, so a recording loaded only in part is caught too.
    if (!loaded || sound.GetDuration() != 3000) state.SkipWithError("the message was refused");
  }
}
BENCHMARK(BM_VoiceMessageChecked)->Unit(benchmark::kMicrosecond);

void BM_VoiceMessageReadyToPlay(benchmark::State& state) {
  bg::audio::UseDevice(bg::audio::Device::Silent);
  const std::unique_ptr<NetMessage> message = VoiceClubMessage();
  Lum::Wave::LuWaveOut player(32768, 4);
  for (auto _ : state) {
    Lum::Wave::LuSoundWave sound;
    // The format is read only after the load has succeeded, because || stops at the first failure.
    if (!LoadVoiceMessage(MessageParts(*message).Raw(2), &sound) || !player.Open(sound.GetFormat())) {
      state.SkipWithError("not ready to play");
    }
    player.Close(1);
  }
}
BENCHMARK(BM_VoiceMessageReadyToPlay)->Unit(benchmark::kMicrosecond);

}  // namespace
