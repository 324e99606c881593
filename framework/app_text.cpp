// AppText: a static text component drawn with a bitmap font or its own GDI font.
#include "framework/app_text.h"

#include "framework/app_gdi_font.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

// Draws a string in a text rectangle kept apart from the component's own. Draw moves that
// rectangle to the screen position and uses the bitmap font if one is set, otherwise the GDI font
// that CreateFont makes and this object owns.
AppText::AppText(int id, int x, int y, int width, int height, LumElement* parent) : LumComponent(id, nullptr, parent) {
  RECT rect{x, y, x + width - 1, y + height - 1};
  SetRect(&rect);
}

AppText::AppText(int id, const RECT& rect, LumElement* parent) : LumComponent(id, nullptr, parent) {
  // The qualified call sets the component's rectangle alone. The text rectangle is one pixel
  // smaller at right and bottom: a right edge of 50 gives 49.
  LumComponent::SetRect(&rect);
  m_textRect = RECT{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
}

AppText::~AppText() {
  if (m_font)
    DeleteObject(reinterpret_cast<HGDIOBJ>(m_font));
}

void AppText::SetRect(const RECT* rect) {
  LumComponent::SetRect(rect);
  m_textRect = *rect;
}

void AppText::CreateFont(const WCHAR* face, int height, int width, int weight, bool italic, bool underline,
                         bool strikeOut, int escapement, int orientation, BYTE charSet, BYTE outPrecision,
                         BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily) {
  ReplaceAppGdiFont(&m_font, face, height, width, weight, italic, underline, strikeOut, escapement, orientation,
                    charSet, outPrecision, clipPrecision, quality, pitchAndFamily);
}

int AppText::Draw(Lum::LumPainter* painter) {
  if (!IsVisible())
    return 0;
  POINT pos{0, 0};
  GetScreenPos(&pos);
  const RECT* r = GetRect();
  // Subtracting the component's corner leaves the offset inside it: with both left edges at 10, a
  // text right edge of 49 and screen x 100, the text spans 100 to 139.
  RECT text{pos.x + m_textRect.left - r->left, pos.y + m_textRect.top - r->top, pos.x + m_textRect.right - r->left,
            pos.y + m_textRect.bottom - r->top};
  // m_textColour goes to the GDI call only; the bitmap font call takes no colour.
  if (m_bitmapFont)
    painter->DrawText(m_text.c_str(), text, m_format, m_bitmapFont, m_opacity, m_background);
  else
    painter->DrawTextGdi(m_text.c_str(), text, m_format, m_font, m_textColour, m_opacity, m_background, 0);
  return 1;
}
