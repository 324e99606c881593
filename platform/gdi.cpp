// GDI: device contexts, DIB sections, fonts and text drawn and measured with FreeType.
#include "platform/gdi.h"

#include "platform/last_error.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Lookup compares this tag before it casts an Object down to its real type, so each derived
// constructor must pass its own value. Stock marks the single placeholder that GetStockObject
// returns for non-font indices.
enum class Kind { Dc, Bitmap, Font, Stock };

// Base of whatever is handed out as a handle. A handle is the derived pointer reinterpreted and
// later read back as an Object*, so derived types must keep Object as their first base. The
// virtual destructor lets DeleteObject free a bitmap or a font through this type.
struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  // Raised by SelectObject and lowered by DeleteDC or when another object takes its place;
  // DeleteObject refuses while it is above zero.
  int selected = 0;  // device contexts holding it
  // Set on objects owned by State, which DeleteObject must not delete.
  bool stock = false;
};

// Owns its pixel memory. CreateDIBSection gives the same pointer to the caller, so that pointer is
// valid only until the bitmap is deleted.
struct Bitmap : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  ~Bitmap() override { std::free(bits); }
  int width = 0;
  int height = 0;
  // When true, the first row in memory is the lowest row of the picture; PutPixelBlend does the
  // flip.
  bool bottomUp = true;
  int bytesPerPixel = 3;
  // Bytes from one row to the next, rounded up to a multiple of 4.
  int pitch = 0;
  BYTE* bits = nullptr;
};

// A rendered character as kept in a font's cache: one coverage byte per pixel, 0 to 255, rows
// packed at exactly width bytes with no padding.
struct Glyph {
  int left = 0;     // from the pen position to the first column
  int top = 0;      // from the baseline up to the first row
  int width = 0;
  int rows = 0;
  int advance = 0;  // pixels
  std::vector<BYTE> coverage;
};

// One requested size and style. Several fonts may share a face, so each has its own FT_Size, which
// must be activated before the face is asked to scale or load anything.
struct Font : Object {
  Font() : Object(Kind::Font) {}
  ~Font() override {
    if (size) FT_Done_Size(size);
  }
  LOGFONTW logFont{};
  FT_Face face = nullptr;  // shared, owned by the face cache
  FT_Size size = nullptr;
  int ascent = 0;
  int descent = 0;
  int height = 0;
  int averageWidth = 0;
  int underlinePosition = 1;  // rows below the baseline
  // Filled by GetGlyph on first use. References to elements of an unordered_map survive later
  // insertions, so a returned Glyph stays valid while the font lives.
  std::unordered_map<char32_t, Glyph> glyphs;
};

// Drawing state behind an HDC. A null bitmap means that text can be measured but not drawn; a null
// font means that FontOf falls back to the system font.
struct Dc : Object {
  Dc() : Object(Kind::Dc) {}
  Bitmap* bitmap = nullptr;
  Font* font = nullptr;
  COLORREF textColour = 0;
  COLORREF bkColour = 0x00FFFFFF;
  int bkMode = OPAQUE;
};

// Process-wide tables behind the GDI calls. The mutex is recursive because public functions call
// each other while holding it, as SelectObject does with GetStockObject.
struct State {
  std::recursive_mutex mutex;
  FT_Library library = nullptr;
  // Remembers a failed FreeType start, so that it is neither retried nor reported again.
  bool libraryFailed = false;
  // Keyed by file path. A null value records a file that could not be opened.
  std::map<std::string, FT_Face> faces;
  // Addresses of the objects that exist now. A handle is looked up here before it is dereferenced,
  // so a stale or foreign pointer is rejected by its address alone.
  std::unordered_set<Object*> live;
  std::unique_ptr<Font> systemFont;
  std::unique_ptr<Object> stockOther;
};

State& GetState() {
  static State* state = new State;  // lives to the end of the process: objects may outlive statics
  return *state;
}

const char* kFontDir = "/usr/share/fonts/truetype/liberation2/";

// Stops at the terminator or at LF_FACESIZE, whichever comes first, since a full-length name may
// have no terminator. The lower-case result makes the substring tests in FontFile ignore case.
std::string Narrow(const WCHAR* face) {
  std::string out;
  for (int i = 0; i < LF_FACESIZE && face[i]; ++i) out.push_back(face[i] < 128 ? static_cast<char>(face[i]) : '?');
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Picks a font file by substrings of the face name, with sans as the default. "Courier New" with
// weight 700 and italic set gives LiberationMono-BoldItalic.ttf; "Tahoma" matches nothing and
// gives LiberationSans. Weights from FW_SEMIBOLD up count as bold.
std::string FontFile(const LOGFONTW& lf) {
  const std::string face = Narrow(lf.lfFaceName);
  std::string family = "LiberationSans";
  if (face.find("courier") != std::string::npos || face.find("mono") != std::string::npos)
    family = "LiberationMono";
  else if (face.find("times") != std::string::npos || face.find("serif") != std::string::npos)
    family = "LiberationSerif";
  const bool bold = lf.lfWeight >= FW_SEMIBOLD;
  const bool italic = lf.lfItalic != 0;
  const char* style = bold && italic ? "-BoldItalic" : bold ? "-Bold" : italic ? "-Italic" : "-Regular";
  return std::string(kFontDir) + family + style + ".ttf";
}

// Returns the shared face for a path, starting FreeType on the first call. The caller must hold
// the state mutex and must not free the face, which stays in the cache.
FT_Face LoadFace(const std::string& path) {
  State& st = GetState();
  if (!st.library && !st.libraryFailed) {
    if (FT_Init_FreeType(&st.library) != 0) {
      std::fprintf(stderr, "gdi: FT_Init_FreeType failed\n");
      st.libraryFailed = true;
    }
  }
  if (!st.library) return nullptr;
  auto it = st.faces.find(path);
  if (it != st.faces.end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(st.library, path.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "gdi: cannot open font %s\n", path.c_str());
    face = nullptr;
  }
  // Failures are stored too, so a missing file costs one attempt and one message.
  st.faces[path] = face;
  return face;
}

// Builds a font; null when no face file can be opened.
Font* MakeFont(const LOGFONTW& lf) {
  FT_Face face = LoadFace(FontFile(lf));
  if (!face) return nullptr;
  // Held by a unique_ptr so that the early return below frees the half-built font.
  auto font = std::make_unique<Font>();
  font->logFont = lf;
  font->face = face;
  if (FT_New_Size(face, &font->size) != 0) return nullptr;
  // FT_Set_Char_Size changes the active size of the face. Without this call it would resize
  // another font that shares the face.
  FT_Activate_Size(font->size);
  // Null when the face has no OS/2 table; the general face metrics then stand in. Their descender
  // is negative below the baseline, hence the sign change.
  const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const double upem = face->units_per_EM;
  const double winAscent = os2 ? os2->usWinAscent : face->ascender;
  const double winDescent = os2 ? os2->usWinDescent : -face->descender;
  const double avgWidth = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
  double em;
  // A negative height is the em size in pixels, a positive one the full cell height, and zero
  // means a cell of 12. With 2000 units per em, ascent 1800 and descent 500, a height of 23 gives
  // an em of 23 * 2000 / 2300 = 20.
  if (lf.lfHeight < 0)
    em = -lf.lfHeight;
  else if (lf.lfHeight > 0)
    em = lf.lfHeight * upem / (winAscent + winDescent);
  else
    em = 12 * upem / (winAscent + winDescent);
  em = std::clamp(em, 1.0, 2048.0);
  double emX = em;
  // A requested width scales only the horizontal em so that the average character gets that width:
  // with an average of 1000 units in 2000, a width of 8 gives emX = 16.
  if (lf.lfWidth > 0) emX = std::clamp(lf.lfWidth * upem / avgWidth, 1.0, 4096.0);
  // Sizes are in 64ths of a point, and at 72 dpi a point is a pixel, so an em of 20 is passed as
  // 1280.
  FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(emX * 64), static_cast<FT_F26Dot6>(em * 64), 72, 72);
  // Rounds up so that no part row is lost; the 0.01 keeps a tiny floating-point excess from adding
  // a row. With the figures 1800, 500 and em 20 this gives 18 and 5, a height of 23.
  font->ascent = static_cast<int>(std::ceil(winAscent * em / upem - 0.01));
  font->descent = static_cast<int>(std::ceil(winDescent * em / upem - 0.01));
  font->height = font->ascent + font->descent;
  font->averageWidth = static_cast<int>(std::lround(avgWidth * emX / upem));
  // The face stores this position as negative below the baseline. It is negated to count rows
  // downwards and kept at 1 or more, so the underline never lies on the baseline.
  font->underlinePosition = std::max(1, static_cast<int>(std::lround(-face->underline_position * em / upem)));
  return font.release();
}

// Builds the default font on first use and returns null when its file cannot be loaded. State owns
// it; it is also put in the live set so that its handle passes the same checks as other objects.
Font* SystemFont() {
  State& st = GetState();
  if (!st.systemFont) {
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfWeight = FW_NORMAL;
    const char16_t name[] = u"Tahoma";
    // sizeof counts the terminating zero, so the copied name is complete.
    std::memcpy(lf.lfFaceName, name, sizeof(name));
    st.systemFont.reset(MakeFont(lf));
    if (st.systemFont) {
      st.systemFont->stock = true;
      st.live.insert(st.systemFont.get());
    }
  }
  return st.systemFont.get();
}

// Turns a handle into a typed pointer, or null if it is null, unknown or of another kind. The live
// test must come before the kind test, which reads the object's memory. Call it with the mutex
// held.
template <class T>
T* Lookup(void* handle, Kind kind) {
  State& st = GetState();
  auto* object = static_cast<Object*>(handle);
  if (!object || st.live.count(object) == 0 || object->kind != kind) return nullptr;
  return static_cast<T*>(object);
}

// Sets one colour of a DC (the high byte dropped) and returns the old one; CLR_INVALID for an unknown DC.
COLORREF ExchangeDcColour(HDC handle, COLORREF Dc::*member, COLORREF colour) {
  State& st = GetState();
  std::lock_guard lock(st.mutex);
  Dc* dc = Lookup<Dc>(handle, Kind::Dc);
  if (!dc) return CLR_INVALID;
  const COLORREF old = dc->*member;
  dc->*member = colour & 0x00FFFFFFu;
  return old;
}

// Returns the cached glyph, rendering it on first use. If loading fails, an empty glyph with zero
// advance is cached, so the character takes no space and is not tried again.
const Glyph& GetGlyph(Font* font, char32_t c) {
  auto it = font->glyphs.find(c);
  if (it != font->glyphs.end()) return it->second;
  Glyph g;
  // Another font on the same face may have been the last one active.
  FT_Activate_Size(font->size);
  if (FT_Load_Char(font->face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
    FT_GlyphSlot slot = font->face->glyph;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(slot->bitmap.width);
    g.rows = static_cast<int>(slot->bitmap.rows);
    // Rounds 64ths of a pixel to the nearest whole pixel: 680 (about 10.6) becomes 712 >> 6 = 11.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
    for (int y = 0; y < g.rows; ++y) {
      // Source rows are pitch bytes apart, which may exceed the width, so they are copied one at a
      // time.
      const BYTE* src = slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
      if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        // Monochrome rows hold 8 pixels per byte with the leftmost in the high bit: x = 10 is byte
        // 1, mask 0x20.
        for (int x = 0; x < g.width; ++x) g.coverage[y * g.width + x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else {
        std::memcpy(g.coverage.data() + static_cast<size_t>(y) * g.width, src, g.width);
      }
    }
  }
  return font->glyphs.emplace(c, std::move(g)).first->second;
}

// Decodes UTF-16 (surrogate pairs joined, a lone surrogate shown as U+FFFD).
std::u32string Decode(const WCHAR* text, int count) {
  std::u32string out;
  for (int i = 0; i < count; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // Each half carries 10 bits: D83C DFB2 becomes 0x10000 + 0xF000 + 0x3B2 = 0x1F3B2.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    out.push_back(c);
  }
  return out;
}

int Length(const WCHAR* text) {
  int n = 0;
  while (text[n]) ++n;
  return n;
}

// One laid-out line. The underline flags run parallel to the text, so both must grow and shrink
// together; width is in pixels.
struct Line {
  std::u32string text;
  std::vector<bool> underline;
  int width = 0;
};

// A tab is measured as one space. DrawLine draws it the same way, so measured and drawn widths
// agree.
int Advance(Font* font, char32_t c) {
  if (c == '\t') c = ' ';
  return GetGlyph(font, c).advance;
}

int Width(Font* font, const std::u32string& s) {
  int w = 0;
  for (char32_t c : s) w += Advance(font, c);
  return w;
}

// Breaks text into lines by the format's rules.
std::vector<Line> Layout(Font* font, const std::u32string& raw, UINT format, int rectWidth) {
  // Prefix characters: "&x" underlines x, "&&" is one '&'.
  std::u32string text;
  // One flag per character of text, true where a prefix asks for an underline.
  std::vector<bool> marks;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (!(format & DT_NOPREFIX) && raw[i] == '&') {
      // A single '&' at the very end is dropped. Otherwise "&File" becomes "File" with F marked,
      // and "a&&b" becomes "a&b" with no mark.
      if (i + 1 >= raw.size()) break;
      ++i;
      text.push_back(raw[i]);
      marks.push_back(raw[i] != '&');
      continue;
    }
    text.push_back(raw[i]);
    marks.push_back(false);
  }
  std::vector<Line> lines;
  if (format & DT_SINGLELINE) {
    Line line;
    for (size_t i = 0; i < text.size(); ++i) {
      // On a single line, line breaks are left out rather than shown or obeyed, and DT_WORDBREAK
      // has no effect.
      if (text[i] == '\r' || text[i] == '\n') continue;
      line.text.push_back(text[i]);
      line.underline.push_back(marks[i]);
    }
    line.width = Width(font, line.text);
    lines.push_back(std::move(line));
    return lines;
  }
  const bool wrap = (format & DT_WORDBREAK) != 0;
  size_t i = 0;
  // Each turn lays out one paragraph and ends with a flush, so empty text still gives one empty
  // line and a closing line feed adds one.
  while (true) {
    // One paragraph: up to a line feed (CR LF, LF or CR).
    size_t end = i;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    Line current;
    // Finishes a line: trailing spaces go before the width is taken, so they do not shift centred
    // or right-aligned text. The line is then reset for reuse.
    auto flush = [&](Line& line) {
      while (!line.text.empty() && line.text.back() == ' ') {
        line.text.pop_back();
        line.underline.pop_back();
      }
      line.width = Width(font, line.text);
      lines.push_back(std::move(line));
      line = Line{};
    };
    // Appends text[from, to) to the current line; a word wider than the rectangle on its own is
    // broken between characters.
    auto addWord = [&](size_t from, size_t to) {
      const bool tooWide = Width(font, text.substr(from, to - from)) > rectWidth;
      for (size_t k = from; k < to; ++k) {
        // Requiring a non-empty line puts at least one character on each, even in a rectangle
        // narrower than a character. With characters 10 wide and a width of 25, "abcde" becomes
        // "ab", "cd", "e".
        if (tooWide && !current.text.empty() && Width(font, current.text) + Advance(font, text[k]) > rectWidth)
          flush(current);
        current.text.push_back(text[k]);
        current.underline.push_back(marks[k]);
      }
    };
    auto addSpaces = [&](size_t from, size_t to) {
      for (size_t k = from; k < to; ++k) {
        current.text.push_back(' ');
        current.underline.push_back(marks[k]);
      }
    };
    if (!wrap) {
      for (size_t k = i; k < end; ++k) {
        current.text.push_back(text[k]);
        current.underline.push_back(marks[k]);
      }
    } else {
      bool firstToken = true;
      size_t p = i;
      while (p < end) {
        // A token is a run of spaces [p, q) and the word after it [q, wordEnd). It joins the line
        // only if both fit: with characters 10 wide and a width of 50, "ab cd ef" breaks into "ab
        // cd" and "ef".
        size_t q = p;
        while (q < end && text[q] == ' ') ++q;
        size_t wordEnd = q;
        while (wordEnd < end && text[wordEnd] != ' ') ++wordEnd;
        if (current.text.empty()) {
          if (firstToken) addSpaces(p, q);  // leading spaces of a paragraph stay
          addWord(q, wordEnd);
        } else if (Width(font, current.text) + Width(font, text.substr(p, wordEnd - p)) <= rectWidth) {
          addSpaces(p, q);
          addWord(q, wordEnd);
        } else {
          flush(current);  // spaces at the break are dropped
          addWord(q, wordEnd);
        }
        firstToken = false;
        p = wordEnd;
      }
    }
    flush(current);
    if (end >= text.size()) break;
    // CR LF counts as one break and is skipped as a pair; a lone CR or LF skips one character.
    i = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

// Mixes a colour into one pixel, ignoring points outside the bitmap. y counts from the top, so in
// a bottom-up bitmap of height 10, y = 0 is memory row 9.
void PutPixelBlend(Bitmap* bm, int x, int y, COLORREF colour, int coverage) {
  if (x < 0 || y < 0 || x >= bm->width || y >= bm->height || coverage <= 0) return;
  const int row = bm->bottomUp ? bm->height - 1 - y : y;
  BYTE* p = bm->bits + static_cast<ptrdiff_t>(row) * bm->pitch + static_cast<ptrdiff_t>(x) * bm->bytesPerPixel;
  const int c[3] = {static_cast<int>(GetBValue(colour)), static_cast<int>(GetGValue(colour)),
                    static_cast<int>(GetRValue(colour))};
  // Channels lie in memory as blue, green, red; a fourth byte is left alone. Coverage 128 moves a
  // channel from 100 towards 200 by 50, and 255 gives the colour exactly.
  for (int k = 0; k < 3; ++k) p[k] = static_cast<BYTE>(p[k] + (c[k] - p[k]) * coverage / 255);
}

// Drawing limits in bitmap pixels; when l >= r or t >= b nothing is inside.
struct Clip {
  int l, t, r, b;  // half-open
  bool Contains(int x, int y) const { return x >= l && x < r && y >= t && y < b; }
};

// Draws one line with its top left corner at x, y. The DC must have a bitmap, which DrawTextW
// checks first.
void DrawLine(Dc* dc, Font* font, const Line& line, int x, int y, const Clip& clip) {
  Bitmap* bm = dc->bitmap;
  // The background is filled for the whole line before any glyph, so a glyph reaching into its
  // neighbour's cell is not painted over.
  if (dc->bkMode == OPAQUE) {
    for (int yy = y; yy < y + font->height; ++yy)
      for (int xx = x; xx < x + line.width; ++xx)
        if (clip.Contains(xx, yy)) PutPixelBlend(bm, xx, yy, dc->bkColour, 255);
  }
  const int baseline = y + font->ascent;
  int pen = x;
  for (size_t i = 0; i < line.text.size(); ++i) {
    const char32_t c = line.text[i] == '\t' ? U' ' : line.text[i];
    const Glyph& g = GetGlyph(font, c);
    for (int gy = 0; gy < g.rows; ++gy) {
      for (int gx = 0; gx < g.width; ++gx) {
        // top counts upwards from the baseline while y grows downwards, so it is subtracted.
        const int px = pen + g.left + gx, py = baseline - g.top + gy;
        if (clip.Contains(px, py)) PutPixelBlend(bm, px, py, dc->textColour, g.coverage[gy * g.width + gx]);
      }
    }
    if (font->logFont.lfUnderline || line.underline[i]) {
      const int uy = baseline + font->underlinePosition;
      for (int xx = pen; xx < pen + g.advance; ++xx)
        if (clip.Contains(xx, uy)) PutPixelBlend(bm, xx, uy, dc->textColour, 255);
    }
    pen += g.advance;
  }
}

}  // namespace

// Each call creates a new DC with no bitmap, whatever the window; the caller must end it with
// ReleaseDC or DeleteDC.
HDC GetDC(HWND) {
  State& st = GetState();
  std::lock_guard lock(st.mutex);
  auto* dc = new Dc;
  st.live.insert(dc);
  return reinterpret_cast<HDC>(dc);
}

int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }

HDC CreateCompatibleDC(HDC) { return GetDC(nullptr); }

BOOL DeleteDC(HDC handle) {
  State& st = GetState();
  std::lock_guard lock(st.mutex);
  Dc* dc = Lookup<Dc>(handle, Kind::Dc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Gives up the DC's hold on its objects, so that DeleteObject can then delete them.
  if (dc->bitmap) --dc->bitmap->selected;
  if (dc->font) --dc->font->selected;
  st.live.erase(dc);
  delete dc;
  return TRUE;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  // Cleared first so that the caller sees null on each failure path.
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int64_t width = h.biWidth;
  // Widened to 64 bits before the sign change, because the lowest 32-bit value has no positive
  // counterpart. A negative height means rows stored top first.
  const int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  if (h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32) || width <= 0 || height <= 0 ||
      width > 16384 || height > 16384) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bm = std::make_unique<Bitmap>();
  bm->width = static_cast<int>(width);
  bm->height = static_cast<int>(height);
  bm->bottomUp = h.biHeight > 0;
  bm->bytesPerPixel = h.biBitCount / 8;
  // Rounds the row up to 4 bytes: 5 pixels of 3 bytes make 15, stored as 16.
  bm->pitch = (bm->width * bm->bytesPerPixel + 3) & ~3;
  // Zeroed memory makes a new bitmap start black. The size limits above keep pitch within int.
  bm->bits = static_cast<BYTE*>(std::calloc(static_cast<size_t>(bm->pitch) * bm->height, 1));
  if (!bm->bits) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (bits) *bits = bm->bits;
  State& st = GetState();
  std::lock_guard lock(st.mutex);
  st.live.insert(bm.get());
  return reinterpret_cast<HBITMAP>(bm.release());
}

// Puts an object into a DC and returns the one it replaces. Callers can select a bitmap, draw,
// then select the returned handle again, after which the bitmap can be deleted; the placeholder
// makes this work for a DC that had none.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  State& st = GetState();
  std::lock_guard lock(st.mutex);
  Dc* dc = Lookup<Dc>(handle, Kind::Dc);
  auto* obj = static_cast<Object*>(static_cast<void*>(object));
  if (!dc || !obj || st.live.count(obj) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (obj->kind == Kind::Bitmap) {
    Bitmap* old = dc->bitmap;
    dc->bitmap = static_cast<Bitmap*>(obj);
    // Raised before the old count is lowered, so selecting the same bitmap again leaves its count
    // unchanged.
    ++dc->bitmap->selected;
    if (old) --old->selected;
    // A DC starts with a stock 1 x 1 bitmap; we hand back the font stand-in's kin: null is not
    // selectable, so the stock object is returned for "no bitmap".
    return old ? reinterpret_cast<HGDIOBJ>(old) : GetStockObject(WHITE_BRUSH);
  }
  if (obj->kind == Kind::Font) {
    Font* old = dc->font ? dc->font : SystemFont();
    dc->font = static_cast<Font*>(obj);
    ++dc->font->selected;
    if (old && old->selected > 0 && old != dc->font) --old->selected;
    return reinterpret_cast<HGDIOBJ>(old);
  }
  if (obj->kind == Kind::Stock) {
    // Selecting the "no bitmap" stand-in deselects the bitmap.
    Bitmap* old = dc->bitmap;
    if (old) {
      --old->selected;
      dc->bitmap = nullptr;
      return reinterpret_cast<HGDIOBJ>(old);
    }
    return object;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// Frees bitmaps and fonts; a DC is refused here and must go to DeleteDC. For a stock or still
// selected object it returns FALSE without setting the last error.
BOOL DeleteObject(HGDIOBJ object) {
  State& st = GetState();
  std::lock_guard lock(st.mutex);
  auto* obj = static_cast<Object*>(static_cast<void*>(object));
  if (!obj || st.live.count(obj) == 0 || obj->kind == Kind::Dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (obj->stock || obj->selected > 0) return FALSE;
  st.live.erase(obj);
  delete obj;
  return TRUE;
}

HGDIOBJ GetStockObject(int object) {
  State& st = GetState();
  std::lock_guard lock(st.mutex);
  if (object == SYSTEM_FONT || object == DEFAULT_GUI_FONT) return reinterpret_cast<HGDIOBJ>(SystemFont());
  // The remaining valid indices share one placeholder object, so different brushes and pens come
  // back as the same handle.
  if (object < 0 || object > DEFAULT_GUI_FONT) return nullptr;
  if (!st.stockOther) {
    st.stockOther = std::make_unique<Object>(Kind::Stock);
    st.stockOther->stock = true;
    st.live.insert(st.stockOther.get());
  }
  return reinterpret_cast<HGDIOBJ>(st.stockOther.get());
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
  return ExchangeDcColour(handle, &Dc::textColour, colour);
}

COLORREF SetBkColor(HDC handle, COLORREF colour) {
  return ExchangeDcColour(handle, &Dc::bkColour, colour);
}

// Returns the previous mode, or 0 for an unknown DC or mode. OPAQUE makes DrawLine fill behind the
// text.
int SetBkMode(HDC handle, int mode) {
  State& st = GetState();
  std::lock_guard lock(st.mutex);
  Dc* dc = Lookup<Dc>(handle, Kind::Dc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
  if (!logFont) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  State& st = GetState();
  std::lock_guard lock(st.mutex);
  Font* font = MakeFont(*logFont);
  if (!font) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  st.live.insert(font);
  return reinterpret_cast<HFONT>(font);
}

// The fallback is not stored in the DC, so it does not touch the selection count. Null when the
// system font cannot be loaded.
static Font* FontOf(Dc* dc) { return dc->font ? dc->font : SystemFont(); }

// Lays out the text, then measures or draws it, and returns a height in pixels, or 0 on failure. A
// negative count means the text ends with a zero.
int DrawTextW(HDC handle, LPCWSTR text, int count, LPRECT rect, UINT format) {
  State& st = GetState();
  std::lock_guard lock(st.mutex);
  Dc* dc = Lookup<Dc>(handle, Kind::Dc);
  if (!dc || !text || !rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Font* font = FontOf(dc);
  if (!font) return 0;
  if (count < 0) count = Length(text);
  const std::vector<Line> lines = Layout(font, Decode(text, count), format, rect->right - rect->left);
  const int lineHeight = font->height;
  const int total = static_cast<int>(lines.size()) * lineHeight;
  int maxWidth = 0;
  for (const Line& line : lines) maxWidth = std::max(maxWidth, line.width);

  int y = rect->top;
  const bool single = (format & DT_SINGLELINE) != 0;
  if (single && (format & DT_VCENTER))
    y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
  else if (single && (format & DT_BOTTOM))
    y = rect->bottom - lineHeight;
  // For a vertically placed single line the result runs from the rectangle's top to the text's
  // bottom: height 16 centred in 40 gives y = 12 and a result of 28.
  const int result = single && (format & (DT_VCENTER | DT_BOTTOM)) ? y - rect->top + lineHeight : total;

  // Measuring changes only the right and bottom edges and returns before the bitmap test, so it
  // works on a DC without one.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + maxWidth;
    rect->bottom = rect->top + total;
    return total;
  }
  if (!dc->bitmap) return result;
  Clip clip{0, 0, dc->bitmap->width, dc->bitmap->height};
  // Clipping to the bitmap holds in either case; DT_NOCLIP only lifts the limit of the rectangle.
  if (!(format & DT_NOCLIP)) {
    clip.l = std::max(clip.l, static_cast<int>(rect->left));
    clip.t = std::max(clip.t, static_cast<int>(rect->top));
    clip.r = std::min(clip.r, static_cast<int>(rect->right));
    clip.b = std::min(clip.b, static_cast<int>(rect->bottom));
  }
  for (const Line& line : lines) {
    // A line wider than the rectangle gets a negative offset when centred or right-aligned and so
    // starts left of it; clipping then trims both ends or the left one.
    int x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + (rect->right - rect->left - line.width) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - line.width;
    DrawLine(dc, font, line, x, y, clip);
    y += lineHeight;
  }
  return result;
}

// Measures text unit by unit. With advances of 10 and maxExtent 25, dx receives 10, 20, 30 and fit
// becomes 2. The loop does not stop at the limit, because size covers the whole text.
BOOL GetTextExtentExPointW(HDC handle, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
  State& st = GetState();
  std::lock_guard lock(st.mutex);
  Dc* dc = Lookup<Dc>(handle, Kind::Dc);
  if (!dc || (!text && count > 0) || count < 0 || !size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Font* font = FontOf(dc);
  if (!font) return FALSE;
  int extent = 0, fitted = 0;
  for (int i = 0; i < count; ++i) {
    char32_t c = text[i];
    // This keeps one dx entry per UTF-16 unit, unlike DrawTextW, which joins pairs before
    // measuring.
    if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // surrogate halves are measured one unit each
    extent += Advance(font, c);
    if (dx) dx[i] = extent;
    if (extent <= maxExtent) fitted = i + 1;
  }
  if (fit) *fit = fitted;
  size->cx = extent;
  size->cy = font->height;
  return TRUE;
}

// The limit of 0 has no effect, since no fit result is asked for.
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  return GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, size);
}

BOOL GetTextMetricsW(HDC handle, TEXTMETRICW* metrics) {
  State& st = GetState();
  std::lock_guard lock(st.mutex);
  Dc* dc = Lookup<Dc>(handle, Kind::Dc);
  if (!dc || !metrics) return FALSE;
  Font* font = FontOf(dc);
  if (!font) return FALSE;
  metrics->tmHeight = font->height;
  metrics->tmAscent = font->ascent;
  metrics->tmDescent = font->descent;
  metrics->tmInternalLeading = 0;
  metrics->tmExternalLeading = 0;
  metrics->tmAveCharWidth = font->averageWidth;
  metrics->tmMaxCharWidth = static_cast<LONG>((font->face->size->metrics.max_advance + 63) >> 6);
  // The weight that was requested, which may differ from that of the font file chosen.
  metrics->tmWeight = font->logFont.lfWeight;
  return TRUE;
}
