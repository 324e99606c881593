// The replies of the login flow read into checked records.
#include "online/login_replies.h"

#include "app/message_parts.h"
#include "platform/wide_string.h"

// Reads server replies by part index into typed values. A login reply is refused only on its first
// part, and a bad id or version just leaves a default in the record, while a stored game is
// refused whole when one checked field fails. No state is kept between calls.
bool IsKeepableGuestId(const std::u16string& id) {
  if (id.empty() || id.size() > kGuestIdLength) {
    return false;
  }
  for (char16_t c : id) {
    // Code page 1252 turns an unassigned byte such as 0x81 into U+0081, so 0x7F to 0x9F is refused
    // besides the controls below 0x20.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      return false;
    }
  }
  return true;
}

std::optional<LoginReply> ReadLoginReply(const MessageParts& parts) {
  if (parts.Text(0) != "1") {
    return std::nullopt;
  }
  LoginReply reply;
  const std::u16string id = bg::FromCodePage1252(parts.Text(1));
  if (IsKeepableGuestId(id)) {
    reply.guestId = id;
  }
  reply.latestVersion = parts.Int(3);
  reply.minimumVersion = parts.Int(6);
  reply.chunkCount = parts.Int(7);
  reply.update = ReadUpdateAnnouncement(parts);
  return reply;
}

std::optional<StoredGameReply> ReadStoredGameReply(const MessageParts& parts) {
  // Ten parts are needed because the last one read has index 9.
  if (parts.Count() < 10 || parts.Int(0) == 0) {
    return std::nullopt;
  }
  StoredGameReply reply;
  reply.seats = parts.Text(1);
  const auto seat = parts.ParseInt(3);
  const auto table = parts.ParseInt(4);
  const auto type = parts.ParseInt(5);
  const auto points = parts.ParseInt(6);
  const auto timer = parts.ParseInt(7);
  const auto stake = parts.ParseInt(8);
  // Each optional is tested before it is dereferenced, and nothing is copied until all six have
  // passed.
  if (!seat || (*seat != 1 && *seat != 2) || !table || !type || (*type != 1 && *type != 2) || !points ||
      *points < 1 || *points > 99 || !timer || *timer < 1 || *timer > 4 || !stake || *stake < 0) {
    return std::nullopt;
  }
  reply.localSeat = *seat;
  reply.tableId = *table;
  reply.gameType = *type;
  reply.matchPoints = *points;
  reply.timerKind = *timer;
  reply.stake = *stake;
  reply.storeState = parts.Int(9);
  return reply;
}

std::u16string ReadNoticeText(const MessageParts& parts) {
  std::u16string text = bg::FromCodePage1252(parts.Text(2));
  if (text.size() > kNoticeLength) {
    text.resize(kNoticeLength);
  }
  return text;
}
