// One cubeless game between two move choosers, for the strength benchmark and the trainer's log.
#pragma once

#include "engine/position.h"

#include <cstdint>
#include <functional>
#include <random>

namespace BG {

// Plays the side on roll's move for the dice: replaces the position (side on
// roll in the second half) by the one after the move with the opponent on roll.
using MoveChooser = std::function<void(Position& pos, int die1, int die2)>;

// Plays a game in which `first` moves first; returns the points from
// `first`'s view: +-1 single, +-2 gammon, +-3 backgammon.
int PlayBenchmarkGame(const MoveChooser& first, const MoveChooser& second, std::mt19937_64& dice);

// Points of a finished position from the view of the side that just moved
// (the first half, which has borne off everything): 1, 2 or 3.
int GamePoints(const Position& finished);

}  // namespace BG
