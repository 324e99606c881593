// Tests of the sound sources: WAVE parsing and checking, ranges, saving, and Ogg Vorbis decoding.
#include "framework/lu_sound.h"

#include "framework/lu_ogg_stream.h"
#include "framework/lu_sound_ogg.h"
#include "framework/lu_sound_wave.h"
#include "framework/sound_fixtures.h"
#include "platform/test_outside_programs.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

using namespace Lum::Wave;
using namespace sound_fixtures;

namespace {

// Builds WAVE images and Ogg files from fixtures, loads them into the sources and checks the bytes
// that come back for given time ranges. ReadRange is the common path: it wraps a buffer in a
// request and trims it to the bytes delivered. The WAVE tests cover parsing, range rounding,
// damaged images and a save and reload, while the Ogg tests compare the decode-all and streaming
// modes and try the memory callbacks alone.
std::vector<BYTE> GsmExtra() {
  return {0x40, 0x01};  // 320 samples per block
}

// The numbers agree with each other: 8000 samples per second in blocks of 320 are 25 blocks, and
// 25 * 65 bytes give the 1625 bytes per second. The final 2 is the size of GsmExtra.
WAVEFORMATEX GsmFormat() {
  return {WAVE_FORMAT_GSM610, 1, 8000, 1625, 65, 0, 2};
}

DWORD ReadRange(LuSound& sound, DWORD start, DWORD end, DWORD offset, std::vector<BYTE>& out, DWORD size = 1 << 20) {
  out.assign(size, 0);
  LuSoundRequest r{offset, out.data(), size, start, end};
  DWORD n = sound.Read(&r);
  // Cut to the delivered count, so tests can compare the whole vector with the expected data.
  out.resize(n);
  return n;
}

TEST(LuSoundWave, ParsesChunksAndFindsTheData) {
  std::vector<BYTE> data = RampPcm16(1, 100);
  LuSoundWave plain;
  // The image is a temporary that is gone after this statement, so the read below works only if
  // the source kept its own copy.
  ASSERT_EQ(plain.LoadFromMemory(MakeWave(Pcm(1, 44100, 16), {}, data).data(),
                                 DWORD(MakeWave(Pcm(1, 44100, 16), {}, data).size())),
            1);
  std::vector<BYTE> out;
  // The data is 200 bytes, far less than the 88200 of a full second, so the range must stop at the
  // end of the data.
  EXPECT_EQ(ReadRange(plain, 0, 1000, 0, out), data.size());
  EXPECT_EQ(out, data);

  // A 16-byte fmt chunk and a 4-byte fact chunk put the data at offset 56.
  std::vector<BYTE> image = MakeWave(Pcm(1, 44100, 16), {}, data, true, 16);
  // 12 bytes of RIFF header, 8 + 16 of fmt and 8 + 4 of fact put the data chunk's header at 48 and
  // its samples 8 bytes later.
  ASSERT_EQ(std::memcmp(image.data() + 48, "data", 4), 0);
  LuSoundWave withFact;
  ASSERT_EQ(withFact.LoadFromMemory(image.data(), DWORD(image.size())), 1);
  EXPECT_EQ(ReadRange(withFact, 0, 1000, 0, out), data.size());
  EXPECT_EQ(out, data);
  // A 16-byte fmt chunk ends before the cbSize field, so the source has to supply the zero.
  EXPECT_EQ(withFact.GetFormat()->cbSize, 0);
}

TEST(LuSoundWave, RangesStartAlignedAndEndInsideTheData) {
  struct Case {
    const char* id;
    WORD channels;
    DWORD start, end, offset, size;
    DWORD expectFirstFrame, expectBytes;
  } cases[] = {
      // 176400 bytes per second: 3 ms is byte 529.2 -> 529, raised to the frame boundary 532.
      {"stereo from 3 ms", 2, 3, 1000, 0, 1 << 20, 133, 176400 - 532},
      // mono 88200 bytes per second: 5 ms is byte 441, raised to 442.
      {"mono from 5 ms", 1, 5, 1000, 0, 1 << 20, 221, 88200 - 442},
      {"small request", 1, 0, 1000, 0, 10, 0, 10},
      {"offset into range", 1, 0, 10, 100, 1 << 20, 50, 882 - 100},
      {"offset at the end", 1, 0, 10, 882, 1 << 20, 0, 0},
      {"start after end", 1, 20, 10, 0, 1 << 20, 0, 0},
      {"range past the data", 1, 2000, 3000, 0, 1 << 20, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // One second of sound whose samples carry their frame number, so the first sample read tells
    // where the range began: byte 532 in stereo is frame 532 / 4 = 133.
    std::vector<BYTE> data = RampPcm16(c.channels, 44100);
    std::vector<BYTE> image = MakeWave(Pcm(c.channels, 44100, 16), {}, data);
    LuSoundWave sound;
    ASSERT_EQ(sound.LoadFromMemory(image.data(), DWORD(image.size())), 1);
    std::vector<BYTE> out;
    EXPECT_EQ(ReadRange(sound, c.start, c.end, c.offset, out, c.size), c.expectBytes);
    // Cases that expect nothing leave `out` empty, and indexing it would be out of bounds.
    if (c.expectBytes >= 2) {
      EXPECT_EQ(out[0] | (out[1] << 8), int(c.expectFirstFrame));
    }
  }
}

TEST(LuSoundWave, RefusesDamagedImages) {
  // The fmt chunk has 18 bytes here, so the patches below hit fixed places: fmt size at 16, format
  // tag at 20, byte rate at 28, block align at 32, cbSize at 36, the data chunk at 38 and its size
  // at 42.
  std::vector<BYTE> good = MakeWave(Pcm(1, 8000, 16), {}, RampPcm16(1, 80));
  // Changes a copy, so each case has exactly one defect and `good` stays intact.
  auto with = [&](auto change) {
    std::vector<BYTE> v = good;
    change(v);
    return v;
  };
  // Writes a 32-bit size field. 0xFFFFFFF0 added to offset 20 wraps to 4 in 32 bits, so a bounds
  // check made on that sum would pass; 0x7FFFFFF0 is too large without wrapping.
  auto put32 = [](std::vector<BYTE>& v, size_t at, DWORD value) { std::memcpy(v.data() + at, &value, 4); };
  struct Case {
    const char* id;
    std::vector<BYTE> image;
  } cases[] = {
      {"empty", {}},
      {"no RIFF", with([](auto& v) { v[0] = 'X'; })},
      {"no WAVE", with([](auto& v) { v[8] = 'X'; })},
      {"no fmt", with([](auto& v) { v[12] = 'X'; })},
      {"fmt chunk past the end", with([&](auto& v) { put32(v, 16, 0x7FFFFFF0); })},
      {"huge fmt chunk wraps", with([&](auto& v) { put32(v, 16, 0xFFFFFFF0); })},
      {"no data chunk", with([](auto& v) { v[38] = 'X'; })},
      {"data past the end", with([&](auto& v) { put32(v, 42, DWORD(v.size())); })},
      {"truncated header", std::vector<BYTE>(good.begin(), good.begin() + 30)},
      {"extra bytes past the fmt chunk", with([](auto& v) { v[36] = 10; })},
      {"zero block align", with([](auto& v) { v[32] = 0; })},
      {"zero byte rate", with([&](auto& v) { put32(v, 28, 0); })},
      {"unsupported format", with([](auto& v) { v[20] = 0x55; })},
      {"fact size past the end",
       [&] {
         // With a fact chunk after fmt, offset 42 holds the fact size instead of the data size.
         std::vector<BYTE> v = MakeWave(Pcm(1, 8000, 16), {}, RampPcm16(1, 8), true);
         put32(v, 42, 0xFFFFFFF0);
         return v;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LuSoundWave sound;
    EXPECT_EQ(sound.LoadFromMemory(c.image.data(), DWORD(c.image.size())), 0);
    // A refused image must leave the source empty: no format, and reads that deliver nothing.
    EXPECT_EQ(sound.GetFormat(), nullptr);
    std::vector<BYTE> out;
    EXPECT_EQ(ReadRange(sound, 0, 1000, 0, out), 0u);
  }
}

TEST(LuSoundWave, SavesAGsmRecordingAndLoadsItBack) {
  LuSoundWave sound;
  std::vector<BYTE> extra = GsmExtra();
  // 18 bytes of WAVEFORMATEX followed directly by the 2 extra bytes that its cbSize announces.
  std::vector<BYTE> fmt(20);
  WAVEFORMATEX f = GsmFormat();
  std::memcpy(fmt.data(), &f, 18);
  std::memcpy(fmt.data() + 18, extra.data(), 2);
  sound.SetFormat(reinterpret_cast<const WAVEFORMATEX*>(fmt.data()));
  // Exactly one second at 1625 bytes per second, hence the duration of 1000 ms below.
  std::vector<BYTE> data(1625);
  for (size_t i = 0; i < data.size(); ++i) data[i] = BYTE(i * 7);
  LuSoundBlock block{data.data(), DWORD(data.size()), 0};
  EXPECT_EQ(sound.SetData(&block), 1625u);
  EXPECT_EQ(block.total, 1625u);
  EXPECT_EQ(sound.GetDuration(), 1000u);
  // 12 for the RIFF header, 8 + 20 for fmt, 8 for the data header and 1625 of data make 1673; the
  // odd data length gets no padding byte.
  ASSERT_EQ(sound.GetSaveSize(), 1673u);
  std::vector<BYTE> image(1673);
  // One byte too little capacity must be refused with 0, not answered with a cut image.
  EXPECT_EQ(sound.SaveToMemory(image.data(), 1672), 0u);
  ASSERT_EQ(sound.SaveToMemory(image.data(), DWORD(image.size())), 1673u);
  DWORD riff, fmtSize;
  std::memcpy(&riff, image.data() + 4, 4);
  std::memcpy(&fmtSize, image.data() + 16, 4);
  // The RIFF size leaves out its own 8-byte header: 1673 - 8.
  EXPECT_EQ(riff, 1665u);
  EXPECT_EQ(fmtSize, 20u);

  LuSoundWave back;
  ASSERT_EQ(back.LoadFromMemory(image.data(), DWORD(image.size())), 1);
  // Compares all 20 bytes, so the codec's extra bytes must survive the round trip too.
  EXPECT_EQ(std::memcmp(back.GetFormat(), fmt.data(), 20), 0);
  std::vector<BYTE> out;
  EXPECT_EQ(ReadRange(back, 0, 1000, 0, out), 1625u);
  EXPECT_EQ(out, data);
}

TEST(LuSoundWave, ClaimAndEmptySources) {
  LuSoundWave sound;
  EXPECT_EQ(sound.SetMode(2), 1);
  // Claiming again with the same value succeeds; another value is refused until ClearMode.
  EXPECT_EQ(sound.SetMode(2), 1);
  EXPECT_EQ(sound.SetMode(3), 0);
  sound.ClearMode();
  EXPECT_EQ(sound.SetMode(3), 1);
  LuSoundBlock block{nullptr, 0, 0};
  EXPECT_EQ(sound.SetData(&block), 0u);  // no format yet
  EXPECT_EQ(sound.GetDuration(), 0u);
  EXPECT_EQ(sound.LoadFromFile(u"\\missing.wav"), 0);
}

TEST(LuOggStream, MemoryCallbacks) {
  BYTE data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  LuOggMemorySource* s = LuOggStream::CreateMemorySource(data, sizeof data);
  BYTE out[20];
  EXPECT_EQ(LuOggStream::MemoryRead(out, 1, 4, s), 4u);
  EXPECT_EQ(LuOggStream::MemoryTell(s), 4);
  // Back from 4 to 2, so the next read starts at the third byte, value 3.
  EXPECT_EQ(LuOggStream::MemorySeek(s, -2, 1), 0);
  EXPECT_EQ(LuOggStream::MemoryRead(out, 2, 1, s), 2u);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(LuOggStream::MemorySeek(s, 0, 2), 0);
  EXPECT_EQ(LuOggStream::MemoryRead(out, 1, 5, s), 0u);
  EXPECT_EQ(LuOggStream::MemorySeek(s, 100, 0), 0);
  EXPECT_EQ(LuOggStream::MemoryTell(s), 10);
  EXPECT_EQ(LuOggStream::MemorySeek(s, 0, 7), -1);
  EXPECT_EQ(LuOggStream::MemoryTell(nullptr), -1);
  // Frees the source, so it has to come last.
  EXPECT_EQ(LuOggStream::MemoryClose(s), 0);
}

TEST(LuSoundOGG, DecodesAllOrStreamsTheSameRange) {
  BG_NEED_OUTSIDE(MakeOggTone(u"\\tone.ogg", 2, 44100, 1.0), "sox");

  LuSoundOGG all(true), streaming(false);
  ASSERT_EQ(all.LoadFromFile(u"\\tone.ogg"), 1);
  ASSERT_EQ(streaming.LoadFromFile(u"\\tone.ogg"), 1);
  for (LuSound* s : {static_cast<LuSound*>(&all), static_cast<LuSound*>(&streaming)}) {
    ASSERT_NE(s->GetFormat(), nullptr);
    EXPECT_EQ(s->GetFormat()->nChannels, 2);
    EXPECT_EQ(s->GetFormat()->nSamplesPerSec, 44100u);
    EXPECT_EQ(s->GetFormat()->nBlockAlign, 4);
    // The encoded length need not be exactly one second, so a few ms are allowed.
    EXPECT_NEAR(double(s->GetDuration()), 1000.0, 2.0);
  }
  // 200 ms to 300 ms: 100 ms of stereo 16-bit PCM, the same samples from both kinds.
  std::vector<BYTE> a, b;
  // 44100 frames * 4 bytes / 10 = 17640.
  EXPECT_EQ(ReadRange(all, 200, 300, 0, a), 17640u);
  DWORD total = 0;
  std::vector<BYTE> piece;
  while (true) {
    // `total` is the offset into the range: four full pieces of 4096, then 1256 bytes, then 0,
    // which ends the loop.
    DWORD n = ReadRange(streaming, 200, 300, total, piece, 4096);
    if (n == 0) break;
    b.insert(b.end(), piece.begin(), piece.end());
    total += n;
  }
  EXPECT_EQ(b.size(), 17640u);
  // Equal bytes show that seeking to 200 ms while streaming lands on the same sample as in the
  // fully decoded image.
  EXPECT_EQ(a, b);
  // The tone is there, not silence.
  int peak = 0;
  // Joins two little-endian bytes and casts to int16_t to restore the sign before taking the
  // magnitude.
  for (size_t i = 0; i + 1 < a.size(); i += 2) peak = std::max(peak, std::abs(int(int16_t(a[i] | a[i + 1] << 8))));
  EXPECT_GT(peak, 12000);

  // Ogg sources are read only.
  EXPECT_EQ(all.LoadFromMemory(a.data(), DWORD(a.size())), 0);
  EXPECT_EQ(all.GetSaveSize(), 0u);
}

TEST(LuSoundOGG, RefusesGarbageAndDecodesARealFile) {
  // One repeated byte can never form the Ogg page marker, so the decoder finds no stream.
  std::vector<BYTE> garbage(5000, 0x4F);
  ASSERT_TRUE(WriteDeviceFile(u"\\garbage.ogg", garbage));
  LuSoundOGG bad(true);
  EXPECT_EQ(bad.LoadFromFile(u"\\garbage.ogg"), 0);
  // The format is stored only after the decoder has accepted the stream.
  EXPECT_EQ(bad.GetFormat(), nullptr);

  std::ifstream in("/usr/share/sounds/freedesktop/stereo/bell.oga", std::ios::binary);
  BG_NEED_OUTSIDE(bool(in), "sound-theme-freedesktop");
  std::vector<BYTE> real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(WriteDeviceFile(u"\\bell.oga", real));
  LuSoundOGG bell(true);
  ASSERT_EQ(bell.LoadFromFile(u"\\bell.oga"), 1);
  // Makes sure the 100 ms range read below lies inside the sound.
  EXPECT_GT(bell.GetDuration(), 100u);
  std::vector<BYTE> out;
  DWORD avg = bell.GetFormat()->nAvgBytesPerSec;
  // Follows the rounding of the range end: a tenth of the byte rate, cut down to whole frames. At
  // 22050 bytes per second with 2-byte frames, 2205 becomes 2204.
  EXPECT_EQ(ReadRange(bell, 0, 100, 0, out), avg / 10 / bell.GetFormat()->nBlockAlign * bell.GetFormat()->nBlockAlign);
}

}  // namespace
