// UpdateDownload: chunk by chunk, in order, within the announced size, checked at the end.
#include "online/update_download.h"

#include "online/k7_net_client.h"
#include "app/message_parts.h"

// Drives a download as a loop of requests and replies. Start takes the resume point from m_info
// and asks for the chunk after it. OnChunk checks a reply, appends its bytes, saves the new count
// and asks for the next chunk, until the last one leads to the size and digest check. m_received
// mirrors the saved count, so Start has to run before OnChunk.
UpdateDownload::UpdateDownload(const UpdateAnnouncement& announcement)
    : m_announcement(announcement), m_info(kFolder, announcement.size) {}

int UpdateDownload::Start(K7NetClient* client) {
  m_received = m_info.Resume(m_announcement);
  if (client != nullptr) {
    client->RequestUpdateChunk(m_announcement.fileName.c_str(), m_received + 1);
  }
  return m_received + 1;
}

int UpdateDownload::GetPercent() const {
  if (m_announcement.chunkCount <= 0) {
    return 0;
  }
  return static_cast<int>(int64_t{m_received} * 100 / m_announcement.chunkCount);
}

void UpdateDownload::Abandon() {
  m_info.Discard();
  m_received = 0;
}

ChunkOutcome UpdateDownload::Fail() {
  Abandon();
  return ChunkOutcome::Failed;
}

ChunkOutcome UpdateDownload::OnChunk(const MessageParts& parts, K7NetClient* client) {
  if (parts.Int(0) == 0) {
    return ChunkOutcome::Refused;
  }
  if (parts.Text(1) != m_announcement.fileName) {
    return Fail();
  }
  const std::optional<int32_t> index = parts.ParseInt(2);
  if (!index || *index < 1 || *index > m_announcement.chunkCount) {
    return Fail();
  }
  // Index 0 was refused above, so this cannot match while nothing is stored yet.
  if (*index == m_received) {
    return ChunkOutcome::Ignored;
  }
  // With chunk 1 stored and chunk 3 arriving, chunk 2 is asked for again and nothing is written,
  // because AppendChunk can add only at the end of the file.
  if (*index != m_received + 1) {
    if (client != nullptr) {
      client->RequestUpdateChunk(m_announcement.fileName.c_str(), m_received + 1);
    }
    return ChunkOutcome::Rerequested;
  }
  const std::string_view bytes = parts.Raw(3);
  // Before the first chunk there is no file, and its size of -1 would make the total below one
  // byte too small.
  const int64_t stored = m_info.GetFileSize() < 0 ? 0 : m_info.GetFileSize();
  if (bytes.empty() || bytes.size() > static_cast<size_t>(kUpdateChunkBytes) ||
      stored + static_cast<int64_t>(bytes.size()) > m_announcement.size) {
    return Fail();
  }
  if (!m_info.AppendChunk(bytes.data(), static_cast<int>(bytes.size()))) {
    Abandon();
    return ChunkOutcome::WriteFailed;
  }
  m_received = *index;
  // Saved after the append, so the count does not run ahead of the bytes in the file.
  m_info.SetChunksReceived(m_received);
  m_info.SetChunkCount(m_announcement.chunkCount);
  if (m_received < m_announcement.chunkCount) {
    if (client != nullptr) {
      client->RequestUpdateChunk(m_announcement.fileName.c_str(), m_received + 1);
    }
    return ChunkOutcome::Progress;
  }
  if (!m_info.IsComplete(m_announcement.sha256)) {
    return Fail();
  }
  m_info.ClearState();
  return ChunkOutcome::Complete;
}
