// Fuzz target: the avatar storage file as the program finds it at start: loaded (a damaged one
// set aside), every avatar's three sizes read, and the store saved again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/k7_avatar_collector.h"
#include "framework/lu_surface.h"
#include "platform/data_folder.h"
#include "tools/fuzz/fuzz_input.h"

namespace {

std::filesystem::path g_folder;  // "\My Documents" of the data folder

void ReadSurface(const LuSurface* surface) {
  if (surface == nullptr) {
    return;
  }
  bg::fuzz::Keep(surface->GetWidth() * 7 + surface->GetHeight());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  if (getenv("BACKGAMMON_HOME") == nullptr) {
    std::string home = std::filesystem::temp_directory_path() / ("bg-avatar-fuzz-" + std::to_string(getpid()));
    setenv("BACKGAMMON_HOME", home.c_str(), 1);
  }
  std::optional<std::string> path = bg::MapDevicePath(K7AvatarCollector::kFileName);
  if (!path) {
    std::abort();
  }
  g_folder = std::filesystem::path(*path).parent_path();
  std::filesystem::create_directories(g_folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(g_folder, error)) {
    std::filesystem::remove(entry.path(), error);  // also what an earlier input set aside
  }
  {
    std::ofstream out(*bg::MapDevicePath(K7AvatarCollector::kFileName), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  K7AvatarCollector store(nullptr);  // loads the user's avatars
  for (int i = 0; i < store.GetCount(); ++i) {
    ReadSurface(store.GetLargeAvatar(i));
    ReadSurface(store.GetMediumAvatar(i));
    ReadSurface(store.GetSmallAvatar(i));
  }
  store.SaveUserAvatars();
  store.SetSaveOnDestroy(false);
  return 0;
}
