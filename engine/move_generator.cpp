// BG::MoveGenerator: enumerates the legal moves of one side for a roll.
#include "engine/move_generator.h"

#include <cstdlib>
#include <cstring>

namespace BG {
namespace {

constexpr int kBar = 25;
constexpr int kOwn = 26;      // w[kOwn + p] is the mover's point p; w[kOwn] its borne-off count
constexpr int kOppBar = 25;

// Lowest source worth trying is above this (see the step loops).
inline int LowBound(int die, int rearmost) {
  // With a checker beyond point 6 nothing can be borne off, so a source has to exceed the die.
  // With all checkers home, sources go down to the smaller of die and rearmost: rearmost 4 and die
  // 6 give 3, so point 4 is still tried.
  if (rearmost >= 7) return die;
  return (rearmost < die ? rearmost : die) - 1;
}

// The next source at or below s that holds a mover's checker and lies above low; 0 when none.
inline int NextSource(const int32_t* w, int s, int low) {
  // LowBound gives -1 once the last checker is off (rearmost 0). The clamp keeps the scan away
  // from w[kOwn], the borne-off count, which is not a source.
  if (low < 0) low = 0;
  while (s > low && w[kOwn + s] == 0) --s;
  return s > low ? s : 0;
}

inline void ClearSteps(MoveRecord& rec, int from) {
  for (int i = from; i < 4; ++i) rec.from[i] = rec.to[i] = 0;
}

inline int Distance(const MoveRecord& rec) { return rec.from[0] - std::abs(rec.to[0]); }

}  // namespace

void MoveGenerator::BuildWorkArray(const Position& pos, WorkArray w) {
  w[0] = 0;
  std::memcpy(w + 1, pos.board[0], 25 * sizeof(int32_t));
  w[26] = 0;
  std::memcpy(w + 27, pos.board[1], 25 * sizeof(int32_t));
}

int MoveGenerator::Rearmost(const int32_t* w) {
  for (int p = 25; p >= 1; --p)
    if (w[kOwn + p] > 0) return p;
  return 0;
}

// Plays one die from s if that is legal and writes it to slot step - 1 of rec. The tests come
// before the first write, so a false result leaves w and rec as they were. rearmost has to
// describe w as it stands before this step.
bool MoveGenerator::TryStep(int32_t* w, int die, int s, int rearmost, MoveRecord& rec, int step) {
  if (w[kOwn + s] <= 0) return false;
  if (s != kBar && w[kOwn + kBar] > 0) return false;
  int t = s - die;
  if (t < 1) {
    // Bearing off needs all checkers on points 1-6 and either an exact die or the rearmost
    // checker: with a rearmost of 4, a 6 takes a checker off point 4 but not off point 3.
    if (!(rearmost <= 6 && (s == die || s == rearmost))) return false;
    t = 0;
  }
  // The mover's point t is the opponent's point 25 - t. Without the t > 0 test, bearing off would
  // read w[25], the opponent's bar.
  if (t > 0 && w[25 - t] >= 2) return false;
  rec.from[step - 1] = s;
  rec.to[step - 1] = t;
  --w[kOwn + s];
  ++w[kOwn + t];
  if (t > 0 && w[25 - t] == 1) {
    w[25 - t] = 0;
    ++w[kOppBar];
    rec.to[step - 1] = -t;
  }
  return true;
}

// Steps have to be undone last to first, since a later step may start where an earlier one landed.
// The negative destination is the record's only trace of a hit.
void MoveGenerator::UndoStep(int32_t* w, const MoveRecord& rec, int step) {
  const int s = rec.from[step - 1];
  int t = rec.to[step - 1];
  if (t < 0) {
    t = -t;
    ++w[25 - t];
    --w[kOppBar];
  }
  --w[kOwn + t];
  ++w[kOwn + s];
}

int MoveGenerator::StepCount(const MoveRecord& rec) {
  int n = 1;
  while (n < 4 && rec.from[n] != 0) ++n;
  return n;
}

void MoveGenerator::RedoMove(int32_t* w, const MoveRecord& rec) {
  const int n = StepCount(rec);
  for (int i = 0; i < n; ++i) {
    const int s = rec.from[i];
    int t = rec.to[i];
    if (t < 0) {
      t = -t;
      --w[25 - t];
      ++w[kOppBar];
    }
    --w[kOwn + s];
    ++w[kOwn + t];
  }
}

void MoveGenerator::UndoMove(int32_t* w, const MoveRecord& rec) {
  for (int i = StepCount(rec); i >= 1; --i) UndoStep(w, rec, i);
}

void MoveGenerator::Report(const int32_t* w, const MoveRecord& rec) {
  GeneratorMove move;
  const int n = StepCount(rec);
  for (int i = 0; i < 4; ++i) {
    if (i < n) {
      move.step[i][0] = rec.from[i];
      move.step[i][1] = std::abs(rec.to[i]);
    } else {
      // The -1 marks the end; a four-step move fills the array and has no end mark.
      move.step[i][0] = i == n ? -1 : 0;
      move.step[i][1] = 0;
    }
  }
  Position after;
  std::memcpy(after.board[0], w + 1, 25 * sizeof(int32_t));
  std::memcpy(after.board[1], w + 27, 25 * sizeof(int32_t));
  OnMove(after, move);
}

// Searches both dice orders on w, with store[count] as the working slot; lead stays 1 until a
// second step completes the move. w is back in its starting state on return.
int MoveGenerator::GenerateSingles(int32_t* w, int a, int b) {
  MoveRecord* store = m_store;
  ClearSteps(store[0], 0);
  store[0].lead = 0;
  int count = 0;
  const int rear = Rearmost(w);
  if (rear == 0 || a < 1 || a > 6 || b < 1 || b > 6) return 0;  // a die outside 1-6 plays nothing
  for (int pass = 0; pass < 2; ++pass) {
    const int d1 = pass == 0 ? a : b;
    const int d2 = pass == 0 ? b : a;
    const int low1 = LowBound(d1, rear);
    for (int s = NextSource(w, rear, low1); s > 0; s = NextSource(w, s - 1, low1)) {
      if (count >= kStoreSize) return count;
      MoveRecord& rec = store[count];
      if (!TryStep(w, d1, s, rear, rec, 1)) continue;
      rec.lead = 1;
      const int rear2 = Rearmost(w);
      const int low2 = LowBound(d2, rear2);
      // The second source never lies above the first, so a move of two checkers is listed once.
      // Pass 1 starts one lower because pass 0 has already paired two checkers from the same
      // point.
      for (int u = NextSource(w, s - pass, low2); u > 0; u = NextSource(w, u - 1, low2)) {
        MoveRecord& cur = store[count];
        if (!TryStep(w, d2, u, rear2, cur, 2)) continue;
        bool duplicate = false;
        // One checker played with both dice ends on the same point in either order, so it is kept
        // once. If the first step hit, to[0] is negative and the test fails, because the two
        // orders then leave different positions.
        if (cur.to[0] == cur.from[1]) {
          for (int i = 0; i < count && !duplicate; ++i)
            duplicate = store[i].lead == 0 && store[i].from[0] == cur.from[0] && store[i].to[0] == store[i].from[1];
        } else if (cur.to[0] == 0 && cur.to[1] == 0) {
          for (int i = 0; i < count && !duplicate; ++i)
            duplicate = store[i].from[0] == cur.from[0] && store[i].from[1] == cur.from[1] &&
                        store[i].to[0] == cur.to[0] && store[i].to[1] == cur.to[1];
        }
        UndoStep(w, cur, 2);
        if (duplicate) continue;
        cur.lead = 0;
        ClearSteps(cur, 2);
        // The first move that uses both dice throws out the single steps gathered so far; from
        // then on none are added.
        if (count > 0 && store[0].lead > 0) {
          store[0] = cur;
          count = 0;
        }
        ++count;
        if (count >= kStoreSize) {
          UndoStep(w, store[count - 1], 1);
          return count;
        }
        // Later second steps and the final undo read the first step from store[count], so it is
        // carried over to the new slot.
        MoveRecord& next = store[count];
        next.lead = 1;
        next.from[0] = cur.from[0];
        next.to[0] = cur.to[0];
        ClearSteps(next, 1);
      }
      MoveRecord& cur = store[count];
      UndoStep(w, cur, 1);
      if (count == 0 || store[0].lead > 0) {
        // No move of two steps yet: keep the single steps that move farthest.
        const int dist = Distance(cur);
        if (count > 0 && dist > Distance(store[0])) {
          store[0] = cur;
          store[0].lead = 1;
          ClearSteps(store[0], 1);
          count = 1;
        }
        if (count == 0 || (dist == Distance(store[0]) && cur.from[0] != store[0].from[0])) {
          MoveRecord& single = store[count];
          single.lead = 1;
          ClearSteps(single, 1);
          ++count;
        }
      }
    }
  }
  return count;
}

// Sources never rise from one step to the next: the order of equal dice does not matter, and each
// set of steps should come up once.
int MoveGenerator::GenerateDoubles(int32_t* w, int d) {
  MoveRecord rec;
  int count = 0;
  const int r0 = Rearmost(w);
  if (r0 == 0 || d < 1 || d > 6) return 0;  // a die outside 1-6 plays nothing
  const int low0 = LowBound(d, r0);
  for (int s1 = NextSource(w, r0, low0); s1 > 0; s1 = NextSource(w, s1 - 1, low0)) {
    if (!TryStep(w, d, s1, r0, rec, 1)) continue;
    ClearSteps(rec, 1);
    const int r1 = Rearmost(w);
    const int low1 = LowBound(d, r1);
    for (int s2 = NextSource(w, s1, low1); s2 > 0; s2 = NextSource(w, s2 - 1, low1)) {
      if (!TryStep(w, d, s2, r1, rec, 2)) continue;
      ClearSteps(rec, 2);
      const int r2 = Rearmost(w);
      const int low2 = LowBound(d, r2);
      for (int s3 = NextSource(w, s2, low2); s3 > 0; s3 = NextSource(w, s3 - 1, low2)) {
        if (!TryStep(w, d, s3, r2, rec, 3)) continue;
        ClearSteps(rec, 3);
        const int r3 = Rearmost(w);
        const int low3 = LowBound(d, r3);
        for (int s4 = NextSource(w, s3, low3); s4 > 0; s4 = NextSource(w, s4 - 1, low3)) {
          if (!TryStep(w, d, s4, r3, rec, 4)) continue;
          Report(w, rec);
          UndoStep(w, rec, 4);
          ++count;
        }
        // No four-step move has been found and this third step has no follow-up, so the three
        // steps become the only result. The undo calls restore w before the early return; the two
        // blocks below do the same for two steps and for one.
        if (count == 0) {
          rec.from[3] = rec.to[3] = 0;
          Report(w, rec);
          UndoStep(w, rec, 3);
          UndoStep(w, rec, 2);
          UndoStep(w, rec, 1);
          return 1;
        }
        UndoStep(w, rec, 3);
      }
      if (count == 0) {
        ClearSteps(rec, 2);
        Report(w, rec);
        UndoStep(w, rec, 2);
        UndoStep(w, rec, 1);
        return 1;
      }
      UndoStep(w, rec, 2);
    }
    if (count == 0) {
      ClearSteps(rec, 1);
      Report(w, rec);
      UndoStep(w, rec, 1);
      return 1;
    }
    UndoStep(w, rec, 1);
  }
  return count;
}

int MoveGenerator::Generate(const Position& pos, int die1, int die2) {
  WorkArray w;
  BuildWorkArray(pos, w);
  if (die1 == die2) return GenerateDoubles(w, die1);
  const int count = GenerateSingles(w, die1, die2);
  // Moves of unequal dice are reported only after the search ends, since a late two-step move can
  // discard earlier finds. Doubles go straight to Report and do not fill m_store.
  for (int i = 0; i < count; ++i) {
    RedoMove(w, m_store[i]);
    Report(w, m_store[i]);
    UndoMove(w, m_store[i]);
  }
  return count;
}

}  // namespace BG
