// Loads the embedded resources the way the game does (the platform's resource
// calls, LumSkin and LumFontBuffer) and checks every name and character.
#include "resources/embedded/embedded_resources.h"

#include "framework/lum_font_buffer.h"
#include "framework/lum_skin.h"
#include "platform/resources.h"
#include "resources/font_table.h"
#include "resources/resource_names.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

// Checks that the linked-in resources match the name tables the program relies on: skin entries,
// font characters, sounds, the help document and strings. Each test loads through the platform's
// resource calls or the framework classes, with a null module. The larger checks collect every
// failing name in one string and compare it with the empty string, so a single run lists all gaps.
// An image counts as missing when it has no bits or an empty size.
std::string MissingImages(LumSkin& skin, const char* const* names, size_t count) {
  std::string missing;
  for (size_t i = 0; i < count; ++i) {
    int w = 0, h = 0;
    if (!skin.GetImageBits(names[i], &w, &h) || w <= 0 || h <= 0) missing += std::string(names[i]) + " ";
  }
  return missing;
}

TEST(EmbeddedResources, SkinsLoadWithEveryEntry) {
  ASSERT_TRUE(res::HasEmbeddedResources());
  for (const res::SkinContainer& c : res::kSkinContainers) {
    SCOPED_TRACE(c.id);
    LumSkin skin;
    ASSERT_TRUE(skin.Load(nullptr, c.id));
    EXPECT_EQ(MissingImages(skin, c.names, c.count), "");
  }
}

// Builds the 25 fonts as the application does and asks for every listed
// character (the lists are 8-bit text; 0xA9 is the circled C).
TEST(EmbeddedResources, FontsHaveAGlyphForEveryCharacter) {
  setlocale(LC_CTYPE, "C.UTF-8");
  LumSkin skin;
  ASSERT_TRUE(skin.Load(nullptr, res::kSkinMain));
  std::string problems;
  for (const res::BitmapFontSpec& spec : res::kBitmapFonts) {
    COLORREF key = 0xFFFFFFFF;
    // Without the entry's colour no font can be built, so the strip is noted and the loop goes on
    // to the next.
    if (!skin.GetColor(spec.entry, &key)) {
      problems += std::string(spec.entry) + " missing; ";
      continue;
    }
    LumFontBuffer font(skin.GetImage(spec.entry), spec.chars, spec.separator, key);
    for (const char* p = spec.chars; *p; ++p) {
      // The uint8_t step matters where char is signed: 0xA9 would otherwise widen to 0xFFA9 and
      // miss its glyph. A rectangle without width counts as no glyph.
      const WCHAR c = WCHAR(uint8_t(*p));
      RECT r{};
      if (!font.HasGlyph(c) || !font.GetGlyphRect(c, &r) || r.right <= r.left)
        problems += std::string(spec.name) + ": no glyph for '" + *p + "'; ";
    }
  }
  EXPECT_EQ(problems, "");
}

TEST(EmbeddedResources, SoundsHelpAndStringsAreFound) {
  struct Case {
    const char16_t* type;
    int id;
  } cases[] = {{u"SOUND", res::kSoundEffects}, {u"SOUND", res::kSoundMusic}, {u"XML", res::kHelpDocument}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(c.id), reinterpret_cast<LPCWSTR>(c.type));
    ASSERT_NE(r, nullptr);
    EXPECT_GT(SizeofResource(nullptr, r), 1000u);
  }
  HRSRC help = FindResourceW(nullptr, MAKEINTRESOURCEW(res::kHelpDocument), reinterpret_cast<LPCWSTR>(u"XML"));
  const uint8_t* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, help)));
  ASSERT_NE(bytes, nullptr);
  // FF FE is the byte order mark of little-endian UTF-16, so the help document must be stored in
  // that encoding.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  std::string missing;
  for (int id : res::kStringIds) {
    WCHAR buffer[300] = {};
    if (LoadStringW(nullptr, UINT(id), buffer, 300) <= 0) missing += std::to_string(id) + " ";
  }
  EXPECT_EQ(missing, "");
  WCHAR version[10] = {};
  // The returned length leaves out the terminator, so "32" gives 2. CheckHelpDocument puts the
  // same number in place of the version placeholder.
  ASSERT_EQ(LoadStringW(nullptr, 3, version, 10), 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(version)), u"32");
  WCHAR restore[100] = {};
  ASSERT_GT(LoadStringW(nullptr, 95, restore, 100), 0);
  EXPECT_NE(std::u16string(reinterpret_cast<const char16_t*>(restore)).find(u'\n'), std::u16string::npos)
      << "escaped line breaks become real ones";
}

}  // namespace
