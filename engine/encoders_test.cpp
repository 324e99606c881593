// Tests of the network input encoders and their tables against hand-computed values.
#include "engine/encoders.h"

#include <gtest/gtest.h>

#include <vector>

namespace BG {
namespace {

// Half contents as (index, checkers) pairs; index 24 is the bar.
Position Make(std::initializer_list<std::pair<int, int>> notOnRoll, std::initializer_list<std::pair<int, int>> onRoll) {
  Position p{};
  for (auto [i, n] : notOnRoll) p.board[0][i] = n;
  for (auto [i, n] : onRoll) p.board[1][i] = n;
  return p;
}

Position Start() {
  return Make({{5, 5}, {7, 3}, {12, 5}, {23, 2}}, {{5, 5}, {7, 3}, {12, 5}, {23, 2}});
}

void ExpectInputs(const float* got, const std::vector<std::pair<int, double>>& expected) {
  for (auto [index, value] : expected) {
    SCOPED_TRACE("input " + std::to_string(index));
    EXPECT_NEAR(got[index], value, 1e-6);
  }
}

TEST(Encoders, ContactStartPosition) {
  float in[kContactInputs];
  EncodeContactInputs(Start(), in);
  // Base inputs: 5 on index 5 -> (0, 0, 1, 1.0); 3 on index 7 -> (0, 0, 1, 0); 2 on 23 -> (0, 1, 0, 0).
  ExpectInputs(in, {{20, 0}, {21, 0}, {22, 1}, {23, 1.0}, {28, 0}, {30, 1}, {31, 0}, {92, 0}, {93, 1}, {94, 0},
                    {96, 0}, {120, 0}, {122, 1}, {123, 1.0}, {193, 1}, {199, 0}});
  const double containment = 14.0 / 36;
  const std::vector<std::pair<int, double>> extras = {
      {0, 0},   {1, 0},   {2, 0},   {3, 1.0},  {4, 23.0 / 24}, {5, 23.0 / 24}, {6, 1.0 / 6},
      {7, 0},   {8, 0},   {9, 0},   {10, 24.0 / 36}, {11, containment}, {12, containment * containment},
      {13, containment}, {14, containment * containment}, {15, 2234.0 / 3600}, {16, 42.0 / 400},
      {17, 0},  {18, 11.0 / 36}, {19, 0.52}, {20, 1.0 - 4.0 / 66}, {21, 0}, {22, 0.25}, {23, 0},
      {24, 18.0 / 36}};
  for (int half = 0; half < 2; ++half) {
    SCOPED_TRACE(half == 0 ? "side on roll" : "side not on roll");
    std::vector<std::pair<int, double>> shifted;
    for (auto [i, v] : extras) shifted.push_back({200 + 25 * half + i, v});
    ExpectInputs(in, shifted);
  }
}

TEST(Encoders, ContactBarPosition) {
  // Side on roll: two on the bar, 13 on index 5; the other side holds its indices 0-2.
  const Position p = Make({{0, 2}, {1, 2}, {2, 11}}, {{24, 2}, {5, 13}});
  float in[kContactInputs];
  EncodeContactInputs(p, in);
  ExpectInputs(in, {{196, 1}, {197, 1}, {198, 0}, {199, 0}});
  ExpectInputs(in + 200, {{3, 8.0 / 167}, {4, 1.0}, {5, 5.0 / 24}, {6, 2.0}, {17, 84.0 / 294}, {18, 27.0 / 36},
                          {19, 0.83}, {23, 0.78}, {7, 0}, {8, 0}});
}

TEST(Encoders, ContactBlotHitting) {
  // The other side's blot is 3 pips in front of two checkers of the side on roll.
  const Position p = Make({{23, 14}, {16, 1}}, {{5, 13}, {10, 2}});
  float in[kContactInputs];
  EncodeContactInputs(p, in);
  ExpectInputs(in + 200, {{7, 112.0 / 432}, {8, 14.0 / 36}, {9, 0}});
}

TEST(Encoders, OtherSideOnTheBar) {
  // otherBack is -1: own[0] weighs 2 in break contact; free pips 0; containment restarts at 15.
  const Position p = Make({{24, 1}, {5, 14}}, {{0, 3}, {5, 12}});
  float in[kContactInputs];
  EncodeContactInputs(p, in);
  ExpectInputs(in + 200, {{3, (3 * 2 + 12 * 7) / 167.0}, {23, 0}});
  EXPECT_FLOAT_EQ(in[200 + 10], Escapes(p.board[1], 24) / 36.0f);
  EXPECT_FLOAT_EQ(in[200 + 24], Escapes1(p.board[1], 24) / 36.0f);
}

TEST(Encoders, NoPointMade) {
  const Position p = Make({{5, 15}}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1},
                                      {13, 1}, {14, 1}, {15, 1}, {16, 1}, {17, 1}});
  float in[kContactInputs];
  EncodeContactInputs(p, in);
  EXPECT_FLOAT_EQ(in[205], -1.0f / 24);
  EXPECT_FLOAT_EQ(in[206], 2.0f);
}

TEST(Encoders, SevenCheckersOnAPoint) {
  const Position p = Make({{3, 7}}, {{2, 7}});
  float base[kContactInputs], race[kRaceInputs], bear[kBearoffInputs];
  EncodeContactInputs(p, base);
  EncodeRaceInputs(p, race);
  EncodeBearoffInputs(p, bear);
  ExpectInputs(base, {{12, 0}, {13, 0}, {14, 1}, {15, 2.0}});
  ExpectInputs(race, {{12, 0}, {13, 1}, {14, 1}, {15, 2.0}});
  ExpectInputs(bear, {{18, 0}, {19, 0}, {20, 0}, {21, 0}, {22, 0}, {23, 1.0}});
}

TEST(Encoders, RaceAndBearoffCounts) {
  // A checker on index 6 counts as borne off for the bear-off encoder only.
  const Position p = Make({{0, 2}}, {{6, 1}, {2, 3}, {23, 1}});
  float race[kRaceInputs], bear[kBearoffInputs];
  EncodeRaceInputs(p, race);
  EncodeBearoffInputs(p, bear);
  // Second half of the race inputs: off = 10; 0.1 * (1 + 3); 0.02 * (7 + 24); 0.01 * (9 + 7 + 24).
  ExpectInputs(race + 109, {{92, 1}, {101, 1}, {102, 0}, {106, 0.4}, {107, 0.62}, {108, 0.40}});
  // off = 15 - 3 = 12 for the side on roll; pips 3 * 3 / 90.
  ExpectInputs(bear + 51, {{36 + 11, 1}, {36 + 12, 0}, {50, 9.0 / 90}, {14, 1}});
  ExpectInputs(bear, {{1, 1}, {36 + 12, 1}, {36 + 13, 0}, {50, 2.0 / 90}});
}

TEST(Encoders, EscapeTables) {
  EXPECT_EQ(g_escapeTable[0], 36);
  EXPECT_EQ(g_firstEscapeTable[0], 0);
  EXPECT_EQ(g_escapeTable[4095], 0);
  EXPECT_EQ(g_firstEscapeTable[4095], 0);
  // Points at distances 5, 7 and 12 (bits 4, 6, 11): worked out roll by roll.
  const int pattern = (1 << 4) | (1 << 6) | (1 << 11);
  EXPECT_EQ(g_escapeTable[pattern], 24);
  EXPECT_EQ(g_firstEscapeTable[pattern], 18);
  // A single point 6 away blocks 5-1, 4-2, 3-3 (landing there) and 6-6.
  EXPECT_EQ(g_escapeTable[1 << 5], 30);
}

TEST(Encoders, MoveTables) {
  int distances[kMoveWays];
  for (int i = 0; i < kMoveWays; ++i) distances[i] = MoveWays[i].distance;
  const int expectedStarts[][2] = {{0, 1},   {1, 2},   {3, 3},   {6, 4},   {10, 5},  {13, 6},
                                   {18, 7},  {21, 8},  {25, 9},  {28, 10}, {30, 11}, {31, 12},
                                   {34, 15}, {35, 16}, {36, 18}, {37, 20}, {38, 24}};
  for (auto [index, distance] : expectedStarts) {
    SCOPED_TRACE(index);
    EXPECT_EQ(distances[index], distance);
    if (index > 0) {
      EXPECT_LT(distances[index - 1], distance);
    }
  }
  // Distance 6: single 6, 1+5, 2+4, 3-3, 2-2-2.
  EXPECT_EQ(MoveWays[13].dice, 1);
  EXPECT_EQ(MoveWays[14].intermediate[0], 1);
  EXPECT_EQ(MoveWays[15].intermediate[0], 2);
  EXPECT_EQ(MoveWays[16].dice, 2);
  EXPECT_EQ(MoveWays[16].allIntermediates, 1);
  EXPECT_EQ(MoveWays[17].dice, 3);
  EXPECT_EQ(MoveWays[17].intermediate[1], 4);
  // Roll 2-1 (row 1): single 1, single 2, the sum 3; roll 6-6 is the last row.
  EXPECT_EQ(RollWays[1][0], 0);
  EXPECT_EQ(RollWays[1][1], 1);
  EXPECT_EQ(RollWays[1][2], 4);
  EXPECT_EQ(RollWays[1][3], -1);
  EXPECT_EQ(RollWays[20][0], 13);
  EXPECT_EQ(RollWays[20][3], 38);
  for (int d : {13, 14, 17, 19, 21, 22, 23}) EXPECT_EQ(DistanceWays[d - 1][0], -1);
  EXPECT_EQ(DistanceWays[5][4], 17);
}

}  // namespace
}  // namespace BG
