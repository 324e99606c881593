// Tests of SplitSmileys: earliest code wins, ties go to the first code, codes are case-sensitive.
#include "controls/smiley_parser.h"

#include <gtest/gtest.h>

using Lum::SmileyTable;

namespace {

// Renders the parts as text with each code shown as [name].
std::u16string Render(const std::u16string& text, const SmileyTable& table) {
  std::u16string out;
  // The parts are views into text, which the caller keeps alive throughout the loop.
  for (const Lum::SmileyPart& part : Lum::SplitSmileys(text, table)) {
    out += part.text;
    if (part.code != table.end()) {
      out += u"[";
      // Widening char by char is enough for ASCII names such as those in the table below.
      for (char c : part.code->second)
        out += static_cast<char16_t>(c);
      out += u"]";
    }
  }
  return out;
}

}  // namespace

TEST(SmileyParser, Table) {
  // In the overlap row \":(\" matches at 0 and \"(y)\" only at 1, so \"y)\" is left as plain text.
  // In the tie row both codes match at 0; the map visits \":D\" first and a later code must be
  // strictly earlier to replace it, which leaves \":\".
  struct Case {
    const char* id;
    SmileyTable table;
    std::u16string text;
    std::u16string want;
  } cases[] = {
      {"two codes", {{u":)", "s"}, {u":(", "f"}}, u"x:(y:)z", u"x[f]y[s]z"},
      {"earliest wins over overlap", {{u":(", "f"}, {u"(y)", "y"}}, u":(y)", u"[f]y)"},
      {"later code found first", {{u"(y)", "y"}, {u":(", "f"}}, u"a(y):(", u"a[y][f]"},
      {"prefix code first in order wins tie", {{u":D", "d"}, {u":D:", "dd"}}, u":D:", u"[d]:"},
      {"case-sensitive", {{u":d", "d"}}, u":D:d", u":D[d]"},
      {"no code", {{u":)", "s"}}, u"plain", u"plain"},
      {"adjacent codes", {{u":)", "s"}}, u":):)", u"[s][s]"},
      {"empty text", {{u":)", "s"}}, u"", u""},
      {"empty code ignored", {{u"", "e"}, {u":)", "s"}}, u"a:)", u"a[s]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Render(c.text, c.table), c.want);
  }
}
