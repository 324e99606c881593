// StringFromGUID2: the text form of a GUID.
#include "platform/objbase.h"

#include <cstdio>

// Prints the GUID's fields as uppercase hex into a narrow buffer, then widens all 39 characters,
// NUL included, into the caller's text. A null text or room below 39 returns 0 and writes nothing.
int StringFromGUID2(const GUID& guid, LPWSTR text, int size) {
  if (text == nullptr || size < 39) {
    return 0;
  }
  char narrow[40];
  std::snprintf(narrow, sizeof narrow, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  for (int i = 0; i < 39; ++i) {
    text[i] = static_cast<WCHAR>(static_cast<unsigned char>(narrow[i]));
  }
  return 39;
}
