// BG::Random: the engine's one Mersenne Twister (MT19937) for dice and noise.
#pragma once

#include <cstdint>

namespace BG {

// The next 32-bit random number; the first call seeds the generator from the
// platform tick count. User-interface thread only (no lock).
uint32_t Random();

// Fills the state from the seed with the 69069 linear congruential rule.
void SeedRandom(uint32_t seed);

// The next MT19937 output; an unseeded generator seeds itself with 4357.
uint32_t NextRandom();

// Test and tool support: true once Random has seeded from the clock.
bool IsRandomSeededFromClock();

}  // namespace BG
