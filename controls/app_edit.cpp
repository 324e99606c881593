// AppEdit: single-line text field with caret, selection, horizontal scroll and password display.
#include "controls/app_edit.h"

#include <algorithm>

#include "controls/edit_caret.h"
#include "framework/app_gdi_font.h"
#include "framework/lum_app.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "framework/lum_rect.h"

// Turns pen, key and character messages into changes of three indexes into m_text: the caret, the
// selection's other end and the first visible character. Equal caret and selection start mean no
// selection. Editing funnels through OnCharacter and pen work through OnPen, while Draw and
// DrawCaret measure the displayed text from the first visible character and may advance it to keep
// the caret in view. The blink timer starts with focus and stops when focus leaves, when the pen
// goes down and on destruction.
AppEdit::AppEdit(int id, int x, int y, int width, int height, DWORD style, LumElement* parent)
    : LumComponent(id, nullptr, parent), m_style(style) {
  RECT rect{x, y, x + width - 1, y + height - 1};
  SetRect(&rect);
  LumRect zone(rect);
  SetZone(&zone);
  SetFocusable(true);
}

AppEdit::~AppEdit() {
  // The timer is keyed to this element, so it is stopped before the object goes. The font handle
  // belongs to the field and is deleted with it.
  StopBlink();
  if (m_font)
    DeleteObject(reinterpret_cast<HGDIOBJ>(m_font));
}

void AppEdit::StartBlink() { Lum::SetElementTimer(this, kCaretTimer, kBlinkMs); }
void AppEdit::StopBlink() { Lum::KillElementTimer(this, kCaretTimer); }

void AppEdit::SetFont(const WCHAR* face, int height, int width, int weight, bool italic, bool underline,
                      bool strikeOut, int escapement, int orientation, BYTE charSet, BYTE outPrecision,
                      BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily) {
  ReplaceAppGdiFont(&m_font, face, height, width, weight, italic, underline, strikeOut, escapement, orientation,
                    charSet, outPrecision, clipPrecision, quality, pitchAndFamily);
}

void AppEdit::SetFont(const WCHAR* face, int height, int width, int weight, bool italic, bool underline) {
  SetFont(face, height, width, weight, italic, underline, false, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0);
}

void AppEdit::SetHorizontalMargins(int left, int right) {
  m_leftMargin = left;
  m_rightMargin = right;
}

void AppEdit::SetVerticalMargins(int top, int bottom) {
  m_topMargin = top;
  m_bottomMargin = bottom;
}

void AppEdit::SetBackgroundImages(LuSurface* normal, LuSurface* editing, LuSurface* disabled) {
  m_normalBackground = normal;
  m_editingBackground = editing;
  m_disabledBackground = disabled;
}

// Width in pixels of the characters from index from up to, but not including, to. Out-of-range
// ends are clamped and an empty or reversed range gives 0, so callers need not check first.
int AppEdit::Extent(const std::u16string& text, int from, int to) const {
  from = std::max(from, 0);
  to = std::min(to, static_cast<int>(text.size()));
  if (to <= from)
    return 0;
  int w = 0;
  int h = 0;
  Lum::LumPainter::GetTextExtent(m_font, text.c_str() + from, to - from, &w, &h);
  return w;
}

int AppEdit::InnerWidth() const {
  const RECT* r = GetRect();
  return r->right - r->left - m_leftMargin - m_rightMargin;
}

void AppEdit::GetTextArea(RECT* area) const {
  GetEditTextArea(this, m_leftMargin, m_topMargin, m_rightMargin, m_bottomMargin, area);
}

void AppEdit::SetText(const WCHAR* text) {
  m_text = text ? text : u"";
  // Longer text is cut to the limit, and a negative limit counts as 0. Unlike typing, setting the
  // text sends no LUMN_CHANGED.
  if (static_cast<int>(m_text.size()) > m_maxLength)
    m_text.resize(std::max(m_maxLength, 0));
  m_firstVisible = 0;
  m_selStart = m_caret = static_cast<int>(m_text.size());
  // Scrolls until the text before the caret fits. The index test ends the loop even when the
  // margins leave no room at all.
  while (m_firstVisible < m_caret && Extent(m_text, m_firstVisible, m_caret) > InnerWidth())
    ++m_firstVisible;
}

void AppEdit::GetDisplayText(std::u16string* out) {
  if (!(m_style & kPasswordStyle)) {
    *out = m_text;
    return;
  }
  // One star per character keeps indexes valid in both strings. While a character is pending, the
  // one just before the caret is shown in clear.
  out->assign(m_text.size(), u'*');
  if (m_pending && m_caret > 0 && m_caret <= static_cast<int>(m_text.size()))
    (*out)[m_caret - 1] = m_text[m_caret - 1];
}

// Returns the first index whose left edge is not left of the pen. With a base of 5 and characters
// 10 wide, x = 18 passes the edges 5 and 15 and stops at 25, giving index 2, so a hit inside a
// character lands behind it. It takes the displayed string because stars and letters differ in
// width.
int AppEdit::IndexAt(LPARAM lparam, const std::u16string& display) const {
  unsigned x = LOWORD(lparam);
  int base = GetRect()->left + m_leftMargin;
  int length = static_cast<int>(display.size());
  int n = 0;
  while (m_firstVisible + n < length && base + Extent(display, m_firstVisible, m_firstVisible + n) < static_cast<int>(x))
    ++n;
  return m_firstVisible + n;
}

void AppEdit::ScrollBack() { m_firstVisible = std::max(m_firstVisible - 5, 0); }

// Accepts the two ends in either order and leaves both at the lower one. With no selection it
// erases nothing, so it can be called unconditionally.
void AppEdit::DeleteSelection() {
  int lo = std::min(m_selStart, m_caret);
  int hi = std::max(m_selStart, m_caret);
  lo = std::clamp(lo, 0, static_cast<int>(m_text.size()));
  hi = std::clamp(hi, 0, static_cast<int>(m_text.size()));
  m_text.erase(lo, hi - lo);
  m_selStart = m_caret = lo;
}

// Codes 8 and 127 delete backward and forward, 30 and 31 move the caret right and left, and other
// codes below 32 are ignored. The rest are inserted. The callers do the repainting.
void AppEdit::OnCharacter(WCHAR ch) {
  int length = static_cast<int>(m_text.size());
  bool selection = m_selStart != m_caret;
  switch (ch) {
    case 8:
      m_pending = false;
      // Deleting near the left edge would leave the caret with no text visible before it, so the
      // view moves back first.
      if (m_selStart <= m_firstVisible + 1)
        ScrollBack();
      if (!selection && m_caret > 0) {
        m_text.erase(m_caret - 1, 1);
        --m_caret;
        m_selStart = m_caret;
      } else if (selection) {
        DeleteSelection();
        StartBlink();
      }
      if (m_selStart == 0 && m_caret == 0)
        m_firstVisible = 0;
      Notify(LUMN_CHANGED, nullptr);
      return;
    case 127:
      m_pending = false;
      if (!selection && m_caret < length)
        m_text.erase(m_caret, 1);
      else if (selection)
        DeleteSelection();
      if (m_selStart == 0 && m_caret == 0)
        m_firstVisible = 0;
      Notify(LUMN_CHANGED, nullptr);
      return;
    case 30:
      // A move drops the selection first and starts from the caret, even when the caret cannot go
      // further.
      m_selStart = m_caret;
      if (m_caret < length)
        m_selStart = ++m_caret;
      if (Extent(m_text, m_firstVisible, m_caret) > InnerWidth())
        m_firstVisible += 5;
      return;
    case 31:
      m_selStart = m_caret;
      if (m_caret > 0) {
        if (m_caret <= m_firstVisible + 1)
          ScrollBack();
        m_selStart = --m_caret;
      }
      return;
    default:
      break;
  }
  if (ch < 32)
    return;
  if (length >= m_maxLength)
    return;
  // Typing replaces the selection. Afterwards both ends are equal, so m_selStart is the insertion
  // point whether or not there was one.
  DeleteSelection();
  if (m_selStart == 0)
    m_firstVisible = 0;
  m_text.insert(m_text.begin() + m_selStart, ch);
  m_selStart = ++m_caret;
  StartBlink();
  Notify(LUMN_CHANGED, nullptr);
}

// Either requests a repaint or draws this field at once; without a painter the second does
// nothing.
void AppEdit::Redraw(bool fieldOnly) {
  if (!fieldOnly)
    Lum::RepaintRect(nullptr);
  else if (Lum::LumPainter* painter = Lum::GetAppPainter())
    Draw(painter);
}

int AppEdit::OnPen(UINT msg, WPARAM wparam, LPARAM lparam, int* handled, bool redrawFieldOnly) {
  auto penIndex = [&] {
    std::u16string display;
    GetDisplayText(&display);
    return IndexAt(lparam, display);
  };
  *handled = 1;
  switch (msg) {
    case WM_MOUSEMOVE:
      // The selection start stays as the anchor while the caret follows the pen.
      if (m_penSelecting && (wparam & MK_LBUTTON)) {
        m_caret = penIndex();
        // An anchor at the left edge of the view scrolls it back, so that a drag can reach hidden
        // text.
        if (m_selStart == m_firstVisible)
          ScrollBack();
        m_caretVisible = false;
        Redraw(redrawFieldOnly);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // A release with no pen-down in this field is swallowed without touching the selection or
      // notifying.
      if (!m_penSelecting)
        return 0;
      m_penSelecting = false;
      if (GetParent())
        GetParent()->ReleaseCapture();
      m_caret = penIndex();
      // After a backward drag the ends are exchanged, so the start is the lower index and the
      // caret the upper.
      if (m_caret < m_selStart)
        std::swap(m_caret, m_selStart);
      if (m_selStart == m_firstVisible)
        ScrollBack();
      Redraw(redrawFieldOnly);
      // The caret blinks again only when the drag selected nothing.
      if (m_selStart == m_caret)
        StartBlink();
      Notify(LUMN_CLICKED, nullptr);
      return 0;
    default:  // pen down
      // The parent's capture keeps moves and the release coming here when the pen leaves the
      // field. Blinking stops so that the caret holds still meanwhile.
      m_penSelecting = true;
      if (GetParent())
        GetParent()->SetCapture(this);
      StopBlink();
      m_caretVisible = true;
      m_selStart = penIndex();
      if (Lum::LumPainter* painter = Lum::GetAppPainter())
        DrawCaret(painter);
      return 0;
  }
}

int AppEdit::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  (void)app;
  if (*handled)
    return 0;
  // Focus changes still get through to a disabled field so that its timer and editing flag stay in
  // step with the focus; other messages, timer ticks included, are left unhandled.
  if (IsDisabled() && msg != WM_LUM_SETFOCUS && msg != WM_LUM_KILLFOCUS)
    return 0;
  switch (msg) {
    case WM_KEYDOWN:
      if (wparam == VK_RIGHT) {
        OnCharacter(30);
        *handled = 1;
      } else if (wparam == VK_LEFT) {
        // Moves as code 31 does, but scrolls once the caret has reached the first visible
        // character.
        m_selStart = m_caret;
        *handled = 1;
        if (m_caret > 0) {
          m_selStart = --m_caret;
          if (m_caret == m_firstVisible)
            ScrollBack();
        }
      }
      return 0;
    case WM_KEYUP:
      if (wparam == VK_LEFT || wparam == VK_RIGHT) {
        m_pending = false;
        *handled = 1;
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      return OnPen(msg, wparam, lparam, handled, false);
    case WM_LUM_SETFOCUS:
      StartBlink();
      m_editing = true;
      Lum::RepaintRect(nullptr);
      *handled = 1;
      return 0;
    case WM_LUM_KILLFOCUS:
      // Losing focus collapses the selection onto its start, so none is drawn while the field is
      // idle.
      m_caret = m_selStart;
      m_editing = false;
      StopBlink();
      Lum::RepaintRect(nullptr);
      *handled = 1;
      return 0;
    case WM_LUM_PENDINGCHAR:
      // Zero marks the character before the caret as pending; other values clear the mark.
      m_pending = wparam == 0;
      Lum::RepaintRect(nullptr);
      *handled = 1;
      return 0;
    case WM_LUM_TIMER:
      OnEditCaretTimer(this, kCaretTimer, wparam, m_editing, &m_caretVisible, handled);
      return 0;
    case WM_LUM_KEYBOARDCHAR:
      OnCharacter(static_cast<WCHAR>(wparam & 0xFFFF));
      Lum::RepaintRect(nullptr);
      *handled = 1;
      return 0;
    default:
      return 0;
  }
}

int AppEdit::Draw(Lum::LumPainter* painter) {
  if (!IsVisible() || !GetLayer() || !GetLayer()->IsVisible())
    return 0;
  POINT pos{0, 0};
  GetScreenPos(&pos);
  int w = GetWidth();
  int h = GetHeight();
  RECT clip{pos.x, pos.y, pos.x + w - 1, pos.y + h - 1};
  // The previous clip is kept so that PopClip can restore it at the end; an early return between
  // the two would leave the painter clipped to this field.
  RECT saved = painter->GetClipRect();
  painter->PushClip(&clip, nullptr);

  LuSurface* background = m_normalBackground;
  if (IsDisabled())
    background = m_disabledBackground;
  else if (m_editing && m_editingBackground)
    background = m_editingBackground;
  if (background)
    painter->Blit(pos.x, pos.y, w, h, background, 0, 0, m_transparent, m_opacity, 1);
  else
    painter->FillRectAlpha(pos.x, pos.y, w - 1, h - 1, m_fillColour, m_frameColour, m_opacity);

  RECT area;
  GetTextArea(&area);
  std::u16string display;
  GetDisplayText(&display);
  // Scrolls by one character per pass, so a caret far beyond the right edge comes into view over
  // several paints.
  if (Extent(display, m_firstVisible, m_caret) > area.right - area.left)
    ++m_firstVisible;
  // A selection that begins left of the view is drawn from the first visible character. If it ends
  // there too, hi is not above lo and the text is drawn plain.
  int lo = std::max(std::min(m_selStart, m_caret), m_firstVisible);
  int hi = std::max(m_selStart, m_caret);
  if (m_selStart == m_caret || hi <= lo) {
    // The start is limited to the length because substr throws when it is beyond the end.
    std::u16string shown = display.substr(std::min<size_t>(m_firstVisible, display.size()));
    painter->DrawTextGdi(shown.c_str(), area, m_textFormat, m_font, m_textColour, 100, 0xFF000000, 0);
    DrawPendingMark(painter);
  } else {
    // Three runs are laid side by side by measured width. With characters 10 wide, the view
    // starting at 2 and a selection from 4 to 6, the selected run spans offsets 20 to 40 and the
    // rest starts at 40. The first two are cut at the area's right edge.
    int x = area.left;
    std::u16string before = display.substr(m_firstVisible, lo - m_firstVisible);
    int w1 = Extent(display, m_firstVisible, lo);
    RECT r1{x, area.top, std::min(x + w1, area.right), area.bottom};
    painter->DrawTextGdi(before.c_str(), r1, m_textFormat, m_font, m_textColour, 100, 0xFF000000, 0);
    x += w1;
    std::u16string selected = display.substr(lo, hi - lo);
    int w2 = Extent(display, lo, hi);
    RECT r2{x, area.top + 2, std::min(x + w2, area.right), area.bottom - 2};
    painter->DrawTextGdi(selected.c_str(), r2, m_textFormat, m_font, m_highlightTextColour, 100, m_highlightColour,
                         100);
    x += w2;
    std::u16string after = display.substr(std::min<size_t>(hi, display.size()));
    RECT r3{x, area.top, area.right, area.bottom};
    painter->DrawTextGdi(after.c_str(), r3, m_textFormat, m_font, m_textColour, 100, 0xFF000000, 0);
  }
  DrawCaret(painter);
  painter->PopClip(&saved);
  return 1;
}

// The scroll correction comes before the visibility test, so the view follows the caret even while
// it is blinked off or the field is not being edited.
void AppEdit::DrawCaret(Lum::LumPainter* painter) {
  RECT area;
  GetTextArea(&area);
  std::u16string display;
  GetDisplayText(&display);
  int width = area.right - area.left;
  int w = Extent(display, m_firstVisible, m_caret);
  if (w > width) {
    ++m_firstVisible;
    w = Extent(display, m_firstVisible, m_caret);
  }
  if (!m_editing || !m_caretVisible)
    return;
  int x = area.left + w;
  painter->DrawLine(x, area.top + m_caretTopInset, x, area.bottom - m_caretBottomInset, 1, m_textColour);
}

void AppEdit::DrawPendingMark(Lum::LumPainter* painter) {
  if (!m_pending || !m_editing || m_caret <= 0)
    return;
  RECT area;
  GetTextArea(&area);
  std::u16string display;
  GetDisplayText(&display);
  // The mark runs beneath the single character before the caret, from its left edge to the caret
  // position; the test above guarantees that there is one.
  int x1 = area.left + Extent(display, m_firstVisible, m_caret - 1);
  int x2 = area.left + Extent(display, m_firstVisible, m_caret);
  int y = area.bottom - m_pendingInset;
  painter->DrawLine(x1, y, x2, y, 1, m_textColour);
}
