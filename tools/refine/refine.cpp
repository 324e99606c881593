// refine: supervised refinement of the contact and crashed nets on targets better than their own value.
//
//   refine collect --weights W --out FILE   self-play positions: contact ones sampled, every crashed one,
//                                           more crashed ones from games continued from them; deduplicated
//   refine label --weights W --in FILE --out FILE [--target lookahead|twoply|rollout]
//                                           targets of each position, appended to FILE.part in whole
//                                           chunks; stops at --until or --count and resumes where it stopped
//   refine train --weights W --data FILE[,FILE...] --out W2 [--net contact|crashed|both]
//                                           the nets trained from W's on the targets; W2 is a full weights file
//   refine stats --data FILE [--weights W]  counts by class, and W's error against the targets
//   refine merge --data F1,F2.. --out F     one sample a position, later files' targets replacing earlier ones
//   refine disagree --a F1 --b F2 --out F   the positions whose targets differ most between two files
//   refine quality-set --weights W --out F  self-play positions with dice, every move valued by two-ply lookahead
//   refine quality --weights W --set F      how often W's one-ply pick is the set's best move, equity given away
#include "engine/encoders.h"
#include "engine/evaluator.h"
#include "engine/move_generator.h"
#include "engine/neural_net.h"
#include "tools/common/progress_line.h"
#include "tools/endgame/command_args.h"
#include "tools/endgame/net_trainer.h"
#include "tools/endgame/race_rollout.h"
#include "tools/endgame/sample_file.h"
#include "tools/refine/lookahead.h"
#include "tools/refine/move_quality.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using namespace BG;
using Clock = std::chrono::steady_clock;

// Gathers backgammon positions from self-play, gives them better targets, trains the contact and
// crashed nets on them and measures the outcome, one command a run, with files carrying the data
// between runs. The main path is collect, label, train: collect stores each position with the
// net's own value, label replaces that value, and train splits the samples by class and writes a
// full weights file. A second path, quality-set then quality, judges nets by the moves they pick.
// Worker threads each build their own evaluator over one shared NetSet. Commands return 0, 1 for a
// failed file operation, or 2 for bad arguments or input, on which main prints the usage.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// ptrs points into this object's own nets, so a copied NetSet would still point at the nets of the
// original. Keep it in place and pass references.
struct NetSet {
  NeuralNet nets[kNetCount];
  NeuralNet* ptrs[kNetCount] = {&nets[0], &nets[1], &nets[2], &nets[3]};
  // Prints its own message on failure, so callers need only return 2.
  bool Load(const std::string& path) {
    if (LoadNetWeightsFile(path.c_str(), ptrs)) return true;
    std::fprintf(stderr, "refine: %s is not a valid weights file\n", path.c_str());
    return false;
  }
};

// Every legal move's resulting position, opponent on roll.
class MoveLister : public MoveGenerator {
 public:
  void OnMove(const Position& after, const GeneratorMove&) override {
    Position swapped;
    CopyPosition(swapped, after);
    m_after.push_back(swapped);
  }
  std::vector<Position> m_after;
};

// Plays one of the generator's results, drawn evenly from the list. Like a listed result, a pass
// leaves the opponent on roll, so callers can go on to the next turn without telling the two
// apart.
void PlayRandomMove(Position& pos, int d1, int d2, std::mt19937_64& rng) {
  MoveLister lister;
  lister.Generate(pos, d1, d2);
  if (lister.m_after.empty()) {
    SwapSides(pos);
    return;
  }
  pos = lister.m_after[rng() % lister.m_after.size()];
}

// CmdTrain compares these names with the value of --net, so \"contact\" and \"crashed\" are part
// of the command line and not only output.
const char* ClassName(PositionClass c) {
  switch (c) {
    case Over: return "over";
    case Bearoff: return "bear-off";
    case Race: return "race";
    case Crashed: return "crashed";
    case Contact: return "contact";
  }
  return "?";
}

// Threads share the game counter and the set of seen positions, so with several threads the
// samples kept and their order depend on timing, even with the same seed.
int CmdCollect(const CommandArgs& a) {
  const std::string out = a.Get("out");
  NetSet set;
  if (out.empty() || !set.Load(a.Get("weights"))) return 2;
  const long long games = a.Int("games", 100000);
  const int threads = static_cast<int>(a.Int("threads", 6));
  const double contactShare = a.Real("contact-share", 0.1);
  const int randomPlies = static_cast<int>(a.Int("random-plies", 4));  // at most this many random opening moves
  const double badShare = a.Real("bad-share", 0.2);  // games in which one side often plays a random move
  const double badNoise = a.Real("bad-noise", 0.5);
  const double branchShare = a.Real("branch-share", 0.5);  // games continued from a crashed position found
  const uint64_t seed = a.Int("seed", 1);
  std::mutex mutex;  // guards seen, kept
  std::unordered_set<uint64_t> seen;
  std::vector<TrainingSample> kept;
  // Changed and read under the mutex while workers run; the last printf reads it without the lock,
  // after all have joined.
  long long byClass[kPositionClasses] = {};
  // next hands out games and runs past the total, as each thread takes one number too many before
  // it stops. done counts finished games, which is what the progress loop has to wait for.
  std::atomic<long long> next{0}, done{0};
  auto work = [&](int t) {
    CubelessEvaluator evaluator(set.ptrs[0], set.ptrs[1], set.ptrs[2], set.ptrs[3]);
    // One stream of random numbers a thread: seed 1 and thread 2 give 1000005. The wide factor
    // keeps the threads of neighbouring seeds apart.
    std::mt19937_64 rng(seed * 1000003ull + t);
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    std::vector<Position> crashedPool;  // this thread's crashed positions, starts of continued games
    std::vector<Position> found;
    while (next.fetch_add(1) < games) {
      // The pool starts empty, so a thread's first game starts from the opening position. Later
      // games go on from a crashed position with probability branchShare, which yields more of a
      // class that is rare in normal play.
      const bool branch = !crashedPool.empty() && coin(rng) < branchShare;
      Position pos = branch ? crashedPool[rng() % crashedPool.size()] : StartingPosition();
      // 0 to randomPlies inclusive: with 4, each of 0, 1, 2, 3 and 4 is about equally likely.
      // Continued games need no random opening, as their starts already differ.
      const int opening = branch ? 0 : static_cast<int>(rng() % (randomPlies + 1));
      // The sides alternate each turn, so turn % 2 names a side for the whole game. -1 matches
      // neither, which leaves both playing their best moves.
      const int badSide = coin(rng) < badShare ? static_cast<int>(rng() % 2) : -1;
      found.clear();
      // The limit ends a game that would otherwise go on without end, which random nets or random
      // moves could bring about.
      for (int turn = 0; turn < 10000; ++turn) {
        const PositionClass cls = ClassifyPosition(pos);
        // Every crashed position is taken. Contact ones are sampled, and not at all in continued
        // games, which are played for their crashed positions.
        if (cls == Crashed || (cls == Contact && !branch && coin(rng) < contactShare)) found.push_back(pos);
        if (cls == Race || cls == Bearoff) break;  // no more contact: other nets' business
        const int d1 = static_cast<int>(rng() % 6) + 1, d2 = static_cast<int>(rng() % 6) + 1;
        if (turn < opening || (turn % 2 == badSide && coin(rng) < badNoise))
          PlayRandomMove(pos, d1, d2, rng);
        else
          PlayBestMove(evaluator, pos, d1, d2);
        // After a move the sides are swapped, so board[0] holds the player who just moved. No
        // checkers left there means that player has won.
        if (CheckersInPlay(pos.board[0]) == 0) break;
      }
      std::vector<TrainingSample> fresh;
      {
        // Held for the whole game and not for each position: this is what keeps a game's samples
        // next to each other in kept.
        std::lock_guard<std::mutex> lock(mutex);
        for (const Position& p : found) {
          // Covers all threads and games, so a position found again is neither stored twice nor
          // added to a second thread's pool.
          if (!seen.insert(PositionKey(p)).second) continue;
          Probabilities v;
          evaluator.Evaluate(p, v);
          // The evaluator's own value is only a first target; the label command puts a better one
          // in its place.
          kept.push_back(MakeSample(p, v));
          byClass[ClassifyPosition(p)]++;
          // The cap bounds the memory of each thread. Once the pool is full, later crashed
          // positions are still kept as samples but no longer start games.
          if (ClassifyPosition(p) == Crashed && crashedPool.size() < 20000) crashedPool.push_back(p);
        }
      }
      done.fetch_add(1);
    }
  };
  const auto t0 = Clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work, t);
  bg_tools::ProgressLine progress;
  // Checked every two seconds, so a short run may end up to that much later than its last game.
  while (done.load() < games) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::lock_guard<std::mutex> lock(mutex);
    progress.Report("collect: %lld / %lld games, %lld contact, %lld crashed", done.load(), games, byClass[Contact],
                    byClass[Crashed]);
  }
  for (std::thread& t : pool) t.join();
  progress.Done();
  // Each game's new positions lie together, so held-out blocks of the file hold out whole games.
  if (!WriteSampleFile(out, kept)) {
    std::fprintf(stderr, "refine: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("collect: %lld games, %zu distinct positions (%lld contact, %lld crashed) in %.0f s, %s\n", games,
              kept.size(), byClass[Contact], byClass[Crashed], Seconds(t0), out.c_str());
  return 0;
}

// The wall-clock deadline of --until: HH:MM (UTC, the next such time) or seconds since the epoch; 0: none.
bool ParseDeadline(const std::string& s, std::time_t& deadline) {
  // Set first, so that an empty --until returns true with no deadline.
  deadline = 0;
  if (s.empty()) return true;
  int h = 0, m = 0;
  char tail = 0;
  // The %c catches trailing text: \"12:30\" converts two items, \"12:30x\" three. The second then
  // falls through to strtoll, which stops at the colon, and is refused.
  if (std::sscanf(s.c_str(), "%d:%d%c", &h, &m, &tail) == 2 && h >= 0 && h < 24 && m >= 0 && m < 60) {
    const std::time_t now = std::time(nullptr);
    // Epoch time has 86400 seconds a day, so the remainder is the time since midnight UTC.
    const std::time_t today = now - now % 86400;
    deadline = today + h * 3600 + m * 60;
    // At 14:00:00 both \"13:00\" and \"14:00\" mean tomorrow, while \"14:01\" is a minute away.
    if (deadline <= now) deadline += 86400;
    return true;
  }
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  // Refuses text without digits, trailing characters, and zero or less, since 0 stands for no
  // deadline.
  if (end == s.c_str() || *end != 0 || v <= 0) return false;
  deadline = static_cast<std::time_t>(v);
  return true;
}

// Sample i of the part file belongs to chosen[i], and nothing in the file records this. A resumed
// run must therefore be given the same --in, --every and --limit, or new targets join the wrong
// list. It must also get the same --target and its settings, or the file mixes targets of
// different kinds.
int CmdLabel(const CommandArgs& a) {
  const std::string in = a.Get("in"), out = a.Get("out");
  NetSet set;
  std::vector<TrainingSample> positions;
  // Arguments are tested before files are read, and the weights before the samples, so a mistake
  // shows before the larger read.
  if (in.empty() || out.empty() || !set.Load(a.Get("weights")) || !ReadSampleFiles(in, positions)) return 2;
  const std::string target = a.Get("target", "lookahead");
  if (target != "lookahead" && target != "twoply" && target != "rollout") return 2;
  const int trials = static_cast<int>(a.Int("trials", 36));
  const int plies = static_cast<int>(a.Int("plies", 4));
  const int candidates = static_cast<int>(a.Int("candidates", 1));
  const int threads = static_cast<int>(a.Int("threads", 6));
  const uint64_t seed = a.Int("seed", 1);
  std::time_t deadline = 0;
  if (!ParseDeadline(a.Get("until"), deadline)) {
    std::fprintf(stderr, "refine: --until takes HH:MM (UTC) or seconds since the epoch\n");
    return 2;
  }
  // Take every k-th position from the first (a smaller set for the dearer targets).
  const size_t every = static_cast<size_t>(std::max<long long>(1, a.Int("every", 1)));
  // The default of 2^40 stands for no limit.
  const size_t limit = static_cast<size_t>(a.Int("limit", 1ll << 40));
  std::vector<TrainingSample> chosen;
  // With --every 3 and --limit 2 this takes positions 0 and 3.
  for (size_t i = 0; i < positions.size() && chosen.size() < limit; i += every) chosen.push_back(positions[i]);
  positions.clear();
  // clear alone keeps the memory allocated; this asks for it to be given back before the long run.
  positions.shrink_to_fit();
  // Resumes after the whole samples already in the part file (a run killed
  // while writing leaves part of a sample at its end: cut off).
  const std::string part = out + ".part";
  size_t startAt = 0;
  std::error_code ec;
  if (std::filesystem::exists(part, ec)) {
    const uintmax_t bytes = std::filesystem::file_size(part, ec);
    if (ec) return 1;
    startAt = bytes / sizeof(TrainingSample);
    if (bytes % sizeof(TrainingSample) != 0) {
      // Has to come before the file is opened for appending: new samples written after a partial
      // one would all be read at the wrong offset.
      std::filesystem::resize_file(part, startAt * sizeof(TrainingSample), ec);
      if (ec) {
        std::fprintf(stderr, "refine: cannot cut %s to whole samples\n", part.c_str());
        return 1;
      }
      std::fprintf(stderr, "label: cut a partly written sample off the end of %s\n", part.c_str());
    }
    std::fprintf(stderr, "label: resuming after %zu samples of %s\n", startAt, part.c_str());
  }
  // --count: stop once the part file holds this many samples.
  const size_t stopAt = std::min(chosen.size(), static_cast<size_t>(a.Int("count", 1ll << 40)));
  FILE* f = std::fopen(part.c_str(), "ab");
  if (!f) {
    std::fprintf(stderr, "refine: cannot append to %s\n", part.c_str());
    return 1;
  }
  // A chunk is written whole or not at all; the dearer targets use smaller chunks.
  const size_t chunk = static_cast<size_t>(
      std::max<long long>(1, a.Int("chunk", target == "lookahead" ? threads * 1024ll : threads * 64ll)));
  std::vector<TrainingSample> batch;
  const auto t0 = Clock::now();
  // Once set it stays set, so when one worker sees the deadline the others stop at their next
  // position.
  std::atomic<bool> late{false};
  auto pastDeadline = [&] {
    if (deadline != 0 && std::time(nullptr) >= deadline) late = true;
    return late.load();
  };
  // Everything before this index is in the part file. It starts at startAt, so the report is right
  // even if the loop never runs.
  size_t to = startAt;
  bg_tools::ProgressLine progress;
  for (size_t from = startAt; from < stopAt && !pastDeadline(); from += chunk) {
    to = std::min(stopAt, from + chunk);
    // A copy, so workers can overwrite the targets in place and a dropped chunk leaves chosen as
    // it was.
    batch.assign(chosen.begin() + from, chosen.begin() + to);
    auto work = [&](int t) {
      CubelessEvaluator evaluator(set.ptrs[0], set.ptrs[1], set.ptrs[2], set.ptrs[3]);
      // Seeded by chunk start and thread, not by sample. Rollouts therefore repeat only with the
      // same --threads and the same chunk starts; lookahead and twoply targets do not use rng.
      std::mt19937_64 rng(seed * 1000003ull + from + t);
      // Thread t takes t, t + threads and so on: of 6 threads, thread 1 takes 1, 7, 13. No element
      // has two writers, so no lock is needed, and dear and cheap positions spread over the
      // threads. The deadline is tested before each position because one dear chunk can take long.
      for (size_t i = t; i < batch.size() && !pastDeadline(); i += threads) {
        const Position pos = SamplePosition(batch[i]);
        Probabilities p;
        if (target == "lookahead")
          LookaheadTarget(evaluator, pos, p);
        else if (target == "twoply")
          TwoPlyTarget(evaluator, pos, candidates, p);
        else
          RolloutTarget(evaluator, pos, trials, plies, rng, p);
        batch[i] = MakeSample(pos, p);
      }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work, t);
    // The calling thread does share 0, which is why the pool starts at 1.
    work(0);
    for (std::thread& th : pool) th.join();
    // late is set by a worker that then leaves its position unlabelled, so the batch still holds
    // at least one old target and must not be written.
    if (late) {
      to = from;  // the unfinished chunk is dropped
      break;
    }
    // Flushed after each chunk, so a killed process loses no more than the chunk in work. If a
    // write stops midway, the next run cuts the file back to whole samples.
    if (std::fwrite(batch.data(), sizeof(TrainingSample), batch.size(), f) != batch.size() || std::fflush(f) != 0) {
      std::fprintf(stderr, "refine: cannot write %s\n", part.c_str());
      std::fclose(f);
      return 1;
    }
    const double s = Seconds(t0);
    // The rate counts this run's samples only, as resumed ones took no time here. 600 new ones in
    // 30 s are 20 a second, so 1400 more need 70 s.
    progress.Report("label: %zu / %zu positions, %.1f / s, %.0f s left   ", to, stopAt, (to - startAt) / s,
                    (stopAt - to) / ((to - startAt) / s));
  }
  std::fclose(f);
  progress.Done();
  const double secs = Seconds(t0);
  std::string kind = target;
  if (target == "rollout") kind += " (" + std::to_string(trials) + " trials, " + std::to_string(plies) + " plies)";
  if (target == "twoply") kind += " (" + std::to_string(candidates) + " candidates)";
  std::printf("label: %zu new positions, %s targets, in %.0f s (%.1f / s on %d threads); %zu of %zu done\n",
              to - startAt, kind.c_str(), secs, secs > 0 ? (to - startAt) / secs : 0.0, threads, to, chosen.size());
  // Reached by the deadline or by --count. Both are normal ends, hence 0, and the output file is
  // not created yet.
  if (to < chosen.size()) {
    std::printf("label: stopped; %s holds the finished chunks, the same command resumes\n", part.c_str());
    return 0;
  }
  // The output name appears only once every chosen position is labelled, so a later command cannot
  // take a half-done file for a complete one.
  if (std::rename(part.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "refine: cannot rename %s to %s\n", part.c_str(), out.c_str());
    return 1;
  }
  std::printf("label: complete, %s\n", out.c_str());
  return 0;
}

// Any class but Crashed gets the contact encoder, so callers must pass only contact or crashed.
InputEncoder EncoderOf(PositionClass cls) { return cls == Crashed ? EncodeCrashedInputs : EncodeContactInputs; }

// Mean absolute errors of the net against the targets: win and cubeless money equity.
void Errors(const NeuralNet& net, PositionClass cls, const std::vector<TrainingSample>& samples, double& win,
            double& equity) {
  // The sums start at 0 and stay 0 for an empty list, so a zero error can also mean no samples.
  win = equity = 0;
  // Sized for the contact encoder but used by both, so the crashed encoder must not write more
  // inputs than this.
  alignas(32) float inputs[kContactInputs];
  // A gammon also counts as a win and a backgammon as both, so each term adds one more point: 1,
  // 1, 1, 0, 0 gives 2 - 1 + 1 + 1 = 3. Win 0.6, win gammon 0.2 and lose gammon 0.1 give 0.2 + 0.2
  // - 0.1 = 0.3.
  auto eq = [](const float* p) { return 2 * p[kWin] - 1 + p[kWinGammon] + p[kWinBackgammon] - p[kLoseGammon] - p[kLoseBackgammon]; };
  for (const TrainingSample& s : samples) {
    float out[kOutputs];
    EncoderOf(cls)(SamplePosition(s), inputs);
    net.Evaluate(inputs, out);
    win += std::fabs(out[kWin] - s.target[kWin]);
    equity += std::fabs(eq(out) - eq(s.target));
  }
  if (!samples.empty()) {
    win /= samples.size();
    equity /= samples.size();
  }
}

TrainerSettings ReadTrainerSettings(const CommandArgs& a) {
  TrainerSettings s;
  s.epochs = static_cast<int>(a.Int("epochs", 10));
  s.batch = static_cast<int>(a.Int("batch", 1024));
  s.threads = static_cast<int>(a.Int("threads", 6));
  s.rate = static_cast<float>(a.Real("rate", 0.0002));
  s.finalRate = static_cast<float>(a.Real("final-rate", 0.00002));
  s.hiddenRateScale = static_cast<float>(a.Real("hidden-rate", 3.0));
  const std::string loss = a.Get("loss");
  // Only the exact word \"squared\" selects that loss; no --loss, or any other word, gives
  // cross-entropy.
  s.loss = loss == "squared" ? TrainerLoss::kSquared : TrainerLoss::kCrossEntropy;
  s.seed = a.Int("seed", 1);
  return s;
}

// Trains in place inside the loaded set and saves the whole set, so a net that is not selected, or
// has no training samples, goes to the new file as it was loaded.
int CmdTrain(const CommandArgs& a) {
  const std::string out = a.Get("out");
  NetSet set;
  std::vector<TrainingSample> all;
  if (out.empty() || !set.Load(a.Get("weights")) || !ReadSampleFiles(a.Get("data"), all)) return 2;
  const std::string which = a.Get("net", "both");
  // At least 2, because with 1 every block would be held out and nothing left to train on.
  const size_t every = static_cast<size_t>(std::max<long long>(2, a.Int("holdout-every", 20)));
  const TrainerSettings settings = ReadTrainerSettings(a);
  for (PositionClass cls : {Contact, Crashed}) {
    if (which != "both" && which != ClassName(cls)) continue;
    // Every k-th block of 1024 positions of the class is held out for the error figures.
    std::vector<TrainingSample> train, held;
    // Counts positions of this class only, so the blocks do not depend on how the classes are
    // mixed in the file.
    size_t n = 0;
    // With 20, positions 0 to 1023 are held out, 1024 to 20479 train, and 20480 starts the next
    // held-out block. Whole blocks are used because positions of one game resemble each other;
    // single ones would put near copies of training positions into the held-out set.
    for (const TrainingSample& s : all)
      if (ClassifyPosition(SamplePosition(s)) == cls) ((n++ / 1024) % every == 0 ? held : train).push_back(s);
    // The first block is held out, so a class with 1024 positions or fewer has nothing to train on
    // and is skipped. Past this line held is not empty either, and its error figures are real.
    if (train.empty()) continue;
    // A reference into set, so that the training result is what gets saved.
    NeuralNet& net = set.nets[cls == Crashed ? kCrashedNet : kContactNet];
    double win, eq, winTrain, eqTrain;
    Errors(net, cls, held, win, eq);
    std::printf("%s net: %zu training and %zu held-out positions; before: held-out MAE win %.5f, equity %.5f\n",
                ClassName(cls), train.size(), held.size(), win, eq);
    std::fflush(stdout);
    // Starts from the error of the loaded net, so if no epoch improves on it the net is kept
    // unchanged.
    double best = eq;
    const NeuralNet start = net;
    NeuralNet bestNet = net;
    NetTrainer trainer(net, EncoderOf(cls), settings);
    const auto t0 = Clock::now();
    trainer.Train(train, [&](int epoch, double loss) {
      // Measures net itself, the object the trainer was given, as it stands when the epoch is
      // reported.
      Errors(net, cls, held, win, eq);
      // The first 50000 training positions at most, to bound the time spent on each epoch. A
      // training error well below the held-out one is a sign of overfitting.
      Errors(net, cls, std::vector<TrainingSample>(train.begin(), train.begin() + std::min<size_t>(train.size(), 50000)),
             winTrain, eqTrain);
      std::printf("  epoch %d: loss %.5f, held-out MAE win %.5f equity %.5f, training MAE win %.5f equity %.5f, %.0f s\n",
                  epoch, loss, win, eq, winTrain, eqTrain, Seconds(t0));
      std::fflush(stdout);
      // Judged by held-out equity and not by the training loss, which can go on falling while play
      // on new positions gets worse.
      if (eq < best) {
        best = eq;
        bestNet = net;
      }
      return true;
    });
    // The last epoch need not be the best, so the weights of the best one go back into the set.
    net = bestNet;
    (void)start;
    std::printf("%s net: best held-out equity MAE %.5f\n", ClassName(cls), best);
  }
  const NeuralNet* ptrs[kNetCount] = {&set.nets[0], &set.nets[1], &set.nets[2], &set.nets[3]};
  if (!SaveNetWeightsFile(out.c_str(), ptrs)) {
    std::fprintf(stderr, "refine: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("train: wrote %s\n", out.c_str());
  return 0;
}

int CmdStats(const CommandArgs& a) {
  std::vector<TrainingSample> all;
  if (!ReadSampleFiles(a.Get("data"), all)) return 2;
  NetSet set;
  // Weights that fail to load are not fatal here: Load prints its message and the counts follow
  // without the error figures.
  const bool haveNets = !a.Get("weights").empty() && set.Load(a.Get("weights"));
  for (PositionClass cls : {Contact, Crashed, Race, Bearoff}) {
    std::vector<TrainingSample> of;
    for (const TrainingSample& s : all)
      if (ClassifyPosition(SamplePosition(s)) == cls) of.push_back(s);
    double meanWin = 0;
    for (const TrainingSample& s : of) meanWin += s.target[kWin];
    std::printf("%s: %zu positions, mean target win %.4f", ClassName(cls), of.size(),
                of.empty() ? 0.0 : meanWin / of.size());
    // Only these two classes have an encoder and a net in EncoderOf and the index below.
    if (haveNets && !of.empty() && (cls == Contact || cls == Crashed)) {
      double win, eq;
      Errors(set.nets[cls == Crashed ? kCrashedNet : kContactNet], cls, of, win, eq);
      std::printf(", net MAE win %.5f equity %.5f", win, eq);
    }
    std::printf("\n");
  }
  return 0;
}

// One sample a position: the targets of a later file replace those of an
// earlier one (deeper targets over shallower), in the order positions first appear.
int CmdMerge(const CommandArgs& a) {
  const std::string out = a.Get("out"), data = a.Get("data");
  if (out.empty() || data.empty()) return 2;
  std::vector<TrainingSample> merged;
  // From a position's key to its index in merged, which stays valid because samples are replaced
  // in place and never removed.
  std::unordered_map<uint64_t, size_t> at;
  size_t start = 0;
  while (start <= data.size()) {
    const size_t comma = data.find(',', start);
    const std::string path = data.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::vector<TrainingSample> file;
    // Given one path at a time, though it also takes lists, so that the replaced count can be
    // reported for each file.
    if (!ReadSampleFiles(path, file)) return 2;
    size_t replaced = 0;
    for (const TrainingSample& s : file) {
      // emplace leaves an existing entry alone and returns it. merged.size() is thus stored only
      // for a new position, whose sample is pushed to just that index.
      const auto [it, fresh] = at.emplace(PositionKey(SamplePosition(s)), merged.size());
      if (fresh) {
        merged.push_back(s);
      } else {
        // Keeps the place of the first appearance, so the blocks that CmdTrain holds out stay
        // whole games. A position repeated within one file is replaced in the same way and counted
        // too.
        merged[it->second] = s;
        ++replaced;
      }
    }
    std::printf("merge: %s, %zu samples, %zu of them replace earlier targets\n", path.c_str(), file.size(), replaced);
    // The last path has no comma after it. For \"F1,F2\" start goes from 0 to 3, and the second
    // pass ends here.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (!WriteSampleFile(out, merged)) {
    std::fprintf(stderr, "refine: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("merge: %zu positions to %s\n", merged.size(), out.c_str());
  return 0;
}

// The positions whose targets in two files differ most in cubeless equity
// (the first file's targets kept): where the dearer rollouts pay most.
int CmdDisagree(const CommandArgs& a) {
  const std::string out = a.Get("out");
  std::vector<TrainingSample> first, second;
  if (out.empty() || !ReadSampleFiles(a.Get("a"), first) || !ReadSampleFiles(a.Get("b"), second)) return 2;
  const size_t count = static_cast<size_t>(a.Int("count", 20000));
  std::unordered_map<uint64_t, float> equityOf;
  equityOf.reserve(second.size());
  // Equity is the one number compared, so two targets that differ only in ways that cancel out in
  // equity count as equal.
  auto equity = [](const TrainingSample& s) {
    Probabilities p;
    std::copy(s.target, s.target + kOutputs, p.p);
    return CubelessEquity(p);
  };
  // If the second file repeats a position, its last target counts.
  for (const TrainingSample& s : second) equityOf[PositionKey(SamplePosition(s))] = equity(s);
  std::vector<std::pair<float, size_t>> gaps;
  for (size_t i = 0; i < first.size(); ++i) {
    const auto at = equityOf.find(PositionKey(SamplePosition(first[i])));
    // Positions found only in the first file have nothing to be compared with and are left out.
    if (at != equityOf.end()) gaps.emplace_back(std::fabs(equity(first[i]) - at->second), i);
  }
  // partial_sort must not be given a middle past the end, so a --count above the number of shared
  // positions takes them all.
  const size_t n = std::min(count, gaps.size());
  // Only the n largest gaps are needed in order. Equal gaps go by index, so the choice among them
  // is the same on each run.
  std::partial_sort(gaps.begin(), gaps.begin() + n, gaps.end(), [](const auto& x, const auto& y) {
    return x.first > y.first || (x.first == y.first && x.second < y.second);
  });
  std::vector<size_t> picked;
  for (size_t i = 0; i < n; ++i) picked.push_back(gaps[i].second);
  std::sort(picked.begin(), picked.end());  // file order: held-out blocks stay whole games
  std::vector<TrainingSample> kept;
  for (size_t i : picked) kept.push_back(first[i]);
  if (!WriteSampleFile(out, kept)) {
    std::fprintf(stderr, "refine: cannot write %s\n", out.c_str());
    return 1;
  }
  double mean = 0;
  for (size_t i = 0; i < n; ++i) mean += gaps[i].first;
  // The first n gaps are sorted, so gaps[n - 1] is the smallest one kept. With no shared position
  // there is no such element, hence the tests of n.
  std::printf("disagree: %zu positions in both files, the %zu farthest apart (mean %.4f, least %.4f) to %s\n",
              gaps.size(), n, n ? mean / n : 0.0, n ? gaps[n - 1].first : 0.0, out.c_str());
  return 0;
}

// Positions from self-play (the first 0-4 moves random), contact and crashed
// ones with probability --share, each with random dice and at least two
// distinct results, every move valued by two-ply lookahead. Games are
// numbered and seeded by their number, so the set does not depend on the threads.
int CmdQualitySet(const CommandArgs& a) {
  const std::string out = a.Get("out");
  NetSet set;
  if (out.empty() || !set.Load(a.Get("weights"))) return 2;
  const size_t wanted = static_cast<size_t>(a.Int("positions", 4000));
  const int threads = static_cast<int>(a.Int("threads", 6));
  const double share = a.Real("share", 0.1);
  const int randomPlies = static_cast<int>(a.Int("random-plies", 4));
  const uint64_t seed = a.Int("seed", 1);
  std::mutex mutex;  // guards byGame, found
  // Ordered by game number, so the walk below meets the games in the same order whichever thread
  // finished first.
  std::map<long long, std::vector<QualityPosition>> byGame;
  std::atomic<size_t> found{0};
  std::atomic<long long> next{0};
  auto work = [&]() {
    CubelessEvaluator evaluator(set.ptrs[0], set.ptrs[1], set.ptrs[2], set.ptrs[3]);
    // Numbers are handed out without gaps, and a game once taken is played to its end even if the
    // target is met meanwhile. So all games up to the highest number are present after the join,
    // and the first wanted positions in game order are the same for any number of threads.
    for (long long g; found.load() < wanted && (g = next.fetch_add(1)) >= 0;) {
      std::mt19937_64 rng(seed * 1000003ull + static_cast<uint64_t>(g));
      std::uniform_real_distribution<double> coin(0.0, 1.0);
      const int opening = static_cast<int>(rng() % (randomPlies + 1));
      Position pos = StartingPosition();
      std::vector<QualityPosition> mine;
      for (int turn = 0; turn < 10000; ++turn) {
        const PositionClass cls = ClassifyPosition(pos);
        if (cls == Race || cls == Bearoff) break;
        const int d1 = static_cast<int>(rng() % 6) + 1, d2 = static_cast<int>(rng() % 6) + 1;
        // The random opening turns are skipped before the coin is drawn. ValueMoves draws nothing
        // from rng, so the rest of the game does not depend on the valuing.
        if (turn >= opening && coin(rng) < share) {
          QualityPosition q = ValueMoves(evaluator, pos, d1, d2);
          // With a single result there is no choice to judge, and any net would score full
          // agreement.
          if (q.keys.size() >= 2) mine.push_back(std::move(q));
        }
        if (turn < opening)
          PlayRandomMove(pos, d1, d2, rng);
        else
          PlayBestMove(evaluator, pos, d1, d2);
        if (CheckersInPlay(pos.board[0]) == 0) break;
      }
      std::lock_guard<std::mutex> lock(mutex);
      // Added only when a game is over, so threads may start a few games more than needed; the
      // loop after the join leaves the surplus out.
      found += mine.size();
      byGame[g] = std::move(mine);
    }
  };
  const auto t0 = Clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  std::vector<QualityPosition> all;
  long long games = 0;
  for (auto& [g, list] : byGame) {
    // games counts the games used for the set, which may be fewer than were played.
    if (all.size() >= wanted) break;
    ++games;
    for (QualityPosition& q : list)
      if (all.size() < wanted) all.push_back(std::move(q));
  }
  if (!WriteQualitySet(out, all)) {
    std::fprintf(stderr, "refine: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("quality-set: %zu positions from %lld games in %.0f s, %s\n", all.size(), games, Seconds(t0),
              out.c_str());
  return 0;
}

// How often the advanced level's pick is the set's best move and the equity it gives away, by class.
int CmdQuality(const CommandArgs& a) {
  std::vector<QualityPosition> positions;
  NetSet set;
  if (!set.Load(a.Get("weights")) || !ReadQualitySet(a.Get("set"), positions)) return 2;
  CubelessEvaluator evaluator(set.ptrs[0], set.ptrs[1], set.ptrs[2], set.ptrs[3]);
  QualityScore all, byClass[kPositionClasses];
  for (const QualityPosition& q : positions) {
    // Scored alone first, so the same result can be added to the total and to its class without a
    // second search.
    QualityScore one;
    ScorePick(evaluator, q, one);
    all.Add(one);
    // The class before the move, as that is the position in which the net had to choose.
    byClass[ClassifyPosition(q.pos)].Add(one);
  }
  // A class without positions prints zeros, since the shares and means of an empty score are 0.
  auto line = [](const char* name, const QualityScore& s) {
    std::printf("  %s: %lld positions, best move %.4f, equity given away %.5f +- %.5f a move", name, s.positions,
                s.AgreedShare(), s.MeanLoss(), s.LossError());
    // Shown only when it happens, as such picks lower the mean loss. A set made with another hash
    // or other move rules would show up here.
    if (s.unknown) std::printf(", %lld picks not in the set", s.unknown);
    std::printf("\n");
  };
  std::printf("quality of %s on %s:\n", a.Get("weights").c_str(), a.Get("set").c_str());
  line("all", all);
  line("contact", byClass[Contact]);
  line("crashed", byClass[Crashed]);
  return 0;
}

void Usage() {
  std::fprintf(stderr,
               "usage: refine collect --weights W --out FILE [--games N] [--contact-share S] [--random-plies N]\n"
               "                      [--bad-share S] [--bad-noise P] [--branch-share S]\n"
               "       refine label --weights W --in FILE --out FILE [--target lookahead|twoply|rollout]\n"
               "                    [--candidates N] [--trials N] [--plies N] [--every K] [--limit N]\n"
               "                    [--chunk N] [--count N] [--until HH:MM|EPOCH]\n"
               "       refine train --weights W --data FILE[,FILE...] --out W2 [--net contact|crashed|both]\n"
               "                    [--epochs N] [--rate R] [--final-rate R] [--batch N] [--hidden-rate F]\n"
               "                    [--loss squared] [--holdout-every K]\n"
               "       refine stats --data FILE[,FILE...] [--weights W]\n"
               "       refine merge --data FILE,FILE[,FILE...] --out FILE\n"
               "       refine disagree --a FILE --b FILE --out FILE [--count N]\n"
               "       refine quality-set --weights W --out FILE [--positions N] [--share P] [--random-plies N]\n"
               "       refine quality --weights W --set FILE\n"
               "every command takes --threads N (default 6) and --seed N\n");
}

}  // namespace

int main(int argc, char** argv) {
  CommandArgs args;
  if (argc < 2 || !ParseCommandArgs(argc, argv, args)) {
    Usage();
    return 2;
  }
  const std::string cmd = argv[1];
  // Stays 2 for an unknown command, so that its message is followed by the usage.
  int rc = 2;
  if (cmd == "collect") rc = CmdCollect(args);
  else if (cmd == "label") rc = CmdLabel(args);
  else if (cmd == "train") rc = CmdTrain(args);
  else if (cmd == "stats") rc = CmdStats(args);
  else if (cmd == "disagree") rc = CmdDisagree(args);
  else if (cmd == "merge") rc = CmdMerge(args);
  else if (cmd == "quality-set") rc = CmdQualitySet(args);
  else if (cmd == "quality") rc = CmdQuality(args);
  else std::fprintf(stderr, "refine: unknown command \"%s\"\n", cmd.c_str());
  // Commands return 2 for missing arguments and for unreadable input alike, so the usage also
  // follows a message about a bad file.
  if (rc == 2) Usage();
  return rc;
}
