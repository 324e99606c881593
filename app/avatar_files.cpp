// AvatarFiles: the documents folder's picture scan and thumbnails.
#include "app/avatar_files.h"

#include "framework/lu_image.h"
#include "framework/lu_surface.h"
#include "platform/files.h"

#include <optional>

namespace AvatarFiles {

namespace {

// Finds the picture files under a folder that can serve as avatars and makes their thumbnails.
// Scan walks the tree and keeps a file only when PictureType maps its name to a decoder type and
// IsUsablePicture has read and decoded it. The pixels decoded there are dropped, so MakeThumbnails
// reads and decodes the file again from the entry's path and must cope with a file that has
// changed since. Both go through ReadWhole, so the size limit holds at either time.
bool Contains(const std::u16string& text, const char16_t* part) { return text.find(part) != std::u16string::npos; }

// The whole file; nothing when it cannot be opened or read, is empty or larger than the limit.
std::optional<std::vector<BYTE>> ReadWhole(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  std::optional<std::vector<BYTE>> bytes;
  // The high half must be zero: a file of 4 GB plus 10 bytes reports a low size of 10 and would
  // otherwise pass as a tiny one.
  if (high == 0 && size != 0 && size != INVALID_FILE_SIZE && size <= kMaxFileBytes) {
    bytes.emplace(size);
    DWORD got = 0;
    // A short read counts as a failure, so a caller never sees a buffer with an unfilled tail.
    if (!ReadFile(file, bytes->data(), size, &got, nullptr) || got != size) bytes.reset();
  }
  CloseHandle(file);
  return bytes;
}

}  // namespace

int PictureType(const std::u16string& name) {
  // The tests run in order and the first match wins: "a.png.bmp" is a BMP, while "a.Jpg" matches
  // nothing.
  if (Contains(name, u".bmp") || Contains(name, u".BMP")) return LuImage::kBmp;
  if (Contains(name, u".jpg") || Contains(name, u".JPG")) return LuImage::kJpeg;
  if (Contains(name, u".png") || Contains(name, u".PNG")) return LuImage::kPng;
  return 0;
}

bool Scan(const std::u16string& folder, std::vector<std::unique_ptr<AvatarFileEntry>>* entries,
          const std::function<void()>& afterSubfolder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + u"\\*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    const std::u16string name = found.cFileName;
    // In a do-while, continue goes to the loop condition, so a skipped entry still advances the
    // search.
    if (name.empty() || name == u"." || name == u"..") continue;
    const std::u16string path = folder + u"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A linked folder may lead back up the tree: only real sub-folders are entered.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      // The result is dropped: a sub-folder that cannot be listed adds nothing and does not end
      // the scan of its parent.
      Scan(path, entries, afterSubfolder);
      if (afterSubfolder) afterSubfolder();
      continue;
    }
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY)) continue;
    // The name is tested first, so files without a picture name are never opened.
    if (PictureType(name) == 0 || !IsUsablePicture(path)) continue;
    auto entry = std::make_unique<AvatarFileEntry>();
    entry->fullPath = path;
    entry->fileName = name;
    entries->push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

int IsUsablePicture(const std::u16string& fullPath) {
  // PNG names are picked by the scan but not decoded: only BMP and JPEG pictures are offered.
  const int type = PictureType(fullPath);
  if (type != LuImage::kBmp && type != LuImage::kJpeg) return 0;
  const std::optional<std::vector<BYTE>> bytes = ReadWhole(fullPath);
  if (!bytes) return 0;
  LuImage image;
  if (!image.Decode(bytes->data(), bytes->size(), type)) return 0;
  const int w = image.GetWidth(), h = image.GetHeight();
  return w >= AvatarPicture::kMinSide && h >= AvatarPicture::kMinSide && w <= kMaxWidth && h <= kMaxHeight ? 1 : 0;
}

AvatarPicture::Sizes MakeThumbnails(const AvatarFileEntry& entry) {
  using namespace AvatarPicture;
  Sizes sizes;
  const int type = PictureType(entry.fileName);
  if (type != LuImage::kBmp && type != LuImage::kJpeg) return sizes;
  const std::optional<std::vector<BYTE>> bytes = ReadWhole(entry.fullPath);
  if (!bytes) return sizes;
  std::unique_ptr<LuSurface> picture = Decode(bytes->data(), bytes->size(), type);
  if (!picture) return sizes;
  // An 800 x 600 picture gives the corner (798, 598), a 2 x 2 one gives (0, 0).
  const int sr = picture->GetWidth() - 2, sb = picture->GetHeight() - 2;
  sizes.large = Scaled(picture.get(), kLargeWidth, kLargeHeight, sr, sb, kLargeWidth - 2, kLargeHeight - 2);
  sizes.small = Scaled(picture.get(), kSmallWidth, kSmallHeight, sr, sb, kSmallWidth - 2, kSmallHeight - 2);
  sizes.medium = Scaled(picture.get(), kMediumWidth, kMediumHeight, sr, sb, kMediumWidth - 2, kMediumHeight - 2);
  // All or nothing: if one scaling fails, the finished thumbnails are freed too.
  if (!sizes.Complete()) return AvatarPicture::Sizes{};
  return sizes;
}

}  // namespace AvatarFiles
