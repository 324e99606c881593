// Tests of the wide formatter: the handheld's conversions, widths, and the buffer bound.
#include "platform/wide_format.h"

#include "platform/wide_string.h"

#include <gtest/gtest.h>

TEST(WideFormat, Conversions) {
  EXPECT_EQ(bg::FormatWide(u"%s> %s", u"Bob", u"hi"), u"Bob> hi");
  // The byte E9 is é in code page 1252. It also checks that a char above 0x7F is not widened as a
  // negative value.
  EXPECT_EQ(bg::FormatWide(u"%S", "caf\xE9"), u"caf\u00e9");
  EXPECT_EQ(bg::FormatWide(u"%hs|%ls|%ws", "n", u"w", u"v"), u"n|w|v");
  EXPECT_EQ(bg::FormatWide(u"%c%C", u'\u00a9', 'x'), u"\u00a9x");
  EXPECT_EQ(bg::FormatWide(u"avatar%.2dL", 7), u"avatar07L");
  EXPECT_EQ(bg::FormatWide(u"%d:%.2d", 4, 5), u"4:05");
  EXPECT_EQ(bg::FormatWide(u"(ProcID: 0x%08x) ", 0xBEEFu), u"(ProcID: 0x0000beef) ");
  EXPECT_EQ(bg::FormatWide(u"%X %i %u %ld %lu", 255u, -3, 4000000000u, static_cast<LONG>(-7), 9u), u"FF -3 4000000000 -7 9");
  EXPECT_EQ(bg::FormatWide(u"%02u %04u %.3d", 3u, 2007u, 9), u"03 2007 009");
  // The double nearest to 12.345 lies slightly above it, so it rounds up.
  EXPECT_EQ(bg::FormatWide(u"%.2f KB", 12.345), u"12.35 KB");
  EXPECT_EQ(bg::FormatWide(u"%d %% complete", 50), u"50 % complete");
  EXPECT_EQ(bg::FormatWide(u"[%5s][%-5s][%.2s]", u"ab", u"ab", u"abcd"), u"[   ab][ab   ][ab]");
  // Each star takes an int before the value itself: 4 then 7, and 3 then 1.
  EXPECT_EQ(bg::FormatWide(u"[%*d][%-*d]", 4, 7, 3, 1), u"[   7][1  ]");
  EXPECT_EQ(bg::FormatWide(u"%lld %I64u", -5000000000ll, 6000000000ull), u"-5000000000 6000000000");
  EXPECT_EQ(bg::FormatWide(u"%s", static_cast<const WCHAR*>(nullptr)), u"(null)");
  EXPECT_EQ(bg::FormatWide(u"%d%s%d", 2, u"/", 5), u"2/5");
  EXPECT_EQ(bg::FormatWide(u"100%"), u"100%");
}

TEST(WideFormat, NeverOverflows) {
  // Larger than the sizes passed in most calls below, so a write past the bound would show in the
  // marks.
  WCHAR buf[8];
  for (WCHAR& c : buf)
    c = u'#';
  // C semantics: cut, terminated, -1.
  EXPECT_EQ(swprintf(buf, 5, u"%s", u"abcdefgh"), -1);
  EXPECT_EQ(wcscmp(buf, u"abcd"), 0);
  // The terminator is at index 4, the last place of the five; index 5 is the first one that must
  // stay untouched.
  EXPECT_EQ(buf[5], u'#');
  // Four digits and the terminator fill the five places exactly, which does not count as cut.
  EXPECT_EQ(swprintf(buf, 5, u"%d", 1234), 4);
  // Microsoft semantics: exactly count characters fit without a terminator; more give -1.
  for (WCHAR& c : buf)
    c = u'#';
  EXPECT_EQ(_snwprintf(buf, 4, u"%s", u"abcd"), 4);
  EXPECT_EQ(buf[4], u'#');
  EXPECT_EQ(_snwprintf(buf, 4, u"%s", u"abcde"), -1);
  EXPECT_EQ(buf[4], u'#');
  // Shorter than count, so this time a terminator is written.
  EXPECT_EQ(_snwprintf(buf, 8, u"%d", 42), 2);
  EXPECT_EQ(wcscmp(buf, u"42"), 0);
  // A huge width is clamped, not trusted.
  EXPECT_EQ(bg::FormatWide(u"%99999d", 1).size(), 4096u);
}
