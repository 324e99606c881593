// AppCheckerImage: the checkers of one point, bar half or tray, stacked to fit the control.
#pragma once

#include "framework/app_button.h"

// A button, so a tap on a stack notifies LUMN_CLICKED. Checkers are drawn as 16 x 16 discs.
class AppCheckerImage : public AppButton {
 public:
  AppCheckerImage(int id, int x, int y, int width, int height, LuSurface* side1, LuSurface* side2, int checkerWidth,
                  int checkerHeight, LumElement* parent);
  ~AppCheckerImage() override = default;

  int Draw(Lum::LumPainter* painter) override;

  // Count and spacing: (height - checker height) / (n - 1), at most the checker height.
  void SetCount(int count);
  int GetCount() const { return m_count; }
  double GetSpacing() const { return m_spacing; }
  void SetSide(bool side1) { m_side1 = side1; }
  bool IsSide1() const { return m_side1; }
  void SetBottomAligned(bool bottomUp) { m_bottomUp = bottomUp; }
  void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
  void SetSide1Image(LuSurface* image) { m_side1Image = image; }
  void SetSide2Image(LuSurface* image) { m_side2Image = image; }
  void SetHighlightImages(LuSurface* side1, LuSurface* side2);
  // Screen position at which a checker added on top would be drawn. With a count of -1 (an empty
  // stack lowered by one) it is the end of the stack opposite its base.
  void GetCheckerPosition(POINT* point);
  // Draws one circular 16 x 16 checker of the picture over the painter's pixels at (x, y).
  static void RenderChecker(Lum::LumPainter* painter, int x, int y, int width, int height, LuSurface* picture,
                            int unused1, int unused2, COLORREF transparent, int opacity, int flag);

  // Set directly by the owning screen.
  bool m_highlightTop = false;
  bool m_ghostTop = false;

 private:
  bool m_side1 = true;
  double m_spacing = 0;
  bool m_bottomUp = true;
  bool m_horizontal = false;
  int m_count = 0;
  int m_checkerWidth;
  int m_checkerHeight;
  LuSurface* m_side1Image;  // not owned (skin)
  LuSurface* m_side2Image;
  LuSurface* m_side1Highlight = nullptr;
  LuSurface* m_side2Highlight = nullptr;
};

// One byte per pixel of a width x height disc of radius r: 0 keeps the checker pixel, 128 the
// background, values between blend (a one-pixel soft rim).
void MakeRoundMask(BYTE* buffer, int width, int height, float radius);
// Blends source (3-byte pixels) onto destination through the mask at (offsetX, offsetY).
void BlendThroughMask(BYTE* destination, int destinationWidth, int destinationHeight, const BYTE* source,
                      int sourceWidth, int sourceHeight, const BYTE* mask, int offsetX, int offsetY);
