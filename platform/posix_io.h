// EINTR-retrying forms of the POSIX file calls the platform's stores and stand-ins make.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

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

enum class PublishResult { Published, Exists, Failed };
// Makes the file `path` once with these bytes: they go to a private temporary file beside it
// (synced), which is then hard-linked into place, so a reader never sees a partial file and of
// two racing writers the first one wins (the other gets Exists). Failed leaves errno set.
PublishResult PublishOnce(const std::string& path, const void* data, size_t size);

}  // namespace bg::posix
