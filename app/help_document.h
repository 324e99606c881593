// HelpDocument: the help document's tree (pages, paragraphs, text and image elements) and its reader.
#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace HelpBox {

// One element of a paragraph: its content and its alignment text ("Left" when none is given).
class XmlTag {
 public:
  virtual ~XmlTag() = default;
  // 1 for text, 2 for an image.
  virtual int GetType() const = 0;

  std::u16string content;
  std::u16string align = u"Left";
};

// A run of text in one font.
class TextTag : public XmlTag {
 public:
  int GetType() const override { return 1; }

  std::u16string faceName;
  int32_t size = 0;
  uint8_t bold = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  int32_t color = 0;  // COLORREF, used with system fonts only
};

// A picture of the skin; `content` is its entry name. The geometry attributes are kept, not used.
class ImageTag : public XmlTag {
 public:
  int GetType() const override { return 2; }

  int32_t top = 0;
  int32_t left = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct Paragraph {
  bool header = false;  // stays fixed at the top of the page while the rest scrolls
  std::vector<std::unique_ptr<XmlTag>> elements;
};

struct Page {
  std::vector<std::unique_ptr<Paragraph>> paragraphs;
};

using Pages = std::vector<std::unique_ptr<Page>>;

// A scanner over UTF-16 text that is not NUL-terminated: every search stays inside the length.
// Positions are character indexes into the text; -1 marks a span that is not set or a search
// that found nothing.
class XmlScanner {
 public:
  XmlScanner(const WCHAR* text, int length);

  // Finds the next element from the cursor: true when one was found (its spans are set and the
  // cursor moves behind it); false when there is none or its end tag is missing (cursor kept).
  bool NextElement();
  bool HasElement() const { return m_startFirst >= 0; }
  std::u16string GetTagName() const;
  std::u16string GetAttributesText() const;
  // The value between the two double quotes after the first occurrence of `name` in `attributes`.
  static std::u16string GetAttribute(const std::u16string& attributes, const std::u16string& name);
  std::u16string GetContent() const;
  // The content as pointer and length into the text; false when the element has none.
  bool GetContentText(const WCHAR** text, int* length) const;
  // The text from the cursor on and its length.
  const WCHAR* GetCursorText() const { return m_text + m_cursor; }
  int GetRemainingText() const { return m_length - m_cursor; }
  int GetCursor() const { return m_cursor; }

  // Searches in [from, from + count) (count -1: to the end); -1 when nothing is found.
  int FindChar(WCHAR c, int from, int count = -1) const;
  int FindText(const WCHAR* find, int findLength, int from, int count = -1) const;
  int FindString(const std::u16string& find, int from, int count = -1) const;

 private:
  std::u16string Span(int first, int last) const;

  const WCHAR* m_text;  // not owned; the caller keeps it alive while the scanner is used
  int m_length;
  int m_cursor = 0;
  int m_startFirst = -1;  // "<" of the start tag
  int m_startLast = -1;   // ">" of the start tag
  int m_endFirst = -1;    // "<" of the end tag
  int m_endAfter = -1;    // the position after the end tag
  int m_nameFirst = -1;
  int m_nameLast = -1;
  int m_attributesFirst = -1;
  int m_attributesLast = -1;
  int m_contentFirst = -1;
  int m_contentLast = -1;
};

// Elements nested deeper than this are skipped (the document itself nests four deep), so the
// reader's recursion stays bounded whatever the text.
inline constexpr int kMaxElementDepth = 32;

// Reads the elements of one level of `text` into `pages` (and, recursively, their contents).
// False when the Help element's attributes are not the reader's, or a Paragraph, Text or Img
// has no page or paragraph to go to; what was read before stays in `pages`.
bool ParseElements(const WCHAR* text, int length, Pages* pages, int depth = 0);

// The whole document: the pages read from the text (possibly none). A pure function of its
// input, for the help viewer and for fuzzing.
Pages ReadDocument(const WCHAR* text, size_t length);

// UTF-16 little-endian bytes as text; an odd last byte is dropped.
std::u16string TextFromBytes(const uint8_t* data, size_t size);

}  // namespace HelpBox
