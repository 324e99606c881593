// Voice messages at the online table: the push-to-talk dialog recording a tone from the headless
// microphone, and received messages checked, played, replayed with the talk button and polled.
#include "online/wnd_game_online.h"

#include "app/k7_app.h"
#include "app/k7_screen_test.h"
#include "app/message_parts.h"
#include "app/toolbar_menu.h"
#include "engine/game.h"
#include "engine/player.h"
#include "framework/app_button.h"
#include "framework/lu_wave_in.h"
#include "framework/lu_wave_out.h"
#include "framework/sound_fixtures.h"
#include "online/club_codes.h"
#include "online/club_layouts.h"
#include "online/payload_headers.h"
#include "online/testing/online_screen_test.h"
#include "online/testing/stored_records.h"
#include "online/wnd_push_to_talk.h"
#include "platform/data_folder.h"
#include "platform/gsm_codec.h"
#include "platform/shell_notification.h"
#include "platform/wave.h"
#include "transport/net_error.h"
#include "transport/net_message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace sound_fixtures;

// The generated tones and HeardTone share this frequency, so a high share means the sound came
// through recording, coding and playback.
constexpr double kToneHz = 440;

// The byte rate follows from the block: 8000 / 320 = 25 blocks a second, times 65 bytes gives
// 1625. Bits per sample is 0 because the format is compressed, and the last 2 counts the bytes of
// kGsmExtra.
WAVEFORMATEX GsmFormat() { return WAVEFORMATEX{WAVE_FORMAT_GSM610, 1, 8000, 1625, 65, 0, 2}; }
const std::vector<BYTE> kGsmExtra = {0x40, 0x01};  // 320 samples per block

// `ms` of a tone as GSM 6.10 blocks (40 ms each).
std::vector<BYTE> GsmTone(int ms) {
  std::vector<int16_t> tone = Tone(1, 8000, ms, kToneHz);
  // The tone is rounded up to whole blocks with silence, so the last Encode has a full block to
  // read: 130 ms is 1040 samples and grows to 1280, while 400 ms is 3200 and stays as it is.
  tone.resize((tone.size() + 319) / 320 * 320, 0);
  std::vector<BYTE> data(tone.size() / 320 * 65);
  // One codec serves all the blocks, since GSM 6.10 carries filter state from one frame to the
  // next.
  bg::audio::GsmCodec codec;
  for (size_t block = 0; block * 320 < tone.size(); ++block) codec.Encode(&tone[block * 320], &data[block * 65]);
  return data;
}

// Puts the voice header before a WAVE image. An empty image is allowed and gives the case with a
// size of 0.
std::string Payload(const std::vector<BYTE>& image) {
  return BuildVoicePayload(image.data(), static_cast<int>(image.size()));
}

// Stores the low byte first, as WAVE fields need: 2 becomes 02 00. The offset is not checked, so
// at + 1 must lie within the image.
void Put16(std::vector<BYTE>& image, size_t at, uint16_t value) {
  image[at] = static_cast<BYTE>(value);
  image[at + 1] = static_cast<BYTE>(value >> 8);
}

// Same order for four bytes: 44100 is 0xAC44 and is stored as 44 AC 00 00.
void Put32(std::vector<BYTE>& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<BYTE>(value >> (8 * i));
}

class WndGameOnlineVoiceTest : public online_test::OnlineScreenTest {
 protected:
  void SetUp() override {
    OnlineScreenTest::SetUp();
    // OnVoiceMessage returns 0 before it looks at the payload while sharing is off, so the tests
    // start with it on.
    App().GetOptions()->SetShareVoice(1);
    ASSERT_TRUE(WndGameOnline::StartOnlineGame(0, 815, false, 0, 0, 0, 0));
    m_screen = dynamic_cast<WndGameOnline*>(App().GetGameScreen());
    ASSERT_NE(m_screen, nullptr);
    Pump();
    bg::audio::KeepSilentSpeakerSamples(true);
    // Cleared last, so that VoiceNotifications counts from a table that is already open.
    bg::notification::ClearHeadlessCalls();
  }
  void TearDown() override {
    // The speaker and microphone settings belong to the platform layer and not to this fixture, so
    // they are put back before the base class closes down.
    bg::audio::KeepSilentSpeakerSamples(false);
    bg::audio::SetSilentMicrophoneSamples(nullptr, 0);
    OnlineScreenTest::TearDown();
  }

  // Builds a message part by part and hands it straight to the table's handler, returning the
  // handler's result. binaryAt is the index of the part added with an explicit length; -1 adds all
  // parts as text.
  int Deliver(int type, const std::vector<std::string>& parts, int binaryAt = -1) {
    NetMessage message;
    message.SetType(type);
    for (size_t i = 0; i < parts.size(); ++i) {
      if (static_cast<int>(i) == binaryAt) {
        // A voice payload holds zero bytes, and a C string would end at the first of them.
        message.GetDataList().Add(parts[i].data(), static_cast<int>(parts[i].size()));
      } else {
        message.GetDataList().AddText(parts[i].c_str());
      }
    }
    return m_screen->OnNetMessage(m_client, &message);
  }
  // Delivered while the program is in the background, where notifications are posted.
  int DeliverVoice(const std::string& payload) {
    App().Suspend(true);
    // The payload is part 2, where OnVoiceMessage reads it. The result is 1 for an accepted
    // message and 0 for a refused one.
    const int result = Deliver(NETMSG_BINARY, {"2", "1/1", payload}, 2);
    App().Suspend(false);
    return result;
  }
  void SeatOpponent(const char* name) { Deliver(NETMSG_GAME, {"13", "1", name, "100", "0", "1500"}); }
  AppButton* Talk() { return dynamic_cast<AppButton*>(m_screen->GetComponent(WndGameOnline::IDC_TALK)); }
  // Matches the text that OnVoiceMessage passes to Notify. The count runs on through the whole
  // test, so callers compare it with a running total.
  int VoiceNotifications() {
    int count = 0;
    for (const auto& call : bg::notification::GetHeadlessCalls()) {
      count += call.add && call.html.find(u"voice message") != std::u16string::npos;
    }
    return count;
  }
  // The share of the speaker's energy at the tone's frequency (1 for a pure tone), 0 for silence.
  static double HeardTone() {
    const std::vector<int16_t> heard = bg::audio::SilentSpeakerSamples(8000);
    return ToneShare(heard.data(), heard.size(), 8000, kToneHz);
  }
  // Searches from the newest message back and returns null if none has the type. The log keeps
  // ownership, so the pointer must not be used after m_log.sent is cleared.
  const NetMessage* LastSent(int type) const {
    for (auto it = m_log.sent.rbegin(); it != m_log.sent.rend(); ++it) {
      if ((*it)->GetType() == type) return it->get();
    }
    return nullptr;
  }

  WndGameOnline* m_screen = nullptr;  // owned by the application
};

// A scripted run of the dialog through MENU TALK: each step waits for its condition on an idle
// moment of the dialog's loop, then acts. A run that stalls ends the dialog and fails.
struct Step {
  std::function<bool(WndPushToTalk*)> ready;
  std::function<void(WndPushToTalk*)> act;
};

// Runs the dialog through its real modal loop: a full recording, its playback, a second recording
// stopped early, and SEND. The sent payload must hold the second recording, which shows that it
// replaced the first.
TEST_F(WndGameOnlineVoiceTest, PushToTalkRecordsPlaysAndSends) {
  SeatOpponent("bob");
  // Six seconds outlast the 3 s and 1.5 s recordings together, so the microphone has tone for
  // both.
  const std::vector<int16_t> tone = Tone(1, 8000, 6000, kToneHz);
  bg::audio::SetSilentMicrophoneSamples(tone.data(), tone.size());
  using Dialog = WndPushToTalk;
  auto enabled = [](Dialog* d, int id) { return !d->GetComponent(id)->IsDisabled(); };
  // Clock time of the latest tap that started something; the steps share it by reference, and the
  // timed conditions count from it.
  uint64_t mark = 0;
  std::vector<Step> steps = {
      {[](Dialog*) { return true; },
       [&](Dialog* d) {
         EXPECT_FALSE(enabled(d, Dialog::IDC_PLAY));
         EXPECT_FALSE(enabled(d, Dialog::IDC_STOP));
         EXPECT_TRUE(enabled(d, Dialog::IDC_RECORD));
         EXPECT_FALSE(enabled(d, Dialog::IDC_SEND));
         EXPECT_EQ(d->GetTimeText(), u"0:00");
         Snapshot("push_to_talk_idle");
         Tap(d->GetComponent(Dialog::IDC_RECORD));
         mark = bg::clock::Now();
         EXPECT_EQ(d->GetRecorderState(), Lum::Wave::LuWaveIn::kRecording);
         EXPECT_STREQ(d->GetStatusName(), "wndPttStatusRecord");
         EXPECT_FALSE(enabled(d, Dialog::IDC_PLAY));  // no playback during a recording
         EXPECT_FALSE(enabled(d, Dialog::IDC_SEND));
         EXPECT_TRUE(enabled(d, Dialog::IDC_STOP));
       }},
      {[&](Dialog*) { return bg::clock::Now() >= mark + 1000; },
       [&](Dialog* d) {
         EXPECT_EQ(d->GetTimeText(), u"1:00");
         Snapshot("push_to_talk_recording");
       }},
      // A full recording ends by itself after 3 s.
      {[](Dialog* d) { return d->GetRecorderState() == Lum::Wave::LuWaveIn::kClosed; },
       [&](Dialog* d) {
         EXPECT_EQ(d->GetTimeText(), u"3:00");
         EXPECT_EQ(d->GetRecording()->GetDuration(), 3000u);
         // 3 s is 75 blocks of 40 ms, and 75 * 65 = 4875 bytes of data. The 48 bytes before them
         // are RIFF and WAVE (12), the fmt chunk (8 + 18 + 2) and the data chunk's header (8).
         EXPECT_EQ(d->GetRecording()->GetSaveSize(), 46u + 2 + 4875);
         EXPECT_STREQ(d->GetStatusName(), "wndPttStatusStop");
         EXPECT_TRUE(enabled(d, Dialog::IDC_PLAY));
         EXPECT_TRUE(enabled(d, Dialog::IDC_SEND));
         Tap(d->GetComponent(Dialog::IDC_PLAY));
         mark = bg::clock::Now();
         EXPECT_STREQ(d->GetStatusName(), "wndPttStatusPlay");
         EXPECT_FALSE(enabled(d, Dialog::IDC_RECORD));  // no recording during playback
         EXPECT_FALSE(enabled(d, Dialog::IDC_SEND));
       }},
      {[&](Dialog*) { return bg::clock::Now() >= mark + 1500; },
       [&](Dialog* d) {
         // The text shows seconds and hundredths, so 1500 ms reads 1:50.
         EXPECT_EQ(d->GetTimeText(), u"1:50");
         Snapshot("push_to_talk_playing");
       }},
      {[](Dialog* d) { return d->GetPlayerState() == Lum::Wave::LuWaveOut::kClosed; },
       [&](Dialog* d) {
         EXPECT_EQ(d->GetTimeText(), u"3:00");
         EXPECT_GT(HeardTone(), 0.5) << "the playback holds the recorded tone";
         Tap(d->GetComponent(Dialog::IDC_RECORD));
         mark = bg::clock::Now();
       }},
      // Stopped after 1.5 s: the time stays at 1:50 and the recording is shorter.
      {[&](Dialog*) { return bg::clock::Now() >= mark + 1500; },
       [&](Dialog* d) { Tap(d->GetComponent(Dialog::IDC_STOP)); }},
      {[](Dialog* d) { return d->GetRecorderState() == Lum::Wave::LuWaveIn::kClosed; },
       [&](Dialog* d) {
         // The display and the recording differ on purpose: 1500 / 40 is 37.5, the time shown
         // keeps the full 1.5 s, and the recording drops the half block.
         EXPECT_EQ(d->GetTimeText(), u"1:50");
         EXPECT_EQ(d->GetRecording()->GetDuration(), 1480u);  // 37 whole blocks of 40 ms
         Tap(d->GetComponent(Dialog::IDC_SEND));
       }},
  };
  size_t next = 0;
  const uint64_t start = bg::clock::Now();
  // Called on idle moments of the loop. It does nothing while another window is on top, and it
  // runs at most one step per call so that the dialog can handle its messages in between.
  App().driver = [&](int) {
    auto* dialog = dynamic_cast<Dialog*>(Top());
    if (dialog == nullptr) return 0;
    // The script needs about 7.5 s of clock time. Without this limit a condition that never comes
    // true would keep RunModal from returning.
    if (bg::clock::Now() > start + 20000) {
      ADD_FAILURE() << "the dialog stalled at step " << next;
      dialog->EndModal(1, true);
      return 0;
    }
    if (next < steps.size() && steps[next].ready(dialog)) {
      SCOPED_TRACE(next);
      // next has already moved on when the action runs, so a driver call nested inside the action
      // cannot repeat the step.
      steps[next++].act(dialog);
    }
    return 0;
  };
  m_screen->OnMenuCommand(&App(), nullptr, IDC_MENU_TALK);
  // The driver holds references to locals of this test and must not outlive them.
  App().driver = nullptr;
  EXPECT_EQ(next, steps.size());

  // The payload is the 16-byte header and the WAVE image of the shorter recording.
  const NetMessage* sent = LastSent(NETMSG_BINARY);
  ASSERT_NE(sent, nullptr);
  // In the outgoing message the payload is part 1, while a received one has it at part 2.
  const std::string_view payload = MessageParts(*sent).Raw(1);
  // 48 bytes of headers and 37 * 65 = 2405 of data make 2453, so the whole payload is 2469 bytes.
  const size_t image = 46 + 2 + 37 * 65;
  ASSERT_EQ(payload.size(), 16 + image);
  EXPECT_EQ(ReadLittleEndian32(payload.data() + 4), static_cast<uint32_t>(BINARY_VOICE));
  EXPECT_EQ(ReadLittleEndian32(payload.data() + 8), image);
  EXPECT_EQ(payload.substr(16, 4), "RIFF");
}

// The cases depend on their order. Seat 1 stays taken once filled, so the empty table has to come
// first; later cases keep the seated player and change just the kind.
TEST_F(WndGameOnlineVoiceTest, SendNeedsVoiceSharingAndAPersonOpposite) {
  const std::vector<int16_t> tone = Tone(1, 8000, 1000, kToneHz);
  struct Case {
    const char* id;
    const char* opponent;  // null: nobody seated
    bool sharing;
    bool sendable;
  } cases[] = {
      {"nobody opposite", nullptr, true, false},
      {"computer opposite", "BOT_1", true, false},
      {"voice sharing off", "bob", false, false},
      {"a person opposite", "bob", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    if (c.opponent != nullptr && !App().GetGame()->IsSeatTaken(1)) SeatOpponent(c.opponent);
    if (c.opponent != nullptr && App().GetGame()->IsSeatTaken(1)) {
      // rfind with position 0 is a prefix test. The kind is set directly because SeatOpponent is
      // skipped when the seat is already taken.
      App().GetGame()->GetPlayer(1)->SetKind(std::string(c.opponent).rfind("BOT_", 0) == 0 ? PlayerKind::Computer
                                                                                            : PlayerKind::Human);
    }
    App().GetOptions()->SetShareVoice(c.sharing ? 1 : 0);
    bg::audio::SetSilentMicrophoneSamples(tone.data(), tone.size());
    // Opened without RunModal, so the test itself drives the dialog with taps and waits.
    WndPushToTalk dialog(m_screen);
    dialog.Open();
    Pump();
    Tap(dialog.GetComponent(WndPushToTalk::IDC_RECORD));
    Wait(400);
    Tap(dialog.GetComponent(WndPushToTalk::IDC_STOP));
    Wait(200);
    EXPECT_EQ(dialog.GetRecorderState(), Lum::Wave::LuWaveIn::kClosed);
    // A recording exists in all four cases, so a disabled SEND comes from the opponent or the
    // option and not from an empty recording.
    EXPECT_GT(dialog.GetRecording()->GetDuration(), 0u);
    EXPECT_EQ(!dialog.GetComponent(WndPushToTalk::IDC_SEND)->IsDisabled(), c.sendable);
    // The left soft key presses SEND, which sends only when enabled.
    m_log.sent.clear();
    Key(VK_F1);
    EXPECT_EQ(LastSent(NETMSG_BINARY) != nullptr, c.sendable);
    dialog.Close();
  }
}

TEST_F(WndGameOnlineVoiceTest, BackDuringARecordingEndsTheDialogCleanly) {
  SeatOpponent("bob");
  int result = 0;
  {
    WndPushToTalk dialog(m_screen);
    // The first idle call finds the recorder closed and taps RECORD; a later one finds it running
    // and presses BACK.
    App().driver = [&](int) {
      if (Top() != &dialog) return 0;
      if (dialog.GetRecorderState() == Lum::Wave::LuWaveIn::kClosed) {
        Tap(dialog.GetComponent(WndPushToTalk::IDC_RECORD));
      } else {
        Key(VK_F2);  // the right soft key presses BACK
      }
      return 0;
    };
    result = dialog.RunModal();
    App().driver = nullptr;
    // The recorder is still running when RunModal returns. The inner block then destroys the
    // dialog in that state, which is the situation under test.
    EXPECT_EQ(dialog.GetRecorderState(), Lum::Wave::LuWaveIn::kRecording);
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(LastSent(NETMSG_BINARY), nullptr);
}

// The error arrives at the table while the dialog's modal loop is running. The loop must end, and
// RunPushToTalk must pass its result to HandleConnectionLoss, which leaves the table.
TEST_F(WndGameOnlineVoiceTest, ALostConnectionEndsTheDialogAndTheTable) {
  SeatOpponent("bob");
  bool lost = false;
  AnswerBoxes(IDOK, [&](LumCompositor* top) {
    // The callback can run many times; the flag raises the error once, and just while the dialog
    // is on top.
    if (dynamic_cast<WndPushToTalk*>(top) == nullptr || lost) return;
    lost = true;
    NetError error;
    error.SetErrorCode(NETERR_CONNECTION_LOST);
    m_screen->OnNetError(m_client, &error);
  });
  m_screen->OnMenuCommand(&App(), nullptr, IDC_MENU_TALK);
  App().driver = nullptr;
  EXPECT_TRUE(lost);
  EXPECT_TRUE(m_screen->HasLeft());
  ASSERT_EQ(boxTexts.size(), 1u);
  EXPECT_NE(boxTexts[0].find(u"Connection"), std::u16string::npos);
}

// Sends a series of malformed payloads, each followed by a good one, to show that a refusal makes
// no sound, posts nothing and does not disturb the next message. The last part covers the replay
// and the poll.
TEST_F(WndGameOnlineVoiceTest, ReceivedMessagesAreCheckedPlayedAndReplayed) {
  const std::vector<BYTE> good = MakeWave(GsmFormat(), kGsmExtra, GsmTone(400));
  // Copies the good image and makes one change. None of the changes alters the length, so the
  // payload header stays correct and the fault lies in the WAVE data.
  auto changed = [&](const std::function<void(std::vector<BYTE>&)>& change) {
    std::vector<BYTE> image = good;
    change(image);
    return Payload(image);
  };
  std::string beyond = Payload(good);
  // The image size is at offset 8 of the payload header; here it claims one byte more than
  // follows.
  WriteLittleEndian32(&beyond[8], static_cast<uint32_t>(good.size() + 1));
  std::string huge = Payload(good);
  // With the 16-byte header added, this size wraps to 0 in 32 bits, so a check on the plain sum
  // would let it pass.
  WriteLittleEndian32(&huge[8], 0xFFFFFFF0u);
  std::vector<BYTE> padded = good;
  // 16385 bytes is one over 16 KiB. The zeros come after an intact WAVE image and the header
  // states the true size, so the limit itself is tested.
  padded.resize(16 * 1024 + 1, 0);
  WAVEFORMATEX pcm = Pcm(1, 8000, 16);
  // Offsets changed below, in the WAVE image: 4 is the RIFF size, 16 the fmt size, 20 the format
  // tag, 22 the channels, 24 the sample rate, 40 the data chunk's name and 44 its size.
  struct Case {
    const char* id;
    // The 10 s case tests the duration: 250 blocks give 16250 bytes, and with 48 of headers 16298,
    // which is still below 16384.
    std::string payload;
  } cases[] = {
      {"header cut short", Payload(good).substr(0, 12)},
      {"n beyond the payload", beyond},
      {"n of 0", Payload({})},
      {"n huge", huge},
      {"n over 16 KiB", Payload(padded)},
      {"not RIFF", changed([](auto& i) { i[3] = 'X'; })},
      {"not WAVE", changed([](auto& i) { i[11] = 'X'; })},
      {"PCM", Payload(MakeWave(pcm, {}, RampPcm16(1, 800)))},
      {"tag PCM with GSM fields", changed([](auto& i) { Put16(i, 20, WAVE_FORMAT_PCM); })},
      {"stereo", changed([](auto& i) { Put16(i, 22, 2); })},
      {"44.1 kHz", changed([](auto& i) { Put32(i, 24, 44100); })},
      {"RIFF past the end", changed([](auto& i) { Put32(i, 4, static_cast<uint32_t>(i.size())); })},
      {"fmt past the end", changed([](auto& i) { Put32(i, 16, 0x10000); })},
      {"data past the end", changed([](auto& i) { Put32(i, 44, static_cast<uint32_t>(i.size())); })},
      {"no data chunk", changed([](auto& i) { i[40] = 'x'; })},
      {"10 s long", Payload(MakeWave(GsmFormat(), kGsmExtra, GsmTone(10000)))},
  };
  SeatOpponent("bob");
  EXPECT_TRUE(Talk()->IsVisible());
  EXPECT_TRUE(Talk()->IsDisabled());  // nothing to replay yet
  // The records and avatars are read before the first message, so that the loop can show that
  // neither refused nor accepted messages change them.
  const online_test::StoredRecords records = online_test::ReadStoredRecords(App().GetOptions());
  const std::vector<char> avatars = online_test::ReadAvatarStore();
  int played = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Restarts the capture, so that the tone of the previous round does not count as sound from
    // the refused message.
    bg::audio::KeepSilentSpeakerSamples(true);
    EXPECT_EQ(DeliverVoice(c.payload), 0);
    EXPECT_EQ(bg::audio::SilentSpeakerSamples(8000).size(), 0u);
    // LoadVoiceMessage runs before Notify, so a refused payload leaves the count where it was.
    EXPECT_EQ(VoiceNotifications(), played);
    // A good message afterwards still plays: to its end before the handler returns.
    const uint64_t before = bg::clock::Now();
    ASSERT_EQ(DeliverVoice(Payload(good)), 1);
    ++played;
    // Play is called with the wait flag, so the clock moves by at least the 400 ms of the message
    // inside the handler.
    EXPECT_GE(bg::clock::Now() - before, 400u);
    EXPECT_GT(HeardTone(), 0.5);
    EXPECT_EQ(VoiceNotifications(), played);
    EXPECT_TRUE(Talk()->IsDisabled());
    // Longer than the 100 ms poll period, so at least one poll falls into the wait.
    Wait(150);
    EXPECT_FALSE(Talk()->IsDisabled()) << "the poll gave the talk button back";
    EXPECT_EQ(online_test::ReadStoredRecords(App().GetOptions()), records);
    EXPECT_EQ(online_test::ReadAvatarStore(), avatars);
  }

  // The talk button replays the last message and comes back only after the poll, and not while
  // the MENU popup is open.
  bg::audio::KeepSilentSpeakerSamples(true);
  Tap(Talk());
  EXPECT_GT(HeardTone(), 0.5);
  EXPECT_TRUE(Talk()->IsDisabled());
  auto* menu = dynamic_cast<LumComponent*>(m_screen->GetComponent(IDC_GB_TOOLBAR_MENU));
  ASSERT_NE(menu, nullptr);
  menu->SetVisible(true);
  // About three polls pass. OnVoicePoll returns early while the popup is open and leaves its timer
  // running, so a poll after the popup closes can still enable the button.
  Wait(300);
  EXPECT_TRUE(Talk()->IsDisabled());
  menu->SetVisible(false);
  Wait(150);
  EXPECT_FALSE(Talk()->IsDisabled());
  EXPECT_EQ(VoiceNotifications(), played);  // a replay posts nothing
}

TEST_F(WndGameOnlineVoiceTest, NothingIsPlayedWithVoiceSharingOff) {
  SeatOpponent("bob");
  App().GetOptions()->SetShareVoice(0);
  const uint64_t before = bg::clock::Now();
  EXPECT_EQ(DeliverVoice(Payload(MakeWave(GsmFormat(), kGsmExtra, GsmTone(400)))), 0);
  // An unchanged clock shows that the handler returned without waiting for any playback.
  EXPECT_EQ(bg::clock::Now(), before);
  EXPECT_EQ(bg::audio::SilentSpeakerSamples(8000).size(), 0u);
  EXPECT_EQ(VoiceNotifications(), 0);
  EXPECT_TRUE(Talk()->IsDisabled());  // nothing kept to replay
}

}  // namespace
