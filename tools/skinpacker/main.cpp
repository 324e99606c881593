// skinpacker: packs art sheets into one skin container.
//
// Every picture becomes an entry with its position, key colour and opacity;
// pictures with identical pixels share one block (the container's share
// counts), the rest get a zlib-compressed RGB565 block of their own.
//
// Usage: skinpacker <out.bin> <sheet>...
#include "tools/artsheet/art_sheet.h"
#include "tools/skinpack/skin_writer.h"

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: skinpacker <out.bin> <sheet>...\n");
    return 2;
  }
  std::vector<art::SheetEntry> entries;
  for (int i = 2; i < argc; ++i)
    if (!art::ReadSheet(argv[i], entries)) return 1;

  skinpack::SkinWriter writer;
  // Pixels already written, keyed by size and content, to the entry that owns the block.
  std::map<std::tuple<uint32_t, uint32_t, std::vector<uint8_t>>, std::string> blocks;
  for (const art::SheetEntry& e : entries) {
    skinpack::EntryValues values;
    values.x = e.x;
    values.y = e.y;
    values.keyColour = e.key == art::kNoKey ? skinpack::kNoKey : skinpack::QuantiseTo565(e.key);
    values.opacity = uint32_t(e.opacity);
    auto id = std::make_tuple(e.width, e.height, e.bgr);
    auto found = blocks.find(id);
    bool ok;
    if (found != blocks.end()) {
      ok = writer.AddSharedEntry(e.name, values, found->second);
    } else {
      ok = writer.AddImageBgr24(e.name, values, int(e.width), int(e.height), e.bgr);
      if (ok) blocks.emplace(std::move(id), e.name);
    }
    if (!ok) {
      fprintf(stderr, "skinpacker: cannot add entry \"%s\" (duplicate or bad name?)\n", e.name.c_str());
      return 1;
    }
  }
  if (!writer.WriteFile(argv[1])) {
    fprintf(stderr, "skinpacker: cannot write %s\n", argv[1]);
    return 1;
  }
  printf("skinpacker: %s: %zu entries, %zu blocks\n", argv[1], writer.GetEntryCount(), writer.GetBlockCount());
  return 0;
}
