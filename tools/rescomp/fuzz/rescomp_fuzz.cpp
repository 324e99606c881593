// Fuzz target: the resource compiler on a manifest (the input up to its first NUL) and a string
// table file (the rest, named "strings.txt" beside it), with two resource files present; the
// outputs go to the same scratch folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/fuzz/fuzz_input.h"
#include "tools/rescomp/rescomp.h"

namespace {

std::filesystem::path g_folder;

void Write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  g_folder = std::filesystem::temp_directory_path() / ("bg-rescomp-fuzz-" + std::to_string(getpid()));
  std::filesystem::create_directories(g_folder);
  Write(g_folder / "skin.bin", std::string("SD\x07\x00", 4));
  Write(g_folder / "help.xml", "<help/>");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bg::fuzz::FuzzInput input(data, size);
  Write(g_folder / "manifest.txt", input.TakeUntil('\0'));
  Write(g_folder / "strings.txt", input.Rest());
  std::string message;
  rescomp::Run({(g_folder / "manifest.txt").string(), (g_folder / "out.S").string(), (g_folder / "out.cpp").string(),
                "bgres_fuzz", (g_folder / "out.d").string()},
               &message);
  return 0;
}
