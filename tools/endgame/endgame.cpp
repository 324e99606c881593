// endgame: exact bear-off table, supervised training of the race and bear-off nets, and their measurement.
//
//   endgame table --out FILE                      exact two-sided bear-off table (up to 6 checkers a side)
//   endgame train-bearoff --table FILE --out NET  bear-off net on the table and one-sided estimates
//   endgame bearoff-mae --table FILE --net NET    its error against the table
//   endgame race-data --weights W --out FILE      race positions from self-play, rolled out
//   endgame train-race --data FILE --out NET      race net on rolled-out results
//   endgame combine --base W --race NET --bearoff NET --out FILE
//   endgame duel --a W1 --b W2 --games N          two weights files against each other, duplicate dice
#include "engine/encoders.h"
#include "engine/evaluator.h"
#include "engine/neural_net.h"
#include "tools/common/progress_line.h"
#include "tools/endgame/bearoff_table.h"
#include "tools/endgame/command_args.h"
#include "tools/endgame/net_file.h"
#include "tools/endgame/net_trainer.h"
#include "tools/endgame/one_sided_bearoff.h"
#include "tools/endgame/race_rollout.h"
#include "tools/endgame/sample_file.h"
#include "tools/pubeval/benchmark_game.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace BG;
using Clock = std::chrono::steady_clock;

// Runs one command per process: it builds the exact table, makes training samples, trains the race
// and bear-off nets, or measures and compares them. main parses the options and passes them to one
// command function, whose result becomes the exit code. Commands hand results to each other
// through files, so the samples of race-data feed train-race, and the trained nets go into
// combine. The threaded parts split the work by a stride or a shared counter, and join their
// threads before the results are used.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Loads the file named by --table, or computes the table when no name is given or the file is
// refused, and then tries to save it under that name for the next run. The result is true on every
// path, since a failed save costs only a message; callers ignore it and go on with a filled table.
bool LoadTable(const CommandArgs& a, BearoffTable& table) {
  const std::string path = a.Get("table");
  if (!path.empty() && table.Load(path)) return true;
  if (!path.empty()) std::fprintf(stderr, "endgame: %s missing or invalid, computing the table\n", path.c_str());
  const auto t0 = Clock::now();
  table.Compute(static_cast<int>(a.Int("threads", 6)));
  std::fprintf(stderr, "endgame: bear-off table computed in %.2f s\n", Seconds(t0));
  if (!path.empty() && !table.Save(path)) std::fprintf(stderr, "endgame: cannot write %s\n", path.c_str());
  return true;
}

// The trainer settings every training command shares.
TrainerSettings ReadTrainerSettings(const CommandArgs& a, double rate) {
  // The rate parameter is only the default for --rate, because the two training commands start
  // differently: 0.002 for the bear-off net and 0.001 for the race net. The other defaults are
  // shared.
  TrainerSettings s;
  s.epochs = static_cast<int>(a.Int("epochs", 30));
  s.batch = static_cast<int>(a.Int("batch", 512));
  s.threads = static_cast<int>(a.Int("threads", 6));
  s.rate = static_cast<float>(a.Real("rate", rate));
  s.finalRate = static_cast<float>(a.Real("final-rate", 0.00005));
  s.hiddenRateScale = static_cast<float>(a.Real("hidden-rate", 3.0));
  const std::string loss = a.Get("loss");
  // Any text other than "squared" or "absolute", as well as a missing option, selects
  // cross-entropy. The gradient option below works the same way: only "smooth" switches
  // tableGradient off.
  s.loss = loss == "squared" ? TrainerLoss::kSquared : loss == "absolute" ? TrainerLoss::kAbsolute
                                                                          : TrainerLoss::kCrossEntropy;
  s.tableGradient = a.Get("gradient") != "smooth";
  s.winWeight = static_cast<float>(a.Real("win-weight", 1.0));
  s.cycles = static_cast<int>(a.Int("cycles", 1));
  s.seed = a.Int("seed", 1);
  return s;
}

Position BearoffPosition(const HomeCounts& onRoll, const HomeCounts& other) {
  // The braces zero the points that the loop leaves alone. A stray count there would stand outside
  // the home board, and HomeBoardOf would reject the position.
  Position pos{};
  for (int i = 0; i < kHomePoints; ++i) {
    pos.board[kOnRoll][i] = onRoll[i];
    pos.board[kNotOnRoll][i] = other[i];
  }
  return pos;
}

// Every position of the exact table with checkers on both sides, target = exact result.
std::vector<TrainingSample> ExactSamples(const BearoffTable& table) {
  const HomeIndexer& ix = table.GetIndexer();
  std::vector<TrainingSample> out;
  out.reserve(static_cast<size_t>(ix.GetCount()) * ix.GetCount());
  // Rank 0 is the empty board, so both loops start at 1 and leave out finished games. With 924
  // boards this gives 923 x 923 = 851,929 samples. Only the win entry is set; the gammon entries
  // stay zero, as neither side can lose a gammon with so few checkers left.
  for (int a = 1; a < ix.GetCount(); ++a) {
    const HomeCounts ca = ix.Unrank(a);
    for (int b = 1; b < ix.GetCount(); ++b) {
      Probabilities p{};
      p.p[kWin] = table.GetWin(a, b);
      out.push_back(MakeSample(BearoffPosition(ca, ix.Unrank(b)), p));
    }
  }
  return out;
}

HomeCounts RandomHome(std::mt19937_64& rng, int minCheckers) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // The remainder is at most 15 - minCheckers, so n runs from minCheckers to 15. minCheckers must
  // stay below 16, or the divisor would be zero.
  const int n = minCheckers + static_cast<int>(rng() % (16 - minCheckers));
  const double shape = 0.4 + 2.0 * u(rng);  // below 1: checkers deep in the board, above 1: on the low points
  HomeCounts c{};
  // The power bends a uniform draw towards one end of the board. A draw of 0.25 with shape 0.5
  // gives 0.5 x 6 = 3, index 3, while shape 2 gives 0.375, index 0. The min keeps the index at 5
  // should the power round up to 1.
  for (int k = 0; k < n; ++k) c[std::min(5, static_cast<int>(std::pow(u(rng), shape) * 6.0))]++;
  return c;
}

// `count` positions with more than 6 checkers on a side, both boards drawn by `draw` (a
// generator seeded per thread from `seed`), targets from the one-ply lookahead.
template <class Draw>
std::vector<TrainingSample> BeyondTableSamples(const BearoffTable& table, const OneSidedBearoff& oneSided,
                                               size_t count, int threads, uint64_t seed, Draw draw) {
  std::vector<TrainingSample> out(count);
  // Thread t fills the slots t, t + threads, t + 2 x threads and so on, so no two threads write
  // the same element and out needs no lock. Each thread has its own generator, which makes the
  // samples depend on the thread count as well as on the seed. All threads call the same draw
  // object, so it must not change any state of its own besides the generator it is given.
  auto work = [&](int t) {
    std::mt19937_64 rng(seed + t);
    for (size_t i = t; i < count; i += threads) {
      HomeCounts a, b;
      // Both boards are drawn again until at least one has more than 6 checkers, so draw must be
      // able to produce such a board or the loop never ends. The other board may still be small.
      do {
        a = draw(rng);
        b = draw(rng);
      } while (HomeCheckers(a) <= 6 && HomeCheckers(b) <= 6);
      const Position pos = BearoffPosition(a, b);
      Probabilities p;
      BearoffTarget(pos, table, oneSided, p);
      out[i] = MakeSample(pos, p);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
  work(0);
  for (std::thread& t : pool) t.join();
  return out;
}

// Positions with more than 6 checkers on a side, targets from the one-ply lookahead.
std::vector<TrainingSample> LargeSamples(const BearoffTable& table, const OneSidedBearoff& oneSided, size_t count,
                                         int threads, uint64_t seed) {
  // The multiplier keeps the generators of neighbouring seeds apart. With a plain seed + t, seed 1
  // on thread 1 and seed 2 on thread 0 would draw the same positions. MiddleSamples uses another
  // multiplier, so that its generators start elsewhere for the same seed.
  return BeyondTableSamples(table, oneSided, count, threads, seed * 7919,
                            [](std::mt19937_64& rng) { return RandomHome(rng, 1); });
}

// Checkers in the home boards of the two halves of a sample.
int SampleCheckers(const TrainingSample& s, int half) {
  int n = 0;
  for (int i = 0; i < kHomePoints; ++i) n += s.board[half][i];
  return n;
}

// Win and gammon MAE of the net on positions with more than 6 checkers on a side,
// by the larger side's checkers (7-9, 10-12, 13-15), against their one-ply estimates.
void ReportLarge(const NeuralNet& net, const std::vector<TrainingSample>& large, int threads) {
  // WinErrors gives the win errors only, so the loop below evaluates the net once more on each
  // position to get at the two gammon outputs.
  const std::vector<float> errors = WinErrors(net, EncodeBearoffInputs, large, threads);
  double win[4] = {}, gammon[4] = {}, n[4] = {};
  alignas(32) float inputs[kBearoffInputs];
  for (size_t i = 0; i < large.size(); ++i) {
    const int most = std::max(SampleCheckers(large[i], 0), SampleCheckers(large[i], 1));
    // Slot 0 totals all positions and slots 1 to 3 hold the groups, so each position is added
    // twice. A larger side of 11 checkers goes to slots 0 and 2.
    const int g = most <= 9 ? 1 : most <= 12 ? 2 : 3;
    float out[kOutputs];
    EncodeBearoffInputs(SamplePosition(large[i]), inputs);
    net.Evaluate(inputs, out);
    const double ge = std::fabs(out[kWinGammon] - large[i].target[kWinGammon]) +
                      std::fabs(out[kLoseGammon] - large[i].target[kLoseGammon]);
    for (int k : {0, g}) {
      win[k] += std::fabs(errors[i]);
      gammon[k] += ge / 2;
      n[k] += 1;
    }
  }
  const char* names[4] = {"all", "7-9", "10-12", "13-15"};
  std::printf("%zu positions of more than 6 checkers on a side, MAE against the one-ply estimates "
              "(win, mean of the two gammons) by the larger side's checkers:\n", large.size());
  // A group without positions is skipped, which also avoids dividing by zero.
  for (int k = 0; k < 4; ++k)
    if (n[k] > 0) std::printf("  %-5s %7.0f positions: win %.5f, gammon %.5f\n", names[k], n[k], win[k] / n[k], gammon[k] / n[k]);
}

// Positions of up to 9 checkers a side with more than 6 on one, each board drawn
// uniformly from those of up to 9 checkers: the compact boards just beyond the
// table, which RandomHome seldom makes. Targets from the one-ply lookahead.
std::vector<TrainingSample> MiddleSamples(const BearoffTable& table, const OneSidedBearoff& oneSided, size_t count,
                                          int threads, uint64_t seed) {
  // There are 5005 boards of up to 9 checkers, and the draw below picks ranks 1 to 5004, leaving
  // out the empty board. The lambda holds ix by reference; that works because BeyondTableSamples
  // joins its threads before it returns.
  const HomeIndexer ix(9);
  return BeyondTableSamples(table, oneSided, count, threads, seed * 104729, [&ix](std::mt19937_64& rng) {
    return ix.Unrank(1 + static_cast<int>(rng() % (ix.GetCount() - 1)));
  });
}

// Computes the table afresh even if --out already exists, unlike LoadTable, which would reuse the
// file. A missing --out returns 2, which makes main print the usage; a failed write returns 1.
int CmdTable(const CommandArgs& a) {
  const std::string out = a.Get("out");
  if (out.empty()) return 2;
  BearoffTable table;
  const auto t0 = Clock::now();
  table.Compute(static_cast<int>(a.Int("threads", 6)));
  std::printf("table: %d x %d positions in %.2f s\n", table.GetIndexer().GetCount(), table.GetIndexer().GetCount(),
              Seconds(t0));
  if (!table.Save(out)) {
    std::fprintf(stderr, "endgame: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

// Trains on one long list whose order matters: the exact samples with their repeats come first and
// the estimated ones follow from exactEnd on. The loss weights run parallel to that list, so
// anything added to it later must keep the split and the weights in step.
int CmdTrainBearoff(const CommandArgs& a) {
  const std::string out = a.Get("out");
  if (out.empty()) return 2;
  const int threads = static_cast<int>(a.Int("threads", 6));
  BearoffTable table;
  LoadTable(a, table);
  OneSidedBearoff oneSided;
  auto t0 = Clock::now();
  oneSided.Compute();
  std::fprintf(stderr, "one-sided distributions: %.2f s\n", Seconds(t0));
  std::vector<TrainingSample> exact = ExactSamples(table);
  t0 = Clock::now();
  std::vector<TrainingSample> large =
      LargeSamples(table, oneSided, static_cast<size_t>(a.Int("large", 1000000)), threads, a.Int("seed", 1));
  const std::vector<TrainingSample> middle =
      MiddleSamples(table, oneSided, static_cast<size_t>(a.Int("middle", 0)), threads, a.Int("seed", 1));
  // From here on the middle samples count as large ones: they share the large weight and the error
  // reported for the estimated set.
  large.insert(large.end(), middle.begin(), middle.end());
  std::fprintf(stderr, "%zu exact and %zu estimated samples (%.1f s)\n", exact.size(), large.size(), Seconds(t0));
  std::vector<TrainingSample> all;
  // This repeats the exact set as a whole and so shifts its share against the estimated samples.
  // The error figures are unaffected, because they are measured on exact itself, which holds each
  // position once.
  const int repeat = static_cast<int>(a.Int("exact-repeat", 1));
  for (int r = 0; r < repeat; ++r) all.insert(all.end(), exact.begin(), exact.end());
  // Positions with few checkers are rare in the table but come up in every
  // game: each group of (checkers on roll, checkers of the other) is repeated
  // until it has about `boost` samples (at most 64 times).
  const long long boost = a.Int("small-boost", 0);
  if (boost > 0) {
    auto group = [](const TrainingSample& s) {
      int n0 = 0, n1 = 0;
      for (int i = 0; i < kHomePoints; ++i) {
        n0 += s.board[0][i];
        n1 += s.board[1][i];
      }
      // A table board has at most 6 checkers, so multiplying one count by 16 gives every pair of
      // counts its own key: 2 and 3 become 35, while 3 and 2 become 50.
      return n0 * 16 + n1;
    };
    std::map<int, long long> sizes;
    for (const TrainingSample& s : exact) sizes[group(s)]++;
    size_t added = 0;
    for (const TrainingSample& s : exact) {
      // The minus one allows for the copy already added with the default --exact-repeat. One
      // checker each makes a group of 6 x 6 = 36 samples, so a boost of 1000 gives 1000 / 36 = 27,
      // or 26 extra copies. A group larger than boost gives -1, and the loop then adds nothing.
      const long long extra = std::min<long long>(64, boost / sizes[group(s)]) - 1;
      for (long long r = 0; r < extra; ++r) all.push_back(s);
      added += extra > 0 ? static_cast<size_t>(extra) : 0;
    }
    std::fprintf(stderr, "%zu repeated samples of boards with few checkers\n", added);
  }
  // Taken after the repeats, so the boosted copies count as exact samples and are reweighted with
  // them.
  const size_t exactEnd = all.size();
  all.insert(all.end(), large.begin(), large.end());
  // Large positions from another seed, never trained on: their error shows
  // whether the small boards are bought at the large ones' cost.
  const std::vector<TrainingSample> held =
      LargeSamples(table, oneSided, static_cast<size_t>(a.Int("holdout", 20000)), threads, a.Int("seed", 1) + 7777);
  // Loss weights: the large positions' share, and with --hard P the exact ones
  // weighted by (error / mean error)^P (within 0.2-5), renewed every few epochs.
  std::vector<float> weights(all.size(), 1.0f);
  const float largeWeight = static_cast<float>(a.Real("large-weight", 1.0));
  for (size_t i = exactEnd; i < all.size(); ++i) weights[i] = largeWeight;
  const double hard = a.Real("hard", 0.0);
  const int hardEvery = static_cast<int>(std::max<long long>(1, a.Int("hard-every", 2)));
  // Sets the weights of the exact part from the net's present errors. The part is copied out of
  // all, repeats included, so that e[i] belongs to weights[i]. The estimated samples keep
  // largeWeight.
  auto reweight = [&](const NeuralNet& n) {
    std::vector<TrainingSample> part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(exactEnd));
    const std::vector<float> e = WinErrors(n, EncodeBearoffInputs, part, threads);
    double mean = 0;
    for (float x : e) mean += std::fabs(x);
    // The floor keeps the division below valid when the net has almost no error or the part is
    // empty. With P = 1, an error of twice the mean gives weight 2, ten times the mean is capped
    // at 5, and no error at all still leaves 0.2, so no exact sample drops out of training.
    mean = std::max(1e-6, mean / static_cast<double>(std::max<size_t>(1, e.size())));
    for (size_t i = 0; i < exactEnd; ++i)
      weights[i] = static_cast<float>(std::clamp(std::pow(std::fabs(e[i]) / mean, hard), 0.2, 5.0));
  };

  NeuralNet net;
  const std::string init = a.Get("init");
  if (!init.empty()) {
    // Loading with kBearoffInputs states the expected input count. A failure ends the command here
    // instead of falling back on a random net, so a mistyped --init cannot pass unnoticed.
    if (!LoadSingleNet(init, kBearoffInputs, net)) {
      std::fprintf(stderr, "endgame: %s is not a bear-off net\n", init.c_str());
      return 1;
    }
  } else {
    RandomNet(net, kBearoffInputs, a.Int("seed", 1));
  }
  const TrainerSettings s = ReadTrainerSettings(a, 0.002);
  NetTrainer trainer(net, EncodeBearoffInputs, s);
  // Without this first pass the exact samples would start with weight 1 whatever --hard says,
  // until report renews them. It runs on the starting net, loaded or random.
  if (hard > 0) reweight(net);
  double best = 1e9;
  t0 = Clock::now();
  // Runs as the trainer's callback and reads net directly, so it depends on the trainer keeping
  // its current parameters there.
  auto report = [&](int epoch, double loss) {
    double mx = 0;
    const double mae = MeanAbsoluteWinError(net, EncodeBearoffInputs, exact, threads, &mx);
    const double maeLarge = MeanAbsoluteWinError(net, EncodeBearoffInputs, large, threads);
    const double maeHeld = MeanAbsoluteWinError(net, EncodeBearoffInputs, held, threads);
    std::printf("epoch %d: loss %.5f, exact MAE %.5f (max %.4f), estimated-set MAE %.5f, held-out %.5f, %.0f s\n",
                epoch, loss, mae, mx, maeLarge, maeHeld, Seconds(t0));
    std::fflush(stdout);
    // The file receives a net only when the exact error improves, so it ends up with the best
    // epoch and not the last. The errors on the estimated and held-out sets are printed but have
    // no say in the choice. As best starts at 1e9, the first report normally writes a file.
    if (mae < best) {
      best = mae;
      if (!SaveSingleNet(out, net)) std::fprintf(stderr, "endgame: cannot write %s\n", out.c_str());
    }
    // Reweighting comes after the measurement and the save. With --hard-every 2 it happens on even
    // epoch numbers.
    if (hard > 0 && epoch % hardEvery == 0) reweight(net);
    return true;
  };
  // The weights are passed by address while reweight changes them from inside the callback. It
  // overwrites elements and never resizes the vector, so the pointer stays valid throughout.
  trainer.Train(all, report, &weights);
  std::printf("best exact MAE %.5f, net in %s\n", best, out.c_str());
  return 0;
}

// Measures one net, from --net or taken out of a full weights file, against the exact table. The
// further reports are independent of each other and stay off unless their option is given a value
// above zero.
int CmdBearoffMae(const CommandArgs& a) {
  BearoffTable table;
  LoadTable(a, table);
  NeuralNet net;
  const std::string path = a.Get("net");
  if (!path.empty()) {
    if (!LoadSingleNet(path, kBearoffInputs, net)) {
      std::fprintf(stderr, "endgame: %s is not a bear-off net\n", path.c_str());
      return 1;
    }
  } else {
    NeuralNet nets[kNetCount];
    // LoadNetWeightsFile fills a whole set of nets, so all four need a place to go, although only
    // the bear-off net is kept.
    NeuralNet* ptrs[kNetCount] = {&nets[0], &nets[1], &nets[2], &nets[3]};
    if (!LoadNetWeightsFile(a.Get("weights").c_str(), ptrs)) {
      std::fprintf(stderr, "endgame: give --net NET or --weights FILE\n");
      return 2;
    }
    net = nets[kBearoffNet];
  }
  std::vector<TrainingSample> exact = ExactSamples(table);
  double mx = 0;
  const double mae = MeanAbsoluteWinError(net, EncodeBearoffInputs, exact, static_cast<int>(a.Int("threads", 6)), &mx);
  std::printf("bear-off net: MAE of the win probability %.5f (max %.4f) over %zu positions of up to 6 checkers a side\n",
              mae, mx, exact.size());
  // The error by the number of checkers of each side.
  if (a.Int("groups", 0) > 0) {
    // Indexed by checker counts from 1 to 6, with slot 0 unused. The first index is board[1], the
    // side on roll, which is why the rows printed below are the side on roll.
    double sum[7][7] = {}, n[7][7] = {};
    alignas(32) float inputs[kBearoffInputs];
    for (const TrainingSample& s : exact) {
      float out[kOutputs];
      EncodeBearoffInputs(SamplePosition(s), inputs);
      net.Evaluate(inputs, out);
      int c0 = 0, c1 = 0;
      for (int i = 0; i < kHomePoints; ++i) {
        c0 += s.board[0][i];
        c1 += s.board[1][i];
      }
      sum[c1][c0] += std::fabs(out[kWin] - s.target[kWin]);
      n[c1][c0] += 1;
    }
    std::printf("MAE by checkers on roll (rows) and of the other side (columns):\n");
    for (int r = 1; r <= 6; ++r) {
      // No division by zero can occur here: the table holds boards for every count from 1 to 6 on
      // both sides, so each cell has samples.
      for (int c = 1; c <= 6; ++c) std::printf(" %.4f", sum[r][c] / n[r][c]);
      std::printf("\n");
    }
  }
  // Positions beyond the table, against their one-ply estimates.
  const long long largeCount = a.Int("large", 0);
  if (largeCount > 0) {
    OneSidedBearoff oneSided;
    oneSided.Compute();
    const int threads = static_cast<int>(a.Int("threads", 6));
    // The default seed is 99 here and 1 in training, so with default settings the net is measured
    // on other positions than those it was trained on. Passing the training seed and thread count
    // would draw the same ones again.
    ReportLarge(net, LargeSamples(table, oneSided, static_cast<size_t>(largeCount), threads, a.Int("seed", 99)),
                threads);
  }
  // Positions of 7 to N checkers on a side against a larger exact table, with
  // the error of the one-ply estimates the net is trained on beside it.
  const int check = static_cast<int>(a.Int("check", 0));
  // A value outside 7 to 9 skips this report without a message. The cost grows fast: 9 checkers
  // mean 5005 boards and 25,050,025 pairs to compute.
  if (check > BearoffTable::kMaxCheckers && check <= 9) {
    const int threads = static_cast<int>(a.Int("threads", 6));
    BearoffTable big(check);
    const auto t0 = Clock::now();
    big.Compute(threads);
    OneSidedBearoff oneSided;
    oneSided.Compute();
    const HomeIndexer& ix = big.GetIndexer();
    const long long pairs = static_cast<long long>(ix.GetCount()) * ix.GetCount();
    // Walks the pairs at an even stride. For 9 checkers and the default count, 25,050,025 /
    // 200,000 gives a step of 125 and 200,401 visited pairs; fewer become samples, since the
    // filter below drops some. The outer max keeps the step at 1 when more pairs are asked for
    // than exist, and the inner one guards against a zero divisor.
    const long long step = std::max<long long>(1, pairs / std::max<long long>(1, a.Int("check-count", 200000)));
    std::vector<TrainingSample> samples;
    for (long long i = 0; i < pairs; i += step) {
      // Splits the pair number just as the table lays out its entries: the quotient is the rank on
      // roll, the remainder the rank of the other side.
      const int ra = static_cast<int>(i / ix.GetCount()), rb = static_cast<int>(i % ix.GetCount());
      const HomeCounts ca = ix.Unrank(ra), cb = ix.Unrank(rb);
      // Leaves out finished games and the pairs the small table already covers, since for those
      // the estimate is not what is being tested.
      if (ra == 0 || rb == 0 || std::max(HomeCheckers(ca), HomeCheckers(cb)) <= BearoffTable::kMaxCheckers) continue;
      Probabilities p{};
      p.p[kWin] = big.GetWin(ra, rb);
      samples.push_back(MakeSample(BearoffPosition(ca, cb), p));
    }
    const std::vector<float> netErrors = WinErrors(net, EncodeBearoffInputs, samples, threads);
    std::vector<float> estimateErrors(samples.size());
    std::atomic<size_t> next{0};
    auto work = [&]() {
      // Each index is claimed once, so the threads write separate elements of estimateErrors.
      // BearoffTarget gets the small table and not big, so the estimate is made with the same
      // means as in training.
      for (size_t i; (i = next.fetch_add(1)) < samples.size();) {
        Probabilities p;
        BearoffTarget(SamplePosition(samples[i]), table, oneSided, p);
        estimateErrors[i] = p.p[kWin] - samples[i].target[kWin];
      }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    double netSum[10] = {}, estSum[10] = {}, n[10] = {};
    for (size_t i = 0; i < samples.size(); ++i) {
      const int most = std::max(SampleCheckers(samples[i], 0), SampleCheckers(samples[i], 1));
      // Slot 0 totals all samples and the other slot is the larger side's checker count. That
      // count is 7 to 9 here, so slots 1 to 6 stay empty and are skipped in the printout.
      for (int g : {0, most}) {
        netSum[g] += std::fabs(netErrors[i]);
        estSum[g] += std::fabs(estimateErrors[i]);
        n[g] += 1;
      }
    }
    std::printf("exact table of up to %d checkers a side (%.1f s): %zu positions with more than 6 on a side, "
                "MAE of the net's win (and of its one-ply training estimate):\n",
                check, Seconds(t0), samples.size());
    for (int g = 0; g <= check; ++g)
      if (n[g] > 0)
        std::printf("  %s %7.0f positions: net %.5f, estimate %.5f\n",
                    g == 0 ? "all     " : (std::to_string(g) + " most").c_str(), n[g], netSum[g] / n[g], estSum[g] / n[g]);
  }
  // The worst positions, for a look at what the net misses.
  const int worst = static_cast<int>(a.Int("worst", 0));
  if (worst > 0) {
    std::vector<std::pair<float, size_t>> errors;
    alignas(32) float inputs[kBearoffInputs];
    for (size_t i = 0; i < exact.size(); ++i) {
      float out[kOutputs];
      EncodeBearoffInputs(SamplePosition(exact[i]), inputs);
      net.Evaluate(inputs, out);
      errors.emplace_back(std::fabs(out[kWin] - exact[i].target[kWin]), i);
    }
    // Only the front of the list is put in order, largest error first. The min keeps the sort
    // boundary inside the list when --worst asks for more positions than there are. Each error
    // carries its index, so the sample can still be found after sorting.
    std::partial_sort(errors.begin(), errors.begin() + std::min<size_t>(worst, errors.size()), errors.end(),
                      [](const auto& x, const auto& y) { return x.first > y.first; });
    for (int k = 0; k < worst && k < static_cast<int>(errors.size()); ++k) {
      const TrainingSample& s = exact[errors[k].second];
      std::printf("  on roll %d%d%d%d%d%d other %d%d%d%d%d%d: exact %.4f error %.4f\n", s.board[1][0], s.board[1][1],
                  s.board[1][2], s.board[1][3], s.board[1][4], s.board[1][5], s.board[0][0], s.board[0][1],
                  s.board[0][2], s.board[0][3], s.board[0][4], s.board[0][5], s.target[kWin], errors[k].first);
    }
  }
  return 0;
}

// Holds the nets by value. Evaluators are built on the addresses of these elements, so a set must
// outlive them and stay where it is.
struct NetSet {
  NeuralNet nets[kNetCount];
};

// Loads the complete weights file first and then replaces single nets in it, an order that matters
// because the file fills all four. An empty race or bearoff name keeps the net from the file.
// After a failure the set may be partly filled and should not be used.
bool LoadSet(const std::string& weights, const std::string& race, const std::string& bearoff, NetSet& set) {
  NeuralNet* ptrs[kNetCount] = {&set.nets[0], &set.nets[1], &set.nets[2], &set.nets[3]};
  if (!LoadNetWeightsFile(weights.c_str(), ptrs)) {
    std::fprintf(stderr, "endgame: %s is not a valid weights file\n", weights.c_str());
    return false;
  }
  if (!race.empty() && !LoadSingleNet(race, kRaceInputs, set.nets[kRaceNet])) {
    std::fprintf(stderr, "endgame: %s is not a race net\n", race.c_str());
    return false;
  }
  if (!bearoff.empty() && !LoadSingleNet(bearoff, kBearoffInputs, set.nets[kBearoffNet])) {
    std::fprintf(stderr, "endgame: %s is not a bear-off net\n", bearoff.c_str());
    return false;
  }
  return true;
}

int CmdRaceData(const CommandArgs& a) {
  const std::string out = a.Get("out");
  if (out.empty()) return 2;
  NetSet set;
  if (!LoadSet(a.Get("weights"), a.Get("race"), a.Get("bearoff"), set)) return 1;
  BearoffTable table;
  LoadTable(a, table);
  OneSidedBearoff oneSided;
  oneSided.Compute();
  const long long positions = a.Int("positions", 100000);
  const int games = static_cast<int>(a.Int("rollouts", 36));
  const int threads = static_cast<int>(a.Int("threads", 6));
  const double share = a.Real("share", 0.2);
  const uint64_t seed = a.Int("seed", 1);
  // Append mode lets several runs build up one file. Each run should get its own --seed, because
  // the same seed and thread number put a generator back in the same starting state.
  FILE* f = std::fopen(out.c_str(), "ab");
  if (!f) {
    std::fprintf(stderr, "endgame: cannot append to %s\n", out.c_str());
    return 1;
  }
  std::mutex mutex;  // guards f
  std::atomic<long long> done{0};
  auto work = [&](int t) {
    // The evaluator, generator and chunk belong to one thread. The nets, the table and the
    // one-sided distributions are shared, and the only things the workers change together are f,
    // under the mutex, and the atomic counter.
    CubelessEvaluator evaluator(&set.nets[0], &set.nets[1], &set.nets[2], &set.nets[3]);
    std::mt19937_64 rng(seed * 1000003ull + t);
    std::vector<TrainingSample> chunk;
    // The counter moves only when a chunk is written, and a thread finishes the positions it has
    // in hand. The total can therefore pass --positions, while a chunk still below 64 when the
    // target is reached is not written.
    while (done.load() < positions) {
      std::vector<Position> found;
      SelfPlayRaces(evaluator, rng, share, [&](const Position& p) { found.push_back(p); });
      for (const Position& p : found) {
        Probabilities r;
        RolloutRace(p, evaluator, &table, &oneSided, games, rng, r);
        chunk.push_back(MakeSample(p, r));
      }
      if (chunk.size() >= 64) {
        // A chunk goes out whole under the lock, so the samples of one game stay next to each
        // other in the file. The block-wise hold-out of train-race relies on that.
        std::lock_guard<std::mutex> lock(mutex);
        std::fwrite(chunk.data(), sizeof(TrainingSample), chunk.size(), f);
        std::fflush(f);
        done += static_cast<long long>(chunk.size());
        chunk.clear();
      }
    }
  };
  const auto t0 = Clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work, t);
  bg_tools::ProgressLine progress;
  // All the work is done in the pool; this thread only wakes every five seconds to report. The
  // file is closed after the join, since a worker may still be writing when the target is reached.
  while (done.load() < positions) {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    progress.Report("race-data: %lld / %lld positions, %.1f / s", done.load(), positions, done.load() / Seconds(t0));
  }
  for (std::thread& t : pool) t.join();
  std::fclose(f);
  progress.Done();
  std::printf("race-data: %lld positions with %d rollouts each in %.0f s\n", done.load(), games, Seconds(t0));
  return 0;
}

int CmdTrainRace(const CommandArgs& a) {
  const std::string out = a.Get("out");
  std::vector<TrainingSample> all;
  if (out.empty() || !ReadSampleFiles(a.Get("data"), all)) return 2;
  const int threads = static_cast<int>(a.Int("threads", 6));
  // Hold out every k-th block of 1024 samples for the error figure (the
  // positions of one game lie together in the file, so whole games stay out).
  const size_t every = static_cast<size_t>(std::max<long long>(2, a.Int("holdout-every", 20)));
  std::vector<TrainingSample> train, held;
  for (size_t i = 0; i < all.size(); ++i) ((i / 1024) % every == 0 ? held : train).push_back(all[i]);
  std::fprintf(stderr, "%zu training and %zu held-out positions\n", train.size(), held.size());
  NeuralNet net;
  const std::string init = a.Get("init");
  NetSet ref;
  // The reference is optional: if its file cannot be loaded, LoadSet prints a message and training
  // goes on without it.
  const bool haveRef = !a.Get("weights").empty() && LoadSet(a.Get("weights"), "", "", ref);
  if (haveRef)
    std::printf("reference race net of %s: held-out MAE %.5f, training MAE %.5f\n", a.Get("weights").c_str(),
                MeanAbsoluteWinError(ref.nets[kRaceNet], EncodeRaceInputs, held, threads),
                MeanAbsoluteWinError(ref.nets[kRaceNet], EncodeRaceInputs, train, threads));
  // The word "weights" means the reference net only when that net was loaded. Otherwise it is
  // tried as a file name like any other value, and the command ends with 1 if that fails.
  if (init == "weights" && haveRef) {
    net = ref.nets[kRaceNet];
  } else if (!init.empty()) {
    if (!LoadSingleNet(init, kRaceInputs, net)) {
      std::fprintf(stderr, "endgame: %s is not a race net\n", init.c_str());
      return 1;
    }
  } else {
    RandomNet(net, kRaceInputs, a.Int("seed", 1));
  }
  const TrainerSettings s = ReadTrainerSettings(a, 0.001);
  NetTrainer trainer(net, EncodeRaceInputs, s);
  double best = 1e9;
  const auto t0 = Clock::now();
  trainer.Train(train, [&](int epoch, double loss) {
    const double mae = MeanAbsoluteWinError(net, EncodeRaceInputs, held, threads);
    const double maeTrain = MeanAbsoluteWinError(net, EncodeRaceInputs, train, threads);
    std::printf("epoch %d: loss %.5f, held-out MAE %.5f, training MAE %.5f, %.0f s\n", epoch, loss, mae, maeTrain,
                Seconds(t0));
    std::fflush(stdout);
    // The held-out error decides which epoch is kept, so a net that goes on improving on its
    // training samples alone does not replace the saved one.
    if (mae < best) {
      best = mae;
      if (!SaveSingleNet(out, net)) std::fprintf(stderr, "endgame: cannot write %s\n", out.c_str());
    }
    return true;
  });
  std::printf("best held-out MAE %.5f, net in %s\n", best, out.c_str());
  return 0;
}

int CmdCombine(const CommandArgs& a) {
  const std::string base = a.Get("base"), out = a.Get("out");
  if (base.empty() || out.empty()) return 2;
  // The result is an error message, and an empty string means success. Race and bear-off names
  // that were not given are passed on as empty strings.
  const std::string error = CombineWeights(base, a.Get("race"), a.Get("bearoff"), out);
  if (!error.empty()) {
    std::fprintf(stderr, "endgame: %s\n", error.c_str());
    return 1;
  }
  std::printf("combine: wrote %s\n", out.c_str());
  return 0;
}

int CmdDuel(const CommandArgs& a) {
  NetSet setA, setB;
  if (!LoadSet(a.Get("a"), "", "", setA) || !LoadSet(a.Get("b"), "", "", setB)) return 1;
  // Games are played in pairs with the same dice, so an odd number is rounded down: 10,001 games
  // become 5000 pairs.
  const long long pairs = a.Int("games", 10000) / 2;
  const int threads = static_cast<int>(a.Int("threads", 6));
  const uint64_t seed = a.Int("seed", 1);
  std::atomic<long long> next{0}, done{0};
  std::mutex mutex;  // guards the totals
  double winSum = 0, winSq = 0, ptsSum = 0, ptsSq = 0;
  long long differ = 0;
  auto work = [&]() {
    CubelessEvaluator ea(&setA.nets[0], &setA.nets[1], &setA.nets[2], &setA.nets[3]);
    CubelessEvaluator eb(&setB.nets[0], &setB.nets[1], &setB.nets[2], &setB.nets[3]);
    MoveChooser ca = [&](Position& pos, int d1, int d2) { PlayBestMove(ea, pos, d1, d2); };
    MoveChooser cb = [&](Position& pos, int d1, int d2) { PlayBestMove(eb, pos, d1, d2); };
    // Each thread sums into its own variables and takes the mutex once at the end, so the games
    // themselves run without waiting for each other.
    double ws = 0, wq = 0, ps = 0, pq = 0;
    long long diff = 0;
    for (long long i; (i = next.fetch_add(1)) < pairs;) {
      // The generator is seeded from the pair number and not from the thread, so the dice of a
      // pair do not depend on the thread count or on which thread plays it. d2 is copied before
      // the first game uses d1, which gives both games the same sequence.
      std::mt19937_64 d1(seed * 1000003ull + static_cast<uint64_t>(i)), d2 = d1;
      const int r1 = PlayBenchmarkGame(ca, cb, d1);
      // The nets swap seats for the second game, and the minus sign turns its result back to the
      // view of net A. If A wins the first game by 1 and loses the second by 2, r1 is 1 and r2 is
      // -2, so the pair counts as w = 0.5 and p = -0.5.
      const int r2 = -PlayBenchmarkGame(cb, ca, d2);
      const double w = ((r1 > 0) + (r2 > 0)) / 2.0, p = (r1 + r2) / 2.0;
      ws += w;
      wq += w * w;
      ps += p;
      pq += p * p;
      // -r2 is the second result from the first seat's view. It equals r1 when swapping the nets
      // changed nothing, so two identical sets should give a count of zero.
      diff += r1 != -r2 ? 1 : 0;
      done.fetch_add(1);
    }
    std::lock_guard<std::mutex> lock(mutex);
    winSum += ws;
    winSq += wq;
    ptsSum += ps;
    ptsSq += pq;
    differ += diff;
  };
  const auto t0 = Clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work);
  bg_tools::ProgressLine progress;
  while (done.load() < pairs) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    progress.Report("duel: %lld / %lld games", 2 * done.load(), 2 * pairs);
  }
  for (std::thread& t : pool) t.join();
  progress.Done();
  const double n = static_cast<double>(pairs);
  // Standard error of a mean over pairs, not over games, because two games on the same dice are
  // not independent. Two pairs scoring 0 and 1 give a variance of (0.5 - 0.25) x 2 / 1 = 0.5 and
  // an error of sqrt(0.5 / 2) = 0.5. The max absorbs a slightly negative variance from rounding,
  // and fewer than two pairs yield 0.
  auto se = [n](double sum, double sq) {
    const double mean = sum / n;
    return n > 1 ? std::sqrt(std::max(0.0, (sq / n - mean * mean) * n / (n - 1)) / n) : 0.0;
  };
  std::printf("duel %s vs %s: %lld games (duplicate dice), win %.4f +- %.4f, ppg %+.4f +- %.4f, "
              "%lld of %lld dice sequences with different results, %.0f s\n",
              a.Get("a").c_str(), a.Get("b").c_str(), 2 * pairs, winSum / n, se(winSum, winSq), ptsSum / n,
              se(ptsSum, ptsSq), differ, pairs, Seconds(t0));
  return 0;
}

void Usage() {
  std::fprintf(stderr,
               "usage: endgame table --out FILE [--threads N]\n"
               "       endgame train-bearoff --out NET [--table FILE] [--large N] [--epochs N] [--init NET]\n"
               "                             [--rate R] [--final-rate R] [--batch N] [--exact-repeat K]\n"
               "                             [--small-boost N] [--hidden-rate F] [--loss squared|absolute]\n"
               "                             [--gradient smooth] [--win-weight F] [--cycles N] [--holdout N]\n"
               "                             [--large-weight F] [--hard P] [--hard-every K] [--middle N]\n"
               "       endgame bearoff-mae [--table FILE] (--net NET | --weights FILE) [--groups 1] [--worst N]\n"
               "                           [--large N] [--check 7-9] [--check-count N]\n"
               "       endgame race-data --weights FILE [--race NET] [--bearoff NET] [--table FILE] --out FILE\n"
               "                         [--positions N] [--rollouts G] [--share S]\n"
               "       endgame train-race --data FILE[,FILE...] --out NET [--weights FILE] [--init NET|weights]\n"
               "       endgame combine --base FILE [--race NET] [--bearoff NET] --out FILE\n"
               "       endgame duel --a FILE --b FILE [--games N]\n"
               "every command takes --threads N (default 6) and --seed N\n");
}

}  // namespace

int main(int argc, char** argv) {
  CommandArgs args;
  // The argc test comes first, so argv[1] is read below only when a command word exists.
  if (argc < 2 || !ParseCommandArgs(argc, argv, args)) {
    Usage();
    return 2;
  }
  const std::string cmd = argv[1];
  // Starting at 2 means an unknown command needs no case of its own: it keeps this value and gets
  // the usage text. A command that returns 1 has printed its own message and does not get it.
  int rc = 2;
  if (cmd == "table") rc = CmdTable(args);
  else if (cmd == "train-bearoff") rc = CmdTrainBearoff(args);
  else if (cmd == "bearoff-mae") rc = CmdBearoffMae(args);
  else if (cmd == "race-data") rc = CmdRaceData(args);
  else if (cmd == "train-race") rc = CmdTrainRace(args);
  else if (cmd == "combine") rc = CmdCombine(args);
  else if (cmd == "duel") rc = CmdDuel(args);
  else std::fprintf(stderr, "endgame: unknown command \"%s\"\n", cmd.c_str());
  if (rc == 2) Usage();
  return rc;
}
