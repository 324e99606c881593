// SplitSmileys: cuts a text into plain runs and registered smiley codes.
#include "controls/smiley_parser.h"

namespace Lum {

std::vector<SmileyPart> SplitSmileys(std::u16string_view text, const SmileyTable& table) {
  std::vector<SmileyPart> parts;
  std::u16string_view rest = text;
  while (!rest.empty()) {
    size_t best = rest.size();
    SmileyTable::const_iterator bestCode = table.end();
    for (auto it = table.begin(); it != table.end(); ++it) {
      if (it->first.empty())
        continue;  // an empty code would match everywhere and never advance
      size_t pos = rest.find(it->first);
      if (pos != std::u16string_view::npos && pos < best) {
        best = pos;
        bestCode = it;
      }
    }
    parts.push_back(SmileyPart{rest.substr(0, best), bestCode});
    if (bestCode == table.end())
      break;
    rest = rest.substr(best + bestCode->first.size());
  }
  return parts;
}

}  // namespace Lum
