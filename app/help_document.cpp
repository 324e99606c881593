// HelpDocument: the help document's scanner and reader.
#include "app/help_document.h"

#include "platform/wide_string.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace HelpBox {

// Turns the text of a help document into pages of paragraphs that hold text and picture tags. The
// scanner finds one element at a time by plain searching and keeps its parts as positions in the
// caller's text, which it does not copy and which must outlive it. ParseElements takes the first
// element of a span, adds what it stands for to the page list, reads its content one level down
// and then goes on with the text after it. The page list is the only state shared between levels:
// a new element joins the last page or paragraph in it, so document order decides where it
// belongs.
XmlScanner::XmlScanner(const WCHAR* text, int length) : m_text(text), m_length(text != nullptr && length > 0 ? length : 0) {}

// Searches `count` characters from `from`, cut off at the text's end; a negative count means up to
// the end. The result is a position in the whole text, not in the window.
int XmlScanner::FindChar(WCHAR c, int from, int count) const {
  if (from < 0) from = 0;
  const int end = count < 0 ? m_length : std::min(m_length, from + count);
  for (int i = from; i < end; ++i)
    if (m_text[i] == c) return i;
  return -1;
}

int XmlScanner::FindText(const WCHAR* find, int findLength, int from, int count) const {
  if (from < 0) from = 0;
  const int end = count < 0 ? m_length : std::min(m_length, from + count);
  // An empty window must stop here: a negative end - from would become a huge size in the cast
  // below.
  if (findLength <= 0 || from >= end) return -1;
  std::u16string_view hay(m_text + from, static_cast<size_t>(end - from));
  size_t at = hay.find(std::u16string_view(find, static_cast<size_t>(findLength)));
  return at == std::u16string_view::npos ? -1 : from + static_cast<int>(at);
}

int XmlScanner::FindString(const std::u16string& find, int from, int count) const {
  return FindText(find.data(), static_cast<int>(find.size()), from, count);
}

// Both ends are inclusive, so last = first - 1 is an empty span. The -1 of a part the element
// lacks also gives an empty string.
std::u16string XmlScanner::Span(int first, int last) const {
  if (first < 0 || last < first || last >= m_length) return {};
  return std::u16string(m_text + first, static_cast<size_t>(last - first + 1));
}

// For <Img align="Left">pic</Img> the name is 1 to 3, the attributes 5 to 16, the content 18 to
// 20, the end tag starts at 21 and ends before 27. The first end tag of the same name closes the
// element; nested elements of that name are not counted. False means no further complete element.
bool XmlScanner::NextElement() {
  const int lt = FindChar(u'<', m_cursor);
  if (lt < 0) return false;
  const int gt = FindChar(u'>', lt);
  if (gt < 0) return false;

  const bool selfClosing = gt - 1 > lt && m_text[gt - 1] == u'/';
  const int nameFirst = lt + 1;
  const int blank = FindChar(u' ', nameFirst, gt - nameFirst);
  int nameLast = blank >= 0 ? blank - 1 : (selfClosing ? gt - 2 : gt - 1);
  // The characters of the tag besides its name and the two angle brackets.
  const int extra = (gt - lt + 1) - 2 - (nameLast - nameFirst + 1);
  int attributesFirst = -1, attributesLast = -1;
  // One extra character is just the slash of a tag such as <Page/>; attributes need at least a
  // blank and one more.
  if (extra > 1) {
    attributesFirst = nameLast + 2;
    attributesLast = gt - 1;
  }

  int contentFirst = -1, contentLast = -1, endFirst = -1, endAfter = -1, cursor;
  if (selfClosing) {
    cursor = gt + 1;
  } else {
    const std::u16string endTag = u"</" + Span(nameFirst, nameLast) + u">";
    endFirst = FindString(endTag, gt + 1);
    if (endFirst < 0) return false;
    endAfter = endFirst + static_cast<int>(endTag.size());
    contentFirst = gt + 1;
    contentLast = endFirst - 1;
    const int next = FindChar(u'<', endAfter);
    cursor = next >= 0 ? next : endAfter;
  }
  // The members are set only now, so a failed call keeps the previous element and the cursor.
  m_startFirst = lt;
  m_startLast = gt;
  m_nameFirst = nameFirst;
  m_nameLast = nameLast;
  m_attributesFirst = attributesFirst;
  m_attributesLast = attributesLast;
  m_contentFirst = contentFirst;
  m_contentLast = contentLast;
  m_endFirst = endFirst;
  m_endAfter = endAfter;
  m_cursor = std::min(cursor, m_length);
  return true;
}

std::u16string XmlScanner::GetTagName() const { return Span(m_nameFirst, m_nameLast); }

std::u16string XmlScanner::GetAttributesText() const { return Span(m_attributesFirst, m_attributesLast); }

// Takes the first place where the name occurs and returns what stands between the next two quotes.
// A missing attribute and an empty one both give an empty string, which the callers turn into 0 or
// Left.
std::u16string XmlScanner::GetAttribute(const std::u16string& attributes, const std::u16string& name) {
  if (name.empty()) return {};
  const size_t at = attributes.find(name);
  if (at == std::u16string::npos) return {};
  const size_t open = attributes.find(u'"', at + name.size());
  if (open == std::u16string::npos) return {};
  const size_t close = attributes.find(u'"', open + 1);
  if (close == std::u16string::npos) return {};
  return attributes.substr(open + 1, close - open - 1);
}

std::u16string XmlScanner::GetContent() const {
  const WCHAR* text = nullptr;
  int length = 0;
  if (!GetContentText(&text, &length)) return {};
  return std::u16string(text, static_cast<size_t>(length));
}

// False only for an element without content, such as a self-closing one; <Page></Page> gives true
// with length 0. The pointer goes into the scanned text and is not terminated, so use it with the
// length.
bool XmlScanner::GetContentText(const WCHAR** text, int* length) const {
  if (m_contentFirst < 0) return false;
  *text = m_text + m_contentFirst;
  *length = m_contentLast - m_contentFirst + 1;
  return true;
}

// _wtol of an attribute value (the value is copied, so it is terminated).
static int32_t Number(const std::u16string& value) { return static_cast<int32_t>(_wtol(value.c_str())); }

// Only the number 1 sets a flag; "true" reads as 0 and leaves it unset.
static uint8_t Flag(const std::u16string& value) { return Number(value) == 1 ? 1 : 0; }

static std::u16string Alignment(const std::u16string& value) { return value.empty() ? u"Left" : value; }

// Looks only at the last page, so a text before the first paragraph of a new page gets null and
// does not slip into the page before.
static Paragraph* LastParagraph(Pages* pages) {
  if (pages->empty() || pages->back()->paragraphs.empty()) return nullptr;
  return pages->back()->paragraphs.back().get();
}

// False means a refused root or an element without the page or paragraph it needs, and it ends the
// reading on all levels. An element that is not complete ends only its own level, with true.
bool ParseElements(const WCHAR* text, int length, Pages* pages, int depth) {
  while (text != nullptr && length > 0) {
    XmlScanner scanner(text, length);
    if (!scanner.NextElement()) return true;
    const std::u16string name = scanner.GetTagName();
    const std::u16string attributes = scanner.GetAttributesText();
    auto attribute = [&](const char16_t* key) { return XmlScanner::GetAttribute(attributes, key); };

    if (name == u"Help") {
      if (attribute(u"format") != u"Quillonic help" || attribute(u"version") != u"2.0" ||
          attribute(u"encoding") != u"unicode")
        return false;
    } else if (name == u"Page") {
      pages->push_back(std::make_unique<Page>());
    } else if (name == u"Paragraph") {
      if (pages->empty()) return false;
      auto paragraph = std::make_unique<Paragraph>();
      paragraph->header = Flag(attribute(u"header")) != 0;
      pages->back()->paragraphs.push_back(std::move(paragraph));
    } else if (name == u"Text") {
      Paragraph* paragraph = LastParagraph(pages);
      if (paragraph == nullptr) return false;
      auto tag = std::make_unique<TextTag>();
      tag->faceName = attribute(u"faceName");
      tag->size = Number(attribute(u"size"));
      tag->bold = Flag(attribute(u"bold"));
      tag->italic = Flag(attribute(u"italic"));
      tag->underline = Flag(attribute(u"underline"));
      tag->color = Number(attribute(u"color"));
      tag->align = Alignment(attribute(u"align"));
      // Taken character by character, without decoding entities. The same content is scanned for
      // elements below; plain words have none, so that ends at once.
      tag->content = scanner.GetContent();
      paragraph->elements.push_back(std::move(tag));
    } else if (name == u"Img") {
      Paragraph* paragraph = LastParagraph(pages);
      if (paragraph == nullptr) return false;
      auto tag = std::make_unique<ImageTag>();
      tag->top = Number(attribute(u"top"));
      tag->left = Number(attribute(u"left"));
      tag->width = Number(attribute(u"width"));
      tag->height = Number(attribute(u"height"));
      tag->align = Alignment(attribute(u"align"));
      tag->content = scanner.GetContent();
      paragraph->elements.push_back(std::move(tag));
    }

    // The content of every element, known or not, is read as the next level down. The siblings
    // after an element are always read, also when its content ends right at a child's end tag.
    const WCHAR* content = nullptr;
    int contentLength = 0;
    // Elements nested deeper than the limit are skipped without an error, which bounds the
    // recursion.
    if (scanner.GetContentText(&content, &contentLength) && depth + 1 < kMaxElementDepth &&
        !ParseElements(content, contentLength, pages, depth + 1))
      return false;

    text = scanner.GetCursorText();
    length = scanner.GetRemainingText();
  }
  return true;
}

Pages ReadDocument(const WCHAR* text, size_t length) {
  Pages pages;
  if (text == nullptr || length == 0) return pages;
  // The result is not used: pages read before a failure stay in the list and are returned. The
  // length is capped at half of INT_MAX so that sums of a position and a count in the scanner stay
  // within int.
  ParseElements(text, static_cast<int>(std::min<size_t>(length, INT_MAX / 2)), &pages);
  return pages;
}

// Joins byte pairs, low byte first: 0x41 0x00 becomes 'A'. An odd last byte is dropped. A byte
// order mark stays as the first character, which does no harm because the scanner starts at the
// first '<'.
std::u16string TextFromBytes(const uint8_t* data, size_t size) {
  std::u16string text;
  if (data == nullptr) return text;
  text.resize(size / 2);
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  return text;
}

}  // namespace HelpBox
