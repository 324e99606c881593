// UpdateInfo: the record of an update download: appends chunks to the download file and keeps
// the state to resume in the registry value "Update".
#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <optional>
#include <string>

class MessageParts;

// What a login reply announces of an update, after its checks (see ReadUpdateAnnouncement).
struct UpdateAnnouncement {
  std::string fileName;  // 1 to 99 bytes, a plain file name
  int size = 0;          // bytes, 1 to 64 MiB
  int chunkCount = 0;    // 1 to 65,536; chunkCount x 1536 is not below size
  std::string sha256;    // 64 lower-case hex digits
};

constexpr int kUpdateChunkBytes = 1536;
constexpr int kUpdateMaxSize = 64 * 1024 * 1024;
constexpr int kUpdateMaxChunks = 65536;
constexpr size_t kUpdateNameBytes = 99;

// A plain file name: 1 to 99 bytes, no "/", "\", ":", "..", control character or leading ".".
bool IsSafeUpdateFileName(const std::string& name);
// The announcement of a login reply (name part 2, digest part 4, size part 5, chunks part 7);
// nothing when any field fails its check.
std::optional<UpdateAnnouncement> ReadUpdateAnnouncement(const MessageParts& reply);

// The state block (272 bytes, little-endian, also the registry value's exact content):
// 0-3 reserved, 4-7 chunks received, 8-11 chunk count, 12-271 file name (NUL-terminated).
constexpr int kUpdateStateSize = 272;

// User-interface thread only. The download file lies in the folder given (a device path that
// the platform maps into the data folder); it is created owner-only and never run.
class UpdateInfo {
 public:
  UpdateInfo(const WCHAR* folder, int announcedSize);
  UpdateInfo(const UpdateInfo&) = delete;
  UpdateInfo& operator=(const UpdateInfo&) = delete;

  // 1 saves the block into the registry value, anything else loads it (a missing value leaves
  // the block as it was). False when the key can be neither opened nor created, or the value
  // cannot be written, or holds something other than a 272-byte block (the block then stays).
  bool Persist(int mode);
  bool SetChunksReceived(int n);  // stores and saves; the save's result
  bool SetChunkCount(int n);      // stores and saves; the save's result
  // Appends the bytes to the download file, never past the announced size. True when every
  // byte that was to be written was written; false without a valid name or size, or when the
  // file cannot be opened or the write fell short.
  bool AppendChunk(const char* data, int length);

  // A checked name (IsSafeUpdateFileName); false and no change otherwise.
  bool SetFileName(const std::string& name);
  std::string GetFileName() const;
  int GetChunksReceived() const;
  int GetChunkCount() const;
  int GetAnnouncedSize() const { return m_announcedSize; }
  const uint8_t* GetStateBlock() const { return m_state; }

  // The download file's path in the data folder; nothing without a name or when it maps outside.
  std::optional<std::string> GetHostPath() const;
  // The file's size in bytes; -1 when it does not exist.
  int64_t GetFileSize() const;
  // Every chunk arrived, the size is the announced one and the file's SHA-256 is the digest.
  bool IsComplete(const std::string& sha256Hex) const;
  // Takes up the saved state of the same download (name and chunk count equal to the
  // announcement, the file no larger than what the chunks received can hold); anything else
  // is discarded and the download starts from chunk 1. Returns the chunks already received.
  int Resume(const UpdateAnnouncement& announcement);
  // Deletes the download file and the saved state.
  void Discard();
  // Deletes the saved state (the download completed).
  void ClearState();

 private:
  std::u16string DevicePath() const;
  void SetField(int offset, int value);
  int GetField(int offset) const;

  int m_announcedSize = 0;
  std::u16string m_folder;  // device path without a trailing backslash
  uint8_t m_state[kUpdateStateSize] = {};
};

// The hex SHA-256 of a file (device path); empty when it cannot be read.
std::string FileSha256(const std::u16string& devicePath);
