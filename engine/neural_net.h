// BG::NeuralNet: one feed-forward network of the computer opponent (one sigmoid hidden layer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace BG {

// Allocates on 64-byte boundaries, so that each 512-byte row of a net's weights fills whole cache
// lines and no vector load of it straddles two.
template <class T>
struct CacheLineAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{64};
  CacheLineAllocator() = default;
  template <class U>
  CacheLineAllocator(const CacheLineAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
  void deallocate(T* p, size_t) { ::operator delete(p, kAlignment); }
  template <class U>
  bool operator==(const CacheLineAllocator<U>&) const { return true; }
};
using NetWeights = std::vector<float, CacheLineAllocator<float>>;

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
  NetWeights& HiddenWeights() { return m_hiddenWeights; }
  NetWeights& OutputWeights() { return m_outputWeights; }
  NetWeights& HiddenBiases() { return m_hiddenBiases; }
  NetWeights& OutputBiases() { return m_outputBiases; }
  const NetWeights& HiddenWeights() const { return m_hiddenWeights; }
  const NetWeights& OutputWeights() const { return m_outputWeights; }
  const NetWeights& HiddenBiases() const { return m_hiddenBiases; }
  const NetWeights& OutputBiases() const { return m_outputBiases; }

 private:
  unsigned m_inputs = 0;
  unsigned m_hidden = 0;
  unsigned m_outputs = 0;
  float m_hiddenScale = kHiddenScale;
  float m_outputScale = kOutputScale;
  NetWeights m_hiddenWeights;
  NetWeights m_outputWeights;
  NetWeights m_hiddenBiases;
  NetWeights m_outputBiases;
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
