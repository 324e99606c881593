// AppImageListBox: a list box whose items are images (pictures chosen from a grid).
#include "controls/app_image_list_box.h"

#include "controls/app_glyph_char_style.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

// Lays out pictures in the cells of AppListBox and attaches a heap record to each key. The base
// class stores that record as a plain pointer, so the removal overrides pass FreeItem to the
// base's owned-item helpers. Image size, gaps and caption height combine into the cell size, which
// the base turns into rows and columns. When painting, the base calls DrawItem for each visible
// item.
AppImageListBox::AppImageListBox(int id, int x, int y, int width, int height, int selectionMode, int imageWidth,
                                 int imageHeight, LumElement* parent)
    : AppListBox(id, x, y, width, height, selectionMode, imageWidth + 10, imageHeight + 10, parent),
      m_imageWidth(imageWidth),
      m_imageHeight(imageHeight) {}

AppImageListBox::~AppImageListBox() {
  // The base destructor does not free item data, so the records must go here.
  AppImageListBox::Clear();
  if (m_font)
    DeleteObject(reinterpret_cast<HGDIOBJ>(m_font));
}

static AppImageListBoxItem* ItemOf(void* data) { return static_cast<AppImageListBoxItem*>(data); }

bool AppImageListBox::AddImageItem(const WCHAR* key, const WCHAR* caption, LuSurface* image, int value,
                                   COLORREF transparent) {
  // The record is allocated before the key is checked, so a refused key has to delete it again.
  auto* item = new AppImageListBoxItem{caption ? caption : u"", image, transparent, value};
  if (!AddItem(key, item)) {
    delete item;
    return false;
  }
  return true;
}

int AppImageListBox::GetItemValue(const WCHAR* key) {
  void* data = nullptr;
  // A key can exist with null data, so both cases give 0.
  if (!FindItem(key, &data) || !data)
    return 0;
  return ItemOf(data)->value;
}

static void FreeItem(void* data) { delete ItemOf(data); }

void AppImageListBox::DeleteItem(int index) { DeleteOwnedItem(index, FreeItem); }
void AppImageListBox::RemoveItem(const WCHAR* key) { RemoveOwnedItem(key, FreeItem); }
void AppImageListBox::Clear() { ClearOwnedItems(FreeItem); }

void AppImageListBox::SetFont(const WCHAR* face, int height, int width, int weight, bool italic, bool underline) {
  m_captionFont = AppFontStruct(face, height, width, weight, italic, underline);
  if (m_font)
    DeleteObject(reinterpret_cast<HGDIOBJ>(m_font));
  m_font = Lum::Gdi::Glyph::AppGlyphCharStyle::CreateFontFor(m_captionFont);
}

void AppImageListBox::ApplySpacing() {
  // Has to run after a gap changes, since the base computes its grid from the cell size. An 80
  // pixel wide image with a gap of 10 gives 90 pixel columns.
  SetItemSize(m_columnGap + m_imageWidth, m_captionHeight + m_imageHeight + m_rowGap);
}

void AppImageListBox::SetHorizontalSpacing(int gap) {
  m_rowGap = gap;
  ApplySpacing();
}

void AppImageListBox::SetVerticalSpacing(int gap) {
  m_columnGap = gap;
  ApplySpacing();
}

void AppImageListBox::DrawItem(Lum::LumPainter* painter, const RECT* cell, const WCHAR* key, void* data,
                               bool selected, bool focused) {
  (void)key;
  AppImageListBoxItem* item = ItemOf(data);
  if (!item)
    return;
  // The spare cell space is split evenly: a gap of 10 leaves 5 pixels on either side of the image.
  int x = cell->left + (m_itemWidth - m_imageWidth) / 2;
  int y = cell->top + (m_itemHeight - m_imageHeight - m_captionHeight) / 2;
  if (item->image)
    painter->Blit(x, y, m_imageWidth, m_imageHeight, item->image, 0, 0, item->transparent, 100, 1);
  // The tint goes over the image and the focus frame comes last, so neither is covered by the
  // picture.
  if (selected)
    painter->FillRectAlpha(x, y, m_imageWidth - 1, m_imageHeight - 1, m_selectionColour, m_selectionColour, 40);
  if (focused)
    painter->DrawFrame(x, y, m_imageWidth - 1, m_imageHeight - 1, m_focusColour);
}
