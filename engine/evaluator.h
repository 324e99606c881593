// BG::Evaluator and its classes: cubeless probabilities of a position, with corrections.
#pragma once

#include "engine/encoders.h"
#include "engine/match_state.h"
#include "engine/position.h"

namespace BG {

class NeuralNet;

class Evaluator {
 public:
  virtual void Evaluate(const Position& pos, Probabilities& probs) = 0;
  virtual ~Evaluator() = default;
};

// A finished game: exact results.
class GameOverEvaluator : public Evaluator {
 public:
  void Evaluate(const Position& pos, Probabilities& probs) override;
};

// One network with its encoder; the network is not owned.
class NeuralNetEvaluator : public Evaluator {
 public:
  NeuralNetEvaluator(InputEncoder encoder, const NeuralNet* net) : m_encoder(encoder), m_net(net) {}
  void Evaluate(const Position& pos, Probabilities& probs) override;

 private:
  InputEncoder m_encoder;
  const NeuralNet* m_net;  // a global net (or a tool's own copy), outlives the evaluator
};

// Picks the class evaluator of each position and applies the corrections.
class CubelessEvaluator : public Evaluator {
 public:
  // Over the global networks.
  CubelessEvaluator();
  // Over a tool's own networks (trainer, benchmarks); they must outlive this.
  CubelessEvaluator(const NeuralNet* contact, const NeuralNet* crashed, const NeuralNet* race,
                    const NeuralNet* bearoff);
  ~CubelessEvaluator() override;
  CubelessEvaluator(const CubelessEvaluator&) = delete;
  CubelessEvaluator& operator=(const CubelessEvaluator&) = delete;

  void Evaluate(const Position& pos, Probabilities& probs) override;
  void EvaluateClass(PositionClass cls, const Position& pos, Probabilities& probs);
  void PostProcess(PositionClass cls, const Position& pos, Probabilities& probs);

 private:
  Evaluator* m_classEvaluators[kPositionClasses];  // owned
};

void AdjustGammonChances(const Position& pos, Probabilities& probs);
void AdjustRaceChances(const Position& pos, Probabilities& probs, Evaluator* bearoff);

// Cubeless money equity with the state's gammon weights (see the flag's meaning
// in evaluator.cpp); EquityFromProbabilities uses the match equity when a
// score is set.
float MoneyEquity(const MatchState& state, const Probabilities& probs, int flag);
float EquityFromProbabilities(const MatchState& state, const Probabilities& probs, int flag);

}  // namespace BG
