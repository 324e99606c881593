// AppEdit: single-line text field with caret, selection, horizontal scroll and password display.
#pragma once

#include <string>

#include "framework/lum_component.h"

class LuSurface;

// Takes characters as WM_LUM_KEYBOARDCHAR (8 backspace, 127 delete, 30 and 31 caret moves),
// places the caret and selects with the pen, blinks its caret on element timer 1 (400 ms) and
// reports LUMN_CHANGED after every edit and LUMN_CLICKED at the pen-up ending a gesture.
// Indices count UTF-16 code units.
class AppEdit : public LumComponent {
 public:
  static constexpr DWORD kPasswordStyle = 0x20;
  static constexpr int kCaretTimer = 1;
  static constexpr int kBlinkMs = 400;

  AppEdit(int id, int x, int y, int width, int height, DWORD style, LumElement* parent);
  // Stops the blink timer and deletes the GDI font.
  ~AppEdit() override;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  virtual void DrawCaret(Lum::LumPainter* painter);
  virtual void DrawPendingMark(Lum::LumPainter* painter);
  // The text as shown: asterisks in password style (with the character left of the caret in
  // clear while pending).
  virtual void GetDisplayText(std::u16string* out);

  // Keeps the first maximum-length characters; the caret goes to the end and the view scrolls
  // so that the end is visible. No notification, no repaint.
  void SetText(const WCHAR* text);
  const WCHAR* GetText() const { return m_text.c_str(); }
  void SetMaxLength(int length) { m_maxLength = length; }
  // Creates the text font (owned), deleting a previous one.
  void SetFont(const WCHAR* face, int height, int width, int weight, bool italic, bool underline, bool strikeOut,
               int escapement, int orientation, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
               BYTE pitchAndFamily);
  // The six-argument form the screens use: no strike-out, default character set, other fields 0.
  void SetFont(const WCHAR* face, int height, int width, int weight, bool italic, bool underline);
  void SetTextColor(COLORREF colour) { m_textColour = colour; }
  void SetHighlightColor(COLORREF colour) { m_highlightColour = colour; }
  void SetHighlightTextColor(COLORREF colour) { m_highlightTextColour = colour; }
  void SetHorizontalMargins(int left, int right);
  void SetVerticalMargins(int top, int bottom);
  void SetBackgroundImages(LuSurface* normal, LuSurface* editing, LuSurface* disabled);
  void SetTransparentColor(COLORREF colour) { m_transparent = colour; }
  void SetFillColor(COLORREF colour) { m_fillColour = colour; }
  void SetFrameColor(COLORREF colour) { m_frameColour = colour; }
  bool IsEditing() const { return m_editing; }

  int GetCaret() const { return m_caret; }
  int GetSelectionStart() const { return m_selStart; }
  int GetFirstVisible() const { return m_firstVisible; }
  bool IsPending() const { return m_pending; }
  bool IsCaretVisible() const { return m_caretVisible; }

 protected:
  // Width in pixels of characters [from, to) of text with the edit's font; 0 for an empty range.
  int Extent(const std::u16string& text, int from, int to) const;
  int InnerWidth() const;
  // The text index under a pen position (x in the parent's coordinates).
  int IndexAt(LPARAM lparam, const std::u16string& display) const;
  void ScrollBack();
  void GetTextArea(RECT* area) const;
  // Removes the selection; caret and selection start go to its start.
  void DeleteSelection();
  void OnCharacter(WCHAR ch);
  void StartBlink();
  void StopBlink();
  // Repaints the screen, or draws only the field at once.
  void Redraw(bool fieldOnly);
  // A pen message (down, move, up): down anchors the selection, a drag moves the caret, up puts
  // the ends in order and reports LUMN_CLICKED. The message is handled.
  int OnPen(UINT msg, WPARAM wparam, LPARAM lparam, int* handled, bool redrawFieldOnly);

  DWORD m_style;
  int m_selStart = 0;
  int m_caret = 0;
  std::u16string m_text;
  int m_maxLength = 256;
  LuSurface* m_normalBackground = nullptr;  // not owned
  LuSurface* m_editingBackground = nullptr;
  LuSurface* m_disabledBackground = nullptr;
  COLORREF m_transparent = 0xFFFFFFFF;
  COLORREF m_fillColour = 0xFFFFFFFF;
  COLORREF m_highlightTextColour = 0xFFFFFFFF;
  COLORREF m_frameColour = 0;
  int m_opacity = 100;
  COLORREF m_textColour = 0;
  COLORREF m_highlightColour = 0xFFFFFF;
  HFONT m_font = nullptr;  // owned
  UINT m_textFormat = 0x804;  // DT_VCENTER | DT_NOPREFIX
  int m_firstVisible = 0;
  bool m_editing = false;
  bool m_penSelecting = false;
  bool m_caretVisible = false;
  bool m_pending = false;
  int m_leftMargin = 0;
  int m_rightMargin = 0;
  int m_topMargin = 2;
  int m_bottomMargin = 2;
  int m_caretTopInset = 0;
  int m_caretBottomInset = 0;
  int m_pendingInset = 2;
};
