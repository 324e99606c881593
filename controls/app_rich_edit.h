// AppRichEdit: a one-line text field whose registered smiley codes show as skin images.
#pragma once

#include <map>
#include <string>

#include "controls/app_glyph_string.h"
#include "controls/smiley_parser.h"
#include "framework/app_font_struct.h"
#include "framework/lum_component.h"

class LumSkin;
class LuSurface;

namespace Lum {

// Keeps its text as glyphs (Gdi::Glyph::AppGlyphString); typed and set text is parsed so that
// each registered code becomes an image glyph, and GetText gives the codes back. Scrolls so the
// caret stays visible; blinks its caret on element timer 1 (400 ms). Reports LUMN_CHANGED after
// typing and LUMN_CLICKED when the pen is lifted. Indices are glyph counts.
class AppRichEdit : public LumComponent {
 public:
  static constexpr int kCaretTimer = 1;
  static constexpr int kBlinkMs = 400;

  // skin holds the smiley images (not owned). Flags bit 0 centre, bit 1 right, bit 2 vertical centre.
  AppRichEdit(int id, int x, int y, int width, int height, LumSkin* skin, DWORD flags, LumElement* parent);
  ~AppRichEdit() override;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  virtual void DrawCaret(Lum::LumPainter* painter);
  virtual void DrawPendingMark(Lum::LumPainter* painter);

  // Restores every default, clears the text and empties both smiley tables.
  void Reset(DWORD flags);
  void SetFont(const WCHAR* face, int height, int width, int weight, bool italic, bool underline);
  void SetForeColor(COLORREF colour) { m_textColour = colour; }
  // The screens' names for the two text colours: the text and the selected text.
  void SetTextColor(COLORREF colour) { m_textColour = colour; }
  void SetTextStyle(COLORREF selectedColour) { m_selectedTextColour = selectedColour; }
  void SetSelectedTextColor(COLORREF colour) { m_selectedTextColour = colour; }
  void SetSelectionColor(COLORREF colour) { m_selectionColour = colour; }
  // The caret and pending mark colour; -1 (the default) uses the text colour.
  void SetCaretColor(COLORREF colour) { m_caretColour = colour; }
  void SetNormalImage(LumSkin* skin, const char* entry);
  void SetDisabledImage(LumSkin* skin, const char* entry);
  void SetHorizontalMargins(int left, int right);
  void SetVerticalMargins(int top, int bottom);
  void SetFlags(DWORD flags);
  // Stores the maximum; a longer text is cut to its first count glyphs. Typing accepts a unit
  // while the glyph count is at most the maximum.
  void SetMaxLength(int count);
  bool IsFocused() const { return m_focused; }
  bool HasFocus() const { return m_focused; }
  // False, and nothing changed, when the code is already registered.
  bool AddSmile(const WCHAR* code, const char* imageName);
  // Replaces the text, parsed; caret at the end, the end in view. Not cut to the maximum.
  void SetText(const WCHAR* text);
  // The text with every image glyph given back as its code.
  void GetText(std::u16string* out);

  int GetCaret() const { return m_caret; }
  int GetAnchor() const { return m_anchor; }
  int GetFirstVisible() const { return m_firstVisible; }
  int GetLength() { return m_glyphs.GetLength(); }
  Gdi::Glyph::AppGlyphString& GetGlyphs() { return m_glyphs; }
  COLORREF GetKeyColor() const { return m_keyColour; }
  int GetBackgroundOpacity() const { return m_backgroundOpacity; }

  // Appends text to target: the runs between codes as characters of colour and font, each
  // code as an image glyph of its skin entry. A code whose image is missing from the skin stays
  // as characters, so nothing is drawn through a missing image and no text is lost.
  static void ParseText(std::u16string_view text, Gdi::Glyph::AppGlyphString* target, COLORREF colour,
                        const AppFontStruct& font, const SmileyTable& table, LumSkin* skin);

 protected:
  void GetTextArea(RECT* area) const;
  int Width(int from, int to);
  int IndexAt(LPARAM lparam);
  void ScrollBack5();
  void DeleteSelection();
  void OnCharacter(WCHAR ch);
  void StartBlink();
  void StopBlink();
  COLORREF CaretColour() const { return m_caretColour == 0xFFFFFFFF ? m_textColour : m_caretColour; }
  // The background; derived controls replace it (the framed look).
  virtual void DrawBackground(Lum::LumPainter* painter, int x, int y, int width, int height);

  Gdi::Glyph::AppGlyphString m_glyphs;
  DWORD m_flags = 0;
  int m_drawFlags = 0;
  AppFontStruct m_font;
  COLORREF m_selectedTextColour = 0xFFFFFF;
  COLORREF m_textColour = 0;
  COLORREF m_caretColour = 0xFFFFFFFF;
  LumSkin* m_skin;  // not owned
  SmileyTable m_smileys;
  std::map<LuSurface*, std::u16string> m_reverse;  // image -> code
  LuSurface* m_normalImage = nullptr;  // not owned
  LuSurface* m_disabledImage = nullptr;
  COLORREF m_keyColour = 0xFFFFFFFF;
  int m_backgroundOpacity = 100;
  COLORREF m_selectionColour = 0xFFFFFFFF;
  int m_maxLength = 256;
  int m_firstVisible = 0;
  bool m_focused = false;
  bool m_dragging = false;
  bool m_caretVisible = false;
  bool m_pending = false;
  int m_anchor = 0;
  int m_caret = 0;
  int m_leftMargin = 1;
  int m_rightMargin = 1;
  int m_topMargin = 2;
  int m_bottomMargin = 2;
  int m_caretTopInset = 2;
  int m_caretBottomInset = 2;
  int m_pendingOffset = 2;
};

}  // namespace Lum

using Lum::AppRichEdit;
