// LumPainterDisplay: the painter whose back buffer reaches the display after each operation.
#pragma once

#include "framework/lum_app.h"
#include "framework/lum_painter.h"

#include <cstdint>
#include <memory>

class LuSurface;

namespace Lum {

// Opens the display for the main window: the raw frame buffer when the escape answers 1, else
// GAPI (GXOpenDisplay, GXSetViewport(0, 320, 0, 0)). Returns `properties`, or -1 as a pointer
// when GAPI cannot open the display.
LumDisplayProperties* OpenDisplay(HWND window, LumDisplayProperties* properties);
// GXCloseDisplay (on WM_DESTROY, whichever way the display was opened).
void CloseDisplay();

// Every drawing operation is followed by a copy of the touched rectangle to the display
// (converted, turned and scaled), unless a PushClip bracket is open: the outermost PopClip
// then copies the clip rectangle of the outermost PushClip once. Nothing is drawn while the
// application is suspended or its input is closed. UI thread only.
class LumPainterDisplay : public LumPainter {
 public:
  explicit LumPainterDisplay(const LumDisplayProperties* display);
  ~LumPainterDisplay() override;

  void ShiftColor(int x, int y, int w, int h, int deltaRed, int deltaGreen, int deltaBlue) override;
  void ShiftColorRect(const RECT& rect, int deltaRed, int deltaGreen, int deltaBlue) override;
  void Blit(int x, int y, int w, int h, LuSurface* source, int sx, int sy, COLORREF key, int opacity,
            int rotation) override;
  void DrawLine(int x0, int y0, int x1, int y1, int width, COLORREF colour) override;
  void DrawTextGdi(const WCHAR* text, const RECT& rect, UINT format, HFONT font, COLORREF textColour, int textOpacity,
                   COLORREF background, int backgroundOpacity) override;
  void DrawTextGdiPlain(const WCHAR* text, const RECT& rect, UINT format, COLORREF textColour, int textOpacity,
                        COLORREF background, int backgroundOpacity) override;
  void FillRectAlpha(int x, int y, int w, int h, COLORREF fill, COLORREF frame, int level) override;
  void DrawFrame(int x, int y, int w, int h, COLORREF colour) override;
  LumPainter* PushClip(const RECT* clip = nullptr, RECT* old = nullptr) override;
  void PopClip(const RECT* saved = nullptr) override;

  // Copies the clip rectangle of the back buffer (cut to the back buffer) to the display.
  void Flush();

  int GetScaleMode() const { return m_scaleMode; }
  int GetDepth() const { return m_depth; }
  bool IsLandscape() const { return m_landscape; }
  // Turn angle of the copy: 0, 90, 180 or 270.
  int GetTurnAngle() const;
  LuSurface* GetDisplaySurface() const { return m_display.get(); }
  LuSurface* GetIntermediateSurface() const { return m_intermediate.get(); }

 private:
  bool CanDraw() const;
  void FlushTouched(int l, int t, int r, int b);

  LumDisplayProperties m_properties{};
  std::unique_ptr<LuSurface> m_display;       // LUMEM_SCREEN, display format
  std::unique_ptr<LuSurface> m_intermediate;  // heap, display format, turned back-buffer size
  int32_t m_depth = 0;
  int32_t m_scaleMode = 0;  // 0 same size, 1 smooth rescale, 2 exact doubling
  bool m_landscape = false;
  RECT m_outerClip{0, 0, 0, 0};  // the clip set by the outermost PushClip
};

}  // namespace Lum

// Doubles the source rectangle (l, t, r, b) into the destination (16-bit rows).
void LuZoomRows2x(uint16_t** dst, int dstWidth, int dstHeight, uint16_t** src, int srcWidth, int srcHeight, int l,
                  int t, int r, int b);
// Bilinear rescale of the source rectangle (l, t, r, b; r and b exclusive) with shaping power p
// (-1: nearest pixel), 16-bit rows.
void LuScaleRowsBilinear(uint16_t** dst, int dstWidth, int dstHeight, uint16_t** src, int srcWidth, int srcHeight,
                         int l, int t, int r, int b, int p);
