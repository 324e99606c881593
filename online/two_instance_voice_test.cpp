// A voice message between two Backgammon programs through the real club server: recorded on A
// from a tone fed to its microphone, played on B (what B's speaker played holds the tone),
// replayed with B's talk button, and nothing played once B has switched voice sharing off.
#include "framework/sound_fixtures.h"
#include "online/testing/game_instance.h"
#include "online/testing/two_instance_fixture.h"
#include "server/testing/club_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using online_test::GameInstance;
using online_test::InstanceState;
using online_test::MeetAtTable;
using online_test::SignInAsGuest;
using online_test::TwoInstanceClubTest;

// Component ids of the screens the test taps.
constexpr int kIdYes = 6;
constexpr int kTableMenu = 61, kTableMenuPopup = 60, kMenuSettings = 7, kMenuTalk = 17, kMenuLeave = 11, kTalkButton = 106;
constexpr int kSettingsVoice = 37, kSettingsBack = 5;
constexpr int kPttRecord = 6, kPttSend = 7;
constexpr double kToneHz = 440;

// 16-bit samples of a raw file; empty when it is missing.
std::vector<int16_t> ReadRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<int16_t> samples;
  for (int16_t s = 0; in.read(reinterpret_cast<char*>(&s), sizeof s);) samples.push_back(s);
  return samples;
}

// The number of voice samples the instance played since "listen" ("heard NAME" answers "ok N").
int Heard(GameInstance& instance, const std::string& name) {
  const std::string answer = instance.Request("heard " + name);
  return answer.rfind("ok ", 0) == 0 ? std::atoi(answer.c_str() + 3) : -1;
}

class TwoInstanceVoiceTest : public TwoInstanceClubTest {
 protected:

  // A records the tone for the full 3 s through MENU TALK and sends it.
  static void RecordAndSend(GameInstance& a) {
    InstanceState state;
    ASSERT_TRUE(a.TapComponent({kTableMenu}));
    ASSERT_TRUE(a.TapComponent({kTableMenuPopup, kMenuTalk}));
    ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.Is("top", "WndPushToTalk"); }, 10000, &state))
        << state.Brief();
    ASSERT_TRUE(a.TapComponent({kPttRecord}));
    ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.Is("ptttime", "3:00"); }, 10000, &state))
        << state.Get("ptttime");
    ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.Is("pttsend", "1"); }, 5000, &state));
    ASSERT_TRUE(a.TapComponent({kPttSend}));
    ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.Is("top", "WndGameOnline"); }, 10000, &state))
        << state.Brief();
  }
};

TEST_F(TwoInstanceVoiceTest, RecordedOnAPlayedAndReplayedOnBNotWithSharingOff) {
  GameInstance a(BACKGAMMON_PATH, "a", m_club.Port());
  GameInstance b(BACKGAMMON_PATH, "b", m_club.Port());
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  ASSERT_NO_FATAL_FAILURE(SignInAsGuest(a));
  ASSERT_NO_FATAL_FAILURE(SignInAsGuest(b));
  ASSERT_NO_FATAL_FAILURE(MeetAtTable(a, b));
  InstanceState state;
  EXPECT_TRUE(b.State().Is("talk", "1,0")) << "shown, nothing to replay yet";

  // A's microphone hears a tone; B's speaker is listened to.
  const std::vector<int16_t> tone = sound_fixtures::Tone(1, 8000, 4000, kToneHz);
  {
    std::ofstream out(a.Folder() + "/tone.raw", std::ios::binary);
    out.write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size() * 2));
  }
  ASSERT_EQ(a.Request("mic tone"), "ok " + std::to_string(tone.size()));
  ASSERT_TRUE(b.Ok("listen"));
  RecordAndSend(a);
  a.SavePng("voice_sent", BG_SCREENSHOT_DIR);

  // B plays it at once and gives the talk button back after the poll.
  ASSERT_TRUE(b.WaitFor([](const InstanceState& s) { return s.Is("talk", "1,1"); }, 20000, &state)) << state.Get("talk");
  EXPECT_EQ(Heard(b, "played"), 24000);  // 75 blocks of 320 samples
  const std::vector<int16_t> played = ReadRaw(b.Folder() + "/played.raw");
  EXPECT_GT(sound_fixtures::ToneShare(played.data(), played.size(), 8000, kToneHz), 0.5) << "B's speaker held the tone";

  // The talk button replays it.
  ASSERT_TRUE(b.Ok("listen"));
  ASSERT_TRUE(b.TapComponent({kTalkButton}));
  ASSERT_TRUE(b.WaitFor([](const InstanceState& s) { return s.Is("talk", "1,1"); }, 20000, &state)) << state.Get("talk");
  EXPECT_EQ(Heard(b, "replayed"), 24000);
  const std::vector<int16_t> replayed = ReadRaw(b.Folder() + "/replayed.raw");
  EXPECT_GT(sound_fixtures::ToneShare(replayed.data(), replayed.size(), 8000, kToneHz), 0.5);

  // B switches voice sharing off in the settings: the talk button goes, and A's next message is
  // not played.
  ASSERT_TRUE(b.TapComponent({kTableMenu}));
  ASSERT_TRUE(b.TapComponent({kTableMenuPopup, kMenuSettings}));
  ASSERT_TRUE(b.WaitFor([](const InstanceState& s) { return s.Is("top", "WndOptions"); }, 10000, &state)) << state.Brief();
  ASSERT_TRUE(b.TapComponent({kSettingsVoice}));
  ASSERT_TRUE(b.TapComponent({kSettingsBack}));
  ASSERT_TRUE(b.WaitFor([](const InstanceState& s) { return s.Is("top", "WndGameOnline"); }, 10000, &state))
      << state.Brief();
  EXPECT_EQ(b.State().Get("talk").substr(0, 1), "0");
  ASSERT_TRUE(b.Ok("listen"));
  ASSERT_EQ(a.Request("mic tone"), "ok " + std::to_string(tone.size()));
  RecordAndSend(a);
  // A leaves the table: the server passes A's messages on in order, so once B has seen A go,
  // the voice message has reached B before.
  ASSERT_TRUE(a.TapComponent({kTableMenu}));
  ASSERT_TRUE(a.TapComponent({kTableMenuPopup, kMenuLeave}));
  ASSERT_TRUE(a.WaitFor([](const InstanceState& s) { return s.Is("top", "K7MessageBox"); }, 10000, &state));
  ASSERT_TRUE(a.AnswerBox(kIdYes));
  ASSERT_TRUE(b.WaitFor([](const InstanceState& s) { return s.Int("status") != 3; }, 20000, &state)) << state.Brief();
  EXPECT_EQ(Heard(b, "ignored"), 0);
  b.SavePng("voice_sharing_off", BG_SCREENSHOT_DIR);
}

}  // namespace
