// AppShapeEdit: the game's edit field, drawn in a bevelled frame; the pen redraws only the field.
#pragma once

#include "controls/app_edit.h"
#include "controls/app_shape_frame.h"

class AppShapeEdit : public AppEdit {
 public:
  static constexpr int kMaxShown = 99;  // characters drawn at most

  AppShapeEdit(int id, int x, int y, int width, int height, DWORD style, LumElement* parent);
  ~AppShapeEdit() override = default;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  // The caret and the pending mark are placed by measuring the whole display text, not the
  // shortened copy that is drawn, so they stay where the characters are.
  void DrawCaret(Lum::LumPainter* painter) override;
  void DrawPendingMark(Lum::LumPainter* painter) override;

 private:
  AppShapeColors m_normalColours;
  AppShapeColors m_focusedColours;
  int m_thickness = 3;
};
