// BG::NoisyCubeless: the cubeless evaluator with Gaussian noise on the winning chance.
#include "engine/noisy_cubeless.h"

#include "engine/random.h"

#include <cmath>

namespace BG {

// Evaluates a position by class, shifts the winning chance by a Gaussian value when noise is on,
// clamps it to 0..1 and only then post-processes. Gaussian values come in pairs, the second
// waiting for the next call.
void NoisyCubeless::SetNoise(float deviation) {
  if (deviation == m_deviation) return;
  m_deviation = deviation;
  m_cached = 0;
}

float NoisyCubeless::Gaussian(float deviation) {
  if (m_cached) {
    m_cached = 0;
    return m_cachedValue * deviation;
  }
  float p, q, s;
  do {
    const float a = static_cast<float>(Random()) * 2.3283064365386963e-10f;  // 2^-32
    p = static_cast<float>(2.0 * a - 1.0);
    const float b = static_cast<float>(Random()) * 2.3283064365386963e-10f;
    q = static_cast<float>(2.0 * b - 1.0);
    // Redrawn unless inside the unit circle and off its centre, as log(s) / s needs s above 0.
    s = q * q + p * p;
  } while (!(s > 0.0f && s < 1.0f));
  const float f = static_cast<float>(std::sqrt(-2.0 * std::log(static_cast<double>(s)) / s));
  // Kept unscaled, because the call that takes it applies its own deviation.
  m_cachedValue = f * q;
  m_cached = 1;
  return f * p * deviation;
}

void NoisyCubeless::Evaluate(const Position& pos, Probabilities& probs) {
  const PositionClass cls = ClassifyPosition(pos);
  EvaluateClass(cls, pos, probs);
  if (m_deviation > 0.0f) {
    float win = probs.p[kWin] + Gaussian(m_deviation);
    if (win > 1.0f) win = 1.0f;
    if (win < 0.0f) win = 0.0f;
    probs.p[kWin] = win;
  }
  PostProcess(cls, pos, probs);
}

}  // namespace BG
