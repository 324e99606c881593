// AppShapeRichEdit: the rich-text edit in the bevelled frame, one colour set per focus state.
#pragma once

#include "controls/app_rich_edit.h"
#include "controls/app_shape_frame.h"

class AppShapeRichEdit : public Lum::AppRichEdit {
 public:
  AppShapeRichEdit(int id, int x, int y, int width, int height, LumSkin* skin, DWORD flags, LumElement* parent);
  ~AppShapeRichEdit() override = default;

 protected:
  // The frame, blitted with the edit's key colour and background opacity.
  void DrawBackground(Lum::LumPainter* painter, int x, int y, int width, int height) override;

 private:
  AppShapeColors m_normalColours;
  AppShapeColors m_focusedColours;
  int m_thickness = 3;
};
