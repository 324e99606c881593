// Input encoders of the four networks, the escape tables and the move tables.
#pragma once

#include "engine/position.h"

#include <cstdint>

namespace BG {

constexpr int kContactInputs = 250;
constexpr int kCrashedInputs = 250;
constexpr int kRaceInputs = 218;
constexpr int kBearoffInputs = 102;
constexpr int kBaseInputs = 200;
constexpr int kExtraInputs = 25;

// Each encoder writes the whole input array of its network.
void EncodeBearoffInputs(const Position& pos, float* inputs);
void EncodeRaceInputs(const Position& pos, float* inputs);
void EncodeContactInputs(const Position& pos, float* inputs);
void EncodeCrashedInputs(const Position& pos, float* inputs);
void EncodeBaseInputs(const Position& pos, float* inputs);
// 25 inputs describing `own` (a half) against `other`.
void EncodeExtraInputs(const int32_t* own, const int32_t* other, float* inputs);

using InputEncoder = void (*)(const Position&, float*);

// Escape tables over 12-bit blocking patterns (filled at start-up).
constexpr int kEscapePatterns = 4096;
extern uint8_t g_escapeTable[kEscapePatterns];  // counts up to 36: bytes keep both tables small in cache
extern uint8_t g_firstEscapeTable[kEscapePatterns];
void BuildEscapeTable(uint8_t* table, bool firstEscape);
void InitEscapeTables();

// Pattern of points (2+ checkers) of `half` on indices 24 - n + k, k < min(n, 12).
int BlockingPattern(const int32_t* half, int n);
int Escapes(const int32_t* half, int n);
int Escapes1(const int32_t* half, int n);

// Every way of moving one checker a distance with one roll.
struct MoveWay {
  int allIntermediates;  // 1 for a single die or a double, 0 for a two-dice sum
  int intermediate[3];   // 0 = none
  int dice;              // number of dice used
  int distance;
};
constexpr int kMoveWays = 39;
constexpr int kRolls = 21;
extern const MoveWay MoveWays[kMoveWays];
extern const int RollWays[kRolls][4];
extern const int DistanceWays[24][5];

}  // namespace BG
