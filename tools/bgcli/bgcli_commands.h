// BgCli: the commands of the developer command-line tool over the engine.
#pragma once

#include <string>

namespace BgCli {

// Runs one command line and returns its answer lines (each ending in '\n'),
// without the closing "." line. A malformed line gives one "error: ..." line.
//   moves P D1 D2        every legal move: steps "from/to", a tab, the position after it
//   best P D1 D2 SKILL   the computer's move at skill 0 (beginner) or 1 (advanced)
//   eval P               the position class and the five probabilities of the side to move
//   seed N               seeds the engine's random number generator
//   help                 the commands, the position format and an example line
// moves and best answer "no legal move" when the dice cannot be played and "game over" when a
// side has borne off every checker.
// P is 26 comma-separated integers seen from the side to move: P[1]..P[24] the
// points (own checkers positive, the opponent's negative), P[25] the own bar
// (0 or more), P[0] the opponent's bar (0 or less).
std::string RunCommand(const std::string& line);

}  // namespace BgCli
