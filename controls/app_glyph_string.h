// AppGlyphString: one line of rich text made of character and image glyphs with shared styles.
#pragma once

#include <memory>
#include <string_view>

#include "controls/app_glyph_char.h"
#include "controls/app_glyph_image.h"
#include "controls/lu_list.h"

namespace Lum::Gdi::Glyph {

// Owns its glyphs and one style per distinct (colour, font description) in use; styles are
// never shared between strings. Measured and drawn on one line, never wrapped.
class AppGlyphString {
 public:
  struct tagGlyphPair {
    int kind;  // 0 character glyph, 1 image glyph
    AppGlyph* glyph;  // owned by the string
  };
  struct tagGlyphStylePair {
    int useCount;  // character glyphs of this string that use the style
    AppGlyphCharStyle* style;  // owned by the string
  };
  enum { kChar = 0, kImage = 1 };
  // Draw flags.
  enum { kRight = 2, kCenter = 4, kVCenter = 8, kBottom = 0x20 };

  AppGlyphString() = default;
  AppGlyphString(const AppGlyphString&) = delete;
  AppGlyphString& operator=(const AppGlyphString&) = delete;
  virtual ~AppGlyphString();

  // Draws glyphs from .. from + count - 1 on one line inside rect (inclusive edges); returns 1.
  virtual int Draw(Lum::LumPainter* painter, int from, int count, const RECT* rect, int flags);
  // Sum of the widths and the tallest height of the glyphs from .. from + count - 1.
  virtual void Measure(int from, int count, int* width, int* height);
  virtual int GetLength();
  virtual void AddImage(LuSurface* image, COLORREF transparent, int opacity, int left, int right, int top,
                        int bottom);
  virtual void AddText(std::u16string_view text, COLORREF colour, const AppFontStruct& font);
  virtual void AddChar(WCHAR ch, COLORREF colour, const AppFontStruct& font);
  virtual void AddImageGlyph(const AppGlyphImage& glyph);
  virtual void AddCharGlyph(const AppGlyphChar& glyph);
  // The insert operations put the new glyphs after glyph index (which must be below the length;
  // a larger index appends); on an empty string they become the whole string.
  virtual void InsertImageAt(int index, LuSurface* image, COLORREF transparent, int opacity, int left, int right,
                             int top, int bottom);
  virtual void InsertTextAt(int index, std::u16string_view text, COLORREF colour, const AppFontStruct& font);
  virtual void InsertCharAt(int index, WCHAR ch, COLORREF colour, const AppFontStruct& font);
  virtual void PrependImage(LuSurface* image, COLORREF transparent, int opacity, int left, int right, int top,
                            int bottom);
  virtual void PrependText(std::u16string_view text, COLORREF colour, const AppFontStruct& font);
  virtual void PrependChar(WCHAR ch, COLORREF colour, const AppFontStruct& font);
  virtual void Delete(int from, int count);
  virtual void Clear();
  virtual POSITION GetHeadPosition();
  virtual POSITION GetNext(POSITION pos);
  virtual POSITION GetPrev(POSITION pos);
  virtual POSITION GetTailPosition();

  int GetGlyphKind(POSITION pos);
  WCHAR GetCharAt(POSITION pos);
  LuSurface* GetImageAt(POSITION pos);
  AppGlyph* GetGlyphAt(POSITION pos);
  // Unless other is this string: Clear, then copies of every glyph of other, in order.
  void Assign(AppGlyphString& other);
  // A new string (owned by the caller) with copies of glyphs from .. from + count - 1.
  std::unique_ptr<AppGlyphString> Mid(int from, int count);
  std::unique_ptr<AppGlyphString> Left(int count) { return Mid(0, count); }
  // Gives the character glyph at pos the style for the new colour and description.
  void SetCharStyle(POSITION pos, COLORREF colour, const AppFontStruct& font);
  // Number of style entries (for checks of the sharing rule).
  int GetStyleCount() { return m_styles.GetCount(); }

 private:
  POSITION FindStyle(COLORREF colour, const AppFontStruct& font);
  POSITION FindStyleEntry(AppGlyphCharStyle* style);
  void ReleaseStyle(AppGlyphCharStyle* style);
  POSITION PositionAt(int index);
  tagGlyphPair MakeChar(WCHAR ch, POSITION styleEntry);
  static tagGlyphPair MakeImage(LuSurface* image, COLORREF transparent, int opacity, int left, int right, int top,
                                int bottom);

  LuList<tagGlyphPair> m_glyphs;
  LuList<tagGlyphStylePair> m_styles;
};

}  // namespace Lum::Gdi::Glyph
