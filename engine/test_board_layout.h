// Test helper: sets up a CBoard from lists of (slot, count) for each side.
#pragma once

#include "engine/board.h"

#include <initializer_list>
#include <utility>

using Layout = std::initializer_list<std::pair<int, int>>;  // (slot, count)

// Puts the listed checkers on the board; the rest of each side is borne off.
inline void SetPosition(CBoard& board, Layout user, Layout opponent) {
  for (int s = 0; s < kSlotCount; ++s) {
    board.SetCheckers(s, 0, kSideUser);
    board.SetCheckers(s, 0, kSideOpponent);
  }
  int u = 0, o = 0;
  for (auto [slot, n] : user) {
    board.SetCheckers(slot, n, kSideUser);
    u += n;
  }
  for (auto [slot, n] : opponent) {
    board.SetCheckers(slot, n, kSideOpponent);
    o += n;
  }
  board.SetCheckers(kSlotOff, 15 - u, kSideUser);
  board.SetCheckers(kSlotOff, 15 - o, kSideOpponent);
  board.UpdatePipCounts();
}
