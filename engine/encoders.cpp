// Input encoders of the four networks, the escape tables and the move tables.
#include "engine/encoders.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace BG {
namespace {

// MoveWays in table order: by distance; single die, then sums (a < b) by a,
// then doubles by die size descending.
constexpr std::array<MoveWay, kMoveWays> BuildMoveWays() {
  std::array<MoveWay, kMoveWays> ways{};
  int n = 0;
  for (int dist = 1; dist <= 24; ++dist) {
    if (dist <= 6) ways[n++] = MoveWay{1, {0, 0, 0}, 1, dist};
    for (int a = 1; a <= 6; ++a) {
      int b = dist - a;
      if (b > a && b <= 6) ways[n++] = MoveWay{0, {a, b, 0}, 2, dist};
    }
    for (int k = 6; k >= 1; --k) {
      for (int s = 2; s <= 4; ++s) {
        if (k * s != dist) continue;
        MoveWay w{1, {0, 0, 0}, s, dist};
        for (int i = 1; i < s; ++i) w.intermediate[i - 1] = i * k;
        ways[n++] = w;
      }
    }
  }
  return ways;
}
constexpr std::array<MoveWay, kMoveWays> kWays = BuildMoveWays();

constexpr int FindWay(int dice, int distance, int lowDie) {
  for (int i = 0; i < kMoveWays; ++i) {
    const MoveWay& w = kWays[i];
    if (w.dice != dice || w.distance != distance) continue;
    if (dice == 2 && w.allIntermediates == 0 && w.intermediate[0] != lowDie) continue;
    if (dice == 2 && lowDie != 0 && w.allIntermediates != 0) continue;
    if (dice == 2 && lowDie == 0 && w.allIntermediates == 0) continue;
    return i;
  }
  return -1;
}

struct RollTable {
  int rows[kRolls][4];
};
constexpr RollTable BuildRollWays() {
  RollTable t{};
  int r = 0;
  for (int h = 1; h <= 6; ++h) {
    for (int l = 1; l <= h; ++l, ++r) {
      if (l != h) {
        t.rows[r][0] = FindWay(1, l, 0);
        t.rows[r][1] = FindWay(1, h, 0);
        t.rows[r][2] = FindWay(2, l + h, l);
        t.rows[r][3] = -1;
      } else {
        t.rows[r][0] = FindWay(1, h, 0);
        t.rows[r][1] = FindWay(2, 2 * h, 0);
        t.rows[r][2] = FindWay(3, 3 * h, 0);
        t.rows[r][3] = FindWay(4, 4 * h, 0);
      }
    }
  }
  return t;
}
constexpr RollTable kRollTable = BuildRollWays();

// Bit w of masks[r]: roll r can move with way w.
struct RollWayMasks {
  uint64_t masks[kRolls];
};
constexpr RollWayMasks BuildRollWayMasks() {
  RollWayMasks t{};
  for (int r = 0; r < kRolls; ++r)
    for (int q = 0; q < 4; ++q)
      if (kRollTable.rows[r][q] >= 0) t.masks[r] |= uint64_t{1} << kRollTable.rows[r][q];
  return t;
}
constexpr RollWayMasks kRollWayMasks = BuildRollWayMasks();

struct DistanceTable {
  int rows[24][5];
};
constexpr DistanceTable BuildDistanceWays() {
  DistanceTable t{};
  for (int d = 0; d < 24; ++d) {
    int n = 0;
    for (int i = 0; i < 5; ++i) t.rows[d][i] = -1;
    for (int i = 0; i < kMoveWays; ++i)
      if (kWays[i].distance == d + 1) t.rows[d][n++] = i;
  }
  return t;
}
constexpr DistanceTable kDistanceTable = BuildDistanceWays();

// Per way, bit 31 - i set for each intermediate distance i: lined up against the other side's
// made points shifted so that the blot sits at bit 31.
struct WayBlocks {
  uint32_t mask[kMoveWays];
  bool any[kMoveWays];  // blocked by any intermediate (doubles) rather than by all (two-dice sums)
};
constexpr WayBlocks BuildWayBlocks() {
  WayBlocks t{};
  for (int i = 0; i < kMoveWays; ++i) {
    const MoveWay& w = kWays[i];
    if (w.dice == 1) continue;
    for (int m = 0; m < 3 && w.intermediate[m] > 0; ++m) t.mask[i] |= 1u << (31 - w.intermediate[m]);
    t.any[i] = w.allIntermediates != 0;
  }
  return t;
}
constexpr WayBlocks kWayBlocks = BuildWayBlocks();

struct EscapeInit {
  EscapeInit() { InitEscapeTables(); }
};
EscapeInit s_escapeInit;

inline float Scaled(double value) { return static_cast<float>(value); }

// Bit i set when the half holds 2 or more checkers on index i (0-24).
inline uint32_t MadePoints(const int32_t* half) {
  uint32_t made = 0;
  for (int i = 0; i < 25; ++i)
    if (half[i] >= 2) made |= 1u << i;
  return made;
}

// BlockingPattern over a precomputed MadePoints mask.
inline int PatternOf(uint32_t made, int n) {
  if (n <= 0) return 0;
  const int bits = n < 12 ? n : 12;
  return static_cast<int>((made >> (24 - n)) & ((1u << bits) - 1u));
}

}  // namespace

const MoveWay MoveWays[kMoveWays] = {
#define W(i) kWays[i]
    W(0),  W(1),  W(2),  W(3),  W(4),  W(5),  W(6),  W(7),  W(8),  W(9),  W(10), W(11), W(12),
    W(13), W(14), W(15), W(16), W(17), W(18), W(19), W(20), W(21), W(22), W(23), W(24), W(25),
    W(26), W(27), W(28), W(29), W(30), W(31), W(32), W(33), W(34), W(35), W(36), W(37), W(38),
#undef W
};

const int RollWays[kRolls][4] = {
#define R(i) {kRollTable.rows[i][0], kRollTable.rows[i][1], kRollTable.rows[i][2], kRollTable.rows[i][3]}
    R(0),  R(1),  R(2),  R(3),  R(4),  R(5),  R(6),  R(7),  R(8),  R(9),  R(10),
    R(11), R(12), R(13), R(14), R(15), R(16), R(17), R(18), R(19), R(20),
#undef R
};

const int DistanceWays[24][5] = {
#define D(i) \
  {kDistanceTable.rows[i][0], kDistanceTable.rows[i][1], kDistanceTable.rows[i][2], kDistanceTable.rows[i][3], kDistanceTable.rows[i][4]}
    D(0),  D(1),  D(2),  D(3),  D(4),  D(5),  D(6),  D(7),  D(8),  D(9),  D(10), D(11),
    D(12), D(13), D(14), D(15), D(16), D(17), D(18), D(19), D(20), D(21), D(22), D(23),
#undef D
};

int g_escapeTable[kEscapePatterns];
int g_firstEscapeTable[kEscapePatterns];

void BuildEscapeTable(int* table, bool firstEscape) {
  for (int p = 0; p < kEscapePatterns; ++p) {
    if (firstEscape && p == 0) {
      table[0] = 0;
      continue;
    }
    int low = 0;
    if (firstEscape)
      while (!(p & (1 << low))) ++low;
    int count = 0;
    for (int j = 0; j < 6; ++j) {
      for (int k = 0; k <= j; ++k) {
        if (firstEscape && j + k + 1 <= low) continue;
        if ((p & (1 << (j + k + 1))) == 0 && !((p & (1 << j)) && (p & (1 << k))))
          count += (j == k) ? 1 : 2;
      }
    }
    table[p] = count;
  }
}

void InitEscapeTables() {
  BuildEscapeTable(g_escapeTable, false);
  BuildEscapeTable(g_firstEscapeTable, true);
}

int BlockingPattern(const int32_t* half, int n) {
  if (n <= 0) return 0;
  int pattern = 0;
  const int bits = std::min(n, 12);
  for (int k = 0; k < bits; ++k)
    if (half[24 - n + k] >= 2) pattern |= 1 << k;
  return pattern;
}

int Escapes(const int32_t* half, int n) { return g_escapeTable[BlockingPattern(half, n)]; }
int Escapes1(const int32_t* half, int n) { return g_firstEscapeTable[BlockingPattern(half, n)]; }

void EncodeBearoffInputs(const Position& pos, float* inputs) {
  for (int h = 0; h < 2; ++h) {
    const int32_t* half = pos.board[h];
    float* out = inputs + 51 * h;
    int home = 0;
    int pips = 0;
    for (int p = 0; p < 6; ++p) {
      const int n = half[p];
      home += n;
      pips += (p + 1) * n;
      for (int c = 1; c <= 5; ++c) out[6 * p + c - 1] = (n == c) ? 1.0f : 0.0f;
      out[6 * p + 5] = n > 5 ? Scaled((n - 5) / 2.0) : 0.0f;
    }
    const int off = 15 - home;
    for (int k = 0; k < 14; ++k) out[36 + k] = off > k ? 1.0f : 0.0f;
    out[50] = Scaled(pips / 90.0);
  }
}

void EncodeRaceInputs(const Position& pos, float* inputs) {
  for (int h = 0; h < 2; ++h) {
    const int32_t* half = pos.board[h];
    float* out = inputs + 109 * h;
    for (int p = 0; p < 23; ++p) {
      const int n = half[p];
      out[4 * p + 0] = n == 1 ? 1.0f : 0.0f;
      out[4 * p + 1] = n >= 2 ? 1.0f : 0.0f;
      out[4 * p + 2] = n >= 3 ? 1.0f : 0.0f;
      out[4 * p + 3] = n > 3 ? Scaled((n - 3) / 2.0) : 0.0f;
    }
    const int off = 15 - CheckersInPlay(half);
    for (int k = 0; k < 14; ++k) out[92 + k] = off > k ? 1.0f : 0.0f;
    int outer = 0;
    int pipsOut = 0;
    int pips = 0;
    for (int p = 0; p < 24; ++p) {
      pips += (p + 1) * half[p];
      if (p >= 6) {
        outer += (p / 6) * half[p];
        pipsOut += (p + 1) * half[p];
      }
    }
    out[106] = Scaled(0.1 * outer);
    out[107] = Scaled(0.02 * pipsOut);
    out[108] = Scaled(0.01 * pips);
  }
}

// The four inputs of a point holding n checkers (0-15), and of the bar.
struct PointInputTable {
  float point[16][4] = {};
  float bar[16][4] = {};
  constexpr PointInputTable() {
    for (int n = 0; n < 16; ++n) {
      point[n][0] = n == 1 ? 1.0f : 0.0f;
      point[n][1] = n == 2 ? 1.0f : 0.0f;
      point[n][2] = n >= 3 ? 1.0f : 0.0f;
      point[n][3] = n > 3 ? static_cast<float>((n - 3) / 2.0) : 0.0f;
      bar[n][0] = n >= 1 ? 1.0f : 0.0f;
      bar[n][1] = n >= 2 ? 1.0f : 0.0f;
      bar[n][2] = n >= 3 ? 1.0f : 0.0f;
      bar[n][3] = point[n][3];
    }
  }
};
constexpr PointInputTable s_pointInputs;  // built at compile time: no start-up order

void EncodeBaseInputs(const Position& pos, float* inputs) {
  for (int h = 0; h < 2; ++h) {
    const int32_t* half = pos.board[h];
    float* out = inputs + 100 * h;
    for (int p = 0; p < 24; ++p) {
      const int n = half[p];
      if (static_cast<unsigned>(n) < 16u) {
        std::memcpy(out + 4 * p, s_pointInputs.point[n], 4 * sizeof(float));
        continue;
      }
      out[4 * p + 0] = n == 1 ? 1.0f : 0.0f;
      out[4 * p + 1] = n == 2 ? 1.0f : 0.0f;
      out[4 * p + 2] = n >= 3 ? 1.0f : 0.0f;
      out[4 * p + 3] = n > 3 ? Scaled((n - 3) / 2.0) : 0.0f;
    }
    const int n = half[24];
    if (static_cast<unsigned>(n) < 16u) {
      std::memcpy(out + 96, s_pointInputs.bar[n], 4 * sizeof(float));
      continue;
    }
    out[96] = n >= 1 ? 1.0f : 0.0f;
    out[97] = n >= 2 ? 1.0f : 0.0f;
    out[98] = n >= 3 ? 1.0f : 0.0f;
    out[99] = n > 3 ? Scaled((n - 3) / 2.0) : 0.0f;
  }
}

// Pip loss, hit chance and double-hit chance: sp, s1, s2 of the inputs 7-9.
static void HitInputs(const int32_t* own, const int32_t* other, int& sp, int& s1, int& s2) {
  uint32_t hits[kMoveWays] = {};
  uint64_t hitWays = 0;  // bit w: some checker hits with way w
  int h = 0;
  for (int i = 0; i < 6; ++i)
    if (own[i]) ++h;
  // Own indices that may hit: any checker, except a made point of exactly 2 at home.
  uint32_t hitters = 0;
  for (int j = 0; j <= 24; ++j)
    if (own[j] && !(j < 6 && own[j] == 2)) hitters |= 1u << j;
  // The other side's blots on indices 0 up to 23 (21 with fewer than three home points held).
  uint32_t blots = 0;
  for (int b = (h > 2 ? 23 : 21); b >= 0; --b)
    if (other[b] == 1) blots |= 1u << b;
  const uint32_t otherMade = MadePoints(other);
  for (; blots; blots &= blots - 1) {
    const int b = __builtin_ctz(blots);  // the order of the blots does not matter: hits are sets
    // Bit 31 - i: the other side holds the point i pips short of the blot.
    const uint32_t blocks = otherMade << (31 - b);
    for (uint32_t m = hitters & ~((1u << (24 - b)) - 1u); m; m &= m - 1) {
      const int j = __builtin_ctz(m);
      const int* ways = kDistanceTable.rows[j + b - 23 - 1];
      for (int n = 0; n < 5 && ways[n] >= 0; ++n) {
        const uint32_t wayMask = kWayBlocks.mask[ways[n]];
        const uint32_t blocked = blocks & wayMask;
        const bool canHit = kWayBlocks.any[ways[n]] ? blocked == 0 : blocked != wayMask || wayMask == 0;
        if (canHit) {
          hits[ways[n]] |= 1u << j;
          hitWays |= uint64_t{1} << ways[n];
        }
      }
    }
  }

  sp = s1 = s2 = 0;
  if (!hitWays) return;
  if (own[24] == 0) {
    // No checker on the bar: each way's top hitting point, its pip loss, whether a sum or a double
    // passes over a blot on the way and whether more than one checker hits do not depend on the
    // roll. Work them out once per way; the roll loop then only adds them up, without branches.
    int top[kMoveWays];
    int has[kMoveWays] = {};
    int wayPips[kMoveWays] = {};
    int extra[kMoveWays] = {};  // a single die: a second checker hits; a sum: it passes a blot
    int multi[kMoveWays] = {};  // a single die: the top hitting point holds 2 or more
    for (int i = 0; i < kMoveWays; ++i) top[i] = -1;
    for (uint64_t m = hitWays; m; m &= m - 1) {
      const int i = __builtin_ctzll(m);
      const MoveWay& w = kWays[i];
      const uint32_t set = hits[i];
      has[i] = 1;
      const uint32_t points = set & (w.dice == 1 ? 0x00FFFFFEu : 0x00FFFFFFu);
      if (!points) continue;
      const int k = 31 - __builtin_clz(points);
      top[i] = k;
      wayPips[i] = k - w.distance + 1;
      if (w.dice == 1) {
        extra[i] = (set & ~(1u << k)) != 0;
        multi[i] = own[k] > 1;
      } else {
        for (int q = 0; q < 3 && w.intermediate[q] > 0; ++q) {
          if (other[23 - k + w.intermediate[q]] == 1) {
            extra[i] = 1;
            break;
          }
        }
      }
    }
    for (int r = 0; r < kRolls; ++r) {
      const int* roll = kRollTable.rows[r];
      const int a = roll[0], b = roll[1], c = roll[2];
      int pips = std::max(std::max(wayPips[a], wayPips[b]), wayPips[c]);
      int checkers;
      if (roll[3] >= 0) {
        // A double: the single die, then two, three and four steps of it.
        const int d = roll[3];
        pips = std::max(pips, wayPips[d]);
        const int valid = top[a] >= 0;
        checkers = valid * (1 + extra[a]);
        for (const int i : {b, c, d}) {
          checkers = std::max(checkers, has[i]);
          checkers += (top[i] >= 0) & extra[i];
        }
      } else {
        // The low die, the high die, then their sum.
        const int va = top[a] >= 0;
        const int vb = top[b] >= 0;
        checkers = va + (vb & ((top[b] != top[a]) | multi[b]));
        checkers = std::max(checkers, has[c]);
        checkers += (top[c] >= 0) & extra[c];
      }
      const int weight = roll[3] >= 0 ? 1 : 2;
      sp += weight * pips;
      s1 += weight * (checkers > 0);
      s2 += weight * (checkers > 1);
    }
    return;
  }
  for (int r = 0; r < kRolls; ++r) {
    // A roll none of whose ways hits adds nothing.
    if (!(hitWays & kRollWayMasks.masks[r])) continue;
    const int* roll = kRollTable.rows[r];
    const bool isDouble = roll[3] >= 0;
    int pips = 0;
    int checkers = 0;
    if (own[24] == 1) {
      int n = 0;
      for (int q = 0; q < 4 && roll[q] >= 0; ++q) {
        const uint32_t set = hits[roll[q]];
        if (!set) continue;
        const MoveWay& w = kWays[roll[q]];
        if (w.dice == 1) {
          // Members 24 down to 1, highest first.
          for (uint32_t members = set & 0x01FFFFFEu; members; ) {
            const int k = 31 - __builtin_clz(members);
            members &= ~(1u << k);
            if (n == 1 && k != 24) break;
            if (k != 24) {
              const int v = roll[1 - q];
              if (v >= 0 && other[kWays[v].distance - 1] >= 2) break;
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
      for (int q = 0; q < 2; ++q) {
        const MoveWay& w = kWays[roll[q]];
        if (w.dice == 1 && (hits[roll[q]] & (1u << 24))) {
          ++checkers;
          pips = std::max(pips, 25 - w.distance);
        }
      }
    }
    const int weight = isDouble ? 1 : 2;
    sp += weight * pips;
    if (checkers > 0) s1 += weight;
    if (checkers > 1) s2 += weight;
  }
}

void EncodeExtraInputs(const int32_t* own, const int32_t* other, float* out) {
  const uint32_t ownMade = MadePoints(own);
  const uint32_t otherMade = MadePoints(other);
  auto escapes = [](uint32_t made, int n) { return g_escapeTable[PatternOf(made, n)]; };
  const int ownRear = RearmostIndex(own);
  const int otherBack = 23 - RearmostIndex(other);

  // 0-2: checkers off.
  const int off = 15 - CheckersInPlay(own);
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
  for (int i = otherBack + 1; i <= 24; ++i) breakContact += own[i] * (i + 1 - otherBack);
  out[3] = Scaled(breakContact / 167.0);

  // 4-6: back checker, back anchor, forward anchor.
  out[4] = Scaled(ownRear / 24.0);
  // Made points as bits: the highest at or below the rearmost checker, the lowest from 18 up.
  const uint32_t anchors = ownRear < 0 ? 0u : ownMade & ((2u << std::min(ownRear, 23)) - 1u);
  const int anchor = anchors ? 31 - __builtin_clz(anchors) : -1;
  out[5] = Scaled(anchor / 24.0);
  int forward = -1;
  if (anchor >= 18) {
    forward = __builtin_ctz(anchors & ~((1u << 18) - 1u));
  } else {
    const uint32_t outer = ownMade & 0x0003F000u;  // 12-17
    if (outer) forward = 31 - __builtin_clz(outer);
  }
  out[6] = forward < 0 ? 2.0f : Scaled((24 - forward) / 6.0);

  // 7-9: pip loss, hit chance, double-hit chance.
  int sp = 0, s1 = 0, s2 = 0;
  HitInputs(own, other, sp, s1, s2);
  out[7] = Scaled(sp / 432.0);
  out[8] = Scaled(s1 / 36.0);
  out[9] = Scaled(s2 / 36.0);

  // 10-14: escapes and containment.
  out[10] = Scaled(escapes(ownMade, 23 - otherBack) / 36.0);
  int e = 36;
  int n = 15;
  for (; n <= 23 - otherBack; ++n) e = std::min(e, escapes(ownMade, n));
  out[11] = Scaled((36 - e) / 36.0);
  out[12] = out[11] * out[11];
  if (otherBack < 0) {
    e = 36;
    n = 15;
  }
  for (; n <= 23; ++n) e = std::min(e, escapes(ownMade, n));
  out[13] = Scaled((36 - e) / 36.0);
  out[14] = out[13] * out[13];

  // 15: mobility.
  int mobility = 0;
  for (int i = 6; i <= 24; ++i)
    if (own[i]) mobility += own[i] * (i - 5) * escapes(otherMade, i);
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
    out[18] = Scaled((36 - (made - 6) * (made - 6)) / 36.0);
  }

  // 19: timing.
  {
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
    for (; i >= 6; --i) {
      t += i * own[i];
      no += own[i];
    }
    for (i = 5; i >= 0; --i) {
      if (own[i] > 2) {
        t += i * (own[i] - 2);
        no += own[i] - 2;
      }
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
    uint32_t points = ownMade & 0x00FFFFFEu;  // 1-23, the highest first
    if (points) {
      pa = 31 - __builtin_clz(points);
      points &= ~(1u << pa);
    }
    for (; points; ) {
      const int i = 31 - __builtin_clz(points);
      points &= ~(1u << i);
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
  for (int i = 0; i < otherBack; ++i) freePips += (i + 1) * own[i];
  out[23] = Scaled(freePips / 100.0);

  // 24: back escapes past the first block.
  out[24] = Scaled(g_firstEscapeTable[PatternOf(ownMade, 23 - otherBack)] / 36.0);
}

void EncodeContactInputs(const Position& pos, float* inputs) {
  EncodeBaseInputs(pos, inputs);
  EncodeExtraInputs(pos.board[1], pos.board[0], inputs + kBaseInputs);
  EncodeExtraInputs(pos.board[0], pos.board[1], inputs + kBaseInputs + kExtraInputs);
}

void EncodeCrashedInputs(const Position& pos, float* inputs) { EncodeContactInputs(pos, inputs); }

}  // namespace BG
