// Tests of resource and string lookup over the test resource set (testdata/manifest.txt).
#include "platform/resources.h"

#include "platform/last_error.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

// Compares what the lookup calls return with the files that the test resources were built from.
// Resource goes through find, load, lock and size in the order a program would, and SourceFile
// supplies the expected bytes; the string test calls LoadStringW directly.
std::string SourceFile(const char* name) {
  std::ifstream in(std::string(BG_TESTDATA_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A failed lookup gives a marker text, so it cannot be confused with an empty resource. The length
// comes from SizeofResource, which keeps NUL bytes inside the data.
std::string Resource(LPCWSTR name, LPCWSTR type) {
  HRSRC r = FindResourceW(nullptr, name, type);
  if (!r)
    return "<missing>";
  const void* data = LockResource(LoadResource(nullptr, r));
  return std::string(static_cast<const char*>(data), SizeofResource(nullptr, r));
}

}  // namespace

TEST(Resources, FindByTypeNameOrNumberAndId) {
  const std::string help = SourceFile("help.xml");
  // An unreadable file would read as empty, and the comparisons below would then expect empty
  // resources.
  ASSERT_FALSE(help.empty());
  struct Case {
    const char* what;
    LPCWSTR name;
    LPCWSTR type;
    std::string expected;
  } cases[] = {
      {"type name", MAKEINTRESOURCE(107), u"XML", help},
      {"type name ignoring case", MAKEINTRESOURCE(143), u"sound", SourceFile("note.txt")},
      {"numeric type", MAKEINTRESOURCE(200), RT_RCDATA, help},
      {"numeric id as #text", u"#200", u"#10", help},
      {"named resource", u"Main", u"SKINDAT", SourceFile("note.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Resource(c.name, c.type), c.expected);
  }
  // Text resources are followed by a NUL, so they can be read as C strings.
  HRSRC xml = FindResourceW(nullptr, MAKEINTRESOURCE(107), u"XML");
  // strlen stops at the first NUL, so the result equals the file's size only if the terminator
  // follows the data directly.
  EXPECT_EQ(std::strlen(static_cast<const char*>(LockResource(LoadResource(nullptr, xml)))), help.size());

  // The type XML exists and the id does not; the next lookup fails on the type itself. The two
  // must leave different errors.
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCE(108), u"XML"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCE(107), u"SKIN"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCE(101), u"SKINDAT"), nullptr);  // numeric vs named id
}

TEST(Resources, StringTable) {
  WCHAR buf[64];
  EXPECT_EQ(LoadStringW(nullptr, 3, buf, 64), 5);
  EXPECT_EQ(std::u16string(buf), u"1.0.4");
  EXPECT_EQ(LoadStringW(nullptr, 7, buf, 64), 19);
  EXPECT_EQ(std::u16string(buf), u"Line one\nLine two \u00a9");
  EXPECT_EQ(LoadStringW(nullptr, 300, buf, 64), 9);
  EXPECT_EQ(std::u16string(buf), u"Version \u20ac");
  // Cut to the buffer, always terminated.
  EXPECT_EQ(LoadStringW(nullptr, 1, buf, 5), 4);
  EXPECT_EQ(std::u16string(buf), u"Back");
  // Size 0: a pointer to the text itself.
  const WCHAR* text = nullptr;
  // The address of text takes the place of the buffer. The length must be used to build the
  // string, as no terminator is promised.
  EXPECT_EQ(LoadStringW(nullptr, 1, reinterpret_cast<LPWSTR>(&text), 0), 14);
  EXPECT_EQ(std::u16string(text, 14), u"Backgammon.exe");
  // The old content makes visible that a failed load empties the buffer.
  buf[0] = u'x';
  EXPECT_EQ(LoadStringW(nullptr, 2, buf, 64), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(buf[0], 0);
}
