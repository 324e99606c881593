// BG::NoisyCubeless: the cubeless evaluator with Gaussian noise on the winning chance.
#pragma once

#include "engine/evaluator.h"

namespace BG {

class NoisyCubeless : public CubelessEvaluator {
 public:
  using CubelessEvaluator::CubelessEvaluator;

  void Evaluate(const Position& pos, Probabilities& probs) override;

  // A new deviation drops a waiting Gaussian value; the same one keeps it.
  void SetNoise(float deviation);
  float GetNoise() const { return m_deviation; }
  // Normal value of mean 0 and this deviation (Marsaglia's polar method over BG::Random).
  float Gaussian(float deviation);
  bool HasCachedGaussian() const { return m_cached != 0; }

 private:
  float m_deviation = 0.0f;
  uint8_t m_cached = 0;
  float m_cachedValue = 0.0f;
};

}  // namespace BG
