// BG::NeuralNet: one feed-forward network of the computer opponent (one sigmoid hidden layer).
#include "engine/neural_net.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// The compiled-in weights (net_weights_data.cpp); empty when none were built.
extern "C" const unsigned char bg_net_weights_begin[];
extern "C" const unsigned char bg_net_weights_end[];

namespace BG {
namespace {

constexpr uint32_t kMagic = 0x574E4742u;  // "BGNW" little-endian
constexpr uint32_t kFormat = 1;
constexpr size_t kHeaderWords = 3 + 3 * kNetCount;

struct SigmoidTable {
  float t[100];
  SigmoidTable() {
    for (int i = 0; i < 100; ++i) t[i] = static_cast<float>(std::exp(i / 10.0) / 10.0);
  }
};
const SigmoidTable s_sigmoid;

NeuralNet s_nets[kNetCount];
bool s_compiledLoaded = false;

size_t NetFloats(unsigned inputs) {
  return static_cast<size_t>(inputs) * kHiddenUnits + kOutputs * kHiddenUnits + kHiddenUnits + kOutputs;
}

struct NetStartup {
  NetStartup() {
    InitContactNet();
    InitCrashedNet();
    InitRaceNet();
    InitBearoffNet();
    NeuralNet* nets[kNetCount] = {&s_nets[0], &s_nets[1], &s_nets[2], &s_nets[3]};
    s_compiledLoaded = LoadNetWeights(bg_net_weights_begin,
                                      static_cast<size_t>(bg_net_weights_end - bg_net_weights_begin), nets);
  }
};
const NetStartup s_startup;

inline float HiddenActivation(float sum, float scale) { return Sigmoid(-(sum * scale)); }

}  // namespace

const unsigned kNetInputs[kNetCount] = {250, 250, 218, 102};

float Sigmoid(float x) {
  const float a = std::fabs(x);
  const float t = 10.0f * a;
  float e;
  if (t < 100.0f) {
    const int i = static_cast<int>(t);
    e = (static_cast<float>(10 - i) + t) * s_sigmoid.t[i];
  } else {
    e = 19930.37109375f;
  }
  const double ed = e;
  return static_cast<float>(x < 0.0f ? ed / (1.0 + ed) : 1.0 / (1.0 + ed));
}

void NeuralNet::Init(unsigned inputs, unsigned hidden, unsigned outputs, float hiddenScale, float outputScale,
                     const float* hiddenWeights, const float* outputWeights, const float* hiddenBiases,
                     const float* outputBiases) {
  m_inputs = inputs;
  m_hidden = hidden;
  m_outputs = outputs;
  m_hiddenScale = hiddenScale;
  m_outputScale = outputScale;
  m_hiddenWeights.assign(hiddenWeights, hiddenWeights + static_cast<size_t>(inputs) * hidden);
  m_outputWeights.assign(outputWeights, outputWeights + static_cast<size_t>(outputs) * hidden);
  m_hiddenBiases.assign(hiddenBiases, hiddenBiases + hidden);
  m_outputBiases.assign(outputBiases, outputBiases + outputs);
}

void NeuralNet::Evaluate(const float* inputs, float* outputs) const {
  alignas(32) float hidden[kHiddenUnits];
  EvaluateWithHidden(inputs, hidden, outputs);
}

void NeuralNet::EvaluateWithHidden(const float* inputs, float* hidden, float* outputs) const {
  if (m_hidden != kHiddenUnits) {
    // Only 128-unit nets are ever built; anything else evaluates to nothing.
    for (unsigned k = 0; k < m_outputs; ++k) outputs[k] = 0.5f;
    return;
  }
  alignas(32) float sums[kHiddenUnits];
  std::memcpy(sums, m_hiddenBiases.data(), sizeof(sums));
  const float* row = m_hiddenWeights.data();
  for (unsigned i = 0; i < m_inputs; ++i, row += kHiddenUnits) {
    const float x = inputs[i];
    if (x == 0.0f) continue;
    if (x == 1.0f) {
      for (unsigned j = 0; j < kHiddenUnits; ++j) sums[j] += row[j];
    } else {
      for (unsigned j = 0; j < kHiddenUnits; ++j) sums[j] += row[j] * x;
    }
  }
  for (unsigned j = 0; j < kHiddenUnits; ++j) hidden[j] = HiddenActivation(sums[j], m_hiddenScale);
  const float* out = m_outputWeights.data();
  for (unsigned k = 0; k < m_outputs; ++k, out += kHiddenUnits) {
    float acc = m_outputBiases[k];
    for (unsigned j = 0; j < kHiddenUnits; ++j) acc += out[j] * hidden[j];
    outputs[k] = Sigmoid(-(m_outputScale * acc));
  }
}

void InitEmptyNet(NeuralNet& net, unsigned inputs) {
  std::vector<float> zeros(NetFloats(inputs), 0.0f);
  const float* p = zeros.data();
  net.Init(inputs, kHiddenUnits, kOutputs, kHiddenScale, kOutputScale, p, p, p, p);
}

NeuralNet& GetNet(NetIndex index) { return s_nets[index]; }
NeuralNet& GetContactNet() { return s_nets[kContactNet]; }
NeuralNet& GetCrashedNet() { return s_nets[kCrashedNet]; }
NeuralNet& GetRaceNet() { return s_nets[kRaceNet]; }
NeuralNet& GetBearoffNet() { return s_nets[kBearoffNet]; }
void InitContactNet() { InitEmptyNet(s_nets[kContactNet], kNetInputs[kContactNet]); }
void InitCrashedNet() { InitEmptyNet(s_nets[kCrashedNet], kNetInputs[kCrashedNet]); }
void InitRaceNet() { InitEmptyNet(s_nets[kRaceNet], kNetInputs[kRaceNet]); }
void InitBearoffNet() { InitEmptyNet(s_nets[kBearoffNet], kNetInputs[kBearoffNet]); }

bool CompiledNetWeightsLoaded() { return s_compiledLoaded; }

bool LoadNetWeights(const void* data, size_t size, NeuralNet* const nets[kNetCount]) {
  if (data == nullptr || size < kHeaderWords * 4) return false;
  uint32_t header[kHeaderWords];
  std::memcpy(header, data, sizeof(header));
  if (header[0] != kMagic || header[1] != kFormat || header[2] != kNetCount) return false;
  size_t total = 0;
  for (int n = 0; n < kNetCount; ++n) {
    if (header[3 + 3 * n] != kNetInputs[n] || header[4 + 3 * n] != kHiddenUnits || header[5 + 3 * n] != kOutputs)
      return false;
    total += NetFloats(kNetInputs[n]);
  }
  if (size != sizeof(header) + total * sizeof(float)) return false;
  std::vector<float> values(total);
  std::memcpy(values.data(), static_cast<const unsigned char*>(data) + sizeof(header), total * sizeof(float));
  for (float v : values)
    if (!std::isfinite(v)) return false;
  const float* p = values.data();
  for (int n = 0; n < kNetCount; ++n) {
    const unsigned inputs = kNetInputs[n];
    const float* hw = p;
    const float* ow = hw + static_cast<size_t>(inputs) * kHiddenUnits;
    const float* hb = ow + kOutputs * kHiddenUnits;
    const float* ob = hb + kHiddenUnits;
    nets[n]->Init(inputs, kHiddenUnits, kOutputs, kHiddenScale, kOutputScale, hw, ow, hb, ob);
    p = ob + kOutputs;
  }
  return true;
}

bool LoadNetWeightsFile(const char* path, NeuralNet* const nets[kNetCount]) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  std::vector<unsigned char> bytes;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  const bool readOk = !std::ferror(f);
  std::fclose(f);
  return readOk && LoadNetWeights(bytes.data(), bytes.size(), nets);
}

bool LoadGlobalNetWeightsFile(const char* path) {
  NeuralNet* nets[kNetCount] = {&s_nets[0], &s_nets[1], &s_nets[2], &s_nets[3]};
  return LoadNetWeightsFile(path, nets);
}

bool SaveNetWeightsFile(const char* path, const NeuralNet* const nets[kNetCount]) {
  uint32_t header[kHeaderWords] = {kMagic, kFormat, kNetCount};
  for (int n = 0; n < kNetCount; ++n) {
    header[3 + 3 * n] = nets[n]->GetInputCount();
    header[4 + 3 * n] = nets[n]->GetHiddenCount();
    header[5 + 3 * n] = nets[n]->GetOutputCount();
  }
  const std::string tmp = std::string(path) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(header, sizeof(header), 1, f) == 1;
  for (int n = 0; n < kNetCount && ok; ++n) {
    for (const std::vector<float>* v : {&nets[n]->HiddenWeights(), &nets[n]->OutputWeights(),
                                        &nets[n]->HiddenBiases(), &nets[n]->OutputBiases()})
      ok = ok && std::fwrite(v->data(), sizeof(float), v->size(), f) == v->size();
  }
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), path) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace BG
