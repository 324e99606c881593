// AppText: a static text component drawn with a bitmap font or its own GDI font.
#pragma once

#include <string>

#include "framework/lum_component.h"

class LumFontBuffer;

class AppText : public LumComponent {
 public:
  // Element and text rectangles are both (x, y, x + width - 1, y + height - 1).
  AppText(int id, int x, int y, int width, int height, LumElement* parent);
  // The element rectangle is rect; the text rectangle is one pixel smaller on the right and at the bottom.
  AppText(int id, const RECT& rect, LumElement* parent);
  // The rectangle form under the name the screens use.
  static AppText* AppTextWithRect(int id, const RECT& rect, LumElement* parent) { return new AppText(id, rect, parent); }
  ~AppText() override;

  // Sets the element rectangle and the text rectangle.
  void SetRect(const RECT* rect) override;
  int Draw(Lum::LumPainter* painter) override;

  void SetText(const WCHAR* text) { m_text = text ? text : u""; }
  const std::u16string& GetText() const { return m_text; }
  void SetColor(COLORREF colour) { m_textColour = colour; }
  void SetAlignment(UINT format) { m_format = format; }
  UINT GetAlignment() const { return m_format; }
  void SetOpacity(int percent) { m_opacity = percent; }
  void SetBackgroundColor(COLORREF colour) { m_background = colour; }
  // Selects a bitmap font (not owned).
  void SetFont(LumFontBuffer* font) { m_bitmapFont = font; }
  // Creates the component's own GDI font (owned), replacing a previous one.
  void CreateFont(const WCHAR* face, int height, int width, int weight, bool italic, bool underline, bool strikeOut,
                  int escapement, int orientation, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                  BYTE quality, BYTE pitchAndFamily);

 private:
  int m_opacity = 100;
  HFONT m_font = nullptr;  // owned
  LumFontBuffer* m_bitmapFont = nullptr;  // not owned
  COLORREF m_textColour = 0;
  COLORREF m_background = 0xFFFFFF;
  RECT m_textRect{0, 0, 0, 0};
  UINT m_format = 0x805;  // DT_CENTER | DT_VCENTER | DT_NOPREFIX
  std::u16string m_text;
};
