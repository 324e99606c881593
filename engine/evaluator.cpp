// BG::Evaluator and its classes: cubeless probabilities of a position, with corrections.
#include "engine/evaluator.h"

#include "engine/cube_decision.h"
#include "engine/neural_net.h"

#include <cstring>

namespace BG {

// Turns a position into five cubeless chances, seen from the side on roll (board[1]), and turns
// those chances into an equity. CubelessEvaluator classifies the position once, lets the evaluator
// of that class fill the chances, then corrects them in place, so the corrections must come
// second. A race also borrows the bear-off evaluator to settle its backgammon chance. In a
// finished game the side with no checkers has won. A loser with all 15 still in play loses a
// gammon, and a backgammon if one of them stands on indices 18 to 24.
void GameOverEvaluator::Evaluate(const Position& pos, Probabilities& probs) {
  float* p = probs.p;
  std::memset(p, 0, sizeof(probs.p));
  if (CheckersInPlay(pos.board[0]) == 0) {
    if (CheckersInPlay(pos.board[1]) == 15) {
      p[kLoseGammon] = 1.0f;
      for (int i = 18; i <= 24; ++i)
        if (pos.board[1][i]) p[kLoseBackgammon] = 1.0f;
    }
    return;
  }
  p[kWin] = 1.0f;
  if (CheckersInPlay(pos.board[0]) == 15) {
    p[kWinGammon] = 1.0f;
    for (int i = 18; i <= 24; ++i)
      if (pos.board[0][i]) p[kWinBackgammon] = 1.0f;
  }
}

void NeuralNetEvaluator::Evaluate(const Position& pos, Probabilities& probs) {
  // The input array lives on the stack: no allocation per evaluation.
  alignas(32) float inputs[kContactInputs];
  // The buffer is not cleared and has the contact size whatever the encoder is. An encoder used
  // here must therefore write each input its network reads, and no more than kContactInputs
  // floats.
  m_encoder(pos, inputs);
  m_net->Evaluate(inputs, probs.p);
}

CubelessEvaluator::CubelessEvaluator()
    : CubelessEvaluator(&GetContactNet(), &GetCrashedNet(), &GetRaceNet(), &GetBearoffNet()) {}

CubelessEvaluator::CubelessEvaluator(const NeuralNet* contact, const NeuralNet* crashed, const NeuralNet* race,
                                     const NeuralNet* bearoff) {
  // The array is indexed by PositionClass. A new class needs its own entry here, because
  // EvaluateClass looks it up without a check and the destructor deletes each slot.
  m_classEvaluators[Over] = new GameOverEvaluator();
  m_classEvaluators[Bearoff] = new NeuralNetEvaluator(EncodeBearoffInputs, bearoff);
  m_classEvaluators[Race] = new NeuralNetEvaluator(EncodeRaceInputs, race);
  m_classEvaluators[Crashed] = new NeuralNetEvaluator(EncodeCrashedInputs, crashed);
  m_classEvaluators[Contact] = new NeuralNetEvaluator(EncodeContactInputs, contact);
}

CubelessEvaluator::~CubelessEvaluator() {
  for (Evaluator* e : m_classEvaluators) delete e;
}

void CubelessEvaluator::Evaluate(const Position& pos, Probabilities& probs) {
  const PositionClass cls = ClassifyPosition(pos);
  EvaluateClass(cls, pos, probs);
  PostProcess(cls, pos, probs);
}

// Gives the raw chances without corrections; a caller that wants consistent values must follow it
// with PostProcess for the same class.
void CubelessEvaluator::EvaluateClass(PositionClass cls, const Position& pos, Probabilities& probs) {
  m_classEvaluators[cls]->Evaluate(pos, probs);
}

void CubelessEvaluator::PostProcess(PositionClass cls, const Position& pos, Probabilities& probs) {
  if (cls == Race)
    AdjustRaceChances(pos, probs, m_classEvaluators[Bearoff]);
  else
    AdjustGammonChances(pos, probs);
}

void AdjustGammonChances(const Position& pos, Probabilities& probs) {
  float* p = probs.p;
  const int c0 = CheckersInPlay(pos.board[0]);
  const int c1 = CheckersInPlay(pos.board[1]);
  const int r0 = RearmostIndex(pos.board[0]);
  const int r1 = RearmostIndex(pos.board[1]);
  // Each half counts from its own side, so index i of one is 23 - i of the other. Rearmost
  // checkers on 5 and 12 add up to 17 and have passed each other; 23 and 23 have not.
  const bool noContact = r0 + r1 < 24;
  // A side that has borne off a checker can no longer lose a gammon. Without contact, a rearmost
  // checker below 18 has left the winner's home for good, which rules out a backgammon.
  if (c0 < 15) {
    p[kWinGammon] = p[kWinBackgammon] = 0.0f;
  } else if (noContact && r0 < 18) {
    p[kWinBackgammon] = 0.0f;
  }
  if (c1 < 15) {
    p[kLoseGammon] = p[kLoseBackgammon] = 0.0f;
  } else if (noContact && r1 < 18) {
    p[kLoseBackgammon] = 0.0f;
  }
  // Gammons are capped before backgammons, since the second cap uses the first result. Win 0.3,
  // gammon 0.5 and backgammon 0.6 become 0.3, 0.3 and 0.3.
  if (p[kWinGammon] > p[kWin]) p[kWinGammon] = p[kWin];
  const float lose = static_cast<float>(1.0 - static_cast<double>(p[kWin]));
  if (p[kLoseGammon] > lose) p[kLoseGammon] = lose;
  if (p[kWinBackgammon] > p[kWinGammon]) p[kWinBackgammon] = p[kWinGammon];
  if (p[kLoseBackgammon] > p[kLoseGammon]) p[kLoseBackgammon] = p[kLoseGammon];
  for (int i = kWinGammon; i <= kLoseBackgammon; ++i)
    if (p[i] < 0.0001f) p[i] = 0.0f;
}

void AdjustRaceChances(const Position& pos, Probabilities& probs, Evaluator* bearoff) {
  bool full[2];
  bool backgammonable[2];
  for (int h = 0; h < 2; ++h) {
    int total = 0;
    bool back = false;
    for (int i = 0; i < 24; ++i) {
      total += pos.board[h][i];
      if (i >= 18 && pos.board[h][i]) back = true;
    }
    full[h] = total == 15;
    backgammonable[h] = full[h] && back;
  }
  if (backgammonable[0] || backgammonable[1]) {
    const int loser = backgammonable[0] ? 0 : 1;
    const int winner = 1 - loser;
    // b is 1 when the winner is on roll and so has a turn in hand.
    const int b = loser == 0 ? 1 : 0;
    int home = 0;
    for (int i = 0; i < 6; ++i) home += pos.board[winner][i];
    int escape = 0;
    for (int i = 18; i < 24; ++i) escape += (i - 17) * pos.board[loser][i];
    // Compares the winner's turns at four checkers each with the loser's at three pips each, both
    // rounded up. With 8 checkers at home and 1 pip to escape, 2 - 0 > 1 rules a backgammon out,
    // but 2 - 1 > 1 fails and the network decides.
    if ((home + 3) / 4 - b > (escape + 2) / 3) {
      probs.p[b == 1 ? kWinBackgammon : kLoseBackgammon] = 0.0f;
    } else {
      Position bear{};
      std::memcpy(bear.board[winner], pos.board[winner], sizeof(bear.board[winner]));
      // The loser's indices 18 to 23 become 0 to 5, so leaving the winner's home counts as bearing
      // off. Whoever finishes first in this made-up bear-off decides the backgammon.
      for (int k = 0; k < 6; ++k) bear.board[loser][k] = pos.board[loser][18 + k];
      Probabilities q;
      bearoff->Evaluate(bear, q);
      if (b == 1)
        probs.p[kWinBackgammon] = q.p[kWin];
      else
        probs.p[kLoseBackgammon] = static_cast<float>(1.0 - q.p[kWin]);
    }
  }
  AdjustGammonChances(pos, probs);
}

float MoneyEquity(const MatchState& s, const Probabilities& probs, int flag) {
  const float* p = probs.p;
  const float base = 2.0f * p[kWin] - 1.0f;
  // Loss weights are added, so a loss costs equity when its weight is negative. With flag 0 the
  // win and loss weights trade places and the sum is subtracted, which reads the state from the
  // other side.
  if (flag != 0)
    return base + (((p[kLoseBackgammon] * s.loseBackgammonWeight + p[kLoseGammon] * s.loseGammonWeight) +
                    p[kWinBackgammon] * s.winBackgammonWeight) +
                   p[kWinGammon] * s.winGammonWeight);
  return base - (((p[kWinBackgammon] * s.loseBackgammonWeight + p[kLoseBackgammon] * s.winBackgammonWeight) +
                  p[kWinGammon] * s.loseGammonWeight) +
                 p[kLoseGammon] * s.winGammonWeight);
}

float EquityFromProbabilities(const MatchState& s, const Probabilities& probs, int flag) {
  if (s.firstAway == 0 && s.secondAway == 0) return MoneyEquity(s, probs, flag);
  return MatchEquityFromProbabilities(s, probs, flag);
}

}  // namespace BG
