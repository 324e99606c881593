// EINTR-retrying forms of the POSIX file calls the platform's stores and stand-ins make.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace bg::posix {

// open(2), retried on EINTR; the descriptor or -1 with errno set.
int OpenRetry(const char* path, int flags, mode_t mode = 0);
// Reads exactly `size` bytes; false (errno set, or 0 at an early end of file) when it cannot.
bool ReadAll(int fd, void* out, size_t size);
// Writes all `size` bytes; false (errno set) when a write fails or writes nothing.
bool WriteAll(int fd, const void* data, size_t size);
// fsync(2) and ftruncate(2), retried on EINTR; false with errno set on failure.
bool FsyncRetry(int fd);
bool FtruncateRetry(int fd, off_t length);

}  // namespace bg::posix
