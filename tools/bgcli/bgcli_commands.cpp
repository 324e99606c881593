// BgCli: the commands of the developer command-line tool over the engine.
#include "tools/bgcli/bgcli_commands.h"

#include "engine/eval_context.h"
#include "engine/evaluator.h"
#include "engine/move_generator.h"
#include "engine/plied_best_move.h"
#include "engine/random.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace BgCli {
namespace {

using BG::Position;

// Turns one line of text into engine calls and their results back into text. RunCommand splits the
// line at white space and picks a branch by the first word. ParsePosition converts the 26 signed
// numbers into the engine's board, which has one row per side, each counted from that side's own
// view, and FormatPosition does the reverse, so a printed position can be fed back in as P. Bad
// input comes back through Error as a single line. The engine's random generator outlives a
// command, so a seed affects the commands after it.
bool ParseInt(const std::string& text, long& value) {
  if (text.empty()) return false;
  // strtol sets errno on overflow but never clears it, so an old value would look like a failure
  // here.
  errno = 0;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  // The end pointer must reach the terminating zero, which rejects "3x" as well as text with no
  // digits.
  return errno == 0 && end && *end == '\0';
}

// Parses P into a position with the side to move in the second half.
bool ParsePosition(const std::string& text, Position& pos, std::string& error) {
  std::vector<long> values;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    long v;
    if (!ParseInt(item, v)) {
      error = "position: \"" + item + "\" is not an integer";
      return false;
    }
    values.push_back(v);
  }
  // getline yields no empty item after a final comma, so 26 numbers followed by a comma would pass
  // the count alone.
  if (values.size() != 26 || (!text.empty() && text.back() == ',')) {
    error = "position: expected 26 comma-separated integers";
    return false;
  }
  // The loop below writes one side's entry per point, so the other side's entry relies on this
  // reset.
  pos = Position{};
  // Each bar entry is checked before any sum, so that no value can overflow one.
  if (values[25] < 0 || values[0] > 0) {
    error = "position: the own bar (P[25]) must be 0 or more and the opponent's (P[0]) 0 or less";
    return false;
  }
  if (values[25] > 15 || values[0] < -15) {
    error = "position: more than 15 checkers on a bar";
    return false;
  }
  long own = values[25], other = -values[0];
  for (int p = 1; p <= 24; ++p) {
    if (values[p] > 15 || values[p] < -15) {
      error = "position: too many checkers on point " + std::to_string(p);
      return false;
    }
    // A point p is 25 - p for the opponent, hence index 24 - p in row 0. P[6] = 5 sets board[1][5]
    // to 5, and P[1] = -2 sets board[0][23] to 2. Zero takes the else branch and stores 0.
    if (values[p] > 0) {
      pos.board[1][p - 1] = static_cast<int32_t>(values[p]);
      own += values[p];
    } else {
      pos.board[0][24 - p] = static_cast<int32_t>(-values[p]);
      other -= values[p];
    }
  }
  // Only the upper limit is checked: a side with fewer than 15 checkers has borne the rest off.
  if (own > 15 || other > 15) {
    error = "position: more than 15 checkers for one side";
    return false;
  }
  // Index 24 of each row is that side's bar, and both rows hold counts of 0 or more.
  pos.board[1][24] = static_cast<int32_t>(values[25]);
  pos.board[0][24] = static_cast<int32_t>(-values[0]);
  return true;
}

// Row 1 must be the side the text is written for; its counts come out positive and row 0's
// negative.
std::string FormatPosition(const Position& pos) {
  std::string s = std::to_string(-pos.board[0][24]);
  for (int p = 1; p <= 24; ++p) {
    // A point holds checkers of one side at most, so row 0 matters only where row 1 is empty. With
    // both empty this gives 0.
    const int v = pos.board[1][p - 1] ? pos.board[1][p - 1] : -pos.board[0][24 - p];
    s += "," + std::to_string(v);
  }
  s += "," + std::to_string(pos.board[1][24]);
  return s;
}

// A move has up to four steps, as a double can play; a shorter one ends at the first step whose
// starting point is 0 or less. The position after it must be seen from the side that moved, so
// that steps and board use the same numbering.
std::string FormatMove(const BG::GeneratorMove& move, const Position& after) {
  std::string s;
  for (int i = 0; i < 4 && move.step[i][0] > 0; ++i)
    s += (s.empty() ? "" : " ") + std::to_string(move.step[i][0]) + "/" + std::to_string(move.step[i][1]);
  return s + "\t" + FormatPosition(after) + "\n";
}

// Collects a formatted line for each move the generator reports. The text is never cleared, so use
// a new Lister for each Generate call.
class Lister : public BG::MoveGenerator {
 public:
  void OnMove(const Position& after, const BG::GeneratorMove& move) override { out += FormatMove(move, after); }
  std::string out;
};

// The range is checked on the long before narrowing, and die keeps its value on failure.
bool ParseDie(const std::string& text, int& die) {
  long v;
  if (!ParseInt(text, v) || v < 1 || v > 6) return false;
  die = static_cast<int>(v);
  return true;
}

const char* ClassName(BG::PositionClass cls) {
  switch (cls) {
    case BG::Over: return "over";
    case BG::Bearoff: return "bearoff";
    case BG::Race: return "race";
    case BG::Crashed: return "crashed";
    case BG::Contact: return "contact";
  }
  return "?";
}

// Adds the prefix and the line end, so messages passed in, such as those from ParsePosition, carry
// neither.
std::string Error(const std::string& message) { return "error: " + message + "\n"; }

}  // namespace

// The tests find the "Example" heading in this text and run the line below it, so that line must
// stay a valid command.
const char* const kHelp =
    "Commands, one a line; each answer ends with a line holding only \".\":\n"
    "  moves P D1 D2        every legal move for the dice D1 D2 (1 to 6): the steps \"from/to\"\n"
    "                       (25 is the bar, 0 borne off), a tab, the position after the move\n"
    "  best P D1 D2 SKILL   the computer's move at SKILL 0 (beginner: with noise) or 1 (advanced)\n"
    "  eval P               the position's class (contact, crashed, race, bearoff, over) and five\n"
    "                       chances of the side to move: win, win a gammon, win a backgammon,\n"
    "                       lose a gammon, lose a backgammon (gammons include backgammons)\n"
    "  seed N               seeds the random numbers of the beginner's noise\n"
    "  help                 this text\n"
    "P is 26 comma-separated integers seen from the side to move: P[1]..P[24] the points\n"
    "(its own checkers positive, the opponent's negative; it moves from 24 towards 1), P[25]\n"
    "its bar (0 or more), P[0] the opponent's bar (0 or less).\n"
    "\"no legal move\": the dice cannot be played; \"game over\": a side has no checker left.\n"
    "Example, the starting position with 3 and 1 to play:\n"
    "  best 0,-2,0,0,0,0,5,0,3,0,0,0,-5,5,0,0,0,-3,0,-5,0,0,0,0,2,0 3 1 1\n";

// Each command checks its exact number of words, so surplus arguments are an error rather than
// ignored. The answer leaves out the closing "." line, which main prints.
std::string RunCommand(const std::string& line) {
  std::stringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return Error("empty command");
  const std::string& cmd = words[0];
  if (cmd == "seed") {
    long v;
    if (words.size() != 2 || !ParseInt(words[1], v) || v < 0 || v > 0xFFFFFFFFL) return Error("usage: seed N (0-4294967295)");
    BG::Random();  // the first call seeds from the clock; the given seed then replaces it
    BG::SeedRandom(static_cast<uint32_t>(v));
    return "";
  }
  if (cmd == "moves" || cmd == "best") {
    // The count includes the command word itself: "moves P D1 D2" is four words.
    const size_t expected = cmd == "moves" ? 4 : 5;
    if (words.size() != expected)
      return Error(cmd == "moves" ? "usage: moves P D1 D2" : "usage: best P D1 D2 SKILL");
    Position pos;
    std::string error;
    if (!ParsePosition(words[1], pos, error)) return Error(error);
    int d1, d2;
    if (!ParseDie(words[2], d1) || !ParseDie(words[3], d2)) return Error("dice must be 1 to 6");
    // One side has borne off every checker: there is nothing to move, which is not the same as
    // a roll that cannot be played.
    if (BG::ClassifyPosition(pos) == BG::Over) return "game over\n";
    if (cmd == "moves") {
      Lister lister;
      lister.Generate(pos, d1, d2);
      // No reported move leaves the text empty, which is how an unplayable roll is recognised.
      return lister.out.empty() ? "no legal move\n" : lister.out;
    }
    long skill;
    if (!ParseInt(words[4], skill) || (skill != 0 && skill != 1)) return Error("skill must be 0 or 1");
    BG::EvalContext context;
    BG::GeneratorMove best;
    // Skill 0 passes 0.3 as the noise and skill 1 passes none. A result of 0 means no legal move;
    // otherwise pos now holds the board after the move, seen by the opponent.
    if (BG::FindBestMove(context, best, d1, d2, pos, skill ? 0.0f : 0.3f) == 0) return "no legal move\n";
    BG::SwapSides(pos);  // back to the view of the side that moved
    return FormatMove(best, pos);
  }
  if (cmd == "eval") {
    if (words.size() != 2) return Error("usage: eval P");
    Position pos;
    std::string error;
    if (!ParsePosition(words[1], pos, error)) return Error(error);
    BG::CubelessEvaluator evaluator;
    BG::Probabilities probs;
    evaluator.Evaluate(pos, probs);
    // The longest line is far shorter: "crashed" with five values such as 0.000000 takes 53
    // characters, line end included.
    char buf[160];
    std::snprintf(buf, sizeof(buf), "%s %.6f %.6f %.6f %.6f %.6f\n", ClassName(BG::ClassifyPosition(pos)),
                  probs.p[0], probs.p[1], probs.p[2], probs.p[3], probs.p[4]);
    return buf;
  }
  // main also prints this answer as part of its usage text.
  if (cmd == "help") return kHelp;
  return Error("unknown command \"" + cmd + "\" (moves, best, eval, seed, help)");
}

}  // namespace BgCli
