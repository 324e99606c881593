// BG::Random: the engine's one Mersenne Twister (MT19937) for dice and noise.
#include "engine/random.h"

#include "platform/clock.h"

namespace BG {
namespace {

// Hands out 32-bit numbers from one shared block of 624 words, without a lock. SeedRandom fills
// the block, Regenerate renews it in place and NextRandom tempers one word per call. s_position
// ties them together: 624 means used up, 625 never seeded. The first Random call reseeds from the
// clock even after SeedRandom, so a repeatable sequence needs its seed set after that call.
constexpr int kStateWords = 624;
constexpr int kMiddle = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

uint32_t s_state[kStateWords];
int s_position = kStateWords + 1;  // one past the vector: never seeded
bool s_seededFromClock = false;

void Regenerate() {
  static const uint32_t kMag[2] = {0u, kMatrix};
  int k = 0;
  for (; k < kStateWords - kMiddle; ++k) {
    uint32_t y = (s_state[k] & kUpperMask) | (s_state[k + 1] & kLowerMask);
    s_state[k] = s_state[k + kMiddle] ^ (y >> 1) ^ kMag[y & 1u];
  }
  // From k = 227 on, the source word k - 227 has already been renewed in this pass, so the words
  // must be processed in ascending order.
  for (; k < kStateWords - 1; ++k) {
    uint32_t y = (s_state[k] & kUpperMask) | (s_state[k + 1] & kLowerMask);
    s_state[k] = s_state[k + (kMiddle - kStateWords)] ^ (y >> 1) ^ kMag[y & 1u];
  }
  uint32_t y = (s_state[kStateWords - 1] & kUpperMask) | (s_state[0] & kLowerMask);
  s_state[kStateWords - 1] = s_state[kMiddle - 1] ^ (y >> 1) ^ kMag[y & 1u];
  s_position = 0;
}

}  // namespace

void SeedRandom(uint32_t seed) {
  uint32_t x = seed;
  for (int i = 0; i < kStateWords; ++i) {
    // Each word joins the high halves of two successive x values: seed 1 gives 0, then 69070 >> 16
    // = 1, so word 0 is 1.
    uint32_t word = x & 0xFFFF0000u;
    x = 69069u * x + 1u;
    word |= (x & 0xFFFF0000u) >> 16;
    x = 69069u * x + 1u;
    s_state[i] = word;
  }
  s_position = kStateWords;
}

uint32_t NextRandom() {
  if (s_position >= kStateWords) {
    if (s_position == kStateWords + 1) SeedRandom(4357u);
    Regenerate();
  }
  uint32_t y = s_state[s_position++];
  // Tempering alters only the returned copy; the stored word feeds the next Regenerate unchanged.
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

uint32_t Random() {
  if (!s_seededFromClock) {
    SeedRandom(static_cast<uint32_t>(GetTickCount()));
    s_seededFromClock = true;
  }
  return NextRandom();
}

bool IsRandomSeededFromClock() { return s_seededFromClock; }

}  // namespace BG
