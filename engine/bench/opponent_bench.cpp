// Speed of the computer opponent: move generation, encoders, networks and a whole move choice,
// over a fixed set of positions taken from self-play with the built-in weights.
#include "engine/encoders.h"
#include "engine/eval_context.h"
#include "engine/evaluator.h"
#include "engine/move_generator.h"
#include "engine/neural_net.h"
#include "engine/plied_best_move.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace BG;

// Times the stages of choosing a backgammon move on positions from 400 self-played games. Samples
// plays the games and files each position with its dice under its class; GetSamples builds this
// once and shares it read-only. Every benchmark fetches the list of its class before the timed
// loop, then walks it in a circle with Next, so self-play is not measured. The lists they use must
// not be empty.
struct Sample {
  Position pos;
  int d1, d2;
};

struct Samples {
  std::vector<Sample> byClass[kPositionClasses];
  Samples() {
    CubelessEvaluator evaluator;
    const MatchState money;
    // A fixed seed and a plain % 6 repeat the same dice on every run; the standard defines this
    // generator's output, whereas that of its distributions may differ between libraries.
    std::mt19937_64 dice(20261221);
    for (int game = 0; game < 400; ++game) {
      Position pos = StartingPosition();
      // Finished positions are not stored, and the cap of 500 turns bounds a game that does not
      // end.
      for (int turn = 0; turn < 500 && ClassifyPosition(pos) != Over; ++turn) {
        const int d1 = static_cast<int>(dice() % 6) + 1, d2 = static_cast<int>(dice() % 6) + 1;
        // The position is stored before the move, together with the dice about to be played from
        // it.
        byClass[ClassifyPosition(pos)].push_back(Sample{pos, d1, d2});
        GeneratorMove best;
        FindBestMoveWith(evaluator, money, best, d1, d2, pos);
      }
    }
  }
};

// The next index of a cyclic walk over n items, without a division in the measured loop.
inline size_t Next(size_t& i, size_t n) {
  // With n = 3 the calls return 0, 1, 2, 0. It needs n of at least 1 and i below n.
  const size_t at = i;
  i = i + 1 == n ? 0 : i + 1;
  return at;
}

const Samples& GetSamples() {
  static const Samples samples;
  return samples;
}

// Reads one number from each position it is handed, so that the sum in sink depends on the
// generated moves and can be kept from the optimizer after the loop.
class Counter : public MoveGenerator {
 public:
  void OnMove(const Position& after, const GeneratorMove&) override { sink += after.board[1][0]; }
  int sink = 0;
};

void BM_MoveGeneration(benchmark::State& state) {
  const std::vector<Sample>& s = GetSamples().byClass[Contact];
  Counter counter;
  size_t i = 0;
  long long moves = 0;
  for (auto _ : state) {
    const Sample& x = s[Next(i, s.size())];
    moves += counter.Generate(x.pos, x.d1, x.d2);
  }
  benchmark::DoNotOptimize(counter.sink);
  state.SetItemsProcessed(state.iterations());
  state.counters["moves/position"] = static_cast<double>(moves) / state.iterations();
}
BENCHMARK(BM_MoveGeneration);

void BM_Encode(benchmark::State& state, PositionClass cls, InputEncoder encoder) {
  const std::vector<Sample>& s = GetSamples().byClass[cls];
  // One buffer size serves all four encoders, so none may write more than kContactInputs floats.
  alignas(32) float inputs[kContactInputs];
  size_t i = 0;
  for (auto _ : state) {
    encoder(s[Next(i, s.size())].pos, inputs);
    benchmark::DoNotOptimize(inputs);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Encode, contact, Contact, EncodeContactInputs);
BENCHMARK_CAPTURE(BM_Encode, crashed, Crashed, EncodeCrashedInputs);
BENCHMARK_CAPTURE(BM_Encode, race, Race, EncodeRaceInputs);
BENCHMARK_CAPTURE(BM_Encode, bearoff, Bearoff, EncodeBearoffInputs);

void BM_Network(benchmark::State& state, PositionClass cls, InputEncoder encoder, NeuralNet& (*net)()) {
  const std::vector<Sample>& s = GetSamples().byClass[cls];
  std::vector<std::vector<float>> inputs;
  // Up to 512 positions are encoded ahead of the loop, so the timing covers the network and the
  // net() call but no encoding.
  for (size_t k = 0; k < s.size() && k < 512; ++k) {
    inputs.emplace_back(kContactInputs);
    encoder(s[k].pos, inputs.back().data());
  }
  float out[kOutputs];
  size_t i = 0;
  for (auto _ : state) {
    net().Evaluate(inputs[Next(i, inputs.size())].data(), out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Network, contact, Contact, EncodeContactInputs, GetContactNet);
BENCHMARK_CAPTURE(BM_Network, crashed, Crashed, EncodeCrashedInputs, GetCrashedNet);
BENCHMARK_CAPTURE(BM_Network, race, Race, EncodeRaceInputs, GetRaceNet);
BENCHMARK_CAPTURE(BM_Network, bearoff, Bearoff, EncodeBearoffInputs, GetBearoffNet);

// Contact encoding plus the network, as one evaluation of a candidate.
void BM_ContactEncodeAndEvaluate(benchmark::State& state) {
  const std::vector<Sample>& s = GetSamples().byClass[Contact];
  NeuralNetEvaluator evaluator(EncodeContactInputs, &GetContactNet());
  Probabilities p;
  size_t i = 0;
  for (auto _ : state) {
    evaluator.Evaluate(s[Next(i, s.size())].pos, p);
    benchmark::DoNotOptimize(p);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ContactEncodeAndEvaluate);

// A whole move choice as the game makes it: a fresh context, one ply, no noise.
void BM_MoveChoice(benchmark::State& state) {
  const std::vector<Sample>& s = GetSamples().byClass[Contact];
  size_t i = 0;
  long long candidates = 0;
  for (auto _ : state) {
    const Sample& x = s[Next(i, s.size())];
    // The search works on a copy, which leaves the shared sample unchanged for later rounds.
    Position pos = x.pos;
    EvalContext context;
    GeneratorMove best;
    candidates += FindBestMove(context, best, x.d1, x.d2, pos, 0.0f);
    benchmark::DoNotOptimize(pos);
  }
  state.SetItemsProcessed(state.iterations());
  // Dividing the total by the iterations gives the average number of candidates per choice.
  state.counters["candidates"] = static_cast<double>(candidates) / state.iterations();
}
BENCHMARK(BM_MoveChoice);

}  // namespace
