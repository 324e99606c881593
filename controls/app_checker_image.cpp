// AppCheckerImage: the checkers of one point, bar half or tray, stacked to fit the control.
#include "controls/app_checker_image.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "framework/lu_surface.h"
#include "framework/lum_layer.h"
#include "framework/lum_painter.h"

namespace {
// Draws a stack from its base to its top and works out where one more checker would land. SetCount
// must run before drawing, since it derives the spacing that the vertical layouts use; the
// horizontal layout steps by the checker width plus one pixel instead. Vertical checkers go
// through RenderChecker, which blends a round disc over the pixels already painted, so a checker
// overlaps the one below without square corners. Horizontal ones are plain blits.
constexpr int kDisc = 16;
}

AppCheckerImage::AppCheckerImage(int id, int x, int y, int width, int height, LuSurface* side1, LuSurface* side2,
                                 int checkerWidth, int checkerHeight, LumElement* parent)
    : AppButton(id, x, y, width, height, parent),
      m_checkerWidth(checkerWidth),
      m_checkerHeight(checkerHeight),
      m_side1Image(side1),
      m_side2Image(side2) {}

void AppCheckerImage::SetHighlightImages(LuSurface* side1, LuSurface* side2) {
  m_side1Highlight = side1;
  m_side2Highlight = side2;
}

void AppCheckerImage::SetCount(int count) {
  m_count = count;
  // Spreads the checkers so that the last one ends at the control's far edge: height 80 and
  // checkers of 16 give 64 / 7, about 9.1, for eight. Three would give 32, which the cap below
  // lowers to 16 so that they touch. The count test also avoids a division by zero for a single
  // checker.
  m_spacing = count > 1 ? static_cast<double>(GetHeight() - m_checkerHeight) / (count - 1) : m_checkerHeight;
  if (m_spacing > m_checkerHeight || count == 1)
    m_spacing = m_checkerHeight;
}

// Uses the current count as the index of the next checker. The free height is divided by the
// count, not by count - 1, because the stack is measured as if that checker were already on it:
// five in 80 pixels give 12.8, and 5 * 12.8 puts the sixth at offset 64, flush with the end.
void AppCheckerImage::GetCheckerPosition(POINT* point) {
  POINT pos{0, 0};
  GetScreenPos(&pos);
  int W = GetWidth();
  int H = GetHeight();
  int w = m_checkerWidth;
  int h = m_checkerHeight;
  // A negative count (the screen lowers an empty stack's count to centre its cursor) gives a
  // negative spacing, which puts the position at the far end of the stack, inside the control.
  double s = m_count != 0 ? static_cast<double>(H - h) / m_count : h;
  if (s > h)
    s = h;
  if (m_horizontal) {
    // From the right, the next checker's own width must be subtracted too, hence m_count + 1: an
    // empty tray 90 wide with checkers of 5 starts at offset 90 - 6 = 84.
    point->x = m_side1 ? pos.x + m_count * (w + 1) : pos.x + W - (m_count + 1) * (w + 1);
    point->y = pos.y;
  } else if (m_bottomUp) {
    point->x = pos.x;
    point->y = static_cast<int>((pos.y + H - h) - m_count * s);
  } else {
    point->x = pos.x;
    point->y = static_cast<int>(m_count * s + pos.y);
  }
}

void MakeRoundMask(BYTE* buffer, int width, int height, float radius) {
  for (int i = 0; i < height; ++i) {
    for (int j = 0; j < width; ++j) {
      // Measures from pixel centres, so an even size stays symmetric: for 16 pixels the offsets
      // run from -7.5 to 7.5.
      float dy = (i - height * 0.5f) + 0.5f;
      float dx = (j - width * 0.5f) + 0.5f;
      float d2 = dx * dx + dy * dy;
      BYTE value;
      // Squared distances settle the inside and outside, leaving the root for the rim. With radius
      // 8, offsets 7.5 and 0.5 give a distance of about 7.52, so the rim value is 0.52 * 128, cut
      // to 66.
      if (d2 > radius * radius)
        value = 128;
      else if (d2 <= (radius - 1) * (radius - 1))
        value = 0;
      else
        value = static_cast<BYTE>((std::sqrt(d2) - (radius - 1)) * 128);
      buffer[i * width + j] = value;
    }
  }
}

void BlendThroughMask(BYTE* destination, int destinationWidth, int destinationHeight, const BYTE* source,
                      int sourceWidth, int sourceHeight, const BYTE* mask, int offsetX, int offsetY) {
  // The mask has the source's dimensions and is indexed by source pixel. Rows and columns that
  // fall outside the destination are skipped, so offsets may be negative or run past the edge.
  for (int i = 0; i < sourceHeight; ++i) {
    int y = offsetY + i;
    if (y < 0 || y >= destinationHeight)
      continue;
    for (int j = 0; j < sourceWidth; ++j) {
      int x = offsetX + j;
      if (x < 0 || x >= destinationWidth)
        continue;
      // The mask value is the background's share out of 128: source 200 over destination 100 at 64
      // gives 150. Values must stay within 0 to 128 for the result to fit a byte.
      int f = mask[i * sourceWidth + j];
      const BYTE* s = source + (static_cast<size_t>(i) * sourceWidth + j) * 3;
      BYTE* d = destination + (static_cast<size_t>(y) * destinationWidth + x) * 3;
      for (int k = 0; k < 3; ++k)
        d[k] = f == 0 ? s[k] : static_cast<BYTE>((s[k] * (128 - f) + d[k] * f) / 128);
    }
  }
}

// Copies rows of rowBytes between buffers of different row pitches.
static void CopyRows(BYTE* destination, size_t destinationPitch, const BYTE* source, size_t sourcePitch,
                     size_t rowBytes, int rows) {
  // Only rowBytes of each row are written, so padding in the destination keeps its contents.
  for (int r = 0; r < rows; ++r)
    std::memcpy(destination + r * destinationPitch, source + r * sourcePitch, rowBytes);
}

void AppCheckerImage::RenderChecker(Lum::LumPainter* painter, int x, int y, int width, int height,
                                    LuSurface* picture, int unused1, int unused2, COLORREF transparent, int opacity,
                                    int flag) {
  (void)unused1;
  (void)unused2;
  if (!painter || !picture || width <= 0 || height <= 0 || !painter->GetSurface())
    return;
  LuSurface checker;
  if (!checker.Create(kDisc, kDisc, 3, 1, false))
    return;
  // Starts from black, so disc pixels that the picture does not cover have a defined value.
  std::memset(checker.GetData(), 0, static_cast<size_t>(kDisc) * kDisc * 3);
  LuSurface::Blt(&checker, 0, 0, kDisc - 1, kDisc - 1, picture, 0, 0, 0);
  Lum::LumPainter off(width, height);
  LuSurface* area = off.GetSurface();
  // Fetches what is already painted here, including checkers drawn earlier in the stack; the
  // masked-out corners must show it.
  LuSurface::Blt(area, 0, 0, width - 1, height - 1, painter->GetSurface(), x, y, 0);
  // Every checker uses the same disc; it is made once.
  static const std::array<BYTE, kDisc * kDisc> s_mask = [] {
    std::array<BYTE, kDisc * kDisc> m{};
    MakeRoundMask(m.data(), kDisc, kDisc, 8.0f);
    return m;
  }();
  const BYTE* mask = s_mask.data();
  // The off-screen surface may pad its rows; blend row by row through a packed copy.
  const size_t row = static_cast<size_t>(width) * 3;
  const size_t discRow = static_cast<size_t>(kDisc) * 3;
  std::vector<BYTE> packed(row * height);
  CopyRows(packed.data(), row, area->GetData(), area->pitch, row, height);
  std::vector<BYTE> disc(discRow * kDisc);
  CopyRows(disc.data(), discRow, checker.GetData(), checker.pitch, discRow, kDisc);
  // The disc sits at the area's top left corner. An area smaller than the disc cuts it off, a
  // larger one keeps its background around it.
  BlendThroughMask(packed.data(), width, height, disc.data(), kDisc, kDisc, mask, 0, 0);
  CopyRows(area->GetData(), area->pitch, packed.data(), row, row, height);
  painter->Blit(x, y, width, height, area, 0, 0, transparent, opacity, flag);
}

int AppCheckerImage::Draw(Lum::LumPainter* painter) {
  if (!painter || !IsDrawable() || m_count <= 0)
    return 0;
  Lum::LumClipScope clip(painter, nullptr);
  LuSurface* image = m_side1 ? m_side1Image : m_side2Image;
  LuSurface* highlight = m_side1 ? m_side1Highlight : m_side2Highlight;
  POINT pos{0, 0};
  GetScreenPos(&pos);
  int W = GetWidth();
  int H = GetHeight();
  int w = m_checkerWidth;
  int h = m_checkerHeight;
  if (m_horizontal) {
    // Tested here because this path blits directly; the vertical path leaves a null picture to
    // RenderChecker.
    if (!image)
      return 1;
    if (m_side1) {
      for (int i = 0; i < m_count; ++i) {
        int opacity = (i == m_count - 1 && m_ghostTop) ? 50 : m_opacity;
        painter->Blit(pos.x + i * (w + 1), pos.y, w, h, image, 0, 0, m_transparent, opacity, 1);
      }
    } else {
      // Counts from 1 so that each checker's own width is taken off the right edge, matching the
      // positions GetCheckerPosition returns.
      for (int i = 1; i <= m_count; ++i)
        painter->Blit(pos.x + W - i * (w + 1), pos.y, w, h, image, 0, 0, m_transparent, m_opacity, 1);
    }
    return 1;
  }
  // The order from base to top matters when checkers overlap: the top one must be painted last to
  // stay whole.
  for (int i = 0; i < m_count; ++i) {
    // The product is truncated for each checker, so the fraction lost on one is not carried to the
    // next.
    int cy = m_bottomUp ? static_cast<int>((pos.y + H - h) - i * m_spacing) : static_cast<int>(pos.y + i * m_spacing);
    LuSurface* picture = image;
    int opacity = 100;
    if (i == m_count - 1) {
      // A ghost takes precedence over a highlight, and a missing highlight picture leaves the
      // ordinary one in place.
      if (m_ghostTop) {
        picture = m_side1Image;
        opacity = 50;
      } else if (m_highlightTop && highlight) {
        picture = highlight;
      }
    }
    RenderChecker(painter, pos.x, cy, W, h, picture, 0, 0, m_transparent, opacity, 1);
  }
  return 1;
}
