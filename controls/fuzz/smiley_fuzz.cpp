// Fuzz target: a chat line (UTF-16, as it arrives from another player) cut into plain runs and
// smiley codes, with codes that overlap and prefix each other, then every part read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "controls/smiley_parser.h"
#include "tools/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Lum::SmileyTable table = {
      {u":)", "smile"}, {u":-)", "smile"}, {u":(", "sad"},  {u";)", "wink"}, {u":D", "laugh"},
      {u":P", "tongue"}, {u":-P", "tongue"}, {u"8)", "cool"}, {u"<3", "heart"}, {u":'(", "cry"},
      {u"", "never"},
  };
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  size_t covered = 0;
  for (const Lum::SmileyPart& part : Lum::SplitSmileys(text, table)) {
    covered += part.text.size();
    if (part.code != table.end()) {
      covered += part.code->first.size();
    }
  }
  if (covered != text.size()) {
    __builtin_trap();  // the parts must cover the text exactly
  }
  bg::fuzz::Keep(covered);
  return 0;
}
