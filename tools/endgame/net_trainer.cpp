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
  // Sizes each buffer like its weight array and zeroes it. Gradients are added to these buffers,
  // so they must start at zero.
  void Shape(const NeuralNet& net) {
    a[0].assign(net.HiddenWeights().size(), 0.0f);
    a[1].assign(net.OutputWeights().size(), 0.0f);
    a[2].assign(net.HiddenBiases().size(), 0.0f);
    a[3].assign(net.OutputBiases().size(), 0.0f);
  }
};

// Returns the array whose gradient sits in NetArrays::a[k]. Both orders must agree, or the update
// would apply gradients to the wrong weights.
NetWeights* Params(NeuralNet& net, int k) {
  switch (k) {
    case 0: return &net.HiddenWeights();
    case 1: return &net.OutputWeights();
    case 2: return &net.HiddenBiases();
    default: return &net.OutputBiases();
  }
}

// Adds the loss gradient of one sample, times weight, to g; returns its cross-entropy.
double AccumulateGradient(const NeuralNet& net, const float* inputs, const float* target,
                          const TrainerSettings& settings, float weight, NetArrays& g) {
  alignas(32) float hidden[kHiddenUnits];
  float out[kOutputs];
  net.EvaluateWithHidden(inputs, hidden, out);
  const float scale = net.GetHiddenScale();
  // Slope ratios of the table sigmoid at the hidden and output sums.
  alignas(32) float hiddenRatio[kHiddenUnits];
  float outRatio[kOutputs];
  if (settings.tableGradient) {
    // The raw hidden sums are rebuilt here because the forward pass hands back only the
    // activations.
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
    // The ratio depends on |x| alone, so the minus sign does not change the result.
    for (unsigned j = 0; j < kHiddenUnits; ++j) hiddenRatio[j] = TableSigmoidSlopeRatio(-(sums[j] * scale));
    for (unsigned k = 0; k < kOutputs; ++k) {
      const float* row = net.OutputWeights().data() + k * kHiddenUnits;
      float acc = net.OutputBiases()[k];
      for (unsigned j = 0; j < kHiddenUnits; ++j) acc += row[j] * hidden[j];
      outRatio[k] = TableSigmoidSlopeRatio(-(net.GetOutputScale() * acc));
    }
  } else {
    // A ratio of 1 leaves the smooth logistic's slope as it is, so the code below serves both
    // settings.
    for (unsigned j = 0; j < kHiddenUnits; ++j) hiddenRatio[j] = 1.0f;
    for (unsigned k = 0; k < kOutputs; ++k) outRatio[k] = 1.0f;
  }
  double loss = 0;
  alignas(32) float dHidden[kHiddenUnits] = {};
  const float* ow = net.OutputWeights().data();
  for (unsigned k = 0; k < kOutputs; ++k) {
    // Keeps both logarithms finite: an output of 0 against a target of 1 costs about 13.8 instead
    // of infinity. The gradient below uses the unclamped output.
    const float o = std::clamp(out[k], 1e-6f, 1.0f - 1e-6f);
    loss -= target[k] * std::log(o) + (1.0f - target[k]) * std::log(1.0f - o);
    // Gradient at the output sum: the logistic's slope o (1 - o) cancels in
    // the cross-entropy's; the table sigmoid's ratio corrects it.
    const float slope = out[k] * (1.0f - out[k]);
    const float e = out[k] - target[k];
    float d;
    // The factor 4 cancels the logistic's largest slope, 0.25. At output 0.5 and target 0.2 the
    // squared loss gives 0.3 * 0.25 * 4 = 0.3, the same as cross-entropy; the absolute loss gives
    // 1 there, and 0 when the error is exactly 0.
    switch (settings.loss) {
      case TrainerLoss::kSquared: d = e * slope * 4.0f; break;
      case TrainerLoss::kAbsolute: d = (e > 0.0f ? 1.0f : e < 0.0f ? -1.0f : 0.0f) * slope * 4.0f; break;
      default: d = e; break;
    }
    // A sample of weight 0 adds nothing to the gradient, though its cross-entropy still counts in
    // the returned loss, which neither weight scales.
    d *= outRatio[k] * weight * (k == kWin ? settings.winWeight : 1.0f);
    float* gw = g.a[1].data() + k * kHiddenUnits;
    const float* row = ow + k * kHiddenUnits;
    for (unsigned j = 0; j < kHiddenUnits; ++j) {
      gw[j] += d * hidden[j];
      dHidden[j] += d * row[j];
    }
    g.a[3][k] += d;
  }
  // Carries the gradient back through the hidden sigmoid to the unscaled sum, hence the factor
  // `scale`. The result is the bias gradient as it stands, and times the input it is the weight
  // gradient.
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

// Example: x = 1.26 gives t = 12.6 and i = 12, so the ratio is 10 / 10.6, about 0.943. At the
// start of a table step it is 1.
float TableSigmoidSlopeRatio(float x) {
  // The engine: t = 10|x|, i = floor(t), e^|x| ~ (10 - i + t) T[i] with T[i] = e^(i/10) / 10,
  // so d e / d|x| = 10 T[i] and the slope over the logistic's, (d e / d|x|) / e, is 10 / (10 + t - i).
  const float t = 10.0f * std::fabs(x);
  // Written as a negation so that NaN also returns 0 and never reaches the cast to int.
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

// Restores the board that MakeSample packed into bytes; anything else in the Position keeps its
// value-initialised state.
Position SamplePosition(const TrainingSample& s) {
  Position pos{};
  for (int h = 0; h < 2; ++h)
    for (int i = 0; i < 25; ++i) pos.board[h][i] = s.board[h][i];
  return pos;
}

// Only a reference to the net is held, so the net must outlive the trainer. The settings are
// copied, and later changes to the caller's struct have no effect.
NetTrainer::NetTrainer(NeuralNet& net, InputEncoder encoder, const TrainerSettings& settings)
    : m_net(net), m_encoder(encoder), m_settings(settings) {}

// Runs the workers in lockstep through three phases per batch, with a barrier after each. Adam's
// moments and step count start afresh on every call. `weights`, when given, must be as long as
// `samples`, as both are read with the same index.
void NetTrainer::Train(const std::vector<TrainingSample>& samples, const std::function<bool(int, double)>& report,
                       const std::vector<float>* weights) {
  const int threads = std::max(1, m_settings.threads);
  // The batch is raised to at least one sample per thread, which also keeps the division for
  // `steps` away from zero.
  const size_t batch = static_cast<size_t>(std::max(threads, m_settings.batch));
  std::vector<NetArrays> grads(threads);
  for (NetArrays& g : grads) g.Shape(m_net);
  NetArrays m1, m2;
  m1.Shape(m_net);
  m2.Shape(m_net);
  // Shuffling indices leaves the caller's samples in place. They are 32-bit, which bounds the
  // number of samples.
  std::vector<uint32_t> order(samples.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
  std::mt19937_64 rng(m_settings.seed);
  // Rounded up so that the remainder is trained too: 1000 samples in batches of 512 make 2 steps,
  // the second with 488.
  const size_t steps = (samples.size() + batch - 1) / batch;
  std::vector<double> losses(threads, 0.0);
  long long adamStep = 0;
  float rate = m_settings.rate;
  bool stop = false;
  int epoch = 0;
  size_t step = 0;
  std::barrier sync(threads);

  auto worker = [&](int t) {
    // The encoder may write at most kContactInputs values here.
    alignas(32) float inputs[kContactInputs];
    while (true) {
      // Phase 1: gradients of this thread's part of the batch.
      const size_t begin = step * batch, end = std::min(samples.size(), begin + batch);
      const size_t n = end - begin;
      // Adjoining slices share their bounds, so no sample is skipped or taken twice: 10 samples
      // over 3 threads give 0-2, 3-5 and 6-9.
      for (size_t i = begin + t * n / threads; i < begin + (t + 1) * n / threads; ++i) {
        const TrainingSample& s = samples[order[i]];
        m_encoder(SamplePosition(s), inputs);
        const float w = weights ? (*weights)[order[i]] : 1.0f;
        losses[t] += AccumulateGradient(m_net, inputs, s.target, m_settings, w, grads[t]);
      }
      // No weight may change until every thread has finished its forward passes, and phase 2 needs
      // all the gradients.
      sync.arrive_and_wait();
      // Phase 2: each thread sums and applies its slice of every array.
      const float b1 = 0.9f, b2 = 0.999f;
      // Corrects for moments that start at zero. On the first step c1 is 0.1 and c2 is 0.001, so a
      // / c1 is g and v / c2 is g squared, and the weight moves by about the full rate.
      const float c1 = 1.0f - std::pow(b1, static_cast<float>(adamStep + 1));
      const float c2 = 1.0f - std::pow(b2, static_cast<float>(adamStep + 1));
      for (int k = 0; k < 4; ++k) {
        NetWeights& p = *Params(m_net, k);
        const float r = (k == 0 || k == 2) ? rate * m_settings.hiddenRateScale : rate;
        // Each weight belongs to one thread, so no lock is needed. Slices may be empty: with 5
        // output biases and 6 threads, thread 0 gets none.
        const size_t from = t * p.size() / threads, to = (t + 1) * p.size() / threads;
        for (size_t i = from; i < to; ++i) {
          float g = 0;
          for (int u = 0; u < threads; ++u) {
            g += grads[u].a[k][i];
            // Cleared while being summed, so the buffers are ready for the next batch.
            grads[u].a[k][i] = 0.0f;
          }
          // Divides by the number of samples, not by the sum of their weights, so samples of
          // weight 0 still shrink the step gradient.
          g /= static_cast<float>(n);
          float& a = m1.a[k][i];
          float& v = m2.a[k][i];
          a = b1 * a + (1 - b1) * g;
          v = b2 * v + (1 - b2) * g * g;
          // The small constant avoids 0 / 0 for a weight that has had no gradient yet, such as one
          // whose input was always zero.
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
          // The report runs on the thread that called Train while the others wait at the barrier,
          // so it can read the net or change the sample weights without a race. The limit is
          // tested after an epoch, so at least one is run.
          if (!report(epoch, loss / static_cast<double>(samples.size())) || epoch >= m_settings.epochs) stop = true;
          step = 0;
          std::shuffle(order.begin(), order.end(), rng);
          // Geometric decay from rate to finalRate over each of the cycles.
          const int cycles = std::clamp(m_settings.cycles, 1, std::max(1, m_settings.epochs));
          const int length = m_settings.epochs / cycles;
          // `epoch` is by now the zero-based index of the next epoch. With 10 epochs in 3 cycles
          // the length is 3: epochs 0 to 8 run through 0, 1, 2 three times, and the left-over
          // epoch 9 stays at 2, the final rate.
          const int at = epoch >= length * cycles ? length - 1 : epoch % length;
          // With length 3, f is 0, 0.5 and 1, which for rates 0.002 to 0.0001 gives 0.002, about
          // 0.00045 and 0.0001. A cycle of one epoch has no range to divide by and takes the final
          // rate.
          const double f = length > 1 ? static_cast<double>(at) / (length - 1) : 1.0;
          rate = static_cast<float>(m_settings.rate * std::pow(m_settings.finalRate / m_settings.rate, std::min(1.0, f)));
        }
      }
      sync.arrive_and_wait();
      // All threads read `stop` after the same wait and so leave in the same round; one leaving
      // alone would block the rest at the barrier.
      if (stop) return;
    }
  };
  // With no samples n would be 0, and the division by it would turn the weights into NaN. The
  // report is not called in this case.
  if (samples.empty()) return;
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker, t);
  worker(0);
  for (std::thread& t : pool) t.join();
}

// Errors keep the order of the samples, so a caller can match them by index. A positive error
// means the net rates the win too high.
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

// Each thread keeps its own sum and maximum, merged after the join. Without samples both the mean
// and *maxError are 0.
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
