// The launcher's own compiled resources: string 1 is the build setting, icon group 101 holds a
// 32 x 32 and a 16 x 16 icon in 256 colours, and there is no version resource.
#include "platform/resources.h"
#include "platform/wide_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Reads the resources of the running module through the Win32 resource calls and checks their
// bytes against the layout of icon directories and bitmaps. The two readers put little-endian
// fields together byte by byte, so nothing depends on struct packing or alignment. The lookup
// helper gives the tests a pointer and a size, or null for a resource that is absent, which the
// last test expects.
uint32_t Read16(const unsigned char* p) {
  return p[0] | (p[1] << 8);
}

uint32_t Read32(const unsigned char* p) {
  return Read16(p) | (Read16(p + 2) << 16);
}

const unsigned char* Resource(LPCWSTR type, int id, DWORD* size) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCE(id), type);
  if (found == nullptr) return nullptr;
  *size = SizeofResource(nullptr, found);
  return static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, found)));
}

TEST(LauncherResources, StringOneIsTheProgramName) {
  WCHAR name[260];
  ASSERT_GT(LoadStringW(nullptr, 1, name, 260), 0);
  EXPECT_EQ(bg::ToUtf8(name), RUNNER_PROGRAM);
  EXPECT_EQ(LoadStringW(nullptr, 2, name, 260), 0) << "the launcher has one string";
}

TEST(LauncherResources, IconGroupHoldsTwo256ColourIcons) {
  DWORD size = 0;
  const unsigned char* group = Resource(RT_GROUP_ICON, 101, &size);
  ASSERT_NE(group, nullptr);
  // Six header bytes and two 14-byte entries make 34; stopping here on another size keeps the
  // entry reads below inside the block.
  ASSERT_EQ(size, 6u + 2 * 14);
  EXPECT_EQ(Read16(group + 2), 1u) << "icons";
  ASSERT_EQ(Read16(group + 4), 2u);
  const uint32_t sizes[] = {32, 16};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(sizes[i]);
    const unsigned char* entry = group + 6 + 14 * i;
    EXPECT_EQ(entry[0], sizes[i]);
    EXPECT_EQ(entry[1], sizes[i]);
    EXPECT_EQ(entry[2], 0u) << "256 colours";
    EXPECT_EQ(Read16(entry + 6), 8u) << "bits per pixel";
    DWORD iconSize = 0;
    const unsigned char* icon = Resource(RT_ICON, static_cast<int>(Read16(entry + 12)), &iconSize);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(iconSize, Read32(entry + 8));
    // The bitmap: header, 256 palette entries, 8-bit colour rows and the 1-bit mask rows.
    EXPECT_EQ(Read32(icon), 40u);
    EXPECT_EQ(Read32(icon + 4), sizes[i]);
    EXPECT_EQ(Read32(icon + 8), 2 * sizes[i]) << "colour and mask";
    EXPECT_EQ(Read16(icon + 14), 8u);
    // For 32 x 32 that is 40 + 1024 + 1024 + 128 = 2216 bytes. Mask rows are padded to 4 bytes, so
    // the 16-wide icon takes 4 per row too: 40 + 1024 + 256 + 64 = 1384.
    EXPECT_EQ(iconSize, 40 + 256 * 4 + sizes[i] * sizes[i] + sizes[i] * 4);
  }
}

TEST(LauncherResources, NoVersionResource) {
  DWORD size = 0;
  EXPECT_EQ(Resource(RT_VERSION, 1, &size), nullptr);
}

}  // namespace
