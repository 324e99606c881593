// Cube decisions and match equity of the computer opponent.
#include "engine/cube_decision.h"

#include "engine/evaluator.h"

#include <algorithm>
#include <cmath>

namespace BG {
namespace {

// Rows 1-3 are fixed; rows 4-25 come from our own model (BuildTable).
constexpr float kFirstRows[3][kMatchLength] = {
    {0.500f, 0.685f, 0.750f, 0.818f, 0.842f, 0.892f, 0.909f, 0.936f, 0.946f, 0.962f, 0.968f, 0.978f, 0.981f,
     0.987f, 0.989f, 0.992f, 0.993f, 0.995f, 0.996f, 0.997f, 0.998f, 0.998f, 0.999f, 0.999f, 0.999f},
    {0.315f, 0.500f, 0.595f, 0.664f, 0.737f, 0.795f, 0.835f, 0.869f, 0.896f, 0.919f, 0.935f, 0.949f, 0.959f,
     0.969f, 0.975f, 0.981f, 0.984f, 0.988f, 0.990f, 0.993f, 0.994f, 0.995f, 0.996f, 0.997f, 0.998f},
    {0.250f, 0.405f, 0.500f, 0.571f, 0.646f, 0.710f, 0.758f, 0.800f, 0.835f, 0.867f, 0.890f, 0.911f, 0.927f,
     0.942f, 0.952f, 0.962f, 0.969f, 0.975f, 0.980f, 0.984f, 0.987f, 0.990f, 0.992f, 0.993f, 0.995f},
};

// Model of a game's value in points when both sides are far from the end of
// the match: a cube turned once and gammons at our usual rates. Used only to
// extend the table beyond the fixed rows; complementary by construction.
constexpr double kPointsWeight[3] = {0.50, 0.36, 0.14};  // games worth 1, 2 and 4 points
constexpr int kPointsValue[3] = {1, 2, 4};

// The recursion works on unrounded doubles and rounding happens only on the copy into m, so
// rounding errors do not pile up across the rows.
struct MatchTable {
  float m[kMatchLength][kMatchLength];
  MatchTable() {
    double exact[kMatchLength + 1][kMatchLength + 1];  // 1-based; unrounded model values
    auto fixed = [](int a, int b) -> double {          // from the fixed rows and their complements
      if (a <= 3) return kFirstRows[a - 1][b - 1];
      return 1.0 - kFirstRows[b - 1][a - 1];
    };
    // A side needing 0 or less has won. Row 4 reaches this with a - 4 = 0, and index 0 of exact is
    // not filled, so both guards must come before the lookup.
    auto at = [&](int a, int b) -> double {
      if (a <= 0) return 1.0;
      if (b <= 0) return 0.0;
      return exact[a][b];
    };
    for (int a = 1; a <= kMatchLength; ++a)
      for (int b = 1; b <= kMatchLength; ++b)
        if (a <= 3 || b <= 3) exact[a][b] = fixed(a, b);
    // Each cell reads smaller away scores only, so ascending order has them ready. For 4-away
    // against 5-away: 0.25 * (0.646 + 0.5) + 0.18 * (0.737 + 0.429) + 0.07 * (1 + 0.182) = 0.579.
    for (int a = 4; a <= kMatchLength; ++a) {
      for (int b = 4; b <= kMatchLength; ++b) {
        double v = 0.0;
        for (int i = 0; i < 3; ++i)
          v += kPointsWeight[i] * 0.5 * (at(a - kPointsValue[i], b) + at(a, b - kPointsValue[i]));
        exact[a][b] = v;
      }
    }
    for (int a = 1; a <= kMatchLength; ++a) {
      for (int b = 1; b <= kMatchLength; ++b) {
        if (a <= 3) {
          m[a - 1][b - 1] = kFirstRows[a - 1][b - 1];
        } else if (b <= 3) {
          m[a - 1][b - 1] = static_cast<float>(std::lround((1.0 - kFirstRows[b - 1][a - 1]) * 1000.0) / 1000.0);
        } else if (a == b) {
          m[a - 1][b - 1] = 0.5f;
        } else if (a < b) {
          m[a - 1][b - 1] = static_cast<float>(std::lround(exact[a][b] * 1000.0) / 1000.0);
        } else {
          // Complements the already rounded mirror cell, so that a pair adds up to 1 at three
          // decimals: 0.579 above the diagonal gives 0.421 below. The outer rounding removes the
          // noise of the subtraction.
          m[a - 1][b - 1] = static_cast<float>(std::lround((1.0 - std::lround(exact[b][a] * 1000.0) / 1000.0) * 1000.0) / 1000.0);
        }
      }
    }
  }
};
const MatchTable s_table;

// Match equity on the -1..1 scale, for a side needing a against one needing b.
float E(int a, int b) { return 2.0f * MatchEquity(a, b) - 1.0f; }
float C(int n) { return 2.0f * PostCrawfordChance(n) - 1.0f; }

// Value of a win at cube k for a side needing a while the other needs 1: the share g of gammons
// scores 2k points, the rest k.
float W1(float g, int a, int k) { return g * C(a - 2 * k) + (1.0f - g) * C(a - k); }
float W1b(float g, float h, int a, int k) {
  return g * (h * C(a - 3 * k) + (1.0f - h) * C(a - 2 * k)) + (1.0f - g) * C(a - k);
}
float Win(float g, int a, int b, int k) { return (1.0f - g) * E(a - k, b) + g * E(a - 2 * k, b); }
float Lose(float g, int a, int b, int k) { return (1.0f - g) * E(a, b - k) + g * E(a, b - 2 * k); }
// Here g is the gammon share of the wins and h the backgammon share of those gammons, so the three
// outcomes weigh 1 - g, g * (1 - h) and g * h.
float WinB(float g, float h, int a, int b, int k) {
  return g * ((1.0f - h) * E(a - 2 * k, b) + h * E(a - 3 * k, b)) + (1.0f - g) * E(a - k, b);
}
float LoseB(float g, float h, int a, int b, int k) {
  return g * ((1.0f - h) * E(a, b - 2 * k) + h * E(a, b - 3 * k)) + (1.0f - g) * E(a, b - k);
}
// A side needing 1 point wins the match with any win. Against a side needing 1, the post-Crawford
// chances replace the table.
float WinEq(float g, int a, int b, int k) {
  if (a == 1) return 1.0f;
  if (b == 1) return W1(g, a, k);
  return Win(g, a, b, k);
}
float WinEqB(float g, float h, int a, int b, int k) {
  if (a == 1) return 1.0f;
  if (b == 1) return W1b(g, h, a, k);
  return WinB(g, h, a, b, k);
}
// The counterpart of WinEq, still seen from the side needing a: with a == 1 the opponent is the
// trailer, so its W1 is negated.
float LoseEq(float g, int a, int b, int k) {
  if (b == 1) return -1.0f;
  if (a == 1) return -W1(g, b, k);
  return Lose(g, a, b, k);
}
float LoseEqB(float g, float h, int a, int b, int k) {
  if (b == 1) return -1.0f;
  if (a == 1) return -W1b(g, h, b, k);
  return LoseB(g, h, a, b, k);
}

// Extends the line beyond its ends and needs x0 != x1. Callers pick the right segment first or use
// Clamped.
float Value(const CubeSegment& s, float x) { return ((s.y1 - s.y0) / (s.x1 - s.x0)) * (x - s.x0) + s.y0; }
// Inverse of Value: the winning chance at which the line reaches equity y. Needs y0 != y1.
float Place(const CubeSegment& s, float y) { return ((s.x1 - s.x0) / (s.y1 - s.y0)) * (y - s.y0) + s.x0; }
float Clamped(const CubeSegment& s, float x) {
  if (x <= s.x0) return s.y0;
  if (x >= s.x1) return s.y1;
  return Value(s, x);
}
// The same line seen by the other side. Chance and equity both flip, so the ends swap to keep x0
// below x1: (0, -1)-(0.8, 0.6) becomes (0.2, -0.6)-(1, 1).
CubeSegment Mirrored(const CubeSegment& s) {
  return CubeSegment{static_cast<float>(1.0 - s.x1), -s.y1, static_cast<float>(1.0 - s.x0), -s.y0};
}

enum class Turn { Own, Other };

// Leaves in s the live-cube line for cube k held by turn, and in t the line one double later. Each
// level doubles k and passes the cube across, ending when the holder's stake covers its need. Both
// a and b must exceed 1. Without gammons, 5-away against 3-away with a centred cube gives a window
// from about 0.205 to 0.825.
void Recursive(CubeSegment& s, CubeSegment& t, int a, int b, int k, Turn turn, float g, float h) {
  if (k == 1) {
    Recursive(s, t, a, b, 2, Turn::Own, g, h);
    // Lower end of the window: owning a 2-cube is worth as much here as losing 1 point by passing.
    // It must be read before the next call overwrites s.
    const float sx = Place(s, E(a, b - 1));
    Recursive(s, t, a, b, 2, Turn::Other, g, h);
    // Upper end: with the 2-cube on the other side, equity equals winning 1 point, so the opponent
    // is indifferent between taking and passing.
    const float ux = Place(s, E(a - 1, b));
    t = s;
    s = CubeSegment{sx, E(a, b - 1), ux, E(a - 1, b)};
    return;
  }
  if (turn == Turn::Own) {
    if (k < a) {
      Recursive(s, t, a, b, 2 * k, Turn::Other, g, h);
      t = s;
      // Place needs the whole nested line, so x1 is computed before y1 and the lower end are
      // overwritten.
      s.x1 = Place(s, E(a - k, b));
      s.y1 = E(a - k, b);
    } else {
      // The stake already wins the match for the holder, so a redouble gains nothing and the line
      // runs to a certain win.
      s.x1 = 1.0f;
      s.y1 = 1.0f;
      t = CubeSegment{0.0f, Lose(h, a, b, 4 * k), 1.0f, 1.0f};
    }
    s.x0 = 0.0f;
    s.y0 = Lose(h, a, b, k);
  } else {
    if (k < b) {
      Recursive(s, t, a, b, 2 * k, Turn::Own, g, h);
      t = s;
      // The mirrored case: the other side holds the cube, and below x0 it can cash k points.
      s.x0 = Place(s, E(a, b - k));
      s.y0 = E(a, b - k);
    } else {
      s.x0 = 0.0f;
      s.y0 = -1.0f;
      t = CubeSegment{0.0f, -1.0f, 1.0f, Win(g, a, b, 4 * k)};
    }
    s.x1 = 1.0f;
    s.y1 = Win(g, a, b, k);
  }
}

// Rounds to four decimals by adding a half and cutting toward zero, so negatives behave
// differently: 0.12347 becomes 0.1235, but -0.12347 becomes -0.1234.
float Round4(float x) {
  const double widened = static_cast<double>(x * 10000.0f);
  return static_cast<float>(std::trunc(widened + 0.5)) * 0.0001f;
}

}  // namespace

const float (&g_matchEquityTable)[kMatchLength][kMatchLength] = s_table.m;

float ProbabilityToEquity(float p) { return static_cast<float>(2.0 * p - 1.0); }
float EquityToProbability(float e) { return static_cast<float>((e + 1.0) / 2.0); }

// The test of a comes first, so 0 against 0 counts as won.
float MatchEquity(int a, int b) {
  if (a <= 0) return 1.0f;
  if (b <= 0) return 0.0f;
  if (a > kMatchLength || b > kMatchLength) return a > b ? 0.0f : (a < b ? 1.0f : 0.5f);  // beyond the table
  return s_table.m[a - 1][b - 1];
}

// Winning chance of a side needing n against one needing 1, once the Crawford game is over.
float PostCrawfordChance(int n) {
  if (n <= 0) return 1.0f;
  switch (n) {
    case 1: return 0.5f;
    case 2: return 0.48715f;
    case 4: return 0.3027f;
    case 6: return 0.17714866f;
    default: break;
  }
  // Odd n shares the table entry of the next even number: 7 and 8 both read 9-away, giving 2 *
  // 0.054 = 0.108. From n = 25 the lookup leaves the table and yields 0.
  return 2.0f * MatchEquity(n % 2 == 0 ? n + 1 : n + 2, 1);
}

// Fills s with the live line between the doubling points at cube k, and t with the line after a
// double, both seen from the side needing a. g and h are the gammon shares of its wins and losses.
void CubePoints(CubeSegment& s, CubeSegment* tOut, int a, int b, int k, float g, float h) {
  CubeSegment t{};
  if (a > 1 && b > 1) {
    Recursive(s, t, a, b, k, Turn::Own, g, h);
  } else if (a == 1 && b == 1) {
    s = t = CubeSegment{0.0f, -1.0f, 1.0f, 1.0f};
  } else if (k == 1) {
    // Only the trailer has a use for the cube, so the line is built from its side at a stake of 2
    // and cut where the leader would pass. Needing 4 without gammons, it ends at about 0.649. For
    // a == 1 the result is mirrored back.
    const int x = a == 1 ? b : a;
    const float gx = a == 1 ? h : g;
    s = CubeSegment{0.0f, -1.0f, 1.0f, W1(gx, x, 2)};
    t = s;
    const float y = C(x - 1);
    s.x1 = Place(s, y);
    s.y1 = y;
    if (a == 1) {
      s = Mirrored(s);
      t = Mirrored(t);
    }
  } else if (b != 1) {
    s = CubeSegment{0.0f, -W1(h, b, k), 1.0f, 1.0f};
    t = CubeSegment{0.0f, -W1(h, b, 4 * k), 1.0f, 1.0f};
  } else {
    s = t = CubeSegment{0.0f, -1.0f, 1.0f, W1(g, a, 2 * k)};
  }
  if (tOut) *tOut = t;
}

// The cube is out of play, so one line at stake 1 covers the whole range and serves as both s and
// t.
void CrawfordCubePoints(CubeSegment& s, CubeSegment* t, int a, int b, float g, float h) {
  if (a == 1)
    s = Mirrored(CubeSegment{0.0f, -1.0f, 1.0f, W1(h, b, 1)});
  else
    s = CubeSegment{0.0f, -1.0f, 1.0f, W1(g, a, 1)};
  if (t) *t = s;
}

// Weight of the live-cube value against the dead-cube value. Any remaining contact returns a flat
// 0.7; in a race it depends on the score and on the smaller adjusted pip count.
float CubeEfficiency(int a, int b, int k, float g, float h, const Position& pos) {
  const int n = RearmostIndex(pos.board[1]);
  for (int i = std::max(0, 24 - n); i <= 24; ++i)
    if (pos.board[0][i]) return 0.7f;
  CubeSegment f, gs;
  CubePoints(f, &gs, b, a, 2 * k, h, g);
  const float m = std::min(gs.x0, f.x0);
  const float dy = gs.y1 - f.y1;
  const float dz = Clamped(f, m) - Clamped(gs, m);
  // Guards the division below.
  if (dz == 0.0f) return 1.0f;
  const float r = dy / dz;
  int pips[2];
  for (int hlf = 0; hlf < 2; ++hlf) {
    int sum = 0, low = 0;
    for (int i = 0; i <= 24; ++i) sum += (i + 1) * pos.board[hlf][i];
    // Low points carry a surcharge: a checker on index 0 counts 2 * 1 + 5 = 7, one on index 5
    // counts 12.
    for (int i = 0; i <= 4; ++i) low += (5 - i) * pos.board[hlf][i];
    pips[hlf] = 2 * sum + low;
  }
  const double v = std::min(pips[0], pips[1]) * 0.061274509803921566;
  return static_cast<float>((2.0f * r / (r + 1.0f)) * v * 0.06065819);
}

// Blends live and dead lines into the equities of no double, double/take and double/pass, all seen
// from the side needing a. probs must speak for that same side.
void CubefulEquities(CubeDecision& decision, const Position& pos, const Probabilities& probs, int a, int b, int k) {
  const float p = probs.p[kWin];
  // Gammon chances become shares of the wins and of the losses; a side without wins or losses gets
  // 0 instead of a division by zero.
  const float g = p > 0.0f ? probs.p[kWinGammon] / p : 0.0f;
  const float h = (1.0f - p) > 0.0f ? probs.p[kLoseGammon] / (1.0f - p) : 0.0f;
  CubeSegment s, t;
  CubePoints(s, &t, a, b, k, g, h);
  const float e = 0.65f;
  float nd;
  if (k == 1) {
    const float l = LoseEq(h, a, b, 1);
    const float w = WinEq(g, a, b, 1);
    // Two half-live lines, one per side: av runs from the lower doubling point to a played-out
    // win, bv from a played-out loss to the upper one. Their mean weighs 0.35, the fully live d
    // 0.65.
    float av = p >= s.x0 ? Value(CubeSegment{s.x0, s.y0, 1.0f, w}, p) : 0.0f;
    float bv = p <= s.x1 ? Value(CubeSegment{0.0f, l, s.x1, s.y1}, p) : 0.0f;
    float d;
    if (p > s.x1) {
      bv = Value(CubeSegment{s.x1, s.y1, 1.0f, w}, p);
      d = bv;
    } else if (p < s.x0) {
      av = Value(CubeSegment{0.0f, l, s.x0, s.y0}, p);
      d = av;
    } else {
      d = Value(s, p);
    }
    nd = ((bv + av) * (1.0f - e)) * 0.5f + d * e;
  } else {
    const float w = WinEq(g, a, b, k);
    const float v = Value(CubeSegment{s.x0, s.y0, 1.0f, w}, p);
    const float d = p <= s.x1 ? Value(s, p) : Value(CubeSegment{s.x1, s.y1, 1.0f, w}, p);
    const float f = CubeEfficiency(a, b, k, g, h, pos);
    nd = (1.0f - f) * v + f * d;
  }
  const float l2 = LoseEq(h, a, b, 2 * k);
  const float dta = Value(CubeSegment{0.0f, l2, t.x1, t.y1}, p);
  const float dtb = p < t.x0 ? Value(CubeSegment{0.0f, l2, t.x0, t.y0}, p) : Value(t, p);
  float dt;
  // With a <= 2 * k the doubled stake already wins the match, so only the live line counts. Away
  // scores of 0 also come here.
  if (a > 2 * k) {
    const float f2 = CubeEfficiency(a, b, k, g, h, pos);
    dt = (1.0f - f2) * dta + f2 * dtb;
  } else {
    dt = dtb;
  }
  const float dp = s.y1;
  // Rounding precedes the conversion, so DecideCube compares rounded values and near-equal choices
  // become exact ties.
  decision.noDouble = EquityToProbability(Round4(nd));
  decision.doubleTake = EquityToProbability(Round4(dt));
  decision.doublePass = EquityToProbability(Round4(dp));
}

// The comparisons take the doubler's view: the opponent takes only if that leaves the doubler
// strictly less than a pass, so a tie is a pass.
void DecideCube(CubeDecision& decision, const Probabilities& probs) {
  decision.takeFlag = decision.doubleTake < decision.doublePass;
  decision.tooGoodFlag = 0;
  if (decision.takeFlag) {
    decision.doubleFlag = decision.doubleTake >= decision.noDouble;
  } else {
    decision.doubleFlag = 1;
    // Playing on instead of cashing needs some gammon chance; without one, even a tie is doubled.
    if (probs.p[kWinGammon] != 0.0f && decision.doublePass <= decision.noDouble) {
      decision.doubleFlag = 0;
      decision.tooGoodFlag = 1;
    }
  }
}

void EvaluateCubeDecision(Evaluator& evaluator, CubeDecision& decision, const Position& pos, int queryFlag,
                          const MatchState& state) {
  Probabilities probs;
  evaluator.Evaluate(pos, probs);
  const int own = queryFlag == 0 ? state.secondAway : state.firstAway;
  const int other = queryFlag == 0 ? state.firstAway : state.secondAway;
  CubefulEquities(decision, pos, probs, own, other, state.cube);
  DecideCube(decision, probs);
}

// Works from the side of firstAway throughout and negates at the end for flag 0, so the result
// belongs to the side probs describes.
float MatchEquityFromProbabilities(const MatchState& state, const Probabilities& probs, int flag) {
  const float* q = probs.p;
  const int a = state.firstAway;
  const int b = state.secondAway;
  const int k = state.cube;
  float pw, wg, wb, lg, lb;
  if (flag) {
    pw = q[kWin], wg = q[kWinGammon], wb = q[kWinBackgammon], lg = q[kLoseGammon], lb = q[kLoseBackgammon];
  } else {
    pw = 1.0f - q[kWin], wg = q[kLoseGammon], wb = q[kLoseBackgammon], lg = q[kWinGammon], lb = q[kWinBackgammon];
  }
  const float G = pw > 0.0f ? wg / pw : 0.0f;
  const float L = (1.0f - pw) > 0.0f ? lg / (1.0f - pw) : 0.0f;
  const float Bw = wg > 0.0f ? wb / wg : 0.0f;
  const float Bl = lg > 0.0f ? lb / lg : 0.0f;
  CubeSegment s;
  if (k == 1 || state.cubeOwned || state.crawford) {
    if (state.crawford)
      CrawfordCubePoints(s, nullptr, a, b, G, L);
    else
      CubePoints(s, nullptr, a, b, k, G, L);
  } else {
    // The opponent holds the cube: solve from its side with scores and gammon shares swapped, then
    // mirror back.
    CubePoints(s, nullptr, b, a, k, L, G);
    s = Mirrored(s);
  }
  int d = k;
  // After the Crawford game the trailer doubles at once, so a centred cube is valued at 2.
  if (k == 1 && (a == 1 || b == 1) && !state.crawford) d = 2;
  const float A = b < 2 ? C(a - 3 * d) - C(a - 2 * d) : E(a - 3 * d, b) - E(a - 2 * d, b);
  s.y1 = std::min(1.0f, s.y1 + (A * Bw) * G);
  const float Bm = a < 2 ? -(C(b - 3 * d) - C(b - 2 * d)) : E(a, b - 3 * d) - E(a, b - 2 * d);
  s.y0 = std::max(-1.0f, s.y0 + (Bm * Bl) * L);
  // Keeps the window itself, since s may be replaced by the outer piece that contains pw.
  CubeSegment z = s;
  if (pw > s.x1)
    s = CubeSegment{s.x1, s.y1, 1.0f, WinEqB(G, Bw, a, b, d)};
  else if (pw < s.x0)
    s = CubeSegment{0.0f, LoseEqB(L, Bl, a, b, d), s.x0, s.y0};
  const float o = Value(s, pw);
  float qv;
  if (a == 1 || b == 1) {
    qv = o;
  } else {
    const float sx = s.x1 == 1.0f ? s.y1 : WinEqB(G, Bw, a, b, k);
    const float ux = s.x0 == 0.0f ? s.y0 : LoseEqB(L, Bl, a, b, k);
    if (k == 1) {
      if (pw > z.x1) {
        z.x1 = 1.0f;
        z.y1 = sx;
        qv = (Value(z, pw) + o) * 0.5f;
      } else if (pw < z.x0) {
        z.x0 = 0.0f;
        z.y0 = ux;
        qv = (Value(z, pw) + o) * 0.5f;
      } else {
        const float y = Value(CubeSegment{0.0f, ux, z.x1, z.y1}, pw);
        qv = static_cast<float>((static_cast<double>(Value(CubeSegment{s.x0, s.y0, 1.0f, sx}, pw)) + y) * 0.5);
      }
    } else {
      // Drops the cube holder's doubling point: the line is stretched to a game played out at cube
      // k, which gives the dead-cube value.
      if (!state.cubeOwned) {
        s.x0 = 0.0f;
        s.y0 = ux;
      } else {
        s.x1 = 1.0f;
        s.y1 = sx;
      }
      qv = Value(s, pw);
    }
  }
  const float result = qv * 0.22000003f + o * 0.78f;
  return flag ? result : -result;
}

}  // namespace BG
