// Tests of CBoard and CDice.
#include "engine/board.h"

#include "engine/random.h"

#include <gtest/gtest.h>

// Checks that CBoard starts with all checkers on the bars, refuses slots, counts and values
// outside their ranges, and weighs pips by each side's direction, and that CDice orders values it
// is given but not those it rolls. Each test builds its own objects; the roll test also uses the
// shared random generator, so it sets a fixed seed.
TEST(CBoard, ResetPutsEveryCheckerOnItsBar) {
  CBoard board;
  EXPECT_EQ(board.GetCheckers(24, kSideUser), 15);
  EXPECT_EQ(board.GetCheckers(24, kSideOpponent), 15);
  EXPECT_EQ(board.GetCheckers(-1, kSideUser), 15);
  EXPECT_EQ(board.GetCheckers(24, 7), 15);  // any side but 1 is side 0
  EXPECT_EQ(board.GetTurn(), -1);
  EXPECT_EQ(board.GetCubeValue(), 1);
  EXPECT_EQ(board.GetCubeAccess(), CubeAccess::Nobody);
  EXPECT_EQ(board.GetState(), BoardState::Over);
  EXPECT_EQ(board.GetDice()->GetFirst(), 0);
  EXPECT_EQ(board.GetDice()->GetSecond(), 0);
}

TEST(CBoard, SlotsOutsideTheBoardReadZeroAndRefuseMoves) {
  CBoard board;
  // Slot 25 lies inside the array and reads its empty counter, while 27 and -2 are stopped by the
  // range check.
  EXPECT_EQ(board.GetCheckers(25, kSideUser), 0);
  EXPECT_EQ(board.GetCheckers(27, kSideUser), 0);
  EXPECT_EQ(board.GetCheckers(-2, kSideUser), 0);
  EXPECT_FALSE(board.MoveChecker(24, 27, kSideUser));
  EXPECT_FALSE(board.MoveChecker(3, 4, kSideUser));  // empty source
  EXPECT_FALSE(board.MoveChecker(-5, 4, kSideUser));
  // The refused moves must leave the bar untouched, so the next step starts from a full 15.
  EXPECT_EQ(board.GetCheckers(24, kSideUser), 15);
  EXPECT_TRUE(board.MoveChecker(-1, 4, kSideUser));
  EXPECT_EQ(board.GetCheckers(24, kSideUser), 14);
  EXPECT_EQ(board.GetCheckers(4, kSideUser), 1);
  EXPECT_EQ(board.GetCheckers(4, kSideOpponent), 0);
}

TEST(CBoard, SetCheckersKeepsToTheBoard) {
  CBoard board;
  EXPECT_TRUE(board.SetCheckers(26, 3, kSideUser));
  EXPECT_FALSE(board.SetCheckers(27, 1, kSideUser));
  // The -1 alias for the bar works for reading and moving, but not for writing a counter.
  EXPECT_FALSE(board.SetCheckers(-1, 1, kSideUser));
  EXPECT_FALSE(board.SetCheckers(3, 16, kSideUser));
  EXPECT_FALSE(board.SetCheckers(3, -1, kSideUser));
  EXPECT_EQ(board.GetCheckers(26, kSideUser), 3);
  EXPECT_EQ(board.GetCheckers(3, kSideUser), 0);
}

TEST(CBoard, SetMovesUsedKeepsToTheRoll) {
  CBoard board;
  board.SetDie(0, 3);
  board.SetDie(1, 5);
  // Different dice allow a count of 1 at most, so the 2 and the -1 that follow leave it standing.
  board.SetMovesUsed(1);
  board.SetMovesUsed(2);
  EXPECT_EQ(board.GetMovesUsed(), 1);
  board.SetMovesUsed(-1);
  EXPECT_EQ(board.GetMovesUsed(), 1);
  // Changing the dice keeps the old count but raises the limit to 3, so 2 is now accepted and 4 is
  // still ignored.
  board.SetDie(0, 4);
  board.SetDie(1, 4);
  board.SetMovesUsed(2);
  EXPECT_EQ(board.GetMovesUsed(), 2);
  board.SetMovesUsed(4);
  EXPECT_EQ(board.GetMovesUsed(), 2);
  board.SetDie(2, 6);  // no third die
  EXPECT_EQ(board.GetDice()->GetFirst(), 4);
}

TEST(CBoard, PipCountsWeighTheBarAs24) {
  CBoard board;
  // A new board has 15 checkers on each bar, which would add 360 pips a side if they stayed.
  for (int s = 0; s < 27; ++s) {
    board.SetCheckers(s, 0, kSideUser);
    board.SetCheckers(s, 0, kSideOpponent);
  }
  board.SetCheckers(24, 1, kSideUser);
  board.SetCheckers(26, 14, kSideUser);
  board.SetCheckers(0, 2, kSideOpponent);   // 1 pip each
  board.SetCheckers(23, 1, kSideOpponent);  // 24 pips
  board.UpdatePipCounts();
  EXPECT_EQ(board.GetPipCount(kSideUser), 24);
  // Two checkers at 1 pip and one at 24 make 26.
  EXPECT_EQ(board.GetPipCount(kSideOpponent), 26);
  // With the bar emptied, only slots 0 and 23 count for side 1: 24 + 1 = 25.
  board.SetCheckers(24, 0, kSideUser);
  board.SetCheckers(0, 1, kSideUser);  // 24 pips for side 1
  board.SetCheckers(23, 1, kSideUser);  // 1 pip
  board.UpdatePipCounts();
  EXPECT_EQ(board.GetPipCount(kSideUser), 25);
}

TEST(CDice, SetOrdersAndRollDoesNot) {
  CDice dice;
  // The smaller value goes in first to show that Set swaps the pair.
  dice.Set(2, 5);
  EXPECT_EQ(dice.GetFirst(), 5);
  EXPECT_EQ(dice.GetSecond(), 2);
  dice.Clear();
  EXPECT_EQ(dice.GetFirst(), 0);
  BG::Random();  // the first draw seeds from the clock; reseed after it
  BG::SeedRandom(1234);
  // A single roll with the smaller die first is enough to show that Roll keeps the drawn order.
  bool smallerFirst = false;
  int seen[7] = {};
  for (int i = 0; i < 200; ++i) {
    dice.Roll();
    ASSERT_GE(dice.GetFirst(), 1);
    ASSERT_LE(dice.GetFirst(), 6);
    ASSERT_GE(dice.GetSecond(), 1);
    ASSERT_LE(dice.GetSecond(), 6);
    ++seen[dice.GetFirst()];
    smallerFirst = smallerFirst || dice.GetFirst() < dice.GetSecond();
  }
  EXPECT_TRUE(smallerFirst);
  // About 33 of the 200 rolls should show each face, so a zero count means a face is practically
  // unreachable.
  for (int v = 1; v <= 6; ++v) EXPECT_GT(seen[v], 0) << v;
}

TEST(CBoard, ValuesFromOutsideAreRangeChecked) {
  CBoard board;
  EXPECT_FALSE(board.SetCubeValue(0));
  // 128 is a power of two, yet it lies above the limit of 64.
  EXPECT_FALSE(board.SetCubeValue(128));
  EXPECT_TRUE(board.SetCubeValue(64));
  EXPECT_EQ(board.GetCubeValue(), 64);
  // A valid turn is set first so that the ignored 2 can be told from the initial -1.
  board.SetTurn(1);
  board.SetTurn(2);
  EXPECT_EQ(board.GetTurn(), 1);
  board.SetCubeAccess(static_cast<CubeAccess>(9));
  EXPECT_EQ(board.GetCubeAccess(), CubeAccess::Nobody);
  board.SetCubeAccess(CubeAccess::Both);
  EXPECT_EQ(board.GetCubeAccess(), CubeAccess::Both);
  board.SetDie(0, 4);
  // Die 0 must keep its 4 after the refused 7, and die 1 its initial 0 after the -3.
  board.SetDie(0, 7);
  board.SetDie(1, -3);
  EXPECT_EQ(board.GetDice()->GetFirst(), 4);
  EXPECT_EQ(board.GetDice()->GetSecond(), 0);
}
