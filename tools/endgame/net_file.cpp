// One network on its own in a file, and the replacement of nets in a weights file.
#include "tools/endgame/net_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace BG {
namespace {

// A single network is stored as a four-word header and four float arrays in host byte order, and
// is read back only if its shape matches exactly. CombineWeights loads a full set of nets,
// replaces the race or bear-off net where a path is given, and saves the set. RandomNet fills a
// net from a seed instead.
constexpr uint32_t kSingleMagic = 0x314E4742u;  // "BGN1"

}  // namespace

bool SaveSingleNet(const std::string& path, const NeuralNet& net) {
  // Writing to a second file and renaming it at the end keeps a half-written file from standing at
  // path.
  const std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  const uint32_t header[4] = {kSingleMagic, net.GetInputCount(), net.GetHiddenCount(), net.GetOutputCount()};
  bool ok = std::fwrite(header, sizeof(header), 1, f) == 1;
  for (const NetWeights* v : {&net.HiddenWeights(), &net.OutputWeights(), &net.HiddenBiases(),
                              &net.OutputBiases()})
    ok = ok && std::fwrite(v->data(), sizeof(float), v->size(), f) == v->size();
  // fclose comes first so that it runs even after a failed write; it also flushes, so its own
  // failure counts.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

bool LoadSingleNet(const std::string& path, unsigned expectedInputs, NeuralNet& net) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint32_t header[4] = {};
  bool ok = std::fread(header, sizeof(header), 1, f) == 1 && header[0] == kSingleMagic &&
            header[1] == expectedInputs && header[2] == kHiddenUnits && header[3] == kOutputs;
  // These stay empty if the header is rejected, so the finite check below has nothing to visit.
  std::vector<float> hw, ow, hb, ob;
  if (ok) {
    hw.resize(static_cast<size_t>(expectedInputs) * kHiddenUnits);
    ow.resize(kOutputs * kHiddenUnits);
    hb.resize(kHiddenUnits);
    ob.resize(kOutputs);
    for (std::vector<float>* v : {&hw, &ow, &hb, &ob})
      ok = ok && std::fread(v->data(), sizeof(float), v->size(), f) == v->size();
    // A single byte beyond the four arrays makes the file invalid.
    ok = ok && std::fgetc(f) == EOF;
  }
  std::fclose(f);
  for (const std::vector<float>* v : {&hw, &ow, &hb, &ob})
    for (float x : *v) ok = ok && std::isfinite(x);
  if (!ok) return false;
  // net is changed only here, after every check, so a failed load leaves it as it was.
  net.Init(expectedInputs, kHiddenUnits, kOutputs, kHiddenScale, kOutputScale, hw.data(), ow.data(), hb.data(),
           ob.data());
  return true;
}

std::string CombineWeights(const std::string& base, const std::string& raceNet, const std::string& bearoffNet,
                           const std::string& out) {
  NeuralNet nets[kNetCount];
  NeuralNet* ptrs[kNetCount] = {&nets[0], &nets[1], &nets[2], &nets[3]};
  if (!LoadNetWeightsFile(base.c_str(), ptrs)) return base + " is not a valid weights file";
  if (!raceNet.empty() && !LoadSingleNet(raceNet, kNetInputs[kRaceNet], nets[kRaceNet]))
    return raceNet + " is not a valid race net file";
  if (!bearoffNet.empty() && !LoadSingleNet(bearoffNet, kNetInputs[kBearoffNet], nets[kBearoffNet]))
    return bearoffNet + " is not a valid bear-off net file";
  const NeuralNet* cptrs[kNetCount] = {&nets[0], &nets[1], &nets[2], &nets[3]};
  if (!SaveNetWeightsFile(out.c_str(), cptrs)) return "cannot write " + out;
  return {};
}

// Biases keep what InitEmptyNet gave them. Both loops draw from one generator, so swapping them
// changes the net a seed yields.
void RandomNet(NeuralNet& net, unsigned inputs, uint64_t seed) {
  InitEmptyNet(net, inputs);
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<float> hidden(-1.0f, 1.0f);
  std::uniform_real_distribution<float> output(-0.1f, 0.1f);
  for (float& w : net.HiddenWeights()) w = hidden(rng);
  for (float& w : net.OutputWeights()) w = output(rng);
}

}  // namespace BG
