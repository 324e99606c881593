// The replies of the login flow read into checked records: login reply, stored game, notice.
#pragma once

#include "online/update_info.h"

#include <optional>
#include <string>

class MessageParts;

// A NETMSG_LOGIN reply whose part 0 reads "1". Versions that are not 32-bit numbers read 0.
struct LoginReply {
  std::u16string guestId;  // empty when the reply's id is not one to keep (see IsKeepableGuestId)
  int latestVersion = 0;
  int minimumVersion = 0;
  int chunkCount = 0;
  std::optional<UpdateAnnouncement> update;  // a valid announcement only
};
std::optional<LoginReply> ReadLoginReply(const MessageParts& parts);

// A guest id is kept when it has 1 to 79 characters and no control character.
bool IsKeepableGuestId(const std::u16string& id);
constexpr size_t kGuestIdLength = 79;

// A NETMSG_STORED_GAME reply that offers a game: every field in its range (local seat 1 or 2,
// game type 1 or 2, points 1 to 99, timer 1 to 4, stake 0 or more). Nothing otherwise (the
// reply then counts as "nothing to restore").
struct StoredGameReply {
  std::string seats;  // the seats text (part 1)
  int localSeat = 0;  // 1 or 2
  int tableId = 0;
  int gameType = 0;  // 2 match, 1 single game
  int matchPoints = 0;
  int timerKind = 0;
  int stake = 0;
  int storeState = 0;  // StoreState; 1 = a stored game waits
};
std::optional<StoredGameReply> ReadStoredGameReply(const MessageParts& parts);

// The text of a NETMSG_SERVER_NOTICE (part 2) in wide text, at most 259 characters.
std::u16string ReadNoticeText(const MessageParts& parts);
constexpr size_t kNoticeLength = 259;
