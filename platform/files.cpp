// Files on POSIX descriptors inside the data folder, with in-process share-mode checks.
#include "platform/files.h"

#include "platform/data_folder.h"
#include "platform/handle_table.h"
#include "platform/last_error.h"
#include "platform/posix_io.h"
#include "platform/wide_string.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Implements Win32 file, folder, search and module-path calls on top of POSIX descriptors.
// Path-based calls first turn the device path into a host path with MapDevicePath and give up if
// that fails; handle-based calls look up a reference-counted object and work on its descriptor.
// CreateFileW registers each opened File in a process-wide list, which later opens search for
// share-mode conflicts and from which the File's destructor removes it. FindFirstFileW takes a
// sorted snapshot of a folder that FindNextFileW then steps through. Failures are reported through
// SetLastError, with errno values translated by one shared table.
DWORD ErrnoToWin32(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_BAD_PATHNAME;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

// A missing file whose folder is missing too is ERROR_PATH_NOT_FOUND, as on the device.
DWORD MissingError(const std::string& path) {
  // The parent is the text before the last slash. For /data/t/missing/f, stat looks at
  // /data/t/missing; if that is absent the result is ERROR_PATH_NOT_FOUND, and if it is there only
  // the file itself is missing.
  const std::string folder = path.substr(0, path.rfind('/'));
  struct stat st;
  return stat(folder.c_str(), &st) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Identifies a file by device and inode rather than by path, so two spellings of a path, or two
// hard links, to one file still meet in the share-mode check.
struct OpenFileKey {
  dev_t dev;
  ino_t ino;
  bool operator==(const OpenFileKey&) const = default;
};

class File;

// Open files of this process, for the share-mode checks; guarded by OpenFilesLock.
std::mutex& OpenFilesLock() {
  // Allocated once and not deleted, as is the list below, so a File destroyed during program exit
  // can still lock and unlist itself after static destructors have begun to run.
  static auto* lock = new std::mutex;
  return *lock;
}
// Holds plain pointers that do not keep a File alive. An entry stays valid because the File's
// destructor removes it under the lock before the object goes away.
std::vector<File*>& OpenFiles() {
  static auto* files = new std::vector<File*>;
  return *files;
}

// Owns one open descriptor together with the access and share mode it was opened with. The fields
// are const, so other threads can read them without a lock while they hold a reference.
class File final : public bg::KernelObject {
 public:
  File(int fd, OpenFileKey key, DWORD access, DWORD share) : m_fd(fd), m_key(key), m_access(access), m_share(share) {}
  // Takes OpenFilesLock, which is not recursive, so the last reference to a File must not be
  // dropped while that lock is held. The entry leaves the list before the descriptor is closed.
  ~File() override {
    {
      std::lock_guard lock(OpenFilesLock());
      auto& files = OpenFiles();
      files.erase(std::remove(files.begin(), files.end(), this), files.end());
    }
    close(m_fd);
  }
  const int m_fd;
  const OpenFileKey m_key;
  const DWORD m_access;
  const DWORD m_share;
};

// Sharing has to agree in both directions: the first two tests ask whether the existing handle
// tolerates the new access, the last two whether the newcomer tolerates the access already
// granted. With a writer open that shares reading, a reader that passes only FILE_SHARE_READ is
// still refused by the fourth test; it must pass FILE_SHARE_WRITE too.
bool SharingAllows(const File& open, DWORD access, DWORD share) {
  if ((access & GENERIC_READ) && !(open.m_share & FILE_SHARE_READ))
    return false;
  if ((access & GENERIC_WRITE) && !(open.m_share & FILE_SHARE_WRITE))
    return false;
  if ((open.m_access & GENERIC_READ) && !(share & FILE_SHARE_READ))
    return false;
  if ((open.m_access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE))
    return false;
  return true;
}

// Counts down the writes left until the injected failure; zero or less means no fault is armed. It
// is shared by all handles of the process.
std::atomic<int> g_writeFault{0};
std::atomic<bool> g_writeFaultFired{false};

// The epoch shift is added in whole seconds before scaling. For the Unix epoch itself, 0 seconds
// gives 116444736000000000, split into high word 0x019DB1DE and low word 0xD53E8000. Times before
// 1970 work as well, since the unsigned sum wraps back to the right value.
FILETIME ToFileTime(const timespec& ts) {
  // 100 ns units since 1601-01-01.
  const uint64_t t = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull +
                     static_cast<uint64_t>(ts.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// Expects the last path component as the name, because the hidden flag comes from its leading dot.
// Read-only reflects the owner's write bit, not what the current user may do.
DWORD AttributesOf(const std::string& name, const struct stat& st) {
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode))
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!name.empty() && name[0] == '.')
    attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (!(st.st_mode & S_IWUSR))
    attributes |= FILE_ATTRIBUTE_READONLY;
  // ARCHIVE and NORMAL are given only when no other flag applies, so a writable regular file named
  // .x reports HIDDEN alone.
  if (attributes == 0)
    attributes = S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_NORMAL;
  return attributes;
}

// Wildcard match ignoring case: * any run, ? one character.
bool Matches(const char16_t* pattern, const char16_t* name) {
  // Folds only the ASCII letters A to Z; other letters must match exactly.
  const auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
  const char16_t* star = nullptr;
  const char16_t* resume = nullptr;
  while (*name) {
    if (*pattern == u'*') {
      // Remembers the star and where its run begins, and first tries an empty run. Just the latest
      // star needs remembering, because a later one can absorb whatever an earlier one would have.
      star = pattern++;
      resume = name;
    } else if (*pattern == u'?' || (*pattern && lower(*pattern) == lower(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      // On a mismatch the last star swallows one more character and matching restarts behind it.
      // For *.jpg against a.b.jpg, the first dot matches but j fails on b, so the run grows to a.b
      // and the second attempt at the dot succeeds.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  // The name is used up here, so what is left of the pattern may only be stars, which match
  // nothing.
  while (*pattern == u'*')
    ++pattern;
  return *pattern == 0;
}

// The entries are filled in before the handle is handed out and do not change afterwards, so only
// the position needs the mutex.
class FindSearch final : public bg::KernelObject {
 public:
  std::vector<WIN32_FIND_DATAW> m_entries;
  size_t m_next = 0;  // guarded by m_mutex
  std::mutex m_mutex;
};

// The returned reference keeps the File and its descriptor alive for the whole call, even if
// another thread closes the handle meanwhile. On null the last error is already set, so callers
// just return their failure value.
std::shared_ptr<File> LookupFile(HANDLE h) {
  std::shared_ptr<File> f = bg::LookupHandleAs<File>(h);
  if (!f)
    SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD creation,
                   DWORD flagsAndAttributes, HANDLE) {
  const std::optional<std::string> host = bg::MapDevicePath(path);
  if (!host)
    return INVALID_HANDLE_VALUE;
  int flags = O_CLOEXEC;
  // With neither right requested the file is opened read-only at the POSIX level, but ReadFile and
  // WriteFile check the stored access and still refuse. Such a handle remains good for calls like
  // GetFileSize.
  if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
    flags |= O_RDWR;
  else if (access & GENERIC_WRITE)
    flags |= O_WRONLY;
  else
    flags |= O_RDONLY;
  switch (creation) {
    // O_EXCL makes the existence test and the creation one step, so the open itself fails when the
    // file is already there.
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case OPEN_EXISTING:
      break;
    case TRUNCATE_EXISTING:
      // Emptying the file later goes through this same descriptor, which must therefore be
      // writable.
      if (!(access & GENERIC_WRITE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  if (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH)
    flags |= O_DSYNC;
  // Looked at before opening because a successful open with O_CREAT does not tell whether the file
  // was new. The result decides between ERROR_ALREADY_EXISTS and ERROR_SUCCESS at the end.
  struct stat before;
  const bool existed = stat(host->c_str(), &before) == 0;
  // POSIX would let a folder be opened for reading, so it has to be turned away explicitly.
  if (existed && S_ISDIR(before.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const int fd = bg::posix::OpenRetry(host->c_str(), flags, 0600);
  if (fd < 0) {
    // EEXIST gets its own code here, ERROR_FILE_EXISTS, whereas the shared table gives
    // ERROR_ALREADY_EXISTS, the answer CreateDirectoryW needs.
    SetLastError(errno == ENOENT ? MissingError(*host) : (errno == EEXIST ? ERROR_FILE_EXISTS : ErrnoToWin32(errno)));
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  // Checks the object actually opened, through the descriptor rather than the path, and turns away
  // pipes, devices and other things that are not regular files. The same result supplies the
  // identity for the sharing check.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const OpenFileKey key{st.st_dev, st.st_ino};
  std::shared_ptr<File> file;
  {
    // The conflict search and the registration stay under one lock; otherwise two threads opening
    // the same file could both pass the search before either was listed.
    std::lock_guard lock(OpenFilesLock());
    for (File* open : OpenFiles()) {
      if (open->m_key == key && !SharingAllows(*open, access, shareMode)) {
        // No File owns the descriptor yet, so this return has to close it by hand.
        close(fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
      }
    }
    // From here the File owns the descriptor. If the truncation below fails, returning destroys
    // it, which unlists it and closes the descriptor; the lock has been released by then, as the
    // destructor requires.
    file = std::make_shared<File>(fd, key, access, shareMode);
    OpenFiles().push_back(file.get());
  }
  // Truncation comes after the sharing check, so a refused open changes nothing.
  if (creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING) {
    if (!bg::posix::FtruncateRetry(fd, 0)) {
      SetLastError(ErrnoToWin32(errno));
      return INVALID_HANDLE_VALUE;
    }
  }
  HANDLE handle = bg::InsertHandle(std::move(file));
  // Set on success too, because callers read it to learn whether the file was already there. It
  // comes last so that no earlier step can overwrite it.
  SetLastError(existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// Repeats short reads until the request is filled or the file ends, so a smaller count with TRUE
// means the end was reached. A null buffer is accepted only for a request of 0 bytes.
BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  if (bytesRead)
    *bytesRead = 0;
  std::shared_ptr<File> f = LookupFile(handle);
  if (!f)
    return FALSE;
  if (overlapped || (!buffer && bytesToRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(f->m_access & GENERIC_READ)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  DWORD total = 0;
  while (total < bytesToRead) {
    const ssize_t n = read(f->m_fd, static_cast<char*>(buffer) + total, bytesToRead - total);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      SetLastError(errno == EIO ? ERROR_READ_FAULT : ErrnoToWin32(errno));
      // Bytes read before the error are still reported, since the file position has already moved
      // past them.
      if (bytesRead)
        *bytesRead = total;
      return FALSE;
    }
    if (n == 0)
      break;
    total += static_cast<DWORD>(n);
  }
  if (bytesRead)
    *bytesRead = total;
  return TRUE;
}

// Like ReadFile, continues after partial writes until the whole buffer is out; if an error stops
// it midway, the count tells how much reached the file.
BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
  if (bytesWritten)
    *bytesWritten = 0;
  std::shared_ptr<File> f = LookupFile(handle);
  if (!f)
    return FALSE;
  if (overlapped || (!buffer && bytesToWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(f->m_access & GENERIC_WRITE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Only calls that passed the checks above count towards the fault. The value fetch_sub returns
  // picks the single call that fails: armed with 2, the first write lowers it to 1 and goes ahead,
  // the second gets 1 back and fails before writing.
  if (int n = g_writeFault.load(); n > 0) {
    if (g_writeFault.fetch_sub(1) == 1) {
      g_writeFaultFired = true;
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
  }
  DWORD total = 0;
  while (total < bytesToWrite) {
    const ssize_t n = write(f->m_fd, static_cast<const char*>(buffer) + total, bytesToWrite - total);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      SetLastError(errno == EIO ? ERROR_WRITE_FAULT : ErrnoToWin32(errno));
      if (bytesWritten)
        *bytesWritten = total;
      return FALSE;
    }
    total += static_cast<DWORD>(n);
  }
  if (bytesWritten)
    *bytesWritten = total;
  return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
  std::shared_ptr<File> f = LookupFile(handle);
  if (!f)
    return INVALID_SET_FILE_POINTER;
  // With a high part, the low half is taken as unsigned so its sign cannot spill into the upper
  // bits: high 0 and low -1 mean 4294967295. Without one, the distance is a signed 32-bit value,
  // so -3 moves back by three.
  int64_t offset = distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                       static_cast<uint32_t>(distance))
                                : distance;
  int whence = moveMethod == FILE_BEGIN ? SEEK_SET : moveMethod == FILE_CURRENT ? SEEK_CUR : moveMethod == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // The base is read without moving the pointer, so a refused move leaves it where it was.
  off_t base = 0;
  if (whence == SEEK_CUR) {
    base = lseek(f->m_fd, 0, SEEK_CUR);
  } else if (whence == SEEK_END) {
    struct stat st;
    base = fstat(f->m_fd, &st) == 0 ? st.st_size : -1;
  }
  // A failed query of the base, which yields -1, also ends here.
  if (base < 0 || base + offset < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  const off_t pos = lseek(f->m_fd, static_cast<off_t>(base + offset), SEEK_SET);
  if (pos < 0) {
    SetLastError(ErrnoToWin32(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh)
    *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
  // A valid position can have 0xFFFFFFFF as its low half, the same value as the failure result.
  // Clearing the error lets callers tell the two apart through GetLastError; GetFileSize does the
  // same.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(pos);
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
  std::shared_ptr<File> f = LookupFile(handle);
  if (!f)
    return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(f->m_fd, &st) != 0) {
    SetLastError(ErrnoToWin32(errno));
    return INVALID_FILE_SIZE;
  }
  if (sizeHigh)
    *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(st.st_size);
}

// Makes the current position the file's length, so callers move there with SetFilePointer first. A
// position beyond the old end lengthens the file, and the gap reads as zeros.
BOOL SetEndOfFile(HANDLE handle) {
  std::shared_ptr<File> f = LookupFile(handle);
  if (!f)
    return FALSE;
  const off_t pos = lseek(f->m_fd, 0, SEEK_CUR);
  if (!bg::posix::FtruncateRetry(f->m_fd, pos)) {
    SetLastError(ErrnoToWin32(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
  std::shared_ptr<File> f = LookupFile(handle);
  if (!f)
    return FALSE;
  if (!bg::posix::FsyncRetry(f->m_fd)) {
    SetLastError(ErrnoToWin32(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
  const std::optional<std::string> host = bg::MapDevicePath(path);
  if (!host)
    return FALSE;
  struct stat st;
  // lstat examines a symbolic link itself, so a link to a folder is not taken for a folder and
  // unlink removes just the link.
  if (lstat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(host->c_str()) != 0) {
    SetLastError(errno == ENOENT ? MissingError(*host) : ErrnoToWin32(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  const std::optional<std::string> host = bg::MapDevicePath(path);
  if (!host)
    return FALSE;
  if (mkdir(host->c_str(), 0700) != 0) {
    // mkdir reports ENOENT when a parent is missing, so no further lookup is needed to choose the
    // error.
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToWin32(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
  const std::optional<std::string> host = bg::MapDevicePath(path);
  if (!host)
    return FALSE;
  // The device root maps to the data folder itself, which must survive even when it is empty.
  if (*host == bg::DataFolder().value_or("")) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (rmdir(host->c_str()) != 0) {
    SetLastError(errno == ENOENT ? MissingError(*host) : ErrnoToWin32(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
  const std::optional<std::string> source = bg::MapDevicePath(from);
  if (!source)
    return FALSE;
  const std::optional<std::string> target = bg::MapDevicePath(to);
  if (!target)
    return FALSE;
  struct stat st;
  if (lstat(source->c_str(), &st) != 0) {
    SetLastError(MissingError(*source));
    return FALSE;
  }
  // rename would silently replace an existing file, so the target is looked up first. lstat makes
  // a dangling link count as existing.
  if (lstat(target->c_str(), &st) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (rename(source->c_str(), target->c_str()) != 0) {
    // The source was found just above, so ENOENT here points to the target's folder.
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToWin32(errno));
    return FALSE;
  }
  return TRUE;
}

// With the replace flag, the target is not looked up and rename does the replacing. Other flag
// bits are ignored.
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (!(flags & MOVEFILE_REPLACE_EXISTING))
    return MoveFileW(from, to);
  const std::optional<std::string> source = bg::MapDevicePath(from);
  if (!source)
    return FALSE;
  const std::optional<std::string> target = bg::MapDevicePath(to);
  if (!target)
    return FALSE;
  struct stat st;
  if (lstat(source->c_str(), &st) != 0) {
    SetLastError(MissingError(*source));
    return FALSE;
  }
  if (rename(source->c_str(), target->c_str()) != 0) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToWin32(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
  const std::optional<std::string> host = bg::MapDevicePath(path);
  if (!host)
    return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  // stat follows links, so this reports the target's attributes and, unlike FindFirstFileW, does
  // not add FILE_ATTRIBUTE_REPARSE_POINT.
  if (stat(host->c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? MissingError(*host) : ErrnoToWin32(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(host->substr(host->rfind('/') + 1), st);
}

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (!pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const std::u16string full(pattern);
  // Either kind of slash separates. "\My Documents\*.jpg" gives the folder "\My Documents" and the
  // mask "*.jpg".
  const size_t cut = full.find_last_of(u"\\/");
  const std::u16string folder = cut == std::u16string::npos ? u"" : full.substr(0, cut);
  std::u16string mask = cut == std::u16string::npos ? full : full.substr(cut + 1);
  // Taken literally, "*.*" would demand a dot and miss a name such as README, so it becomes a
  // plain star, as does an empty mask after a trailing slash.
  if (mask == u"*.*" || mask.empty())
    mask.assign(1, u'*');
  const std::optional<std::string> host = bg::MapDevicePath(folder);
  if (!host)
    return INVALID_HANDLE_VALUE;
  DIR* dir = opendir(host->c_str());
  if (!dir) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The whole folder is read now, both to sort it and so that files added or removed during the
  // search do not disturb it.
  auto search = std::make_shared<FindSearch>();
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..")
      continue;
    const std::u16string wide = bg::FromUtf8(name);
    // A name must leave room for the terminating null in cFileName, which the zeroed record
    // supplies; longer names are skipped.
    if (wide.size() >= MAX_PATH || !Matches(mask.c_str(), wide.c_str()))
      continue;
    struct stat st;
    if (fstatat(dirfd(dir), e->d_name, &st, 0) != 0)
      continue;  // vanished, or a dangling link
    WIN32_FIND_DATAW found{};
    found.dwFileAttributes = AttributesOf(name, st);
    // The first query followed the link to describe its target; this second one looks at the entry
    // itself to see whether it is a link.
    struct stat link;
    if (fstatat(dirfd(dir), e->d_name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode))
      found.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    found.ftCreationTime = found.ftLastAccessTime = found.ftLastWriteTime = ToFileTime(st.st_mtim);
    found.nFileSizeHigh = S_ISDIR(st.st_mode) ? 0 : static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    found.nFileSizeLow = S_ISDIR(st.st_mode) ? 0 : static_cast<DWORD>(st.st_size);
    std::copy(wide.begin(), wide.end(), found.cFileName);
    search->m_entries.push_back(found);
  }
  closedir(dir);
  if (search->m_entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::sort(search->m_entries.begin(), search->m_entries.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
    // Names that differ only in case compare equal at first, so an exact comparison settles their
    // order and keeps the listing independent of readdir's order.
    const int c = _wcsicmp(a.cFileName, b.cFileName);
    return c != 0 ? c < 0 : wcscmp(a.cFileName, b.cFileName) < 0;
  });
  *data = search->m_entries[0];
  // Entry 0 has just been handed out, so FindNextFileW starts with the second.
  search->m_next = 1;
  return bg::InsertHandle(std::move(search));
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
  std::shared_ptr<FindSearch> search = bg::LookupHandleAs<FindSearch>(handle);
  if (!search || !data) {
    SetLastError(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Held while the entry is copied and the position advanced, so two threads sharing a search do
  // not receive the same entry.
  std::lock_guard lock(search->m_mutex);
  if (search->m_next >= search->m_entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = search->m_entries[search->m_next++];
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  // Checks the kind of handle first, so that one belonging to something else is refused instead of
  // closed.
  if (!bg::LookupHandleAs<FindSearch>(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(handle);
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  char exe[PATH_MAX];
  // readlink adds no terminating null, so the returned length is used from here on.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n < 0) {
    SetLastError(ErrnoToWin32(errno));
    return 0;
  }
  // A backslash in the host path itself would read as a separator once '/' became '\', and
  // the path would name another file: such a path has no faithful form here.
  if (std::memchr(exe, '\\', static_cast<size_t>(n)) != nullptr) {
    buffer[0] = 0;
    SetLastError(ERROR_BAD_PATHNAME);
    return 0;
  }
  std::u16string path = bg::FromUtf8(std::string_view(exe, static_cast<size_t>(n)));
  std::replace(path.begin(), path.end(), u'/', u'\\');
  // An equal length is too long as well, because the null needs a place. With size 4, three
  // characters and the null are stored and 4 is returned, while a path that fits returns its
  // length without the null.
  if (path.size() >= size) {
    std::copy(path.begin(), path.begin() + size - 1, buffer);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::copy(path.begin(), path.end(), buffer);
  buffer[path.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(path.size());
}

namespace bg {

void FailNthFileWrite(int n) {
  // The flag is cleared before the fault is armed; the other way round, a write on another thread
  // could fire in between and its mark would be lost.
  g_writeFaultFired = false;
  g_writeFault = n;
}

// Stays true after the fault has fired until FailNthFileWrite is called again.
bool FileWriteFaultFired() {
  return g_writeFaultFired;
}

}  // namespace bg
