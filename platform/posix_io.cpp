// EINTR-retrying forms of the POSIX file calls.
#include "platform/posix_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace bg::posix {

// Wraps POSIX file calls so that an interrupting signal or a short transfer does not surface as a
// failure. PublishOnce builds on these: it writes and syncs a temporary file, then links it to its
// final name, and hands the deciding error back in errno.
int OpenRetry(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

namespace {

// Moves all `size` bytes through `io` (read or write), retrying EINTR and short transfers.
template <class Io, class Byte>
bool TransferAll(Io io, int fd, Byte* p, size_t size) {
  while (size > 0) {
    const ssize_t n = io(fd, p, size);
    if (n < 0 && errno == EINTR)
      continue;
    // A result of 0 also ends the loop, or a read at the end of the file would repeat forever.
    if (n <= 0)
      return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool ReadAll(int fd, void* out, size_t size) {
  return TransferAll(::read, fd, static_cast<unsigned char*>(out), size);
}

bool WriteAll(int fd, const void* data, size_t size) {
  return TransferAll(::write, fd, static_cast<const unsigned char*>(data), size);
}

bool FsyncRetry(int fd) {
  int r;
  do {
    r = fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

bool FtruncateRetry(int fd, off_t length) {
  int r;
  do {
    r = ftruncate(fd, length);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

PublishResult PublishOnce(const std::string& path, const void* data, size_t size) {
  const std::string temp = path + ".new." + std::to_string(getpid());
  unlink(temp.c_str());  // left by an earlier process with our id that stopped half way
  const int fd = OpenRetry(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return PublishResult::Failed;
  const bool written = WriteAll(fd, data, size) && FsyncRetry(fd);
  // Saved here because the close and unlink below may change errno.
  int error = errno;
  const bool closed = close(fd) == 0;
  if (written && !closed)
    error = errno;
  PublishResult result = PublishResult::Failed;
  if (written && closed) {
    // link fails with EEXIST when the name is taken, where a rename would replace the first
    // writer's file.
    if (link(temp.c_str(), path.c_str()) == 0)
      result = PublishResult::Published;
    else if ((error = errno) == EEXIST)
      result = PublishResult::Exists;
  }
  // Removes only the temporary name; published data lives on under `path`.
  unlink(temp.c_str());
  errno = error;
  return result;
}

}  // namespace bg::posix
