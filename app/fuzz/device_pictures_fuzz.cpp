// Fuzz target: the documents folder as the BROWSE screen scans it: a small tree of files, folders
// and links made from the input, scanned for usable pictures, each listed one made into thumbnails.
// Input: records of a kind byte (mod 4: 0 a file, 1 a folder entered, 2 back to the parent folder,
// 3 a link to the parent folder), a name up to a newline (cut to letters, digits, '.', '_' and
// '-'; the kind byte's high bit adds ".jpg", ".bmp" or ".png" by its bits 4 and 5), and for a
// file a 16-bit length and that many bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/avatar_files.h"
#include "framework/lu_surface.h"
#include "platform/data_folder.h"
#include "tools/fuzz/fuzz_input.h"

namespace fs = std::filesystem;

namespace {

fs::path g_folder;  // "\My Documents" of the data folder
constexpr int kMaxRecords = 48;
constexpr int kMaxDepth = 6;

std::string CleanName(std::string_view raw, uint8_t kind) {
  std::string name;
  for (char c : raw) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-')
      name += c;
    if (name.size() >= 24) break;
  }
  if (kind & 0x80) {
    static const char* const kSuffix[] = {".jpg", ".bmp", ".png", ".JPG"};
    name += kSuffix[(kind >> 4) & 3];
  }
  if (name.empty() || name == "." || name == "..") name = "n" + name;
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  if (getenv("BACKGAMMON_HOME") == nullptr) {
    std::string home = fs::temp_directory_path() / ("bg-device-pictures-fuzz-" + std::to_string(getpid()));
    setenv("BACKGAMMON_HOME", home.c_str(), 1);
  }
  std::optional<std::string> path = bg::MapDevicePath(u"\\My Documents");
  if (!path) std::abort();
  g_folder = *path;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code error;
  fs::remove_all(g_folder, error);
  fs::create_directories(g_folder, error);
  bg::fuzz::FuzzInput in(data, size);
  fs::path at = g_folder;
  int depth = 0;
  for (int r = 0; r < kMaxRecords && in.Remaining() != 0; ++r) {
    const uint8_t kind = in.Byte();
    const std::string name = CleanName(in.TakeUntil('\n'), kind);
    switch (kind & 3) {
      case 0: {
        const size_t length = (static_cast<size_t>(in.Byte()) << 8) | in.Byte();
        const std::string_view bytes = in.Take(length);
        std::ofstream(at / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        break;
      }
      case 1:
        if (depth < kMaxDepth && fs::create_directory(at / name, error)) {
          at /= name;
          ++depth;
        }
        break;
      case 2:
        if (depth > 0) {
          at = at.parent_path();
          --depth;
        }
        break;
      case 3:
        fs::create_directory_symlink("..", at / name, error);
        break;
    }
  }
  std::vector<std::unique_ptr<AvatarFileEntry>> entries;
  AvatarFiles::Scan(u"\\My Documents", &entries);
  for (const auto& entry : entries) {
    AvatarPicture::Sizes sizes = AvatarFiles::MakeThumbnails(*entry);
    if (sizes.Complete()) bg::fuzz::Keep(sizes.large->GetPixel(0, 0) + sizes.small->GetPixel(25, 19));
  }
  return 0;
}
