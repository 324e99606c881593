// BG::NetTrainer: supervised training of one network on positions with target probabilities.
#pragma once

#include "engine/encoders.h"
#include "engine/neural_net.h"
#include "engine/position.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace BG {

// A position (engine layout, counts fit in a byte) and its five target probabilities.
struct TrainingSample {
  int8_t board[2][25];
  float target[5];
};

TrainingSample MakeSample(const Position& pos, const Probabilities& target);
Position SamplePosition(const TrainingSample& s);

struct TrainerSettings {
  int epochs = 20;
  int batch = 512;
  int threads = 6;
  float rate = 0.002f;       // Adam step at the start
  float finalRate = 0.0001f;  // reached at the last epoch (geometric decay)
  float hiddenRateScale = 3.0f;  // hidden sums are scaled by 0.1: larger steps there
  bool squaredError = false;     // squared error instead of cross-entropy (weighs the middle more)
  uint64_t seed = 1;
};

// Mini-batch Adam on the cross-entropy (or squared error) of the five sigmoid outputs, the
// batch shared out over the threads. The forward pass is the engine's own
// (NeuralNet::EvaluateWithHidden), so the net is trained for exactly the
// sigmoid it is played with. After each epoch `report` gets the epoch and
// the mean training loss; returning false stops the training.
class NetTrainer {
 public:
  NetTrainer(NeuralNet& net, InputEncoder encoder, const TrainerSettings& settings);

  void Train(const std::vector<TrainingSample>& samples, const std::function<bool(int, double)>& report);

 private:
  NeuralNet& m_net;  // owned by the caller, trained in place
  InputEncoder m_encoder;
  TrainerSettings m_settings;
};

// Mean absolute error of the net's win output over the samples (threads share the work).
double MeanAbsoluteWinError(const NeuralNet& net, InputEncoder encoder, const std::vector<TrainingSample>& samples,
                            int threads, double* maxError = nullptr);

}  // namespace BG
