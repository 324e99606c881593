// The program's data folder and the mapping of device paths ("\My Documents\x") into it.
#pragma once

#include "platform/win_types.h"

#include <optional>
#include <string>
#include <string_view>

namespace bg {

// The data folder as an absolute host path (UTF-8, no trailing slash): $BACKGAMMON_HOME when
// set, else $XDG_DATA_HOME/backgammon, else ~/.local/share/backgammon. It is created (mode
// 0700) on first use, with the device's "My Documents" folder in it. Empty when it can neither be found nor created (a message goes to stderr).
std::optional<std::string> DataFolder();

// Maps a device path into the data folder: "\My Documents\a.txt" becomes
// "<data folder>/My Documents/a.txt". Both slashes separate; "." and empty components are
// dropped; each component is matched case-insensitively against what exists, as the device's
// file system does. Refuses, with the last error set and no result:
//  - a ".." component (ERROR_ACCESS_DENIED), or a path that through a symbolic link would
//    lead outside the data folder (ERROR_ACCESS_DENIED);
//  - a control character or ':' in a name (ERROR_BAD_PATHNAME);
//  - a missing data folder (ERROR_PATH_NOT_FOUND).
// The device root itself ("\" or "") maps to the data folder.
std::optional<std::string> MapDevicePath(std::u16string_view devicePath);
std::optional<std::string> MapDevicePath(const WCHAR* devicePath);

// Joins the data folder and a relative host path made by our own code ("registry/store").
std::optional<std::string> DataFile(std::string_view relative);

}  // namespace bg
