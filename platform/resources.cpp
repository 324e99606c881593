// Resource lookup over the tables that the generated resource libraries register.
#include "platform/resources.h"

#include "platform/last_error.h"
#include "platform/resource_table.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Looks up resources and strings in tables that register themselves, the latest first, so a later
// table can override an earlier one. FindResourceW hands out the address of the matching table
// entry as the HRSRC; LoadResource and SizeofResource read the data's start and length from that
// entry, and LockResource passes the pointer through. Nothing is copied or allocated on this path,
// which is why the tables must outlive their users. LoadStringW searches the same tables by id and
// copies the text out.
struct Tables {
  std::mutex mutex;
  std::vector<const BgResourceTable*> tables;  // guarded by mutex; searched from the back
};

// Tables register from static initialisers, whose order across source files is not fixed, so the
// list is made on first use. It is not deleted, so code running at exit can still use it.
Tables& GetTables() {
  static auto* tables = new Tables;
  return *tables;
}

// A type or name argument: a number, or an upper-cased text ("#101" is the number 101).
struct Key {
  bool isNumber;
  uint32_t number;
  std::u16string text;
};

Key MakeKey(LPCWSTR value) {
  // A number arrives disguised as a pointer below 65536 and must be recognised before value is
  // read as text.
  if (IS_INTRESOURCE(value))
    return {true, static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(value)), {}};
  if (value[0] == u'#') {
    uint32_t n = 0;
    const WCHAR* p = value + 1;
    for (; *p >= u'0' && *p <= u'9'; ++p)
      n = n * 10 + static_cast<uint32_t>(*p - u'0');
    // A lone "#" or a mixture such as "#12a" is not a number and goes on as ordinary text.
    if (*p == 0 && p != value + 1)
      return {true, n, {}};
  }
  std::u16string text(value);
  // Only a to z are raised, 'a' (97) to 'A' (65); other letters must match exactly. Table names
  // are already in upper case.
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z')
      c = static_cast<char16_t>(c - 32);
  return {false, 0, text};
}

// A number and a text do not match each other: the key 101 misses an entry named "101".
bool Matches(const Key& key, const char16_t* text, uint32_t number) {
  if (key.isNumber)
    return text == nullptr && number == key.number;
  return text != nullptr && key.text == text;
}

}  // namespace

namespace bg {

void RegisterResourceTable(const BgResourceTable* table) {
  Tables& t = GetTables();
  std::lock_guard lock(t.mutex);
  t.tables.push_back(table);
}

}  // namespace bg

HRSRC FindResourceW(HMODULE, LPCWSTR name, LPCWSTR type) {
  if (!name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const Key typeKey = MakeKey(type);
  const Key nameKey = MakeKey(name);
  // Stays set across the tables, so that the error can tell an unknown type from a known type
  // without that name.
  bool typeSeen = false;
  Tables& t = GetTables();
  std::lock_guard lock(t.mutex);
  for (auto it = t.tables.rbegin(); it != t.tables.rend(); ++it) {
    const BgResourceTable& table = **it;
    for (size_t i = 0; i < table.entryCount; ++i) {
      const BgResourceEntry& e = table.entries[i];
      if (!Matches(typeKey, e.typeName, e.typeId))
        continue;
      typeSeen = true;
      if (Matches(nameKey, e.name, e.id))
        return reinterpret_cast<HRSRC>(const_cast<BgResourceEntry*>(&e));
    }
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const auto* e = reinterpret_cast<const BgResourceEntry*>(resource);
  return reinterpret_cast<HGLOBAL>(const_cast<unsigned char*>(e->data));
}

LPVOID LockResource(HGLOBAL data) {
  return static_cast<LPVOID>(data);
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const auto* e = reinterpret_cast<const BgResourceEntry*>(resource);
  return static_cast<DWORD>(e->end - e->data);
}

BOOL FreeResource(HGLOBAL) {
  return FALSE;  // as on the device: there is nothing to free
}

int LoadStringW(HINSTANCE, UINT id, LPWSTR buffer, int size) {
  if (!buffer || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const BgStringEntry* found = nullptr;
  {
    Tables& t = GetTables();
    std::lock_guard lock(t.mutex);
    for (auto it = t.tables.rbegin(); it != t.tables.rend() && !found; ++it) {
      const BgResourceTable& table = **it;
      const BgStringEntry* end = table.strings + table.stringCount;
      // The search needs ids in ascending order and yields the first id not below the wanted one.
      // With ids 1 and 3, looking for 2 lands on 3, hence the equality test.
      const BgStringEntry* e =
          std::lower_bound(table.strings, end, id, [](const BgStringEntry& s, UINT v) { return s.id < v; });
      if (e != end && e->id == id)
        found = e;
    }
  }
  if (!found) {
    if (size > 0)
      buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // Here buffer is the address of a pointer variable, not of characters, so it needs room for a
  // whole pointer.
  if (size == 0) {
    const WCHAR* text = found->text;
    std::memcpy(buffer, &text, sizeof text);
    return static_cast<int>(found->length);
  }
  // One place is kept for the terminator: a text of 14 characters with size 5 gives n = 4.
  const int n = std::min<int>(static_cast<int>(found->length), size - 1);
  std::copy(found->text, found->text + n, buffer);
  buffer[n] = 0;
  return n;
}
