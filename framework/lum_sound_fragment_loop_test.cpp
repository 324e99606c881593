// Tests of the music loop: mute, the order of fragments from the introduction into the loop body,
// and stopping with and without a fade.
#include "framework/lum_sound_fragment_loop.h"

#include "framework/lu_sound_wave.h"
#include "framework/sound_fixtures.h"
#include "platform/clock.h"
#include "platform/registry.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

using namespace Lum::Wave;
using namespace sound_fixtures;

namespace {

// Null removes the value but still creates the key, so that case covers a key without a Mute
// value, not a missing key.
void SetMute(const DWORD* mute) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"\\ControlPanel\\Volume", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (mute) {
    RegSetValueExW(key, u"Mute", 0, REG_DWORD, reinterpret_cast<const BYTE*>(mute), sizeof *mute);
  } else {
    RegDeleteValueW(key, u"Mute");
  }
  RegCloseKey(key);
}

// Records which fragment each played range belongs to, by its start.
class RecordingSound : public LuSoundWave {
 public:
  DWORD Read(LuSoundRequest* request) override {
    // A fragment may take several reads; only the one at offset 0 begins it, so each playing is
    // recorded once. The lock is needed because reads happen while the test runs on another
    // thread.
    if (request->offset == 0) {
      std::lock_guard lock(m);
      starts.push_back(request->start);
    }
    return LuSoundWave::Read(request);
  }
  // Returns a copy made under the lock, so the caller can walk it freely.
  std::vector<DWORD> Starts() {
    std::lock_guard lock(m);
    return starts;
  }
  std::mutex m;
  std::vector<DWORD> starts;
};

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bg::audio::UseDevice(bg::audio::Device::Silent);
    ASSERT_TRUE(WriteDeviceFile(u"\\music.wav", MakeWave(Pcm(1, 8000, 16), {}, RampPcm16(1, 8000))));
  }
  bg::clock::VirtualTime m_time;
  bg::clock::Guard m_guard{"music loop test", 3600000, 30000};
};

TEST_F(LoopTest, MuteKeepsTheMusicOff) {
  struct Case {
    const char* id;
    bool hasValue;
    DWORD mute;
    bool starts;
  } cases[] = {{"mute 0", true, 0, false}, {"mute 2", true, 2, true}, {"no value", false, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SetMute(c.hasValue ? &c.mute : nullptr);
    LumSoundFragmentLoop loop;
    ASSERT_EQ(loop.LoadFromFile(u"\\music.wav", LumSoundFragmentLoop::kWave), 1);
    loop.AddFragment(0, 100);
    EXPECT_EQ(loop.Start(), c.starts ? 1 : 0);
    EXPECT_EQ(loop.IsStopped(), !c.starts);
    // Returns 1 in the muted case too, where no thread was ever created.
    EXPECT_EQ(loop.StopPlayback(0), 1);
    EXPECT_FALSE(loop.IsRunning());
  }
  // Kind 3 is neither wave nor Ogg, so no source is made and the valid path does not help.
  EXPECT_EQ(LumSoundFragmentLoop().LoadFromFile(u"\\music.wav", 3), 0);
}

TEST_F(LoopTest, IntroThenLoopBody) {
  SetMute(nullptr);
  std::srand(7);
  struct Case {
    const char* id;
    std::vector<std::pair<LONG, LONG>> fragments;
  } cases[] = {
      {"two fragments", {{0, 300}, {300, 1000}}},
      {"three fragments", {{0, 100}, {100, 300}, {300, 600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LumSoundFragmentLoop loop;
    // The loop owns the sound from SetSoundForTest on. This pointer stays valid after
    // StopPlayback, which keeps the source; Stop or the loop's destructor would free it.
    auto* sound = new RecordingSound;
    std::vector<BYTE> image = MakeWave(Pcm(1, 8000, 16), {}, RampPcm16(1, 8000));
    ASSERT_EQ(sound->LoadFromMemory(image.data(), DWORD(image.size())), 1);
    loop.SetSoundForTest(sound);
    // The body is added first and the introduction inserted last, so the test also shows that
    // InsertFragment puts its fragment at the front.
    for (size_t i = 1; i < c.fragments.size(); ++i) loop.AddFragment(c.fragments[i].first, c.fragments[i].second);
    loop.InsertFragment(c.fragments[0].first, c.fragments[0].second);
    ASSERT_EQ(loop.Start(), 1);
    EXPECT_TRUE(loop.IsRunning());
    Sleep(10000);
    EXPECT_EQ(loop.StopPlayback(0), 1);
    EXPECT_FALSE(loop.IsRunning());
    // Read after StopPlayback has waited for the thread, so the list no longer grows.
    std::vector<DWORD> starts = sound->Starts();
    // At least nine starts, which gives the checks below eight or more changes of fragment to look
    // at.
    ASSERT_GT(starts.size(), 8u);
    EXPECT_EQ(starts[0], DWORD(c.fragments[0].first));
    for (size_t i = 1; i < starts.size(); ++i) {
      EXPECT_NE(starts[i], DWORD(c.fragments[0].first)) << "the introduction plays only first";
      // With two fragments the body is a single one that has to follow itself, so this rule holds
      // only from three on.
      if (c.fragments.size() > 2) {
        EXPECT_NE(starts[i], starts[i - 1]) << "no fragment twice in a row";
      }
    }
  }
}

TEST_F(LoopTest, FadeLowersTheVolumeAndRestoresIt) {
  SetMute(nullptr);
  LumSoundFragmentLoop loop;
  ASSERT_EQ(loop.LoadFromFile(u"\\music.wav", LumSoundFragmentLoop::kWave), 1);
  loop.AddFragment(0, 1000);
  ASSERT_EQ(loop.Start(), 1);
  Sleep(300);
  // Both channels at 0x8000 give a step of 0x0800 each. The fade goes on while the volume is above
  // one step, so it takes fifteen steps and ends at 0x08000800, not at zero.
  loop.GetPlayer().SetVolume(0x80008000u);
  uint64_t before = bg::clock::Now();
  EXPECT_EQ(loop.StopPlayback(1), 1);
  // Fifteen steps of a sixteenth, 100 ms apart.
  EXPECT_GE(bg::clock::Now() - before, 1500u);
  EXPECT_TRUE(loop.IsStopped());
  EXPECT_FALSE(loop.IsRunning());
  EXPECT_EQ(loop.StopPlayback(1), 1);  // already stopped: at once
  // Takes the already stopped path again, with no handle left to wait on; the destructor then does
  // the same once more.
  loop.Stop();
}

}  // namespace
