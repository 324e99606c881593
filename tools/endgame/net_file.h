// One network on its own in a file, and the replacement of nets in a weights file.
#pragma once

#include "engine/neural_net.h"

#include <string>

namespace BG {

// File of one net: little-endian uint32 "BGN1" magic, inputs, hidden and
// outputs, then float32 hidden weights, output weights, hidden biases and
// output biases. Load refuses a file of another input count (expectedInputs),
// a wrong size or a non-finite weight, leaving the net unchanged.
bool SaveSingleNet(const std::string& path, const NeuralNet& net);
bool LoadSingleNet(const std::string& path, unsigned expectedInputs, NeuralNet& net);

// Writes `out`: the four nets of weights file `base` with the race and/or
// bear-off nets replaced by the given single-net files (empty path = keep).
// Returns an error text, empty on success.
std::string CombineWeights(const std::string& base, const std::string& raceNet, const std::string& bearoffNet,
                           const std::string& out);

// A net of the right shape with small random weights.
void RandomNet(NeuralNet& net, unsigned inputs, uint64_t seed);

}  // namespace BG
