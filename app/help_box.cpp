// HelpBox: the help viewer's layout, scrolling and drawing.
#include "app/help_box.h"

#include "framework/lu_surface.h"
#include "framework/lum_font_buffer.h"
#include "framework/lum_painter.h"
#include "framework/lum_skin.h"
#include "platform/wide_string.h"

#include <algorithm>

namespace HelpBox {

// Pixels between a side picture and the text beside it.
static constexpr int kImageGap = 3;

// x counts from the text area's left edge, while y is already an absolute row, because LayoutPage
// starts at the area's top; so only the scroll offset is added to it. A bitmap font wins over a
// system font, and the range's colour is used with the system font alone.
void TextRange::Draw(Lum::LumPainter* painter, int offset, int textLeft) const {
  const RECT rect{textLeft + x, offset + y, textLeft + x + width, offset + y + height};
  if (bitmapFont != nullptr)
    painter->DrawText(text.c_str(), rect, 0, bitmapFont, 100, 0xFFFFFF);
  else if (systemFont != nullptr)
    painter->DrawTextGdi(text.c_str(), rect, 0, systemFont, static_cast<COLORREF>(colour), 100, 0xFF000000u, 0);
}

// Cuts the picture to the band by itself, since HelpBox::Draw calls it outside the body's clip.
// Both band edges are inclusive: a picture 40 rows high at row 90, in a band from 100 to 200,
// gives first 100 and last 129, so 30 rows are copied from source row 10 on.
void ImageRange::Draw(Lum::LumPainter* painter, int offset, int textLeft, int bandTop, int bandBottom) const {
  if (skin == nullptr) return;
  std::string name(text.size(), '\0');
  if (wcstombs(name.data(), text.c_str(), name.size() + 1) == static_cast<size_t>(-1)) return;
  LuSurface* image = skin->GetImage(name.c_str());
  if (image == nullptr) return;
  const int imageTop = offset + y;
  const int first = std::max(imageTop, bandTop);
  const int last = std::min(imageTop + height - 1, bandBottom);
  if (last < first) return;
  COLORREF key = 0xFFFFFFFFu;
  if (!skin->GetTransparentColor(name.c_str(), &key)) key = 0xFFFFFFFFu;
  painter->Blit(textLeft + x, first, width, last - first + 1, image, 0, first - imageTop, key, 100, 1);
}

// Only text gives a line its height; a picture taller than the text before it is noted in
// imageIndex instead. A picture of 40 followed by text of 12 gives height 12 and imageIndex 0. A
// line of pictures alone keeps height 0, which LayoutParagraph reads as "no text yet".
void Line::ComputeHeight() {
  height = 0;
  imageIndex = -1;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const Range& range = *ranges[i];
    if (range.GetType() == 1)
      height = std::max(height, range.height);
    else if (range.height > height)
      imageIndex = static_cast<int>(i);
  }
}

void Line::SetTop(int y) {
  top = y;
  for (auto& range : ranges) range->y = imageIndex < 0 ? y + height - range->height : y;
}

// The free space is measured from the right end of the last range: at width 200, a last range at
// 100 and 40 wide leaves 60, so "Center" shifts by 30. Pictures keep the place LayoutImage gave
// them, and other alignment names shift nothing.
void Line::Align(const std::u16string& alignment, int width) {
  if (ranges.empty()) return;
  const Range& last = *ranges.back();
  const int space = width - (last.x + last.width);
  int shift = 0;
  if (alignment == u"Center")
    shift = space / 2;
  else if (alignment == u"Right")
    shift = space;
  for (auto& range : ranges)
    if (range->GetType() == 1) range->x += shift;
}

bool Line::HasText() const {
  for (const auto& range : ranges)
    if (range->GetType() == 1 && range->text.find_first_not_of(u" \t\r\n") != std::u16string::npos) return true;
  return false;
}

HelpBox::HelpBox(int id, int left, int top, int right, int bottom, int textLeft, int textTop, int textRight,
                 int textBottom, LumLayer* layer, LumElement* parent)
    : LumComponentGroup(id, layer, parent) {
  // The caller's right and bottom lie one past the box, but the stored rectangles include their
  // last pixel: a right of 320 is kept as 319.
  const RECT box{left, top, right - 1, bottom - 1};
  LumElement::SetRect(&box);
  m_textRect = RECT{textLeft, textTop, textRight - 1, textBottom - 1};
}

// ClearLines deletes the system fonts made for the page; the fonts handed to AddFont are only
// forgotten.
HelpBox::~HelpBox() {
  ClearLines();
  m_pages.clear();
  m_fonts.clear();
}

// Call this before a page is laid out: LayoutImage skips pictures while there is no skin, and each
// picture range keeps the skin of its layout.
void HelpBox::SetSkin(LumSkin* skin, const char* background) {
  if (skin == nullptr) return;
  m_skin = skin;
  m_background = background != nullptr ? skin->GetImage(background) : nullptr;
}

// The key must have the form that FontFor builds. A single added font switches all text laid out
// afterwards to bitmap fonts.
void HelpBox::AddFont(LumFontBuffer* font, const WCHAR* key) {
  if (font == nullptr || key == nullptr) return;
  m_fonts.emplace(std::u16string(key), font);
  m_skinFonts = true;
}

// Fonts and skin must be set by now, because the first page is laid out at once. Null or empty
// text leaves the present document in place.
void HelpBox::LoadXml(const WCHAR* text, int length) {
  if (text == nullptr || length <= 0) return;
  ClearLines();
  m_pages = ReadDocument(text, static_cast<size_t>(length));
  m_page = 0;
  m_firstVisible = 0;
  m_offset = 0;
  if (!m_pages.empty()) LayoutPage(*m_pages[0], m_textRect.right - m_textRect.left);
}

// A page number out of range changes nothing, not even the scroll position, and the current page
// is returned.
int HelpBox::ShowPage(int page, Lum::LumPainter* painter, bool redraw) {
  if (page < 0 || page >= GetPageCount()) return m_page;
  ClearLines();
  m_firstVisible = 0;
  m_offset = 0;
  m_page = page;
  LayoutPage(*m_pages[static_cast<size_t>(page)], m_textRect.right - m_textRect.left);
  if (redraw && painter != nullptr) Draw(painter);
  return m_page;
}

int HelpBox::GetLastVisibleLine() const {
  if (m_bodyLines.empty()) return -1;
  int y = m_textRect.top + m_headerHeight;
  int line = m_firstVisible;
  const int last = static_cast<int>(m_bodyLines.size()) - 1;
  while (line < last && y + m_bodyLines[static_cast<size_t>(line)]->height <= m_textRect.bottom) {
    y += m_bodyLines[static_cast<size_t>(line)]->height;
    ++line;
  }
  return line;
}

bool HelpBox::CanScrollDown() const {
  return !m_bodyLines.empty() && GetLastVisibleLine() < static_cast<int>(m_bodyLines.size()) - 1;
}

int HelpBox::ScrollDown(Lum::LumPainter* painter, bool redraw) {
  if (!CanScrollDown()) return 0;
  m_offset -= m_bodyLines[static_cast<size_t>(m_firstVisible)]->height;
  ++m_firstVisible;
  if (redraw && painter != nullptr) Draw(painter);
  return 1;
}

int HelpBox::ScrollUp(Lum::LumPainter* painter, bool redraw) {
  if (!CanScrollUp()) return 0;
  // The index steps back first, so the height added is that of the line coming back, exactly
  // undoing ScrollDown.
  --m_firstVisible;
  m_offset += m_bodyLines[static_cast<size_t>(m_firstVisible)]->height;
  if (redraw && painter != nullptr) Draw(painter);
  return 1;
}

int HelpBox::Draw(Lum::LumPainter* painter) {
  if (painter == nullptr) return 0;
  // This outer bracket holds the whole drawing together and must be closed by the PopClip at the
  // end, on every path out.
  painter->PushClip(nullptr, nullptr);
  if (m_background != nullptr)
    painter->Blit(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, m_background, 0, 0,
                  0xFFFFFFFFu, 100, 1);
  // Offset 0 keeps the header text in place while the body scrolls beneath it.
  for (const auto& line : m_headerLines)
    for (const auto& range : line->ranges)
      if (range->GetType() == 1) static_cast<const TextRange&>(*range).Draw(painter, 0, m_textRect.left);

  const int bandTop = m_textRect.top + m_headerHeight;
  const int bandBottom = m_textRect.bottom;
  // Body lines are cut at the text area's bottom, so a line that does not fit whole never
  // runs over the controls below the box.
  {
    RECT band{m_rect.left, bandTop, m_rect.right, bandBottom};
    LumClipScope clip(painter, &band);
    const int last = GetLastVisibleLine();
    // Without body lines GetLastVisibleLine gives -1, so nothing is indexed.
    for (int i = m_firstVisible; i >= 0 && i <= last; ++i)
      for (const auto& range : m_bodyLines[static_cast<size_t>(i)]->ranges)
        if (range->GetType() == 1) static_cast<const TextRange&>(*range).Draw(painter, m_offset, m_textRect.left);
  }
  // Pictures are walked apart from the lines because one can be taller than its line. If a 60-row
  // picture's 12-row line has scrolled out, 48 of its rows still belong in the band.
  for (const ImageRange* image : m_images) {
    const int top = m_offset + image->y;
    if (top > bandBottom || top < bandTop - image->height) continue;
    image->Draw(painter, m_offset, m_textRect.left, bandTop, bandBottom);
  }
  painter->PopClip(nullptr);
  return 1;
}

// m_images points into ranges owned by the lines, so the three lists must be emptied together. The
// lines also hold the font handles and go before these are deleted. The scroll position is left to
// the caller to reset.
void HelpBox::ClearLines() {
  m_bodyLines.clear();
  m_headerLines.clear();
  m_images.clear();
  m_headerHeight = 0;
  for (HFONT font : m_systemFonts) DeleteObject(font);
  m_systemFonts.clear();
}

void HelpBox::LayoutPage(const Page& page, int width) {
  ClearLines();
  int y = m_textRect.top;
  for (const auto& paragraph : page.paragraphs) y = LayoutParagraph(*paragraph, width, y);
}

// Works in two passes: the elements first become ranges with x positions, then the ranges are
// gathered into lines. The last element's alignment holds for the whole paragraph, and a paragraph
// without elements takes no height.
int HelpBox::LayoutParagraph(const Paragraph& paragraph, int width, int y) {
  if (paragraph.elements.empty()) return y;
  const std::u16string alignment = paragraph.elements.back()->align;
  int indent = 0;
  int currentWidth = width;
  std::vector<std::unique_ptr<Range>> ranges;
  for (const auto& element : paragraph.elements) {
    if (element->GetType() == 1)
      LayoutText(static_cast<const TextTag&>(*element), currentWidth, indent, &ranges);
    else
      LayoutImage(static_cast<const ImageTag&>(*element), &currentWidth, &indent, &ranges);
  }

  // A range that starts at the indent begins a new line, once the line so far holds text.
  auto line = std::make_unique<Line>();
  for (auto& range : ranges) {
    if (range->x == indent) {
      line->ComputeHeight();
      // A picture alone does not end the line, so the text beside it joins the same line. After a
      // "Right" picture the text returns to the indent, finds height 0 here and shares the
      // picture's top row.
      if (line->height != 0) {
        y = PlaceLine(std::move(line), alignment, currentWidth, y, paragraph.header);
        line = std::make_unique<Line>();
      }
    }
    line->ranges.push_back(std::move(range));
  }
  line->ComputeHeight();
  // Ranges left without any text height are not placed, and they are freed together with the line.
  if (line->height != 0) y = PlaceLine(std::move(line), alignment, width, y, paragraph.header);
  return y;
}

// The caller must have run ComputeHeight. The result is the row where the next line starts.
int HelpBox::PlaceLine(std::unique_ptr<Line> line, const std::u16string& alignment, int width, int y, bool header) {
  line->SetTop(y);
  line->Align(alignment, width);
  y += line->height;
  // Must run before the line is moved into its list; the pointers stay valid afterwards because
  // moving the line does not move its ranges.
  for (auto& range : line->ranges)
    if (range->GetType() == 2) m_images.push_back(static_cast<ImageRange*>(range.get()));
  // Draw starts the body at the area's top plus m_headerHeight, which agrees with the rows given
  // here when header paragraphs come first on the page.
  if (header) {
    m_headerHeight += line->height;
    m_headerLines.push_back(std::move(line));
  } else {
    m_bodyLines.push_back(std::move(line));
  }
  return y;
}

HelpBox::TextFont HelpBox::FontFor(const TextTag& tag) {
  TextFont font;
  if (m_skinFonts) {
    // A face "Sans" of size 12, bold and italic, gives "Sans_12_B_I"; the suffixes keep this
    // order.
    std::u16string key = tag.faceName + u"_";
    for (char c : std::to_string(tag.size)) key.push_back(static_cast<char16_t>(c));
    if (tag.bold) key += u"_B";
    if (tag.italic) key += u"_I";
    if (tag.underline) key += u"_U";
    auto it = m_fonts.find(key);
    // An unknown key falls back to the first font in the map, so text is still shown in some face.
    if (it == m_fonts.end()) it = m_fonts.begin();
    if (it != m_fonts.end()) font.bitmap = it->second;
    return font;
  }
  LOGFONTW lf{};
  lf.lfHeight = tag.size;
  lf.lfWeight = tag.bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = tag.italic;
  lf.lfUnderline = tag.underline;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  // The name is cut to leave room for the terminator, which the zeroed structure already supplies.
  const size_t n = std::min<size_t>(tag.faceName.size(), LF_FACESIZE - 1);
  std::copy_n(tag.faceName.begin(), n, lf.lfFaceName);
  font.system = CreateFontIndirectW(&lf);
  // The text ranges only borrow the handle; this list is what lets ClearLines delete it.
  if (font.system != nullptr) m_systemFonts.push_back(font.system);
  return font;
}

// Leaves 0 by 0 for an empty run or a missing font. With a bitmap font the height is that of the
// first character's glyph, and one pixel is added to the width of each measured run.
void HelpBox::Measure(const TextFont& font, const WCHAR* text, int count, int* width, int* height) const {
  *width = 0;
  *height = 0;
  if (count <= 0) return;
  if (font.bitmap != nullptr) {
    const std::u16string piece(text, static_cast<size_t>(count));
    font.bitmap->GetTextWidth(piece.c_str(), width);
    *width += 1;
    RECT glyph{};
    font.bitmap->GetGlyphRect(text[0], &glyph);
    *height = glyph.bottom - glyph.top;
  } else if (font.system != nullptr) {
    LumPainter::GetTextExtent(font.system, text, count, width, height);
  }
}

void HelpBox::LayoutText(const TextTag& tag, int width, int indent, std::vector<std::unique_ptr<Range>>* ranges) {
  const TextFont font = FontFor(tag);
  if (font.bitmap == nullptr && font.system == nullptr) return;
  const std::u16string& content = tag.content;
  const int length = static_cast<int>(content.size());
  // Text goes on right after the previous element, so several tags can share a line.
  int x = ranges->empty() ? indent : ranges->back()->x + ranges->back()->width;
  // Whether x is the start of a line that holds nothing yet: there a piece that does not fit
  // is placed anyway (cut between characters), so every step of the loop makes progress.
  bool freshLine = ranges->empty();
  int at = 0;
  while (at < length) {
    // This also brings text back to the left after a "Right" picture: one 40 wide in 200 sets the
    // width to 157 and stands at 157, so x starts at 197.
    if (x >= width) {
      if (indent >= width) return;  // no line can start: the indent leaves no room
      x = indent;
      freshLine = true;
    }
    // The longest run of whole words (each with its trailing blank) that fits.
    int piece = 0, pieceWidth = 0, pieceHeight = 0;
    for (int end = at; end < length;) {
      int next = end;
      while (next < length && content[static_cast<size_t>(next)] != u' ') ++next;
      if (next < length) ++next;
      int w = 0, h = 0;
      // The run is measured anew from its start for each added word; adding up single words would
      // count Measure's extra pixel once per word.
      Measure(font, content.data() + at, next - at, &w, &h);
      if (!(x + w < width)) break;
      piece = next - at;
      pieceWidth = w;
      pieceHeight = h;
      end = next;
    }
    if (piece == 0) {
      if (!freshLine) {
        if (indent >= width) return;
        x = indent;
        freshLine = true;
        // The same text is tried again from the start of a new line.
        continue;
      }
      // A word wider than the whole line: as many of its characters as fit, at least one.
      piece = 1;
      Measure(font, content.data() + at, 1, &pieceWidth, &pieceHeight);
      // The first character is taken even if it is too wide. For a word of 12-pixel characters at
      // x 0 and width 100, eight make 96 and fit, while nine make 108, so the piece is 8.
      for (int n = 2; at + n <= length && content[static_cast<size_t>(at + n - 1)] != u' '; ++n) {
        int w = 0, h = 0;
        Measure(font, content.data() + at, n, &w, &h);
        if (!(x + w < width)) break;
        piece = n;
        pieceWidth = w;
        pieceHeight = h;
      }
    }
    auto range = std::make_unique<TextRange>();
    range->text = content.substr(static_cast<size_t>(at), static_cast<size_t>(piece));
    range->align = tag.align;
    range->colour = tag.color;
    range->x = x;
    range->width = pieceWidth;
    range->height = pieceHeight;
    range->bitmapFont = font.bitmap;
    range->systemFont = font.system;
    ranges->push_back(std::move(range));
    // The piece is at least one character here, so the loop is sure to end.
    at += piece;
    x += pieceWidth;
    freshLine = false;
  }
}

// Narrows the room only for the elements that follow; text already laid out keeps its place. A
// picture that cannot be found adds no range and changes neither width nor indent.
void HelpBox::LayoutImage(const ImageTag& tag, int* width, int* indent, std::vector<std::unique_ptr<Range>>* ranges) {
  if (m_skin == nullptr) return;
  std::string name(tag.content.size(), '\0');
  if (wcstombs(name.data(), tag.content.c_str(), name.size() + 1) == static_cast<size_t>(-1)) return;
  int imageWidth = 0, imageHeight = 0;
  if (m_skin->GetImageBits(name.c_str(), &imageWidth, &imageHeight) == nullptr) return;  // no such picture
  auto range = std::make_unique<ImageRange>();
  // A picture 40 wide sets the indent to 43, replacing an earlier indent instead of adding to it.
  if (tag.align == u"Left") {
    range->x = 0;
    *indent = imageWidth + kImageGap;
  } else if (tag.align == u"Right") {
    *width -= imageWidth + kImageGap;
    range->x = *width;
  } else if (tag.align == u"Center") {
    // Width and indent stay as they are, so following text goes on to the right of the picture if
    // there is room.
    range->x = (*width - imageWidth) / 2;
  } else {
    return;
  }
  range->text = tag.content;
  range->align = tag.align;
  range->width = imageWidth;
  range->height = imageHeight;
  range->skin = m_skin;
  ranges->push_back(std::move(range));
}

}  // namespace HelpBox
