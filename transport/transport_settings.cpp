// The transport's own setting: the web proxy port of tunnel mode.
#include "transport/transport_settings.h"

#include "platform/registry.h"
#include "platform/wide_string.h"

#include <cstring>

// Each failure ends in the fallback: a missing key or value, another type, or data too long for
// the buffer leaves value at 0, which is out of range.
int ReadProxyPortSetting(int fallback) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon\\TM", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return fallback;
  }
  alignas(4) BYTE data[64] = {};
  // Keeps the last character of the zeroed buffer out of reach, so text stored without a
  // terminator still ends.
  DWORD size = sizeof data - sizeof(WCHAR);
  DWORD type = 0;
  long value = 0;
  if (RegQueryValueExW(key, u"Proxy port", nullptr, &type, data, &size) == ERROR_SUCCESS) {
    if (type == REG_DWORD && size >= sizeof(DWORD)) {
      DWORD number = 0;
      std::memcpy(&number, data, sizeof number);
      value = static_cast<long>(number);
    } else if (type == REG_SZ) {
      value = _wtol(reinterpret_cast<const WCHAR*>(data));
    }
  }
  RegCloseKey(key);
  return value >= 1 && value <= 65535 ? static_cast<int>(value) : fallback;
}
