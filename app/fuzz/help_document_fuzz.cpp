// Fuzz target: the help document (UTF-16) read into pages as the help viewer reads it, then every
// page, paragraph and element visited.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/help_document.h"
#include "tools/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text = HelpBox::TextFromBytes(data, size);
  HelpBox::Pages pages = HelpBox::ReadDocument(text.data(), text.size());
  size_t sum = 0;
  for (const auto& page : pages) {
    for (const auto& paragraph : page->paragraphs) {
      sum += paragraph->header ? 1 : 0;
      for (const auto& element : paragraph->elements) {
        sum += static_cast<size_t>(element->GetType());
        if (element->GetType() == 2) {
          const auto& image = static_cast<const HelpBox::ImageTag&>(*element);
          sum += static_cast<size_t>(image.top + image.left + image.width + image.height);
        }
      }
    }
  }
  bg::fuzz::Keep(sum);
  return 0;
}
