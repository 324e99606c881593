// train: temporal-difference self-play trainer of the opponent's four networks.
//
// Each worker thread plays games against itself with its own copy of the
// networks, choosing moves exactly as the advanced level does (one ply, no
// noise), and after every move pulls the evaluation of the position before the
// move towards that of the position after it (TD(0)); finished games give the
// exact result. Every few games a worker adds its change to the shared master
// networks and takes the master back. The master is written as a checkpoint in
// the engine's weights format, and a log line with the speed and a quick
// measurement against the public benchmark evaluator is appended.
#include "engine/encoders.h"
#include "engine/evaluator.h"
#include "engine/neural_net.h"
#include "engine/plied_best_move.h"
#include "tools/pubeval/benchmark_game.h"
#include "tools/pubeval/pubeval.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using namespace BG;

// Trains the four networks by self-play on several threads. main parses the options into
// Shared::settings, loads or randomises the master, starts the Workers and then supervises, waking
// each second to see whether it is time to save, measure and log. Workers train private copies
// with TrainStep and hand their changes to the master through AddDelta. The mutex covers the
// master alone; the counters and the stop flag are atomic, and the settings need no lock because
// main finishes writing them before the first thread starts.
struct Settings {
  std::string in;   // checkpoint to continue from ("" = fresh random nets, with fresh)
  bool fresh = false;
  std::string out;  // checkpoint written ("" = the one continued from)
  std::string log;  // "" = train.log in the folder of the checkpoint written
  int threads = 8;
  long long games = 0;  // 0 = until stopped
  double alpha = 0.01;  // learning rate, in units of the unscaled network
  double alphaMin = 0.002;
  double decayGames = 2000000;  // alpha = max(alphaMin, alpha / (1 + games / decayGames))
  int mergeEvery = 4;           // games between merges of a worker into the master
  int saveSeconds = 300;
  int benchGames = 1000;  // duplicate-dice games against the benchmark per checkpoint (0 = none)
  uint64_t seed = 0;      // 0 = from the clock
  long long startGames = 0;
  bool frozen[kNetCount] = {};  // nets left as loaded (e.g. race and bear-off nets trained elsewhere)
};

// Copying a NetSet has to give independent weights: Worker trains `local` while `base` must keep
// the values of the last merge.
struct NetSet {
  NeuralNet nets[kNetCount];
  NeuralNet* Ptr(int i) { return &nets[i]; }
};

// The same seed gives the same starting networks. Biases are not drawn here; they stay as
// InitEmptyNet leaves them.
void RandomNets(NetSet& set, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<float> hidden(-1.0f, 1.0f);  // 0.1 x these in unscaled units
  std::uniform_real_distribution<float> output(-0.1f, 0.1f);
  for (int n = 0; n < kNetCount; ++n) {
    InitEmptyNet(set.nets[n], kNetInputs[n]);
    for (float& w : set.nets[n].HiddenWeights()) w = hidden(rng);
    for (float& w : set.nets[n].OutputWeights()) w = output(rng);
  }
  // The crashed net starts as a twin of the contact net, which discards its own draws. Skipping
  // those draws would still change the nets drawn after it for a given seed.
  set.nets[kCrashedNet] = set.nets[kContactNet];
}

// master += share x (local - base). Summing the workers' full changes would
// overshoot (each one corrects the same error), so each adds its share.
void AddDelta(NeuralNet& master, const NeuralNet& local, const NeuralNet& base, float share) {
  auto add = [share](NetWeights& m, const NetWeights& l, const NetWeights& b) {
    // Adding the difference, not the local value, keeps what other workers merged in the meantime.
    // With share 1/8, a weight that went from 0.40 to 0.48 locally moves the master by 0.01.
    for (size_t i = 0; i < m.size(); ++i) m[i] += share * (l[i] - b[i]);
  };
  add(master.HiddenWeights(), local.HiddenWeights(), base.HiddenWeights());
  add(master.OutputWeights(), local.OutputWeights(), base.OutputWeights());
  add(master.HiddenBiases(), local.HiddenBiases(), base.HiddenBiases());
  add(master.OutputBiases(), local.OutputBiases(), base.OutputBiases());
}

// Must cover the same classes as NetFor, since Worker picks the net with one and the encoder with
// the other. Over has no encoder; Worker avoids calling the null result by testing NetFor's -1
// first.
InputEncoder EncoderFor(PositionClass cls) {
  switch (cls) {
    case Bearoff: return EncodeBearoffInputs;
    case Race: return EncodeRaceInputs;
    case Crashed: return EncodeCrashedInputs;
    case Contact: return EncodeContactInputs;
    case Over: break;
  }
  return nullptr;
}

int NetFor(PositionClass cls) {
  switch (cls) {
    case Bearoff: return kBearoffNet;
    case Race: return kRaceNet;
    case Crashed: return kCrashedNet;
    case Contact: return kContactNet;
    case Over: break;
  }
  return -1;
}

// One gradient step of the net towards the target probabilities.
void TrainStep(NeuralNet& net, const float* inputs, const float* target, float alpha) {
  alignas(32) float hidden[kHiddenUnits];
  float out[kOutputs];
  // The hidden activations are needed as well as the outputs: they scale the output weight steps
  // and give the slope for the hidden layer.
  net.EvaluateWithHidden(inputs, hidden, out);
  float deltaOut[kOutputs];
  // Cross-entropy gradient at the sigmoid outputs: no saturation when an output is far off.
  for (unsigned k = 0; k < kOutputs; ++k) deltaOut[k] = target[k] - out[k];
  alignas(32) float deltaHidden[kHiddenUnits] = {};
  NetWeights& ow = net.OutputWeights();
  for (unsigned k = 0; k < kOutputs; ++k) {
    // Output weights are stored as one row of kHiddenUnits values per output.
    float* row = ow.data() + k * kHiddenUnits;
    const float d = deltaOut[k];
    for (unsigned j = 0; j < kHiddenUnits; ++j) {
      // Reads the weight before the next line changes it, so the error sent back belongs to the
      // weights that produced `out`.
      deltaHidden[j] += d * row[j];
      row[j] += alpha * d * hidden[j];
    }
    net.OutputBiases()[k] += alpha * d;
  }
  // Hidden sums are scaled by 0.1: a step of alpha in unscaled units is 10 x alpha here.
  const float alphaHidden = alpha * 10.0f;
  // hidden x (1 - hidden) is the sigmoid's slope. With alpha 0.01, an activation of 0.5 and a
  // collected error of 0.2, the step is 0.2 x 0.25 x 0.1 = 0.005.
  for (unsigned j = 0; j < kHiddenUnits; ++j) deltaHidden[j] *= hidden[j] * (1.0f - hidden[j]) * alphaHidden;
  float* hb = net.HiddenBiases().data();
  for (unsigned j = 0; j < kHiddenUnits; ++j) hb[j] += deltaHidden[j];
  float* hw = net.HiddenWeights().data();
  const unsigned inputsCount = net.GetInputCount();
  for (unsigned i = 0; i < inputsCount; ++i) {
    const float x = inputs[i];
    // A zero input would add zero to its whole row, so skipping it saves work without changing the
    // result.
    if (x == 0.0f) continue;
    // Hidden weights are grouped by input, unlike the output weights: the weight from input i to
    // hidden unit j is at i * kHiddenUnits + j.
    float* row = hw + static_cast<size_t>(i) * kHiddenUnits;
    for (unsigned j = 0; j < kHiddenUnits; ++j) row[j] += deltaHidden[j] * x;
  }
}

// Lives in main and is used by the workers through a reference, so they must be joined before it
// goes. `games` counts this run alone; settings.startGames is added wherever the total matters.
struct Shared {
  std::mutex mutex;  // guards master
  NetSet master;
  std::atomic<long long> games{0};
  std::atomic<long long> moves{0};
  std::atomic<bool> stop{false};
  Settings settings;
};

// With the defaults the rate is 0.01 at 0 games, 0.005 at 2 million and 0.002 at 8 million, where
// the floor takes over. `games` is the total over all runs, so a continued run does not jump back
// to the first rate.
float AlphaAt(const Settings& s, long long games) {
  const double a = s.alpha / (1.0 + games / s.decayGames);
  return static_cast<float>(a < s.alphaMin ? s.alphaMin : a);
}

void Worker(Shared& shared, int index) {
  NetSet local, base;
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    local = shared.master;
  }
  // `base` remembers the state the training started from, so that `local - base` is this worker's
  // own change.
  base = local;
  // The index gives every worker its own dice. With several threads a fixed seed still does not
  // repeat a run exactly, because the order of merges depends on timing.
  std::mt19937_64 dice(shared.settings.seed * 1000003ull + static_cast<uint64_t>(index) * 7919ull + 1);
  // The evaluator is given pointers into `local`, so that object must outlive it and stay in
  // place; merges assign to it and do not replace it.
  CubelessEvaluator evaluator(local.Ptr(kContactNet), local.Ptr(kCrashedNet), local.Ptr(kRaceNet),
                              local.Ptr(kBearoffNet));
  const MatchState money;
  // One buffer serves the encoders of all four classes, so kContactInputs must not be smaller than
  // any other net's input count.
  alignas(32) float inputs[kContactInputs];
  int sinceMerge = 0;
  // The flag is looked at between games, so a worker finishes its current game after a stop.
  // Changes since its last merge are then dropped.
  while (!shared.stop.load(std::memory_order_relaxed)) {
    const float alpha = AlphaAt(shared.settings, shared.games.load(std::memory_order_relaxed) + shared.settings.startGames);
    Position pos = StartingPosition();
    long long moves = 0;
    // The limit ends a game that does not finish by itself; such a game still counts in the
    // totals.
    for (int turn = 0; turn < 10000; ++turn) {
      const int d1 = static_cast<int>(dice() % 6) + 1;
      const int d2 = static_cast<int>(dice() % 6) + 1;
      // FindBestMoveWith changes `pos` in place, and the training below needs the position as it
      // was before the move.
      const Position before = pos;
      GeneratorMove best;
      FindBestMoveWith(evaluator, money, best, d1, d2, pos);
      ++moves;
      // Target: the position after the move, opponent on roll, turned to the mover's view.
      Probabilities target;
      evaluator.Evaluate(pos, target);
      FlipProbabilities(target);
      // The net is chosen by the position before the move, while the target may come from another
      // net. This is how a race result reaches the contact net when a move breaks contact.
      const PositionClass cls = ClassifyPosition(before);
      const int net = NetFor(cls);
      if (net >= 0 && !shared.settings.frozen[net]) {
        EncoderFor(cls)(before, inputs);
        TrainStep(local.nets[net], inputs, target.p, alpha);
      }
      // After the move the mover's checkers are in board[0]. The test comes after the training
      // step, so the winning move is trained on the final result too.
      if (CheckersInPlay(pos.board[0]) == 0) break;
    }
    shared.games.fetch_add(1, std::memory_order_relaxed);
    shared.moves.fetch_add(moves, std::memory_order_relaxed);
    if (++sinceMerge >= shared.settings.mergeEvery) {
      sinceMerge = 0;
      std::lock_guard<std::mutex> lock(shared.mutex);
      // The lock is held until `local` has been refreshed, so the merge and the copy taken back
      // belong together. With 8 threads each worker adds an eighth of its change.
      const float share = 1.0f / static_cast<float>(shared.settings.threads);
      for (int n = 0; n < kNetCount; ++n) AddDelta(shared.master.nets[n], local.nets[n], base.nets[n], share);
      local = shared.master;
      // Without this reset the next merge would count the same change again, together with the
      // work of the other workers.
      base = local;
    }
  }
}

// Win rate and points per game of the nets against the benchmark, duplicate dice.
void BenchAgainstPubeval(NetSet& nets, int games, uint64_t seed, double& winRate, double& ppg) {
  CubelessEvaluator evaluator(nets.Ptr(kContactNet), nets.Ptr(kCrashedNet), nets.Ptr(kRaceNet),
                              nets.Ptr(kBearoffNet));
  const MatchState money;
  MoveChooser engine = [&](Position& pos, int d1, int d2) {
    GeneratorMove best;
    FindBestMoveWith(evaluator, money, best, d1, d2, pos);
  };
  MoveChooser pubeval = [](Position& pos, int d1, int d2) { PubevalMove(pos, d1, d2); };
  int wins = 0;
  long long points = 0;
  for (int g = 0; g < games / 2; ++g) {
    // Both generators start from the same seed, so the two games of a pair get the same dice
    // stream with the seats swapped, which evens out much of the luck.
    std::mt19937_64 a(seed + g), b(seed + g);
    const int r1 = PlayBenchmarkGame(engine, pubeval, a);
    // The result is from the first player's view, so it is negated when the engine sits second. If
    // the engine wins 2 points first and the benchmark then wins 1, the pair adds 2 - 1 = 1 point
    // and one win.
    const int r2 = -PlayBenchmarkGame(pubeval, engine, b);
    wins += (r1 > 0) + (r2 > 0);
    points += r1 + r2;
  }
  // An odd count loses its last game: 1001 gives 1000 played. With 0 or 1 nothing is played, and
  // the rates are 0 instead of a division by zero.
  const int played = (games / 2) * 2;
  winRate = played ? static_cast<double>(wins) / played : 0.0;
  ppg = played ? static_cast<double>(points) / played : 0.0;
}

// The time is UTC, so log lines from machines in different time zones can be compared.
std::string Now() {
  char buf[64];
  const std::time_t t = std::time(nullptr);
  std::strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", std::gmtime(&t));
  return buf;
}

// Opens and closes the file for each line, so earlier lines are already handed to the system if
// the run is stopped. A log that cannot be opened gives a message and does not end the training.
void AppendLog(const std::string& path, const std::string& line) {
  FILE* f = std::fopen(path.c_str(), "a");
  if (!f) {
    std::fprintf(stderr, "train: cannot append to %s\n", path.c_str());
    return;
  }
  std::fprintf(f, "%s\n", line.c_str());
  std::fclose(f);
  std::fprintf(stderr, "%s\n", line.c_str());
}

// A missing or unreadable state file counts as 0 games, so a plain weights file can be continued;
// its learning rate then starts from the top.
long long ReadStateGames(const std::string& out) {
  FILE* f = std::fopen((out + ".state").c_str(), "r");
  if (!f) return 0;
  long long games = 0;
  if (std::fscanf(f, "games %lld", &games) != 1) games = 0;
  std::fclose(f);
  return games;
}

void WriteStateGames(const std::string& out, long long games) {
  const std::string tmp = out + ".state.tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "games %lld\n", games);
  // The rename puts the finished file in place in one step, and a failed close leaves the previous
  // count standing.
  if (std::fclose(f) == 0) std::rename(tmp.c_str(), (out + ".state").c_str());
}

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: train --in CHECKPOINT [--out FILE] [options]   continue a run\n"
               "       train --new --out FILE [options]               start from random networks\n"
               "options: [--log FILE] [--threads N] [--games N] [--alpha A] [--alpha-min A]\n"
               "         [--decay-games N] [--merge-every N] [--save-seconds S] [--bench-games N]\n"
               "         [--seed N] [--freeze NET,...]\n"
               "Self-play training of the opponent's networks, until --games N games (default: until\n"
               "stopped with Ctrl+C; the last checkpoint stays). Every --save-seconds (300) the\n"
               "networks go to --out (default: the --in file) with the games count in OUT.state, and a\n"
               "line with the speed and a quick result against the benchmark goes to the log (default:\n"
               "train.log beside --out) and to standard error. NET is contact, crashed, race or\n"
               "bearoff: a frozen net is evaluated but not trained. tools/train/runs holds the run\n"
               "whose checkpoint the game's networks came from.\n");
}

// Fills `s`; on a bad argument returns false with `error` naming it and why (empty for --help).
bool ParseArgs(int argc, char** argv, Settings& s, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&](const char*& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    // Returns false with `error` still empty, which main takes as a request for help: usage on
    // standard output and exit code 0.
    if (a == "--help" || a == "-h") return false;
    if (a == "--new") {
      s.fresh = true;
      continue;
    }
    static const char* const kValued[] = {"--in", "--out", "--log", "--threads", "--games", "--alpha", "--alpha-min",
                                          "--decay-games", "--merge-every", "--save-seconds", "--bench-games",
                                          "--seed", "--freeze"};
    // Checked before a value is taken, so an unknown option at the end of the line is reported as
    // unknown and not as lacking a value.
    if (std::find(std::begin(kValued), std::end(kValued), a) == std::end(kValued)) {
      error = a + ": unknown option";
      return false;
    }
    if (!next(v)) {
      error = a + ": needs a value";
      return false;
    }
    // Numbers are read whole: "--games 1e6" or "--threads x" is refused, not read as 1 or 0.
    auto whole = [&](auto& out, long long low) {
      // strtoll sets errno on overflow but does not clear it on success, so an old value would
      // make a good number look bad.
      errno = 0;
      char* end = nullptr;
      const long long n = std::strtoll(v, &end, 10);
      // `end == v` catches a text without digits and `*end != 0` catches leftovers: for "1e6" the
      // reading stops at the "e".
      if (end == v || *end != 0 || errno != 0 || n < low || n > 1000000000000LL) {
        error = a + " " + v + ": give a whole number of at least " + std::to_string(low);
        return false;
      }
      out = static_cast<std::remove_reference_t<decltype(out)>>(n);
      return true;
    };
    auto real = [&](double& out) {
      errno = 0;
      char* end = nullptr;
      out = std::strtod(v, &end);
      if (end == v || *end != 0 || errno != 0) {
        error = a + " " + v + ": not a number";
        return false;
      }
      return true;
    };
    if (a == "--in") s.in = v;
    else if (a == "--out") s.out = v;
    else if (a == "--log") s.log = v;
    else if (a == "--threads") { if (!whole(s.threads, 1)) return false; }
    else if (a == "--games") { if (!whole(s.games, 0)) return false; }
    else if (a == "--alpha") { if (!real(s.alpha)) return false; }
    else if (a == "--alpha-min") { if (!real(s.alphaMin)) return false; }
    else if (a == "--decay-games") { if (!real(s.decayGames)) return false; }
    else if (a == "--merge-every") { if (!whole(s.mergeEvery, 1)) return false; }
    else if (a == "--save-seconds") { if (!whole(s.saveSeconds, 1)) return false; }
    else if (a == "--bench-games") { if (!whole(s.benchGames, 0)) return false; }
    else if (a == "--seed") { if (!whole(s.seed, 0)) return false; }
    else if (a == "--freeze") {
      std::string list = v;
      // `start <= size` lets an empty name through to the check, so "race," is refused for its
      // empty second name. For "contact,race" the names end at 7 and 12, and start = 13 ends the
      // loop.
      for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, end - start);
        // The names stand in the order of the net indexes, because the place found here is used
        // directly as the index into `frozen`.
        const char* names[kNetCount] = {"contact", "crashed", "race", "bearoff"};
        int found = -1;
        for (int n = 0; n < kNetCount; ++n)
          if (name == names[n]) found = n;
        if (found < 0) {
          error = "--freeze " + list + ": \"" + name + "\" is not contact, crashed, race or bearoff";
          return false;
        }
        s.frozen[found] = true;
        start = end + 1;
      }
    } else {
      error = a + ": unknown option";
      return false;
    }
  }
  // Checked after all options are read, so their order on the command line does not matter; the
  // first rule broken is the one reported. decayGames must be above 0 because AlphaAt divides by
  // it.
  if (s.threads <= 0) error = "--threads: give 1 or more";
  else if (s.mergeEvery <= 0) error = "--merge-every: give 1 or more";
  else if (s.saveSeconds <= 0) error = "--save-seconds: give 1 or more";
  else if (s.alpha <= 0) error = "--alpha: give a rate above 0";
  else if (s.decayGames <= 0) error = "--decay-games: give a count above 0";
  else if (s.in.empty() && !s.fresh) error = "give --in CHECKPOINT to continue a run, or --new to start one";
  else if (!s.in.empty() && s.fresh) error = "--in and --new: give one of them";
  else if (s.fresh && s.out.empty()) error = "--new needs --out FILE, the checkpoint to write";
  if (!error.empty()) return false;
  // Has to come before the log default, which is built from `out`: "runs/a.bgnet" gives
  // "runs/train.log", and "a.bgnet" gives "train.log" in the current folder.
  if (s.out.empty()) s.out = s.in;
  if (s.log.empty()) {
    const size_t slash = s.out.rfind('/');
    s.log = (slash == std::string::npos ? std::string() : s.out.substr(0, slash + 1)) + "train.log";
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Shared shared;
  Settings& s = shared.settings;
  std::string error;
  if (!ParseArgs(argc, argv, s, error)) {
    if (error.empty()) {
      Usage(stdout);
      return 0;
    }
    std::fprintf(stderr, "train: %s\n", error.c_str());
    Usage(stderr);
    return 2;
  }
  // 0 means "not given", so --seed 0 also takes the clock. The seed chosen goes into the start
  // line of the log.
  if (s.seed == 0) s.seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  if (!s.in.empty()) {
    NeuralNet* nets[kNetCount] = {shared.master.Ptr(0), shared.master.Ptr(1), shared.master.Ptr(2),
                                  shared.master.Ptr(3)};
    if (!LoadNetWeightsFile(s.in.c_str(), nets)) {
      std::fprintf(stderr, "train: %s is not a valid weights file\n", s.in.c_str());
      return 1;
    }
    // The count is read from beside the checkpoint loaded, not beside --out, since it belongs to
    // those weights.
    s.startGames = ReadStateGames(s.in);
  } else {
    RandomNets(shared.master, s.seed);
  }
  // The folder of the checkpoint is made when missing, so a new run can name a new folder.
  if (const std::filesystem::path folder = std::filesystem::path(s.out).parent_path(); !folder.empty()) {
    std::error_code failure;
    // With an error_code the call reports failure without throwing, and a folder that already
    // exists is no failure.
    std::filesystem::create_directories(folder, failure);
    if (failure) {
      std::fprintf(stderr, "train: --out %s: cannot make its folder: %s\n", s.out.c_str(), failure.message().c_str());
      return 1;
    }
  }
  char line[512];
  std::snprintf(line, sizeof(line),
                "%s start: from %s (%lld games before), threads %d, alpha %.4f min %.4f decay %.0f, merge %d, seed %llu%s%s%s%s",
                Now().c_str(), s.in.empty() ? "random" : s.in.c_str(), s.startGames, s.threads, s.alpha, s.alphaMin,
                s.decayGames, s.mergeEvery, static_cast<unsigned long long>(s.seed), s.frozen[0] ? ", contact frozen" : "",
                s.frozen[1] ? ", crashed frozen" : "", s.frozen[2] ? ", race frozen" : "", s.frozen[3] ? ", bearoff frozen" : "");
  AppendLog(s.log, line);

  std::vector<std::thread> workers;
  // std::thread copies its arguments, and Shared cannot be copied because of its mutex and
  // atomics, hence std::ref.
  for (int t = 0; t < s.threads; ++t) workers.emplace_back(Worker, std::ref(shared), t);

  auto last = std::chrono::steady_clock::now();
  long long lastGames = 0;
  int round = 0;
  while (true) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long long games = shared.games.load();
    // --games counts the games of this run, not the earlier ones. The check runs at most once a
    // second, so a run normally ends somewhat past the limit.
    const bool done = s.games > 0 && games >= s.games;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - last).count();
    if (!done && elapsed < s.saveSeconds) continue;
    // Stopping does not wait for the workers: the snapshot below may miss games still being
    // played, and merges made after it do not reach the last checkpoint.
    if (done) shared.stop = true;
    NetSet snapshot;
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      // Saving and benchmarking work on this copy, so the lock is held just for the copying and
      // the workers keep merging meanwhile.
      snapshot = shared.master;
    }
    const NeuralNet* nets[kNetCount] = {snapshot.Ptr(0), snapshot.Ptr(1), snapshot.Ptr(2), snapshot.Ptr(3)};
    const long long total = games + s.startGames;
    const bool saved = SaveNetWeightsFile(s.out.c_str(), nets);
    // Written only after the weights were saved, so the games count does not run ahead of the
    // checkpoint beside it.
    if (saved) WriteStateGames(s.out, total);
    double winRate = 0, ppg = 0;
    // Each checkpoint gets other dice, but the seed depends on the round alone, so the nth
    // checkpoints of two runs with equal --bench-games meet the same dice.
    if (s.benchGames > 0) BenchAgainstPubeval(snapshot, s.benchGames, 1000003ull * (++round), winRate, ppg);
    std::snprintf(line, sizeof(line),
                  "%s games %lld (this run %lld), %.1f games/s, %.1f moves/game, alpha %.4f, vs benchmark %d games: "
                  "win %.3f ppg %+.3f%s",
                  Now().c_str(), total, games, (games - lastGames) / elapsed,
                  games ? static_cast<double>(shared.moves.load()) / games : 0.0, AlphaAt(s, total), s.benchGames,
                  winRate, ppg, saved ? "" : " (checkpoint NOT written)");
    AppendLog(s.log, line);
    last = std::chrono::steady_clock::now();
    // Read again together with the clock, so games played while saving and benchmarking are left
    // out of the next speed figure, in both count and time.
    lastGames = shared.games.load();
    if (done) break;
  }
  // The workers use `shared` until they return, and destroying a thread that was not joined would
  // terminate the program.
  for (std::thread& t : workers) t.join();
  return 0;
}
