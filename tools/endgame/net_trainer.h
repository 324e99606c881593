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

enum class TrainerLoss { kCrossEntropy, kSquared, kAbsolute };

// The slope of the engine's Sigmoid at x over the slope of the smooth
// logistic at the same output: 10 / (10 + fraction of 10|x|) inside the table,
// 0 where it saturates (|x| >= 10). The engine's e^|x| is linear between
// table steps of 0.1, so its derivative is the step's table value, not e^|x|.
float TableSigmoidSlopeRatio(float x);

struct TrainerSettings {
  int epochs = 20;
  int batch = 512;
  int threads = 6;
  float rate = 0.002f;       // Adam step at the start
  float finalRate = 0.0001f;  // reached at the last epoch (geometric decay)
  float hiddenRateScale = 3.0f;  // hidden sums are scaled by 0.1: larger steps there
  TrainerLoss loss = TrainerLoss::kCrossEntropy;  // squared error weighs the middle more; absolute error is the MAE
  bool tableGradient = true;  // the exact slope of the engine's table sigmoid (false: the smooth logistic's)
  float winWeight = 1.0f;     // the win output's share of the loss against each of the other four
  int cycles = 1;             // warm restarts: the rate schedule runs this many times over the epochs
  uint64_t seed = 1;
};

// Mini-batch Adam on the cross-entropy (or squared error) of the five sigmoid outputs, the
// batch shared out over the threads. The forward pass is the engine's own
// (NeuralNet::EvaluateWithHidden), so the net is trained for exactly the
// sigmoid it is played with. After each epoch `report` gets the epoch and
// the mean training loss; returning false stops the training. `weights`, when
// given, holds one loss weight per sample; the report may change them between epochs.
class NetTrainer {
 public:
  NetTrainer(NeuralNet& net, InputEncoder encoder, const TrainerSettings& settings);

  void Train(const std::vector<TrainingSample>& samples, const std::function<bool(int, double)>& report,
             const std::vector<float>* weights = nullptr);

 private:
  NeuralNet& m_net;  // owned by the caller, trained in place
  InputEncoder m_encoder;
  TrainerSettings m_settings;
};

// Mean absolute error of the net's win output over the samples (threads share the work).
double MeanAbsoluteWinError(const NeuralNet& net, InputEncoder encoder, const std::vector<TrainingSample>& samples,
                            int threads, double* maxError = nullptr);
// The signed error (net minus target) of the win output of every sample.
std::vector<float> WinErrors(const NeuralNet& net, InputEncoder encoder, const std::vector<TrainingSample>& samples,
                             int threads);

}  // namespace BG
