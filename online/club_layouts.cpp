// Layouts of received club messages.
#include "online/club_layouts.h"

#include "online/club_codes.h"
#include "app/message_parts.h"
#include "transport/net_message.h"

namespace {

// Tells how many parts a received message must have before its handler may read it. RequiredParts
// chooses by message type and passes game, relay and store messages to a helper that chooses by
// sub-code; IsComplete compares the result with the parts present. Where the length depends on the
// content, the part that decides it is looked at only once it is there, or its absence leads to a
// number the message cannot reach.
int RequiredGameParts(const MessageParts& parts) {
  switch (parts.Int(0)) {
    case GAME_STATE: {
      // Part 6 holds the player count, so it can be read only when there are 7 parts.
      if (parts.Count() < 7) {
        return 7;
      }
      const int players = parts.Int(6);
      if (players < 0 || players > kGameStateMaxPlayers) {
        return parts.Count() + 1;  // a block count the table cannot have: never complete
      }
      // The last two parts are the seat to move and one more. For 2 players the seat is part 7 +
      // 22 + 59 = 88, so 90 parts are needed.
      return GameStateSeatToMovePart(players) + 2;
    }
    case GAME_START:
      return 6;
    case GAME_RESULT: {
      if (parts.Count() < 5) {
        return 5;
      }
      const int flag1 = GameResultSeat1FlagPart(parts);
      if (parts.Count() <= flag1) {
        return flag1 + 1;
      }
      // A set flag is followed by three figures: with the flag at part 7 that makes 11 parts, at
      // part 4 it makes 8.
      return parts.Int(flag1) == 1 ? flag1 + 4 : flag1 + 1;
    }
    case GAME_MOVES:
      return 9;
    case GAME_RESIGN:
      return 3;
    case GAME_DOUBLE:
      return 2;
    case GAME_DOUBLE_ANSWER:
      // An absent part 2 reads as 0 and asks for 3 parts, so an answer cut before it is still
      // incomplete.
      return parts.Int(2) == 1 ? 5 : 3;
    case GAME_STATS:
      return 9;
    case GAME_NEXT_TURN:
      return 5;
    case GAME_PLAY_AGAIN:
      return 1;
    case GAME_PLAYER_JOINED:
      return 6;
    case GAME_PLAYER_LEFT:
    case GAME_CLOCK:
      return 2;
    case GAME_MOVE_PAIRS:
      return 10;
    default:
      return 0;
  }
}

int RequiredRelayParts(const MessageParts& parts) {
  // The sub-code is in part 1 because part 0 is the destination.
  switch (parts.Int(1)) {
    case RELAY_CHAT:
      return 5;
    case RELAY_AVATAR_INDEX:
      return 3;
    case RELAY_AVATAR_REQUEST:
    case RELAY_TEXT:
      return 2;
    default:
      return 2;
  }
}

int RequiredStoreParts(const MessageParts& parts) {
  switch (parts.Int(0)) {
    case STORE_REFUSED:
      return 1;
    case STORE_REQUEST:
    case STORE_RESTORE:
    case STORE_STATE:
      return 2;
    case STORE_ANSWER:
    case STORE_PRESENCE:
      return 3;
    default:
      return 1;
  }
}

}  // namespace

int GameResultSeat1FlagPart(const MessageParts& parts) {
  // Seat 0's three figures, when present, move the flag from part 4 to part 7.
  return parts.Int(3) == 1 ? 7 : 4;
}

int TableListCount(int partCount) {
  // One part is set aside for the players online: 17 parts give 16 / 8 = 2 tables, and 16 parts
  // give 15 / 8 = 1.
  return partCount > 0 ? (partCount - 1) / kTableListBlock : 0;
}

int RequiredParts(const NetMessage& message) {
  const MessageParts parts(message);
  // "0" in part 0 is the short form of a "no" answer for the replies that have one.
  const bool no = parts.Has(0) && parts.Int(0) == 0;
  switch (message.GetType()) {
    case NETMSG_LOGIN:
      // Compared as text, so only the exact "1" asks for the full 8 parts.
      return parts.Text(0) == "1" ? 8 : 1;
    case NETMSG_UPDATE:
      return no ? 1 : 4;
    case NETMSG_SERVER_NOTICE:
      return no ? 1 : 3;
    case NETMSG_STORED_GAME:
      return no ? 1 : 10;
    case NETMSG_TABLE_LIST:
      return 1;
    case NETMSG_TABLE_CREATE:
      return parts.Int(0) == 1 ? 2 : 1;
    case NETMSG_TABLE_JOIN:
      return parts.Int(0) == 1 ? 9 : 1;
    case NETMSG_PICTURES:
      return parts.Int(0) == PICTURE_DATA ? 4 : 1;
    case NETMSG_RELAY:
      return RequiredRelayParts(parts);
    case NETMSG_BINARY:
      return 3;  // the payload itself is checked by ReadPayloadHeader
    case NETMSG_STORE:
      return RequiredStoreParts(parts);
    case NETMSG_GAME:
      return RequiredGameParts(parts);
    default:
      return 0;
  }
}

bool IsComplete(const NetMessage& message) {
  return message.GetConstDataList().GetCount() >= RequiredParts(message);
}
