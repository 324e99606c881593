// AppFontStruct: the description of a GDI font for controls that draw with GDI.
#include "framework/app_font_struct.h"

// Holds a font description as plain values, with the face name in a fixed array of 32 characters
// that SetFaceName fills for both the second constructor and Assign.
AppFontStruct::AppFontStruct() = default;

AppFontStruct::AppFontStruct(const WCHAR* face, int height, int width, int weight, bool italic, bool underline)
    : m_height(height), m_width(width), m_weight(weight), m_italic(italic), m_underline(underline) {
  SetFaceName(face);
}

void AppFontStruct::SetFaceName(const WCHAR* face) {
  int i = 0;
  // Null gives an empty name. A 40-character name stops at i = 31, which leaves the last element
  // for the zero written below.
  for (; face && face[i] && i < 31; ++i) m_faceName[i] = face[i];
  for (; i < 32; ++i) m_faceName[i] = 0;
}

void AppFontStruct::Assign(const AppFontStruct& other) {
  SetFaceName(other.m_faceName);
  m_height = other.m_height;
  m_width = other.m_width;
  m_weight = other.m_weight;
  m_italic = other.m_italic;
  m_underline = other.m_underline;
}

bool AppFontStruct::IsEqual(const AppFontStruct& other) const {
  return wcscmp(m_faceName, other.m_faceName) == 0 && m_height == other.m_height && m_width == other.m_width &&
         m_weight == other.m_weight && m_italic == other.m_italic && m_underline == other.m_underline;
}
