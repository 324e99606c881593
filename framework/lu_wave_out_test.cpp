// Tests of the wave output player on the silent device under virtual time: queueing, waiting,
// repeating, stopping, reopening for another format and closing.
#include "framework/lu_wave_out.h"

#include "framework/lu_sound_wave.h"
#include "framework/sound_fixtures.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

using namespace Lum::Wave;
using namespace sound_fixtures;

namespace {

class LuWaveOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bg::audio::UseDevice(bg::audio::Device::Silent);
    // One second of 16-bit stereo at 44100 Hz, and one of GSM 6.10.
    std::vector<BYTE> pcm = MakeWave(Pcm(2, 44100, 16), {}, RampPcm16(2, 44100));
    ASSERT_EQ(m_music.LoadFromMemory(pcm.data(), DWORD(pcm.size())), 1);
    std::vector<BYTE> gsm = MakeWave({WAVE_FORMAT_GSM610, 1, 8000, 1625, 65, 0, 2}, {0x40, 0x01}, std::vector<BYTE>(1625));
    ASSERT_EQ(m_voice.LoadFromMemory(gsm.data(), DWORD(gsm.size())), 1);
  }

  bg::clock::VirtualTime m_time;
  bg::clock::Guard m_guard{"wave out test", 600000, 30000};
  LuSoundWave m_music;
  LuSoundWave m_voice;
};

TEST_F(LuWaveOutTest, WaitEndReturnsAfterTheLastBuffer) {
  LuWaveOut player(4096, 20);
  ASSERT_EQ(player.OpenDefault(), 1);
  EXPECT_EQ(player.GetPosition(), 0u);  // open, not playing
  uint64_t start = bg::clock::Now();
  ASSERT_EQ(player.Play(&m_music, LUPLAY_WAITEND, 0, 500), 1);
  EXPECT_EQ(player.GetState(), LuWaveOut::kDone);
  uint64_t took = bg::clock::Now() - start;
  EXPECT_GE(took, 500u);
  EXPECT_LT(took, 600u);
  EXPECT_EQ(player.GetPosition(), 0u);  // done
  player.Close(0);
  EXPECT_EQ(player.GetState(), LuWaveOut::kClosed);
}

TEST_F(LuWaveOutTest, InterruptRefuseAndQueue) {
  LuWaveOut player(4096, 20);
  ASSERT_EQ(player.OpenDefault(), 1);
  ASSERT_EQ(player.Play(&m_music, LUPLAY_WAITSTART, 0, 1000), 1);
  EXPECT_EQ(player.GetState(), LuWaveOut::kPlaying);
  EXPECT_EQ(player.Play(&m_music, LUPLAY_NOSTOP | LUPLAY_NOINTERRUPT, 0, 100), 0);  // 0x12
  EXPECT_EQ(player.Play(&m_music, LUPLAY_IFIDLE, 0, 100), 0);                       // 0x20
  EXPECT_EQ(player.Play(nullptr, 0, 0, 100), 0);
  // 0x14 waits until the first sound has left the playing state (all of it queued at the device,
  // 1000 ms less the 464 ms the twenty buffers hold), then queues behind it.
  uint64_t before = bg::clock::Now();
  ASSERT_EQ(player.Play(&m_music, LUPLAY_NOINTERRUPT | LUPLAY_NONE, 0, 200), 1);
  EXPECT_GE(bg::clock::Now() - before, 500u);
  // 0x02 alone stops what plays and starts at once.
  before = bg::clock::Now();
  ASSERT_EQ(player.Play(&m_music, LUPLAY_NOSTOP | LUPLAY_WAITSTART, 0, 1000), 1);
  EXPECT_LT(bg::clock::Now() - before, 50u);
  player.Reset();
  EXPECT_EQ(player.GetState(), LuWaveOut::kDone);
  player.Close(1);
}

TEST_F(LuWaveOutTest, RepeatPlaysUntilStoppedAndRefusesQueueing) {
  LuWaveOut player(32768, 4);
  ASSERT_EQ(player.OpenDefault(), 1);
  ASSERT_EQ(player.Play(&m_music, LUPLAY_REPEAT | LUPLAY_WAITSTART, 0, 100), 1);
  Sleep(1000);  // ten times the range
  EXPECT_EQ(player.GetState(), LuWaveOut::kPlaying);
  EXPECT_EQ(player.Play(&m_music, LUPLAY_NOINTERRUPT, 0, 100), 0);
  player.Reset();
  EXPECT_EQ(player.GetState(), LuWaveOut::kDone);
  player.Close(1);
}

TEST_F(LuWaveOutTest, ReopensOnlyForAnotherFormat) {
  LuWaveOut player(32768, 4);
  ASSERT_EQ(player.OpenDefault(), 1);
  ASSERT_EQ(player.Play(&m_voice, LUPLAY_WAITEND, 0, 1000), 1);
  EXPECT_EQ(player.GetState(), LuWaveOut::kDone);
  ASSERT_EQ(player.Play(&m_voice, LUPLAY_WAITEND, 0, 1000), 1);
  ASSERT_EQ(player.Play(&m_music, LUPLAY_WAITEND, 0, 100), 1);
  player.Close(0);
}

TEST_F(LuWaveOutTest, EmptyRangeEndsDoneAndNeverPlayedPlayerDies) {
  {
    LuWaveOut idle(4096, 2);  // never played: no thread, nothing to wait for
  }
  LuWaveOut player(4096, 4);
  ASSERT_EQ(player.OpenDefault(), 1);
  ASSERT_EQ(player.Play(&m_music, LUPLAY_WAITEND, 500, 400), 1);
  EXPECT_EQ(player.GetState(), LuWaveOut::kDone);
  LuSoundWave empty;
  EXPECT_EQ(player.Play(&empty, 0, 0, 100), 0);  // no format
  player.Close(0);
}

TEST_F(LuWaveOutTest, ResetWhileDrainingLeavesAllBuffersFree) {
  LuWaveOut player(32768, 4);
  ASSERT_EQ(player.OpenDefault(), 1);
  ASSERT_EQ(player.Play(&m_music, LUPLAY_WAITSTART, 0, 300), 1);
  // 300 ms fit into the four buffers: the player drains soon after the start.
  bg::clock::BlockUntil([&] { return player.GetState() == LuWaveOut::kDraining; }, bg::clock::DeadlineAfter(100));
  EXPECT_EQ(player.GetState(), LuWaveOut::kDraining);
  player.Reset();
  EXPECT_EQ(player.GetState(), LuWaveOut::kDone);
  // Every buffer is free again: a whole new sound plays to its end.
  ASSERT_EQ(player.Play(&m_music, LUPLAY_WAITEND, 0, 200), 1);
  EXPECT_EQ(player.GetState(), LuWaveOut::kDone);
  player.Close(0);
}

}  // namespace
