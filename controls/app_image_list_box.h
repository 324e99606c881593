// AppImageListBox: a list box whose items are images (pictures chosen from a grid).
#pragma once

#include <string>

#include "controls/app_list_box.h"
#include "framework/app_font_struct.h"

class LuSurface;

struct AppImageListBoxItem {
  std::u16string caption;  // stored, not drawn
  LuSurface* image;        // not owned
  COLORREF transparent;    // the image's colour key
  int value;
};

// Owns one AppImageListBoxItem per item. Cells are the image size plus the gaps.
class AppImageListBox : public AppListBox {
 public:
  AppImageListBox(int id, int x, int y, int width, int height, int selectionMode, int imageWidth, int imageHeight,
                  LumElement* parent);
  // Frees every item record and deletes the GDI font.
  ~AppImageListBox() override;

  void DeleteItem(int index) override;
  void RemoveItem(const WCHAR* key) override;
  void Clear() override;
  void DrawItem(Lum::LumPainter* painter, const RECT* cell, const WCHAR* key, void* data, bool selected,
                bool focused) override;

  // Refused (false, the record freed) when the key exists.
  bool AddImageItem(const WCHAR* key, const WCHAR* caption, LuSurface* image, int value, COLORREF transparent);
  // 0 when there is no item with that key.
  int GetItemValue(const WCHAR* key);
  void SetFont(const WCHAR* face, int height, int width, int weight, bool italic, bool underline);
  void SetTextColor(COLORREF colour) { m_textColour = colour; }
  // Row gap: cell height = caption height + image height + gap.
  void SetHorizontalSpacing(int gap);
  // Column gap: cell width = image width + gap.
  void SetVerticalSpacing(int gap);
  int GetImageWidth() const { return m_imageWidth; }
  int GetImageHeight() const { return m_imageHeight; }

 protected:
  void ApplySpacing();

  AppFontStruct m_captionFont;
  HFONT m_font = nullptr;  // owned
  COLORREF m_textColour = 0;
  COLORREF m_selectionColour = 0xFF0000;
  COLORREF m_focusColour = 0x800000;
  int m_imageWidth;
  int m_imageHeight;
  int m_rowGap = 10;
  int m_columnGap = 10;
  int m_captionHeight = 0;
  UINT m_captionFormat = 0x20;  // DT_SINGLELINE
};
