// bearoff: the exact two-sided bear-off table for up to 6 checkers a side, by
// dynamic programming, and the error of a weights file's bear-off network
// against it. Optionally refines the bear-off network on the exact table.
//
// A side's position is its checkers on its home points (indices 0-5); the
// table holds the winning chance of the side on roll. With at most 6 checkers
// left, a side has borne off at least 9, so no gammon is possible.
#include "engine/encoders.h"
#include "engine/move_generator.h"
#include "engine/neural_net.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace BG;

// Enumerates the home-board layouts of up to six checkers, finds where each roll can take them,
// and fills the table in order of pip totals. The calls depend on one another: ListSides fills
// s_sides and s_index, ListMoves reads them to fill s_moves, and BuildTable needs all three. A
// layout's place in s_sides is its identity in the move lists and on both table axes. main then
// measures the bear-off network and, when steps are asked for, alternates Refine with new
// measurements.
constexpr int kMaxCheckers = 6;
constexpr int kCodes = 117649;  // 7^6: a count 0-6 on each home point

struct OneSided {
  int counts[6];
};

std::vector<OneSided> s_sides;
int s_index[kCodes];

// Reads the six counts as base-7 digits, index 0 lowest: one checker on index 0 gives 1, one on
// index 5 gives 7^5 = 16807. A count above 6 would spill into the next digit and collide with
// another layout.
int Code(const int32_t* half) {
  int code = 0;
  for (int p = 5; p >= 0; --p) code = code * 7 + half[p];
  return code;
}

// Undoes Code digit by digit and keeps the layouts of at most six checkers, 924 of the 117649; the
// others stay -1 in s_index. Code 0 comes first, so the empty side gets index 0.
void ListSides() {
  std::fill(std::begin(s_index), std::end(s_index), -1);
  for (int code = 0; code < kCodes; ++code) {
    OneSided s;
    int c = code, total = 0;
    for (int p = 0; p < 6; ++p) {
      s.counts[p] = c % 7;
      c /= 7;
      total += s.counts[p];
    }
    if (total > kMaxCheckers) continue;
    s_index[code] = static_cast<int>(s_sides.size());
    s_sides.push_back(s);
  }
}

// Positions one side can reach with a roll.
class Successors : public MoveGenerator {
 public:
  void OnMove(const Position& after, const GeneratorMove&) override {
    const int code = Code(after.board[1]);
    // A side with all its checkers off has code 0 and is stored as s_index[0], the value
    // BuildTable compares successors with.
    found.push_back(s_index[code]);
  }
  std::vector<int> found;
};

// moves[side][roll]: the distinct successor indexes (-1 = every checker off).
std::vector<std::vector<int>> s_moves[21];
const int kRollDice[21][2] = {{1, 1}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {3, 3}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {5, 1},
                              {5, 2}, {5, 3}, {5, 4}, {5, 5}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 6}};

void ListMoves() {
  for (int r = 0; r < 21; ++r) s_moves[r].resize(s_sides.size());
  for (size_t i = 0; i < s_sides.size(); ++i) {
    Position pos{};
    // The opponent's half stays empty, so a move list depends on the mover's layout alone and
    // serves for every opponent.
    for (int p = 0; p < 6; ++p) pos.board[1][p] = s_sides[i].counts[p];
    for (int r = 0; r < 21; ++r) {
      Successors gen;
      // When nothing can be moved the side is its own successor, which keeps the list from being
      // empty.
      if (gen.Generate(pos, kRollDice[r][0], kRollDice[r][1]) == 0) gen.found.push_back(static_cast<int>(i));
      // Different ways to play a roll can end in the same layout. std::unique drops neighbouring
      // duplicates only, hence the sort before it.
      std::sort(gen.found.begin(), gen.found.end());
      gen.found.erase(std::unique(gen.found.begin(), gen.found.end()), gen.found.end());
      s_moves[r][i] = gen.found;
    }
  }
}

int Pips(const OneSided& s) {
  int pips = 0;
  for (int p = 0; p < 6; ++p) pips += (p + 1) * s.counts[p];
  return pips;
}

// table[a * n + b]: winning chance of side a on roll against side b.
std::vector<float> BuildTable() {
  const size_t n = s_sides.size();
  std::vector<float> table(n * n, 0.0f);
  std::vector<int> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
  // By total pips: every successor pair has a smaller total.
  std::vector<std::pair<int, int>> pairs;
  pairs.reserve(n * n);
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < n; ++b) pairs.push_back({static_cast<int>(a), static_cast<int>(b)});
  std::vector<int> pips(n);
  for (size_t i = 0; i < n; ++i) pips[i] = Pips(s_sides[i]);
  // Pairs of equal total do not read each other's entries, so it does not matter in which order
  // the sort leaves them.
  std::sort(pairs.begin(), pairs.end(), [&](const auto& x, const auto& y) {
    return pips[x.first] + pips[x.second] < pips[y.first] + pips[y.second];
  });
  const int empty = s_index[0];
  for (const auto& [a, b] : pairs) {
    if (b == empty) {
      table[a * n + b] = 0.0f;  // the side not on roll has already won
      continue;
    }
    if (a == empty) {
      table[a * n + b] = 1.0f;
      continue;
    }
    double sum = 0.0;
    for (int r = 0; r < 21; ++r) {
      double best = 0.0;
      for (int next : s_moves[r][a]) {
        // After the move the opponent is on roll, so the lookup swaps the roles: the mover's
        // chance is one minus the entry for (b, next).
        const double v = next == empty ? 1.0 : 1.0 - table[static_cast<size_t>(b) * n + next];
        best = std::max(best, v);
      }
      // A double comes up one way in 36 and any other roll two ways: 6 x 1 + 15 x 2 = 36, the
      // divisor below.
      sum += best * (kRollDice[r][0] == kRollDice[r][1] ? 1.0 : 2.0);
    }
    table[a * n + b] = static_cast<float>(sum / 36.0);
  }
  return table;
}

// The side on roll goes into board[1], the same half ListMoves generates moves for. Swapping the
// halves would compare the network with the wrong table entry.
Position PairPosition(int onRoll, int notOnRoll) {
  Position pos{};
  for (int p = 0; p < 6; ++p) {
    pos.board[1][p] = s_sides[onRoll].counts[p];
    pos.board[0][p] = s_sides[notOnRoll].counts[p];
  }
  return pos;
}

double MeanAbsoluteError(const NeuralNet& net, const std::vector<float>& table, double* worst) {
  const size_t n = s_sides.size();
  const int empty = s_index[0];
  double sum = 0.0;
  size_t count = 0;
  *worst = 0.0;
  float inputs[kBearoffInputs], out[kOutputs];
  for (size_t a = 0; a < n; ++a) {
    // Pairs with a finished side are left out on both axes, so the mean covers 923 x 923 = 851929
    // pairs.
    if (static_cast<int>(a) == empty) continue;
    for (size_t b = 0; b < n; ++b) {
      if (static_cast<int>(b) == empty) continue;
      EncodeBearoffInputs(PairPosition(static_cast<int>(a), static_cast<int>(b)), inputs);
      net.Evaluate(inputs, out);
      const double err = std::fabs(out[kWin] - table[a * n + b]);
      sum += err;
      *worst = std::max(*worst, err);
      ++count;
    }
  }
  return sum / count;
}

// Supervised steps on random table positions (cross-entropy gradient, the
// gammon outputs pulled to 0).
void Refine(NeuralNet& net, const std::vector<float>& table, long long steps, float alpha, uint64_t seed) {
  const size_t n = s_sides.size();
  const int empty = s_index[0];
  std::mt19937_64 rng(seed);
  float inputs[kBearoffInputs], hidden[kHiddenUnits], out[kOutputs];
  for (long long s = 0; s < steps; ++s) {
    const int a = static_cast<int>(rng() % n), b = static_cast<int>(rng() % n);
    if (a == empty || b == empty) continue;
    EncodeBearoffInputs(PairPosition(a, b), inputs);
    net.EvaluateWithHidden(inputs, hidden, out);
    float target[kOutputs] = {table[static_cast<size_t>(a) * n + b], 0, 0, 0, 0};
    float dOut[kOutputs], dHidden[kHiddenUnits] = {};
    for (unsigned k = 0; k < kOutputs; ++k) dOut[k] = target[k] - out[k];
    float* ow = net.OutputWeights().data();
    for (unsigned k = 0; k < kOutputs; ++k) {
      for (unsigned j = 0; j < kHiddenUnits; ++j) {
        // The error goes back through the weight that produced `out`, so this read has to come
        // before the update on the next line.
        dHidden[j] += dOut[k] * ow[k * kHiddenUnits + j];
        ow[k * kHiddenUnits + j] += alpha * dOut[k] * hidden[j];
      }
      net.OutputBiases()[k] += alpha * dOut[k];
    }
    // hidden x (1 - hidden) is the slope of the sigmoid. The factor 10 is the one TrainStep in
    // train.cpp applies for hidden sums scaled by 0.1.
    for (unsigned j = 0; j < kHiddenUnits; ++j) dHidden[j] *= hidden[j] * (1.0f - hidden[j]) * alpha * 10.0f;
    for (unsigned j = 0; j < kHiddenUnits; ++j) net.HiddenBiases()[j] += dHidden[j];
    float* hw = net.HiddenWeights().data();
    for (unsigned i = 0; i < kBearoffInputs; ++i) {
      if (inputs[i] == 0.0f) continue;
      for (unsigned j = 0; j < kHiddenUnits; ++j) hw[i * kHiddenUnits + j] += dHidden[j] * inputs[i];
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string weights, out;
  long long steps = 0;
  float alpha = 0.002f;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--weights") weights = argv[i + 1];
    else if (a == "--refine-steps") steps = std::atoll(argv[i + 1]);
    else if (a == "--alpha") alpha = static_cast<float>(std::atof(argv[i + 1]));
    else if (a == "--out") out = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: bearoff [--weights FILE] [--refine-steps N --alpha A --out FILE]\n");
      return 2;
    }
  }
  const auto t0 = std::chrono::steady_clock::now();
  ListSides();
  ListMoves();
  const std::vector<float> table = BuildTable();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("exact table: %zu one-sided positions, %zu pairs, %.1f s\n", s_sides.size(),
              s_sides.size() * s_sides.size(), secs);
  // One checker on the 6 point against one on the ace: 27 of 36 rolls bear it off.
  std::printf("check: one checker on the 6 point against one on the ace wins %.4f (exact 0.7500)\n",
              table[static_cast<size_t>(s_index[16807]) * s_sides.size() + s_index[1]]);
  // These pointers refer to the nets that the Get functions return, so a loaded file and the
  // refinement below both change the net that is measured and saved.
  NeuralNet* nets[kNetCount] = {&GetContactNet(), &GetCrashedNet(), &GetRaceNet(), &GetBearoffNet()};
  if (!weights.empty() && !LoadNetWeightsFile(weights.c_str(), nets)) {
    std::fprintf(stderr, "bearoff: %s is not a valid weights file\n", weights.c_str());
    return 1;
  }
  double worst = 0;
  const double mae = MeanAbsoluteError(GetBearoffNet(), table, &worst);
  std::printf("bear-off net: mean absolute error of the win chance %.5f (worst %.4f)\n", mae, worst);
  if (steps > 0) {
    for (int round = 0; round < 10; ++round) {
      // The seed changes with the round, so the rounds draw different pairs. The division drops
      // the remainder: 25 steps train 10 x 2 = 20.
      Refine(GetBearoffNet(), table, steps / 10, alpha, 77 + round);
      const double e = MeanAbsoluteError(GetBearoffNet(), table, &worst);
      std::printf("after %lld steps: mean absolute error %.5f (worst %.4f)\n", (round + 1) * (steps / 10), e, worst);
      std::fflush(stdout);
    }
    if (!out.empty()) {
      const NeuralNet* const cnets[kNetCount] = {nets[0], nets[1], nets[2], nets[3]};
      // All four nets are written, so the three that Refine does not touch go out as they were
      // before it.
      if (!SaveNetWeightsFile(out.c_str(), cnets)) {
        std::fprintf(stderr, "bearoff: cannot write %s\n", out.c_str());
        return 1;
      }
    }
  }
  return 0;
}
