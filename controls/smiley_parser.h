// SplitSmileys: cuts a text into plain runs and registered smiley codes.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Lum {

// Smiley code (UTF-16) to skin image name, ordered by comparing the codes unit by unit,
// so a code that is a prefix of another comes first.
using SmileyTable = std::map<std::u16string, std::string>;

// One piece of a parsed text: the plain run before a code, then the code (or none at the end).
struct SmileyPart {
  std::u16string_view text;
  SmileyTable::const_iterator code;  // the table's end() when the part has no code
};

// Repeatedly takes the earliest occurrence of any code (case-sensitive); among codes found at the
// same earliest position the one first in table order wins. Empty codes are never matched.
// The parts view into text, which must outlive them.
std::vector<SmileyPart> SplitSmileys(std::u16string_view text, const SmileyTable& table);

}  // namespace Lum
