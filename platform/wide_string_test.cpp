// Tests of the UTF-16 helpers and the code page 1252 and UTF-8 conversions.
#include "platform/wide_string.h"

#include "platform/last_error.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

// Exercises the string helpers, number parsing and formatting, and the code page 1252 and UTF-8
// conversions with literal inputs and known results. The cases favour the edges: text that just
// fills or exceeds a buffer, values beyond 32 bits, bytes that 1252 leaves undefined, and
// malformed UTF-8 or UTF-16. Each test uses its own local buffers, and some are filled beforehand
// so that a missing write shows.
TEST(WideString, CopyCompareSearch) {
  WCHAR buf[16];
  wcscpy(buf, u"Back");
  wcscat(buf, u"gammon");
  EXPECT_EQ(wcslen(buf), 10u);
  EXPECT_EQ(wcscmp(buf, u"Backgammon"), 0);
  EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
  EXPECT_GT(wcscmp(u"abc", u"ab"), 0);
  EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
  // Covers the Latin-1 part of the folding: 0xE9 and 0xC9 must match just as the ASCII letters do.
  EXPECT_EQ(_wcsicmp(u"GuEsT_\u00e9", u"guest_\u00c9"), 0);
  EXPECT_NE(_wcsicmp(u"guest", u"guests"), 0);
  EXPECT_EQ(wcsstr(buf, u"gam") - buf, 4);
  EXPECT_EQ(wcsstr(buf, u"xyz"), nullptr);
  EXPECT_EQ(wcschr(buf, u'k') - buf, 3);
  // "Backgammon" has an m at 6 and at 7; the last one counts.
  EXPECT_EQ(wcsrchr(buf, u'm') - buf, 7);
  WCHAR up[] = u"bot_\u00e9x";
  EXPECT_EQ(wcscmp(_wcsupr(up), u"BOT_\u00c9X"), 0);
  // wcsncpy pads and does not terminate a long source, like the C function.
  WCHAR small[4] = {1, 1, 1, 1};
  wcsncpy(small, u"ab", 4);
  // The array started as all ones, so a zero here can only come from the padding.
  EXPECT_EQ(small[2], 0);
  wcsncpy(small, u"abcdef", 4);
  EXPECT_EQ(small[3], u'd');
  EXPECT_FALSE(bg::CopyWide(small, 4, u"abcdef"));
  EXPECT_EQ(wcscmp(small, u"abc"), 0);
}

TEST(WideString, NumberParsing) {
  struct Case {
    const char16_t* text;
    LONG value;
  } cases[] = {
      {u"800", 800}, {u"  -42x", -42}, {u"+7", 7}, {u"abc", 0}, {u"", 0}, {u"5000 ms", 5000},
      {u"2147483647", 2147483647}, {u"4294967297", 1},  // wraps at 32 bits as on the device
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(bg::ToUtf8(c.text));
    EXPECT_EQ(_wtol(c.text), c.value);
  }
  WCHAR* end = nullptr;
  const WCHAR* hex = u"0x1F!";
  EXPECT_EQ(wcstol(hex, &end, 16), 31);
  // The end must stop at the "!", four characters in, which shows that the prefix was consumed
  // too.
  EXPECT_EQ(end - hex, 4);
  // The same kind of excess wraps in _wtol but saturates in wcstol.
  EXPECT_EQ(wcstol(u"99999999999", nullptr, 10), 2147483647);
  // 33 characters hold the longest result, 32 binary digits and the terminator.
  WCHAR buf[33];
  EXPECT_EQ(wcscmp(_itow(-305, buf, 10), u"-305"), 0);
  EXPECT_EQ(wcscmp(_itow(255, buf, 16), u"ff"), 0);
}

TEST(WideString, CodePage1252) {
  // The copyright sign and the euro sign: both directions, and the C library names.
  EXPECT_EQ(bg::FromCodePage1252("\xA9 2007 \x80"), u"\u00a9 2007 \u20ac");
  EXPECT_EQ(bg::ToCodePage1252(u"\u00a9 \u20ac \u2122"), "\xA9 \x80 \x99");
  EXPECT_EQ(bg::ToCodePage1252(u"\u4e00"), "?");
  EXPECT_EQ(bg::FromCodePage1252("\x81"), u"\u0081");
  WCHAR wide[8];
  EXPECT_EQ(mbstowcs(wide, "\xA9x", 8), 2u);
  EXPECT_EQ(wcscmp(wide, u"\u00a9x"), 0);
  char narrow[16];
  // The filler makes EXPECT_STREQ below fail unless wcstombs writes its own terminator.
  std::memset(narrow, 'Z', sizeof narrow);
  EXPECT_EQ(wcstombs(narrow, u"caf\u00e9 \u00a9", 15), 6u);
  EXPECT_STREQ(narrow, "caf\xE9 \xA9");
  // Cut at n bytes without a terminator, as the store's fields rely on.
  std::memset(narrow, 0, sizeof narrow);
  EXPECT_EQ(wcstombs(narrow, u"123456789012345678", 15), 15u);
  // The terminator found here is the zero from memset, since all 15 bytes allowed were used for
  // text.
  EXPECT_EQ(std::strlen(narrow), 15u);
  EXPECT_EQ(wcstombs(nullptr, u"abc", 0), 3u);
  EXPECT_EQ(wcstombs(narrow, u"\u4e00", 15), static_cast<size_t>(-1));
  char acp[8];
  // Two bytes: the sign and the terminator, which the length of -1 includes.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00a9", -1, acp, 8, nullptr, nullptr), 2);
  EXPECT_STREQ(acp, "\xA9");
  // UTF-8 needs three bytes here, 0xC2 0xA9 and the terminator, so one byte of room must fail.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00a9", -1, acp, 1, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(WideString, Utf8RoundTripAndBadInput) {
  const std::u16string text = u"\u00a9 \u20ac \U0001F600 x";
  EXPECT_EQ(bg::FromUtf8(bg::ToUtf8(text)), text);
  EXPECT_EQ(bg::ToUtf8(u"\u00a9"), "\xC2\xA9");
  // A lead byte cut off by the end of the text gives one replacement character.
  EXPECT_EQ(bg::FromUtf8("a\xC3"), u"a\ufffd");
  EXPECT_EQ(bg::FromUtf8("\xC0\xAF"), u"\ufffd\ufffd");  // overlong
  EXPECT_EQ(bg::ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}
