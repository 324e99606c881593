// OutputDebugStringW: text for an attached debugger.
#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Narrows the text to ASCII for stderr, one '?' per unit from 0x80 up; the environment is read
// once, on the first call.
void OutputDebugStringW(LPCWSTR text) {
  static const bool enabled = std::getenv("BG_DEBUG_OUTPUT") != nullptr;
  if (!enabled || text == nullptr) {
    return;
  }
  std::string narrow;
  for (const WCHAR* p = text; *p != 0; ++p) {
    narrow += *p < 0x80 ? static_cast<char>(*p) : '?';
  }
  std::fputs(narrow.c_str(), stderr);
}
