// BG::Position: the computer opponent's position record, its classes and helpers.
#pragma once

#include <cstdint>

namespace BG {

// Two halves of 25 counts: half 0 is the side NOT on roll, half 1 the side on
// roll. Index 0-23 is a point counted from that side's own bear-off end (a
// checker on index i is i + 1 pips from home); index 24 is its bar. Borne-off
// checkers are not stored. Laid out as 50 consecutive int32.
struct Position {
  int32_t board[2][25];
};
static_assert(sizeof(Position) == 50 * sizeof(int32_t));

constexpr int kNotOnRoll = 0;
constexpr int kOnRoll = 1;
constexpr int kBarIndex = 24;

// Five cubeless chances of the side on roll, in network output order. The
// gammon chances include backgammons; losing is 1 - win.
enum ProbabilityIndex { kWin = 0, kWinGammon = 1, kWinBackgammon = 2, kLoseGammon = 3, kLoseBackgammon = 4 };
struct Probabilities {
  float p[5];
};

enum PositionClass { Over = 0, Bearoff = 1, Race = 2, Crashed = 3, Contact = 4 };
constexpr int kPositionClasses = 5;

PositionClass ClassifyPosition(const Position& pos);

// Turns the probabilities to the other side's view.
void FlipProbabilities(Probabilities& probs);

// True when the two sides can no longer meet (or the side on roll has no checker).
bool IsNoContact(const Position& pos);

// The start of a game, the side to move in the second half.
Position StartingPosition();

// dst = src with its halves exchanged.
void CopyPosition(Position& dst, const Position& src);
// dst = src, halves in order.
void CopyPositionHalves(Position& dst, const Position& src);
// Exchanges the halves in place.
void SwapSides(Position& pos);

// Checkers of one half on indices 0-24.
int CheckersInPlay(const int32_t* half);
// Highest occupied index 0-24 of a half, -1 when it is empty.
int RearmostIndex(const int32_t* half);

}  // namespace BG
