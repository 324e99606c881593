// AvatarFiles: picture files of the documents folder offered as avatars: the scan, the
// usability test and the thumbnails (no screen; the BROWSE screen and the fuzz target share them).
#pragma once

#include "app/avatar_picture.h"
#include "platform/win_types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One usable picture file of the scan.
struct AvatarFileEntry {
  std::u16string fullPath;  // device path: the folder, "\" and the file name
  std::u16string fileName;
  BYTE marked = 0;
};

namespace AvatarFiles {

// A file larger than this is not read.
constexpr DWORD kMaxFileBytes = 32u * 1024u * 1024u;
constexpr int kMaxWidth = 800;
constexpr int kMaxHeight = 600;

// The decoder type a name asks for (case-sensitive, anywhere in the name): 1 BMP (".bmp",
// ".BMP"), 2 JPEG (".jpg", ".JPG"), 3 PNG (".png", ".PNG"), 0 none.
int PictureType(const std::u16string& name);

// Appends the usable pictures under the device folder, depth first in listing order (a
// sub-folder's pictures where the sub-folder was met; `afterSubfolder`, when set, runs after
// each). Hidden and temporary files are skipped, folders reached through a symbolic link are not
// entered. False when the folder cannot be listed.
bool Scan(const std::u16string& folder, std::vector<std::unique_ptr<AvatarFileEntry>>* entries,
          const std::function<void()>& afterSubfolder = {});

// 1 when the file opens, holds 1 to kMaxFileBytes bytes, has a BMP or JPEG name, decodes and is
// 2 x 2 to 800 x 600 pixels; else 0. PNG names are never usable.
int IsUsablePicture(const std::u16string& fullPath);

// The entry's large (68 x 50), medium (40 x 31) and small (27 x 21) thumbnails, scaled from the
// picture's corners (0, 0)-(w - 2, h - 2); all null when the file no longer reads or decodes.
AvatarPicture::Sizes MakeThumbnails(const AvatarFileEntry& entry);

}  // namespace AvatarFiles
