// AppGlyphString: one line of rich text made of character and image glyphs with shared styles.
#include "controls/app_glyph_string.h"

#include <algorithm>

namespace Lum::Gdi::Glyph {

// Keeps a line as a list of glyphs beside a list of counted styles. Text enters through FindStyle,
// which finds or makes the style entry, and MakeChar, which counts one use per glyph; Delete and
// SetCharStyle give uses back through ReleaseStyle, which frees a style with its last glyph.
// Images carry no style. Draw first measures the range to align it, then walks the same range
// again. Assign and Mid rebuild glyphs through the Add methods, so the target string makes its own
// styles.
AppGlyphString::~AppGlyphString() { Clear(); }

POSITION AppGlyphString::FindStyle(COLORREF colour, const AppFontStruct& font) {
  for (POSITION p = m_styles.GetHeadPosition(); p; p = m_styles.GetNext(p)) {
    if (m_styles.GetAt(p).style->IsSame(colour, font))
      return p;
  }
  // A new entry starts at 0 uses; MakeChar adds one for each glyph made with it.
  return m_styles.AddTail(tagGlyphStylePair{0, new AppGlyphCharStyle(font, colour)});
}

POSITION AppGlyphString::FindStyleEntry(AppGlyphCharStyle* style) {
  for (POSITION p = m_styles.GetHeadPosition(); p; p = m_styles.GetNext(p)) {
    if (m_styles.GetAt(p).style == style)
      return p;
  }
  return nullptr;
}

void AppGlyphString::ReleaseStyle(AppGlyphCharStyle* style) {
  POSITION entry = FindStyleEntry(style);
  if (!entry)
    return;
  // pair refers into the list entry, so the style must be deleted before RemoveAt ends that entry.
  tagGlyphStylePair& pair = m_styles.GetAt(entry);
  if (--pair.useCount <= 0) {
    delete pair.style;
    m_styles.RemoveAt(entry);
  }
}

POSITION AppGlyphString::PositionAt(int index) {
  POSITION p = m_glyphs.GetHeadPosition();
  // An index at or past the length ends as null, and a negative one gives the head.
  for (int i = 0; p && i < index; ++i)
    p = m_glyphs.GetNext(p);
  return p;
}

AppGlyphString::tagGlyphPair AppGlyphString::MakeChar(WCHAR ch, POSITION styleEntry) {
  tagGlyphStylePair& pair = m_styles.GetAt(styleEntry);
  ++pair.useCount;
  return tagGlyphPair{kChar, new AppGlyphChar(ch, pair.style)};
}

AppGlyphString::tagGlyphPair AppGlyphString::MakeImage(LuSurface* image, COLORREF transparent, int opacity, int left,
                                                       int right, int top, int bottom) {
  auto* glyph = new AppGlyphImage(image, transparent, opacity);
  glyph->SetHorizontalMargins(left, right);
  glyph->SetVerticalMargins(top, bottom);
  return tagGlyphPair{kImage, glyph};
}

int AppGlyphString::GetLength() { return m_glyphs.GetCount(); }

void AppGlyphString::Measure(int from, int count, int* width, int* height) {
  int w = 0;
  int h = 0;
  // A negative from starts at glyph 0 without shortening count; a range past the end stops at the
  // last glyph.
  POSITION p = PositionAt(std::max(from, 0));
  for (int i = 0; p && i < count; ++i, p = m_glyphs.GetNext(p)) {
    int gw = 0;
    int gh = 0;
    m_glyphs.GetAt(p).glyph->GetSize(&gw, &gh);
    w += gw;
    h = std::max(h, gh);
  }
  *width = w;
  *height = h;
}

int AppGlyphString::Draw(Lum::LumPainter* painter, int from, int count, const RECT* rect, int flags) {
  int w = 0;
  int h = 0;
  Measure(from, count, &w, &h);
  // Starts from left and top, with y as the shared baseline: top 10 and tallest glyph 6 give row
  // 15. The flags below override this just where the line fits, and of two flags for one direction
  // the later test wins, so centre beats right.
  int x = rect->left;
  int y = rect->top + h - 1;
  if ((flags & kRight) && w <= rect->right - rect->left)
    x = rect->right - w - 1;
  if ((flags & kCenter) && w <= rect->right - rect->left)
    x = (rect->left + rect->right - w) / 2;
  if ((flags & kBottom) && h <= rect->bottom - rect->top)
    y = rect->bottom;
  // For rows 10 to 49 and height 6 the baseline is (49 + 10 + 6 + 1) / 2 = 33, so the tallest
  // glyph fills rows 28 to 33.
  if ((flags & kVCenter) && h <= rect->bottom - rect->top)
    y = (rect->bottom + rect->top + h + 1) / 2;
  POSITION p = PositionAt(std::max(from, 0));
  for (int i = 0; p && i < count; ++i, p = m_glyphs.GetNext(p)) {
    AppGlyph* glyph = m_glyphs.GetAt(p).glyph;
    int gw = 0;
    int gh = 0;
    glyph->GetSize(&gw, &gh);
    // The right edge itself is left free: with right at 30, an 8 pixel glyph at 16 is drawn and
    // one at 24 is not. x advances either way, so the glyphs after a skipped one do not move into
    // its place.
    if (x + gw < rect->right)
      glyph->Draw(painter, x, y);
    x += gw;
  }
  return 1;
}

void AppGlyphString::AddImage(LuSurface* image, COLORREF transparent, int opacity, int left, int right, int top,
                              int bottom) {
  m_glyphs.AddTail(MakeImage(image, transparent, opacity, left, right, top, bottom));
}

void AppGlyphString::AddText(std::u16string_view text, COLORREF colour, const AppFontStruct& font) {
  POSITION entry = FindStyle(colour, font);
  for (WCHAR ch : text)
    m_glyphs.AddTail(MakeChar(ch, entry));
}

void AppGlyphString::AddChar(WCHAR ch, COLORREF colour, const AppFontStruct& font) {
  AddText(std::u16string_view(&ch, 1), colour, font);
}

void AppGlyphString::AddImageGlyph(const AppGlyphImage& glyph) {
  int l, r, t, b;
  glyph.GetHorizontalMargins(&l, &r);
  glyph.GetVerticalMargins(&t, &b);
  AddImage(glyph.GetImage(), glyph.GetTransparentColor(), glyph.GetOpacity(), l, r, t, b);
}

void AppGlyphString::AddCharGlyph(const AppGlyphChar& glyph) {
  AddChar(glyph.GetChar(), glyph.GetStyle()->GetColor(), glyph.GetStyle()->GetFontStruct());
}

void AppGlyphString::InsertImageAt(int index, LuSurface* image, COLORREF transparent, int opacity, int left,
                                   int right, int top, int bottom) {
  POSITION at = PositionAt(index);
  if (!at)
    at = m_glyphs.GetTailPosition();
  m_glyphs.InsertAfter(at, MakeImage(image, transparent, opacity, left, right, top, bottom));
}

void AppGlyphString::InsertTextAt(int index, std::u16string_view text, COLORREF colour, const AppFontStruct& font) {
  POSITION entry = FindStyle(colour, font);
  // A null result means index is past the end or the string is empty; the tail then serves, which
  // is null only for an empty string.
  POSITION at = PositionAt(index);
  if (!at)
    at = m_glyphs.GetTailPosition();
  // Moving at to the glyph just inserted keeps the text in order: XY after glyph 0 of ABC gives
  // AXYBC.
  for (WCHAR ch : text)
    at = m_glyphs.InsertAfter(at, MakeChar(ch, entry));
}

void AppGlyphString::InsertCharAt(int index, WCHAR ch, COLORREF colour, const AppFontStruct& font) {
  InsertTextAt(index, std::u16string_view(&ch, 1), colour, font);
}

void AppGlyphString::PrependImage(LuSurface* image, COLORREF transparent, int opacity, int left, int right, int top,
                                  int bottom) {
  m_glyphs.AddHead(MakeImage(image, transparent, opacity, left, right, top, bottom));
}

void AppGlyphString::PrependText(std::u16string_view text, COLORREF colour, const AppFontStruct& font) {
  POSITION entry = FindStyle(colour, font);
  // Runs backwards because each AddHead goes in front of the last: for 12, first 2 and then 1. The
  // test comes before the decrement, so the body never sees a wrapped i and empty text adds
  // nothing.
  for (size_t i = text.size(); i-- > 0;)
    m_glyphs.AddHead(MakeChar(text[i], entry));
}

void AppGlyphString::PrependChar(WCHAR ch, COLORREF colour, const AppFontStruct& font) {
  PrependText(std::u16string_view(&ch, 1), colour, font);
}

void AppGlyphString::Delete(int from, int count) {
  POSITION p = PositionAt(std::max(from, 0));
  for (int i = 0; p && i < count; ++i) {
    POSITION next = m_glyphs.GetNext(p);
    tagGlyphPair pair = m_glyphs.GetAt(p);
    // The style is reached through the glyph, so it is released before the glyph is deleted.
    if (pair.kind == kChar)
      ReleaseStyle(static_cast<AppGlyphChar*>(pair.glyph)->GetStyle());
    delete pair.glyph;
    m_glyphs.RemoveAt(p);
    p = next;
  }
}

// Skips the use counts, since all glyphs go at once; the style loop then deletes each style
// exactly once, however many glyphs shared it.
void AppGlyphString::Clear() {
  for (POSITION p = m_glyphs.GetHeadPosition(); p; p = m_glyphs.GetNext(p))
    delete m_glyphs.GetAt(p).glyph;
  m_glyphs.RemoveAll();
  for (POSITION p = m_styles.GetHeadPosition(); p; p = m_styles.GetNext(p))
    delete m_styles.GetAt(p).style;
  m_styles.RemoveAll();
}

POSITION AppGlyphString::GetHeadPosition() { return m_glyphs.GetHeadPosition(); }
POSITION AppGlyphString::GetNext(POSITION pos) { return m_glyphs.GetNext(pos); }
POSITION AppGlyphString::GetPrev(POSITION pos) { return m_glyphs.GetPrev(pos); }
POSITION AppGlyphString::GetTailPosition() { return m_glyphs.GetTailPosition(); }

int AppGlyphString::GetGlyphKind(POSITION pos) { return m_glyphs.GetAt(pos).kind; }

// The cast is unchecked: pos must hold a character glyph, which GetGlyphKind tells.
WCHAR AppGlyphString::GetCharAt(POSITION pos) {
  return static_cast<AppGlyphChar*>(m_glyphs.GetAt(pos).glyph)->GetChar();
}

LuSurface* AppGlyphString::GetImageAt(POSITION pos) {
  return static_cast<AppGlyphImage*>(m_glyphs.GetAt(pos).glyph)->GetImage();
}

AppGlyph* AppGlyphString::GetGlyphAt(POSITION pos) { return m_glyphs.GetAt(pos).glyph; }

void AppGlyphString::Assign(AppGlyphString& other) {
  // Clear would otherwise empty the source before it is copied.
  if (&other == this)
    return;
  Clear();
  for (POSITION p = other.GetHeadPosition(); p; p = other.GetNext(p)) {
    const tagGlyphPair& pair = other.m_glyphs.GetAt(p);
    if (pair.kind == kImage)
      AddImageGlyph(*static_cast<AppGlyphImage*>(pair.glyph));
    else
      AddCharGlyph(*static_cast<AppGlyphChar*>(pair.glyph));
  }
}

std::unique_ptr<AppGlyphString> AppGlyphString::Mid(int from, int count) {
  auto out = std::make_unique<AppGlyphString>();
  POSITION p = PositionAt(std::max(from, 0));
  for (int i = 0; p && i < count; ++i, p = m_glyphs.GetNext(p)) {
    const tagGlyphPair& pair = m_glyphs.GetAt(p);
    if (pair.kind == kImage)
      out->AddImageGlyph(*static_cast<AppGlyphImage*>(pair.glyph));
    else
      out->AddCharGlyph(*static_cast<AppGlyphChar*>(pair.glyph));
  }
  return out;
}

void AppGlyphString::SetCharStyle(POSITION pos, COLORREF colour, const AppFontStruct& font) {
  tagGlyphPair& pair = m_glyphs.GetAt(pos);
  if (pair.kind != kChar)
    return;
  auto* glyph = static_cast<AppGlyphChar*>(pair.glyph);
  // Take the new style first, so that a style shared only with this glyph is not deleted and remade.
  POSITION entry = FindStyle(colour, font);
  tagGlyphStylePair& target = m_styles.GetAt(entry);
  // Counting the new use before releasing the old one matters when both are the same entry: with
  // one glyph the count goes from 1 to 2 and back to 1, and the style survives.
  ++target.useCount;
  AppGlyphCharStyle* newStyle = target.style;
  ReleaseStyle(glyph->GetStyle());
  glyph->SetStyle(newStyle);
}

}  // namespace Lum::Gdi::Glyph
