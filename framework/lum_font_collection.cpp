// LumFontCollection: the application's bitmap fonts by name.
#include "framework/lum_font_collection.h"

#include "framework/lum_font_buffer.h"

// Maps names to fonts and deletes the fonts it accepted, in Release or on destruction, so a
// pointer from GetBitmapFont must not be used after either.
LumFontCollection::~LumFontCollection() { Release(); }

bool LumFontCollection::AddBitmapFont(const char* name, LumFontBuffer* font) {
  if (!name) return false;
  return m_fonts.emplace(name, font).second;
}

LumFontBuffer* LumFontCollection::GetBitmapFont(const char* name) const {
  if (!name) return nullptr;
  auto it = m_fonts.find(name);
  return it == m_fonts.end() ? nullptr : it->second;
}

void LumFontCollection::Release() {
  for (auto& [name, font] : m_fonts) delete font;
  m_fonts.clear();
}
