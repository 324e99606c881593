// BGBrain::CBrain: the rules work of CGameRules between board coordinates and the generator.
#include "engine/brain.h"

#include "engine/ad_move_generator.h"
#include "engine/bg_move_generator.h"
#include "engine/board.h"
#include "engine/opponent.h"

#include <algorithm>
#include <cstring>

namespace BGBrain {

namespace {

// The checker counts of both sides, cheap to copy while steps are tried.
struct Counts {
  int32_t own[kSlotCount];
  int32_t other[kSlotCount];
};

Counts CountsOf(const CBoard& board, int side) {
  Counts c;
  const int otherSide = side == kSideUser ? kSideOpponent : kSideUser;
  for (int s = 0; s < kSlotCount; ++s) {
    c.own[s] = board.GetCheckers(s, side);
    c.other[s] = board.GetCheckers(s, otherSide);
  }
  return c;
}

bool IsUser(int side) { return side == kSideUser; }

bool IsBar(int slot) { return slot == -1 || slot == kSlotBar; }

// The slot a step of `die` from `from` reaches: a point 0-23 or 26 (borne off); -2 for a source
// that is no slot of the board.
int StepTarget(int from, int die, int side) {
  if (!IsBar(from) && (from < 0 || from > 23)) return -2;
  if (IsUser(side)) {
    const int t = (IsBar(from) ? -1 : from) + die;
    return t > 23 ? kSlotOff : t;
  }
  const int t = (IsBar(from) ? kSlotBar : from) - die;
  return t < 0 ? kSlotOff : t;
}

bool AllHome(const Counts& c, int side) {
  if (c.own[kSlotBar] > 0) return false;
  const int lo = IsUser(side) ? 0 : 6;
  const int hi = IsUser(side) ? 17 : 23;
  for (int s = lo; s <= hi; ++s)
    if (c.own[s] > 0) return false;
  return true;
}

// One step by the rules of the board alone: own checker on the source, the bar first, an open
// destination, and bearing off only with every checker home, a larger die only from the
// rearmost point.
bool CanStep(const Counts& c, int from, int die, int side) {
  const int src = IsBar(from) ? kSlotBar : from;
  if (src < 0 || src > kSlotBar || die < 1 || die > 6) return false;
  if (c.own[src] <= 0) return false;
  if (c.own[kSlotBar] > 0 && src != kSlotBar) return false;
  const int t = StepTarget(from, die, side);
  if (t == kSlotOff) {
    if (!AllHome(c, side)) return false;
    const bool exact = IsUser(side) ? src + die == 24 : src - die == -1;
    if (exact) return true;
    if (IsUser(side)) {
      for (int s = 18; s < src; ++s)
        if (c.own[s] > 0) return false;
    } else {
      for (int s = src + 1; s <= 5; ++s)
        if (c.own[s] > 0) return false;
    }
    return true;
  }
  return c.other[t] < 2;
}

void DoStep(Counts& c, int from, int to) {
  const int src = IsBar(from) ? kSlotBar : from;
  if (to != kSlotOff && c.other[to] == 1) {
    c.other[to] = 0;
    ++c.other[kSlotBar];
  }
  --c.own[src];
  ++c.own[to];
}

// The dice that a turn still owes, at most four.
struct Remaining {
  int dice[4] = {};
  int count = 0;

  Remaining Without(int index) const {
    Remaining r = *this;
    r.dice[index] = r.dice[r.count - 1];
    --r.count;
    return r;
  }
  bool TwoDifferent() const { return count == 2 && dice[0] != dice[1]; }
};

// True when an earlier remaining die has the same value as die i.
bool SeenBefore(const Remaining& r, int i) {
  for (int e = 0; e < i; ++e)
    if (r.dice[e] == r.dice[i]) return true;
  return false;
}

// The most steps that can still be played with the remaining dice, in any order.
int MaxSteps(const Counts& c, const Remaining& r, int side) {
  if (r.count == 0) return 0;
  int best = 0;
  for (int i = 0; i < r.count; ++i) {
    if (SeenBefore(r, i)) continue;
    const int die = r.dice[i];
    for (int src = kSlotBar; src >= 0; --src) {
      if (c.own[src] <= 0 || !CanStep(c, src, die, side)) continue;
      Counts next = c;
      DoStep(next, src, StepTarget(src, die, side));
      best = std::max(best, 1 + MaxSteps(next, r.Without(i), side));
      if (best == r.count) return best;
    }
  }
  return best;
}

// The dice that step k may use, and what the turn owes with it (see ApplyMoveStep).
Remaining RemainingFor(const CDice& dice, int k) {
  Remaining r;
  const int a = dice.GetFirst();
  const int b = dice.GetSecond();
  if (a == b) {
    for (int i = 0; i < 4 - k; ++i) r.dice[r.count++] = a;
  } else if (k == 0) {
    r.dice[r.count++] = a;
    r.dice[r.count++] = b;
  } else {
    r.dice[r.count++] = b;
  }
  return r;
}

bool DiceValid(const CDice& dice) {
  return dice.GetFirst() >= 1 && dice.GetFirst() <= 6 && dice.GetSecond() >= 1 &&
         dice.GetSecond() <= 6;
}

bool ListedAsStep(const std::vector<CMove>& moves, int from, int to) {
  const bool bar = IsBar(from);
  for (const CMove& m : moves) {
    for (const CMove::Step& s : m.steps) {
      if (s.from < -1) break;
      if (s.from == -1 && s.to == -1) break;
      if ((bar ? IsBar(s.from) : s.from == from) && s.to == to) return true;
    }
  }
  return false;
}

}  // namespace

CBrain::CBrain(int kind) : m_kind(kind) {
  if (kind == 1)
    m_generator = std::make_unique<CADMoveGenerator>();
  else
    m_generator = std::make_unique<CBGMoveGenerator>();
}

CBrain::~CBrain() = default;

void CBrain::ListLegalMoves(const CBoard& board, int first, int second, int side,
                            std::vector<CMove>& out) {
  out.clear();
  if (first < 1 || first > 6 || second < 1 || second > 6) return;
  m_generator->GetLegalMoves(board, first, second, side, out);
}

int CBrain::GetLegalMoves(const CBoard& board, const CDice& dice, int side) {
  std::vector<CMove> moves;
  ListLegalMoves(board, dice.GetFirst(), dice.GetSecond(), side, moves);
  return static_cast<int>(moves.size());
}

// Whether step (from, die) is acceptable as the next step of a turn that owes `r` (die is one
// of r's dice), and the destination it reaches. `listSingles` lists the generator's moves for
// the roll; it is asked only when just one of two different dice can be played.
template <typename ListFn>
static bool StepAcceptable(const Counts& c, int from, int die, const Remaining& r, int side,
                           ListFn&& listSingles, int* targetOut) {
  if (!CanStep(c, from, die, side)) return false;
  const int to = StepTarget(from, die, side);
  if (targetOut) *targetOut = to;
  int index = 0;
  while (index < r.count && r.dice[index] != die) ++index;
  if (index == r.count) return false;
  const int owed = MaxSteps(c, r, side);
  Counts next = c;
  DoStep(next, from, to);
  if (MaxSteps(next, r.Without(index), side) != owed - 1) return false;
  // Only one of two different dice can be played: the generator's choice (the farther move).
  if (owed == 1 && r.TwoDifferent()) return ListedAsStep(listSingles(), from, to);
  return true;
}

bool CBrain::ApplyMoveStep(CBoard& board, const CDice& dice, const CMove& move, int k,
                           int side) {
  if (k < 0 || k >= CMove::kSteps || !DiceValid(dice)) return false;
  const int from = move.steps[k].from;
  const int to = move.steps[k].to;
  if (board.GetCheckers(from, side) <= 0) return false;
  if (board.GetCheckers(kSlotBar, side) > 0 && !IsBar(from)) return false;
  const Remaining r = RemainingFor(dice, k);
  const int die = r.dice[0];
  if (StepTarget(from, die, side) != to) return false;
  const Counts c = CountsOf(board, side);
  std::vector<CMove> listed;
  auto list = [&]() -> const std::vector<CMove>& {
    ListLegalMoves(board, dice.GetFirst(), dice.GetSecond(), side, listed);
    return listed;
  };
  if (!StepAcceptable(c, from, die, r, side, list, nullptr)) return false;
  return PlayStep(board, from, to, side);
}

void CBrain::GetTargetsFromPoint(int targets[4][2], const CBoard& board, const CDice& dice,
                                 int from, int k, int side) {
  for (int i = 0; i < 4; ++i) targets[i][0] = targets[i][1] = -1;
  if (k < 0 || k >= CMove::kSteps || !DiceValid(dice)) return;
  if (board.GetCheckers(from, side) <= 0) return;
  if (board.GetCheckers(kSlotBar, side) > 0 && !IsBar(from)) return;
  const Remaining r = RemainingFor(dice, k);
  const Counts c = CountsOf(board, side);
  std::vector<CMove> listed;
  bool haveListed = false;
  auto list = [&]() -> const std::vector<CMove>& {
    if (!haveListed) ListLegalMoves(board, dice.GetFirst(), dice.GetSecond(), side, listed);
    haveListed = true;
    return listed;
  };
  int n = 0;
  for (int i = 0; i < r.count && n < 4; ++i) {
    if (SeenBefore(r, i)) continue;
    int to = -1;
    if (!StepAcceptable(c, from, r.dice[i], r, side, list, &to)) continue;
    bool seen = false;
    for (int j = 0; j < n; ++j) seen = seen || targets[j][1] == to;
    if (seen) continue;
    targets[n][0] = from;
    targets[n][1] = to;
    ++n;
  }
}

// Plays steps i.. of `move` in order, each with some unused die; true when all of them fit.
static bool MatchSteps(const Counts& c, const Remaining& r, const CMove& move, int i, int count,
                       int side) {
  if (i == count) return true;
  const int from = move.steps[i].from;
  const int to = move.steps[i].to;
  for (int d = 0; d < r.count; ++d) {
    if (SeenBefore(r, d)) continue;
    if (StepTarget(from, r.dice[d], side) != to || !CanStep(c, from, r.dice[d], side)) continue;
    Counts next = c;
    DoStep(next, from, to);
    if (MatchSteps(next, r.Without(d), move, i + 1, count, side)) return true;
  }
  return false;
}

bool CBrain::IsLegalMove(const CBoard& board, const CDice& dice, const CMove& move, int side) {
  if (!DiceValid(dice)) return false;
  const int count = move.StepCount();
  for (int i = count; i < CMove::kSteps; ++i)
    if (!move.IsEmptyStep(i)) return false;
  const Remaining r = RemainingFor(dice, 0);
  const Counts c = CountsOf(board, side);
  if (count != MaxSteps(c, r, side)) return false;
  if (!MatchSteps(c, r, move, 0, count, side)) return false;
  if (count == 1 && r.TwoDifferent()) {
    std::vector<CMove> listed;
    ListLegalMoves(board, dice.GetFirst(), dice.GetSecond(), side, listed);
    return ListedAsStep(listed, move.steps[0].from, move.steps[0].to);
  }
  return true;
}

bool CBrain::PlayStep(CBoard& board, int from, int to, int side) {
  if (to < 0 || to > kSlotOff || to == kSlotBar || to == 25) return false;
  if (board.GetCheckers(from, side) <= 0) return false;
  const int otherSide = side == kSideUser ? kSideOpponent : kSideUser;
  if (to != kSlotOff && board.GetCheckers(to, otherSide) > 0)
    board.MoveChecker(to, kSlotBar, otherSide);
  return board.MoveChecker(from, to, side);
}

void CBrain::GetBestMove(CMove& out, const CBoard& board, int first, int second, int side,
                         int skill) {
  BG::ChooseMove(out, board, first, second, side, skill);
}

bool CBrain::ShouldDouble(const CBoard& board, int side) { return BG::WantsToDouble(board, side); }

bool CBrain::ShouldTake(const CBoard& board, int side) { return BG::WantsToTake(board, side); }

}  // namespace BGBrain
