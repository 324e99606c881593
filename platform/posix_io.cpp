// EINTR-retrying forms of the POSIX file calls.
#include "platform/posix_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace bg::posix {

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

}  // namespace bg::posix
