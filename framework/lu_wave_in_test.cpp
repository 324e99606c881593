// Tests of the voice recorder on the silent microphone under virtual time, and of the saved
// recording as a WAVE file that an outside decoder reads.
#include "framework/lu_wave_in.h"

#include "framework/lu_sound_wave.h"
#include "framework/sound_fixtures.h"
#include "platform/clock.h"
#include "platform/test_outside_programs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

using namespace Lum::Wave;
using namespace sound_fixtures;

namespace {

// Drives the recorder through refused requests, timed and early-stopped recordings and a saved
// voice message, on the silent device and in virtual time, so durations can be compared exactly.
// The last test follows the data the whole way: a tone goes into the microphone, the recording
// into a sound, the sound into a WAVE image and a file, and an outside decoder turns that back
// into samples that are measured.
class LuWaveInTest : public ::testing::Test {
 protected:
  void SetUp() override { bg::audio::UseDevice(bg::audio::Device::Silent); }
  bg::clock::VirtualTime m_time;
  bg::clock::Guard m_guard{"wave in test", 600000, 30000};
};

TEST_F(LuWaveInTest, RefusesBadRequests) {
  LuWaveIn recorder;
  EXPECT_EQ(recorder.Record(LuWaveIn::kReturnAtOnce, 3000), 0);  // closed
  recorder.Stop();                                              // never recorded: returns at once
  ASSERT_EQ(recorder.OpenDefault(), 1);
  EXPECT_EQ(recorder.GetState(), LuWaveIn::kOpen);
  // No flag and both flags are refused alike: Record wants exactly one way of returning.
  EXPECT_EQ(recorder.Record(0, 3000), 0);
  EXPECT_EQ(recorder.Record(LuWaveIn::kWaitFull | LuWaveIn::kReturnAtOnce, 3000), 0);
  recorder.Close();
  EXPECT_EQ(recorder.GetState(), LuWaveIn::kClosed);
}

TEST_F(LuWaveInTest, RecordsThreeSecondsWithoutBlocking) {
  LuWaveIn recorder;
  ASSERT_EQ(recorder.Open(nullptr), 1);
  uint64_t start = bg::clock::Now();
  ASSERT_EQ(recorder.Record(LuWaveIn::kReturnAtOnce, 3000), 1);
  // No virtual time has passed, which shows that Record did not wait for the buffer.
  EXPECT_EQ(bg::clock::Now(), start);
  EXPECT_EQ(recorder.GetState(), LuWaveIn::kRecording);
  Sleep(1000);
  EXPECT_EQ(recorder.GetPosition(), 1000u);
  // 1000 + 2100 ms is past the 3000 ms buffer, so it has come back and the state has changed
  // without a Stop.
  Sleep(2100);
  EXPECT_EQ(recorder.GetState(), LuWaveIn::kDone);
  EXPECT_EQ(recorder.GetDuration(), 3000u);
  EXPECT_EQ(recorder.GetPosition(), 0u);

  // Stopped early, the recording keeps the blocks so far.
  ASSERT_EQ(recorder.Record(LuWaveIn::kReturnAtOnce, 3000), 1);
  Sleep(1000);
  recorder.Stop();
  EXPECT_EQ(recorder.GetState(), LuWaveIn::kDone);
  // One second is 25 blocks of 65 bytes, or 1625 bytes, which converts back to exactly 1000 ms.
  EXPECT_EQ(recorder.GetDuration(), 1000u);
  recorder.Close();
}

TEST_F(LuWaveInTest, SavedVoiceMessageDecodesOutside) {
  // A tone for the microphone, so the decoded file can be told from silence.
  std::vector<int16_t> tone = Tone(1, 8000, 3000, 440);
  bg::audio::SetSilentMicrophoneSamples(tone.data(), tone.size());
  LuWaveIn recorder;
  ASSERT_EQ(recorder.OpenDefault(), 1);
  ASSERT_EQ(recorder.Record(LuWaveIn::kWaitFull, 3000), 1);
  EXPECT_EQ(recorder.GetState(), LuWaveIn::kDone);
  LuSoundWave voice;
  // Handed over before Close, which clears the format and the recorded bytes.
  recorder.SaveTo(&voice);
  recorder.Close();
  bg::audio::SetSilentMicrophoneSamples(nullptr, 0);
  // The data starts at byte 48: 12 for the RIFF header, 8 + 20 for the format chunk and 8 for the
  // data chunk header. 3000 ms at 1625 bytes a second add 4875.
  ASSERT_EQ(voice.GetSaveSize(), 46u + 2 + 4875);
  std::vector<BYTE> image(voice.GetSaveSize());
  ASSERT_EQ(voice.SaveToMemory(image.data(), DWORD(image.size())), image.size());
  // The GSM 6.10 format as the WAVE packing stores it, and 75 blocks of data.
  DWORD fmtSize = 0, dataSize = 0;
  std::memcpy(&fmtSize, image.data() + 16, 4);
  EXPECT_EQ(fmtSize, 20u);
  GSM610WAVEFORMAT format{};
  std::memcpy(&format, image.data() + 20, sizeof format);
  EXPECT_EQ(format.wfx.wFormatTag, 49);
  EXPECT_EQ(format.wfx.nChannels, 1);
  EXPECT_EQ(format.wfx.nSamplesPerSec, 8000u);
  EXPECT_EQ(format.wfx.nAvgBytesPerSec, 1625u);
  EXPECT_EQ(format.wfx.nBlockAlign, 65);
  EXPECT_EQ(format.wfx.cbSize, 2);
  EXPECT_EQ(format.wSamplesPerBlock, 320);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + 40), 4), "data");
  std::memcpy(&dataSize, image.data() + 44, 4);
  EXPECT_EQ(dataSize, 4875u);

  // A claimed sound refuses a second recording.
  LuSoundWave claimed;
  claimed.SetMode(5);
  recorder.SaveTo(&claimed);
  EXPECT_EQ(claimed.GetFormat(), nullptr);

  ASSERT_TRUE(WriteDeviceFile(u"\\voice.wav", image));
  std::string sox = "/usr/bin/sox";
  BG_NEED_OUTSIDE(std::system("test -x /usr/bin/sox") == 0, "sox");
  std::string path = *bg::MapDevicePath(u"\\voice.wav");
  std::string raw = path + ".raw";
  // Raw 16-bit mono output has no header, so the file can be read straight into int16_t samples.
  std::string command = sox + " -q " + path + " -t raw -e signed -b 16 -r 8000 -c 1 " + raw;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  FILE* f = std::fopen(raw.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Room for more than the 24000 samples expected, so a decoder writing too many would show in the
  // count.
  std::vector<int16_t> decoded(30000);
  size_t n = std::fread(decoded.data(), 2, decoded.size(), f);
  std::fclose(f);
  EXPECT_EQ(n, 24000u);  // 75 blocks of 320 samples
  double energy = 0;
  // The first 4000 samples, half a second, are left out of both the level and the tone check.
  for (size_t i = 4000; i < n; ++i) energy += double(decoded[i]) * decoded[i];
  EXPECT_GT(std::sqrt(energy / double(n - 4000)), 3000.0) << "the tone survived the codec";
  EXPECT_GT(ToneShare(decoded.data() + 4000, n - 4000, 8000, 440), 0.8) << "and is still a 440 Hz tone";
}

}  // namespace
