// BG::EvalContext: the evaluator and match state of one question to the opponent.
#pragma once

#include "engine/match_state.h"
#include "engine/noisy_cubeless.h"
#include "engine/position.h"

#include <memory>

namespace BG {

class EvalContext {
 public:
  EvalContext();
  ~EvalContext();

  // Position with the side asked in the on-roll half.
  bool ShouldDouble(const Position& pos);
  bool ShouldTake(const Position& pos);

  NoisyCubeless& GetEvaluator() { return *m_evaluator; }
  MatchState& GetMatchState() { return *m_matchState; }

 private:
  std::unique_ptr<NoisyCubeless> m_evaluator;
  std::unique_ptr<MatchState> m_matchState;
};

}  // namespace BG
