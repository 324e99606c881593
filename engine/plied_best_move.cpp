// BG::PliedBestMove: the one-ply move search of the computer opponent.
#include "engine/plied_best_move.h"

#include "engine/eval_context.h"
#include "engine/evaluator.h"

namespace BG {

// Picks the move whose resulting position is worth most to the side moving. FindBestMoveWith runs
// Generate, which hands candidates to OnMove; there the position is turned so the opponent is on
// roll, evaluated, and the probabilities flipped back to the mover's view before the equity is
// taken. A tie goes to the later move.
void PliedBestMove::OnMove(const Position& after, const GeneratorMove& move) {
  ++m_candidates;
  Position swapped;
  CopyPosition(swapped, after);
  Probabilities probs;
  m_evaluator->Evaluate(swapped, probs);
  FlipProbabilities(probs);
  const float equity = EquityFromProbabilities(*m_matchState, probs, m_equityFlag);
  if (equity >= m_bestEquity) {
    m_bestEquity = equity;
    m_bestMove = move;
    m_bestPosition = swapped;
  }
}

int FindBestMoveWith(Evaluator& evaluator, const MatchState& state, GeneratorMove& best, int die1, int die2,
                     Position& pos) {
  PliedBestMove search(&evaluator, &state);
  const int count = search.Generate(pos, die1, die2);
  // OnMove has stored nothing here, so pos itself is turned over; a stored best position already
  // has its halves exchanged.
  if (count == 0) {
    SwapSides(pos);
    best = GeneratorMove{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};
    return 0;
  }
  pos = search.GetBestPosition();
  best = search.GetBestMove();
  return count;
}

int FindBestMove(EvalContext& context, GeneratorMove& best, int die1, int die2, Position& pos, float noise) {
  context.GetEvaluator().SetNoise(noise);
  return FindBestMoveWith(context.GetEvaluator(), context.GetMatchState(), best, die1, die2, pos);
}

}  // namespace BG
