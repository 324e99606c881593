// UpdateDownload: the download of an announced update in chunks, with every check on the way.
#pragma once

#include "online/update_info.h"

#include <memory>

class K7NetClient;
class MessageParts;

// What a received chunk led to.
enum class ChunkOutcome {
  Ignored,      // a repeat of the last chunk
  Rerequested,  // a chunk out of order: the expected one was asked for again
  Progress,     // stored; the next one was asked for
  Complete,     // the last chunk: the file has the announced size and digest; state cleared
  Refused,      // the server cannot send the update now (the saved state stays for later)
  Failed,       // a check failed: file and saved state deleted
  WriteFailed,  // the file could not take the chunk (full storage): file and state deleted
};

// The download file lies in the device folder "\Temp" of the data folder; it is never started,
// opened, unpacked or installed. User-interface thread only.
class UpdateDownload {
 public:
  static constexpr const WCHAR* kFolder = u"\\Temp";

  explicit UpdateDownload(const UpdateAnnouncement& announcement);

  // Takes up a saved state of the same download (else starts afresh) and asks for the next
  // chunk through the client. Returns that chunk's number.
  int Start(K7NetClient* client);
  // Handles a NETMSG_UPDATE reply (parts: delivered flag, file name, chunk number, bytes).
  ChunkOutcome OnChunk(const MessageParts& parts, K7NetClient* client);
  // Chunks received x 100 / chunk count, rounded down.
  int GetPercent() const;
  // Deletes the file and the saved state.
  void Abandon();

  UpdateInfo* GetInfo() { return &m_info; }
  const UpdateAnnouncement& GetAnnouncement() const { return m_announcement; }

 private:
  ChunkOutcome Fail();

  UpdateAnnouncement m_announcement;
  UpdateInfo m_info;
  int m_received = 0;
};
