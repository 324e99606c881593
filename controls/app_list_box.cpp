// AppListBox: a grid of equal cells showing a page of keyed items, with selection and scroll buttons.
#include "controls/app_list_box.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "controls/app_shape_frame.h"
#include "framework/app_button.h"
#include "framework/lum_app.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "framework/lum_rect.h"
#include "framework/lum_skin.h"

// Shows a window of a keyed item list in a grid and turns pen presses and Enter into selection
// changes. Size, margins and cell size determine the rows and columns; m_topIndex picks the item
// in the first cell, and hit testing and drawing both count on from there. ActivateItem changes
// the selection, then notifies the owner and requests a repaint. Subclasses paint the cells
// through DrawItem, and those that own item data free it through the owned-item helpers.
AppListBox::AppListBox(int id, int x, int y, int width, int height, int selectionMode, int itemWidth,
                       int itemHeight, LumElement* parent)
    : LumComponentGroup(id, nullptr, parent),
      m_itemWidth(itemWidth),
      m_itemHeight(itemHeight),
      m_selectionMode(selectionMode) {
  RECT rect{x, y, x + width - 1, y + height - 1};
  AppListBox::SetRect(&rect);
  SetFocusable(true);
}

AppListBox::~AppListBox() = default;

// Must run whenever the size, a margin or the cell size changes. Division drops partial cells:
// height 100 with a border of 2, no margins and cells 30 high gives 96 / 30 = 3 rows. A cell size
// of zero or less gives no rows or columns instead of a division by zero.
void AppListBox::ComputeGrid() {
  int w = GetWidth();
  int h = GetHeight();
  m_rows = m_itemHeight > 0 ? (h - 2 * m_border - m_topMargin - m_bottomMargin) / m_itemHeight : 0;
  m_columns = m_itemWidth > 0 ? (w - 2 * m_border - m_leftMargin - m_rightMargin) / m_itemWidth : 0;
  // Margins larger than the control would make the counts negative.
  m_rows = std::max(m_rows, 0);
  m_columns = std::max(m_columns, 0);
}

void AppListBox::SetRect(const RECT* rect) {
  // The base goes first so that ComputeGrid reads the new width and height.
  LumComponentGroup::SetRect(rect);
  ComputeGrid();
}

void AppListBox::SetItemSize(int width, int height) {
  m_itemWidth = width;
  m_itemHeight = height;
  ComputeGrid();
}

void AppListBox::SetItemWidth(int width) {
  m_itemWidth = width;
  ComputeGrid();
}

void AppListBox::SetItemLayout(int top, int bottom, int left, int right) {
  m_topMargin = top;
  m_bottomMargin = bottom;
  m_leftMargin = left;
  m_rightMargin = right;
  ComputeGrid();
}

// Keys are unique, and a null key counts as the empty string. On false the list has not taken the
// data, so it remains the caller's to free.
bool AppListBox::AddItem(const WCHAR* key, void* data) {
  if (IndexOfItem(key) >= 0)
    return false;
  m_items.push_back(AppListBoxItem{key ? key : u"", data});
  return true;
}

bool AppListBox::AddItemWithUniqueKey(void* data) {
  // A repeated random number within one millisecond would make a duplicate key: draw again.
  for (;;) {
    SYSTEMTIME now;
    GetSystemTime(&now);
    char text[80];
    std::snprintf(text, sizeof text, "%d-%d-%d-%d-%d-%d", now.wDay, now.wHour, now.wMinute, now.wSecond,
                  now.wMilliseconds, std::rand());
    // The text holds only digits and dashes, so widening it character by character is enough.
    std::u16string key(text, text + std::char_traits<char>::length(text));
    if (IndexOfItem(key.c_str()) < 0) {
      m_items.push_back(AppListBoxItem{key, data});
      return true;
    }
  }
}

// A linear search; callers rely on -1 for a missing key.
int AppListBox::IndexOfItem(const WCHAR* key) const {
  std::u16string_view k = key ? key : u"";
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].key == k)
      return static_cast<int>(i);
  }
  return -1;
}

// The output is written only on success, and a found item may still hold null data.
bool AppListBox::FindItem(const WCHAR* key, void** data) {
  int i = IndexOfItem(key);
  if (i < 0)
    return false;
  if (data)
    *data = m_items[i].data;
  return true;
}

bool AppListBox::GetItemData(int index, void** data) const {
  if (index < 0 || index >= GetCount())
    return false;
  if (data)
    *data = m_items[index].data;
  return true;
}

const WCHAR* AppListBox::GetItemKey(int index) const {
  if (index < 0 || index >= GetCount())
    return nullptr;
  // Points into the item's own string, so adding or removing items can invalidate it.
  return m_items[index].key.c_str();
}

const WCHAR* AppListBox::GetFirstItemText() const { return m_items.empty() ? nullptr : m_items[0].key.c_str(); }

const WCHAR* AppListBox::GetSelectedText() const { return m_currentText.empty() ? nullptr : m_currentText.c_str(); }

bool AppListBox::IsItemSelected(const WCHAR* key) const {
  std::u16string_view k = key ? key : u"";
  return std::find(m_selection.begin(), m_selection.end(), k) != m_selection.end();
}

void AppListBox::SelectItem(const WCHAR* key, int on) {
  std::u16string k = key ? key : u"";
  auto it = std::find(m_selection.begin(), m_selection.end(), k);
  // Values of on other than 0 and 1 change nothing. The key is not checked against the items.
  if (on == 1 && it == m_selection.end())
    m_selection.push_back(k);
  else if (on == 0 && it != m_selection.end())
    m_selection.erase(it);
}

void AppListBox::ToggleSelection(const std::u16string& key) {
  auto it = std::find(m_selection.begin(), m_selection.end(), key);
  if (it == m_selection.end())
    m_selection.push_back(key);
  else
    m_selection.erase(it);
}

// The top index is an item index: it always names the first item of a row of the grid.
void AppListBox::SetCurrentItem(const WCHAR* key) {
  // Null clears the current item but leaves the scroll position alone.
  if (!key) {
    m_currentText.clear();
    return;
  }
  int i = IndexOfItem(key);
  // An unknown key is treated as the position just past the last item.
  if (i < 0)
    i = GetCount();
  // Keeps the divisions below valid when no column fits.
  int columns = std::max(m_columns, 1);
  int page = columns * m_rows;
  // Scrolls only when the item is off the page, and just far enough. With 3 columns, 2 rows and
  // top 0, item 7 is past the page, so top becomes (2 - 2 + 1) * 3 = 3 and items 3 to 8 show.
  if (i < m_topIndex)
    m_topIndex = (i / columns) * columns;
  else if (i > m_topIndex + page - 1)
    m_topIndex = std::max((i / columns - m_rows + 1) * columns, 0);
  m_currentText = key;
}

bool AppListBox::Scroll(int pages) {
  int count = GetCount();
  if (m_topIndex == count - 1)
    return false;
  // One unit moves by one row, not by a full page: with 3 columns, Scroll(1) takes the top from 0
  // to 3.
  m_topIndex += pages * m_columns;
  // Stops with the last items filling the page. With 4 items on 6 cells this is -2, which is why
  // the check against 0 has to come after it.
  int last = count - m_rows * m_columns;
  if (m_topIndex > last)
    m_topIndex = last;
  if (m_topIndex < 0)
    m_topIndex = 0;
  return true;
}

bool AppListBox::ScrollBack(int pages) {
  if (m_topIndex == 0)
    return false;
  m_topIndex = std::max(m_topIndex - pages * m_columns, 0);
  return true;
}

// The index must be valid; the callers check it. Removing an item above the page moves the top
// down by one, so the same item stays in the first cell: top 6 becomes 5.
void AppListBox::RemoveAt(int index) {
  m_items.erase(m_items.begin() + index);
  if (index < m_topIndex)
    --m_topIndex;
}

void AppListBox::DeleteItem(int index) {
  if (index < 0 || index >= GetCount())
    return;
  RemoveAt(index);
}

void AppListBox::RemoveItem(const WCHAR* key) {
  int i = IndexOfItem(key);
  if (i >= 0)
    RemoveAt(i);
}

// Drops the data pointers without freeing them; owners go through ClearOwnedItems.
void AppListBox::Clear() {
  m_items.clear();
  m_selection.clear();
  m_topIndex = 0;
  m_currentText.clear();
  m_focusedIndex = 0;
}

void AppListBox::DeleteOwnedItem(int index, FreeItemData freeData) {
  void* data = nullptr;
  // The data is fetched before the removal, since afterwards the index would name the next item.
  if (!GetItemData(index, &data))
    return;
  // Qualified because the subclass's override calls this helper; a virtual call would recurse. The
  // item leaves the list before its data is freed, so no entry points to freed memory.
  AppListBox::DeleteItem(index);
  freeData(data);
}

void AppListBox::RemoveOwnedItem(const WCHAR* key, FreeItemData freeData) {
  void* data = nullptr;
  if (!FindItem(key, &data))
    return;
  AppListBox::RemoveItem(key);
  freeData(data);
}

void AppListBox::ClearOwnedItems(FreeItemData freeData) {
  // The entries hold freed pointers until the clear below, so freeData must not use the list. It
  // also receives null for items without data.
  for (const AppListBoxItem& item : m_items)
    freeData(item.data);
  AppListBox::Clear();
}

// Relative to the list box. Hit testing and drawing share this result, so a press selects the cell
// drawn under it.
void AppListBox::GetGridOrigin(POINT* origin) const {
  int w = GetWidth();
  int h = GetHeight();
  origin->x = m_border + m_leftMargin + (w - m_columns * m_itemWidth - m_rightMargin - m_leftMargin) / 2;
  origin->y = m_border + m_topMargin + (h - m_rows * m_itemHeight - m_bottomMargin - m_topMargin) / 2;
}

int AppListBox::ItemIndexAt(int x, int y) const {
  if (m_itemWidth <= 0 || m_itemHeight <= 0)
    return -1;
  POINT origin;
  GetGridOrigin(&origin);
  int dx = x - origin.x;
  int dy = y - origin.y;
  // Checked before dividing, because integer division rounds toward zero and -5 / 30 would land in
  // column 0.
  if (dx < 0 || dy < 0)
    return -1;
  int column = dx / m_itemWidth;
  int row = dy / m_itemHeight;
  if (column >= m_columns || row >= m_rows)
    return -1;
  // May lie past the last item when the cell is empty; ActivateItem checks for that. With top 6
  // and 3 columns, row 1 and column 2 give 11.
  return m_topIndex + row * m_columns + column;
}

// The index must be valid. Single mode looks at m_currentText and multiple mode at m_selection;
// other modes show nothing selected.
bool AppListBox::IsItemShownSelected(int index) const {
  const std::u16string& key = m_items[index].key;
  if (m_selectionMode == kSelectSingle)
    return key == m_currentText;
  if (m_selectionMode == kSelectMultiple)
    return std::find(m_selection.begin(), m_selection.end(), key) != m_selection.end();
  return false;
}

void AppListBox::DrawCells(Lum::LumPainter* painter, int x0, int y0, bool focusedLook) {
  int index = m_topIndex;
  for (int r = 0; r < m_rows; ++r) {
    for (int c = 0; c < m_columns; ++c, ++index) {
      // Items fill the cells in order, so the first index past the end finishes the whole grid.
      if (index < 0 || index >= GetCount())
        return;
      // Right and bottom are inclusive: a 30 pixel cell at 100 ends at 129.
      RECT cell{x0 + c * m_itemWidth, y0 + r * m_itemHeight, x0 + c * m_itemWidth + m_itemWidth - 1,
                y0 + r * m_itemHeight + m_itemHeight - 1};
      const AppListBoxItem& item = m_items[index];
      DrawItem(painter, &cell, item.key.c_str(), item.data, IsItemShownSelected(index),
               focusedLook && index == m_focusedIndex);
    }
  }
}

int AppListBox::DrawInFrame(Lum::LumPainter* painter, const COLORREF* colours, int thickness, bool focusedLook) {
  if (!painter || !IsVisible() || !GetLayer() || !GetLayer()->IsVisible())
    return 0;
  Lum::LumClipScope clip(painter, nullptr);
  POINT pos{0, 0};
  GetScreenPos(&pos);
  // A child with id 1 suppresses the plain frame.
  if (colours && !FindChild(1))
    DrawFrame(painter, pos.x, pos.y, GetWidth(), GetHeight(), colours, thickness, 0xFFFFFFFF, 100);
  // Children such as the scroll buttons are painted before the cells.
  LumComponentGroup::Draw(painter);
  POINT origin;
  GetGridOrigin(&origin);
  DrawCells(painter, pos.x + origin.x, pos.y + origin.y, focusedLook);
  return 1;
}

int AppListBox::Draw(Lum::LumPainter* painter) { return DrawInFrame(painter, nullptr, 0, true); }

// Sends the paint message at once, unlike the posted one in ActivateItem. With a painter present,
// its clip is replaced for the paint and restored afterwards.
void AppListBox::RepaintScreenNow() {
  Lum::LumPainter* painter = Lum::GetAppPainter();
  if (!painter) {
    Lum::SendAppMessage(WM_PAINT, 0, 0);
    return;
  }
  RECT saved = painter->GetClipRect();
  painter->PushClip(nullptr, nullptr);
  Lum::SendAppMessage(WM_PAINT, 0, 0);
  painter->PopClip(&saved);
}

void AppListBox::ActivateItem(int index) {
  if (index >= 0 && index < GetCount()) {
    std::u16string key = m_items[index].key;
    if (m_selectionMode == kSelectSingle)
      SetCurrentItem(key.c_str());
    else
      ToggleSelection(key);
  }
  // Sent after the selection has changed, so the handler reads the new one. It also goes out for
  // an empty cell, where the selection stays as it was.
  Notify(LUMN_CHANGED, nullptr);
  Lum::PostAppMessage(WM_PAINT, 0, 0);
}

int AppListBox::OnEnter(int index, int* handled) {
  ActivateItem(index);
  // Draws the list immediately as well, ahead of the posted repaint.
  if (Lum::LumPainter* painter = Lum::GetAppPainter())
    Draw(painter);
  *handled = 1;
  return 0;
}

int AppListBox::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  (void)app;
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      // Without selection the press stays unhandled.
      if (m_selectionMode == kSelectNone)
        return 0;
      *handled = 1;
      // The group delivers the point relative to the list box.
      int i = ItemIndexAt(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      // A press outside the grid is still claimed, but it only repaints.
      if (i < 0) {
        RepaintScreenNow();
        return 0;
      }
      ActivateItem(i);
      return 0;
    }
    case WM_KEYUP:
      if (wparam != VK_RETURN)
        return 0;
      return OnEnter(m_focusedIndex, handled);
    // The selection was made at the press, so the release is claimed without further action.
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_LUM_SETFOCUS:
    case WM_LUM_KILLFOCUS:
      *handled = 1;
      return 0;
    default:
      return 0;
  }
}

int AppListBox::CreateScrollButton(AppListBox* list, bool down, int x, int y, LumSkin* skin, const char* normal,
                                   const char* pressed, const char* disabled) {
  int w = 0;
  int h = 0;
  // Size, colour key and opacity all come from the normal image, and the other images are shown
  // with the same values.
  skin->GetImageBits(normal, &w, &h);
  COLORREF key = 0xFFFFFFFF;
  skin->GetTransparentColor(normal, &key);
  int opacity = 100;
  skin->GetOpacity(normal, &opacity);
  int id = down ? kDownButtonId : kUpButtonId;
  auto* button = new AppButton(id, x, y, w, h, list);
  button->SetNormalImage(skin->GetImage(normal));
  LuSurface* pressedImage = skin->GetImage(pressed);
  button->SetPressedImage(pressedImage);
  button->SetFocusImage(pressedImage);
  // Without a disabled image the pressed one stands in, as it does for the focus look.
  button->SetDisabledImage(disabled ? skin->GetImage(disabled) : pressedImage);
  button->SetTransparentColor(key);
  button->SetOpacity(opacity);
  // The list itself is the handler's target, and the button id tells OnScrollNotify which way to
  // scroll.
  button->SetHandler(list, &AppListBox::OnScrollNotify);
  list->AddComponent(kScrollLayer, button);
  return id;
}

int AppListBox::OnScrollNotify(void* target, LumApp* app, LumComponent* button, int code) {
  (void)app;
  (void)code;
  auto* list = static_cast<AppListBox*>(target);
  // Any notification from a scroll button moves the list by one row, whatever its code.
  if (button->GetId() == kUpButtonId)
    list->ScrollBack(1);
  else if (button->GetId() == kDownButtonId)
    list->Scroll(1);
  RepaintScreenNow();
  return 1;
}
