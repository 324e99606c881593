// Tests of LumSkin: containers written by the skin writer, read back, and damaged ones refused.
#include "framework/lum_skin.h"

#include "framework/lu_surface.h"
#include "platform/resource_table.h"
#include "tools/skinpack/skin_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using skinpack::BlockOptions;
using skinpack::Compress;
using skinpack::EntryValues;
using skinpack::PixelFormat;
using skinpack::SkinWriter;

namespace {

// Block options with only the compression chosen.
BlockOptions Blocks(Compress compress) {
  BlockOptions options;
  options.compress = compress;
  return options;
}

// Test pixels in packed rows: byte i is seed + 7 * i modulo 256, so neighbouring bytes differ and
// a swapped channel or shifted row shows in a comparison. Seed 11 starts with the pixel 11, 18,
// 25.
std::vector<uint8_t> Bgr(int w, int h, uint8_t seed) {
  std::vector<uint8_t> v(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

// The 24-bit value an RGB888 pixel comes back as after the 565 round trip.
void Quantised(const uint8_t* in, uint8_t* out) {
  // The low bits come back as zeros, not as copies of the high ones: 11, 18, 25 becomes 8, 16, 24.
  out[0] = in[0] & 0xF8;
  out[1] = in[1] & 0xFC;
  out[2] = in[2] & 0xF8;
}

// Writes v low byte first at any byte offset. The vector must already hold at + 4 bytes, since
// indexing does not grow it.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
  // The top byte is cast before its shift because 128 or more shifted by 24 does not fit a signed
  // int; the lower three bytes do fit.
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// Offset of the first block (after header and entry table).
size_t FirstBlock(const std::vector<uint8_t>& bytes) { return 12 + 108 * Get32(bytes, 8); }

}  // namespace

// Pins the container layout by offset: header, records, then each block's header followed by its
// data. The damage test patches bytes at the same offsets, so a change of layout has to be carried
// over there.
TEST(LumSkin, WriterLayoutIsByteExact) {
  SkinWriter w;
  ASSERT_TRUE(w.AddImageRaw("b", EntryValues{3, -4, 0x00F8FCF8, 60}, 1, 1, PixelFormat::kBgr24, {1, 2, 3},
                            Blocks(Compress::No)));
  // "a" is added after "b", so the sorted order checked below cannot come from the order of the
  // calls.
  ASSERT_TRUE(w.AddSharedEntry("a", EntryValues{}, "b"));
  const std::vector<uint8_t> bytes = w.Write();
  // 12 + 216 + 44 + 3 = 275. The shared entry costs a record but no second block, and the single
  // pixel is not padded to four bytes.
  ASSERT_EQ(bytes.size(), 12u + 2 * 108 + 44 + 3);
  EXPECT_EQ(bytes[0], 'S');
  EXPECT_EQ(bytes[1], 'D');
  EXPECT_EQ(Get32(bytes, 8), 2u);
  // Entries sorted by name: "a" first, both pointing at the one block.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[12])), "a");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[12 + 108])), "b");
  // Offset 68 of a record holds the block offset, counted from the start of the container: 228 for
  // both entries.
  EXPECT_EQ(Get32(bytes, 12 + 68), 12u + 216);
  EXPECT_EQ(Get32(bytes, 12 + 108 + 68), 12u + 216);
  EXPECT_EQ(Get32(bytes, 12 + 108 + 80), 3u);
  // Within a record x is at 80 and y at 84. Get32 returns -4 as 0xFFFFFFFC, hence the cast.
  EXPECT_EQ(static_cast<int32_t>(Get32(bytes, 12 + 108 + 84)), -4);
  const size_t block = 12 + 216;
  EXPECT_EQ(Get32(bytes, block), 2u);       // share count
  EXPECT_EQ(Get32(bytes, block + 12), 40u);  // format
  // The three flag bytes take 16 to 18, which puts this one at 19.
  EXPECT_EQ(bytes[block + 19], 1);           // convert on load
  EXPECT_EQ(Get32(bytes, block + 20), 0u);   // already 24-bit
  EXPECT_EQ(Get32(bytes, block + 24), 3u);
  // A name already in use is refused, and so is one of 64 characters, because the 64-byte field
  // must also hold the terminating zero.
  EXPECT_FALSE(w.AddValue("a", EntryValues{}));
  EXPECT_FALSE(w.AddValue(std::string(64, 'x'), EntryValues{}));
}

// Stores each format both plain and compressed in one container and reads it back with the raw
// setting off and on. Every combination must give the same packed 24-bit rows.
TEST(LumSkin, RoundTripOfEveryFormat) {
  struct Case {
    const char* name;
    PixelFormat format;
    Compress compress;
    int width, height;
    std::vector<uint8_t> raw;
    std::vector<uint8_t> expected;  // 24-bit rows
  };
  // 565: 0xF800 red, 0x07E0 green, 0x001F blue, 0xFFFF white.
  const std::vector<uint8_t> raw565 = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};
  // Output bytes run blue, green, red: the stored bytes 00 F8 are 0xF800 and become 0, 0, 0xF8.
  // White ends as F8 FC F8, not FF FF FF, because the low bits stay zero.
  const std::vector<uint8_t> bgr565 = {0, 0, 0xF8, 0, 0xFC, 0, 0xF8, 0, 0, 0xF8, 0xFC, 0xF8};
  // A 1-bit block of width 9: the ninth pixel is the top bit of the second byte.
  std::vector<uint8_t> mono9 = {0x81, 0x80};
  // Nine black pixels of three bytes. 0x81 then sets x = 0 and 7, and 0x80 sets x = 8; the seven
  // spare bits of the second byte must not produce pixels.
  std::vector<uint8_t> monoExpected(27, 0);
  for (int x : {0, 7, 8}) std::memset(&monoExpected[x * 3], 255, 3);
  const std::vector<Case> cases = {
      {"rgb565", PixelFormat::kRgb565, Compress::No, 2, 2, raw565, bgr565},
      {"rgb565z", PixelFormat::kRgb565, Compress::Yes, 2, 2, raw565, bgr565},
      {"grey", PixelFormat::kGrey, Compress::No, 3, 1, {0, 128, 255}, {0, 0, 0, 128, 128, 128, 255, 255, 255}},
      {"greyz", PixelFormat::kGrey, Compress::Yes, 3, 1, {9, 8, 7}, {9, 9, 9, 8, 8, 8, 7, 7, 7}},
      {"mono", PixelFormat::kMono, Compress::No, 9, 1, mono9, monoExpected},
      {"monoz", PixelFormat::kMono, Compress::Yes, 9, 1, mono9, monoExpected},
      {"bgr", PixelFormat::kBgr24, Compress::No, 1, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {"bgrz", PixelFormat::kBgr24, Compress::Yes, 1, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
  };
  for (bool keepRaw : {false, true}) {
    SkinWriter w;
    for (const Case& c : cases)
      ASSERT_TRUE(w.AddImageRaw(c.name, EntryValues{}, c.width, c.height, c.format, c.raw, Blocks(c.compress)));
    const std::vector<uint8_t> bytes = w.Write();
    LumSkin skin;
    skin.SetKeepRaw(keepRaw);
    ASSERT_TRUE(skin.LoadFromMemory(bytes.data(), bytes.size())) << skin.GetLoadError();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (keepRaw ? " (kept raw)" : ""));
      // Starting from -1 shows that the call really writes both sizes.
      int width = -1, height = -1;
      BYTE* bits = skin.GetImageBits(c.name, &width, &height);
      ASSERT_NE(bits, nullptr);
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
      // The 2 by 2 cases compare 12 bytes, so two rows of 6 must follow each other without padding
      // to a multiple of four.
      EXPECT_EQ(std::vector<uint8_t>(bits, bits + c.expected.size()), c.expected);
      LuSurface* image = skin.GetImage(c.name);
      ASSERT_NE(image, nullptr);
      // The second call must return the surface made by the first, and that surface must use the
      // block's pixel buffer itself, not a copy.
      EXPECT_EQ(image, skin.GetImage(c.name));
      EXPECT_EQ(image->data, bits);
      EXPECT_EQ(image->bytesPerPixel, 3);
    }
  }
}

TEST(LumSkin, ValuesAndLookups) {
  SkinWriter w;
  const std::vector<uint8_t> pixels = Bgr(4, 3, 11);
  ASSERT_TRUE(w.AddImageBgr24("button", EntryValues{12, 34, 0x0000FF00, 80}, 4, 3, pixels));
  ASSERT_TRUE(w.AddValue("colour", EntryValues{0, 0, 0x00123456, 100}));
  ASSERT_TRUE(w.AddValue("nokey", EntryValues{-5, 7, 0xFFFFFFFF, 100}));
  const std::vector<uint8_t> bytes = w.Write();
  LumSkin skin;
  ASSERT_TRUE(skin.LoadFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(skin.GetEntryCount(), 3u);
  POINT p{};
  ASSERT_TRUE(skin.GetPosition("button", &p));
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 34);
  COLORREF key = 0;
  ASSERT_TRUE(skin.GetTransparentColor("button", &key));
  // The green byte 0xFF loses its two low bits just as the pixels do, so key and pixels can still
  // match after loading.
  EXPECT_EQ(key, 0x0000FC00u);  // written quantised to 565
  int opacity = 0;
  ASSERT_TRUE(skin.GetOpacity("button", &opacity));
  EXPECT_EQ(opacity, 80);
  ASSERT_TRUE(skin.GetColor("colour", &key));
  // The colour of an entry without an image is kept exactly; quantised it would read 0x00103450.
  EXPECT_EQ(key, 0x00123456u);
  ASSERT_TRUE(skin.GetColor("nokey", &key));
  // GetColor returns true and hands out the "none" value as it stands, so its result alone does
  // not tell a caller that a colour is set.
  EXPECT_EQ(key, 0xFFFFFFFFu);
  int w1 = 0, h1 = 0;
  BYTE* bits = skin.GetImageBits("button", &w1, &h1);
  ASSERT_NE(bits, nullptr);
  // The 4 by 3 image has twelve pixels, each compared with what 565 leaves of it and not with the
  // input.
  for (size_t i = 0; i < 12; ++i) {
    uint8_t q[3];
    Quantised(&pixels[i * 3], q);
    EXPECT_EQ(0, std::memcmp(q, bits + i * 3, 3)) << i;
  }
  // Look-ups are exact and case-sensitive; a missing name leaves the outputs alone.
  int untouched = 99;
  EXPECT_EQ(skin.GetImageBits("Button", &untouched, &untouched), nullptr);
  EXPECT_EQ(untouched, 99);
  EXPECT_EQ(skin.GetImage("butto"), nullptr);
  EXPECT_FALSE(skin.GetPosition("missing", &p));
  EXPECT_FALSE(skin.ConvertTo24Bit("missing"));
}

TEST(LumSkin, SharedBlocksAndProgress) {
  SkinWriter w;
  ASSERT_TRUE(w.AddImageBgr24("b_main", EntryValues{}, 2, 2, Bgr(2, 2, 1)));
  // The names sort "a_first" ahead of "b_main", so the first record using the block is not the
  // entry that supplied the image.
  ASSERT_TRUE(w.AddSharedEntry("a_first", EntryValues{1, 1}, "b_main"));
  ASSERT_TRUE(w.AddSharedEntry("c_third", EntryValues{2, 2}, "b_main"));
  ASSERT_TRUE(w.AddImageBgr24("d_own", EntryValues{}, 1, 1, Bgr(1, 1, 5)));
  EXPECT_EQ(w.GetBlockCount(), 2u);
  const std::vector<uint8_t> bytes = w.Write();
  EXPECT_EQ(Get32(bytes, FirstBlock(bytes)), 3u);  // the first block is used by three entries

  // The callback is a plain function pointer, so its lambda can capture nothing and reaches the
  // vector only because it is static. A static outlives one run of the test, hence the clear.
  static std::vector<int> kinds;
  kinds.clear();
  LumSkin skin;
  // Has to be set before the load, which is when progress is reported.
  skin.SetProgressCallback([](int kind, const LumSkinEntry*, int) { kinds.push_back(kind); });
  ASSERT_TRUE(skin.LoadFromMemory(bytes.data(), bytes.size())) << skin.GetLoadError();
  // Four records read, two blocks loaded and converted.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 0), 4);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 2), 2);
  // Two and not four: the three entries sharing a block have it converted once between them.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 5), 2);
  int w1, h1, w2, h2;
  EXPECT_EQ(skin.GetImageBits("a_first", &w1, &h1), skin.GetImageBits("c_third", &w2, &h2));
  EXPECT_NE(skin.GetImage("a_first"), skin.GetImage("b_main"));  // one image per entry, same pixels
  EXPECT_EQ(skin.GetImage("a_first")->data, skin.GetImage("b_main")->data);
  skin.ReleaseAll();  // the shared block is freed once (ASan checks)
  EXPECT_EQ(skin.GetImage("a_first"), nullptr);
}

// Breaks one thing at a time in a container that is known to load. Each case must be refused with
// a message and leave an empty skin.
TEST(LumSkin, DamagedContainersAreRefused) {
  SkinWriter w;
  ASSERT_TRUE(w.AddImageBgr24("a", EntryValues{}, 8, 6, Bgr(8, 6, 1)));
  ASSERT_TRUE(w.AddSharedEntry("b", EntryValues{}, "a"));
  ASSERT_TRUE(w.AddImageRaw("c", EntryValues{}, 2, 2, PixelFormat::kGrey, {1, 2, 3, 4}, Blocks(Compress::No)));
  const std::vector<uint8_t> good = w.Write();
  // The block of "a" and "b", which most cases patch: share count at +0, width at +4, height at
  // +8, format at +12, conversion mark at +20, data length at +24 and the compressed stream from
  // +44. With two users, 2 is the only share count accepted.
  const size_t block = FirstBlock(good);
  {
    // If the undamaged container did not load, the refusals below would prove nothing.
    LumSkin skin;
    ASSERT_TRUE(skin.LoadFromMemory(good.data(), good.size()));
  }

  // The lambdas capture nothing, so they convert to function pointers. 0xFFFFFFFF records of 108
  // bytes and 60000 * 60000 * 3 bytes of pixels both exceed 32 bits, so the loader's range checks
  // must hold without wrapping. A width of 30 leaves every range valid and shows only as a stream
  // that inflates to fewer bytes than the picture needs.
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>&, size_t block);
  } cases[] = {
      {"wrong magic", [](std::vector<uint8_t>& b, size_t) { b[0] = 'X'; }},
      {"wrong version", [](std::vector<uint8_t>& b, size_t) { b[2] = 6; }},
      {"entry count past the end", [](std::vector<uint8_t>& b, size_t) { Put32(b, 8, 1000); }},
      {"huge entry count", [](std::vector<uint8_t>& b, size_t) { Put32(b, 8, 0xFFFFFFFF); }},
      {"unterminated name", [](std::vector<uint8_t>& b, size_t) { std::memset(&b[12], 'n', 64); }},
      {"block offset past the end", [](std::vector<uint8_t>& b, size_t) { Put32(b, 12 + 68, 0x7FFFFFF0); }},
      {"data length past the end", [](std::vector<uint8_t>& b, size_t at) { Put32(b, at + 24, 0x10000000); }},
      {"share count too low", [](std::vector<uint8_t>& b, size_t at) { Put32(b, at, 1); }},
      {"share count too high", [](std::vector<uint8_t>& b, size_t at) { Put32(b, at, 3); }},
      {"share count zero", [](std::vector<uint8_t>& b, size_t at) { Put32(b, at, 0); }},
      {"unknown format", [](std::vector<uint8_t>& b, size_t at) { Put32(b, at + 12, 50); }},
      {"huge picture", [](std::vector<uint8_t>& b, size_t at) { Put32(b, at + 4, 60000); Put32(b, at + 8, 60000); }},
      {"wider than its pixels", [](std::vector<uint8_t>& b, size_t at) { Put32(b, at + 4, 30); }},
      {"corrupt zlib stream", [](std::vector<uint8_t>& b, size_t at) { b[at + 44] ^= 0xFF; b[at + 45] ^= 0xFF; }},
      {"marked as converted", [](std::vector<uint8_t>& b, size_t at) { b[at + 20] = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so one damage cannot hide behind another.
    std::vector<uint8_t> bad = good;
    c.damage(bad, block);
    LumSkin skin;
    EXPECT_FALSE(skin.LoadFromMemory(bad.data(), bad.size()));
    EXPECT_FALSE(skin.GetLoadError().empty());
    // Damage inside a block can be found only after a record has led to it, so this also proves
    // that a failed load drops what it had already gathered.
    EXPECT_EQ(skin.GetEntryCount(), 0u);
    EXPECT_EQ(skin.GetImage("a"), nullptr);
  }

  // Every truncation either loads (never, here) or fails cleanly without reading past the end.
  for (size_t length = 0; length < good.size(); ++length) {
    SCOPED_TRACE(length);
    // A copy of exactly this length puts the end of the heap buffer at the cut, where a memory
    // checker can catch a read beyond it; passing the full buffer with a smaller size would hide
    // that.
    std::vector<uint8_t> cut(good.begin(), good.begin() + length);
    LumSkin skin;
    // The longest cut lacks a single byte, and that is enough: the last block's data then ends
    // past the container.
    EXPECT_FALSE(skin.LoadFromMemory(cut.data(), cut.size()));
  }
}

TEST(LumSkin, RawBlocksConvertOnFirstUse) {
  SkinWriter w;
  BlockOptions lazy;
  // Load then leaves the block as it was stored, and GetImageBits has to convert it.
  lazy.convertOnLoad = false;
  ASSERT_TRUE(w.AddImageBgr24("lazy", EntryValues{}, 2, 1, Bgr(2, 1, 40), lazy));
  std::vector<uint8_t> bytes = w.Write();
  LumSkin skin;
  ASSERT_TRUE(skin.LoadFromMemory(bytes.data(), bytes.size()));
  int width = 0, height = 0;
  BYTE* bits = skin.GetImageBits("lazy", &width, &height);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(width, 2);
  // A lazily converted block whose stream is damaged fails at first use, not at load.
  const size_t block = FirstBlock(bytes);
  // The first two data bytes are the zlib header; these two belong to the compressed data behind
  // it. The load still succeeds because it does not inflate this block.
  bytes[block + 44 + 2] ^= 0x55;
  bytes[block + 44 + 3] ^= 0x55;
  LumSkin damaged;
  ASSERT_TRUE(damaged.LoadFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(damaged.GetImageBits("lazy", &width, &height), nullptr);
  // The entry is still in the skin, so false here means a failed conversion, not an unknown name.
  EXPECT_FALSE(damaged.ConvertTo24Bit("lazy"));
}

TEST(LumSkin, LoadsFromTheProgramResources) {
  SkinWriter w;
  ASSERT_TRUE(w.AddImageBgr24("wndBackgroundAll", EntryValues{}, 4, 4, Bgr(4, 4, 3)));
  // Registration works with pointers to the table, its entries and these bytes, and is not undone
  // here, so all three are static and outlive the test.
  static const std::vector<uint8_t> bytes = w.Write();
  static const BgResourceEntry entries[] = {
      {u"SKINDAT", 0, nullptr, 9141, bytes.data(), bytes.data() + bytes.size()},
  };
  static const BgResourceTable table{entries, 1, nullptr, 0};
  bg::RegisterResourceTable(&table);
  LumSkin skin;
  ASSERT_TRUE(skin.Load(nullptr, 9141)) << skin.GetLoadError();
  int width = 0, height = 0;
  EXPECT_NE(skin.GetImageBits("wndBackgroundAll", &width, &height), nullptr);
  EXPECT_EQ(width, 4);
  LumSkin missing;
  // No resource has this id, so Load fails at the look-up and sets the message itself, without
  // reaching LoadFromMemory.
  EXPECT_FALSE(missing.Load(nullptr, 9142));
  EXPECT_FALSE(missing.GetLoadError().empty());
}
