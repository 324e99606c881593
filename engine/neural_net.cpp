// BG::NeuralNet: one feed-forward network of the computer opponent (one sigmoid hidden layer).
#include "engine/neural_net.h"

#include <cmath>
#include <cstdio>
#if defined(__AVX2__)
#include <immintrin.h>
#endif
#include <cstring>
#include <string>

// The compiled-in weights (net_weights_data.cpp); empty when none were built.
extern "C" const unsigned char bg_net_weights_begin[];
extern "C" const unsigned char bg_net_weights_end[];

namespace BG {
namespace {

constexpr uint32_t kMagic = 0x574E4742u;  // "BGNW" little-endian
constexpr uint32_t kFormat = 1;
// Magic, format and net count, then the input, hidden and output counts of each net: 3 + 3 x 4 =
// 15 words, or 60 bytes.
constexpr size_t kHeaderWords = 3 + 3 * kNetCount;

// Entry i is e^(i/10) / 10. Dividing by 10 here lets Sigmoid interpolate with one multiplication:
// (10 + fraction) x t[i] equals e^(i/10) x (1 + fraction/10).
struct SigmoidTable {
  float t[100];
  SigmoidTable() {
    for (int i = 0; i < 100; ++i) t[i] = static_cast<float>(std::exp(i / 10.0) / 10.0);
  }
};
const SigmoidTable s_sigmoid;

#if defined(__AVX2__)
// For each 8-bit mask, the positions of its set bits in order, then zeros: packs the
// non-zero inputs of a block of eight to the front.
struct PackTable {
  // For example, mask 38 (bits 1, 2 and 5) gives 1, 2, 5, 0, 0, 0, 0, 0.
  uint8_t lanes[256][8] = {};
  constexpr PackTable() {
    for (int m = 0; m < 256; ++m) {
      int n = 0;
      for (int b = 0; b < 8; ++b)
        if (m & (1 << b)) lanes[m][n++] = static_cast<uint8_t>(b);
    }
  }
};
constexpr PackTable s_pack;
#endif

// Has to stay above s_startup: these objects are constructed in the order of their definitions,
// and the startup object writes to the nets.
NeuralNet s_nets[kNetCount];
bool s_compiledLoaded = false;

// For 250 inputs and 128 hidden units: 32000 + 640 + 128 + 5 = 32773 floats.
size_t NetFloats(unsigned inputs) {
  return static_cast<size_t>(inputs) * kHiddenUnits + kOutputs * kHiddenUnits + kHiddenUnits + kOutputs;
}

// Gives each net its shape with zero weights first, so a failed load of the compiled-in data still
// leaves nets that can be evaluated; they then answer 0.5 for every output.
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

#if !defined(__AVX2__)
inline float HiddenActivation(float sum, float scale) { return Sigmoid(-(sum * scale)); }
#endif

#if defined(__AVX2__)
// Sigmoid(-(sums[j] x scale)) for eight values, with the same arithmetic as Sigmoid.
inline __m256 Sigmoid8(__m256 sums, float scale) {
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const __m256 x = _mm256_xor_ps(_mm256_mul_ps(sums, _mm256_set1_ps(scale)), sign);
  const __m256 t = _mm256_mul_ps(_mm256_set1_ps(10.0f), _mm256_andnot_ps(sign, x));
  // The cap of 99.5 keeps the index at 99 or below, even for a NaN, because min then returns its
  // second operand. Lanes at 100 or more take e from the constant below instead.
  const __m256i i = _mm256_cvttps_epi32(_mm256_min_ps(t, _mm256_set1_ps(99.5f)));
  // Eight plain loads: cheaper than a gather on the processors we run on.
  alignas(32) int index[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(index), i);
  const float* st = s_sigmoid.t;
  const __m256 table = _mm256_setr_ps(st[index[0]], st[index[1]], st[index[2]], st[index[3]], st[index[4]],
                                      st[index[5]], st[index[6]], st[index[7]]);
  const __m256 e0 =
      _mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_set1_epi32(10), i)), t), table);
  const __m256 inTable = _mm256_cmp_ps(t, _mm256_set1_ps(100.0f), _CMP_LT_OQ);
  const __m256 e = _mm256_blendv_ps(_mm256_set1_ps(19930.37109375f), e0, inTable);
  // e / (1 + e) for negative x, else 1 / (1 + e), in double precision.
  const __m256 num = _mm256_blendv_ps(_mm256_set1_ps(1.0f), e, _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_LT_OQ));
  const __m256d one = _mm256_set1_pd(1.0);
  const __m128 low = _mm256_cvtpd_ps(_mm256_div_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(num)),
                                                   _mm256_add_pd(one, _mm256_cvtps_pd(_mm256_castps256_ps128(e)))));
  const __m128 high = _mm256_cvtpd_ps(_mm256_div_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(num, 1)),
                                                    _mm256_add_pd(one, _mm256_cvtps_pd(_mm256_extractf128_ps(e, 1)))));
  return _mm256_set_m128(high, low);
}
#endif

// hidden[j] = Sigmoid(-(sums[j] x scale)) for all 128 units, eight at a time where the
// processor allows.
void HiddenLayer(const float* sums, float scale, float* hidden) {
#if defined(__AVX2__)
  // Steps of eight rely on kHiddenUnits being a multiple of 8. The unaligned load and store put no
  // alignment demand on the caller's buffers.
  for (unsigned j = 0; j < kHiddenUnits; j += 8)
    _mm256_storeu_ps(hidden + j, Sigmoid8(_mm256_loadu_ps(sums + j), scale));
#else
  for (unsigned j = 0; j < kHiddenUnits; ++j) hidden[j] = HiddenActivation(sums[j], scale);
#endif
}

// acc[k] = output bias k + the sum over the hidden units of weight[k][j] x hidden[j]. Each output
// sums its 128 terms in eight interleaved partial sums (units j, j + 8, ...), which are then
// added in a fixed order: the same result on every run, and no waiting on one long chain of
// additions. The five outputs go side by side where the processor allows.
void OutputSums(const float* weights, const float* biases, const float* hidden, unsigned outputs, float* acc) {
  auto finish = [&](unsigned k, const float* part) {
    acc[k] = biases[k] + (((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7])));
  };
#if defined(__AVX2__)
  // Lane l of p[k] holds the partial sum of units l, l + 8 and so on, which is what part[l]
  // gathers in the plain loop below, so finish can serve both.
  if (outputs == kOutputs) {
    __m256 p[kOutputs];
    for (unsigned k = 0; k < kOutputs; ++k) p[k] = _mm256_setzero_ps();
    for (unsigned j = 0; j < kHiddenUnits; j += 8) {
      const __m256 h = _mm256_loadu_ps(hidden + j);
      for (unsigned k = 0; k < kOutputs; ++k)
        p[k] = _mm256_add_ps(p[k], _mm256_mul_ps(_mm256_loadu_ps(weights + k * kHiddenUnits + j), h));
    }
    for (unsigned k = 0; k < kOutputs; ++k) {
      alignas(32) float part[8];
      _mm256_store_ps(part, p[k]);
      finish(k, part);
    }
    return;
  }
#endif
  for (unsigned k = 0; k < outputs; ++k) {
    const float* w = weights + k * kHiddenUnits;
    float part[8] = {};
    for (unsigned j = 0; j < kHiddenUnits; j += 8)
      for (unsigned l = 0; l < 8; ++l) part[l] += w[j + l] * hidden[j + l];
    finish(k, part);
  }
}

}  // namespace

// One entry per net. LoadNetWeights compares these with the header, so changing a count makes
// existing weight data fail to load.
const unsigned kNetInputs[kNetCount] = {250, 250, 218, 102};

// Approximates 1 / (1 + e^x), which falls as x rises; callers negate their sums to get a rising
// curve. For x = -0.25, t is 2.5 and i is 2, so e = (8 + 2.5) x 0.12214 = 1.2825 against a true
// 1.2840, and the result is 1.2825 / 2.2825 = 0.5619.
float Sigmoid(float x) {
  const float a = std::fabs(x);
  const float t = 10.0f * a;
  float e;
  // Below 100 the index stays within the table's 100 entries. From there on, and for a NaN, e is a
  // constant, so results level off near 0.00005 and 0.99995.
  if (t < 100.0f) {
    const int i = static_cast<int>(t);
    e = (static_cast<float>(10 - i) + t) * s_sigmoid.t[i];
  } else {
    e = 19930.37109375f;
  }
  const double ed = e;
  return static_cast<float>(x < 0.0f ? ed / (1.0 + ed) : 1.0 / (1.0 + ed));
}

// Copies all four arrays, so the caller may free them afterwards. Hidden weights are laid out as
// one row of hidden floats per input, output weights as one such row per output; the loops in
// EvaluateWithHidden rely on this.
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

// Adds the weighted row of each non-zero input to the hidden biases, turns the sums into
// activations, then goes from hidden to output in the same manner. hidden needs room for 128
// floats; the early exit below leaves it unwritten.
void NeuralNet::EvaluateWithHidden(const float* inputs, float* hidden, float* outputs) const {
  if (m_hidden != kHiddenUnits) {
    // Only 128-unit nets are ever built; anything else evaluates to nothing.
    for (unsigned k = 0; k < m_outputs; ++k) outputs[k] = 0.5f;
    return;
  }
  alignas(32) float sums[kHiddenUnits];
  const float* weights = m_hiddenWeights.data();
#if defined(__AVX2__)
  // The non-zero inputs first (packed eight at a time, in input order), then each half of the
  // 128 sums is kept in eight registers while the rows are added in input order.
  alignas(32) unsigned active[1024 + 8];
  // The 8 spare entries are needed because each packed store writes eight lanes although count
  // grows only by the number of non-zero ones.
  alignas(32) float values[1024 + 8];
  unsigned count = 0;
  unsigned i = 0;
  const __m256 zero = _mm256_setzero_ps();
  const unsigned limit = m_inputs < 1024 ? m_inputs : 1024;
  for (; i + 8 <= limit; i += 8) {
    const __m256 x = _mm256_loadu_ps(inputs + i);
    const unsigned mask = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(x, zero, _CMP_NEQ_UQ)));
    const __m256i order =
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s_pack.lanes[mask])));
    const __m256i index = _mm256_add_epi32(order, _mm256_set1_epi32(static_cast<int>(i)));
    // The non-zero lanes move to the front; the rest is filler that a later store overwrites or
    // count excludes.
    _mm256_storeu_ps(values + count, _mm256_permutevar8x32_ps(x, order));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(active + count), index);
    count += static_cast<unsigned>(__builtin_popcount(mask));
  }
  // Takes the inputs left after the blocks of eight: 250 is 31 x 8 + 2, so two remain.
  for (; i < limit; ++i) {
    if (inputs[i] == 0.0f) continue;
    active[count] = i;
    values[count++] = inputs[i];
  }
  for (unsigned half = 0; half < kHiddenUnits; half += 64) {
    const float* bias = m_hiddenBiases.data() + half;
    __m256 s0 = _mm256_loadu_ps(bias), s1 = _mm256_loadu_ps(bias + 8), s2 = _mm256_loadu_ps(bias + 16),
           s3 = _mm256_loadu_ps(bias + 24), s4 = _mm256_loadu_ps(bias + 32), s5 = _mm256_loadu_ps(bias + 40),
           s6 = _mm256_loadu_ps(bias + 48), s7 = _mm256_loadu_ps(bias + 56);
    for (unsigned n = 0; n < count; ++n) {
      const float* row = weights + static_cast<size_t>(active[n]) * kHiddenUnits + half;
      // One path for every value: x * 1.0 is exact, so a 1.0 input adds the row
      // unchanged, and there is no branch to mispredict.
      const __m256 x = _mm256_set1_ps(values[n]);
      s0 = _mm256_add_ps(s0, _mm256_mul_ps(_mm256_loadu_ps(row), x));
      s1 = _mm256_add_ps(s1, _mm256_mul_ps(_mm256_loadu_ps(row + 8), x));
      s2 = _mm256_add_ps(s2, _mm256_mul_ps(_mm256_loadu_ps(row + 16), x));
      s3 = _mm256_add_ps(s3, _mm256_mul_ps(_mm256_loadu_ps(row + 24), x));
      s4 = _mm256_add_ps(s4, _mm256_mul_ps(_mm256_loadu_ps(row + 32), x));
      s5 = _mm256_add_ps(s5, _mm256_mul_ps(_mm256_loadu_ps(row + 40), x));
      s6 = _mm256_add_ps(s6, _mm256_mul_ps(_mm256_loadu_ps(row + 48), x));
      s7 = _mm256_add_ps(s7, _mm256_mul_ps(_mm256_loadu_ps(row + 56), x));
    }
    _mm256_store_ps(sums + half, s0);
    _mm256_store_ps(sums + half + 8, s1);
    _mm256_store_ps(sums + half + 16, s2);
    _mm256_store_ps(sums + half + 24, s3);
    _mm256_store_ps(sums + half + 32, s4);
    _mm256_store_ps(sums + half + 40, s5);
    _mm256_store_ps(sums + half + 48, s6);
    _mm256_store_ps(sums + half + 56, s7);
  }
#else
  std::memcpy(sums, m_hiddenBiases.data(), sizeof(sums));
  const float* row = weights;
  // row advances in the loop header so that skipping a zero input still moves on to the next row.
  for (unsigned i = 0; i < m_inputs; ++i, row += kHiddenUnits) {
    const float x = inputs[i];
    if (x == 0.0f) continue;
    // A 1.0 input adds its row without the multiplication; the sum is the same.
    if (x == 1.0f) {
      for (unsigned j = 0; j < kHiddenUnits; ++j) sums[j] += row[j];
    } else {
      for (unsigned j = 0; j < kHiddenUnits; ++j) sums[j] += row[j] * x;
    }
  }
#endif
  HiddenLayer(sums, m_hiddenScale, hidden);
  float acc[kOutputs];
  // The cap keeps OutputSums within the five slots of acc.
  const unsigned outputs5 = m_outputs < kOutputs ? m_outputs : kOutputs;
  OutputSums(m_outputWeights.data(), m_outputBiases.data(), hidden, outputs5, acc);
#if defined(__AVX2__)
  if (outputs5 == kOutputs) {
    alignas(32) float result[8];
    const __m256 sums = _mm256_setr_ps(acc[0], acc[1], acc[2], acc[3], acc[4], 0.0f, 0.0f, 0.0f);
    _mm256_store_ps(result, Sigmoid8(sums, m_outputScale));
    for (unsigned k = 0; k < kOutputs; ++k) outputs[k] = result[k];
    return;
  }
#endif
  for (unsigned k = 0; k < outputs5; ++k) outputs[k] = Sigmoid(-(m_outputScale * acc[k]));
}

// One zero buffer serves all four arrays: Init only reads them, and the hidden weights, the
// largest, take fewer floats than NetFloats allots.
void InitEmptyNet(NeuralNet& net, unsigned inputs) {
  std::vector<float> zeros(NetFloats(inputs), 0.0f);
  const float* p = zeros.data();
  net.Init(inputs, kHiddenUnits, kOutputs, kHiddenScale, kOutputScale, p, p, p, p);
}

// Returns the shared net itself, so a later load or Init changes what holders of the reference
// evaluate.
NeuralNet& GetNet(NetIndex index) { return s_nets[index]; }
NeuralNet& GetContactNet() { return s_nets[kContactNet]; }
NeuralNet& GetCrashedNet() { return s_nets[kCrashedNet]; }
NeuralNet& GetRaceNet() { return s_nets[kRaceNet]; }
NeuralNet& GetBearoffNet() { return s_nets[kBearoffNet]; }
void InitContactNet() { InitEmptyNet(s_nets[kContactNet], kNetInputs[kContactNet]); }
void InitCrashedNet() { InitEmptyNet(s_nets[kCrashedNet], kNetInputs[kCrashedNet]); }
void InitRaceNet() { InitEmptyNet(s_nets[kRaceNet], kNetInputs[kRaceNet]); }
void InitBearoffNet() { InitEmptyNet(s_nets[kBearoffNet], kNetInputs[kBearoffNet]); }

// Tells the result of the startup load only; LoadGlobalNetWeightsFile does not change it.
bool CompiledNetWeightsLoaded() { return s_compiledLoaded; }

// Checks everything before the first Init, so a false result leaves all nets as they were. The
// data is the header, then for each net its hidden weights, output weights, hidden biases and
// output biases, in host byte order.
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
  // An exact match, so cut-off data and trailing bytes both fail. With the counts above that is 60
  // + 4 x 108052 = 432268 bytes.
  if (size != sizeof(header) + total * sizeof(float)) return false;
  std::vector<float> values(total);
  std::memcpy(values.data(), static_cast<const unsigned char*>(data) + sizeof(header), total * sizeof(float));
  // One infinite or NaN weight would spread through the sums, so the whole set is refused.
  for (float v : values)
    if (!std::isfinite(v)) return false;
  const float* p = values.data();
  for (int n = 0; n < kNetCount; ++n) {
    const unsigned inputs = kNetInputs[n];
    // Has to follow the order in which SaveNetWeightsFile writes. The scales are not stored; they
    // come from the constants.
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
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart and has
  // to be asked before fclose.
  const bool readOk = !std::ferror(f);
  std::fclose(f);
  return readOk && LoadNetWeights(bytes.data(), bytes.size(), nets);
}

bool LoadGlobalNetWeightsFile(const char* path) {
  NeuralNet* nets[kNetCount] = {&s_nets[0], &s_nets[1], &s_nets[2], &s_nets[3]};
  return LoadNetWeightsFile(path, nets);
}

// Writes to a .tmp file beside path and renames it, so a failed write leaves an existing file at
// path untouched. The header takes the nets' own shapes, but LoadNetWeights accepts only those in
// kNetInputs with 128 hidden units and five outputs.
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
    for (const NetWeights* v : {&nets[n]->HiddenWeights(), &nets[n]->OutputWeights(),
                                        &nets[n]->HiddenBiases(), &nets[n]->OutputBiases()})
      ok = ok && std::fwrite(v->data(), sizeof(float), v->size(), f) == v->size();
  }
  // fclose runs whatever ok says, and its result counts because buffered data may fail to be
  // written only now.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), path) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace BG
