// AppRichTextListBox: a list box of one-line rich texts in which smiley codes show as images.
#include "controls/app_rich_text_list_box.h"

#include <algorithm>

#include "controls/app_rich_edit.h"
#include "framework/lum_painter.h"
#include "framework/lum_skin.h"

namespace Lum {

using Gdi::Glyph::AppGlyphString;

// Keeps each row as a heap record of glyphs that the base list box stores as an untyped pointer.
// AddItem and SetItemText parse text into such a record through AppRichEdit::ParseText, using the
// current font and smiley table; DrawItem and the getters cast the pointer back. Codes and font
// should be set before items are added: a later font restyles existing items, but a later code
// does not reparse them. Plain text is rebuilt by looking up each image in m_reverse.
AppRichTextListBox::AppRichTextListBox(int id, int x, int y, int width, int height, int selectionMode,
                                       int lineHeight, LumSkin* skin, LumElement* parent)
    : AppListBox(id, x, y, width, height, selectionMode, width - 8, lineHeight + 3, parent), m_skin(skin) {}

// Virtual calls in a destructor do not go below the class being destroyed, and the base destructor
// could not reach this Clear, so the records are freed here.
AppRichTextListBox::~AppRichTextListBox() { AppRichTextListBox::Clear(); }

// The cast checks nothing, so item data in this list must be an AppRichTextListBoxItem made with
// new.
static AppRichTextListBoxItem* ItemOf(void* data) { return static_cast<AppRichTextListBoxItem*>(data); }

void AppRichTextListBox::SetItemLayout(int top, int bottom, int left, int right) {
  m_topMargin = top;
  m_bottomMargin = bottom;
  m_leftMargin = left;
  m_rightMargin = right;
  // Keeps one full-width column: a width of 200 with a border of 3 and side margins of 3 leaves
  // 188.
  m_itemWidth = GetWidth() - 2 * m_border - left - right;
  AppListBox::SetItemLayout(top, bottom, left, right);
}

// Deletes through the real type; deleting a void pointer would not run the glyph string's
// destructor.
static void FreeItem(void* data) { delete ItemOf(data); }

void AppRichTextListBox::DeleteItem(int index) { DeleteOwnedItem(index, FreeItem); }
void AppRichTextListBox::RemoveItem(const WCHAR* key) { RemoveOwnedItem(key, FreeItem); }
void AppRichTextListBox::Clear() { ClearOwnedItems(FreeItem); }

AppRichTextListBoxItem* AppRichTextListBox::GetItem(int index) {
  void* data = nullptr;
  return GetItemData(index, &data) ? ItemOf(data) : nullptr;
}

void AppRichTextListBox::Parse(AppRichTextListBoxItem* item, const WCHAR* text) {
  // ParseText appends, so the old glyphs must go first.
  item->Clear();
  AppRichEdit::ParseText(text ? text : u"", item, item->colour, m_font, m_smileys, m_skin);
}

int AppRichTextListBox::AddItem(const WCHAR* text, COLORREF colour, int value) {
  auto* item = new AppRichTextListBoxItem;
  // The colour has to be set before Parse, which styles the characters with it.
  item->colour = colour;
  item->value = value;
  Parse(item, text);
  AddItemWithUniqueKey(item);
  return 1;
}

void AppRichTextListBox::SetItemText(int index, const WCHAR* text) {
  if (AppRichTextListBoxItem* item = GetItem(index))
    Parse(item, text);
}

// Returns 0 for an unknown key, which a caller cannot tell from a stored value of 0.
int AppRichTextListBox::GetItemValue(const WCHAR* key) {
  void* data = nullptr;
  if (!FindItem(key, &data) || !data)
    return 0;
  return ItemOf(data)->value;
}

int AppRichTextListBox::GetItemTextByKey(const WCHAR* key, WCHAR* buffer, int length) {
  void* data = nullptr;
  if (!FindItem(key, &data) || !data) {
    if (buffer && length > 0)
      buffer[0] = 0;
    return 0;
  }
  return GetItemPlainText(ItemOf(data), buffer, length);
}

int AppRichTextListBox::GetItemPlainText(AppRichTextListBoxItem* item, WCHAR* buffer, int length) {
  std::u16string text;
  for (POSITION p = item->GetHeadPosition(); p; p = item->GetNext(p)) {
    if (item->GetGlyphKind(p) == AppGlyphString::kChar) {
      text.push_back(item->GetCharAt(p));
      continue;
    }
    // Replacing a code's image leaves the old image in m_reverse, so items parsed earlier still
    // give their code back. An image without an entry adds nothing to the text.
    auto it = m_reverse.find(item->GetImageAt(p));
    if (it != m_reverse.end())
      text.append(it->second);
  }
  if (!buffer || length <= 0)
    return 0;
  int n = std::min(static_cast<int>(text.size()), length - 1);
  std::copy(text.begin(), text.begin() + n, buffer);
  buffer[n] = 0;
  // The result counts the terminator: 100 characters into a buffer of 80 copy 79 and return 80,
  // while a buffer of 200 returns 101.
  return std::min(static_cast<int>(text.size()) + 1, length);
}

int AppRichTextListBox::AddSmiley(const WCHAR* code, const char* imageName) {
  std::u16string key = code ? code : u"";
  m_smileys[key] = imageName ? imageName : "";
  if (LuSurface* image = m_skin ? m_skin->GetImage(imageName) : nullptr)
    m_reverse[image] = key;
  return 1;
}

void AppRichTextListBox::SetFont(const WCHAR* face, int height, int width, int weight, bool italic,
                                 bool underline) {
  AppFontStruct font(face, height, width, weight, italic, underline);
  if (font.IsEqual(m_font))
    return;
  m_font = font;
  for (const AppListBoxItem& entry : m_items) {
    AppRichTextListBoxItem* item = ItemOf(entry.data);
    for (POSITION p = item->GetHeadPosition(); p; p = item->GetNext(p)) {
      // Image glyphs carry no font, so they are passed over; characters keep their own item's
      // colour.
      if (item->GetGlyphKind(p) == AppGlyphString::kChar)
        item->SetCharStyle(p, item->colour, m_font);
    }
  }
}

void AppRichTextListBox::DrawItem(Lum::LumPainter* painter, const RECT* cell, const WCHAR* key, void* data,
                                  bool selected, bool focused) {
  (void)key;
  (void)focused;
  AppRichTextListBoxItem* item = ItemOf(data);
  if (!item)
    return;
  item->Draw(painter, 0, item->GetLength(), cell, 9);
  // Blended over the finished glyphs, so it must come after them. The cell's right and bottom
  // edges are inclusive, hence the + 1.
  if (selected)
    painter->FillRectAlpha(cell->left, cell->top, cell->right - cell->left + 1, cell->bottom - cell->top + 1,
                           m_selectionColour, m_selectionColour, 40);
}

}  // namespace Lum
