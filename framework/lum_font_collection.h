// LumFontCollection: the application's bitmap fonts by name.
#pragma once

#include <map>
#include <string>

class LumFontBuffer;

class LumFontCollection {
 public:
  LumFontCollection() = default;
  ~LumFontCollection();
  LumFontCollection(const LumFontCollection&) = delete;
  LumFontCollection& operator=(const LumFontCollection&) = delete;

  // Takes ownership of the font and returns true; false (the font stays the caller's) when the
  // name is already taken.
  bool AddBitmapFont(const char* name, LumFontBuffer* font);
  // The font, or null.
  LumFontBuffer* GetBitmapFont(const char* name) const;
  // Deletes every font.
  void Release();

 private:
  std::map<std::string, LumFontBuffer*> m_fonts;  // owned
};

namespace Lum {
using ::LumFontCollection;
}  // namespace Lum
