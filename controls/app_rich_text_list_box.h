// AppRichTextListBox: a list box of one-line rich texts in which smiley codes show as images.
#pragma once

#include <map>
#include <string>

#include "controls/app_glyph_string.h"
#include "controls/app_list_box.h"
#include "controls/smiley_parser.h"
#include "framework/app_font_struct.h"

class LumSkin;
class LuSurface;

namespace Lum {

// The data of one item: its glyphs, colour and caller value.
struct AppRichTextListBoxItem : public Gdi::Glyph::AppGlyphString {
  COLORREF colour = 0;
  int value = 0;
};

// One full-width column of rows (width - 8) x (line height + 3); each item is kept under a
// unique key and drawn vertically centred. Owns its item records.
class AppRichTextListBox : public AppListBox {
 public:
  AppRichTextListBox(int id, int x, int y, int width, int height, int selectionMode, int lineHeight, LumSkin* skin,
                     LumElement* parent);
  ~AppRichTextListBox() override;

  void SetItemLayout(int top, int bottom, int left, int right) override;
  void DeleteItem(int index) override;
  void RemoveItem(const WCHAR* key) override;
  void Clear() override;
  void DrawItem(Lum::LumPainter* painter, const RECT* cell, const WCHAR* key, void* data, bool selected,
                bool focused) override;

  // Parses the text into a new item under a fresh unique key; always nonzero.
  int AddItem(const WCHAR* text, COLORREF colour, int value);
  using AppListBox::AddItem;
  // Parses the text again into the item at the index, with the item's colour.
  void SetItemText(int index, const WCHAR* text);
  int GetItemValue(const WCHAR* key);
  // The item's plain text (codes restored), cut to length - 1 characters and terminated;
  // returns min(text length + 1, length). 0 when the key is unknown.
  int GetItemTextByKey(const WCHAR* key, WCHAR* buffer, int length);
  int GetItemPlainText(AppRichTextListBoxItem* item, WCHAR* buffer, int length);
  // Stores code to name (replacing an earlier name) and image to code; returns 1.
  int AddSmiley(const WCHAR* code, const char* imageName);
  // When the description differs: stores it and restyles every character glyph of every item.
  void SetFont(const WCHAR* face, int height, int width, int weight, bool italic, bool underline);
  void SetSelectionColor(COLORREF colour) { m_selectionColour = colour; }
  AppRichTextListBoxItem* GetItem(int index);

 protected:
  void Parse(AppRichTextListBoxItem* item, const WCHAR* text);

  AppFontStruct m_font;
  LumSkin* m_skin;  // not owned
  COLORREF m_selectionColour = 0xFF0000;
  SmileyTable m_smileys;
  std::map<LuSurface*, std::u16string> m_reverse;  // image -> code
};

}  // namespace Lum

using Lum::AppRichTextListBox;
using Lum::AppRichTextListBoxItem;
