// Data folder lookup and device path mapping, refusing paths that would leave the folder.
#include "platform/data_folder.h"

#include "platform/last_error.h"
#include "platform/wide_string.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace bg {
namespace {

// Creates every missing folder of an absolute path.
bool MakeFolders(const std::string& path) {
  // Starting at 1 skips the leading slash, which would give an empty prefix. For "/a/b" the loop
  // stops at 2 and 4 and makes "/a", then "/a/b", so a parent is there before its child.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/')
      continue;
    const std::string prefix = path.substr(0, pos);
    // EEXIST is the normal case for the upper folders and also covers another process making the
    // same folder first.
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "data folder: mkdir %s: %s\n", prefix.c_str(), std::strerror(errno));
      return false;
    }
  }
  return true;
}

// Resolves symbolic links through realpath, which fails when a component is missing; callers must
// pass a path that exists.
std::optional<std::string> RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (!realpath(path.c_str(), buf))
    return std::nullopt;
  return std::string(buf);
}

bool Exists(const std::string& path) {
  // lstat looks at the link itself, so a dangling symbolic link counts as existing. MapDevicePath
  // relies on this: its probe stops at such a link, RealPath then fails and the path is refused.
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Finds the entry of `folder` whose name equals `name` ignoring case; empty when none.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
  // A folder that cannot be opened, such as a plain file used as a parent, gives the same empty
  // result as no match.
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return {};
  const std::u16string wanted = FromUtf8(name);
  std::string found;
  while (dirent* e = readdir(dir)) {
    if (_wcsicmp(FromUtf8(e->d_name).c_str(), wanted.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

// The environment is read on every call, so a changed variable takes effect at once; only the
// folder making is remembered.
std::optional<std::string> DataFolder() {
  static std::mutex mutex;
  static std::string created;  // the last folder made sure of; guarded by mutex
  std::string path;
  if (const char* home = std::getenv("BACKGAMMON_HOME"); home && *home) {
    path = home;
  } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    path = std::string(xdg) + "/backgammon";
  } else if (const char* user = std::getenv("HOME"); user && *user == '/') {
    path = std::string(user) + "/.local/share/backgammon";
  } else {
    std::fprintf(stderr, "data folder: neither BACKGAMMON_HOME, XDG_DATA_HOME nor HOME is set\n");
    return std::nullopt;
  }
  // A relative BACKGAMMON_HOME is anchored to the current directory of this call.
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
      return std::nullopt;
    path = std::string(cwd) + "/" + path;
  }
  // The size test keeps a lone "/" from becoming empty.
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  std::lock_guard lock(mutex);
  if (created != path) {
    if (!MakeFolders(path))
      return std::nullopt;
    // The device always has its documents folder; the game writes there without making it.
    if (mkdir((path + "/My Documents").c_str(), 0700) != 0 && errno != EEXIST)
      std::fprintf(stderr, "data folder: mkdir %s/My Documents: %s\n", path.c_str(), std::strerror(errno));
    created = path;
  }
  return path;
}

// Works in three steps: split and check the components, match their case on disk, then prove that
// the result stays under the root.
std::optional<std::string> MapDevicePath(std::u16string_view devicePath) {
  const std::optional<std::string> root = DataFolder();
  if (!root) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  std::vector<std::u16string> parts;
  std::u16string part;
  // Ends the current component. It returns false, with the last error set, only for "..", which is
  // refused even where it would stay inside, as in "\a\..\b".
  auto flush = [&]() -> bool {
    if (part.empty() || part == u".") {
      part.clear();
      return true;
    }
    if (part == u"..") {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    parts.push_back(part);
    part.clear();
    return true;
  };
  for (char16_t c : devicePath) {
    if (c == 0)
      break;
    if (c == u'\\' || c == u'/') {
      if (!flush())
        return std::nullopt;
      continue;
    }
    if (c < 0x20 || c == u':') {
      SetLastError(ERROR_BAD_PATHNAME);
      return std::nullopt;
    }
    part.push_back(c);
  }
  // The last component has no separator after it, so it is ended here.
  if (!flush())
    return std::nullopt;

  std::string path = *root;
  bool existing = true;  // every component so far exists
  for (const std::u16string& p : parts) {
    std::string name = ToUtf8(p);
    // The exact spelling is tried first, so it wins when two entries differ only in case. After
    // the first missing component the rest keeps the caller's spelling: "\my documents\New\a.txt"
    // becomes "My Documents/New/a.txt" if only the first folder exists.
    if (existing && !Exists(path + "/" + name)) {
      const std::string match = FindIgnoringCase(path, name);
      if (match.empty())
        existing = false;
      else
        name = match;
    }
    path += "/" + name;
  }

  // The deepest existing ancestor must resolve inside the data folder; what follows it does not
  // exist yet and holds no "..", so it cannot lead out.
  std::string probe = path;
  // The length test stops the trimming at the root.
  while (probe.size() > root->size() && !Exists(probe))
    probe.erase(probe.rfind('/'));
  const std::optional<std::string> realRoot = RealPath(*root);
  const std::optional<std::string> realProbe = RealPath(probe);
  // Both sides are resolved because the root may itself be reached through a link. The added slash
  // keeps "/data/bg2" from passing as a child of "/data/bg".
  if (!realRoot || !realProbe ||
      (*realProbe != *realRoot && realProbe->compare(0, realRoot->size() + 1, *realRoot + "/") != 0)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  return path;
}

// The null test must come first, since a string view cannot be built from a null pointer.
std::optional<std::string> MapDevicePath(const WCHAR* devicePath) {
  if (!devicePath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  return MapDevicePath(std::u16string_view(devicePath));
}

// Does no case matching or ".." check and sets no last error; a caller that needs one sets it, as
// LoadBlobKey does.
std::optional<std::string> DataFile(std::string_view relative) {
  std::optional<std::string> root = DataFolder();
  if (!root)
    return std::nullopt;
  return *root + "/" + std::string(relative);
}

}  // namespace bg
