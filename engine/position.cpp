// BG::Position: the computer opponent's position record, its classes and helpers.
#include "engine/position.h"

#include <cstring>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace BG {

// Measures the halves of a position, sorts positions into classes and turns them to the other
// side's view. The class and contact tests rest on the rearmost index of each half, and the
// crashed test also on the checker count. With AVX2, three vectors cover indices 0-23 and the bar
// is handled apart; the scalar branches give the same results.
int CheckersInPlay(const int32_t* half) {
#if defined(__AVX2__)
  const __m256i* v = reinterpret_cast<const __m256i*>(half);
  __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_loadu_si256(v), _mm256_loadu_si256(v + 1)),
                                 _mm256_loadu_si256(v + 2));
  __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
  return _mm_cvtsi128_si32(s) + half[24];
#else
  int total = 0;
  for (int i = 0; i < 25; ++i) total += half[i];
  return total;
#endif
}

int RearmostIndex(const int32_t* half) {
#if defined(__AVX2__)
  if (half[24] != 0) return 24;
  const __m256i* v = reinterpret_cast<const __m256i*>(half);
  const __m256i zero = _mm256_setzero_si256();
  uint32_t empty = 0;  // bit i: index i holds no checker
  for (int g = 0; g < 3; ++g) {
    const __m256i none = _mm256_cmpeq_epi32(_mm256_loadu_si256(v + g), zero);
    empty |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(none))) << (8 * g);
  }
  // The mask drops the upper eight bits that the inversion sets. Checkers on 0 and 5 give 0x21, so
  // 31 - 26 = 5; zero is caught first because __builtin_clz(0) is undefined.
  const uint32_t occupied = ~empty & 0x00FFFFFFu;
  return occupied ? 31 - __builtin_clz(occupied) : -1;
#else
  for (int i = 24; i >= 0; --i)
    if (half[i] != 0) return i;
  return -1;
#endif
}

static bool HalfIsCrashed(const int32_t* half) {
  const int t = CheckersInPlay(half);
  const int a = half[0];
  const int d = half[1];
  if (t <= 6) return true;
  // The lower bound matters: eight checkers all on index 1 give 8 - 8 - 1 = -1, which must not
  // count as crashed.
  if (a <= 1 && t - d - 1 >= 0 && t - d - 1 <= 6) return true;
  if (a >= 2 && t - a <= 6) return true;
  if (a >= 2 && d >= 2 && t - a - d + 1 <= 6) return true;
  return false;
}

PositionClass ClassifyPosition(const Position& pos) {
  const int n = RearmostIndex(pos.board[0]);
  const int m = RearmostIndex(pos.board[1]);
  if (n < 0 || m < 0) return Over;
  // Index i of one side is the point 23 - i of the other, so a sum of at most 22 means the
  // rearmost checkers have passed each other. A checker on the bar (24) exceeds it.
  if (n + m <= 22) return (n <= 5 && m <= 5) ? Bearoff : Race;
  if (HalfIsCrashed(pos.board[0]) || HalfIsCrashed(pos.board[1])) return Crashed;
  return Contact;
}

void FlipProbabilities(Probabilities& probs) {
  float* p = probs.p;
  p[kWin] = static_cast<float>(1.0 - static_cast<double>(p[kWin]));
  float t = p[kWinGammon];
  p[kWinGammon] = p[kLoseGammon];
  p[kLoseGammon] = t;
  t = p[kWinBackgammon];
  p[kWinBackgammon] = p[kLoseBackgammon];
  p[kLoseBackgammon] = t;
}

Position StartingPosition() {
  Position p{};
  for (int h = 0; h < 2; ++h) {
    p.board[h][5] = 5;
    p.board[h][7] = 3;
    p.board[h][12] = 5;
    p.board[h][23] = 2;
  }
  return p;
}

bool IsNoContact(const Position& pos) {
  const int n = RearmostIndex(pos.board[1]);
  if (n < 0) return true;
  // Starts one past 23 - n, the rearmost checker's own point in the other side's count: n = 10
  // scans 14 to 24.
  for (int i = 24 - n; i <= 24; ++i)
    if (pos.board[0][i] != 0) return false;
  return true;
}

void CopyPosition(Position& dst, const Position& src) {
  // The temporary keeps the exchange correct when dst and src are the same object.
  Position tmp;
  std::memcpy(tmp.board[0], src.board[1], sizeof(tmp.board[0]));
  std::memcpy(tmp.board[1], src.board[0], sizeof(tmp.board[1]));
  dst = tmp;
}

void CopyPositionHalves(Position& dst, const Position& src) { dst = src; }

void SwapSides(Position& pos) {
  for (int i = 0; i < 25; ++i) {
    int32_t t = pos.board[0][i];
    pos.board[0][i] = pos.board[1][i];
    pos.board[1][i] = t;
  }
}

}  // namespace BG
