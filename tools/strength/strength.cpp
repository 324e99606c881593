// strength: plays the opponent's levels against the public benchmark evaluator and each other.
//
// Cubeless games with duplicate dice: every dice sequence is played twice,
// once with each player moving first. The advanced level chooses its moves
// exactly as the game does (one ply, no noise), the beginner with the game's
// noise. Reports the single-game win rate and the money points per game
// (gammon 2, backgammon 3), each with its standard error over the pairs.
#include "engine/eval_context.h"
#include "engine/neural_net.h"
#include "engine/plied_best_move.h"
#include "engine/random.h"
#include "tools/common/progress_line.h"
#include "tools/pubeval/benchmark_game.h"
#include "tools/pubeval/pubeval.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace BG;

// Advanced and Beginner share one search in PlayMove and differ in the noise passed to it; Pubeval
// takes a separate path.
enum class Player { Advanced, Beginner, Pubeval };

const char* Name(Player p) {
  switch (p) {
    case Player::Advanced: return "advanced";
    case Player::Beginner: return "beginner";
    case Player::Pubeval: return "benchmark";
  }
  return "?";
}

// Picks and plays one roll for the given level. The EvalContext is local to the call, so worker
// threads never share one and nothing kept in it carries over to the next move.
void PlayMove(Player p, Position& pos, int d1, int d2) {
  switch (p) {
    case Player::Advanced:
    case Player::Beginner: {
      EvalContext context;
      GeneratorMove best;
      FindBestMove(context, best, d1, d2, pos, p == Player::Beginner ? 0.3f : 0.0f);
      return;
    }
    case Player::Pubeval: PubevalMove(pos, d1, d2); return;
  }
}

// Running sums from which Match derives means and standard errors without storing single results.
// The pair is the unit of the statistics because its two games share dice and so are not
// independent. Gammons and backgammons count single games, whichever side won.
struct Result {
  long long pairs = 0;
  double winSum = 0, winSq = 0;  // per pair: wins / 2
  double ptsSum = 0, ptsSq = 0;  // per pair: points / 2
  int gammons = 0, backgammons = 0;
};

// Plays a against b and prints one line from a's point of view. Workers claim pair numbers from a
// shared counter while the calling thread reports progress. `threads` is a by-value copy, so
// lowering it for the beginner leaves later matches unaffected.
void Match(Player a, Player b, int games, int threads, uint64_t seed) {
  // The beginner's noise draws from the engine's one generator: one thread only.
  if (a == Player::Beginner || b == Player::Beginner) {
    threads = 1;
    // Without this discarded draw, the first draw inside a game would do the clock seeding and
    // overwrite the seed set on the next line.
    Random();  // the first call seeds from the clock; reseed for a repeatable run
    SeedRandom(static_cast<uint32_t>(seed));
  }
  const long long pairs = games / 2;
  std::atomic<long long> next{0}, done{0};
  std::mutex mutex;  // guards total
  Result total;
  const auto start = std::chrono::steady_clock::now();
  MoveChooser ca = [a](Position& pos, int d1, int d2) { PlayMove(a, pos, d1, d2); };
  MoveChooser cb = [b](Position& pos, int d1, int d2) { PlayMove(b, pos, d1, d2); };
  auto worker = [&]() {
    Result local;
    // fetch_add hands each pair number to exactly one worker; a worker stops at the first number
    // past the end.
    for (long long i; (i = next.fetch_add(1)) < pairs;) {
      // The dice depend on the seed and pair number, not on which thread plays the pair: seed 1,
      // pair 5 starts from 1000008. d2 is copied before d1 is used, so both games begin from the
      // same generator state.
      std::mt19937_64 d1(seed * 1000003ull + static_cast<uint64_t>(i)), d2 = d1;
      const int r1 = PlayBenchmarkGame(ca, cb, d1);
      // b moves first here, so the result is negated to put it on a's side like r1. If a wins a
      // gammon first (r1 = 2) and then loses a single game (r2 = -1), the pair gives w = 0.5 and p
      // = 0.5.
      const int r2 = -PlayBenchmarkGame(cb, ca, d2);
      const double w = ((r1 > 0) + (r2 > 0)) / 2.0;
      const double p = (r1 + r2) / 2.0;
      local.pairs++;
      local.winSum += w;
      local.winSq += w * w;
      local.ptsSum += p;
      local.ptsSq += p * p;
      for (int r : {r1, r2}) {
        if (std::abs(r) == 2) local.gammons++;
        if (std::abs(r) == 3) local.backgammons++;
      }
      done.fetch_add(1);
    }
    // Each worker merges once, after its last pair, so the lock is never taken between games.
    std::lock_guard<std::mutex> lock(mutex);
    total.pairs += local.pairs;
    total.winSum += local.winSum;
    total.winSq += local.winSq;
    total.ptsSum += local.ptsSum;
    total.ptsSq += local.ptsSq;
    total.gammons += local.gammons;
    total.backgammons += local.backgammons;
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
  bg_tools::ProgressLine progress;
  while (done.load() < pairs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    progress.Report("%s vs %s: %lld / %lld games", Name(a), Name(b), 2 * done.load(), 2 * pairs);
  }
  // `done` reaches `pairs` before the last workers have merged their sums, so `total` may be read
  // only after the joins. They also keep the locals captured by reference alive for as long as the
  // workers use them.
  for (std::thread& t : pool) t.join();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  progress.Done();
  const double n = static_cast<double>(total.pairs);
  // Standard error of the mean over pairs, using the n - 1 sample variance. Two pairs with win
  // values 1 and 0 give mean 0.5, variance 0.5 and error 0.5. The max stops rounding from sending
  // a tiny negative to sqrt when all values are equal; a single pair has no spread and reports 0.
  auto se = [n](double sum, double sq) {
    if (n < 2) return 0.0;
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, (sq / n - mean * mean) * n / (n - 1)) / n);
  };
  std::printf("%s vs %s: %lld games (duplicate dice), win %.4f +- %.4f, ppg %+.4f +- %.4f, gammons %d, "
              "backgammons %d, %.1f games/s on %d threads\n",
              Name(a), Name(b), 2 * total.pairs, total.winSum / n, se(total.winSum, total.winSq), total.ptsSum / n,
              se(total.ptsSum, total.ptsSq), total.gammons, total.backgammons, 2 * n / secs, threads);
  // Pushes the line out before the next match starts, even when output goes to a pipe or file.
  std::fflush(stdout);
}

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: strength [--games N] [--threads N] [--weights FILE] [--seed N] [--match NAME]...\n"
               "Plays the computer opponent's two levels against the benchmark and each other, cubeless\n"
               "single games, and prints one result line per match on standard output.\n"
               "  --match NAME   advanced-benchmark, beginner-benchmark or advanced-beginner; may be\n"
               "                 given several times (default: all three, in that order)\n"
               "  --games N      games per match, an even number of at least 2 (default 2000)\n"
               "  --threads N    worker threads (default: every core; matches with the beginner use one)\n"
               "  --weights FILE a weights file (e.g. a training checkpoint) instead of the built-in one\n"
               "  --seed N       the dice sequences (default 1: every run plays the same games)\n"
               "The benchmark is pubeval, the public linear evaluator that backgammon programs are\n"
               "commonly measured against. Duplicate dice: each dice sequence is played twice, each\n"
               "side moving first once, which cancels most of the luck; so games come in pairs.\n"
               "A result line: the games played, the first player's win rate and its points per game\n"
               "(gammon 2, backgammon 3), each +- its standard error, gammons and backgammons seen, speed.\n"
               "The advanced level aims at 72%% of single games won against the benchmark.\n");
}

// A whole number from `text`, or nothing when the text is not one.
std::optional<long long> ParseWhole(const char* text) {
  // strtoll sets errno on overflow but does not clear it on success, so a stale value would reject
  // good input. The checks below turn away "" (nothing parsed), "12x" (text left over) and numbers
  // beyond long long.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != 0 || errno != 0) return std::nullopt;
  return v;
}

// Names the bad option and why, then the usage; the exit code for it.
int Refuse(const std::string& option, const std::string& why) {
  std::fprintf(stderr, "strength: %s: %s\n", option.c_str(), why.c_str());
  Usage(stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int games = 2000;
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  uint64_t seed = 1;
  std::vector<std::string> matches;
  const std::vector<std::string> known = {"advanced-benchmark", "beginner-benchmark", "advanced-beginner"};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    }
    // Tested before the missing-value check, so an unknown option in last place is reported as
    // unknown.
    if (arg != "--games" && arg != "--threads" && arg != "--seed" && arg != "--match" && arg != "--weights")
      return Refuse(arg, "unknown option");
    if (i + 1 >= argc) return Refuse(arg, "needs a value");
    const char* v = argv[++i];
    if (arg == "--match") {
      if (std::find(known.begin(), known.end(), v) == known.end())
        return Refuse(arg + " " + v, "no such match (advanced-benchmark, beginner-benchmark, advanced-beginner)");
      matches.push_back(v);
      continue;
    }
    if (arg == "--weights") {
      // Loads during parsing, so the weights are in place before the first match wherever the
      // option stands.
      if (!LoadGlobalNetWeightsFile(v)) {
        std::fprintf(stderr, "strength: --weights %s: not a readable weights file\n", v);
        return 1;
      }
      continue;
    }
    const std::optional<long long> n = ParseWhole(v);
    const std::string given = arg + " " + v;
    if (!n) return Refuse(given, "not a whole number");
    if (arg == "--games") {
      // The upper limit also keeps the cast to int below in range.
      if (*n < 2 || *n > 1000000000) return Refuse(given, "games are played in pairs with the same dice: give an even number of at least 2");
      if (*n % 2 != 0) return Refuse(given, "games are played in pairs with the same dice: give an even number");
      games = static_cast<int>(*n);
    } else if (arg == "--threads") {
      if (*n < 1 || *n > 1024) return Refuse(given, "give 1 to 1024 threads");
      threads = static_cast<int>(*n);
    } else {
      if (*n < 0) return Refuse(given, "the seed is 0 or more");
      seed = static_cast<uint64_t>(*n);
    }
  }
  if (matches.empty()) matches = known;
  // Matches run in the order given, and all start from the same seed, so pair i has the same
  // starting dice generator in each.
  for (const std::string& m : matches) {
    // The final else can stand for advanced-beginner because parsing admits no names outside
    // `known`.
    if (m == "advanced-benchmark") Match(Player::Advanced, Player::Pubeval, games, threads, seed);
    else if (m == "beginner-benchmark") Match(Player::Beginner, Player::Pubeval, games, threads, seed);
    else Match(Player::Advanced, Player::Beginner, games, threads, seed);
  }
  return 0;
}
