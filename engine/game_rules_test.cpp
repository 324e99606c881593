// Tests of CGameRules: start position, step validation, targets, conversions and copies.
#include "engine/game_rules.h"

#include "engine/board.h"
#include "engine/board_encoding.h"
#include "engine/random.h"
#include "engine/test_board_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Scales the random play in StepByStepPlayReachesExactlyTheLegalMoves, and with it the minimum of
// positions checked at its end.
constexpr int kRandomGames = 6;  // the sanitizer build walks the same paths, fewer times
#else
constexpr int kRandomGames = 40;
#endif

CDice Dice(int a, int b) {
  CDice d;
  d.SetFirst(a);
  d.SetSecond(b);
  return d;
}

// Fills just steps[k] and leaves the others at their defaults, so a test using it shows that the
// step is judged without its neighbours. k has to be a valid index of steps.
CMove Step(int k, int from, int to) {
  CMove m;
  m.steps[k] = {from, to};
  return m;
}

using Key = std::array<int, 2 * kSlotCount>;
// Puts the user's counts in the first kSlotCount entries and the opponent's in the second half,
// bar and borne-off slots included. Turn, dice, cube and pip counts are left out, so two keys are
// equal when the checkers stand alike.
Key KeyOf(const CBoard& b) {
  Key k{};
  for (int s = 0; s < kSlotCount; ++s) {
    k[s] = b.GetCheckers(s, kSideUser);
    k[kSlotCount + s] = b.GetCheckers(s, kSideOpponent);
  }
  return k;
}

}  // namespace

TEST(CGameRules, StartPosition) {
  CGameRules rules;
  CBoard board;
  rules.SetupStartPosition(board);
  EXPECT_EQ(board.GetPipCount(kSideUser), 167);
  EXPECT_EQ(board.GetPipCount(kSideOpponent), 167);
  EXPECT_EQ(board.GetTurn(), 0);
  // SetupStartPosition sets no state, so the board still has the one Reset gave it. Opening the
  // first turn is left to the game.
  EXPECT_EQ(board.GetState(), BoardState::Over);
  EXPECT_EQ(board.GetCubeAccess(), CubeAccess::Both);
  EXPECT_EQ(board.GetDice()->GetFirst(), 0);
  const int user[][2] = {{0, 2}, {11, 5}, {16, 3}, {18, 5}};
  const int opp[][2] = {{23, 2}, {12, 5}, {7, 3}, {5, 5}};
  for (auto& p : user) EXPECT_EQ(board.GetCheckers(p[0], kSideUser), p[1]);
  for (auto& p : opp) EXPECT_EQ(board.GetCheckers(p[0], kSideOpponent), p[1]);
  EXPECT_EQ(board.GetCheckers(24, kSideUser), 0);
}

TEST(CGameRules, SwitchTurn) {
  CGameRules rules;
  CBoard board;
  // A new board belongs to neither turn; the first switch therefore gives 0, not 1.
  rules.SwitchTurn(board);
  EXPECT_EQ(board.GetTurn(), 0);
  rules.SwitchTurn(board);
  EXPECT_EQ(board.GetTurn(), 1);
  rules.SwitchTurn(board);
  EXPECT_EQ(board.GetTurn(), 0);
}

// One step validated as the game does it: (board, dice copy, step index, side, from, to).
TEST(CGameRules, ApplyMoveValidatesOneStep) {
  // The side numbers run against the turn numbers: side 1 is the user and side 0 the opponent,
  // while turn 0 is the user's. The user moves upwards, enters from -1 and so reaches slot 2 with
  // a 3; the opponent moves downwards from 24 and reaches 19 with a 5. Slot 26 is off the board.
  struct Case {
    const char* id;
    Layout user, opponent;
    int first, second, k, side, from, to;
    bool accepted;
  };
  const Case cases[] = {
      {"bar first: a point is refused", {{24, 1}, {5, 2}}, {{23, 2}}, 3, 1, 0, 1, 5, 8, false},
      {"bar entry", {{24, 1}, {5, 2}}, {{23, 2}}, 3, 1, 0, 1, -1, 2, true},
      {"closed point", {{0, 2}}, {{4, 2}, {5, 3}}, 4, 3, 0, 1, 0, 4, false},
      {"larger die from the rearmost point", {{19, 1}, {21, 1}}, {{0, 2}}, 6, 2, 0, 1, 19, 26, true},
      {"larger die not from the rearmost", {{19, 1}, {21, 1}}, {{0, 2}}, 6, 2, 0, 1, 21, 26, false},
      // The exact step off while a checker is still outside home: a listed move bears this
      // checker off later in the turn, but not now.
      {"exact bear-off with a checker outside", {{16, 1}, {22, 1}}, {{0, 2}}, 2, 2, 0, 1, 22, 26,
       false},
      {"the outside checker comes home first", {{16, 1}, {22, 1}}, {{0, 2}}, 2, 2, 0, 1, 16, 18,
       true},
      {"bear-off of a non-double with a checker outside", {{16, 1}, {21, 1}}, {{0, 2}}, 3, 2, 0,
       1, 21, 26, false},
      // Only one die can be played (0+6 and 0+3 both end on the closed 9): the larger one.
      {"only one die: the smaller is refused", {{0, 1}}, {{9, 2}}, 3, 6, 0, 1, 0, 3, false},
      {"only one die: the larger is played", {{0, 1}}, {{9, 2}}, 6, 3, 0, 1, 0, 6, true},
      // 3 first kills the 6 (3+6 = 9 and 15+6 = 21 closed) while 6 then 3 plays both.
      {"a step that leaves the other die unplayable", {{0, 1}, {15, 1}}, {{9, 2}, {21, 2}}, 3, 6,
       0, 1, 0, 3, false},
      {"a step that keeps the other die playable", {{0, 1}, {15, 1}}, {{9, 2}, {21, 2}}, 3, 6, 0,
       1, 15, 18, true},
      {"second step of a non-double as a doubles step", {{0, 1}, {15, 1}}, {{9, 2}, {21, 2}}, 3,
       3, 3, 1, 15, 18, true},
      {"step that does not match its die", {{0, 2}}, {{20, 2}}, 4, 3, 0, 1, 0, 3, false},
      {"side 0 hits a blot", {{6, 1}}, {{10, 2}}, 4, 2, 0, 0, 10, 6, true},
      {"side 0 bar entry", {{6, 1}}, {{24, 1}, {10, 1}}, 5, 2, 0, 0, 24, 19, true},
      {"side 0 exact bear-off with a checker outside", {{20, 2}}, {{8, 1}, {2, 1}}, 3, 3, 0, 0, 2,
       26, false},
      {"die out of range", {{0, 2}}, {{20, 2}}, 7, 3, 0, 1, 0, 7, false},
      {"step index out of range", {{0, 2}}, {{20, 2}}, 4, 3, 4, 1, 0, 4, false},
  };
  CGameRules rules;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CBoard board;
    // Checkers missing from a layout count as borne off, which is why short layouts still add up
    // to 15 below.
    SetPosition(board, c.user, c.opponent);
    const Key before = KeyOf(board);
    const CDice dice = Dice(c.first, c.second);
    // The case with step index 4 must not write past the end of steps, so its step is stored at 0
    // while ApplyMove still receives 4.
    const int k = c.k > 3 ? 0 : c.k;
    CMove move = Step(k, c.from, c.to);
    EXPECT_EQ(rules.ApplyMove(board, dice, move, c.k, c.side), c.accepted);
    // A refusal has to leave the checkers as they were, since callers may go on with the same
    // board.
    if (!c.accepted) {
      EXPECT_EQ(KeyOf(board), before);
    }
    // The sums run over the bar and the borne-off slot too, so a hit or a bear-off that lost or
    // doubled a checker would show here.
    if (c.accepted) {
      const int other = c.side == kSideUser ? kSideOpponent : kSideUser;
      int total = 0, otherTotal = 0;
      for (int s = 0; s < kSlotCount; ++s) {
        total += board.GetCheckers(s, c.side);
        otherTotal += board.GetCheckers(s, other);
      }
      EXPECT_EQ(total, 15);
      EXPECT_EQ(otherTotal, 15);
    }
  }
}

TEST(CGameRules, HitSendsExactlyOneCheckerToTheBar) {
  CGameRules rules;
  CBoard board;
  SetPosition(board, {{0, 2}}, {{4, 1}, {20, 2}});
  // 0 + 4 = 4 lands on a single opponent checker, which must move to slot 24.
  ASSERT_TRUE(rules.ApplyMove(board, Dice(4, 1), Step(0, 0, 4), 0, kSideUser));
  EXPECT_EQ(board.GetCheckers(4, kSideUser), 1);
  EXPECT_EQ(board.GetCheckers(4, kSideOpponent), 0);
  EXPECT_EQ(board.GetCheckers(24, kSideOpponent), 1);
}

TEST(CGameRules, TargetsOfOneCheckerMatchWhatApplyMoveAccepts) {
  CGameRules rules;
  CBoard board;
  rules.SetupStartPosition(board);
  int targets[4][2];
  // From slot 0 the 6 and the 1 give 6 and 1. The results go into a set because the order of the
  // entries is not part of the promise.
  rules.GetTargets(targets, board, Dice(6, 1), 0, 0, kSideUser);
  std::set<int> to;
  for (auto& t : targets) {
    if (t[0] != -1) {
      EXPECT_EQ(t[0], 0);
      to.insert(t[1]);
    }
  }
  EXPECT_EQ(to, (std::set<int>{1, 6}));
  // Exact bear-off is no target while a checker is outside.
  SetPosition(board, {{16, 1}, {22, 1}}, {{0, 2}});
  // 22 + 2 = 24 would be an exact bear-off, but the checker on 16 is still outside the home slots
  // 18 to 23.
  rules.GetTargets(targets, board, Dice(2, 2), 22, 0, kSideUser);
  for (auto& t : targets) EXPECT_NE(t[1], kSlotOff);
  rules.GetTargets(targets, board, Dice(2, 2), 16, 0, kSideUser);
  EXPECT_EQ(targets[0][0], 16);
  EXPECT_EQ(targets[0][1], 18);
}

TEST(CGameRules, ConvertMove) {
  // The generator counts points from the mover's own view, with 25 as the bar. The user's slot is
  // 24 - p, so 25, 20, 14 become -1, 4, 10; the opponent's is p - 1, giving 24, 19, 13. The -1
  // entry ends the move.
  BG::GeneratorMove g{{{25, 20}, {20, 14}, {-1, 0}, {0, 0}}};
  CMove m;
  BG::ConvertMove(kSideUser, m, g);
  EXPECT_EQ(m.steps[0].from, -1);
  EXPECT_EQ(m.steps[0].to, 4);
  EXPECT_EQ(m.steps[1].from, 4);
  EXPECT_EQ(m.steps[1].to, 10);
  EXPECT_TRUE(m.IsEmptyStep(2));
  BG::ConvertMove(kSideOpponent, m, g);
  EXPECT_EQ(m.steps[0].from, 24);
  EXPECT_EQ(m.steps[0].to, 19);
  EXPECT_EQ(m.steps[1].from, 19);
  EXPECT_EQ(m.steps[1].to, 13);
  EXPECT_TRUE(m.IsEmptyStep(3));
  // In a record a target of 0 means off. The sign of a negative target is dropped: -3 converts
  // like 3, to 24 - 3 = 21. The entries left at their defaults become empty steps, hence a
  // StepCount of 2.
  BG::MoveRecord r;
  r.from[0] = 6;
  r.to[0] = 0;
  r.from[1] = 8;
  r.to[1] = -3;
  BG::ConvertMoveRecord(kSideUser, m, r);
  EXPECT_EQ(m.steps[0].from, 18);
  EXPECT_EQ(m.steps[0].to, 26);
  EXPECT_EQ(m.steps[1].from, 16);
  EXPECT_EQ(m.steps[1].to, 21);
  EXPECT_EQ(m.StepCount(), 2);
}

TEST(CGameRules, CopyBoardCopiesEverything) {
  CGameRules rules;
  CBoard src, dst;
  rules.SetupStartPosition(src);
  // These values differ from those of a newly set up board, so a field that CopyBoard skipped
  // would be noticed.
  src.SetDie(0, 4);
  src.SetDie(1, 4);
  src.SetMovesUsed(3);
  src.SetState(BoardState::Moving);
  src.SetCubeValue(8);
  src.SetCubeAccess(CubeAccess::User);
  src.SetTurn(1);
  // Takes a checker off without updating the pip counts. The copy must repeat the stored 167;
  // recomputing would give 167 - 24 = 143.
  src.MoveChecker(0, 26, kSideUser);
  rules.CopyBoard(src, dst);
  EXPECT_EQ(KeyOf(dst), KeyOf(src));
  EXPECT_EQ(dst.GetMovesUsed(), 3);
  EXPECT_EQ(dst.GetState(), BoardState::Moving);
  EXPECT_EQ(dst.GetCubeValue(), 8);
  EXPECT_EQ(dst.GetCubeAccess(), CubeAccess::User);
  EXPECT_EQ(dst.GetTurn(), 1);
  EXPECT_EQ(dst.GetDice()->GetSecond(), 4);
  EXPECT_EQ(dst.GetPipCount(kSideUser), 167);
}

// Plays every sequence of steps that the game's step-by-step validation accepts (both die
// orders of a non-double; k = steps played for doubles, the second step of a non-double as the
// last step of a doubles roll) until the game would call the move complete.
static void Explore(CGameRules& rules, const CBoard& board, int a, int b, int n, int side,
                    std::set<Key>& results, int& shortest, int& longest) {
  const bool doubles = a == b;
  CDice copy = Dice(a, b);
  // For doubles the step index is the number of steps played. The second step of a non-double is
  // passed as index 3 of a doubles roll of b, so that the validation sees b as the one die left.
  int k = n;
  if (n == 1 && !doubles) {
    copy = Dice(b, b);
    k = 3;
  }
  const int die = doubles ? a : (n == 0 ? a : b);
  bool any = false;
  // Stops at the bar, so borne-off checkers are not tried. Slots that break the rule of entering
  // first are still tried and left for ApplyMove to refuse.
  for (int slot = 0; slot <= kSlotBar; ++slot) {
    if (board.GetCheckers(slot, side) <= 0) continue;
    int from = slot, to;
    if (side == kSideUser) {
      // The user's bar is written as -1 in a step, which makes entry plain addition: -1 + 3 = 2.
      // The opponent's 24 needs no such change.
      if (slot == kSlotBar) from = -1;
      to = from + die;
      // Overshooting and exact bear-offs both become kSlotOff here; whether the checker may leave
      // is decided by ApplyMove.
      if (to > 23) to = kSlotOff;
    } else {
      to = slot - die;
      if (to < 0) to = kSlotOff;
    }
    // Every candidate gets its own copy, because a played step would otherwise change the position
    // the next slot is tried from.
    CBoard next;
    rules.CopyBoard(board, next);
    if (!rules.ApplyMove(next, copy, Step(k, from, to), k, side)) continue;
    any = true;
    // With all 15 off the move is over even when dice are left.
    bool complete = next.GetCheckers(kSlotOff, side) == 15;
    if (!complete) {
      // A doubles move ends after four steps or when a cannot be played again. A non-double ends
      // after its second step, or after the first when b has no legal move; Dice(b, b) asks about
      // b alone.
      if (doubles)
        complete = k + 1 == 4 || rules.HasLegalMove(next, Dice(a, a), side) == 0;
      else
        complete = k == 3 || rules.HasLegalMove(next, Dice(b, b), side) == 0;
    }
    if (complete) {
      results.insert(KeyOf(next));
      // n counts the steps before this one, so the finished line is n + 1 long.
      shortest = std::min(shortest, n + 1);
      longest = std::max(longest, n + 1);
    } else {
      Explore(rules, next, a, b, n + 1, side, results, shortest, longest);
    }
  }
  (void)any;
}

// Over many positions from random play: the positions that step-by-step play can reach are
// exactly the results of the generator's legal moves (for doubles with fewer than four
// playable steps, every such position has the generator's length).
TEST(CGameRules, StepByStepPlayReachesExactlyTheLegalMoves) {
  CGameRules rules;
  BG::Random();  // the first draw seeds from the clock; reseed after it
  BG::SeedRandom(20261221);
  int positions = 0;
  for (int game = 0; game < kRandomGames; ++game) {
    CBoard board;
    rules.SetupStartPosition(board);
    int side = kSideUser;
    for (int ply = 0; ply < 200; ++ply) {
      if (board.GetCheckers(kSlotOff, kSideUser) == 15 ||
          board.GetCheckers(kSlotOff, kSideOpponent) == 15)
        break;
      const int a = static_cast<int>(BG::Random() % 6 + 1);
      const int b = static_cast<int>(BG::Random() % 6 + 1);
      // Doubles have a single order; other rolls are checked as a, b and as b, a.
      for (int order = 0; order < (a == b ? 1 : 2); ++order) {
        const int d1 = order ? b : a, d2 = order ? a : b;
        std::vector<CMove> moves;
        BGBrain::CBrain brain;
        brain.ListLegalMoves(board, d1, d2, side, moves);
        std::set<Key> legal;
        int legalSteps = 0;
        for (const CMove& m : moves) {
          CBoard after;
          rules.CopyBoard(board, after);
          for (int i = 0; i < m.StepCount(); ++i)
            ASSERT_TRUE(rules.PlayGeneratedStep(after, m.steps[i].from, m.steps[i].to, side));
          legal.insert(KeyOf(after));
          // Keeps the length of the last move as the length of them all. The doubles checks below
          // compare the shortest and longest explored lines with it.
          legalSteps = m.StepCount();
          EXPECT_TRUE(rules.IsLegalMove(board, Dice(d1, d2), m, side));
        }
        std::set<Key> reached;
        // 99 lies above any real length, which is at most 4, so the first finished line replaces
        // it.
        int shortest = 99, longest = 0;
        Explore(rules, board, d1, d2, 0, side, reached, shortest, longest);
        if (a != b) {
          // Only the order that plays the first die first is explored: compare unions below.
          continue;
        }
        if (moves.empty()) {
          EXPECT_TRUE(reached.empty());
          continue;
        }
        EXPECT_EQ(shortest, legalSteps);
        EXPECT_EQ(longest, legalSteps);
        // Every generated result must be reachable step by step. Equality is demanded just for
        // full four-step moves.
        for (const Key& k : legal) EXPECT_TRUE(reached.count(k)) << "ply " << ply;
        if (legalSteps == 4) {
          EXPECT_EQ(reached, legal) << "ply " << ply;
        }
      }
      if (a != b) {
        std::set<Key> reached, legal;
        int shortest = 99, longest = 0;
        // Each call fixes which die is played first, so both orders write into the same set before
        // it is compared with the generator's list.
        Explore(rules, board, a, b, 0, side, reached, shortest, longest);
        Explore(rules, board, b, a, 0, side, reached, shortest, longest);
        std::vector<CMove> moves;
        BGBrain::CBrain brain;
        brain.ListLegalMoves(board, a, b, side, moves);
        for (const CMove& m : moves) {
          CBoard after;
          rules.CopyBoard(board, after);
          for (int i = 0; i < m.StepCount(); ++i)
            rules.PlayGeneratedStep(after, m.steps[i].from, m.steps[i].to, side);
          legal.insert(KeyOf(after));
        }
        EXPECT_EQ(reached, legal) << "ply " << ply << " dice " << a << b;
      }
      ++positions;
      // Go on with a random legal move.
      std::vector<CMove> moves;
      BGBrain::CBrain brain;
      brain.ListLegalMoves(board, a, b, side, moves);
      if (!moves.empty()) {
        // The reference points into moves, which stays unchanged while the steps alter the board.
        // With an empty list nothing is played and the turn simply passes.
        const CMove& m = moves[BG::Random() % moves.size()];
        for (int i = 0; i < m.StepCount(); ++i)
          rules.PlayGeneratedStep(board, m.steps[i].from, m.steps[i].to, side);
      }
      side = side == kSideUser ? kSideOpponent : kSideUser;
    }
  }
  // Demands more than 25 positions per game on average, 1000 for 40 games, so the test cannot pass
  // by having checked next to nothing.
  EXPECT_GT(positions, kRandomGames * 25);
}

TEST(CGameRules, IsLegalMoveRefusesBadMoves) {
  CGameRules rules;
  CBoard board;
  rules.SetupStartPosition(board);
  CMove m;
  // 23 - 3 = 20 and 20 - 1 = 19 use both dice. The refused moves below each differ from this one
  // in a single respect.
  m.steps[0] = {23, 20};
  m.steps[1] = {20, 19};
  EXPECT_TRUE(rules.IsLegalMove(board, Dice(3, 1), m, kSideOpponent));
  CMove tooShort;
  tooShort.steps[0] = {23, 20};
  // Both dice can be played here, so a move that stops after the 3 is incomplete.
  EXPECT_FALSE(rules.IsLegalMove(board, Dice(3, 1), tooShort, kSideOpponent));
  CMove wrongDie;
  wrongDie.steps[0] = {23, 21};
  wrongDie.steps[1] = {21, 20};
  // 23 to 21 takes a 2, which was not rolled, although the total distance of 3 would fit one die.
  EXPECT_FALSE(rules.IsLegalMove(board, Dice(3, 1), wrongDie, kSideOpponent));
  CMove gap;
  // Leaves steps[1] empty between two filled steps; a move has to be filled from the front without
  // holes.
  gap.steps[0] = {23, 20};
  gap.steps[2] = {20, 19};
  EXPECT_FALSE(rules.IsLegalMove(board, Dice(3, 1), gap, kSideOpponent));
  CMove outside;
  outside.steps[0] = {40, 37};
  outside.steps[1] = {20, 19};
  EXPECT_FALSE(rules.IsLegalMove(board, Dice(3, 1), outside, kSideOpponent));
  // The same move that passed above is refused when a die lies outside 1 to 6.
  EXPECT_FALSE(rules.IsLegalMove(board, Dice(0, 1), m, kSideOpponent));
}
