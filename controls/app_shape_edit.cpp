// AppShapeEdit: the game's edit field, drawn in a bevelled frame; the pen redraws only the field.
#include "controls/app_shape_edit.h"

#include <algorithm>

#include "framework/lum_app.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

// Draws the edit field as a bevelled frame with the text, selection, pending mark and caret on
// top, and sends pen messages straight to OnPen while the rest go to AppEdit. Draw works on a
// shortened copy of the display text, so it fits the caret, selection and scroll positions to that
// copy before cutting it into runs. It also changes state: it may advance m_firstVisible to follow
// the caret.
AppShapeEdit::AppShapeEdit(int id, int x, int y, int width, int height, DWORD style, LumElement* parent)
    : AppEdit(id, x, y, width, height, style, parent) {}

int AppShapeEdit::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // A disabled field returns before touching handled, so the caller's value stands.
      if (IsDisabled())
        return 0;
      return OnPen(msg, wparam, lparam, handled, true);
    default:
      return AppEdit::OnMessage(app, msg, wparam, lparam, handled);
  }
}

int AppShapeEdit::Draw(Lum::LumPainter* painter) {
  if (!painter || !IsVisible() || !GetLayer() || !GetLayer()->IsVisible())
    return 0;
  POINT pos{0, 0};
  GetScreenPos(&pos);
  int w = GetWidth();
  int h = GetHeight();
  // Right and bottom are inclusive: a field at x 10 with width 200 ends at 209.
  RECT clipRect{pos.x, pos.y, pos.x + w - 1, pos.y + h - 1};
  Lum::LumClipScope clip(painter, &clipRect);
  const AppShapeColors& colours = m_editing ? m_focusedColours : m_normalColours;
  DrawFrame(painter, pos.x, pos.y, w, h, colours.c, m_thickness, m_transparent, m_opacity);

  RECT area;
  GetTextArea(&area);
  std::u16string display;
  GetDisplayText(&display);
  if (display.size() > static_cast<size_t>(kMaxShown))
    display.resize(kMaxShown);
  int shownLength = static_cast<int>(display.size());
  int caret = std::min(m_caret, shownLength);
  // Scrolls by at most one character per Draw, when the text up to the caret is wider than the
  // area.
  if (Extent(display, m_firstVisible, caret) > area.right - area.left)
    ++m_firstVisible;
  // Must not exceed the copy's length, since substr throws when its start lies past the end.
  int first = std::min(m_firstVisible, shownLength);
  // Orders the two ends and limits them to the drawn part: a selection from 2 to 8 with first at 4
  // becomes 4 to 8, which leaves the run before it empty.
  int lo = std::clamp(std::min(m_selStart, m_caret), first, shownLength);
  int hi = std::clamp(std::max(m_selStart, m_caret), first, shownLength);
  // A selection wholly outside the drawn part collapses here and the text is drawn as one plain
  // run.
  if (m_selStart == m_caret || hi <= lo) {
    std::u16string shown = display.substr(first);
    painter->DrawTextGdi(shown.c_str(), area, m_textFormat, m_font, m_textColour, 100, 0xFFFFFF, 0);
    DrawPendingMark(painter);
  } else {
    int w1 = Extent(display, first, lo);
    std::u16string before = display.substr(first, lo - first);
    RECT r1{area.left, area.top, area.left + w1, area.bottom};
    painter->DrawTextGdi(before.c_str(), r1, m_textFormat, m_font, m_textColour, 100, 0xFFFFFF, 0);
    int w2 = Extent(display, lo, hi);
    std::u16string selected = display.substr(lo, hi - lo);
    // Stops at the area's right edge so that a long selection does not run into the margin.
    RECT r2{area.left + w1, area.top, std::min(area.left + w1 + w2, static_cast<int>(area.right)), area.bottom};
    painter->DrawTextGdi(selected.c_str(), r2, m_textFormat, m_font, m_highlightTextColour, 100, m_highlightColour,
                         100);
    std::u16string after = display.substr(hi);
    RECT r3{area.left + w1 + w2, area.top, area.right, area.bottom};
    painter->DrawTextGdi(after.c_str(), r3, m_textFormat, m_font, m_textColour, 100, 0xFFFFFF, 0);
  }
  DrawCaret(painter);
  return 1;
}

void AppShapeEdit::DrawCaret(Lum::LumPainter* painter) { AppEdit::DrawCaret(painter); }

void AppShapeEdit::DrawPendingMark(Lum::LumPainter* painter) { AppEdit::DrawPendingMark(painter); }
