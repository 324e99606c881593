// BG::PliedBestMove: the one-ply move search of the computer opponent.
#pragma once

#include "engine/match_state.h"
#include "engine/move_generator.h"
#include "engine/position.h"

namespace BG {

class EvalContext;
class Evaluator;

class PliedBestMove : public MoveGenerator {
 public:
  // Neither the evaluator nor the state is owned; both outlive the search.
  PliedBestMove(Evaluator* evaluator, const MatchState* state) : m_evaluator(evaluator), m_matchState(state) {}

  void OnMove(const Position& after, const GeneratorMove& move) override;

  const Position& GetBestPosition() const { return m_bestPosition; }
  const GeneratorMove& GetBestMove() const { return m_bestMove; }
  float GetBestEquity() const { return m_bestEquity; }
  // Candidates evaluated by the last search.
  int GetCandidates() const { return m_candidates; }

 private:
  Position m_bestPosition{};                         // after the best move, opponent on roll
  GeneratorMove m_bestMove{{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}};  // first from -1: none yet
  Evaluator* m_evaluator;
  const MatchState* m_matchState;
  uint8_t m_equityFlag = 0;
  float m_bestEquity = -99.0f;
  int m_candidates = 0;
};

// Chooses the move for the dice with the context's evaluator and the noise
// deviation (0.3 beginner, 0 advanced). The position (side to move in the
// second half) is replaced by the one after the move with the opponent on
// roll; without a legal move its halves are swapped and the move's first from
// is -1. Returns the number of legal moves.
int FindBestMove(EvalContext& context, GeneratorMove& best, int die1, int die2, Position& pos, float noise);

// The same search over any evaluator, without noise handling (tools).
int FindBestMoveWith(Evaluator& evaluator, const MatchState& state, GeneratorMove& best, int die1, int die2,
                     Position& pos);

}  // namespace BG
