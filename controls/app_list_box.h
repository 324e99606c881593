// AppListBox: a grid of equal cells showing a page of keyed items, with selection and scroll buttons.
#pragma once

#include <string>
#include <vector>

#include "framework/lum_component_group.h"

class LumSkin;

struct AppListBoxItem {
  std::u16string key;
  void* data;  // owned by the derived list box that created it
};

// Cells are filled left to right and top to bottom from the top index (an item index). Drawing
// and tap mapping share one grid origin (GetGridOrigin), so the cell drawn is the cell tapped.
// Reports LUMN_CHANGED after every tap on a cell and every Enter. Keys are compared whole and
// case-sensitive.
class AppListBox : public LumComponentGroup {
 public:
  enum { kUpButtonId = 2, kDownButtonId = 3, kScrollLayer = 2 };
  enum { kSelectNone = 0, kSelectSingle = 1, kSelectMultiple = 2 };

  AppListBox(int id, int x, int y, int width, int height, int selectionMode, int itemWidth, int itemHeight,
             LumElement* parent);
  ~AppListBox() override;

  void SetRect(const RECT* rect) override;
  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  virtual void SetItemLayout(int top, int bottom, int left, int right);
  virtual void DeleteItem(int index);
  virtual void RemoveItem(const WCHAR* key);
  virtual void Clear();
  virtual void DrawItem(Lum::LumPainter* painter, const RECT* cell, const WCHAR* key, void* data, bool selected,
                        bool focused) = 0;

  void SetItemSize(int width, int height);
  void SetItemWidth(int width);
  int GetRows() const { return m_rows; }
  int GetColumns() const { return m_columns; }
  int GetTopIndex() const { return m_topIndex; }
  int GetCount() const { return static_cast<int>(m_items.size()); }
  int GetItemWidth() const { return m_itemWidth; }
  int GetItemHeight() const { return m_itemHeight; }
  int GetSelectionMode() const { return m_selectionMode; }
  int GetFocusedIndex() const { return m_focusedIndex; }
  void SetFocusedIndex(int index) { m_focusedIndex = index; }
  // Refused (false) when an item with an equal key exists.
  bool AddItem(const WCHAR* key, void* data);
  // Appends under a key made from the system time and a random number; never fails.
  bool AddItemWithUniqueKey(void* data);
  bool FindItem(const WCHAR* key, void** data);
  int IndexOfItem(const WCHAR* key) const;
  bool GetItemData(int index, void** data) const;
  const WCHAR* GetItemKey(int index) const;
  const WCHAR* GetFirstItemText() const;
  const WCHAR* GetSelectedText() const;
  bool IsItemSelected(const WCHAR* key) const;
  // on 1 adds the key to the selection, 0 removes it; other values do nothing.
  void SelectItem(const WCHAR* key, int on);
  // Makes the key current and scrolls its row into view; null only clears the current text.
  void SetCurrentItem(const WCHAR* key);
  int GetSelectionCount() const { return static_cast<int>(m_selection.size()); }
  // One page is one row of items.
  bool Scroll(int pages);
  bool ScrollBack(int pages);
  // The cell under a point in the list box's coordinates, as an item index; -1 outside the grid.
  int ItemIndexAt(int x, int y) const;
  // Adds an up (id 2) or down (id 3) scroll button on layer 2; returns its id.
  static int CreateScrollButton(AppListBox* list, bool down, int x, int y, LumSkin* skin, const char* normal,
                                const char* pressed, const char* disabled);
  // Notification handler of the scroll buttons.
  static int OnScrollNotify(void* list, LumApp* app, LumComponent* button, int code);

 protected:
  // Top-left corner of cell (0, 0) relative to the list box.
  virtual void GetGridOrigin(POINT* origin) const;
  void ComputeGrid();
  // Draws the cells of the page with their origin at (x0, y0) in screen coordinates.
  void DrawCells(Lum::LumPainter* painter, int x0, int y0, bool focusedLook);
  // The whole list box unclipped: the bevelled frame in colours (none for null, nor while a
  // child 1 covers it), the children, then the cells.
  int DrawInFrame(Lum::LumPainter* painter, const COLORREF* colours, int thickness, bool focusedLook);
  bool IsItemShownSelected(int index) const;
  void ToggleSelection(const std::u16string& key);
  // A tap or Enter on item index: makes it current (single selection) or toggles it (multiple),
  // then reports LUMN_CHANGED and posts a repaint. An index outside the items only reports.
  void ActivateItem(int index);
  // Enter on item index: ActivateItem, then draws the list box at once; the key is handled.
  int OnEnter(int index, int* handled);
  // Repaints the whole screen at once, inside one repaint bracket.
  static void RepaintScreenNow();
  void RemoveAt(int index);
  // Removal in list boxes that own their item data: the item leaves the list, then freeData
  // releases its data. Nothing happens for an index or key not in the list.
  using FreeItemData = void (*)(void* data);
  void DeleteOwnedItem(int index, FreeItemData freeData);
  void RemoveOwnedItem(const WCHAR* key, FreeItemData freeData);
  void ClearOwnedItems(FreeItemData freeData);

  std::vector<AppListBoxItem> m_items;
  std::vector<std::u16string> m_selection;
  std::u16string m_currentText;
  int m_focusedIndex = 0;
  int m_border = 1;
  int m_itemWidth;
  int m_itemHeight;
  int m_selectionMode;
  int m_leftMargin = 3;
  int m_rightMargin = 3;
  int m_topMargin = 3;
  int m_bottomMargin = 3;
  int m_rows = 0;
  int m_columns = 0;
  int m_topIndex = 0;
};
