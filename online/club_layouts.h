// Layouts of received club messages: the parts each needs, and the places of variable records.
#pragma once

class NetMessage;
class MessageParts;

// The number of parts a received message must have for its handler to read it, by its type
// and sub-code (and, where the layout grows with what it carries, by the parts that say so).
// A message with fewer parts is dropped whole. 0 for a type the game does not read.
int RequiredParts(const NetMessage& message);
bool IsComplete(const NetMessage& message);

// GAME_STATE: player block k starts at part 7 + 11k; the board state follows the blocks.
constexpr int kGameStatePlayerBlock = 11;
constexpr int kGameStateMaxPlayers = 2;
inline int GameStateBlockPart(int block) { return 7 + kGameStatePlayerBlock * block; }
inline int GameStateBoardPart(int players) { return GameStateBlockPart(players); }
inline int GameStateSeatToMovePart(int players) { return GameStateBoardPart(players) + 59; }

// GAME_RESULT: part 3 flags seat 0's figures (balance, rating, experience at 4-6); seat 1's
// flag is the next part, 4 or 7.
int GameResultSeat1FlagPart(const MessageParts& parts);

// NETMSG_TABLE_LIST: complete 8-part blocks, one per table, then the players online.
constexpr int kTableListBlock = 8;
int TableListCount(int partCount);

// NETMSG_BINARY payload headers (little-endian 32-bit fields).
constexpr int kAvatarHeaderSize = 40;
constexpr int kVoiceHeaderSize = 16;
