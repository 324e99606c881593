// Fuzz target: a received club message read as the online screens read it: the layout's part
// count, the reader of parts, the login, stored-game and notice replies, the update
// announcement, the table list into table records, and binary payload headers.
// Input: two bytes of message type, then parts, each one length byte and that many bytes.
#include <cstddef>
#include <cstdint>

#include "app/message_parts.h"
#include "online/club_codes.h"
#include "online/club_layouts.h"
#include "online/login_replies.h"
#include "online/payload_headers.h"
#include "online/table_record.h"
#include "tools/fuzz/fuzz_input.h"
#include "transport/net_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bg::fuzz::FuzzInput input(data, size);
  NetMessage message;
  message.SetType((input.Byte() << 8) | input.Byte());
  while (input.Remaining() > 0) {
    const std::string_view part = input.Take(input.Byte());
    message.GetDataList().Add(part.data(), static_cast<int>(part.size()));
  }
  unsigned sum = 0;
  const bool complete = IsComplete(message);
  const MessageParts parts(message);
  for (int i = -1; i <= parts.Count(); ++i) {
    sum += static_cast<unsigned>(parts.Text(i).size() + parts.Raw(i).size()) + static_cast<unsigned>(parts.Int(i)) +
           static_cast<unsigned>(parts.Real(i) != 0.0);
  }
  if (complete) {
    switch (message.GetType()) {
      case NETMSG_LOGIN:
        if (auto reply = ReadLoginReply(parts)) sum += static_cast<unsigned>(reply->guestId.size());
        break;
      case NETMSG_STORED_GAME:
        if (auto reply = ReadStoredGameReply(parts)) {
          TableRecord record("1,0", parts.Text(5), parts.Text(6), parts.Text(7), parts.Text(8), parts.Text(1), 0, 0);
          sum += static_cast<unsigned>(record.seats[0].name.size());
        }
        break;
      case NETMSG_SERVER_NOTICE:
        sum += static_cast<unsigned>(ReadNoticeText(parts).size());
        break;
      case NETMSG_TABLE_LIST:
        for (int t = 0; t < TableListCount(parts.Count()); ++t) {
          const int b = t * kTableListBlock;
          TableRecord record(parts.Text(b), parts.Text(b + 1), parts.Text(b + 2), parts.Text(b + 3), parts.Text(b + 4),
                             parts.Text(b + 5), parts.Int(b + 6), parts.Int(b + 7));
          sum += static_cast<unsigned>(record.tableId + record.seats[1].name.size());
        }
        break;
      case NETMSG_BINARY:
        if (auto header = ReadPayloadHeader(parts.Raw(2))) sum += static_cast<unsigned>(header->length);
        break;
      case NETMSG_GAME:
        if (parts.Int(0) == GAME_RESULT) sum += static_cast<unsigned>(GameResultSeat1FlagPart(parts));
        if (parts.Int(0) == GAME_DOUBLE_ANSWER) sum += static_cast<unsigned>(CubeAccessFromWire(parts.Int(4), 1));
        if (parts.Int(0) == GAME_MOVES) sum += static_cast<unsigned>(MirrorPoint(parts.Int(4), 1));
        break;
      default:
        break;
    }
  }
  bg::fuzz::Keep(sum);
  return 0;
}
