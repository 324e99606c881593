// Benchmarks of the rules object: checking one user step, a whole received move, listing moves.
#include "engine/board.h"
#include "engine/brain.h"
#include "engine/game_rules.h"
#include "engine/random.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Positions from random play with their roll and one legal move for it.
struct Sample {
  std::unique_ptr<CBoard> board;
  CDice dice;
  int side;
  CMove move;
};

const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = [] {
    std::vector<Sample> out;
    CGameRules rules;
    BGBrain::CBrain brain;
    BG::Random();
    BG::SeedRandom(9);
    for (int game = 0; game < 20; ++game) {
      CBoard board;
      rules.SetupStartPosition(board);
      int side = kSideUser;
      for (int ply = 0; ply < 120; ++ply) {
        if (board.GetCheckers(kSlotOff, kSideUser) == 15 ||
            board.GetCheckers(kSlotOff, kSideOpponent) == 15)
          break;
        const int a = static_cast<int>(BG::Random() % 6 + 1);
        const int b = static_cast<int>(BG::Random() % 6 + 1);
        std::vector<CMove> moves;
        brain.ListLegalMoves(board, a, b, side, moves);
        if (!moves.empty()) {
          Sample s{std::make_unique<CBoard>(), {}, side, moves[BG::Random() % moves.size()]};
          rules.CopyBoard(board, *s.board);
          s.dice.SetFirst(a);
          s.dice.SetSecond(b);
          for (int i = 0; i < s.move.StepCount(); ++i)
            rules.PlayGeneratedStep(board, s.move.steps[i].from, s.move.steps[i].to, side);
          out.push_back(std::move(s));
        }
        side = side == kSideUser ? kSideOpponent : kSideUser;
      }
    }
    return out;
  }();
  return samples;
}

// The first step of a legal move checked and played as a tap does it.
void BM_ApplyFirstStep(benchmark::State& state) {
  const auto& samples = Samples();
  CGameRules rules;
  CBoard board;
  size_t i = 0;
  for (auto _ : state) {
    const Sample& s = samples[i++ % samples.size()];
    rules.CopyBoard(*s.board, board);
    CMove step;
    step.steps[0] = s.move.steps[0];
    benchmark::DoNotOptimize(rules.ApplyMove(board, s.dice, step, 0, s.side));
  }
}
BENCHMARK(BM_ApplyFirstStep);

// A whole move checked as the online replay does it.
void BM_IsLegalMove(benchmark::State& state) {
  const auto& samples = Samples();
  CGameRules rules;
  size_t i = 0;
  for (auto _ : state) {
    const Sample& s = samples[i++ % samples.size()];
    benchmark::DoNotOptimize(rules.IsLegalMove(*s.board, s.dice, s.move, s.side));
  }
}
BENCHMARK(BM_IsLegalMove);

// Counting the legal moves (the roll's pass test and the end-of-move test).
void BM_HasLegalMove(benchmark::State& state) {
  const auto& samples = Samples();
  CGameRules rules;
  size_t i = 0;
  for (auto _ : state) {
    const Sample& s = samples[i++ % samples.size()];
    benchmark::DoNotOptimize(rules.HasLegalMove(*s.board, s.dice, s.side));
  }
}
BENCHMARK(BM_HasLegalMove);

}  // namespace
