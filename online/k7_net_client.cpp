// K7NetClient: the builders of the outgoing club messages.
#include "online/k7_net_client.h"

#include "framework/lu_surface.h"
#include "online/club_codes.h"
#include "online/payload_headers.h"
#include "platform/kernel.h"
#include "transport/list_objects.h"
#include "transport/net_message.h"

#include <algorithm>
#include <string>

// Turns each outgoing request into an ordered list of parts and hands it to the base client.
// Relay, table, picture and update requests fill a list for the matching base call, while game,
// store and notice messages are built here as whole messages, mostly through SendOwn. Numbers
// travel as decimal text, and a null text becomes an empty part so that later parts keep their
// positions. Pictures and voice go out as binary payloads. Close sends its last message before the
// adapter goes down.
K7NetClient::K7NetClient(Lum::INetListener* firstListener) : LumNetClient(firstListener) {}

K7NetClient::K7NetClient(Lum::INetListener* firstListener, INetClient* client) : LumNetClient(firstListener, client) {}

K7NetClient::~K7NetClient() = default;

bool K7NetClient::Close(bool flush) {
  if (ShouldAnnounceOffline()) {
    AnnounceOffline();
    // Gives the announcement 100 ms before the adapter closes under it; the calling thread blocks
    // meanwhile.
    Sleep(100);
    flush = false;  // the transport keeps its stores for the announcement
  } else {
    Logout();
  }
  return LumNetClient::Close(flush);
}

// Callers pass c_str pointers of temporary strings; these live until the whole call expression
// ends, so they stay valid through the Send below.
int K7NetClient::SendOwn(int type, int priority, std::initializer_list<const char*> parts) {
  NetMessage message;
  message.SetType(type);
  message.SetPriority(priority);
  for (const char* part : parts) {
    message.GetDataList().AddText(part);
  }
  return Send(&message);
}

int K7NetClient::SendGame(std::initializer_list<const char*> parts) {
  return SendOwn(NETMSG_GAME, 2, parts);
}

static std::string Number(int value) {
  return std::to_string(value);
}

// SendRelay puts the destination in front, as an empty part for 0: number 3 with "hi" goes out as
// "", "0", "3", "hi".
int K7NetClient::SendRelayText(int number, const char* text, int priority) {
  ListObjects parts;
  parts.AddText("0");
  parts.AddText(Number(number).c_str());
  parts.AddText(text != nullptr ? text : "");
  return SendRelay(0, &parts, priority);
}

// With the destination in front, the nickname is part 3 and the text part 4, counted from 0. Both
// go out at the length given, so limits are the caller's to keep.
int K7NetClient::SendChatMessage(int seat, const char* nickname, const char* text) {
  ListObjects parts;
  parts.AddText("1");
  parts.AddText(Number(seat).c_str());
  parts.AddText(nickname != nullptr ? nickname : "");
  parts.AddText(text != nullptr ? text : "");
  return SendRelay(0, &parts, 2);
}

int K7NetClient::RequestUpdateChunk(const char* fileName, int number) {
  ListObjects parts;
  parts.AddText("1");
  parts.AddText(fileName != nullptr ? fileName : "");
  parts.AddText(Number(number).c_str());
  return SendUpdateRequest(&parts);
}

int K7NetClient::RequestPictureList() {
  ListObjects parts;
  parts.AddText("1");
  parts.AddText(std::string(20, 'a').c_str());
  parts.AddText(std::string(21, 'z').c_str());
  return SendPictureQuery(&parts);
}

int K7NetClient::RequestPicture(const char* name) {
  ListObjects parts;
  parts.AddText("3");
  parts.AddText(name != nullptr ? name : "");
  return SendPictureRequest(&parts);
}

int K7NetClient::LeaveTable() {
  ListObjects parts;
  parts.AddText("1");
  return SendTableCommand(&parts);
}

int K7NetClient::InviteComputerOpponent(int seat) {
  ListObjects parts;
  parts.AddText("3");
  parts.AddText(Number(seat).c_str());
  return SendTableCommand(&parts);
}

int K7NetClient::RequestTableState() {
  return SendGame({"1"});
}

int K7NetClient::SendPlayerStats(int gamesPlayed, int gamesWon, int matchesPlayed, int matchesWon) {
  return SendGame({"10", Number(gamesPlayed).c_str(), Number(gamesWon).c_str(), Number(matchesPlayed).c_str(),
                   Number(matchesWon).c_str()});
}

int K7NetClient::SendMoves(int count, int from0, int from1, int from2, int from3, int die1, int die2) {
  // Keeps the loop inside from[4], and the count sent equal to the number of points that follow: 9
  // becomes 4.
  count = std::clamp(count, 0, 4);
  const int from[4] = {from0, from1, from2, from3};
  NetMessage message;
  message.SetType(NETMSG_GAME);
  message.SetPriority(2);
  ListObjects& parts = message.GetDataList();
  parts.AddText("5");
  parts.AddText(Number(die1).c_str());
  parts.AddText(Number(die2).c_str());
  parts.AddText(Number(count).c_str());
  for (int i = 0; i < count; ++i) {
    parts.AddText(Number(from[i]).c_str());
  }
  return Send(&message);
}

// Reads all four origins whatever the count, so the array must hold four; entries past the count
// are not sent.
void K7NetClient::SendMoves(int count, const int origins[4], int firstDie, int secondDie) {
  SendMoves(count, origins[0], origins[1], origins[2], origins[3], firstDie, secondDie);
}

void K7NetClient::SendResign() {
  SendGame({"6"});
}

void K7NetClient::SendDoubleOffer() {
  SendGame({"7"});
}

int K7NetClient::AnswerDouble(int answer) {
  return SendGame({"8", Number(answer).c_str()});
}

int K7NetClient::SendPlayAgain() {
  return SendGame({"12"});
}

int K7NetClient::SendTurnStarted() {
  return SendGame({"15"});
}

int K7NetClient::SendAvatarIndex(int destination, int index) {
  ListObjects parts;
  parts.AddText("2");
  parts.AddText(Number(index).c_str());
  return SendRelay(destination, &parts, 2);
}

void K7NetClient::SendAvatarPicture(int destination, int index, const LuSurface* picture) {
  // A negative index is relayed as 0, so -3 goes out as avatar 0.
  if (index < kBuiltInAvatars) {
    SendAvatarIndex(destination, index >= 0 ? index : 0);
    return;
  }
  // The copy below reads 204 bytes (68 x 3) from each of 50 rows, so size, depth, data and pitch
  // must all fit first. A refused picture still sends index 0.
  if (picture == nullptr || picture->width != kAvatarWidth || picture->height != kAvatarHeight ||
      picture->bytesPerPixel != 3 || picture->data == nullptr || picture->pitch < kAvatarWidth * 3) {
    SendAvatarIndex(destination, 0);
    return;
  }
  // Rows one after another without the surface's row padding.
  std::string pixels;
  pixels.reserve(kAvatarWidth * kAvatarHeight * 3);
  for (int y = 0; y < kAvatarHeight; ++y) {
    // Steps by the pitch but takes only 204 bytes: with a pitch of 208, row 1 is read at offset
    // 208 and lands at 204. The total is 10200 bytes.
    pixels.append(reinterpret_cast<const char*>(picture->data + static_cast<size_t>(y) * picture->pitch),
                  kAvatarWidth * 3);
  }
  const std::string payload = BuildAvatarPayload(kAvatarWidth, kAvatarHeight,
                                                 reinterpret_cast<const uint8_t*>(pixels.data()),
                                                 static_cast<int>(pixels.size()));
  SendBinary(destination, payload.data(), static_cast<int>(payload.size()), 1);
}

void K7NetClient::RequestAvatar(int destination) {
  ListObjects parts;
  parts.AddText("4");
  SendRelay(destination, &parts, 2);
}

int K7NetClient::RequestServerNotice(int number) {
  return SendOwn(NETMSG_SERVER_NOTICE, 2, {"1", Number(number).c_str()});
}

int K7NetClient::SendVoiceMessage(int destination, const char* data, int length) {
  // Length 0 passes and sends a payload without sound data.
  if (data == nullptr || length < 0) {
    return 0;
  }
  const std::string payload = BuildVoicePayload(reinterpret_cast<const uint8_t*>(data), length);
  return SendBinary(destination, payload.data(), static_cast<int>(payload.size()), 1);
}

int K7NetClient::RequestStoredGame(bool named) {
  return SendOwn(NETMSG_STORED_GAME, 2, {"1", named ? "1" : "0"});
}

int K7NetClient::RequestStoreGame() {
  return SendOwn(NETMSG_STORE, 2, {"1"});
}

int K7NetClient::AnswerStoreGame(bool accept) {
  return SendOwn(NETMSG_STORE, 2, {"2", accept ? "1" : "0"});
}

int K7NetClient::RequestRestoreGame() {
  return SendOwn(NETMSG_STORE, 2, {"3", "1"});
}

// Priority 3, where the other store messages use 2.
int K7NetClient::AnnounceOffline() {
  return SendOwn(NETMSG_STORE, 3, {"4", "0"});
}

int K7NetClient::ConfirmStoring() {
  return SendOwn(NETMSG_STORE_CONFIRM, 2, {"b"});
}
