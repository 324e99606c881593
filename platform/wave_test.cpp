// Tests of the audio stand-ins on the silent device: buffer completion on the platform clock,
// reset, position, recording and the GSM codec.
#include "platform/wave.h"

#include "platform/clock.h"
#include "platform/gsm_codec.h"
#include "platform/registry.h"

#include <cmath>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Collects the callbacks of one device with the virtual time they arrived at.
struct Events {
  // The callbacks run on a thread of the device while the test reads the lists, so both sides take
  // this lock. Count locks it itself, so a caller that already holds it must not call Count.
  std::mutex m;
  std::vector<std::pair<UINT, uint64_t>> seen;
  // Only finished buffers are listed here, in the order the device handed them back; seen also
  // holds the open and close messages.
  std::vector<WAVEHDR*> headers;

  size_t Count(UINT msg) {
    std::lock_guard lock(m);
    size_t n = 0;
    for (auto& e : seen) n += e.first == msg;
    return n;
  }
};

// The instance value is the Events pointer given at open, so that object has to outlive the
// device. For WOM_DONE param1 is the finished header.
void OutCallback(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  auto* events = reinterpret_cast<Events*>(instance);
  std::lock_guard lock(events->m);
  events->seen.emplace_back(msg, bg::clock::Now());
  if (msg == WOM_DONE) events->headers.push_back(reinterpret_cast<WAVEHDR*>(param1));
}

void InCallback(HWAVEIN, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  auto* events = reinterpret_cast<Events*>(instance);
  std::lock_guard lock(events->m);
  events->seen.emplace_back(msg, bg::clock::Now());
  if (msg == WIM_DATA) events->headers.push_back(reinterpret_cast<WAVEHDR*>(param1));
}

// Derives the two dependent fields from the others: 2 channels of 16 bits give a block of 2 * 16 /
// 8 = 4 bytes, and at 44100 Hz that is 176400 bytes per second.
WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// The fields agree with each other: 8000 samples per second in blocks of 320 make 25 blocks, and
// 25 * 65 bytes is 1625 per second. The last value, 2, is the size of wSamplesPerBlock, which
// follows the 18-byte header.
GSM610WAVEFORMAT Gsm() {
  GSM610WAVEFORMAT g{};
  g.wfx = {WAVE_FORMAT_GSM610, 1, 8000, 1625, 65, 0, 2};
  g.wSamplesPerBlock = 320;
  return g;
}

class WaveTest : public ::testing::Test {
 protected:
  // The device has to be chosen before the first open, so it is done here and not in the tests.
  void SetUp() override { bg::audio::UseDevice(bg::audio::Device::Silent); }
  // Declared before m_guard, so it is constructed first and destroyed last.
  bg::clock::VirtualTime m_time;
  bg::clock::Guard m_guard{"wave test", 600000, 20000};
};

// Waits on the platform clock, so under virtual time a long playback need not take real time. The
// condition may call Count, so the caller must not hold the lock of the events.
bool WaitFor(const std::function<bool()>& ready) {
  return bg::clock::BlockUntil(ready, bg::clock::DeadlineAfter(100000));
}

// Both buffers are queued at the same virtual time. Each holds 17640 / 176400 = 0.1 seconds, so
// the first is due after 100 ms and the second, which waits behind it, after 200 ms.
TEST_F(WaveTest, BuffersComeBackAtTheDeviceRate) {
  Events events;
  WAVEFORMATEX f = Pcm(2, 44100, 16);  // 176400 bytes per second
  HWAVEOUT out = nullptr;
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(&OutCallback),
                        reinterpret_cast<DWORD_PTR>(&events), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  std::vector<char> data(17640 * 2);  // two buffers of 100 ms
  WAVEHDR h[2] = {};
  uint64_t start = bg::clock::Now();
  for (int i = 0; i < 2; ++i) {
    h[i].lpData = data.data() + i * 17640;
    h[i].dwBufferLength = 17640;
    // A header has to be prepared before it can be written. The refused write must not queue
    // anything, or the count of finished buffers below would be wrong.
    EXPECT_EQ(waveOutWrite(out, &h[i], sizeof h[i]), WAVERR_UNPREPARED);
    ASSERT_EQ(waveOutPrepareHeader(out, &h[i], sizeof h[i]), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &h[i], sizeof h[i]), MMSYSERR_NOERROR);
  }
  // The first buffer still has its 100 ms to play, so the device owns the header and refuses to
  // release it.
  EXPECT_EQ(waveOutUnprepareHeader(out, &h[0], sizeof h[0]), WAVERR_STILLPLAYING);
  ASSERT_TRUE(WaitFor([&] { return events.Count(WOM_DONE) == 2; }));
  {
    std::lock_guard lock(events.m);
    ASSERT_EQ(events.headers.size(), 2u);
    EXPECT_EQ(events.headers[0], &h[0]);
    EXPECT_EQ(events.headers[1], &h[1]);
    uint64_t first = 0, second = 0;
    for (auto& e : events.seen) {
      // The open message is in the list too and is skipped. The first WOM_DONE then finds first
      // still zero and fills it, and the next one goes to second.
      if (e.first != WOM_DONE) continue;
      (first ? second : first) = e.second - start;
    }
    EXPECT_EQ(first, 100u);
    EXPECT_EQ(second, 200u);
  }
  EXPECT_TRUE(h[0].dwFlags & WHDR_DONE);
  EXPECT_FALSE(h[0].dwFlags & WHDR_INQUEUE);
  // The position counts what was played since the open, over both buffers: 35280 bytes at 176400
  // per second are 200 ms. It keeps its value after the queue has run empty.
  MMTIME t{TIME_MS, {}};
  ASSERT_EQ(waveOutGetPosition(out, &t, sizeof t), MMSYSERR_NOERROR);
  EXPECT_EQ(t.u.ms, 200u);
  for (auto& hdr : h) EXPECT_EQ(waveOutUnprepareHeader(out, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  // Checked without waiting, so the close message has to arrive before waveOutClose returns.
  EXPECT_EQ(events.Count(WOM_OPEN), 1u);
  EXPECT_EQ(events.Count(WOM_CLOSE), 1u);
}

// Three buffers of one second each are queued and the reset comes half a second into the first, so
// none has finished by itself.
TEST_F(WaveTest, ResetReturnsEveryBufferBeforeItReturns) {
  Events events;
  GSM610WAVEFORMAT g = Gsm();
  HWAVEOUT out = nullptr;
  ASSERT_EQ(waveOutOpen(&out, 0, &g.wfx, reinterpret_cast<DWORD_PTR>(&OutCallback),
                        reinterpret_cast<DWORD_PTR>(&events), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  std::vector<char> data(1625 * 3);
  WAVEHDR h[3] = {};
  for (int i = 0; i < 3; ++i) {
    h[i].lpData = data.data() + i * 1625;
    h[i].dwBufferLength = 1625;
    waveOutPrepareHeader(out, &h[i], sizeof h[i]);
    waveOutWrite(out, &h[i], sizeof h[i]);
  }
  // Close is refused while buffers are queued, and the refusal leaves the device open: the calls
  // below go on using the same handle.
  EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);
  bg::clock::Advance(500);
  bg::clock::WaitForIdle();
  MMTIME t{TIME_BYTES, {}};
  waveOutGetPosition(out, &t, sizeof t);
  // Half a second at 1625 bytes per second is 812.5, cut to 812. The position is not rounded down
  // to whole 65-byte blocks, which would give 780.
  EXPECT_EQ(t.u.cb, 1625u / 2);
  ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  // No wait comes before this check: the half-played buffer and the two untouched ones must all be
  // back when waveOutReset returns.
  EXPECT_EQ(events.Count(WOM_DONE), 3u);
  t = {TIME_MS, {}};
  waveOutGetPosition(out, &t, sizeof t);
  // A reset also sets the position back to zero.
  EXPECT_EQ(t.u.ms, 0u);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

// Each row spoils one property. The 24-bit and six-channel rows have matching block sizes and byte
// rates (6 * 44100 = 264600, 12 * 44100 = 529200), so only the bits or the channel count can be
// the reason for the refusal.
TEST_F(WaveTest, RefusesBadFormatsAndHandles) {
  struct Case {
    const char* id;
    WAVEFORMATEX format;
  } cases[] = {
      {"zero block align", {WAVE_FORMAT_PCM, 2, 44100, 176400, 0, 16, 0}},
      {"zero byte rate", {WAVE_FORMAT_PCM, 2, 44100, 0, 4, 16, 0}},
      {"24 bits", {WAVE_FORMAT_PCM, 2, 44100, 264600, 6, 24, 0}},
      {"six channels", {WAVE_FORMAT_PCM, 6, 44100, 529200, 12, 16, 0}},
      {"gsm stereo", {WAVE_FORMAT_GSM610, 2, 8000, 1625, 65, 0, 2}},
      {"unknown tag", {0x55, 2, 44100, 16000, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HWAVEOUT out = nullptr;
    HWAVEIN in = nullptr;
    EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &c.format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &c.format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  }
  // A pointer that is not null but that no open returned must be refused as a handle.
  int dummy = 0;
  EXPECT_EQ(waveOutReset(reinterpret_cast<HWAVEOUT>(&dummy)), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(waveInStart(reinterpret_cast<HWAVEIN>(&dummy)), MMSYSERR_INVALHANDLE);
}

// The buffer holds 4875 bytes, which is 75 blocks or three seconds of GSM, and is recorded once to
// the end and once cut off by a reset.
TEST_F(WaveTest, RecordsAFullBufferAndAPartialOne) {
  Events events;
  GSM610WAVEFORMAT g = Gsm();
  HWAVEIN in = nullptr;
  ASSERT_EQ(waveInOpen(&in, WAVE_MAPPER, &g.wfx, reinterpret_cast<DWORD_PTR>(&InCallback),
                       reinterpret_cast<DWORD_PTR>(&events), CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  std::vector<char> data(3 * 1625);
  WAVEHDR h{};
  h.lpData = data.data();
  h.dwBufferLength = static_cast<DWORD>(data.size());
  uint64_t start = bg::clock::Now();
  // Recording starts before a buffer is there. The buffer follows with no advance of the clock in
  // between, so it is full 3000 ms after start.
  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  waveInPrepareHeader(in, &h, sizeof h);
  ASSERT_EQ(waveInAddBuffer(in, &h, sizeof h), MMSYSERR_NOERROR);
  bg::clock::Advance(1000);
  bg::clock::WaitForIdle();
  MMTIME t{TIME_MS, {}};
  waveInGetPosition(in, &t, sizeof t);
  // The position moves on while the buffer is still being filled, one second into its three.
  EXPECT_EQ(t.u.ms, 1000u);
  ASSERT_TRUE(WaitFor([&] { return events.Count(WIM_DATA) == 1; }));
  EXPECT_EQ(h.dwBytesRecorded, 4875u);
  EXPECT_EQ(events.seen.back().second - start, 3000u);

  // Cut short: the buffer comes back with the whole blocks recorded so far.
  waveInUnprepareHeader(in, &h, sizeof h);
  // The same header serves again, so it is released and prepared anew before it goes back to the
  // device.
  waveInPrepareHeader(in, &h, sizeof h);
  waveInStart(in);
  waveInAddBuffer(in, &h, sizeof h);
  bg::clock::Advance(500);
  bg::clock::WaitForIdle();
  ASSERT_EQ(waveInReset(in), MMSYSERR_NOERROR);
  EXPECT_EQ(events.Count(WIM_DATA), 2u);
  // Half a second gives 812 bytes, and 812 / 65 * 65 in whole numbers is 780, or 12 blocks. The
  // half-finished 13th block is not reported.
  EXPECT_EQ(h.dwBytesRecorded, 812u / 65 * 65);
  waveInUnprepareHeader(in, &h, sizeof h);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

TEST(GsmCodec, RoundTripKeepsTheSignal) {
  // One codec object handles all ten blocks in order, because GSM 6.10 predicts a block from the
  // ones before it.
  bg::audio::GsmCodec codec;
  std::vector<int16_t> in(320 * 10), out(in.size());
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
  std::vector<uint8_t> blocks(65 * 10);
  for (int b = 0; b < 10; ++b) codec.Encode(&in[b * 320], &blocks[b * 65]);
  for (int b = 0; b < 10; ++b) ASSERT_TRUE(codec.Decode(&blocks[b * 65], &out[b * 320]));
  double signal = 0, error = 0;
  // The first two blocks, 640 samples, are left out of the measurement, as the codec starts there
  // without any history. The rest is compared sample by sample, so a shift in time would count as
  // error.
  for (size_t i = 640; i < in.size(); ++i) {
    signal += double(in[i]) * in[i];
    error += (double(in[i]) - out[i]) * (double(in[i]) - out[i]);
  }
  // The ratio is in decibels: 15 means the signal has about 32 times the power of the error.
  EXPECT_GT(10 * std::log10(signal / error), 15.0);
}

TEST(Volume, MasterAndStreamVolumesAreKept) {
  DWORD v = 0;
  // The two halves differ, so swapped channels would show: 0x5678 is the left level and 0x1234 the
  // right.
  ASSERT_EQ(waveOutSetVolume(nullptr, 0x12345678u), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutGetVolume(nullptr, &v), MMSYSERR_NOERROR);
  EXPECT_EQ(v, 0x12345678u);
  EXPECT_EQ(waveOutGetVolume(nullptr, nullptr), MMSYSERR_INVALPARAM);
  EXPECT_TRUE(sndPlaySoundW(u"Empty", SND_ASYNC | SND_NOSTOP));
}

TEST(Volume, TheDeviceVolumeIsKeptAcrossStarts) {
  ASSERT_EQ(waveOutSetVolume(nullptr, 0x2222AAAAu), MMSYSERR_NOERROR);
  // The second level differs from the first in both halves, so the check below fails if an earlier
  // level is the one that was kept.
  waveOutSetVolume(nullptr, 0x11112222u);
  bg::registry::ReloadForTests();
  // Without this the level still held in memory could satisfy the check, and the registry would
  // not be tested.
  bg::audio::ForgetDeviceVolumeForTest();
  DWORD v = 0;
  ASSERT_EQ(waveOutGetVolume(nullptr, &v), MMSYSERR_NOERROR);
  EXPECT_EQ(v, 0x11112222u) << "the last level, read back as a new start reads it";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, 0, &key), ERROR_SUCCESS);
  // The size is read as well as written by the query, so it must hold the room in stored
  // beforehand.
  DWORD stored = 0, type = 0, size = sizeof stored;
  EXPECT_EQ(RegQueryValueExW(key, u"Volume", nullptr, &type, reinterpret_cast<LPBYTE>(&stored), &size), ERROR_SUCCESS);
  EXPECT_EQ(stored, 0x11112222u);
  RegCloseKey(key);
}

}  // namespace

namespace {

// The desktop device mixes into SDL audio; SDL's dummy driver consumes at the real rate, so this
// runs in real time, briefly.
TEST(WaveDesktop, MixerHandsBackEveryBufferInOrder) {
  // Set before the device is first opened, since SDL looks at this variable when it starts its
  // audio. The 1 replaces a value that is already set.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  bg::audio::UseDevice(bg::audio::Device::Desktop);
  bg::clock::Guard guard("desktop wave test", 0, 10000);
  Events events;
  GSM610WAVEFORMAT gsm = Gsm();
  WAVEFORMATEX pcm = Pcm(1, 22050, 8);
  const WAVEFORMATEX* formats[] = {&pcm, &gsm.wfx};
  // The two formats take turns on the same Events object, each with a device of its own.
  for (const WAVEFORMATEX* f : formats) {
    SCOPED_TRACE(f->wFormatTag);
    HWAVEOUT out = nullptr;
    ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, f, reinterpret_cast<DWORD_PTR>(&OutCallback),
                          reinterpret_cast<DWORD_PTR>(&events), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    // Two buffers of 40 ms each.
    DWORD bytes = f->nAvgBytesPerSec / 25 / f->nBlockAlign * f->nBlockAlign;
    // The size is a whole number of blocks: PCM gives 22050 / 25 = 882 bytes, and GSM 1625 / 25 =
    // 65, exactly one block.
    std::vector<char> data(bytes * 2, 0);
    WAVEHDR h[2] = {};
    {
      std::lock_guard lock(events.m);
      // The second pass would otherwise find the two headers of the first and stop waiting at
      // once.
      events.headers.clear();
    }
    for (int i = 0; i < 2; ++i) {
      h[i].lpData = data.data() + i * bytes;
      h[i].dwBufferLength = bytes;
      waveOutPrepareHeader(out, &h[i], sizeof h[i]);
      ASSERT_EQ(waveOutWrite(out, &h[i], sizeof h[i]), MMSYSERR_NOERROR);
    }
    ASSERT_TRUE(bg::clock::BlockUntil(
        [&] {
          std::lock_guard lock(events.m);
          return events.headers.size() == 2;
        },
        bg::clock::DeadlineAfter(5000)));
    {
      std::lock_guard lock(events.m);
      EXPECT_EQ(events.headers[0], &h[0]);
      EXPECT_EQ(events.headers[1], &h[1]);
    }
    for (auto& hdr : h) waveOutUnprepareHeader(out, &hdr, sizeof hdr);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  }
  // The choice of device holds for the whole process, so it is put back for tests that run later.
  bg::audio::UseDevice(bg::audio::Device::Silent);
}

}  // namespace
