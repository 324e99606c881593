// AppGlyph: one glyph of a rich-text line, a character or an image.
#pragma once

namespace Lum {
class LumPainter;
}

namespace Lum::Gdi::Glyph {

// Interface of every glyph: drawn with its left edge at x and its bottom row on the baseline.
class AppGlyph {
 public:
  virtual ~AppGlyph() = default;
  virtual int Draw(Lum::LumPainter* painter, int x, int baseline) = 0;
  virtual void GetSize(int* width, int* height) const = 0;
  // A new glyph of the same kind and content, owned by the caller.
  virtual AppGlyph* Clone() const = 0;
};

}  // namespace Lum::Gdi::Glyph
