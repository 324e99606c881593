// Club protocol codes of the game's side: message types, sub-codes, error codes and mappings.
#pragma once

#include "engine/board.h"
#include "transport/net_codes.h"

// Message types beside those the transport names itself (NETMSG_LOGIN, NETMSG_PICTURES,
// NETMSG_UPDATE and NETMSG_BINARY come from transport/net_codes.h).
enum ClubMessageType {
  NETMSG_TABLE_LIST = 2,
  NETMSG_TABLE_CREATE = 3,
  NETMSG_TABLE_JOIN = 4,
  NETMSG_TABLE_COMMAND = 5,
  NETMSG_RELAY = 6,
  NETMSG_PLAY_NOW = 11,
  NETMSG_SERVER_NOTICE = 20,
  NETMSG_STORED_GAME = 22,
  NETMSG_STORE = 123,
  NETMSG_GAME = 250,
  NETMSG_STORE_CONFIRM = 323,
};

// First part after the destination of NETMSG_RELAY.
enum RelayCode { RELAY_TEXT = 0, RELAY_CHAT = 1, RELAY_AVATAR_INDEX = 2, RELAY_AVATAR_REQUEST = 4 };

enum TableCommand { TABLE_LEAVE = 1, TABLE_NUMBER = 2, TABLE_INVITE_BOT = 3 };

enum PictureCode { PICTURE_LIST = 1, PICTURE_NAMES = 2, PICTURE_GET = 3, PICTURE_DATA = 4 };

enum GameCode {
  GAME_STATE = 1,
  GAME_START = 2,
  GAME_RESULT = 3,
  GAME_MOVES = 5,
  GAME_RESIGN = 6,
  GAME_DOUBLE = 7,
  GAME_DOUBLE_ANSWER = 8,
  GAME_STATS = 10,
  GAME_NEXT_TURN = 11,
  GAME_PLAY_AGAIN = 12,
  GAME_PLAYER_JOINED = 13,
  GAME_PLAYER_LEFT = 14,
  GAME_CLOCK = 15,
  GAME_MOVE_PAIRS = 17,
};

enum StoreCode {
  STORE_REFUSED = 0,
  STORE_REQUEST = 1,
  STORE_ANSWER = 2,
  STORE_RESTORE = 3,
  STORE_PRESENCE = 4,
  STORE_STATE = 5,
};

enum StoreState {
  STORE_STATE_CANCELLED = 0,
  STORE_STATE_STORING = 1,
  STORE_STATE_STORED = 2,
  STORE_STATE_RESTORED = 3,
};

// The 32-bit value at byte 4 of a NETMSG_BINARY payload.
enum BinaryKind { BINARY_AVATAR_IMAGE = 1, BINARY_VOICE = 2 };

// A table's move clock.
enum TimerKind { TIMER_OFF = 1, TIMER_SLOW = 2, TIMER_NORMAL = 3, TIMER_FAST = 4 };

// Error codes that reach the listeners beside the transport's own NETERR_MESSAGE_REFUSED (7)
// and NETERR_CONNECTION_REFUSED (11): the codes of the server's closing message.
enum ClubErrorCode {
  NETERR_LOGIN_FAILED = 0,
  NETERR_CONNECTION_LOST = 2,
  NETERR_SIGNED_IN_ELSEWHERE = 4,
  NETERR_CONNECTION_ENDED = 12,
};

// What a screen makes of an error report. The server's closing codes the game does not know
// (and 12, the server ending the connection) count as a lost connection, like 2 and 11.
enum class NetErrorMeaning { LoginFailed, ConnectionLost, SignedInElsewhere, MessageRefused };
NetErrorMeaning ClassifyNetError(unsigned int code);

// Points on the wire are numbered as seat 0 sees the board; a receiver at seat 1 turns a point
// n of 0 to 23 into 23 - n (the bar, borne off and other values pass unchanged). The same
// mapping turns the receiver's own numbering back into wire numbering.
int MirrorPoint(int point, int localSeat);

// Who may double, from the wire (0 nobody, 1 seat 0, 2 seat 1, anything else both) to the
// engine's access relative to the receiver's seat (0 or 1).
CubeAccess CubeAccessFromWire(int wire, int localSeat);

// Relay, table and store seats are 1 and 2; game seats 0 and 1.
inline int TableSeatFromGameSeat(int gameSeat) { return gameSeat + 1; }
inline int GameSeatFromTableSeat(int tableSeat) { return tableSeat - 1; }
