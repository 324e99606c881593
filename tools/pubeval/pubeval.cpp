// Pubeval: the public linear benchmark evaluator, as a move chooser for tools.
#include "tools/pubeval/pubeval.h"

#include <cstring>

namespace BG {
namespace {

#include "tools/pubeval/pubeval_weights.inc"

class PubevalSearch : public MoveGenerator {
 public:
  explicit PubevalSearch(bool race) : m_race(race) {}
  void OnMove(const Position& after, const GeneratorMove&) override {
    const float score = PubevalScore(after, m_race);
    if (!m_found || score > m_bestScore) {
      m_found = true;
      m_bestScore = score;
      m_best = after;
    }
  }
  bool m_race;
  bool m_found = false;
  float m_bestScore = 0.0f;
  Position m_best{};
};

}  // namespace

float PubevalScore(const Position& after, bool race) {
  const int32_t* us = after.board[1];
  const int32_t* them = after.board[0];
  if (CheckersInPlay(us) == 0) return 99999999.0f;
  float x[122] = {};
  // The weights' blocks of five run from our back point (24) down to our ace point (1): block
  // 24 - j holds point j. Numbered the other way the evaluator keeps its back checkers home and
  // loses a backgammon in a quarter of its games against itself.
  for (int j = 1; j <= 24; ++j) {
    const int n = us[j - 1] - them[24 - j];
    const int base = 5 * (24 - j);
    if (n == -1) x[base + 0] = 1.0f;
    if (n == 1) x[base + 1] = 1.0f;
    if (n >= 2) x[base + 2] = 1.0f;
    if (n == 3) x[base + 3] = 1.0f;
    if (n >= 4) x[base + 4] = (n - 3) / 2.0f;
  }
  x[120] = them[24] / 2.0f;
  x[121] = (15 - CheckersInPlay(us)) / 15.0f;
  const float* w = race ? kPubevalRace : kPubevalContact;
  float score = 0.0f;
  for (int i = 0; i < 122; ++i) score += w[i] * x[i];
  return score;
}

int PubevalMove(Position& pos, int die1, int die2) {
  PubevalSearch search(IsNoContact(pos));
  const int count = search.Generate(pos, die1, die2);
  if (count > 0) pos = search.m_best;
  SwapSides(pos);
  return count;
}

}  // namespace BG
