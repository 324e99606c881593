// HelpBox: the help viewer: lays out one page of the help document in lines and draws it, scrolling line by line.
#pragma once

#include "app/help_document.h"
#include "framework/lum_component_group.h"
#include "platform/gdi.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class LuSurface;
class LumFontBuffer;
class LumSkin;
namespace Lum {
class LumPainter;
}

namespace HelpBox {

// One laid-out piece of a line. y is absolute (the parent's coordinates, from the text
// rectangle's top on); x is relative to the text rectangle's left.
class Range {
 public:
  virtual ~Range() = default;
  virtual int GetType() const { return 1; }

  std::u16string text;
  std::u16string align = u"Left";
  int32_t y = 0;
  int32_t x = 0;
  int32_t height = 0;
  int32_t width = 0;
};

class TextRange : public Range {
 public:
  int GetType() const override { return 1; }
  void Draw(Lum::LumPainter* painter, int offset, int textLeft) const;

  HFONT systemFont = nullptr;         // not owned: the box deletes it with the lines
  LumFontBuffer* bitmapFont = nullptr;  // not owned: the font collection's
  int32_t colour = 0;
};

// A picture of the skin; `text` is its entry name.
class ImageRange : public Range {
 public:
  int GetType() const override { return 2; }
  // Draws the rows of the picture inside the band [bandTop, bandBottom].
  void Draw(Lum::LumPainter* painter, int offset, int textLeft, int bandTop, int bandBottom) const;

  LumSkin* skin = nullptr;  // not owned
};

class Line {
 public:
  void ComputeHeight();
  void SetTop(int y);
  void Align(const std::u16string& alignment, int width);
  bool HasText() const;

  int32_t top = 0;     // set by SetTop
  int32_t height = 0;
  int imageIndex = -1;  // the range whose picture is taller than the text before it
  std::vector<std::unique_ptr<Range>> ranges;
};

// The viewer component. Owns the pages, the laid-out lines and the system fonts of the lines;
// the skin and the bitmap fonts are borrowed and must outlive it. UI thread only.
class HelpBox : public LumComponentGroup {
 public:
  // Right and bottom are one past the last pixel, for the box and for its text area.
  HelpBox(int id, int left, int top, int right, int bottom, int textLeft, int textTop, int textRight, int textBottom,
          LumLayer* layer, LumElement* parent);
  ~HelpBox() override;

  // The skin of the pictures; with a name, that picture is the background. A null skin changes nothing.
  void SetSkin(LumSkin* skin, const char* background);
  // Registers a bitmap font under a key such as "Arial_24_B" (a key's first font stays) and
  // makes every later layout use the registered fonts.
  void AddFont(LumFontBuffer* font, const WCHAR* key);
  // Reads the document and lays out its first page; a null text or zero length does nothing.
  void LoadXml(const WCHAR* text, int length);
  // Lays out the page from its top and draws when asked; an index outside the pages changes
  // nothing. Returns the current page index.
  int ShowPage(int page, Lum::LumPainter* painter, bool redraw);
  // One body line on or back; 1 when the view moved.
  int ScrollDown(Lum::LumPainter* painter, bool redraw);
  int ScrollUp(Lum::LumPainter* painter, bool redraw);
  bool CanScrollDown() const;
  bool CanScrollUp() const { return m_firstVisible > 0; }
  // The last body line drawn: the last one, or the first that does not fit whole; -1 without lines.
  int GetLastVisibleLine() const;
  int Draw(Lum::LumPainter* painter) override;

  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  int GetCurrentPage() const { return m_page; }
  int GetFirstVisibleLine() const { return m_firstVisible; }
  int GetBodyOffset() const { return m_offset; }
  int GetHeaderHeight() const { return m_headerHeight; }
  const RECT& GetTextRect() const { return m_textRect; }
  const std::vector<std::unique_ptr<Line>>& GetBodyLines() const { return m_bodyLines; }
  const std::vector<std::unique_ptr<Line>>& GetHeaderLines() const { return m_headerLines; }
  const std::vector<ImageRange*>& GetImages() const { return m_images; }

 private:
  struct TextFont {
    LumFontBuffer* bitmap = nullptr;
    HFONT system = nullptr;
  };

  void ClearLines();
  void LayoutPage(const Page& page, int width);
  int LayoutParagraph(const Paragraph& paragraph, int width, int y);
  void LayoutText(const TextTag& tag, int width, int indent, std::vector<std::unique_ptr<Range>>* ranges);
  void LayoutImage(const ImageTag& tag, int* width, int* indent, std::vector<std::unique_ptr<Range>>* ranges);
  int PlaceLine(std::unique_ptr<Line> line, const std::u16string& alignment, int width, int y, bool header);
  TextFont FontFor(const TextTag& tag);
  // Width and height of the first `count` characters of `text` in the font.
  void Measure(const TextFont& font, const WCHAR* text, int count, int* width, int* height) const;

  Pages m_pages;
  std::vector<std::unique_ptr<Line>> m_bodyLines;
  std::vector<std::unique_ptr<Line>> m_headerLines;
  std::vector<ImageRange*> m_images;  // not owned: each belongs to a line
  RECT m_textRect{0, 0, 0, 0};        // inclusive, in the parent's coordinates
  int m_headerHeight = 0;
  int m_page = 0;
  int m_firstVisible = 0;
  int m_offset = 0;  // added to every body y when drawing; 0 or negative
  LuSurface* m_background = nullptr;  // not owned: the skin's
  LumSkin* m_skin = nullptr;          // not owned
  bool m_skinFonts = false;
  std::map<std::u16string, LumFontBuffer*> m_fonts;  // fonts not owned; ordered by key
  std::vector<HFONT> m_systemFonts;                  // owned: one per text element laid out
};

}  // namespace HelpBox
