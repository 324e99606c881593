// Guard on the committed network weights: the advanced level must still beat the benchmark
// evaluator clearly. Catches a broken weights file or an encoder that no longer matches them.
#include "tools/pubeval/benchmark_game.h"

#include "engine/eval_context.h"
#include "engine/neural_net.h"
#include "engine/plied_best_move.h"
#include "tools/pubeval/pubeval.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace BG;

TEST(CommittedWeights, AdvancedLevelBeatsTheBenchmark) {
  ASSERT_TRUE(CompiledNetWeightsLoaded());
  // 500 dice sequences, each played from both sides: 1,000 single games, the same every run.
  constexpr int kPairs = 500;
  MoveChooser advanced = [](Position& pos, int d1, int d2) {
    EvalContext context;  // one per move, as the game builds it
    GeneratorMove best;
    FindBestMove(context, best, d1, d2, pos, 0.0f);
  };
  MoveChooser benchmark = [](Position& pos, int d1, int d2) { PubevalMove(pos, d1, d2); };
  std::atomic<int> next{0}, wins{0};
  auto worker = [&] {
    for (int i; (i = next.fetch_add(1)) < kPairs;) {
      std::mt19937_64 first(20261221u + static_cast<uint64_t>(i)), second = first;
      wins += PlayBenchmarkGame(advanced, benchmark, first) > 0;
      wins += PlayBenchmarkGame(benchmark, advanced, second) < 0;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(worker);
  for (auto& t : threads) t.join();
  const double rate = wins / (2.0 * kPairs);
  RecordProperty("win_rate", std::to_string(rate));
  EXPECT_GE(rate, 0.62) << "the committed weights won " << rate << " of 1,000 games";
}

}  // namespace
