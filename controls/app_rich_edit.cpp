// AppRichEdit: a one-line text field whose registered smiley codes show as skin images.
#include "controls/app_rich_edit.h"

#include <algorithm>

#include "controls/edit_caret.h"
#include "framework/lu_surface.h"
#include "framework/lum_app.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "framework/lum_rect.h"
#include "framework/lum_skin.h"

namespace Lum {

using Gdi::Glyph::AppGlyphChar;
using Gdi::Glyph::AppGlyphCharStyle;
using Gdi::Glyph::AppGlyphString;

AppRichEdit::AppRichEdit(int id, int x, int y, int width, int height, LumSkin* skin, DWORD flags,
                         LumElement* parent)
    : LumComponent(id, nullptr, parent), m_skin(skin) {
  // RECT edges are inclusive here: x 10 with width 20 gives left 10 and right 29.
  RECT rect{x, y, x + width - 1, y + height - 1};
  SetRect(&rect);
  LumRect zone(rect);
  SetZone(&zone);
  Reset(flags);
}

AppRichEdit::~AppRichEdit() {
  m_smileys.clear();
  // The blink timer is registered with this object's address, so it has to be cancelled before the
  // object goes away.
  StopBlink();
}

// Returns the field to its defaults and also drops text, images and both smiley tables, so fonts,
// skin images and codes have to be set again after a call.
void AppRichEdit::Reset(DWORD flags) {
  SetFlags(flags);
  SetFocusable(true);
  m_glyphs.Clear();
  m_font = AppFontStruct(u"Arial", 12, 0, 400, false, false);
  m_selectedTextColour = 0xFFFFFF;
  m_textColour = 0;
  m_caretColour = 0xFFFFFFFF;
  m_normalImage = m_disabledImage = nullptr;
  m_keyColour = 0xFFFFFFFF;
  m_backgroundOpacity = 100;
  m_selectionColour = 0xFFFFFFFF;
  m_maxLength = 256;
  m_firstVisible = 0;
  m_focused = m_dragging = m_caretVisible = m_pending = false;
  m_anchor = m_caret = 0;
  m_leftMargin = m_rightMargin = 1;
  m_topMargin = m_bottomMargin = 2;
  m_caretTopInset = m_caretBottomInset = 2;
  m_pendingOffset = 2;
  m_smileys.clear();
  m_reverse.clear();
}

// Translates the field's own bits into the glyph string's drawing flags: 1 centres, 2 aligns
// right, 4 centres vertically. For example, 5 gives kCenter and kVCenter together.
void AppRichEdit::SetFlags(DWORD flags) {
  m_flags = flags;
  m_drawFlags = 0;
  if (flags & 2)
    m_drawFlags |= AppGlyphString::kRight;
  if (flags & 1)
    m_drawFlags |= AppGlyphString::kCenter;
  if (flags & 4)
    m_drawFlags |= AppGlyphString::kVCenter;
}

void AppRichEdit::SetFont(const WCHAR* face, int height, int width, int weight, bool italic, bool underline) {
  m_font = AppFontStruct(face, height, width, weight, italic, underline);
}

// A skin entry's image and key colour (none without a skin).
static LuSurface* SkinImage(LumSkin* skin, const char* entry, COLORREF* keyColour) {
  COLORREF key = 0xFFFFFFFF;
  if (skin)
    skin->GetTransparentColor(entry, &key);
  *keyColour = key;
  return skin ? skin->GetImage(entry) : nullptr;
}

void AppRichEdit::SetNormalImage(LumSkin* skin, const char* entry) {
  m_normalImage = SkinImage(skin, entry, &m_keyColour);
}

void AppRichEdit::SetDisabledImage(LumSkin* skin, const char* entry) {
  m_disabledImage = SkinImage(skin, entry, &m_keyColour);
}

void AppRichEdit::SetHorizontalMargins(int left, int right) {
  m_leftMargin = left;
  m_rightMargin = right;
}

void AppRichEdit::SetVerticalMargins(int top, int bottom) {
  m_topMargin = top;
  m_bottomMargin = bottom;
}

// The limit counts glyphs, so a smiley counts as one however long its code is. A negative count is
// stored without trimming the text.
void AppRichEdit::SetMaxLength(int count) {
  m_maxLength = count;
  int length = m_glyphs.GetLength();
  if (count >= 0 && length > count) {
    m_glyphs.Delete(count, length - count);
    // Indices past the cut would point at deleted glyphs. With 10 glyphs, a count of 4 and the
    // caret at 9, six glyphs go and the caret moves to 4.
    m_caret = std::min(m_caret, count);
    m_anchor = std::min(m_anchor, count);
    m_firstVisible = std::min(m_firstVisible, count);
  }
}

// Registers a code in m_smileys for parsing and its image in m_reverse for GetText. A code already
// present is refused and keeps its first image. When two codes share one image, GetText gives back
// the code added last.
bool AppRichEdit::AddSmile(const WCHAR* code, const char* imageName) {
  std::u16string key = code ? code : u"";
  if (m_smileys.count(key))
    return false;
  m_smileys[key] = imageName ? imageName : "";
  if (LuSurface* image = m_skin ? m_skin->GetImage(imageName) : nullptr)
    m_reverse[image] = key;
  return true;
}

// Appends to target without clearing it, so a caller replacing text clears first. Each part
// carries plain text followed by at most one smiley code.
void AppRichEdit::ParseText(std::u16string_view text, AppGlyphString* target, COLORREF colour,
                            const AppFontStruct& font, const SmileyTable& table, LumSkin* skin) {
  for (const SmileyPart& part : SplitSmileys(text, table)) {
    if (!part.text.empty())
      target->AddText(part.text, colour, font);
    // table.end() marks a part with no code after its text.
    if (part.code == table.end())
      continue;
    const char* name = part.code->second.c_str();
    LuSurface* image = skin ? skin->GetImage(name) : nullptr;
    // Without a skin image the code stays readable as ordinary characters, so nothing typed is
    // lost.
    if (!image) {
      target->AddText(part.code->first, colour, font);
      continue;
    }
    COLORREF key = 0xFFFFFFFF;
    int opacity = 100;
    skin->GetTransparentColor(name, &key);
    skin->GetOpacity(name, &opacity);
    target->AddImage(image, key, opacity, 0, 0, 0, 0);
  }
}

void AppRichEdit::GetTextArea(RECT* area) const {
  GetEditTextArea(this, m_leftMargin, m_topMargin, m_rightMargin, m_bottomMargin, area);
}

// Pixel width of the glyphs from index from up to, but not including, to. Scrolling, hit testing
// and the caret all rely on it.
int AppRichEdit::Width(int from, int to) {
  int w = 0;
  int h = 0;
  m_glyphs.Measure(from, to - from, &w, &h);
  return w;
}

// Replaces the text, puts the caret at the end and resets the scroll position, so a caller that
// wants to keep caret or view must save them first. It sends no notification.
void AppRichEdit::SetText(const WCHAR* text) {
  m_glyphs.Clear();
  ParseText(text ? text : u"", &m_glyphs, m_textColour, m_font, m_smileys, m_skin);
  int length = m_glyphs.GetLength();
  m_firstVisible = 0;
  m_caret = m_anchor = length;
  if (length == 0)
    return;
  RECT area;
  GetTextArea(&area);
  // Drops glyphs from the left until the caret fits. Ten glyphs of 10 pixels in a 60 pixel area
  // end with m_firstVisible at 4. The first test stops the loop when even one glyph is too wide.
  while (m_firstVisible < m_caret && Width(m_firstVisible, m_caret) > area.right - area.left)
    ++m_firstVisible;
}

// Rebuilds the plain text, turning each image back into its code; an image with no entry in
// m_reverse adds nothing.
void AppRichEdit::GetText(std::u16string* out) {
  out->clear();
  for (POSITION p = m_glyphs.GetHeadPosition(); p; p = m_glyphs.GetNext(p)) {
    if (m_glyphs.GetGlyphKind(p) == AppGlyphString::kChar) {
      out->push_back(m_glyphs.GetCharAt(p));
      continue;
    }
    auto it = m_reverse.find(m_glyphs.GetImageAt(p));
    if (it != m_reverse.end())
      out->append(it->second);
  }
}

void AppRichEdit::StartBlink() { Lum::SetElementTimer(this, kCaretTimer, kBlinkMs); }
void AppRichEdit::StopBlink() { Lum::KillElementTimer(this, kCaretTimer); }

void AppRichEdit::ScrollBack5() { m_firstVisible = std::max(m_firstVisible - 5, 0); }

// Finds the first glyph boundary at or right of the point, starting from the first visible glyph.
// With 10 pixel glyphs, text starting at 100 and x at 114, boundaries 100 and 110 lie left of it,
// so the result is two past m_firstVisible.
int AppRichEdit::IndexAt(LPARAM lparam) {
  unsigned x = LOWORD(lparam);
  int base = GetRect()->left + m_leftMargin;
  int rest = m_glyphs.GetLength() - m_firstVisible;
  int n = 0;
  while (n < rest && base + Width(m_firstVisible, m_firstVisible + n) < static_cast<int>(x))
    ++n;
  return m_firstVisible + std::max(n, 0);
}

// The anchor may lie on either side of the caret, so the range is ordered first. Both ends
// collapse to its start, which leaves an empty selection.
void AppRichEdit::DeleteSelection() {
  int lo = std::min(m_anchor, m_caret);
  int hi = std::max(m_anchor, m_caret);
  if (hi > lo)
    m_glyphs.Delete(lo, hi - lo);
  m_anchor = m_caret = lo;
}

// Handles one UTF-16 unit: 8 deletes backwards, 127 deletes forwards, 30 and 31 move right and
// left, and other units below 32 are ignored. Moves send no notification; both deletions do, even
// when there was nothing to delete.
void AppRichEdit::OnCharacter(WCHAR ch) {
  int length = m_glyphs.GetLength();
  bool selection = m_anchor != m_caret;
  RECT area;
  GetTextArea(&area);
  switch (ch) {
    case 8:
    case 127:
      m_pending = false;
      if (ch == 8) {
        // Scrolls before deleting so that some text stays visible left of the caret: with
        // m_firstVisible at 6 and the anchor at 7, the view moves back to 1.
        if (m_anchor <= m_firstVisible + 1)
          ScrollBack5();
        if (!selection && m_caret > 0) {
          m_glyphs.Delete(m_caret - 1, 1);
          m_anchor = --m_caret;
        } else if (selection) {
          DeleteSelection();
          StartBlink();
        }
      } else if (!selection && m_caret < length) {
        m_glyphs.Delete(m_caret, 1);
      } else if (selection) {
        DeleteSelection();
      }
      if (m_anchor == 0 && m_caret == 0)
        m_firstVisible = 0;
      Notify(LUMN_CHANGED, nullptr);
      return;
    case 30:
      // Moving drops any selection; at the end of the text that is all that happens.
      m_anchor = m_caret;
      if (m_caret < length)
        m_anchor = ++m_caret;
      // Jumping five glyphs keeps the view from shifting on every further step to the right.
      if (Width(m_firstVisible, m_caret) > area.right - area.left)
        m_firstVisible += 5;
      return;
    case 31:
      m_anchor = m_caret;
      if (m_caret > 0) {
        if (m_caret <= m_firstVisible + 1)
          ScrollBack5();
        m_anchor = --m_caret;
      }
      return;
    default:
      break;
  }
  if (ch < 32 || length > m_maxLength)
    return;
  // A typed character replaces the selection. The length is read again afterwards because the
  // insertion choice below depends on it.
  DeleteSelection();
  if (m_anchor == 0)
    m_firstVisible = 0;
  length = m_glyphs.GetLength();
  // InsertCharAt takes the index of the glyph to insert after, so it cannot reach the front of the
  // text; that case needs PrependChar. Empty text takes the append branch.
  if (m_anchor >= length)
    m_glyphs.AddChar(ch, m_textColour, m_font);
  else if (m_anchor > 0)
    m_glyphs.InsertCharAt(m_anchor - 1, ch, m_textColour, m_font);
  else
    m_glyphs.PrependChar(ch, m_textColour, m_font);
  int typedEnd = m_anchor + 1;

  // Parse again so that a code completed by this unit becomes its image. The caret stays right
  // after the typed unit, moved back by the glyphs that the re-parse merged.
  int before = m_glyphs.GetLength();
  // SetText below resets the view as well as the caret, so the scroll position is kept here and
  // restored afterwards.
  int firstVisible = m_firstVisible;
  std::u16string plain;
  GetText(&plain);
  SetText(plain.c_str());
  int after = m_glyphs.GetLength();
  // With ":-)" registered and "ab:-" in the field, typing ")" gives 5 glyphs before and 3 after,
  // so the caret goes from 5 to 3, right after the image.
  m_caret = m_anchor = std::clamp(typedEnd + (after - before), 0, after);
  // Merging can leave fewer glyphs than the old scroll position, so the view may not start beyond
  // the caret.
  m_firstVisible = std::min(firstVisible, m_caret);
  while (m_firstVisible < m_caret && Width(m_firstVisible, m_caret) > area.right - area.left)
    ++m_firstVisible;

  StartBlink();
  Notify(LUMN_CHANGED, nullptr);
}

int AppRichEdit::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  (void)app;
  // A message that something else has already handled is left alone. When disabled, the field
  // ignores characters, key presses, mouse and timer messages, but still follows focus changes.
  if (*handled)
    return 0;
  bool disabled = IsDisabled();
  switch (msg) {
    case WM_LUM_KEYBOARDCHAR:
      if (disabled)
        return 0;
      OnCharacter(static_cast<WCHAR>(wparam & 0xFFFF));
      *handled = 1;
      Lum::RepaintRect(nullptr);
      return 0;
    case WM_KEYDOWN:
      if (disabled)
        return 0;
      if (wparam == VK_RIGHT) {
        OnCharacter(30);
        *handled = 1;
      } else if (wparam == VK_LEFT) {
        m_anchor = m_caret;
        if (m_caret > 0) {
          m_anchor = --m_caret;
          // Tested after the move: a caret stepping from 7 to 6 with m_firstVisible at 6 brings
          // the view back to 1.
          if (m_caret == m_firstVisible)
            ScrollBack5();
        }
        *handled = 1;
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
      if (disabled)
        return 0;
      m_dragging = true;
      // Capture keeps move and release messages coming here while the pointer is outside the
      // field, so a drag can end properly.
      if (GetParent())
        GetParent()->SetCapture(this);
      StopBlink();
      m_caretVisible = true;
      m_anchor = IndexAt(lparam);
      if (Lum::LumPainter* painter = Lum::GetAppPainter())
        DrawCaret(painter);
      *handled = 1;
      return 0;
    case WM_MOUSEMOVE:
      if (disabled)
        return 0;
      *handled = 1;
      if (m_dragging && (wparam & MK_LBUTTON)) {
        m_caret = IndexAt(lparam);
        // A selection anchored at the left edge pulls earlier glyphs into view, so the drag can
        // extend over them.
        if (m_anchor == m_firstVisible)
          ScrollBack5();
        m_caretVisible = false;
        Lum::RepaintRect(nullptr);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (disabled)
        return 0;
      *handled = 1;
      // A release whose press did not start in this field is no click and sends no notification.
      if (!m_dragging)
        return 0;
      m_dragging = false;
      if (GetParent())
        GetParent()->ReleaseCapture();
      m_caret = IndexAt(lparam);
      // After a drag to the left the ends are swapped, so the anchor is the start of the
      // selection. The scroll test below and the collapse on losing focus use that start.
      if (m_caret < m_anchor)
        std::swap(m_caret, m_anchor);
      if (m_anchor == m_firstVisible)
        ScrollBack5();
      Lum::RepaintRect(nullptr);
      // The caret blinks again only for an empty selection; the press stopped the timer.
      if (m_anchor == m_caret)
        StartBlink();
      Notify(LUMN_CLICKED, nullptr);
      return 0;
    case WM_LUM_SETFOCUS:
      StartBlink();
      m_focused = true;
      Lum::RepaintRect(nullptr);
      *handled = 1;
      return 0;
    case WM_LUM_KILLFOCUS:
      // Leaving the field drops the selection and keeps its anchor as the caret position.
      m_caret = m_anchor;
      m_focused = false;
      StopBlink();
      Lum::RepaintRect(nullptr);
      *handled = 1;
      return 0;
    case WM_LUM_TIMER:
      if (disabled)
        return 0;
      OnEditCaretTimer(this, kCaretTimer, wparam, m_focused, &m_caretVisible, handled);
      return 0;
    case WM_LUM_PENDINGCHAR:
      if (disabled)
        return 0;
      // Zero turns on the line under the glyph before the caret and other values turn it off;
      // DrawPendingMark draws it.
      m_pending = wparam == 0;
      Lum::RepaintRect(nullptr);
      *handled = 1;
      return 0;
    default:
      return 0;
  }
}

// A disabled field without a disabled image gets the plain fill; it does not fall back to the
// normal image.
void AppRichEdit::DrawBackground(Lum::LumPainter* painter, int x, int y, int width, int height) {
  LuSurface* image = IsDisabled() ? m_disabledImage : m_normalImage;
  if (image)
    painter->Blit(x, y, width, height, image, 0, 0, 0xFFFFFFFF, m_backgroundOpacity, 1);
  else
    painter->FillRectAlpha(x, y, width - 1, height - 1, 0xFFFFFFFF, 0xFFFFFFFF, m_backgroundOpacity);
}

// Paints background, text and caret in that order inside a clip to the field. A selection splits
// the text into three runs: before, selected and after. Drawing can also advance m_firstVisible,
// so it is not free of state changes.
int AppRichEdit::Draw(Lum::LumPainter* painter) {
  if (!painter || !IsVisible() || !GetLayer() || !GetLayer()->IsVisible())
    return 0;
  POINT pos{0, 0};
  GetScreenPos(&pos);
  int w = GetWidth();
  int h = GetHeight();
  RECT clip{pos.x, pos.y, pos.x + w - 1, pos.y + h - 1};
  RECT saved = painter->GetClipRect();
  painter->PushClip(&clip, nullptr);
  DrawBackground(painter, pos.x, pos.y, w, h);

  RECT area;
  GetTextArea(&area);
  int length = m_glyphs.GetLength();
  // Moves the view by at most one glyph per call when the caret lies beyond the right edge.
  if (Width(m_firstVisible, m_caret) > area.right - area.left)
    ++m_firstVisible;
  if (m_anchor == m_caret) {
    m_glyphs.Draw(painter, m_firstVisible, length - m_firstVisible, &area, m_drawFlags);
    DrawPendingMark(painter);
    DrawCaret(painter);
  } else {
    // A selection may begin left of the view, so its drawn part starts at the first visible glyph:
    // ends 2 and 9 with m_firstVisible at 5 draw glyphs 5 to 8.
    int s = std::max(std::min(m_anchor, m_caret), m_firstVisible);
    int e = std::max(m_anchor, m_caret);
    int w1 = Width(m_firstVisible, s);
    int w2 = 0;
    int h2 = 0;
    m_glyphs.Measure(s, e - s, &w2, &h2);
    m_glyphs.Draw(painter, m_firstVisible, s - m_firstVisible, &area, m_drawFlags);
    int boxLeft = area.left + w1;
    // The box stops at the right edge of the text area, and is inset by two pixels at the top and
    // bottom. It goes down before the glyphs so that they stay on top.
    painter->FillRectAlpha(boxLeft, area.top + 2, std::min(boxLeft + w2, static_cast<int>(area.right)) - boxLeft + 1,
                           area.bottom - area.top - 4, m_selectionColour, m_selectionColour, 100);
    int x = boxLeft;
    int baseline = area.top + h2 - 1;
    POSITION p = m_glyphs.GetHeadPosition();
    for (int i = 0; p && i < s; ++i)
      p = m_glyphs.GetNext(p);
    for (int i = s; p && i < e; ++i, p = m_glyphs.GetNext(p)) {
      Gdi::Glyph::AppGlyph* glyph = m_glyphs.GetGlyphAt(p);
      int gw = 0;
      int gh = 0;
      glyph->GetSize(&gw, &gh);
      if (m_glyphs.GetGlyphKind(p) == AppGlyphString::kChar) {
        auto* ch = static_cast<AppGlyphChar*>(glyph);
        AppGlyphCharStyle* shared = ch->GetStyle();
        // Recolouring a copy leaves the glyph's own style unchanged. That style is put back right
        // after drawing, since the copy ends with this block.
        AppGlyphCharStyle selected(*shared);
        selected.SetColor(m_selectedTextColour);
        ch->SetStyle(&selected);
        ch->Draw(painter, x, baseline);
        ch->SetStyle(shared);
      } else {
        glyph->Draw(painter, x, baseline);
        // An image has no text colour to change, so a partly transparent tint over it shows that
        // it is selected.
        painter->FillRectAlpha(x, baseline - gh, gw, gh, m_selectionColour, m_selectionColour, 60);
      }
      x += gw;
    }
    // The remaining text starts where the selected run ends, keeping all three runs on one line.
    RECT rest{boxLeft + w2, area.top, area.right, area.bottom};
    m_glyphs.Draw(painter, e, length - e, &rest, m_drawFlags);
    DrawCaret(painter);
  }
  painter->PopClip(&saved);
  return 1;
}

// Scrolls before checking focus and blink phase, so the view follows the caret even while the
// caret itself is hidden.
void AppRichEdit::DrawCaret(Lum::LumPainter* painter) {
  RECT area;
  GetTextArea(&area);
  int w = Width(m_firstVisible, m_caret);
  if (w > area.right - area.left) {
    ++m_firstVisible;
    w = Width(m_firstVisible, m_caret);
  }
  if (!m_focused || !m_caretVisible)
    return;
  int x = area.left + w;
  painter->DrawLine(x, area.top + m_caretTopInset, x, area.bottom - m_caretBottomInset, 1, CaretColour());
}

// Underlines the glyph just before the caret, so there is nothing to mark at index 0. With 10
// pixel glyphs, the view at 0 and the caret at 3, the line runs from 20 to 30 within the text
// area.
void AppRichEdit::DrawPendingMark(Lum::LumPainter* painter) {
  if (!m_pending || m_caret <= 0)
    return;
  RECT area;
  GetTextArea(&area);
  int width = area.right - area.left;
  int w1 = Width(m_firstVisible, m_caret - 1);
  if (w1 > width) {
    ++m_firstVisible;
    w1 = Width(m_firstVisible, m_caret - 1);
  }
  int w2 = Width(m_firstVisible, m_caret);
  if (w2 > width) {
    ++m_firstVisible;
    w2 = Width(m_firstVisible, m_caret);
  }
  if (!m_focused)
    return;
  int y = area.bottom - m_pendingOffset;
  painter->DrawLine(area.left + w1, y, area.left + w2, y, 1, CaretColour());
}

}  // namespace Lum
