// Fuzz target: a registry store file as the program finds it at start: loaded on first use
// (a damaged one set aside), its values read, one value changed and the store written again.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/data_folder.h"
#include "platform/registry.h"

namespace {

std::string g_store;  // the store file of HKEY_CURRENT_USER

void ReadKey(HKEY parent, LPCWSTR path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return;
  }
  static const char16_t* names[] = {u"", u"Name", u"Password", u"Sound", u"Proxy port", u"Skin", u"Volume"};
  BYTE buffer[512];
  for (const char16_t* name : names) {
    DWORD type = 0;
    DWORD size = sizeof buffer;
    RegQueryValueExW(key, name, nullptr, &type, buffer, &size);
    size = 0;
    RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  }
  RegCloseKey(key);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  if (getenv("BACKGAMMON_HOME") == nullptr) {
    std::string home = std::filesystem::temp_directory_path() / ("bg-registry-fuzz-" + std::to_string(getpid()));
    setenv("BACKGAMMON_HOME", home.c_str(), 1);
  }
  std::optional<std::string> folder = bg::DataFile("registry");
  if (!folder) {
    std::abort();
  }
  std::filesystem::create_directories(*folder);
  g_store = *folder + "/HKEY_CURRENT_USER.reg";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::filesystem::path folder = std::filesystem::path(g_store).parent_path();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::filesystem::remove(entry.path(), error);  // also what an earlier input set aside
  }
  int fd = open(g_store.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::abort();
  }
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    std::abort();
  }
  close(fd);
  bg::registry::ReloadForTests();
  ReadKey(HKEY_CURRENT_USER, u"");
  ReadKey(HKEY_CURRENT_USER, u"Software\\Veltra\\Backgammon");
  ReadKey(HKEY_CURRENT_USER, u"Software\\Veltra\\Backgammon\\TM");
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Veltra\\Backgammon", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      &disposition) == ERROR_SUCCESS) {
    DWORD value = 7;
    RegSetValueExW(key, u"Fuzz", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  return 0;
}
