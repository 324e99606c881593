// Cube decisions and match equity of the computer opponent.
#pragma once

#include "engine/match_state.h"
#include "engine/position.h"

#include <cstdint>

namespace BG {

class Evaluator;

// A straight line of equity (-1..1) against the winning chance of the side concerned.
struct CubeSegment {
  float x0, y0, x1, y1;
};

// The three values are stored as winning chances, (equity + 1) / 2.
struct CubeDecision {
  uint8_t doubleFlag = 0;
  uint8_t takeFlag = 0;
  uint8_t tooGoodFlag = 0;
  float noDouble = 0.0f;
  float doubleTake = 0.0f;
  float doublePass = 0.0f;
};

constexpr int kMatchLength = 25;
// Chance that a side needing a points wins against one needing b, [a - 1][b - 1].
extern const float (&g_matchEquityTable)[kMatchLength][kMatchLength];

// queryFlag 0: double question (own away = second away of the state); 1: take question.
void EvaluateCubeDecision(Evaluator& evaluator, CubeDecision& decision, const Position& pos, int queryFlag,
                          const MatchState& state);
void CubefulEquities(CubeDecision& decision, const Position& pos, const Probabilities& probs, int ownAway,
                     int otherAway, int cube);
void DecideCube(CubeDecision& decision, const Probabilities& probs);
// flag non-zero: probabilities of the side the state speaks for; zero: of its opponent.
float MatchEquityFromProbabilities(const MatchState& state, const Probabilities& probs, int flag);

float ProbabilityToEquity(float p);
float EquityToProbability(float e);
float MatchEquity(int a, int b);
float PostCrawfordChance(int n);
// T may be null when the segment after a double is not wanted.
void CubePoints(CubeSegment& s, CubeSegment* t, int a, int b, int k, float g, float h);
void CrawfordCubePoints(CubeSegment& s, CubeSegment* t, int a, int b, float g, float h);
float CubeEfficiency(int a, int b, int k, float g, float h, const Position& pos);

}  // namespace BG
