// Fuzz target: an Ogg Vorbis stream loaded both ways the game loads its sounds (decoded whole at
// load, and streamed while playing) from a file, then played as the player reads it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/fuzz/sound_play.h"
#include "framework/lu_sound_ogg.h"
#include "platform/data_folder.h"

namespace {

constexpr const WCHAR* kFile = u"\\fuzz.ogg";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  if (getenv("BACKGAMMON_HOME") == nullptr) {
    std::string home = std::filesystem::temp_directory_path() / ("bg-ogg-fuzz-" + std::to_string(getpid()));
    setenv("BACKGAMMON_HOME", home.c_str(), 1);
  }
  std::filesystem::create_directories(*bg::DataFile(""));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(*bg::MapDevicePath(kFile), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (bool decodeAll : {true, false}) {
    Lum::Wave::LuSoundOGG sound(decodeAll);
    if (sound.LoadFromFile(kFile) != 0) {
      bg::fuzz::Play(sound);
    }
  }
  return 0;
}
