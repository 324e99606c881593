// Test helpers of the shell: a fresh data folder per test, and raw registry access.
#pragma once

#include "platform/registry.h"
#include "platform/test_data_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace k7test {

// Gives the running test its own empty data folder and makes the registry read it again.
inline std::string FreshDataFolder() {
  bg::testing::UseOwnDataFolder();
  std::string home = std::getenv("BACKGAMMON_HOME");
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  std::filesystem::create_directories(home, ignored);
  bg::registry::ReloadForTests();
  return home;
}

inline HKEY OpenKey(const WCHAR* path) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition);
  return key;
}

// The value's bytes (empty when missing) and its type.
inline std::vector<BYTE> ReadValue(const WCHAR* keyPath, const WCHAR* name, DWORD* type = nullptr) {
  HKEY key = OpenKey(keyPath);
  DWORD size = 0;
  DWORD t = 0;
  std::vector<BYTE> bytes;
  if (RegQueryValueExW(key, name, nullptr, &t, nullptr, &size) == ERROR_SUCCESS) {
    bytes.resize(size);
    RegQueryValueExW(key, name, nullptr, &t, bytes.data(), &size);
  }
  RegCloseKey(key);
  if (type != nullptr) *type = t;
  return bytes;
}

inline void WriteValue(const WCHAR* keyPath, const WCHAR* name, DWORD type, const void* data, size_t size) {
  HKEY key = OpenKey(keyPath);
  RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  RegCloseKey(key);
}

inline bool Contains(const std::vector<BYTE>& haystack, const void* needle, size_t size) {
  if (size == 0 || haystack.size() < size) return false;
  const BYTE* n = static_cast<const BYTE*>(needle);
  for (size_t i = 0; i + size <= haystack.size(); ++i)
    if (std::equal(n, n + size, haystack.begin() + static_cast<long>(i))) return true;
  return false;
}

constexpr const WCHAR* kMainKey = u"Software\\Veltra\\Backgammon";
constexpr const WCHAR* kServerKey = u"Software\\Veltra\\Backgammon\\TM";

}  // namespace k7test
