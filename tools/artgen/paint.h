// Painting helpers of the art generator: a cairo canvas per picture, the
// game's palette, text in Liberation Sans and the recurring shapes.
#pragma once

#include "tools/artsheet/art_sheet.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace artgen {

struct Colour {
  double r, g, b, a = 1.0;
};

// 8-bit hex helper: Hex(0xC98A4B) is the colour with red 0xC9.
constexpr Colour Hex(uint32_t rgb, double a = 1.0) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a};
}

// The palette: dark walnut screens, orange-brown lacquered buttons, a green
// felt board with ivory and red points, ivory and red checkers.
namespace pal {
inline constexpr Colour kWoodDark = Hex(0x2E1A0E);
inline constexpr Colour kWood = Hex(0x4A2B18);
inline constexpr Colour kWoodLight = Hex(0x7A4A28);
inline constexpr Colour kFrame = Hex(0x6B3A1E);
inline constexpr Colour kFelt = Hex(0x1F5B3A);
inline constexpr Colour kFeltDark = Hex(0x154429);
inline constexpr Colour kIvory = Hex(0xEFE2C4);
inline constexpr Colour kRed = Hex(0x9E2A1C);
inline constexpr Colour kButtonTop = Hex(0xCF8F4E);
inline constexpr Colour kButtonBottom = Hex(0x8A4A1C);
inline constexpr Colour kButtonEdge = Hex(0x2E1406);
inline constexpr Colour kGold = Hex(0xFFD24A);
inline constexpr Colour kCream = Hex(0xF2DDB0);
inline constexpr Colour kParchment = Hex(0xEAD6AC);
inline constexpr Colour kInk = Hex(0x2B1408);
inline constexpr Colour kDim = Hex(0x8C7A66);
}  // namespace pal

// Key colours of the containers, 565-exact COLORREF values.
inline constexpr uint32_t kMagentaKey = 0x00F800F8;
inline constexpr uint32_t kGreenKey = 0x0000FC00;  // RGB(0, 252, 0), the smiley key
inline constexpr uint32_t kWhiteKey = 0x00F8FCF8;

enum class State { Normal, Pushed, Disabled, Highlight };

using DrawFn = std::function<void(cairo_t*, int w, int h)>;

// Collects the pictures of one container.
class Sheet {
 public:
  // Draws a picture of w x h pixels on a transparent canvas. With a key colour,
  // pixels less than half covered become the key; without one the picture is
  // laid on black (it should cover itself). Colours are quantised to 565 and
  // nudged off the key.
  void Add(const std::string& name, int x, int y, int w, int h, uint32_t key, const DrawFn& draw);
  // An entry with the pixels of an earlier one at another position.
  void AddCopy(const std::string& name, int x, int y, const std::string& of);
  // An entry from ready-made pixels (blue, green, red).
  void AddPixels(const std::string& name, int x, int y, int w, int h, uint32_t key, std::vector<uint8_t> bgr);
  bool Has(const std::string& name) const;
  const art::SheetEntry* Find(const std::string& name) const;
  bool Write(const std::string& path) const { return art::WriteSheet(path, m_entries); }
  const std::vector<art::SheetEntry>& Entries() const { return m_entries; }

 private:
  std::vector<art::SheetEntry> m_entries;
};

// Opens Liberation Sans from the folder; false when the files are missing.
bool LoadFonts(const std::string& dir);

void SetColour(cairo_t* cr, const Colour& c);
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void FillVertical(cairo_t* cr, double x, double y, double w, double h, const Colour& top, const Colour& bottom);
// Fills the current path with an opaque gradient from a at (x0, y0) to b at (x1, y1).
void FillLinear(cairo_t* cr, double x0, double y0, double x1, double y1, const Colour& a, const Colour& b);

// Text in Liberation Sans at a pixel size; align 0 left, 1 centre, 2 right of
// x; y is the vertical centre of the capitals.
void Text(cairo_t* cr, const std::string& utf8, double size, bool bold, double x, double y, const Colour& c,
          int align = 1, bool shadow = false);
double TextWidth(cairo_t* cr, const std::string& utf8, double size, bool bold);

// Wood grain over a rectangle (deterministic for a seed).
void WoodGrain(cairo_t* cr, double x, double y, double w, double h, const Colour& base, unsigned seed,
               double strength = 1.0);
// Adds a fine noise to every pixel of the canvas (felt, paper).
void Noise(cairo_t* cr, double amount, unsigned seed);

// A lacquered button face filling the canvas, by state.
void ButtonFace(cairo_t* cr, int w, int h, State s, double radius = 4);
// A light parchment button (for dark captions), by state.
void LightButtonFace(cairo_t* cr, int w, int h, State s, double radius = 3);
// A bevelled panel of the shape controls' brown tones.
void Panel(cairo_t* cr, double x, double y, double w, double h, double radius, const Colour& fill);
// An arrow: dir 0 left, 1 right, 2 up, 3 down, centred in the rectangle.
void Arrow(cairo_t* cr, double x, double y, double w, double h, int dir, const Colour& c);
// A round checker seen from above.
void Checker(cairo_t* cr, double cx, double cy, double r, bool red, bool highlight);
// A die face with its pips.
void DieFace(cairo_t* cr, double x, double y, double s, int value, double angle = 0.0);

}  // namespace artgen
