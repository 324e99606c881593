// BG::EvalContext: the evaluator and match state of one question to the opponent.
#include "engine/eval_context.h"

#include "engine/cube_decision.h"

namespace BG {

EvalContext::EvalContext() : m_evaluator(std::make_unique<NoisyCubeless>()), m_matchState(std::make_unique<MatchState>()) {}

EvalContext::~EvalContext() = default;

bool EvalContext::ShouldDouble(const Position& pos) {
  CubeDecision decision;
  EvaluateCubeDecision(*m_evaluator, decision, pos, 0, *m_matchState);
  return decision.doubleFlag != 0;
}

bool EvalContext::ShouldTake(const Position& pos) {
  CubeDecision decision;
  EvaluateCubeDecision(*m_evaluator, decision, pos, 1, *m_matchState);
  return decision.takeFlag != 0;
}

}  // namespace BG
