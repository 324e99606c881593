// AppFontStruct: the description of a GDI font for controls that draw with GDI.
#pragma once

#include "platform/win32.h"

class AppFontStruct {
 public:
  AppFontStruct();
  // The face name is cut to 31 characters.
  AppFontStruct(const WCHAR* face, int height, int width, int weight, bool italic, bool underline);
  virtual ~AppFontStruct() = default;

  const WCHAR* GetFaceName() const { return m_faceName; }
  int GetHeight() const { return m_height; }
  int GetWidth() const { return m_width; }
  int GetWeight() const { return m_weight; }
  bool IsItalic() const { return m_italic; }
  bool IsUnderline() const { return m_underline; }
  void SetFaceName(const WCHAR* face);
  void SetHeight(int height) { m_height = height; }
  void SetWidth(int width) { m_width = width; }
  void SetWeight(int weight) { m_weight = weight; }
  void SetItalic(bool italic) { m_italic = italic; }
  void SetUnderline(bool underline) { m_underline = underline; }
  void Assign(const AppFontStruct& other);
  // Face names compared exactly (case matters), every other field equal.
  bool IsEqual(const AppFontStruct& other) const;
  bool IsDifferent(const AppFontStruct& other) const { return !IsEqual(other); }

 private:
  WCHAR m_faceName[32] = {};
  int m_height = 12;
  int m_width = 0;
  int m_weight = 400;
  bool m_italic = false;
  bool m_underline = false;
};
