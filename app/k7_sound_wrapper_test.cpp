// K7SoundWrapper: each cue's range, the silence rules, two busy channels and a channel that never frees.
#include "app/k7_sound_wrapper.h"

#include "app/k7_test_app.h"
#include "app/k7_test_support.h"
#include "framework/lu_sound_wave.h"
#include "framework/lu_wave_out.h"
#include "framework/sound_fixtures.h"
#include "platform/clock.h"
#include "platform/wave.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

using Lum::Wave::LuWaveOut;

// A WAVE source that records the ranges the players ask for.
class RecordingSound : public Lum::Wave::LuSoundWave {
 public:
  // Only a read at offset 0 is recorded, so the later chunks of a range add no entries. The lock
  // covers the list alone and is released before the real read.
  DWORD Read(Lum::Wave::LuSoundRequest* request) override {
    {
      std::lock_guard lock(m_lock);
      if (request->offset == 0) ranges.push_back({request->start, request->end});
    }
    return LuSoundWave::Read(request);
  }
  // Returns a copy made under the lock, so a test can examine it while a channel goes on reading.
  std::vector<std::pair<DWORD, DWORD>> Ranges() {
    std::lock_guard lock(m_lock);
    return ranges;
  }
  std::vector<std::pair<DWORD, DWORD>> ranges;  // guarded by m_lock

 private:
  std::mutex m_lock;
};

class K7SoundWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    k7test::FreshDataFolder();
    bg::audio::UseDevice(bg::audio::Device::Silent);
    // Ten seconds of 8 kHz mono: every cue's range lies inside.
    std::vector<BYTE> wave =
        sound_fixtures::MakeWave(sound_fixtures::Pcm(1, 8000, 16), {}, std::vector<BYTE>(8000 * 2 * 10, 0));
    m_sound = new RecordingSound;
    // The wave holds 8000 samples a second of 2 bytes for 10 seconds, 160000 bytes. The last cue
    // range ends at 9952 ms, just inside it.
    ASSERT_EQ(m_sound->LoadFromMemory(wave.data(), static_cast<DWORD>(wave.size())), 1);
    // From here the wrapper owns the sound; the bare m_sound pointer is kept only to look at the
    // recorded ranges.
    m_wrapper.SetSoundForTest(m_sound);
  }
  // Polls each channel in turn until it neither plays nor drains. Tests call it between cues so
  // that the next one gets channel 0 at once and its timing holds no wait for a channel.
  void WaitIdle() {
    for (int i = 0; i < 2; ++i)
      while (m_wrapper.GetChannel(i)->GetState() == LuWaveOut::kPlaying ||
             m_wrapper.GetChannel(i)->GetState() == LuWaveOut::kDraining)
        Sleep(10);
  }

  // Declared first, so the virtual clock exists before the application and the wrapper are built
  // and outlasts them both. The wrapper in turn is destroyed before the application whose options
  // it reads.
  bg::clock::VirtualTime m_time{100000};
  bg::clock::Guard m_guard{"sound wrapper test", 600000, 60000};
  K7TestApp m_app;
  K7SoundWrapper m_wrapper;
  RecordingSound* m_sound = nullptr;  // owned by m_wrapper
};

TEST_F(K7SoundWrapperTest, EachCuePlaysItsRange) {
  struct Case {
    K7SoundCue cue;
    DWORD start, end;
  } cases[] = {{K7SoundCue::CheckerMove, 1, 407},     {K7SoundCue::Click, 3115, 3175},
               {K7SoundCue::BoxOpen, 2632, 2827},     {K7SoundCue::KeyType, 2828, 3114},
               {K7SoundCue::Victory, 3765, 7764},     {K7SoundCue::ClockTick, 854, 1301},
               {K7SoundCue::Popup, 618, 853},         {K7SoundCue::DoubleAccepted, 408, 607},
               {K7SoundCue::DiceRoll, 1302, 2200},    {K7SoundCue::BearOff, 3437, 3764},
               {K7SoundCue::Defeat, 7765, 9768},      {K7SoundCue::IllegalMove, 9769, 9952}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.cue));
    WaitIdle();
    // Cleared only after both channels are idle, so the front entry checked below belongs to this
    // cue and not to a late read of the previous one.
    m_sound->ranges.clear();
    uint64_t before = bg::clock::Now();
    EXPECT_EQ(m_wrapper.PlayCueAndWait(c.cue), 1);
    // A tenth is allowed for timing: Click lasts 60 ms and must take at least 54, Victory lasts
    // 3999 ms and must take at least 3599.
    EXPECT_GE(bg::clock::Now() - before, static_cast<uint64_t>(c.end - c.start) * 9 / 10) << "waits for the end";
    ASSERT_FALSE(m_sound->Ranges().empty());
    EXPECT_EQ(m_sound->Ranges().front(), std::make_pair(c.start, c.end));
  }
  WaitIdle();
  uint64_t before = bg::clock::Now();
  EXPECT_EQ(m_wrapper.PlayCue(K7SoundCue::Victory), 1);
  // Victory runs for almost 4 seconds, so a return within 100 ms can't have waited for its end.
  EXPECT_LT(bg::clock::Now() - before, 100u) << "PlayCue does not wait";
}

// A silenced cue still returns 1, so the result alone can't tell it from a played one; the
// recorded ranges do. The two rows for cue 12 fix the order of the checks: 0 when audible, 1 when
// muted.
TEST_F(K7SoundWrapperTest, SilenceRulesAndCueNumbers) {
  struct Case {
    const char* id;
    bool soundOn, muted, suspended;
    int cue;
    int result;
    bool plays;
  } cases[] = {
      {"audible", true, false, false, 1, 1, true},     {"sound off", false, false, false, 1, 1, false},
      {"muted", true, true, false, 1, 1, false},       {"suspended", true, false, true, 1, 1, false},
      {"cue 12", true, false, false, 12, 0, false},    {"cue -1", true, false, false, -1, 0, false},
      {"cue 12 muted", true, true, false, 12, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    WaitIdle();
    m_sound->ranges.clear();
    m_app.GetOptions()->SetSoundOn(c.soundOn);
    m_app.GetOptions()->SetMuted(c.muted);
    m_app.Suspend(c.suspended);
    // The waiting form is used so that a cue that plays has made its first read before the ranges
    // are examined.
    EXPECT_EQ(m_wrapper.PlayCueAndWait(static_cast<K7SoundCue>(c.cue)), c.result);
    EXPECT_EQ(!m_sound->Ranges().empty(), c.plays);
    m_app.Suspend(false);
  }
}

TEST_F(K7SoundWrapperTest, ACueWaitsWhileBothChannelsAreBusy) {
  ASSERT_EQ(m_wrapper.PlayCue(K7SoundCue::Victory), 1);
  ASSERT_EQ(m_wrapper.PlayCue(K7SoundCue::Defeat), 1);
  // Both run: the third waits until one frees (the Defeat cue, 2 s, ends first).
  uint64_t before = bg::clock::Now();
  EXPECT_EQ(m_wrapper.PlayCue(K7SoundCue::Click), 1);
  uint64_t waited = bg::clock::Now() - before;
  // At least 1000 ms shows that Click did not start at once. Less than 4000 shows that it took the
  // channel Defeat left after about 2003 ms, well before the 4500 ms limit at which it would be
  // dropped.
  EXPECT_GE(waited, 1000u);
  EXPECT_LT(waited, 4000u);
  // PlayCue returns before Click is over, so the list is read once all is quiet. It holds the
  // ranges of all three cues, hence the search instead of a look at the front.
  WaitIdle();
  std::vector<std::pair<DWORD, DWORD>> ranges = m_sound->Ranges();
  EXPECT_NE(std::find(ranges.begin(), ranges.end(), std::make_pair(DWORD{3115}, DWORD{3175})), ranges.end());
}

TEST_F(K7SoundWrapperTest, AChannelThatNeverFreesDropsTheCueAfterTheBound) {
  for (int i = 0; i < 2; ++i) {
    // The channels are driven directly, past the wrapper, with a repeating range, so neither
    // becomes free by itself.
    m_wrapper.GetChannel(i)->OpenDefault();
    ASSERT_EQ(m_wrapper.GetChannel(i)->Play(m_sound, Lum::Wave::LUPLAY_REPEAT | Lum::Wave::LUPLAY_WAITSTART, 0, 500),
              1);
  }
  m_sound->ranges.clear();
  uint64_t before = bg::clock::Now();
  EXPECT_EQ(m_wrapper.PlayCue(K7SoundCue::Click), 1) << "dropped, reported as played";
  uint64_t waited = bg::clock::Now() - before;
  EXPECT_GE(waited, K7SoundWrapper::kChannelWaitMs);
  // The extra 500 ms leaves room for the 10 ms sleeps between tries.
  EXPECT_LT(waited, K7SoundWrapper::kChannelWaitMs + 500);
  EXPECT_NE(m_wrapper.GetChannel(0)->GetState(), LuWaveOut::kPlaying) << "the stuck channel was reset";
  // The wrapper reset channel 0 only; channel 1 would go on repeating, so the test stops it
  // itself.
  m_wrapper.GetChannel(1)->Reset();
}

}  // namespace
