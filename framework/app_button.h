// AppButton: push button drawn from one skin image per state, with an optional caption.
#pragma once

#include <string>

#include "framework/lum_component.h"

class LuSurface;
class LumFontBuffer;

// Reports LUMN_CLICKED through LumComponent::Notify when a press ends over it (pen) or on the
// Enter key-up. Images belong to the skin and bitmap fonts to the font collection; the button
// owns its caption and its GDI font.
class AppButton : public LumComponent {
 public:
  AppButton(int id, int x, int y, int width, int height, LumElement* parent);
  ~AppButton() override;

  void SetRect(const RECT* rect) override;
  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  // Disabling releases a pointer capture that the parent holds for this button.
  void SetDisabled(bool disabled) override;
  virtual void SetBounds(int x, int y, int width, int height);

  void SetNormalImage(LuSurface* image) { m_normalImage = image; }
  void SetPressedImage(LuSurface* image) { m_pressedImage = image; }
  void SetFocusImage(LuSurface* image) { m_focusImage = image; }
  void SetDisabledImage(LuSurface* image) { m_disabledImage = image; }
  bool SetNormalFont(LumFontBuffer* font);
  bool SetPressedFont(LumFontBuffer* font);
  bool SetFocusFont(LumFontBuffer* font);
  bool SetDisabledFont(LumFontBuffer* font);
  void SetTransparentColor(COLORREF colour) { m_transparent = colour; }
  void SetOpacity(int percent) { m_opacity = percent; }
  void SetTextColor(COLORREF colour) { m_textColour = colour; }
  void SetTextFormat(UINT format) { m_textFormat = format; }
  void SetTextMargins(int left, int right);
  void SetText(const WCHAR* text);
  // Replaces the caption's GDI font (owned; the previous one is deleted).
  void SetGdiFont(HFONT font);

  const std::u16string& GetText() const { return m_text; }
  int GetOpacity() const { return m_opacity; }
  bool IsPressed() const { return m_pressed; }
  bool IsHighlighted() const { return m_highlighted; }

 protected:
  // Composes the state image and caption off screen and blits the result; captionOpacity is
  // the opacity of the caption text.
  int DrawState(Lum::LumPainter* painter, LuSurface* image, LumFontBuffer* font, int captionOpacity);
  // Hook for derived buttons: drawn into the off-screen painter after the state image.
  virtual void DrawOverlay(Lum::LumPainter* offscreen) { (void)offscreen; }
  bool IsDrawable();
  // Draws the button at once with the application's painter.
  void DrawNow();
  // Whether a pen point (in the parent's coordinates) is on the button, right and bottom edges excluded.
  bool IsOnButton(LPARAM lparam) const;
  // The given state font, or the normal font when that one is unset.
  LumFontBuffer* FontOrNormal(LumFontBuffer* font) const { return font ? font : m_normalFont; }
  // The focus font, falling back to the pressed and then the normal font.
  LumFontBuffer* FocusFont() const { return m_focusFont ? m_focusFont : FontOrNormal(m_pressedFont); }
  bool ParentCapturesMe();
  void CaptureParent();
  void ReleaseParent();

  LuSurface* m_pressedImage = nullptr;  // not owned (skin)
  LuSurface* m_normalImage = nullptr;
  LuSurface* m_disabledImage = nullptr;
  LuSurface* m_focusImage = nullptr;
  HFONT m_gdiFont = nullptr;  // owned
  LumFontBuffer* m_normalFont = nullptr;  // not owned (font collection)
  LumFontBuffer* m_pressedFont = nullptr;
  LumFontBuffer* m_focusFont = nullptr;
  LumFontBuffer* m_disabledFont = nullptr;
  COLORREF m_textColour = 0;
  UINT m_textFormat = 0x805;  // DT_CENTER | DT_VCENTER | DT_NOPREFIX
  std::u16string m_text;
  int m_leftMargin = 0;
  int m_rightMargin = 0;
  COLORREF m_transparent = 0xFFFFFFFF;
  int m_opacity = 100;
  bool m_pressed = false;  // the checked state for check boxes and radio buttons
  bool m_highlighted = false;
};
