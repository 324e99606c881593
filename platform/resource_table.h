// The resource table that the resource compiler (tools/rescomp) generates and the program links.
#pragma once

#include <cstddef>
#include <cstdint>

// One resource: its type and name, each either a number (name null) or an upper-case text.
struct BgResourceEntry {
  const char16_t* typeName;
  uint32_t typeId;
  const char16_t* name;
  uint32_t id;
  const unsigned char* data;
  const unsigned char* end;
};

// One string of the string table (UTF-16, not terminated in the count).
struct BgStringEntry {
  uint32_t id;
  const char16_t* text;
  uint32_t length;
};

struct BgResourceTable {
  const BgResourceEntry* entries;
  size_t entryCount;
  const BgStringEntry* strings;  // sorted by id
  size_t stringCount;
};

namespace bg {

// Called by the generated table's static initialiser. Tables registered later are searched
// first. The table must live for the whole program.
void RegisterResourceTable(const BgResourceTable* table);

}  // namespace bg
