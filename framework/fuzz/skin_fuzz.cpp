// Fuzz target: a skin container loaded from memory, then every entry used as screens use them:
// its pixels converted and read, its image made, its colours and position read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/lum_skin.h"
#include "tools/fuzz/fuzz_input.h"

namespace {

std::vector<std::string> g_names;  // the entries the load reported

void Collect(int kind, const LumSkinEntry* entry, int /*percent*/) {
  if (kind == 0 && entry != nullptr) {
    g_names.emplace_back(entry->name, strnlen(entry->name, sizeof entry->name));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_names.clear();
  LumSkin skin;
  skin.SetProgressCallback(Collect);
  if (!skin.LoadFromMemory(data, size)) {
    return 0;
  }
  for (const std::string& name : g_names) {
    int width = 0;
    int height = 0;
    if (BYTE* bits = skin.GetImageBits(name.c_str(), &width, &height)) {
      unsigned sum = 0;
      size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
      for (size_t i = 0; i < count; i += 61) {
        sum += bits[i];
      }
      bg::fuzz::Keep(sum);
    }
    skin.GetImage(name.c_str());
    COLORREF colour = 0;
    int percent = 0;
    POINT point{};
    skin.GetTransparentColor(name.c_str(), &colour);
    skin.GetColor(name.c_str(), &colour);
    skin.GetOpacity(name.c_str(), &percent);
    skin.GetPosition(name.c_str(), &point);
  }
  return 0;
}
