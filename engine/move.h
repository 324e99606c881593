// CMove: one turn's move in board slots, up to four (from, to) steps.
#pragma once

#include <cstdint>

// Four (from, to) pairs in playing order; (-1, -1) is an empty step and used steps come first.
// `to` is a slot 0-23 or 26 (borne off); `from` is a slot 0-23 or the bar (-1 for side 1 and 24
// for side 0 in legal-move lists and validated steps).
struct CMove {
  static constexpr int kSteps = 4;
  struct Step {
    int32_t from = -1;
    int32_t to = -1;
  };
  Step steps[kSteps];

  void Clear() {
    for (Step& s : steps) s = Step{};
  }
  bool IsEmptyStep(int i) const { return steps[i].from == -1 && steps[i].to == -1; }
  // Number of steps before the first empty one.
  int StepCount() const {
    int n = 0;
    while (n < kSteps && !IsEmptyStep(n)) ++n;
    return n;
  }
};
