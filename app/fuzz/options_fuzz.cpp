// Fuzz target: the options records as the program finds them in the registry at start (the
// "Options" value: the input up to its first 2912 bytes, then "Stats": the rest, each of any
// size), loaded, read through the accessors the screens use, and saved again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/k7_options.h"
#include "platform/data_folder.h"
#include "platform/registry.h"
#include "tools/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  if (getenv("BACKGAMMON_HOME") == nullptr) {
    std::string home = std::filesystem::temp_directory_path() / ("bg-options-fuzz-" + std::to_string(getpid()));
    setenv("BACKGAMMON_HOME", home.c_str(), 1);
  }
  std::filesystem::create_directories(*bg::DataFile(""));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bg::fuzz::FuzzInput input(data, size);
  size_t optionsSize = input.Byte() % 2 == 0 ? sizeof(K7OptionsRecord) : input.U32() % 4096;
  std::string_view options = input.Take(optionsSize);
  std::string_view stats = input.Rest();
  std::error_code error;
  std::filesystem::remove_all(*bg::DataFile("registry"), error);
  bg::registry::ReloadForTests();
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      &disposition) != ERROR_SUCCESS) {
    std::abort();
  }
  RegSetValueExW(key, u"Options", 0, REG_BINARY, reinterpret_cast<const BYTE*>(options.data()),
                 static_cast<DWORD>(options.size()));
  RegSetValueExW(key, u"Stats", 0, REG_BINARY, reinterpret_cast<const BYTE*>(stats.data()),
                 static_cast<DWORD>(stats.size()));
  RegCloseKey(key);
  K7Options loaded;
  loaded.LoadSave(0);
  unsigned sum = 0;
  for (int i = 0; i < loaded.GetSmileyCount(); ++i) {
    if (const Lum::LuPair* smiley = loaded.GetSmiley(i)) {
      bg::fuzz::Keep(smiley);
    }
  }
  for (const WCHAR* text : {loaded.GetDisplayName(), loaded.GetUserName(), loaded.GetSavedPassword(),
                            loaded.GetLoginTicket()}) {
    for (int i = 0; text != nullptr && text[i] != 0 && i < 4096; ++i) {
      sum += text[i];
    }
  }
  bg::fuzz::Keep(sum + static_cast<unsigned>(loaded.GetSoundOn() + loaded.GetMusicOn() + loaded.GetGuestLogin()));
  loaded.LoadSave(1);
  return 0;
}
