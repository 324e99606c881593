// The contact encoder against a plain, point-by-point transcription of the input rules, over
// random positions: the encoder works on bit masks, prefix sums and vectors, and this catches any
// case where the fast forms part from the rules.
#include "engine/encoders.h"
#include "engine/position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace BG {
namespace {

// The quotient is computed in double and rounded to float once; the tests compare with ASSERT_EQ,
// so the encoder has to give bit-identical floats.
float Scaled(double value) { return static_cast<float>(value); }

// Works in two passes: first `hits[way]` collects a mask of the own indices that can hit a blot by
// that way, then the 21 rolls are scored from those masks. Own index j is the same point as index
// 23 - j of `other`, and 24 is the bar.
void PlainHitInputs(const int32_t* own, const int32_t* other, int& sp, int& s1, int& s2) {
  uint32_t hits[kMoveWays] = {};
  int h = 0;
  for (int i = 0; i < 6; ++i)
    if (own[i]) ++h;
  // With two or fewer of own indices 0-5 occupied, blots on b = 22 and 23, which are own indices 1
  // and 0, are left out.
  for (int b = (h > 2 ? 23 : 21); b >= 0; --b) {
    if (other[b] != 1) continue;
    for (int j = 24 - b; j <= 24; ++j) {
      // Exactly two checkers on a home index do not count as hitters, since hitting would break
      // the point; a single checker or a third one does.
      if (!own[j] || (j < 6 && own[j] == 2)) continue;
      // The distance from j to the blot is j + b - 23, and row 0 holds distance 1. With b = 4 and
      // j = 24 the distance is 5, so row 4 is read.
      const int* ways = DistanceWays[j + b - 23 - 1];
      for (int n = 0; n < 5 && ways[n] >= 0; ++n) {
        const MoveWay& w = MoveWays[ways[n]];
        bool canHit = true;
        // A double has one path, so a single blocked landing point stops it. A two-dice sum can be
        // played in either order and fails only if both landing points are blocked.
        if (w.dice > 1 && w.allIntermediates) {
          for (int m = 0; m < 3 && w.intermediate[m] > 0; ++m)
            if (other[b - w.intermediate[m]] >= 2) canHit = false;
        } else if (w.dice > 1) {
          canHit = !(other[b - w.intermediate[0]] >= 2 && other[b - w.intermediate[1]] >= 2);
        }
        if (canHit) hits[ways[n]] |= 1u << j;
      }
    }
  }
  sp = s1 = s2 = 0;
  for (int r = 0; r < kRolls; ++r) {
    const int* roll = RollWays[r];
    const bool isDouble = roll[3] >= 0;
    int pips = 0;
    int checkers = 0;
    if (own[24] == 0) {
      int n = -1;
      for (int q = 0; q < 4 && roll[q] >= 0; ++q) {
        const uint32_t set = hits[roll[q]];
        if (!set) continue;
        const MoveWay& w = MoveWays[roll[q]];
        if (w.dice == 1) {
          // The highest set bit is the rearmost hitter, and for a fixed distance that also means
          // the largest pip loss.
          int k = 23;
          while (k >= 1 && !(set & (1u << k))) --k;
          if (k < 1) continue;
          // One lone checker that hits with either die counts once; a different hitter, or a stack
          // of two or more, counts as a further one.
          if (k != n || own[k] > 1) ++checkers;
          n = k;
          // k - distance is the blot's own-side index 23 - b, so adding 1 gives 24 - b, the pips
          // it loses by going to the bar. From k = 21 with distance 2, a blot on b = 4 loses 20.
          pips = std::max(pips, k - w.distance + 1);
          if (isDouble && (set & ~(1u << k))) ++checkers;
        } else {
          if (checkers == 0) checkers = 1;
          int k = 23;
          while (k >= 0 && !(set & (1u << k))) --k;
          if (k < 0) continue;
          pips = std::max(pips, k - w.distance + 1);
          // A blot standing on a landing point along the way is hit in passing, which makes it a
          // double hit.
          for (int m = 0; m < 3 && w.intermediate[m] > 0; ++m) {
            if (other[23 - k + w.intermediate[m]] == 1) {
              ++checkers;
              break;
            }
          }
        }
      }
    } else if (own[24] == 1) {
      // Set once a checker other than the one on the bar has been credited, so that a roll credits
      // one such checker at most.
      int n = 0;
      for (int q = 0; q < 4 && roll[q] >= 0; ++q) {
        const uint32_t set = hits[roll[q]];
        if (!set) continue;
        const MoveWay& w = MoveWays[roll[q]];
        if (w.dice == 1) {
          for (int k = 24; k >= 1; --k) {
            if (!(set & (1u << k))) continue;
            if (n == 1 && k != 24) break;
            if (k != 24) {
              // On a non-double the other die must first bring the bar checker in. Distance d
              // enters on index d - 1 of `other`, so a held point there rules this hit out.
              const int v = roll[1 - q];
              if (v >= 0 && other[MoveWays[v].distance - 1] >= 2) break;
              n = 1;
            }
            ++checkers;
            pips = std::max(pips, k - w.distance + 1);
          }
        } else {
          if (!(set & (1u << 24))) continue;
          if (checkers == 0) checkers = 1;
          pips = std::max(pips, 25 - w.distance);
          for (int m = 0; m < 3 && w.intermediate[m] > 0; ++m) {
            if (other[w.intermediate[m] + 1] == 1) {
              ++checkers;
              break;
            }
          }
        }
      }
    } else {
      // With two or more on the bar, only single-die hits made directly from the bar are credited.
      for (int q = 0; q < 2; ++q) {
        const MoveWay& w = MoveWays[roll[q]];
        if (w.dice == 1 && (hits[roll[q]] & (1u << 24))) {
          ++checkers;
          pips = std::max(pips, 25 - w.distance);
        }
      }
    }
    // A non-double stands for two of the 36 dice outcomes: 15 * 2 + 6 * 1 = 36, hence the division
    // of s1 and s2 by 36.
    const int weight = isDouble ? 1 : 2;
    sp += weight * pips;
    if (checkers > 0) s1 += weight;
    if (checkers > 1) s2 += weight;
  }
}

void PlainExtraInputs(const int32_t* own, const int32_t* other, float* out) {
  const int ownRear = RearmostIndex(own);
  // The rearmost checker of `other` in own numbering; it is -1 when that checker is on the bar,
  // which the loops below rely on.
  const int otherBack = 23 - RearmostIndex(other);

  // 0-2: checkers off.
  const int off = 15 - CheckersInPlay(own);
  // Three ramps that fill one after another: 7 off gives 1, 0.4, 0 and 12 off gives 1, 1, 0.4.
  if (off <= 5) {
    out[0] = Scaled(off / 5.0);
    out[1] = out[2] = 0.0f;
  } else if (off <= 10) {
    out[0] = 1.0f;
    out[1] = Scaled((off - 5) / 5.0);
    out[2] = 0.0f;
  } else {
    out[0] = out[1] = 1.0f;
    out[2] = Scaled((off - 10) / 5.0);
  }

  // 3: break contact.
  int breakContact = 0;
  // Each checker still behind `otherBack` counts the pips to one index past it: with otherBack =
  // 10, a checker on 15 adds 6.
  for (int i = otherBack + 1; i <= 24; ++i) breakContact += own[i] * (i + 1 - otherBack);
  out[3] = Scaled(breakContact / 167.0);

  // 4-6: back checker, back anchor, forward anchor.
  out[4] = Scaled(ownRear / 24.0);
  int anchor = -1;
  // The search starts at 23 at most, so checkers on the bar are no anchor. Without one, `anchor`
  // stays -1 and input 5 is slightly negative.
  for (int i = std::min(ownRear, 23); i >= 0; --i) {
    if (own[i] >= 2) {
      anchor = i;
      break;
    }
  }
  out[5] = Scaled(anchor / 24.0);
  int forward = -1;
  // With an anchor on 18-23 the lowest held point there is taken, at the latest the anchor itself;
  // otherwise the highest one on 12-17.
  if (anchor >= 18) {
    for (int j = 18; j <= anchor; ++j) {
      if (own[j] >= 2) {
        forward = j;
        break;
      }
    }
  } else {
    for (int j = 17; j >= 12; --j) {
      if (own[j] >= 2) {
        forward = j;
        break;
      }
    }
  }
  // Having no forward anchor gives 2.0, the same value as an anchor on index 12.
  out[6] = forward < 0 ? 2.0f : Scaled((24 - forward) / 6.0);

  // 7-9: pip loss, hit chance, double-hit chance.
  int sp = 0, s1 = 0, s2 = 0;
  PlainHitInputs(own, other, sp, s1, s2);
  out[7] = Scaled(sp / 432.0);
  out[8] = Scaled(s1 / 36.0);
  out[9] = Scaled(s2 / 36.0);

  // 10-14: escapes and containment.
  out[10] = Scaled(Escapes(own, 23 - otherBack) / 36.0);
  int e = 36;
  // `n` and `e` carry over into the second loop, so input 13 extends the minimum of input 11. With
  // otherBack = 3 the first loop covers 15-20 and the second 21-23.
  int n = 15;
  for (; n <= 23 - otherBack; ++n) e = std::min(e, Escapes(own, n));
  out[11] = Scaled((36 - e) / 36.0);
  out[12] = out[11] * out[11];
  // From the bar the first loop has run to 24, past the second loop's range, so the minimum over
  // 15-23 is taken afresh.
  if (otherBack < 0) {
    e = 36;
    n = 15;
  }
  for (; n <= 23; ++n) e = std::min(e, Escapes(own, n));
  out[13] = Scaled((36 - e) / 36.0);
  out[14] = out[13] * out[13];

  // 15: mobility.
  int mobility = 0;
  for (int i = 6; i <= 24; ++i)
    if (own[i]) mobility += own[i] * (i - 5) * Escapes(other, i);
  out[15] = Scaled(mobility / 3600.0);

  // 16: spread.
  {
    int c = 0, s = 0;
    for (int i = 0; i <= 24; ++i) {
      c += own[i];
      s += i * own[i];
    }
    int k = 0;
    if (c > 0) {
      // The mean index is rounded up: checkers on 4, 6 and 13 sum to 23, so m = 8. Only the one on
      // 13 lies behind it, giving k = 25.
      const int m = (s + c - 1) / c;
      int c2 = 0;
      for (int i = m + 1; i <= 24; ++i) {
        c2 += own[i];
        k += own[i] * (i - m) * (i - m);
      }
      if (c2 > 0) k = (k + c2 - 1) / c2;
    }
    out[16] = Scaled(k / 400.0);
  }

  // 17: entering loss.
  {
    int loss = 0;
    if (own[24] > 0) {
      // Pips lost over all 36 rolls. A single bar checker loses nothing if either die enters,
      // while with two or more every blocked die counts. Six closed points give 84 for doubles
      // plus 210 for the rest, the divisor 294.
      const bool two = own[24] >= 2;
      for (int i = 0; i < 6; ++i) {
        if (other[i] >= 2) {
          loss += 4 * (i + 1);
          for (int j = i + 1; j < 6; ++j) {
            if (other[j] >= 2)
              loss += 2 * (i + j + 2);
            else if (two)
              loss += 2 * (i + 1);
          }
        } else if (two) {
          for (int j = i + 1; j < 6; ++j)
            if (other[j] >= 2) loss += 2 * (j + 1);
        }
      }
    }
    out[17] = Scaled(loss / 294.0);
  }

  // 18: entering chance.
  {
    int made = 0;
    for (int i = 0; i < 6; ++i)
      if (other[i] >= 2) ++made;
    // (6 - made) squared is the number of rolls with both dice open, so the input is the share
    // with at least one die blocked: two held points give 20/36.
    out[18] = Scaled((36 - (made - 6) * (made - 6)) / 36.0);
  }

  // 19: timing.
  {
    // `t` sums the pips of spare checkers and `no` counts them. Behind `otherBack`, down to index
    // 12, pairs are kept as anchors and give no spares.
    int t = 24 * own[24];
    int no = own[24];
    int i = 23;
    for (; i > otherBack && i >= 12; --i) {
      const int c = own[i];
      if (c != 0 && c != 2) {
        const int d = c > 2 ? c - 2 : 1;
        no += d;
        t += i * d;
      }
    }
    // Continues at the index where the loop above stopped, so no point is skipped or counted
    // twice.
    for (; i >= 6; --i) {
      t += i * own[i];
      no += own[i];
    }
    for (i = 5; i >= 0; --i) {
      if (own[i] > 2) {
        t += i * (own[i] - 2);
        no += own[i] - 2;
      }
      // Spares fill the home points up to two checkers, from index 5 down, but only when enough
      // remain: an empty index 5 with no = 3 costs 10 pips and leaves one spare.
      if (own[i] < 2 && no >= 2 - own[i]) {
        t -= i * (2 - own[i]);
        no -= 2 - own[i];
      }
    }
    if (t < 0) t = 0;
    out[19] = Scaled(t / 100.0);
  }

  // 20: backbone.
  {
    int pa = -1, w = 0, tot = 0;
    for (int i = 23; i >= 1; --i) {
      if (own[i] < 2) continue;
      // `pa` is set once, so every gap is measured from the rearmost held point. Two checkers on
      // 12 and a held point on 5 give d = 7, c = 6 and the input 1 - 12/22.
      if (pa < 0) {
        pa = i;
        continue;
      }
      const int d = pa - i;
      const int c = d <= 6 ? 11 : (d <= 11 ? 13 - d : 0);
      w += c * own[pa];
      tot += own[pa];
    }
    out[20] = tot > 0 ? Scaled(1.0 - w / (11.0 * tot)) : 0.0f;
  }

  // 21-22: backgame.
  {
    int points = 0;
    int t = 0;
    for (int i = 18; i <= 23; ++i)
      if (own[i] >= 2) ++points;
    for (int i = 18; i <= 24; ++i) t += own[i];
    out[21] = points >= 2 ? Scaled((t - 3) / 4.0) : 0.0f;
    out[22] = points == 1 ? Scaled(t / 8.0) : 0.0f;
  }

  // 23: free pips.
  int freePips = 0;
  // Counts checkers already past the other side's rearmost one, i + 1 pips each to bear off.
  for (int i = 0; i < otherBack; ++i) freePips += (i + 1) * own[i];
  out[23] = Scaled(freePips / 100.0);

  // 24: back escapes past the first block.
  out[24] = Scaled(Escapes1(own, 23 - otherBack) / 36.0);
}

// A random position: each side's 15 checkers spread over its bar, its points and off, never on
// a point the other side holds.
Position RandomPosition(std::mt19937& rng) {
  Position pos{};
  std::uniform_int_distribution<int> spot(0, 26);  // 25 = off, 26 = a second chance at the bar
  for (int side = 0; side < 2; ++side) {
    // About a quarter of the sides get checkers off, at most 14, so at least one is left to place.
    const int off = std::uniform_int_distribution<int>(0, 14)(rng) * (rng() % 4 == 0);
    for (int c = 0; c < 15 - off; ++c) {
      for (int tries = 0; tries < 100; ++tries) {
        int i = spot(rng);
        // Draws of 25 and 26 are redirected: a third go to the bar, the others to a random point.
        if (i >= 25) i = rng() % 3 == 0 ? 24 : static_cast<int>(rng() % 24);
        if (i < 24 && pos.board[1 - side][23 - i] > 0) continue;
        ++pos.board[side][i];
        break;
      }
    }
  }
  return pos;
}

TEST(EncodersReference, ContactInputsMatchThePlainRules) {
  std::mt19937 rng(20261221);
  int withHits = 0;
  for (int t = 0; t < 20000; ++t) {
    Position pos = RandomPosition(rng);
    if (t % 2) {
      // Positions of play too: checkers stacked on few points, blots and anchors.
      pos = Position{};
      for (int side = 0; side < 2; ++side) {
        int left = 15;
        while (left > 0) {
          const int i = static_cast<int>(rng() % 25);
          // The bar is exempt from the conflict test, so the loop can always finish.
          if (i < 24 && pos.board[1 - side][23 - i] > 0) continue;
          const int n = std::min(left, static_cast<int>(rng() % 5) + 1);
          pos.board[side][i] += n;
          left -= n;
        }
      }
    }
    alignas(32) float got[kContactInputs];
    EncodeContactInputs(pos, got);
    float want[kContactInputs];
    // The base part comes from the encoder itself, so this test checks the 50 extra inputs; the
    // next test covers the base ones.
    EncodeBaseInputs(pos, want);
    PlainExtraInputs(pos.board[1], pos.board[0], want + kBaseInputs);
    PlainExtraInputs(pos.board[0], pos.board[1], want + kBaseInputs + kExtraInputs);
    withHits += want[kBaseInputs + 8] > 0;
    for (int i = 0; i < kContactInputs; ++i) {
      ASSERT_EQ(got[i], want[i]) << "input " << i << " of position " << t;
    }
    float single[kExtraInputs];
    // The stand-alone call must agree with the block that the full encoder writes for the same
    // half.
    EncodeExtraInputs(pos.board[0], pos.board[1], single);
    for (int i = 0; i < kExtraInputs; ++i) ASSERT_EQ(single[i], want[kBaseInputs + kExtraInputs + i]) << i;
  }
  EXPECT_GT(withHits, 5000);  // the hit inputs were really exercised
}

// The base inputs point by point, against the rules.
TEST(EncodersReference, BaseInputsMatchThePlainRules) {
  std::mt19937 rng(7);
  for (int t = 0; t < 2000; ++t) {
    const Position pos = RandomPosition(rng);
    float got[kBaseInputs];
    EncodeBaseInputs(pos, got);
    for (int h = 0; h < 2; ++h) {
      for (int p = 0; p < 25; ++p) {
        const int n = pos.board[h][p];
        // Each half takes 100 inputs, four for each of its 25 indices.
        const float* g = got + 100 * h + 4 * p;
        // On points the first two inputs mean exactly one and exactly two checkers; on the bar
        // they mean at least one and at least two. Five on a point give 0, 0, 1, 1, and two on the
        // bar give 1, 1, 0, 0.
        const float first = p == 24 ? (n >= 1) : (n == 1);
        const float second = p == 24 ? (n >= 2) : (n == 2);
        ASSERT_EQ(g[0], first);
        ASSERT_EQ(g[1], second);
        ASSERT_EQ(g[2], static_cast<float>(n >= 3));
        ASSERT_EQ(g[3], n > 3 ? Scaled((n - 3) / 2.0) : 0.0f);
      }
    }
  }
}

}  // namespace
}  // namespace BG
