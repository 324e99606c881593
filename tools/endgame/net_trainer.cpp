// BG::NetTrainer: supervised training of one network on positions with target probabilities.
#include "tools/endgame/net_trainer.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>

namespace BG {
namespace {

// Gradient (or Adam moment) buffers in the net's layout.
struct NetArrays {
  std::vector<float> a[4];  // hidden weights, output weights, hidden biases, output biases
  void Shape(const NeuralNet& net) {
    a[0].assign(net.HiddenWeights().size(), 0.0f);
    a[1].assign(net.OutputWeights().size(), 0.0f);
    a[2].assign(net.HiddenBiases().size(), 0.0f);
    a[3].assign(net.OutputBiases().size(), 0.0f);
  }
};

NetWeights* Params(NeuralNet& net, int k) {
  switch (k) {
    case 0: return &net.HiddenWeights();
    case 1: return &net.OutputWeights();
    case 2: return &net.HiddenBiases();
    default: return &net.OutputBiases();
  }
}

// Adds the loss gradient of one sample, times weight, to g; returns its
// cross-entropy and adds the weighted loss the gradient belongs to to *objective.
double AccumulateGradient(const NeuralNet& net, const float* inputs, const float* target,
                          const TrainerSettings& settings, float weight, NetArrays& g, double* objective = nullptr) {
  alignas(32) float hidden[kHiddenUnits];
  float out[kOutputs];
  net.EvaluateWithHidden(inputs, hidden, out);
  const float scale = net.GetHiddenScale();
  // Slope ratios of the table sigmoid at the hidden and output sums.
  alignas(32) float hiddenRatio[kHiddenUnits];
  float outRatio[kOutputs];
  if (settings.tableGradient) {
    alignas(32) float sums[kHiddenUnits];
    const float* hb = net.HiddenBiases().data();
    for (unsigned j = 0; j < kHiddenUnits; ++j) sums[j] = hb[j];
    const float* hw = net.HiddenWeights().data();
    for (unsigned i = 0; i < net.GetInputCount(); ++i) {
      const float x = inputs[i];
      if (x == 0.0f) continue;
      const float* row = hw + static_cast<size_t>(i) * kHiddenUnits;
      for (unsigned j = 0; j < kHiddenUnits; ++j) sums[j] += row[j] * x;
    }
    for (unsigned j = 0; j < kHiddenUnits; ++j) hiddenRatio[j] = TableSigmoidSlopeRatio(-(sums[j] * scale));
    for (unsigned k = 0; k < kOutputs; ++k) {
      const float* row = net.OutputWeights().data() + k * kHiddenUnits;
      float acc = net.OutputBiases()[k];
      for (unsigned j = 0; j < kHiddenUnits; ++j) acc += row[j] * hidden[j];
      outRatio[k] = TableSigmoidSlopeRatio(-(net.GetOutputScale() * acc));
    }
  } else {
    for (unsigned j = 0; j < kHiddenUnits; ++j) hiddenRatio[j] = 1.0f;
    for (unsigned k = 0; k < kOutputs; ++k) outRatio[k] = 1.0f;
  }
  double loss = 0;
  alignas(32) float dHidden[kHiddenUnits] = {};
  const float* ow = net.OutputWeights().data();
  for (unsigned k = 0; k < kOutputs; ++k) {
    const float o = std::clamp(out[k], 1e-6f, 1.0f - 1e-6f);
    loss -= target[k] * std::log(o) + (1.0f - target[k]) * std::log(1.0f - o);
    // Gradient at the output sum: the logistic's slope o (1 - o) cancels in
    // the cross-entropy's; the table sigmoid's ratio corrects it.
    const float slope = out[k] * (1.0f - out[k]);
    const float e = out[k] - target[k];
    float d;
    double f;
    switch (settings.loss) {
      case TrainerLoss::kSquared: d = e * slope * 4.0f, f = 2.0 * e * e; break;
      case TrainerLoss::kAbsolute: d = (e > 0.0f ? 1.0f : e < 0.0f ? -1.0f : 0.0f) * slope * 4.0f, f = 4.0 * std::fabs(e); break;
      default:
        d = e;
        f = -(target[k] * std::log(o) + (1.0f - target[k]) * std::log(1.0f - o));
        break;
    }
    const float w = weight * (k == kWin ? settings.winWeight : 1.0f);
    d *= outRatio[k] * w;
    if (objective) *objective += w * f;
    float* gw = g.a[1].data() + k * kHiddenUnits;
    const float* row = ow + k * kHiddenUnits;
    for (unsigned j = 0; j < kHiddenUnits; ++j) {
      gw[j] += d * hidden[j];
      dHidden[j] += d * row[j];
    }
    g.a[3][k] += d;
  }
  for (unsigned j = 0; j < kHiddenUnits; ++j) dHidden[j] *= scale * hidden[j] * (1.0f - hidden[j]) * hiddenRatio[j];
  float* gb = g.a[2].data();
  for (unsigned j = 0; j < kHiddenUnits; ++j) gb[j] += dHidden[j];
  float* gh = g.a[0].data();
  for (unsigned i = 0; i < net.GetInputCount(); ++i) {
    const float x = inputs[i];
    if (x == 0.0f) continue;
    float* row = gh + static_cast<size_t>(i) * kHiddenUnits;
    for (unsigned j = 0; j < kHiddenUnits; ++j) row[j] += dHidden[j] * x;
  }
  return loss;
}

}  // namespace

float TableSigmoidSlopeRatio(float x) {
  // The engine: t = 10|x|, i = floor(t), e^|x| ~ (10 - i + t) T[i] with T[i] = e^(i/10) / 10,
  // so d e / d|x| = 10 T[i] and the slope over the logistic's, (d e / d|x|) / e, is 10 / (10 + t - i).
  const float t = 10.0f * std::fabs(x);
  if (!(t < 100.0f)) return 0.0f;
  const int i = static_cast<int>(t);
  return 10.0f / (static_cast<float>(10 - i) + t);
}

TrainingSample MakeSample(const Position& pos, const Probabilities& target) {
  TrainingSample s{};
  for (int h = 0; h < 2; ++h)
    for (int i = 0; i < 25; ++i) s.board[h][i] = static_cast<int8_t>(pos.board[h][i]);
  for (int k = 0; k < 5; ++k) s.target[k] = target.p[k];
  return s;
}

Position SamplePosition(const TrainingSample& s) {
  Position pos{};
  for (int h = 0; h < 2; ++h)
    for (int i = 0; i < 25; ++i) pos.board[h][i] = s.board[h][i];
  return pos;
}

NetTrainer::NetTrainer(NeuralNet& net, InputEncoder encoder, const TrainerSettings& settings)
    : m_net(net), m_encoder(encoder), m_settings(settings) {}

void NetTrainer::Train(const std::vector<TrainingSample>& samples, const std::function<bool(int, double)>& report,
                       const std::vector<float>* weights) {
  const int threads = std::max(1, m_settings.threads);
  const size_t batch = static_cast<size_t>(std::max(threads, m_settings.batch));
  std::vector<NetArrays> grads(threads);
  for (NetArrays& g : grads) g.Shape(m_net);
  NetArrays m1, m2;
  m1.Shape(m_net);
  m2.Shape(m_net);
  std::vector<uint32_t> order(samples.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::mt19937_64 rng(m_settings.seed);
  const size_t steps = (samples.size() + batch - 1) / batch;
  std::vector<double> losses(threads, 0.0);
  long long adamStep = 0;
  float rate = m_settings.rate;
  bool stop = false;
  int epoch = 0;
  size_t step = 0;
  std::barrier sync(threads);

  auto worker = [&](int t) {
    alignas(32) float inputs[kContactInputs];
    while (true) {
      // Phase 1: gradients of this thread's part of the batch.
      const size_t begin = step * batch, end = std::min(samples.size(), begin + batch);
      const size_t n = end - begin;
      for (size_t i = begin + t * n / threads; i < begin + (t + 1) * n / threads; ++i) {
        const TrainingSample& s = samples[order[i]];
        m_encoder(SamplePosition(s), inputs);
        const float w = weights ? (*weights)[order[i]] : 1.0f;
        losses[t] += AccumulateGradient(m_net, inputs, s.target, m_settings, w, grads[t]);
      }
      sync.arrive_and_wait();
      // Phase 2: each thread sums and applies its slice of every array.
      const float b1 = 0.9f, b2 = 0.999f;
      const float c1 = 1.0f - std::pow(b1, static_cast<float>(adamStep + 1));
      const float c2 = 1.0f - std::pow(b2, static_cast<float>(adamStep + 1));
      for (int k = 0; k < 4; ++k) {
        NetWeights& p = *Params(m_net, k);
        const float r = (k == 0 || k == 2) ? rate * m_settings.hiddenRateScale : rate;
        const size_t from = t * p.size() / threads, to = (t + 1) * p.size() / threads;
        for (size_t i = from; i < to; ++i) {
          float g = 0;
          for (int u = 0; u < threads; ++u) {
            g += grads[u].a[k][i];
            grads[u].a[k][i] = 0.0f;
          }
          g /= static_cast<float>(n);
          float& a = m1.a[k][i];
          float& v = m2.a[k][i];
          a = b1 * a + (1 - b1) * g;
          v = b2 * v + (1 - b2) * g * g;
          p[i] -= r * (a / c1) / (std::sqrt(v / c2) + 1e-8f);
        }
      }
      sync.arrive_and_wait();
      // Phase 3: thread 0 moves on to the next batch (and epoch).
      if (t == 0) {
        ++adamStep;
        if (++step >= steps) {
          double loss = 0;
          for (double& l : losses) {
            loss += l;
            l = 0;
          }
          ++epoch;
          if (!report(epoch, loss / static_cast<double>(samples.size())) || epoch >= m_settings.epochs) stop = true;
          step = 0;
          std::shuffle(order.begin(), order.end(), rng);
          // Geometric decay from rate to finalRate over each of the cycles.
          const int cycles = std::clamp(m_settings.cycles, 1, std::max(1, m_settings.epochs));
          const int length = m_settings.epochs / cycles;
          const int at = epoch >= length * cycles ? length - 1 : epoch % length;
          const double f = length > 1 ? static_cast<double>(at) / (length - 1) : 1.0;
          rate = static_cast<float>(m_settings.rate * std::pow(m_settings.finalRate / m_settings.rate, std::min(1.0, f)));
        }
      }
      sync.arrive_and_wait();
      if (stop) return;
    }
  };
  if (samples.empty()) return;
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker, t);
  worker(0);
  for (std::thread& t : pool) t.join();
}

double NetTrainer::FullGradient(const std::vector<TrainingSample>& samples, const std::vector<float>* weights,
                                std::vector<double>& gradient) const {
  const int threads = std::max(1, m_settings.threads);
  std::vector<std::vector<double>> sums(threads);
  std::vector<double> losses(threads, 0.0), totals(threads, 0.0);
  auto work = [&](int t) {
    NetArrays g;
    g.Shape(m_net);
    std::vector<double>& sum = sums[t];
    sum.assign(g.a[0].size() + g.a[1].size() + g.a[2].size() + g.a[3].size(), 0.0);
    alignas(32) float inputs[kContactInputs];
    const size_t from = t * samples.size() / threads, to = (t + 1) * samples.size() / threads;
    // Float sums over chunks of samples, then added up in double.
    for (size_t c = from; c < to; c += 1024) {
      for (size_t i = c; i < std::min(to, c + 1024); ++i) {
        const float w = weights ? (*weights)[i] : 1.0f;
        m_encoder(SamplePosition(samples[i]), inputs);
        AccumulateGradient(m_net, inputs, samples[i].target, m_settings, w, g, &losses[t]);
        totals[t] += w;
      }
      size_t at = 0;
      for (std::vector<float>& a : g.a)
        for (float& x : a) {
          sum[at++] += x;
          x = 0.0f;
        }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
  work(0);
  for (std::thread& t : pool) t.join();
  double loss = 0, total = 0;
  gradient.assign(sums[0].size(), 0.0);
  for (int t = 0; t < threads; ++t) {
    loss += losses[t];
    total += totals[t];
    for (size_t i = 0; i < gradient.size(); ++i) gradient[i] += sums[t][i];
  }
  total = std::max(total, 1e-30);
  for (double& x : gradient) x /= total;
  return loss / total;
}

void NetTrainer::TrainFullBatch(const std::vector<TrainingSample>& samples, int iterations, int memory,
                                const std::function<bool(int, double)>& report, const std::vector<float>* weights) {
  if (samples.empty()) return;
  auto get = [&](std::vector<double>& x) {
    x.clear();
    for (int k = 0; k < 4; ++k)
      for (float v : *Params(m_net, k)) x.push_back(v);
  };
  auto set = [&](const std::vector<double>& x) {
    size_t at = 0;
    for (int k = 0; k < 4; ++k)
      for (float& v : *Params(m_net, k)) v = static_cast<float>(x[at++]);
  };
  auto dot = [](const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
  };
  std::vector<double> x, g, xNew, gNew, d;
  get(x);
  double f = FullGradient(samples, weights, g);
  std::vector<std::vector<double>> ss, ys;  // the last steps and gradient changes, oldest first
  std::vector<double> rhos;
  for (int it = 1; it <= iterations; ++it) {
    // Two-loop recursion: d = -H g.
    d = g;
    std::vector<double> alpha(ss.size());
    for (size_t m = ss.size(); m-- > 0;) {
      alpha[m] = rhos[m] * dot(ss[m], d);
      for (size_t i = 0; i < d.size(); ++i) d[i] -= alpha[m] * ys[m][i];
    }
    const double gamma = ss.empty() ? 1e-3 / std::sqrt(std::max(1e-30, dot(g, g))) : 1.0 / (rhos.back() * dot(ys.back(), ys.back()));
    for (double& v : d) v *= gamma;
    for (size_t m = 0; m < ss.size(); ++m) {
      const double beta = rhos[m] * dot(ys[m], d);
      for (size_t i = 0; i < d.size(); ++i) d[i] += (alpha[m] - beta) * ss[m][i];
    }
    for (double& v : d) v = -v;
    double slope = dot(g, d);
    if (!(slope < 0)) {  // not a descent direction: start the memory afresh
      ss.clear(), ys.clear(), rhos.clear();
      const double scale = 1e-3 / std::sqrt(std::max(1e-30, dot(g, g)));
      for (size_t i = 0; i < d.size(); ++i) d[i] = -g[i] * scale;
      slope = dot(g, d);
    }
    // Backtracking until the loss falls enough (Armijo).
    double step = 1.0, fNew = f;
    bool accepted = false;
    for (int tries = 0; tries < 20 && !accepted; ++tries, step *= 0.5) {
      xNew = x;
      for (size_t i = 0; i < x.size(); ++i) xNew[i] = static_cast<float>(xNew[i] + step * d[i]);
      set(xNew);
      fNew = FullGradient(samples, weights, gNew);
      accepted = fNew <= f + 1e-4 * step * slope;
    }
    if (!accepted) {
      set(x);
      ss.clear(), ys.clear(), rhos.clear();
      if (!report(it, f)) return;
      continue;
    }
    std::vector<double> s(x.size()), y(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
      s[i] = xNew[i] - x[i];
      y[i] = gNew[i] - g[i];
    }
    const double sy = dot(s, y);
    if (sy > 1e-12 * std::sqrt(dot(s, s) * dot(y, y))) {
      ss.push_back(std::move(s));
      ys.push_back(std::move(y));
      rhos.push_back(1.0 / sy);
      if (static_cast<int>(ss.size()) > std::max(1, memory)) {
        ss.erase(ss.begin());
        ys.erase(ys.begin());
        rhos.erase(rhos.begin());
      }
    }
    x.swap(xNew);
    g.swap(gNew);
    f = fNew;
    if (!report(it, f)) return;
  }
}

std::vector<float> WinErrors(const NeuralNet& net, InputEncoder encoder, const std::vector<TrainingSample>& samples,
                             int threads) {
  threads = std::max(1, threads);
  std::vector<float> errors(samples.size());
  auto work = [&](int t) {
    alignas(32) float inputs[kContactInputs];
    float out[kOutputs];
    for (size_t i = t * samples.size() / threads; i < (t + 1) * samples.size() / threads; ++i) {
      encoder(SamplePosition(samples[i]), inputs);
      net.Evaluate(inputs, out);
      errors[i] = out[kWin] - samples[i].target[kWin];
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
  work(0);
  for (std::thread& t : pool) t.join();
  return errors;
}

double MeanAbsoluteWinError(const NeuralNet& net, InputEncoder encoder, const std::vector<TrainingSample>& samples,
                            int threads, double* maxError) {
  threads = std::max(1, threads);
  std::vector<double> sums(threads, 0.0), maxes(threads, 0.0);
  auto work = [&](int t) {
    alignas(32) float inputs[kContactInputs];
    float out[kOutputs];
    for (size_t i = t * samples.size() / threads; i < (t + 1) * samples.size() / threads; ++i) {
      encoder(SamplePosition(samples[i]), inputs);
      net.Evaluate(inputs, out);
      const double e = std::fabs(static_cast<double>(out[kWin]) - samples[i].target[kWin]);
      sums[t] += e;
      maxes[t] = std::max(maxes[t], e);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
  work(0);
  for (std::thread& t : pool) t.join();
  double sum = 0, mx = 0;
  for (int t = 0; t < threads; ++t) {
    sum += sums[t];
    mx = std::max(mx, maxes[t]);
  }
  if (maxError) *maxError = mx;
  return samples.empty() ? 0.0 : sum / static_cast<double>(samples.size());
}

}  // namespace BG
