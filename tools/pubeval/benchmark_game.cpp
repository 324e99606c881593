// One cubeless game between two move choosers, for the strength benchmark and the trainer's log.
#include "tools/pubeval/benchmark_game.h"

namespace BG {

int GamePoints(const Position& finished) {
  const int32_t* loser = finished.board[1];
  if (CheckersInPlay(loser) < 15) return 1;
  for (int i = 18; i <= 24; ++i)
    if (loser[i]) return 3;
  return 2;
}

int PlayBenchmarkGame(const MoveChooser& first, const MoveChooser& second, std::mt19937_64& dice) {
  Position pos = StartingPosition();
  for (int turn = 0; turn < 10000; ++turn) {
    const int d1 = static_cast<int>(dice() % 6) + 1;
    const int d2 = static_cast<int>(dice() % 6) + 1;
    const bool firstToMove = (turn % 2) == 0;
    (firstToMove ? first : second)(pos, d1, d2);
    if (CheckersInPlay(pos.board[0]) == 0) {
      const int points = GamePoints(pos);
      return firstToMove ? points : -points;
    }
  }
  return 0;  // never reached in practice: a game always ends
}

}  // namespace BG
