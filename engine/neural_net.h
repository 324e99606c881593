// BG::NeuralNet: one feed-forward network of the computer opponent (one sigmoid hidden layer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace BG {

constexpr unsigned kHiddenUnits = 128;
constexpr unsigned kOutputs = 5;
constexpr float kHiddenScale = 0.1f;
constexpr float kOutputScale = 1.0f;

// 1 / (1 + e^x), with e^|x| taken from a 100-entry table (saturating at |x| >= 10).
float Sigmoid(float x);

class NeuralNet {
 public:
  // Copies the weights; hiddenWeights is inputs rows of `hidden` floats,
  // outputWeights is outputs rows of `hidden` floats.
  void Init(unsigned inputs, unsigned hidden, unsigned outputs, float hiddenScale, float outputScale,
            const float* hiddenWeights, const float* outputWeights, const float* hiddenBiases,
            const float* outputBiases);

  // inputs: GetInputCount floats; outputs receives GetOutputCount floats.
  void Evaluate(const float* inputs, float* outputs) const;
  // As Evaluate, also handing out the hidden activations (GetHiddenCount floats).
  void EvaluateWithHidden(const float* inputs, float* hidden, float* outputs) const;

  unsigned GetInputCount() const { return m_inputs; }
  unsigned GetHiddenCount() const { return m_hidden; }
  unsigned GetOutputCount() const { return m_outputs; }
  float GetHiddenScale() const { return m_hiddenScale; }
  float GetOutputScale() const { return m_outputScale; }

  // Weight access for the trainer and the weights file.
  std::vector<float>& HiddenWeights() { return m_hiddenWeights; }
  std::vector<float>& OutputWeights() { return m_outputWeights; }
  std::vector<float>& HiddenBiases() { return m_hiddenBiases; }
  std::vector<float>& OutputBiases() { return m_outputBiases; }
  const std::vector<float>& HiddenWeights() const { return m_hiddenWeights; }
  const std::vector<float>& OutputWeights() const { return m_outputWeights; }
  const std::vector<float>& HiddenBiases() const { return m_hiddenBiases; }
  const std::vector<float>& OutputBiases() const { return m_outputBiases; }

 private:
  unsigned m_inputs = 0;
  unsigned m_hidden = 0;
  unsigned m_outputs = 0;
  float m_hiddenScale = kHiddenScale;
  float m_outputScale = kOutputScale;
  std::vector<float> m_hiddenWeights;
  std::vector<float> m_outputWeights;
  std::vector<float> m_hiddenBiases;
  std::vector<float> m_outputBiases;
};

// Network indexes in the weights data: contact, crashed, race, bear-off.
enum NetIndex { kContactNet = 0, kCrashedNet = 1, kRaceNet = 2, kBearoffNet = 3 };
constexpr int kNetCount = 4;
extern const unsigned kNetInputs[kNetCount];

// The four global networks, built from the compiled-in weights during static
// initialisation; they live for the whole program.
NeuralNet& GetContactNet();
NeuralNet& GetCrashedNet();
NeuralNet& GetRaceNet();
NeuralNet& GetBearoffNet();
NeuralNet& GetNet(NetIndex index);
void InitContactNet();
void InitCrashedNet();
void InitRaceNet();
void InitBearoffNet();

// Weights data: a 60-byte header of little-endian uint32 ("BGNW" magic, format
// 1, net count 4, then inputs, hidden and outputs of each net in net order),
// followed by the float32 data of each net in net order: hidden weights,
// output weights, hidden biases, output biases. A file with a wrong magic, counts or
// size, or a non-finite weight, is refused and the nets are left unchanged.
bool LoadNetWeights(const void* data, size_t size, NeuralNet* const nets[kNetCount]);
bool LoadNetWeightsFile(const char* path, NeuralNet* const nets[kNetCount]);
// Loads into the global nets.
bool LoadGlobalNetWeightsFile(const char* path);
// Writes the nets (atomically: a new file, then rename). False on an I/O error.
bool SaveNetWeightsFile(const char* path, const NeuralNet* const nets[kNetCount]);
// Whether the compiled-in weights were accepted at start-up.
bool CompiledNetWeightsLoaded();
// Zero-weight nets of the right shape (evaluate to 0.5 everywhere).
void InitEmptyNet(NeuralNet& net, unsigned inputs);

}  // namespace BG
