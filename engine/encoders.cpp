// Input encoders of the four networks, the escape tables and the move tables.
#include "engine/encoders.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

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

// Bit r of rolls[w]: roll r can move with way w.
struct WayRolls {
  uint32_t rolls[kMoveWays];
};
constexpr WayRolls BuildWayRolls() {
  WayRolls t{};
  for (int r = 0; r < kRolls; ++r)
    for (int q = 0; q < 4; ++q)
      if (kRollTable.rows[r][q] >= 0) t.rolls[kRollTable.rows[r][q]] |= 1u << r;
  return t;
}
constexpr WayRolls kWayRolls = BuildWayRolls();

// Bit r: roll r is a double.
constexpr uint32_t BuildDoubleRolls() {
  uint32_t m = 0;
  for (int r = 0; r < kRolls; ++r)
    if (kRollTable.rows[r][3] >= 0) m |= 1u << r;
  return m;
}
constexpr uint32_t kDoubleRolls = BuildDoubleRolls();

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
  uint32_t mask[kMoveWays + 1];
  bool sum[kMoveWays + 1];  // a two-dice sum: blocked only when both intermediates are
  // The ways of each distance, padded to five with kMoveWays, a way that never hits.
  uint8_t ways[24][5];
};
constexpr WayBlocks BuildWayBlocks() {
  WayBlocks t{};
  for (int i = 0; i < kMoveWays; ++i) {
    const MoveWay& w = kWays[i];
    if (w.dice == 1) continue;
    for (int m = 0; m < 3 && w.intermediate[m] > 0; ++m) t.mask[i] |= 1u << (31 - w.intermediate[m]);
    t.sum[i] = w.allIntermediates == 0;
  }
  t.mask[kMoveWays] = ~0u;
  for (int d = 0; d < 24; ++d)
    for (int n = 0; n < 5; ++n)
      t.ways[d][n] = static_cast<uint8_t>(kDistanceTable.rows[d][n] >= 0 ? kDistanceTable.rows[d][n] : kMoveWays);
  return t;
}
constexpr WayBlocks kWayBlocks = BuildWayBlocks();

struct EscapeInit {
  EscapeInit() { InitEscapeTables(); }
};
EscapeInit s_escapeInit;

inline float Scaled(double value) { return static_cast<float>(value); }

// x / K as a float without a division: for the small integers the inputs take, x times the
// reciprocal differs from the quotient only far below float precision, so both round to the
// same float.
template <int K>
inline float Ratio(int x) {
  constexpr double kReciprocal = 1.0 / K;
  return static_cast<float>(x * kReciprocal);
}

// BlockingPattern over a mask of made points (bit i: index i holds 2 or more).
inline int PatternOf(uint32_t made, int n) {
  if (n <= 0) return 0;
  const int bits = n < 12 ? n : 12;
  return static_cast<int>((made >> (24 - n)) & ((1u << bits) - 1u));
}

// What the extra inputs need of one half, worked out once per encoding: the points as bit masks
// (bit i for index i, 0-24) and prefix sums of the checkers and of their pips.
struct HalfSummary {
  uint32_t occupied;  // 1 or more checkers
  uint32_t made;      // 2 or more
  uint32_t blots;     // exactly 1
  uint32_t pairs;     // exactly 2
  int rear;           // highest occupied index, -1 for none
  int count[26];      // count[k]: checkers on indices below k
  int pips[26];       // pips[k]: the sum of (i + 1) x checkers over indices i below k
  // Over indices lo to hi (either may be out of 0-24; an empty range gives 0).
  int Checkers(int lo, int hi) const { return lo > hi ? 0 : count[std::min(hi, 24) + 1] - count[std::max(lo, 0)]; }
  int Pips(int lo, int hi) const { return lo > hi ? 0 : pips[std::min(hi, 24) + 1] - pips[std::max(lo, 0)]; }
};

void Summarise(const int32_t* half, HalfSummary& s) {
#if defined(__AVX2__)
  const __m256i one = _mm256_set1_epi32(1), two = _mm256_set1_epi32(2), zero = _mm256_setzero_si256();
  uint32_t occupied = 0, made = 0, blots = 0, pairs = 0;
  for (int g = 0; g < 3; ++g) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(half + 8 * g));
    const int shift = 8 * g;
    occupied |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(v, zero)))) << shift;
    made |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(v, one)))) << shift;
    blots |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v, one)))) << shift;
    pairs |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v, two)))) << shift;
  }
  const int bar = half[24];
  occupied |= static_cast<uint32_t>(bar > 0) << 24;
  made |= static_cast<uint32_t>(bar > 1) << 24;
  blots |= static_cast<uint32_t>(bar == 1) << 24;
  pairs |= static_cast<uint32_t>(bar == 2) << 24;
  s.occupied = occupied;
  s.made = made;
  s.blots = blots;
  s.pairs = pairs;
#else
  s.occupied = s.made = s.blots = s.pairs = 0;
  for (int i = 0; i < 25; ++i) {
    s.occupied |= static_cast<uint32_t>(half[i] > 0) << i;
    s.made |= static_cast<uint32_t>(half[i] > 1) << i;
    s.blots |= static_cast<uint32_t>(half[i] == 1) << i;
    s.pairs |= static_cast<uint32_t>(half[i] == 2) << i;
  }
#endif
  s.rear = s.occupied ? 31 - __builtin_clz(s.occupied) : -1;
  s.count[0] = s.pips[0] = 0;
#if defined(__AVX2__)
  // Inclusive prefix sums eight indices at a time, carrying the last sum of each group on.
  auto scan = [](__m256i x) {
    x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
    x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
    const __m256i low = _mm256_shuffle_epi32(x, 0xFF);  // element 3 of each 128-bit lane
    return _mm256_add_epi32(x, _mm256_permute2x128_si256(low, low, 0x08));
  };
  const __m256i last = _mm256_set1_epi32(7);
  __m256i carryCount = _mm256_setzero_si256(), carryPips = _mm256_setzero_si256();
  for (int g = 0; g < 3; ++g) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(half + 8 * g));
    const __m256i weight = _mm256_setr_epi32(8 * g + 1, 8 * g + 2, 8 * g + 3, 8 * g + 4, 8 * g + 5, 8 * g + 6,
                                             8 * g + 7, 8 * g + 8);
    const __m256i c = _mm256_add_epi32(scan(v), carryCount);
    const __m256i p = _mm256_add_epi32(scan(_mm256_mullo_epi32(v, weight)), carryPips);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s.count + 1 + 8 * g), c);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s.pips + 1 + 8 * g), p);
    carryCount = _mm256_permutevar8x32_epi32(c, last);
    carryPips = _mm256_permutevar8x32_epi32(p, last);
  }
  s.count[25] = s.count[24] + half[24];
  s.pips[25] = s.pips[24] + 25 * half[24];
#else
  int c = 0, p = 0;
  for (int i = 0; i < 25; ++i) {
    c += half[i];
    p += (i + 1) * half[i];
    s.count[i + 1] = c;
    s.pips[i + 1] = p;
  }
#endif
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

uint8_t g_escapeTable[kEscapePatterns];
uint8_t g_firstEscapeTable[kEscapePatterns];

void BuildEscapeTable(uint8_t* table, bool firstEscape) {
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
    table[p] = static_cast<uint8_t>(count);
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

#if defined(__AVX2__)
// The four inputs of eight points (n = 1, n = 2, n >= 3, (n - 3) / 2 above 3), point by point.
inline void EncodeEightPoints(const int32_t* half, float* out) {
  const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(half));
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256i i1 = _mm256_set1_epi32(1), i2 = _mm256_set1_epi32(2), i3 = _mm256_set1_epi32(3);
  const __m256 a = _mm256_and_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(n, i1)), one);
  const __m256 b = _mm256_and_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(n, i2)), one);
  const __m256 c = _mm256_and_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(n, i2)), one);
  const __m256 d = _mm256_and_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(n, i3)),
                                 _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(n, i3)), _mm256_set1_ps(0.5f)));
  // Interleave the four vectors into a0 b0 c0 d0 a1 b1 c1 d1 ...
  const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpacklo_ps(c, d);
  const __m256 t2 = _mm256_unpackhi_ps(a, b), t3 = _mm256_unpackhi_ps(c, d);
  const __m256 u0 = _mm256_shuffle_ps(t0, t1, 0x44), u1 = _mm256_shuffle_ps(t0, t1, 0xEE);
  const __m256 u2 = _mm256_shuffle_ps(t2, t3, 0x44), u3 = _mm256_shuffle_ps(t2, t3, 0xEE);
  _mm256_storeu_ps(out, _mm256_permute2f128_ps(u0, u1, 0x20));
  _mm256_storeu_ps(out + 8, _mm256_permute2f128_ps(u2, u3, 0x20));
  _mm256_storeu_ps(out + 16, _mm256_permute2f128_ps(u0, u1, 0x31));
  _mm256_storeu_ps(out + 24, _mm256_permute2f128_ps(u2, u3, 0x31));
}
#endif

void EncodeBaseInputs(const Position& pos, float* inputs) {
  for (int h = 0; h < 2; ++h) {
    const int32_t* half = pos.board[h];
    float* out = inputs + 100 * h;
#if defined(__AVX2__)
    for (int g = 0; g < 3; ++g) EncodeEightPoints(half + 8 * g, out + 32 * g);
#else
    for (int p = 0; p < 24; ++p) {
      const int n = half[p];
      out[4 * p + 0] = n == 1 ? 1.0f : 0.0f;
      out[4 * p + 1] = n == 2 ? 1.0f : 0.0f;
      out[4 * p + 2] = n >= 3 ? 1.0f : 0.0f;
      out[4 * p + 3] = n > 3 ? Scaled((n - 3) / 2.0) : 0.0f;
    }
#endif
    const int n = half[24];
    out[96] = n >= 1 ? 1.0f : 0.0f;
    out[97] = n >= 2 ? 1.0f : 0.0f;
    out[98] = n >= 3 ? 1.0f : 0.0f;
    out[99] = n > 3 ? Scaled((n - 3) / 2.0) : 0.0f;
  }
}

// Pip loss, hit chance and double-hit chance: sp, s1, s2 of the inputs 7-9.
static void HitInputs(const int32_t* own, const int32_t* other, const HalfSummary& mine,
                      const HalfSummary& theirs, int& sp, int& s1, int& s2) {
  uint32_t hits[kMoveWays + 1] = {};
  uint64_t hitWays = 0;  // bit w: some checker hits with way w
  const int h = __builtin_popcount(mine.occupied & 0x3Fu);
  // Own indices that may hit: any checker, except a made point of exactly 2 at home.
  const uint32_t hitters = mine.occupied & ~(mine.pairs & 0x3Fu);
  // The other side's blots on indices 0 up to 23 (21 with fewer than three home points held).
  uint32_t blots = theirs.blots & (h > 2 ? 0x00FFFFFFu : 0x003FFFFFu);
  const uint32_t otherMade = theirs.made;
  for (; blots; blots &= blots - 1) {
    const int b = __builtin_ctz(blots);  // the order of the blots does not matter: hits are sets
    // Bit 31 - i: the other side holds the point i pips short of the blot.
    const uint32_t blocks = otherMade << (31 - b);
    for (uint32_t m = hitters & ~((1u << (24 - b)) - 1u); m; m &= m - 1) {
      const int j = __builtin_ctz(m);
      const uint8_t* ways = kWayBlocks.ways[j + b - 23 - 1];
      // All five slots without branches: a single die is never blocked (no mask), a double by
      // any intermediate, a sum only by both; the padding way never hits.
      for (int n = 0; n < 5; ++n) {
        const int w = ways[n];
        const uint32_t wayMask = kWayBlocks.mask[w];
        const uint32_t blocked = blocks & wayMask;
        const uint32_t canHit = (blocked == 0) | (kWayBlocks.sum[w] & (blocked != wayMask));
        hits[w] |= canHit << j;
        hitWays |= uint64_t{canHit} << w;
      }
    }
  }
  hitWays &= (uint64_t{1} << kMoveWays) - 1;

  sp = s1 = s2 = 0;
  if (!hitWays) return;
  if (own[24] == 0) {
    // No checker on the bar: each way's top hitting point, its pip loss, whether a second checker
    // hits (a single die in a double: another point hits too; a sum or a double: it passes over
    // a blot on the way) and whether the top point holds more than one checker do not depend on
    // the roll. Work them out once per way. A roll hits when any of its ways does; only the
    // rolls that hit are then walked, for their pip loss and a second hit.
    int top[kMoveWays];
    int wayPips[kMoveWays] = {};
    uint64_t twice = 0;     // ways that bring a second checker
    uint64_t stacked = 0;   // single dice whose top hitting point holds 2 or more
    uint32_t rolls = 0;     // rolls with a hit
    for (uint64_t m = hitWays; m; m &= m - 1) {
      const int i = __builtin_ctzll(m);
      const MoveWay& w = kWays[i];
      const uint32_t set = hits[i];  // never empty, never the bar
      const int k = 31 - __builtin_clz(set);
      top[i] = k;
      wayPips[i] = k - w.distance + 1;
      rolls |= kWayRolls.rolls[i];
      bool second = false;
      if (w.dice == 1) {
        second = (set & ~(1u << k)) != 0;
        stacked |= uint64_t{own[k] > 1} << i;
      } else {
        for (int q = 0; q < 3 && w.intermediate[q] > 0; ++q) second |= other[23 - k + w.intermediate[q]] == 1;
      }
      twice |= uint64_t{second} << i;
    }
    s1 = 2 * __builtin_popcount(rolls & ~kDoubleRolls) + __builtin_popcount(rolls & kDoubleRolls);
    for (; rolls; rolls &= rolls - 1) {
      const int r = __builtin_ctz(rolls);
      const int* roll = kRollTable.rows[r];
      const int a = roll[0], b = roll[1], c = roll[2];
      int pips = std::max(std::max(wayPips[a], wayPips[b]), wayPips[c]);
      if (roll[3] >= 0) {
        // A double: the single die, then two, three and four steps of it.
        sp += std::max(pips, wayPips[roll[3]]);
        s2 += (twice & kRollWayMasks.masks[r]) != 0;
      } else {
        // The low die, the high die, then their sum: two checkers when both dice hit from
        // different points (or from a stacked point), or the sum passes over a second blot.
        const bool both = ((hitWays >> a) & (hitWays >> b) & 1) != 0;
        const bool apart = both && (top[a] != top[b] || ((stacked >> b) & 1));
        sp += 2 * pips;
        s2 += 2 * (apart || ((twice >> c) & 1));
      }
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

static void ExtraInputs(const int32_t* own, const int32_t* other, const HalfSummary& mine, const HalfSummary& theirs,
                        float* out) {
  const uint32_t ownMade = mine.made;
  const uint32_t otherMade = theirs.made;
  auto escapes = [](uint32_t made, int n) -> int { return g_escapeTable[PatternOf(made, n)]; };
  const int ownRear = mine.rear;
  const int otherBack = 23 - theirs.rear;

  // 0-2: checkers off.
  const int off = 15 - mine.count[25];
  if (off <= 5) {
    out[0] = Ratio<5>(off);
    out[1] = out[2] = 0.0f;
  } else if (off <= 10) {
    out[0] = 1.0f;
    out[1] = Ratio<5>(off - 5);
    out[2] = 0.0f;
  } else {
    out[0] = out[1] = 1.0f;
    out[2] = Ratio<5>(off - 10);
  }

  // 3: break contact: the checkers from otherBack + 1 up, each weighted by i + 1 - otherBack.
  const int breakContact = mine.Pips(otherBack + 1, 24) - otherBack * mine.Checkers(otherBack + 1, 24);
  out[3] = Ratio<167>(breakContact);

  // 4-6: back checker, back anchor, forward anchor.
  out[4] = Ratio<24>(ownRear);
  // Made points as bits: the highest at or below the rearmost checker, the lowest from 18 up.
  const uint32_t anchors = ownRear < 0 ? 0u : ownMade & ((2u << std::min(ownRear, 23)) - 1u);
  const int anchor = anchors ? 31 - __builtin_clz(anchors) : -1;
  out[5] = Ratio<24>(anchor);
  int forward = -1;
  if (anchor >= 18) {
    forward = __builtin_ctz(anchors & ~((1u << 18) - 1u));
  } else {
    const uint32_t outer = ownMade & 0x0003F000u;  // 12-17
    if (outer) forward = 31 - __builtin_clz(outer);
  }
  out[6] = forward < 0 ? 2.0f : Ratio<6>(24 - forward);

  // 7-9: pip loss, hit chance, double-hit chance.
  int sp = 0, s1 = 0, s2 = 0;
  HitInputs(own, other, mine, theirs, sp, s1, s2);
  out[7] = Ratio<432>(sp);
  out[8] = Ratio<36>(s1);
  out[9] = Ratio<36>(s2);

  // 10-14: escapes and containment.
  out[10] = Ratio<36>(escapes(ownMade, 23 - otherBack));
  // Containment: the least escapes over the distances 15 up to the other side's back checker,
  // and over 15-23 (when the other side is on the bar, 24 counts for the first only).
  int any = 36, all = 36;
  for (int n = 15; n <= 24; ++n) {
    const int e = escapes(ownMade, n);
    if (n <= 23 - otherBack) any = std::min(any, e);
    if (n <= 23) all = std::min(all, e);
  }
  out[11] = Ratio<36>(36 - any);
  out[12] = out[11] * out[11];
  out[13] = Ratio<36>(36 - all);
  out[14] = out[13] * out[13];

  // 15: mobility, over the occupied points from 6 up.
  int mobility = 0;
  for (uint32_t m = mine.occupied & ~0x3Fu; m; m &= m - 1) {
    const int i = __builtin_ctz(m);
    mobility += own[i] * (i - 5) * escapes(otherMade, i);
  }
  out[15] = Ratio<3600>(mobility);

  // 16: spread.
  {
    const int c = mine.count[25];
    const int s = mine.pips[25] - c;  // the sum of i x own[i]
    int k = 0;
    if (c > 0) {
      const int m = (s + c - 1) / c;
      int c2 = 0;
      for (uint32_t bits = m >= 24 ? 0u : mine.occupied & ~((2u << m) - 1u); bits; bits &= bits - 1) {
        const int i = __builtin_ctz(bits);
        c2 += own[i];
        k += own[i] * (i - m) * (i - m);
      }
      if (c2 > 0) k = (k + c2 - 1) / c2;
    }
    out[16] = Ratio<400>(k);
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
    out[17] = Ratio<294>(loss);
  }

  // 18: entering chance.
  {
    const int made = __builtin_popcount(otherMade & 0x3Fu);
    out[18] = Ratio<36>(36 - (made - 6) * (made - 6));
  }

  // 19: timing.
  {
    int t = 24 * own[24];
    int no = own[24];
    // From 23 down while above otherBack and at least 12: every checker beyond a point's second,
    // and a lone checker.
    const int last = std::min(23, std::max(otherBack, 11));  // where that walk stops
    for (uint32_t m = mine.occupied & 0x00FFFFFFu & ~((2u << last) - 1u); m; m &= m - 1) {
      const int i = __builtin_ctz(m);
      const int c = own[i];
      const int d = std::max(c - 2, 0) + (c == 1);
      no += d;
      t += i * d;
    }
    // Then from there down to 6: every checker.
    no += mine.Checkers(6, last);
    t += mine.Pips(6, last) - mine.Checkers(6, last);
    // Home: spare checkers count, and an unmade point takes what it lacks while there is enough.
    for (int i = 5; i >= 0; --i) {
      const int spare = std::max(own[i] - 2, 0);
      t += i * spare;
      no += spare;
      const int lack = std::max(2 - own[i], 0);
      const int take = no >= lack ? lack : 0;
      t -= i * take;
      no -= take;
    }
    if (t < 0) t = 0;
    out[19] = Ratio<100>(t);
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
    const int points = __builtin_popcount(ownMade & 0x00FC0000u);  // 18-23
    const int t = mine.Checkers(18, 24);
    out[21] = points >= 2 ? Scaled((t - 3) / 4.0) : 0.0f;
    out[22] = points == 1 ? Scaled(t / 8.0) : 0.0f;
  }

  // 23: free pips.
  out[23] = Ratio<100>(mine.Pips(0, otherBack - 1));

  // 24: back escapes past the first block.
  out[24] = Ratio<36>(g_firstEscapeTable[PatternOf(ownMade, 23 - otherBack)]);
}

void EncodeExtraInputs(const int32_t* own, const int32_t* other, float* out) {
  HalfSummary mine, theirs;
  Summarise(own, mine);
  Summarise(other, theirs);
  ExtraInputs(own, other, mine, theirs, out);
}

void EncodeContactInputs(const Position& pos, float* inputs) {
  EncodeBaseInputs(pos, inputs);
  HalfSummary halves[2];
  Summarise(pos.board[0], halves[0]);
  Summarise(pos.board[1], halves[1]);
  ExtraInputs(pos.board[1], pos.board[0], halves[1], halves[0], inputs + kBaseInputs);
  ExtraInputs(pos.board[0], pos.board[1], halves[0], halves[1], inputs + kBaseInputs + kExtraInputs);
}

void EncodeCrashedInputs(const Position& pos, float* inputs) { EncodeContactInputs(pos, inputs); }

}  // namespace BG
