// LuSurface copy kernels: plain, keyed, blended and raster-operation copies, rotated, and the stretch.
#include "framework/lu_surface.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Brackets access to the screen frame buffer for one kernel call (destination and source).
class ScreenBracket {
 public:
  // Fetches the frame buffer address for whichever surfaces are on screen. Ok() stays false if an
  // address cannot be had. The destructor still runs after an early return, so a destination
  // already acquired is released when the source fails.
  ScreenBracket(LuSurface* dst, LuSurface* src) : m_dst(dst), m_src(src) {
    if (m_dst && m_dst->memoryKind == LUMEM_SCREEN) {
      m_dst->data = LuSurface::AcquireScreen();
      if (!m_dst->data) return;
      m_dstHeld = true;
    }
    // A surface copied onto itself is acquired once, and the destination's address serves both
    // sides.
    if (m_src && m_src != m_dst && m_src->memoryKind == LUMEM_SCREEN) {
      BYTE* address = LuSurface::AcquireScreen();
      if (!address) return;
      m_src->SetBits(address);
      m_srcHeld = true;
    }
    m_ok = true;
  }
  // Releases just what the constructor acquired and nulls the pointers, so a screen surface holds
  // no address between kernel calls and its destructor does not release it a second time.
  ~ScreenBracket() {
    if (m_dstHeld) {
      LuSurface::ReleaseScreen();
      m_dst->data = nullptr;
    }
    if (m_srcHeld) {
      LuSurface::ReleaseScreen();
      m_src->SetBits(nullptr);
    }
  }
  bool Ok() const { return m_ok; }

 private:
  LuSurface* m_dst;
  LuSurface* m_src;
  bool m_dstHeld = false;
  bool m_srcHeld = false;
  bool m_ok = false;
};

// Where a copy reads and writes: source pixel (sx + i, sy + j) goes to dstBase + i * stepI + j * stepJ.
struct CopyPlan {
  // Steps are in bytes and may be negative; rotation is expressed entirely through the starting
  // address and these two steps.
  BYTE* dstBase = nullptr;
  ptrdiff_t stepI = 0;
  ptrdiff_t stepJ = 0;
  const BYTE* srcBase = nullptr;
  ptrdiff_t srcPitch = 0;
  int nI = 0;
  int nJ = 0;
};

// Cuts the rectangle so the source is not overrun and anchors it by the rotation. False when
// nothing is to be drawn (empty rectangle, unknown rotation, a source origin outside the source).
bool PlanCopy(LuSurface* dst, int l, int t, int r, int b, LuSurface* src, int sx, int sy, int rotation,
              CopyPlan& plan) {
  // Needs data already fetched, so callers construct ScreenBracket first.
  if (!dst->data || !src->data) return false;
  if (rotation == 0) rotation = dst->rotation;
  if (sx < 0 || sy < 0) return false;
  // Pixels left in the source from the origin on; zero or less when the origin lies beyond its
  // edge, which the count check after the switch rejects.
  const int availI = src->width - sx;
  const int availJ = src->height - sy;
  const ptrdiff_t bpp = dst->bytesPerPixel;
  const ptrdiff_t pitch = dst->pitch;
  int x0 = 0, y0 = 0;
  // i runs along a source row and j down the source rows. The destination rectangle is trusted to
  // lie inside its surface; it is cut to the source alone.
  switch (rotation) {
    case 1:
      plan.nI = std::min(r - l + 1, availI);
      plan.nJ = std::min(b - t + 1, availJ);
      x0 = l;
      y0 = t;
      plan.stepI = bpp;
      plan.stepJ = pitch;
      break;
    case 180:
      plan.nI = std::min(r - l + 1, availI);
      plan.nJ = std::min(b - t + 1, availJ);
      // Source pixel (sx, sy) goes to the bottom-right corner and the copy runs backwards, so a
      // source that is too small leaves the left and top of the rectangle untouched.
      x0 = r;
      y0 = b;
      plan.stepI = -bpp;
      plan.stepJ = -pitch;
      break;
    case 90:
      // A quarter turn sends source rows down destination columns, so nI is limited by the
      // rectangle's height and nJ by its width. For the rectangle (0, 0, 9, 19), the first source
      // pixel goes to (9, 0), the next in its row to (9, 1), and the first of the next row to (8,
      // 0).
      plan.nI = std::min(b - t + 1, availI);
      plan.nJ = std::min(r - l + 1, availJ);
      x0 = r;
      y0 = t;
      plan.stepI = pitch;
      plan.stepJ = -bpp;
      break;
    case -90:
      // The opposite turn: source rows climb from the bottom-left corner, and successive rows move
      // right.
      plan.nI = std::min(b - t + 1, availI);
      plan.nJ = std::min(r - l + 1, availJ);
      x0 = l;
      y0 = b;
      plan.stepI = -pitch;
      plan.stepJ = bpp;
      break;
    default:
      return false;
  }
  if (plan.nI <= 0 || plan.nJ <= 0) return false;
  plan.dstBase = dst->data + y0 * pitch + x0 * bpp;
  plan.srcPitch = src->pitch;
  plan.srcBase = src->data + static_cast<ptrdiff_t>(sy) * src->pitch + static_cast<ptrdiff_t>(sx) * src->bytesPerPixel;
  return true;
}

// Read byte by byte, low byte first, so the pixel address needs no alignment.
inline uint16_t Load16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void Store16(BYTE* p, uint16_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
// Expects channels already within 0-255; a larger value would spill into the neighbouring field.
inline uint16_t Pack565(int r, int g, int b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Channels of a pixel of the given depth as 8-bit values (565 expanded by shifting).
template <int BPP>
inline void ReadRGB(const BYTE* p, int& r, int& g, int& b) {
  if constexpr (BPP == 3) {
    b = p[0];
    g = p[1];
    r = p[2];
  } else {
    const uint16_t v = Load16(p);
    // The low bits come back as zero, so 565 white reads as (248, 252, 248), not full white.
    b = (v & 0x1F) << 3;
    g = ((v >> 5) & 0x3F) << 2;
    r = (v >> 11) << 3;
  }
}

template <int BPP>
inline void WriteRGB(BYTE* p, int r, int g, int b) {
  if constexpr (BPP == 3) {
    p[0] = static_cast<BYTE>(b);
    p[1] = static_cast<BYTE>(g);
    p[2] = static_cast<BYTE>(r);
  } else {
    Store16(p, Pack565(r, g, b));
  }
}

// A source pixel in 565 form (24-bit sources converted by truncation).
template <int SB>
inline uint16_t Source565(const BYTE* s) {
  if constexpr (SB == 2) {
    return Load16(s);
  } else {
    return Pack565(s[2], s[1], s[0]);
  }
}

template <int DB, int SB>
inline void CopyPixel(BYTE* d, const BYTE* s) {
  // Equal depths copy the raw bytes, so no precision is lost; mixed depths go through 8-bit
  // channels.
  if constexpr (DB == SB) {
    d[0] = s[0];
    d[1] = s[1];
    if constexpr (DB == 3) d[2] = s[2];
  } else {
    int r, g, b;
    ReadRGB<SB>(s, r, g, b);
    WriteRGB<DB>(d, r, g, b);
  }
}

// The source is read forwards row by row, while the plan's steps turn the destination. op is a
// template parameter so that it can be inlined into the inner loop.
template <int DB, int SB, class Op>
void Walk(const CopyPlan& plan, Op op) {
  for (int j = 0; j < plan.nJ; ++j) {
    const BYTE* s = plan.srcBase + j * plan.srcPitch;
    BYTE* d = plan.dstBase + j * plan.stepJ;
    for (int i = 0; i < plan.nI; ++i) {
      op(d, s);
      d += plan.stepI;
      s += SB;
    }
  }
}

// Blends source over destination: d' = (s * w + d * (scale - w)) / scale per channel, with the
// truncations of the 16-bit sides.
template <int DB, int SB, int scale>
inline void BlendPixel(BYTE* d, const BYTE* s, int w) {
  int sr, sg, sb, dr, dg, db;
  ReadRGB<SB>(s, sr, sg, sb);
  ReadRGB<DB>(d, dr, dg, db);
  // The source is first cut to the precision a 565 pixel can hold, so the blend works on two
  // values of the same coarseness.
  if constexpr (DB == 2 && SB == 3) {
    sr &= 0xF8;
    sg &= 0xFC;
    sb &= 0xF8;
  }
  // The 24-bit destination loses its low three bits in every channel, green included. Even at
  // weight 0, a channel of 255 is therefore written back as 248.
  if constexpr (DB == 3 && SB == 2) {
    dr &= 0xF8;
    dg &= 0xF8;
    db &= 0xF8;
  }
  // Unsigned arithmetic: every term is non-negative, and division by 128 becomes a shift.
  const unsigned uw = static_cast<unsigned>(w), uv = static_cast<unsigned>(scale - w), us = static_cast<unsigned>(scale);
  // With 24-bit pixels on both sides, source 200 over destination 100 at weight 64 of 128 gives
  // (12800 + 6400) / 128 = 150. The weights add up to scale, so the result stays within 0-255.
  WriteRGB<DB>(d, static_cast<int>((sr * uw + dr * uv) / us), static_cast<int>((sg * uw + dg * uv) / us),
               static_cast<int>((sb * uw + db * uv) / us));
}

// Bitwise raster operations: per byte on 24-bit destinations, on the whole pixel on 16-bit ones.
template <int DB, int SB, class F>
inline void BitwisePixel(BYTE* d, const BYTE* s, F f) {
  if constexpr (DB == 2) {
    // The cast discards the high bits that ~ sets after promotion to int.
    Store16(d, static_cast<uint16_t>(f(Load16(d), Source565<SB>(s))));
  } else {
    int sr, sg, sb;
    // A 16-bit source is expanded first and has zero low bits, so inverting 565 white gives (7, 3,
    // 7) here.
    ReadRGB<SB>(s, sr, sg, sb);
    d[0] = static_cast<BYTE>(f(d[0], sb));
    d[1] = static_cast<BYTE>(f(d[1], sg));
    d[2] = static_cast<BYTE>(f(d[2], sr));
  }
}

template <int DB, int SB>
void BltDepth(const CopyPlan& plan) {
  // Unturned copies (the display painter's flushes among them) go row by row.
  if constexpr (DB == SB) {
    // This pair of steps means rotation 1. The stepJ test matters on a destination one pixel wide,
    // where a quarter turn can also have stepI equal to the pixel size. memmove keeps a row intact
    // when its source and destination bytes overlap.
    if (plan.stepI == DB && plan.stepJ > 0) {
      const size_t bytes = static_cast<size_t>(plan.nI) * DB;
      for (int j = 0; j < plan.nJ; ++j) std::memmove(plan.dstBase + j * plan.stepJ, plan.srcBase + j * plan.srcPitch, bytes);
      return;
    }
  }
  if constexpr (DB == 2 && SB == 3) {
    // Gives the same pixels as the general walk, with both loops written out for the unturned
    // case.
    if (plan.stepI == 2) {
      for (int j = 0; j < plan.nJ; ++j) {
        const BYTE* s = plan.srcBase + j * plan.srcPitch;
        BYTE* d = plan.dstBase + j * plan.stepJ;
        for (int i = 0; i < plan.nI; ++i, s += 3, d += 2) {
          const uint16_t v = Pack565(s[2], s[1], s[0]);
          if constexpr (std::endian::native == std::endian::little)
            std::memcpy(d, &v, 2);  // one store, the bytes in Store16's order
          else
            Store16(d, v);
        }
      }
      return;
    }
  }
  Walk<DB, SB>(plan, [](BYTE* d, const BYTE* s) { CopyPixel<DB, SB>(d, s); });
}

template <int DB, int SB>
void BltKeyedDepth(const CopyPlan& plan, const LuSurface* src) {
  if constexpr (SB == 3) {
    // The key is a COLORREF with red in the low byte, while pixels are stored blue first, hence
    // the crossed comparison below. A key of 0x0000FF skips pixels stored as 00 00 FF.
    const BYTE kr = static_cast<BYTE>(src->keyColour), kg = static_cast<BYTE>(src->keyColour >> 8),
               kb = static_cast<BYTE>(src->keyColour >> 16);
    Walk<DB, SB>(plan, [=](BYTE* d, const BYTE* s) {
      if (s[0] == kb && s[1] == kg && s[2] == kr) return;
      CopyPixel<DB, SB>(d, s);
    });
  } else {
    // Matching happens at 565 precision, so colours that pack alike are skipped together: (255, 0,
    // 255) and (250, 0, 250) are both 0xF81F.
    const uint16_t key = src->keyColour565;
    Walk<DB, SB>(plan, [=](BYTE* d, const BYTE* s) {
      if (Load16(s) == key) return;
      CopyPixel<DB, SB>(d, s);
    });
  }
}

// The bitwise codes shared by BltAlpha and BltRop; false for a code that is not bitwise.
template <int DB, int SB, class Skip>
bool BitwiseDepth(const CopyPlan& plan, int op, Skip skip) {
  // skip looks at the source pixel before the destination is touched, so a skipped pixel leaves
  // the destination as it was.
  switch (op) {
    case LUROP_NOT:
      Walk<DB, SB>(plan, [=](BYTE* d, const BYTE* s) {
        // Inverts the source; the destination's old value is not used.
        if (!skip(s)) BitwisePixel<DB, SB>(d, s, [](int, int sv) { return ~sv; });
      });
      return true;
    case LUROP_AND:
      Walk<DB, SB>(plan, [=](BYTE* d, const BYTE* s) {
        if (!skip(s)) BitwisePixel<DB, SB>(d, s, [](int dv, int sv) { return dv & sv; });
      });
      return true;
    case LUROP_OR:
      Walk<DB, SB>(plan, [=](BYTE* d, const BYTE* s) {
        if (!skip(s)) BitwisePixel<DB, SB>(d, s, [](int dv, int sv) { return dv | sv; });
      });
      return true;
    case LUROP_ANDNOT:
      Walk<DB, SB>(plan, [=](BYTE* d, const BYTE* s) {
        // The inverted operand is the destination: bits survive where the source has them and the
        // destination does not.
        if (!skip(s)) BitwisePixel<DB, SB>(d, s, [](int dv, int sv) { return sv & ~dv; });
      });
      return true;
    case LUROP_XOR:
      Walk<DB, SB>(plan, [=](BYTE* d, const BYTE* s) {
        if (!skip(s)) BitwisePixel<DB, SB>(d, s, [](int dv, int sv) { return dv ^ sv; });
      });
      return true;
    default:
      // Both callers ignore this result, so an unknown code draws nothing.
      return false;
  }
}

template <int DB, int SB>
void BltAlphaDepth(const CopyPlan& plan, const LuSurface* src, int op) {
  // BltAlpha pays no attention to the key colour, so the shared bitwise code gets a test that
  // rejects no pixel.
  auto never = [](const BYTE*) { return false; };
  if (op == LUROP_COPY) {
    BltDepth<DB, SB>(plan);
  } else if (op == LUROP_BLEND) {
    // Rescales the percentage to 128ths: 50 becomes 64, 99 becomes 126 by truncation, and 100
    // becomes 128, which is pure source.
    const int w = std::clamp(src->alpha, 0, 100) * 128 / 100;  // levels outside 0-100 are clamped
    Walk<DB, SB>(plan, [=](BYTE* d, const BYTE* s) { BlendPixel<DB, SB, 128>(d, s, w); });
  } else {
    // LUROP_ADD is not a bitwise code and draws nothing through this path.
    BitwiseDepth<DB, SB>(plan, op, never);
  }
}

template <int DB, int SB>
void BltRopDepth(const CopyPlan& plan, const LuSurface* src, int op, int dr, int dg, int db) {
  const BYTE kr = static_cast<BYTE>(src->keyColour), kg = static_cast<BYTE>(src->keyColour >> 8),
             kb = static_cast<BYTE>(src->keyColour >> 16);
  const uint16_t key565 = src->keyColour565;
  // The same key test as BltKeyedDepth, shared by the three branches below.
  auto keyed = [=](const BYTE* s) {
    if constexpr (SB == 3) {
      return s[0] == kb && s[1] == kg && s[2] == kr;
    } else {
      return Load16(s) == key565;
    }
  };
  if (op == LUROP_BLEND) {
    // Blends in hundredths, where BltAlpha uses 128ths, so results can differ by rounding. On
    // 24-bit pixels, level 33 with source 200 over 0 gives 66 here and 65 there.
    const int a = std::clamp(src->alpha, 0, 100);
    Walk<DB, SB>(plan, [=](BYTE* d, const BYTE* s) {
      if (!keyed(s)) BlendPixel<DB, SB, 100>(d, s, a);
    });
  } else if (op == LUROP_ADD) {
    Walk<DB, SB>(plan, [=](BYTE* d, const BYTE* s) {
      if (keyed(s)) return;
      int r, g, b;
      ReadRGB<SB>(s, r, g, b);
      // The deltas are added to the source, and the sum replaces the destination. Source (200,
      // 100, 50) with deltas (100, -120, 0) becomes (255, 0, 50); without the clamp, out-of-range
      // sums would wrap or spill into other channels.
      WriteRGB<DB>(d, Clamp255(r + dr), Clamp255(g + dg), Clamp255(b + db));
    });
  } else {
    // LUROP_COPY has no branch here or in BitwiseDepth, so BltRop draws nothing for it.
    BitwiseDepth<DB, SB>(plan, op, keyed);
  }
}

template <class F>
bool Dispatch(const LuSurface* dst, const LuSurface* src, F f) {
  // Picks the template instance once per call, so the pixel loops carry no depth tests. A depth
  // other than 2 or 3 bytes returns false without drawing.
  const int db = dst->bytesPerPixel, sb = src->bytesPerPixel;
  if (db == 3 && sb == 3)
    f.template operator()<3, 3>();
  else if (db == 3 && sb == 2)
    f.template operator()<3, 2>();
  else if (db == 2 && sb == 3)
    f.template operator()<2, 3>();
  else if (db == 2 && sb == 2)
    f.template operator()<2, 2>();
  else
    return false;
  return true;
}

}  // namespace

int LuSurface::Blt(LuSurface* dst, int l, int t, int r, int b, LuSurface* src, int sx, int sy, int rotation) {
  // Has to come before PlanCopy, which computes addresses from data, and has to live until the
  // copy is done.
  ScreenBracket bracket(dst, src);
  if (!bracket.Ok()) return 0;
  CopyPlan plan;
  // An empty plan still returns 1; 0 is kept for a missing screen address.
  if (!PlanCopy(dst, l, t, r, b, src, sx, sy, rotation, plan)) return 1;
  Dispatch(dst, src, [&]<int DB, int SB>() { BltDepth<DB, SB>(plan); });
  return 1;
}

int LuSurface::BltKeyed(LuSurface* dst, int l, int t, int r, int b, LuSurface* src, int sx, int sy, int rotation) {
  // Checked before the bracket, so a call without a key does not acquire the screen. The source
  // must not be null.
  if (src->keyColour > 0xFFFFFFu) return 0;
  ScreenBracket bracket(dst, src);
  if (!bracket.Ok()) return 0;
  CopyPlan plan;
  if (!PlanCopy(dst, l, t, r, b, src, sx, sy, rotation, plan)) return 1;
  Dispatch(dst, src, [&]<int DB, int SB>() { BltKeyedDepth<DB, SB>(plan, src); });
  return 1;
}

int LuSurface::BltAlpha(LuSurface* dst, int l, int t, int r, int b, LuSurface* src, int sx, int sy, int op,
                        int rotation) {
  ScreenBracket bracket(dst, src);
  if (!bracket.Ok()) return 0;
  CopyPlan plan;
  if (!PlanCopy(dst, l, t, r, b, src, sx, sy, rotation, plan)) return 1;
  // src goes along with the plan because the blend level is taken from the source surface.
  Dispatch(dst, src, [&]<int DB, int SB>() { BltAlphaDepth<DB, SB>(plan, src, op); });
  return 1;
}

int LuSurface::BltRop(LuSurface* dst, int l, int t, int r, int b, LuSurface* src, int op, int sx, int sy,
                      int deltaRed, int deltaGreen, int deltaBlue) {
  if (src->keyColour > 0xFFFFFFu) return 0;
  ScreenBracket bracket(dst, src);
  if (!bracket.Ok()) return 0;
  CopyPlan plan;
  // There is no rotation argument, so the copy follows the destination's own rotation.
  if (!PlanCopy(dst, l, t, r, b, src, sx, sy, dst->rotation, plan)) return 1;
  Dispatch(dst, src, [&]<int DB, int SB>() {
    BltRopDepth<DB, SB>(plan, src, op, deltaRed, deltaGreen, deltaBlue);
  });
  return 1;
}

namespace {

// 24-bit from 24-bit: 10-bit fixed point, nearest pixel, both boxes clamped to their surfaces.
void StretchFixed(LuSurface* dst, int l, int t, int r, int b, LuSurface* src, int sl, int st, int sr, int sb) {
  const int dw = std::abs(r - l), dh = std::abs(b - t);
  // Guards the divisions below; a destination box one pixel wide or high draws nothing.
  if (dw == 0 || dh == 0) return;
  // Source pixels per destination pixel, times 1024. The steps come from the boxes as given,
  // before clamping, so clipping does not change the scale. Five source columns over a dw of 10
  // give 512, and destination column 3 then reads source column 1536 >> 10 = 1.
  const int64_t stepX = (static_cast<int64_t>(sr - sl + 1) * 1024) / dw;
  const int64_t stepY = (static_cast<int64_t>(sb - st + 1) * 1024) / dh;
  // Taking the minimum and maximum of each pair lets the destination edges arrive in either order.
  const int dl = std::max(std::min(l, r), 0), dr = std::min(std::max(l, r), dst->width - 1);
  const int dt = std::max(std::min(t, b), 0), db = std::min(std::max(t, b), dst->height - 1);
  const int sLeft = std::max(std::min(sl, sr), 0), sRight = std::min(std::max(sl, sr), src->width - 1);
  const int sTop = std::max(std::min(st, sb), 0), sBottom = std::min(std::max(st, sb), src->height - 1);
  // A box wholly outside its surface ends up inverted after clamping.
  if (dr < dl || db < dt || sRight < sLeft || sBottom < sTop) return;
  for (int k = 0; k <= db - dt; ++k) {
    const int64_t row = sTop + ((k * stepY) >> 10);
    // A position beyond the clamped source is skipped, leaving those destination pixels as they
    // were.
    if (row > sBottom || row < sTop) continue;
    const BYTE* s = src->data + row * src->pitch;
    BYTE* d = dst->data + static_cast<ptrdiff_t>(dt + k) * dst->pitch + dl * 3;
    int64_t pos = 0;
    for (int m = 0; m <= dr - dl; ++m, d += 3, pos += stepX) {
      const int64_t column = sLeft + (pos >> 10);
      if (column > sRight || column < sLeft) continue;
      const BYTE* p = s + column * 3;
      d[0] = p[0];
      d[1] = p[1];
      d[2] = p[2];
    }
  }
}

// The other depth combinations: floating point steps with half-up rounding. Both rectangles must lie
// inside their surfaces; a rectangle that does not draws nothing.
template <int DB, int SB>
void StretchFloat(LuSurface* dst, int l, int t, int r, int b, LuSurface* src, int sl, int st, int sr, int sb) {
  if (r < l || b < t || sr < sl || sb < st) return;
  if (l < 0 || t < 0 || r >= dst->width || b >= dst->height) return;
  if (sl < 0 || st < 0 || sr >= src->width || sb >= src->height) return;
  // Both counts include the end pixels, so equal sizes give a ratio of exactly 1.
  const double ratioX = static_cast<double>(sr - sl + 1) / (r - l + 1);
  const double ratioY = static_cast<double>(sb - st + 1) / (b - t + 1);
  double posY = 0;
  int iy = 0;
  int srcRow = st;
  // Ends when either rectangle runs out, so rounding in the accumulated position cannot carry
  // srcRow past sb.
  for (int y = t; posY < sb - st + 1 && y <= b && srcRow <= sb; ++y) {
    const BYTE* s = src->data + static_cast<ptrdiff_t>(srcRow) * src->pitch;
    BYTE* d = dst->data + static_cast<ptrdiff_t>(y) * dst->pitch + l * DB;
    double posX = 0;
    int ix = 0;
    int srcCol = sl;
    for (int x = l; posX < sr - sl + 1 && x <= r && srcCol <= sr; ++x, d += DB) {
      CopyPixel<DB, SB>(d, s + srcCol * SB);
      posX += ratioX;
      // posX is the exact source position and ix the rounded position last moved to; the column
      // moves once they are a whole pixel apart. Six columns into four give a ratio of 1.5 and
      // read columns 0, 2, 3 and 5. Two columns into four give 0.5 and read 0, 0, 1, 1.
      if (posX - ix >= 1) {
        srcCol += LuRoundHalfUp(posX - ix);
        ix = LuRoundHalfUp(posX);
      }
    }
    posY += ratioY;
    // Rows advance by the same rule as columns.
    if (posY - iy >= 1) {
      srcRow += LuRoundHalfUp(posY - iy);
      iy = LuRoundHalfUp(posY);
    }
  }
}

}  // namespace

int LuSurface::StretchBlt(LuSurface* dst, int l, int t, int r, int b, LuSurface* src, int sl, int st, int sr,
                          int sb) {
  // Works in memory coordinates throughout: rotation, key colour and blend level play no part in a
  // stretch.
  ScreenBracket bracket(dst, src);
  if (!bracket.Ok()) return 0;
  if (!dst->data || !src->data) return 1;
  if (dst->bytesPerPixel == 3 && src->bytesPerPixel == 3) {
    StretchFixed(dst, l, t, r, b, src, sl, st, sr, sb);
    return 1;
  }
  Dispatch(dst, src, [&]<int DB, int SB>() {
    // The 3/3 pair has already returned above; excluding it here keeps StretchFloat from being
    // instantiated for it.
    if constexpr (!(DB == 3 && SB == 3)) StretchFloat<DB, SB>(dst, l, t, r, b, src, sl, st, sr, sb);
  });
  return 1;
}
