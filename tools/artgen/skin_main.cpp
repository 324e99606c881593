// The main skin (container 102): every screen's pictures.
//
// Positions and sizes given by the screens are used as they stand. Where no
// screen fixes an entry's size or place, the choice is derived from the
// coordinates around it and noted at the entry:
//  - the game table's Roll and Done buttons share the middle of the right half
//    (149, 89, 64 x 22), where the dice appear once rolled; the two are never
//    shown together;
//  - the move clock sits in the middle band of the left half (14, 88, 88 x 24),
//    its two bars 84 x 10 one above the other; the talk button takes the 20
//    pixels at the right end of the chat line that the chat zone leaves free;
//  - the MENU and GAME toggles fill the bottom row under the player panels
//    (3 and 125, 296, 112 x 20); the four toolbar layout entries are the size
//    of the toolbar they place;
//  - the message box is 218 x 126: its buttons (87 x 22 at x 14 and 117, y 94)
//    sit symmetrically and the single button at x 65 is centred;
//  - check boxes and radio buttons of the option screens are 18 x 16, so the
//    caption widths (multiples of the box width) hold their words;
//  - lobby rows are 212 x 52 at (6, 64) with 10 pixels between rows, the
//    scroll buttons 16 x 16 right of them, the panel background over the rows.
#include "tools/artgen/skins.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace artgen {

namespace {

constexpr uint32_t K = kMagentaKey;
constexpr uint32_t NK = art::kNoKey;

// A whole-canvas button with an optional baked caption.
DrawFn Btn(State s, const std::string& caption = "", double size = 10, double radius = 4) {
  return [=](cairo_t* cr, int w, int h) {
    ButtonFace(cr, w, h, s, radius);
    if (!caption.empty()) {
      Colour c = s == State::Disabled ? Hex(0xC0B4A6) : s == State::Pushed ? pal::kGold : Hex(0xFFF3D6);
      Text(cr, caption, size, true, w / 2.0 + (s == State::Pushed ? 1 : 0), h / 2.0 + (s == State::Pushed ? 1 : 0), c,
           1, s != State::Disabled);
    }
  };
}

DrawFn LightBtn(State s, double radius = 3) {
  return [=](cairo_t* cr, int w, int h) { LightButtonFace(cr, w, h, s, radius); };
}

// A small square arrow button.
DrawFn ArrowBtn(int dir, State s, bool light = false) {
  return [=](cairo_t* cr, int w, int h) {
    if (light)
      LightButtonFace(cr, w, h, s, 2);
    else
      ButtonFace(cr, w, h, s, 2);
    Colour c = s == State::Disabled ? Hex(0xB0A494) : light ? pal::kInk : s == State::Pushed ? pal::kGold : pal::kCream;
    Arrow(cr, 0, 0, w, h, dir, c);
  };
}

// Check box (tick) or radio button (dot) picture.
DrawFn Tick(bool radio, bool on, bool disabled) {
  return [=](cairo_t* cr, int w, int h) {
    double s = std::min(w, h) - 2, x = (w - s) / 2, y = (h - s) / 2;
    Colour face = disabled ? Hex(0xB8AE9E) : Hex(0xF3E4C2);
    Colour edge = disabled ? Hex(0x6A6050) : Hex(0x3A1A08);
    if (radio) {
      cairo_arc(cr, w / 2.0, h / 2.0, s / 2, 0, 2 * M_PI);
      SetColour(cr, edge);
      cairo_fill(cr);
      cairo_arc(cr, w / 2.0, h / 2.0, s / 2 - 1.3, 0, 2 * M_PI);
      SetColour(cr, face);
      cairo_fill(cr);
      if (on) {
        cairo_arc(cr, w / 2.0, h / 2.0, s / 2 - 4, 0, 2 * M_PI);
        SetColour(cr, disabled ? Hex(0x7A7060) : Hex(0xB0301A));
        cairo_fill(cr);
      }
    } else {
      RoundRect(cr, x + 0.5, y + 0.5, s - 1, s - 1, 2);
      SetColour(cr, edge);
      cairo_fill(cr);
      RoundRect(cr, x + 1.5, y + 1.5, s - 3, s - 3, 1.5);
      SetColour(cr, face);
      cairo_fill(cr);
      if (on) {
        cairo_set_line_width(cr, 2.2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, x + s * 0.22, y + s * 0.52);
        cairo_line_to(cr, x + s * 0.43, y + s * 0.75);
        cairo_line_to(cr, x + s * 0.82, y + s * 0.22);
        SetColour(cr, disabled ? Hex(0x7A7060) : Hex(0xB0301A));
        cairo_stroke(cr);
      }
    }
  };
}

// A label picture: text in the panel's dark ink.
DrawFn Label(const std::string& text, double size = 10) {
  return [=](cairo_t* cr, int, int h) { Text(cr, text, size, true, 2, h / 2.0, Hex(0x4A1A04), 0); };
}

DrawFn Transparent() {
  return [](cairo_t*, int, int) {};
}

DrawFn Separator() {
  return [](cairo_t* cr, int w, int h) {
    FillVertical(cr, 0, 0, w, h, Hex(0xC89A5A), Hex(0x5A3010));
  };
}

// A rounded one-pixel edge, then a vertical gradient over the canvas (the
// gradient's rectangle joins the inner outline, so the two fill together).
void EdgedGradient(cairo_t* cr, int w, int h, double outer, double inner, const Colour& edge, const Colour& top,
                   const Colour& bottom) {
  RoundRect(cr, 0.5, 0.5, w - 1, h - 1, outer);
  SetColour(cr, edge);
  cairo_fill(cr);
  RoundRect(cr, 1.5, 1.5, w - 3, h - 3, inner);
  FillVertical(cr, 0, 0, w, h, top, bottom);
  cairo_fill(cr);
}

// A dark square edge around a vertical gradient one pixel in.
void InsetPlate(cairo_t* cr, int w, int h, const Colour& top, const Colour& bottom) {
  cairo_rectangle(cr, 0, 0, w, h);
  SetColour(cr, Hex(0x1A0A02));
  cairo_fill(cr);
  FillVertical(cr, 1, 1, w - 2, h - 2, top, bottom);
}

void TitleBand(cairo_t* cr, int w, int h) {
  WoodGrain(cr, 0, 0, w, h, Hex(0x2A150A), 7, 0.8);
  FillVertical(cr, 0, 0, w, h, Hex(0xFFFFFF, 0.06), Hex(0x000000, 0.25));
  cairo_rectangle(cr, 0, h - 2, w, 1);
  SetColour(cr, Hex(0xC8963C));
  cairo_fill(cr);
  cairo_rectangle(cr, 0, h - 1, w, 1);
  SetColour(cr, Hex(0x120800));
  cairo_fill(cr);
}

// Half of the board: felt with six points, alternately ivory and red.
void BoardHalf(cairo_t* cr, int w, int h, unsigned seed) {
  SetColour(cr, pal::kFelt);
  cairo_paint(cr);
  cairo_pattern_t* v = cairo_pattern_create_radial(w / 2.0, h / 2.0, 10, w / 2.0, h / 2.0, h * 0.7);
  cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, 0.35);
  cairo_set_source(cr, v);
  cairo_paint(cr);
  cairo_pattern_destroy(v);
  Noise(cr, 10, seed);
  for (int k = 0; k < 6; ++k) {
    double x = 1 + k * 17, pw = 16;
    for (int row = 0; row < 2; ++row) {
      bool ivory = (k + row) % 2 == 0;
      double base = row == 0 ? 1 : h - 1, tip = row == 0 ? 82 : h - 82;
      cairo_move_to(cr, x, base);
      cairo_line_to(cr, x + pw, base);
      cairo_line_to(cr, x + pw / 2, tip);
      cairo_close_path(cr);
      cairo_pattern_t* p = cairo_pattern_create_linear(0, base, 0, tip);
      Colour c1 = ivory ? Hex(0xEEDDB8) : Hex(0xA8301E), c2 = ivory ? Hex(0xC9B48A) : Hex(0x6E1A10);
      cairo_pattern_add_color_stop_rgb(p, 0, c1.r, c1.g, c1.b);
      cairo_pattern_add_color_stop_rgb(p, 1, c2.r, c2.g, c2.b);
      cairo_set_source(cr, p);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(p);
      cairo_set_line_width(cr, 0.8);
      cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
      cairo_stroke(cr);
    }
  }
  cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
  cairo_stroke(cr);
}

// The whole game table behind the board halves: wooden case, bar, trays, panels.
void GameTable(cairo_t* cr, int w, int h) {
  WoodGrain(cr, 0, 0, w, h, Hex(0x3A2212), 3, 1.0);
  // Board case.
  RoundRect(cr, 1, 1, 238, 198, 5);
  cairo_save(cr);
  cairo_clip(cr);
  WoodGrain(cr, 0, 0, 240, 200, pal::kFrame, 11, 1.2);
  FillVertical(cr, 0, 0, 240, 200, Hex(0xFFE0B0, 0.12), Hex(0x000000, 0.2));
  cairo_restore(cr);
  RoundRect(cr, 1.5, 1.5, 237, 197, 5);
  cairo_set_line_width(cr, 1);
  SetColour(cr, Hex(0x1A0A02));
  cairo_stroke(cr);
  // Recesses of the halves and the bar.
  for (double x : {6.0, 130.0}) {
    cairo_rectangle(cr, x, 6, 104, 189);
    SetColour(cr, Hex(0x1A0A02));
    cairo_fill(cr);
  }
  cairo_rectangle(cr, 110, 6, 20, 189);
  WoodGrain(cr, 110, 6, 20, 189, Hex(0x552E16), 5, 1.3);
  cairo_rectangle(cr, 110.5, 6.5, 19, 188);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_stroke(cr);
  // Trays under the halves.
  for (double x : {6.0, 135.0}) {
    RoundRect(cr, x, 200, 99, 23, 3);
    SetColour(cr, Hex(0x1A0A02));
    cairo_fill(cr);
  }
  // Bottom band behind the toolbar toggles.
  cairo_rectangle(cr, 0, 294, 240, 26);
  SetColour(cr, Hex(0x1E0F06, 0.55));
  cairo_fill(cr);
}

void Tray(cairo_t* cr, int w, int h) {
  FillVertical(cr, 0, 0, w, h, Hex(0x24120A), Hex(0x4A2A16));
  Noise(cr, 6, 9);
  cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
  cairo_set_line_width(cr, 1);
  SetColour(cr, Hex(0x0E0602));
  cairo_stroke(cr);
}

// A checker on its edge, seen in the tray.
DrawFn TrayChecker(bool red) {
  return [=](cairo_t* cr, int w, int h) {
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 1.5);
    SetColour(cr, red ? Hex(0x4A0E06) : Hex(0x6E6048));
    cairo_fill(cr);
    cairo_rectangle(cr, 1, 1, w - 2, h - 2);
    FillLinear(cr, 0, 0, w, 0, red ? Hex(0xD0402A) : Hex(0xFFF8EA), red ? Hex(0x7E1C10) : Hex(0xC4B494));
  };
}

DrawFn CheckerPic(bool red, bool highlight) {
  return [=](cairo_t* cr, int w, int h) { Checker(cr, w / 2.0, h / 2.0, w / 2.0 - 0.2, red, highlight); };
}

DrawFn Cube(State s) {
  return [=](cairo_t* cr, int w, int h) {
    Colour face1 = Hex(0xFFFBEF), face2 = Hex(0xD8CDB2), edge = Hex(0x3A2A18);
    if (s == State::Pushed) face1 = Hex(0xF2C050), face2 = Hex(0xD89A30);
    if (s == State::Disabled) face1 = Hex(0xC8C0B0), face2 = Hex(0xA89E8C), edge = Hex(0x5A5248);
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
    SetColour(cr, edge);
    cairo_fill(cr);
    RoundRect(cr, 1.5, 1.5, w - 3, h - 3, 2.5);
    FillLinear(cr, 0, 0, w, h, face1, face2);
  };
}

DrawFn Cursor(bool pushed) {
  return [=](cairo_t* cr, int w, int h) {
    // A gold pointer pointing down onto the point it marks.
    cairo_move_to(cr, w / 2.0, h - 1);
    cairo_line_to(cr, 1, h * 0.45);
    cairo_line_to(cr, w * 0.3, h * 0.45);
    cairo_line_to(cr, w * 0.3, 1);
    cairo_line_to(cr, w * 0.7, 1);
    cairo_line_to(cr, w * 0.7, h * 0.45);
    cairo_line_to(cr, w - 1, h * 0.45);
    cairo_close_path(cr);
    SetColour(cr, Hex(0x2A1000));
    cairo_set_line_width(cr, 1.6);
    cairo_stroke_preserve(cr);
    FillLinear(cr, 0, 0, w, 0, pushed ? Hex(0xFF8A30) : Hex(0xFFE88A), pushed ? Hex(0xC04A10) : Hex(0xE0A020));
  };
}

DrawFn Die(int v) {
  return [=](cairo_t* cr, int w, int) { DieFace(cr, 0, 0, w, v); };
}

// Tumbling die: frame f of 7, turning and bouncing.
DrawFn DieTumble(int f) {
  return [=](cairo_t* cr, int w, int h) {
    double angle = f * 0.9;
    double s = w * (0.78 + 0.08 * std::sin(f * 1.3));
    double off = (w - s) / 2;
    cairo_arc(cr, w / 2.0 + 1, h - 3, s * 0.35, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_fill(cr);
    DieFace(cr, off, off - 2 * std::abs(std::sin(f * 0.9)), s, (f * 5) % 6 + 1, angle);
  };
}

// The player panel: wood with a light rim.
void PlayerPanel(cairo_t* cr, int w, int h) {
  RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 4);
  SetColour(cr, Hex(0x1A0A02));
  cairo_fill(cr);
  cairo_save(cr);
  RoundRect(cr, 1.5, 1.5, w - 3, h - 3, 3.5);
  cairo_clip(cr);
  WoodGrain(cr, 0, 0, w, h, Hex(0x5E341A), 21, 1.2);
  FillVertical(cr, 0, 0, w, h, Hex(0xFFE0B0, 0.15), Hex(0x000000, 0.25));
  cairo_restore(cr);
}

// Picture frame with a name plate under the 35 x 26 picture.
void AvatarFrame(cairo_t* cr, int w, int h) {
  cairo_rectangle(cr, 0, 0, w, h);
  SetColour(cr, Hex(0x1A0A02));
  cairo_fill(cr);
  cairo_rectangle(cr, 1, 1, w - 2, 26);
  SetColour(cr, Hex(0x30261C));
  cairo_fill(cr);
  cairo_rectangle(cr, 1, 27, w - 2, h - 28);
  FillVertical(cr, 1, 27, w - 2, h - 28, Hex(0xF4E4C0), Hex(0xD8BE8C));
}

// Score frame: two parchment plates (score at y 12, pips at y 31).
void ScoreFrame(cairo_t* cr, int w, int h) {
  InsetPlate(cr, w, h, Hex(0xF4E4C0), Hex(0xD8BE8C));
  cairo_rectangle(cr, 1, 21, w - 2, 1);
  SetColour(cr, Hex(0x8A6238));
  cairo_fill(cr);
  Text(cr, "SCORE", 6.5, true, w / 2.0, 5, Hex(0x7A4A20));
  Text(cr, "PIPS", 6.5, true, w / 2.0, 25.5, Hex(0x7A4A20));
}

// Turn indicator: a gold hourglass whose sand runs through six frames.
DrawFn TurnFrame(int f) {
  return [=](cairo_t* cr, int w, int h) {
    double glow = 0.25 + 0.2 * std::sin(f * M_PI / 3);
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2.0, h / 2.0, 2, w / 2.0, h / 2.0, w * 0.55);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.85, 0.3, glow + 0.2);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.85, 0.3, 0);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    double cx = w / 2.0, top = 4, bot = h - 4, hw = 7;
    cairo_rectangle(cr, cx - hw - 2, top - 2, 2 * hw + 4, 2.5);
    cairo_rectangle(cr, cx - hw - 2, bot - 0.5, 2 * hw + 4, 2.5);
    SetColour(cr, Hex(0x6A3A10));
    cairo_fill(cr);
    cairo_move_to(cr, cx - hw, top + 0.5);
    cairo_line_to(cr, cx + hw, top + 0.5);
    cairo_line_to(cr, cx + 1.2, (top + bot) / 2);
    cairo_line_to(cr, cx + hw, bot - 0.5);
    cairo_line_to(cr, cx - hw, bot - 0.5);
    cairo_line_to(cr, cx - 1.2, (top + bot) / 2);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.95, 0.97, 1.0, 0.85);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    SetColour(cr, Hex(0x6A3A10));
    cairo_stroke(cr);
    // Sand: the top empties while the bottom fills.
    double t = f / 5.0, mid = (top + bot) / 2, half = mid - top - 1;
    double topLevel = mid - half * (1 - t) * 0.85;
    cairo_move_to(cr, cx - hw * (mid - topLevel) / half + 0.5, topLevel);
    cairo_line_to(cr, cx + hw * (mid - topLevel) / half - 0.5, topLevel);
    cairo_line_to(cr, cx, mid);
    cairo_close_path(cr);
    SetColour(cr, Hex(0xE0A030));
    cairo_fill(cr);
    double botLevel = bot - 1 - half * t * 0.85;
    cairo_move_to(cr, cx - hw + 0.5, bot - 1);
    cairo_line_to(cr, cx + hw - 0.5, bot - 1);
    cairo_line_to(cr, cx + hw * (1 - t * 0.6), botLevel);
    cairo_line_to(cr, cx - hw * (1 - t * 0.6), botLevel);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_move_to(cr, cx, mid);
    cairo_line_to(cr, cx, bot - 1);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
  };
}

// A flat row of a popup toolbar (its right edge may be cut off).
DrawFn ToolbarRow(State s) {
  return [=](cairo_t* cr, int w, int h) {
    Colour top = Hex(0xA86030), bottom = Hex(0x7A3C16);
    if (s == State::Pushed) top = Hex(0xE0A040), bottom = Hex(0xB06A20);
    if (s == State::Highlight) top = Hex(0xC07A40), bottom = Hex(0x8E4A1E);
    FillVertical(cr, 0, 0, w, h, top, bottom);
    cairo_rectangle(cr, 0, 0, w, 1);
    cairo_set_source_rgba(cr, 1, 0.9, 0.7, 0.45);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, h - 1, w, 1);
    SetColour(cr, Hex(0x2A1000));
    cairo_fill(cr);
  };
}

void PopupPanel(cairo_t* cr, int w, int h) { Panel(cr, 0, 0, w, h, 3, Hex(0x5A2E12)); }

// Speaker-and-microphone icons and other glyph icons on buttons.
void Microphone(cairo_t* cr, double cx, double cy, double s, const Colour& c) {
  RoundRect(cr, cx - s * 0.22, cy - s * 0.5, s * 0.44, s * 0.62, s * 0.22);
  SetColour(cr, c);
  cairo_fill(cr);
  cairo_set_line_width(cr, std::max(1.0, s * 0.1));
  cairo_arc(cr, cx, cy - s * 0.05, s * 0.34, 0.1, M_PI - 0.1);
  cairo_stroke(cr);
  cairo_move_to(cr, cx, cy + s * 0.3);
  cairo_line_to(cr, cx, cy + s * 0.48);
  cairo_stroke(cr);
}

// The on-screen keyboard: five rows of keys; the mask paints each key in its own colour.
struct Key {
  double x, y, w;
  const char* normal;
  const char* shifted;
  uint32_t mask;
};
constexpr double kKeyH = 16;
const Key kKeys[] = {
    {0, 0, 15, "`", "~", 0x00FCF8},   {15, 0, 15, "1", "!", 0x0000F8},  {30, 0, 15, "2", "@", 0x0000E8},
    {45, 0, 15, "3", "#", 0x0000D8},  {60, 0, 15, "4", "$", 0x0000C8},  {75, 0, 15, "5", "%", 0x0000B8},
    {90, 0, 15, "6", "^", 0x0000A8},  {105, 0, 15, "7", "&", 0x0000A0}, {120, 0, 15, "8", "*", 0x000090},
    {135, 0, 15, "9", "(", 0x000080}, {150, 0, 15, "0", ")", 0x000070}, {165, 0, 15, "-", "_", 0x000060},
    {180, 0, 24, "\u2190", "DEL", 0x000050},
    {0, 17, 15, "q", "Q", 0x00F0F0},  {15, 17, 15, "w", "W", 0x00E0E0}, {30, 17, 15, "e", "E", 0x00D0D0},
    {45, 17, 15, "r", "R", 0x00C0C0}, {60, 17, 15, "t", "T", 0x00ACA8}, {75, 17, 15, "y", "Y", 0x00A0A0},
    {90, 17, 15, "u", "U", 0x009090}, {105, 17, 15, "i", "I", 0x007878}, {120, 17, 15, "o", "O", 0x006868},
    {135, 17, 15, "p", "P", 0x005C58}, {150, 17, 15, "[", "{", 0x004440}, {165, 17, 15, "]", "}", 0x003C38},
    {180, 17, 24, "\\", "|", 0xF800F8},
    {0, 34, 22, "caps", "CAPS", 0xF80000}, {22, 34, 15, "a", "A", 0xF00000}, {37, 34, 15, "s", "S", 0xD00000},
    {52, 34, 15, "d", "D", 0xC80000}, {67, 34, 15, "f", "F", 0xB80000}, {82, 34, 15, "g", "G", 0xA80000},
    {97, 34, 15, "h", "H", 0x980000}, {112, 34, 15, "j", "J", 0x800000}, {127, 34, 15, "k", "K", 0x700000},
    {142, 34, 15, "l", "L", 0x600000}, {157, 34, 15, ";", ":", 0x480000}, {172, 34, 15, "'", "\"", 0x380000},
    {187, 34, 17, "=", "+", 0x004400},
    {0, 51, 29, "shift", "SHIFT", 0x00FC00}, {29, 51, 15, "z", "Z", 0x00F000}, {44, 51, 15, "x", "X", 0x00E000},
    {59, 51, 15, "c", "C", 0x00D000}, {74, 51, 15, "v", "V", 0x00C000}, {89, 51, 15, "b", "B", 0x00B400},
    {104, 51, 15, "n", "N", 0x00A400}, {119, 51, 15, "m", "M", 0x009400}, {134, 51, 15, ",", "<", 0x008400},
    {149, 51, 15, ".", ">", 0x006C00}, {164, 51, 40, "/", "?", 0x005C00},
    // The bottom row leaves its left end to the chat screen's smiley and phrase buttons.
    {0, 68, 45, "", "", 0},
    {45, 68, 105, "space", "SPACE", 0xC800C8}, {150, 68, 27, "<", "<", 0x900090},
    {177, 68, 27, ">", ">", 0x600060},
};

DrawFn Keyboard(bool shifted, bool pressed) {
  return [=](cairo_t* cr, int w, int h) {
    RoundRect(cr, 0, 0, w, h, 3);
    SetColour(cr, Hex(0x24120A));
    cairo_fill(cr);
    for (const Key& k : kKeys) {
      double x = k.x + 0.5, y = k.y + 0.5, kw = k.w - 1, kh = kKeyH - 1;
      if (k.mask == 0) {  // a plain plate, not a key
        RoundRect(cr, x, y, kw, kh, 2);
        SetColour(cr, Hex(0x3A2212));
        cairo_fill(cr);
        continue;
      }
      RoundRect(cr, x, y, kw, kh, 2);
      if (pressed)
        FillVertical(cr, x, y, kw, kh, Hex(0xF0B848), Hex(0xFFE08A));
      else
        FillVertical(cr, x, y, kw, kh, Hex(0xF8ECD0), Hex(0xD2B88A));
      RoundRect(cr, x, y, kw, kh, 2);
      cairo_set_line_width(cr, 1);
      SetColour(cr, Hex(0x3A1A08));
      cairo_stroke(cr);
      const char* label = shifted ? k.shifted : k.normal;
      if (k.mask == 0x900090 || k.mask == 0x600060) {  // caret keys: arrows
        Arrow(cr, x, y, kw, kh, k.mask == 0x900090 ? 0 : 1, Hex(0x2B1408));
        continue;
      }
      double size = std::string(label).size() > 1 && label[0] >= 'A' ? 7 : std::string(label).size() > 1 && label[0] >= 'a' ? 7 : 9.5;
      Text(cr, label, size, true, x + kw / 2, y + kh / 2 - 0.5, Hex(0x2B1408));
    }
  };
}

void KeyboardMask(cairo_t* cr, int w, int h) {
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source_rgb(cr, 0xF8 / 255.0, 0xFC / 255.0, 0xF8 / 255.0);
  cairo_fill(cr);
  for (const Key& k : kKeys) {
    if (k.mask == 0) continue;
    cairo_rectangle(cr, k.x, k.y, k.w - 1, kKeyH - 1);
    cairo_set_source_rgb(cr, (k.mask & 0xFF) / 255.0, ((k.mask >> 8) & 0xFF) / 255.0, ((k.mask >> 16) & 0xFF) / 255.0);
    cairo_fill(cr);
  }
}

DrawFn KeyboardClose(State s) {
  return [=](cairo_t* cr, int w, int h) {
    ButtonFace(cr, w, h, s, 3);
    Colour c = s == State::Disabled ? Hex(0xB0A494) : s == State::Pushed ? pal::kGold : pal::kCream;
    cairo_set_line_width(cr, 2.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    double cx = w / 2.0, cy = h / 2.0;
    cairo_move_to(cr, cx - 5, cy - 5);
    cairo_line_to(cr, cx + 5, cy + 5);
    cairo_move_to(cr, cx + 5, cy - 5);
    cairo_line_to(cr, cx - 5, cy + 5);
    SetColour(cr, c);
    cairo_stroke(cr);
  };
}

// The connection progress: four dots chasing around a ring in red or green.
DrawFn Progress(bool green, int f) {
  return [=](cairo_t* cr, int w, int h) {
    double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.36;
    for (int i = 0; i < 8; ++i) {
      double a = i * M_PI / 4 - M_PI / 2;
      int age = ((i - f * 2) % 8 + 8) % 8;
      double alpha = 1.0 - age * 0.11;
      cairo_arc(cr, cx + r * std::cos(a), cy + r * std::sin(a), std::min(w, h) * 0.11, 0, 2 * M_PI);
      if (green)
        cairo_set_source_rgba(cr, 0.15, 0.65, 0.2, alpha);
      else
        cairo_set_source_rgba(cr, 0.8, 0.15, 0.1, alpha);
      cairo_fill(cr);
    }
  };
}

// A bevelled panel whose parchment, inside the bevel, carries a gradient and a grain.
void ParchmentPanel(cairo_t* cr, int w, int h, double radius, const Colour& top, const Colour& bottom, double grain,
                    unsigned seed) {
  Panel(cr, 0, 0, w, h, radius, pal::kParchment);
  cairo_save(cr);
  RoundRect(cr, 4, 4, w - 8, h - 8, radius - 3);
  cairo_clip(cr);
  FillVertical(cr, 4, 4, w - 8, h - 8, top, bottom);
  Noise(cr, grain, seed);
  cairo_restore(cr);
}

void MessageBox(cairo_t* cr, int w, int h) {
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_fill(cr);
  ParchmentPanel(cr, w, h, 6, Hex(0xF8ECD0), Hex(0xE0C898), 5, 77);
}

DrawFn ChatLine() {
  return [](cairo_t* cr, int w, int h) {
    InsetPlate(cr, w, h, Hex(0xE8D4A6), Hex(0xF6EAD0));
  };
}

// Chat player slot: a bevelled frame round the picture (3 px in, 26 high) and, under it, a
// parchment plate for the short name, which is drawn in the brown "SmallAvatar" font.
DrawFn PlayerFrame() {
  return [](cairo_t* cr, int w, int h) {
    EdgedGradient(cr, w, h, 3, 2.5, Hex(0x1A0A02), Hex(0xC08850), Hex(0x6A3414));
    cairo_rectangle(cr, 3, 3, w - 6, 26);
    SetColour(cr, Hex(0x30261C));
    cairo_fill(cr);
    FillVertical(cr, 3, 29, w - 6, h - 32, Hex(0xF4E4C0), Hex(0xD8BE8C));
  };
}

// A small glyph icon on a button face: smiley, speech bubble, pencil.
DrawFn IconBtn(int icon, State s) {
  return [=](cairo_t* cr, int w, int h) {
    ButtonFace(cr, w, h, s, 2);
    double cx = w / 2.0, cy = h / 2.0;
    Colour c = s == State::Pushed ? pal::kGold : pal::kCream;
    cairo_set_line_width(cr, 1.1);
    if (icon == 0) {
      cairo_arc(cr, cx, cy, 4.5, 0, 2 * M_PI);
      SetColour(cr, Hex(0xFFD640));
      cairo_fill(cr);
      SetColour(cr, Hex(0x3A2000));
      cairo_arc(cr, cx - 1.6, cy - 1.2, 0.8, 0, 2 * M_PI);
      cairo_fill(cr);
      cairo_arc(cr, cx + 1.6, cy - 1.2, 0.8, 0, 2 * M_PI);
      cairo_fill(cr);
      cairo_arc(cr, cx, cy + 0.3, 2.6, 0.3, M_PI - 0.3);
      cairo_stroke(cr);
    } else if (icon == 1) {
      RoundRect(cr, cx - 6, cy - 4.5, 12, 7, 2);
      SetColour(cr, c);
      cairo_fill(cr);
      cairo_move_to(cr, cx - 3, cy + 2);
      cairo_line_to(cr, cx - 4, cy + 5);
      cairo_line_to(cr, cx, cy + 2);
      cairo_fill(cr);
    } else {
      cairo_set_line_width(cr, 2.2);
      cairo_move_to(cr, cx - 5, cy + 4);
      cairo_line_to(cr, cx + 4, cy - 4);
      SetColour(cr, c);
      cairo_stroke(cr);
      cairo_move_to(cr, cx - 6.5, cy + 5.5);
      cairo_line_to(cr, cx - 5.5, cy + 2.5);
      cairo_line_to(cr, cx - 3.5, cy + 4.5);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  };
}

// A rating badge: a ribbon medal in one of six colours.
DrawFn Badge(int band) {
  static const uint32_t kColours[6] = {0xFFD24A, 0xD8D8E0, 0xD08A3A, 0x4A8AD0, 0x5AA04A, 0x9A9088};
  return [=](cairo_t* cr, int w, int h) {
    double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0 - 0.5;
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    SetColour(cr, Hex(0x2A1406));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r - 1.2, 0, 2 * M_PI);
    SetColour(cr, Hex(kColours[band]));
    cairo_fill(cr);
    // Stars by rank: 5 stars for the top band down to none.
    int stars = 5 - band;
    for (int i = 0; i < std::min(stars, 3); ++i) {
      cairo_arc(cr, cx + (i - (std::min(stars, 3) - 1) / 2.0) * 3.2, cy, 1.1, 0, 2 * M_PI);
      SetColour(cr, Hex(0x3A1A00));
      cairo_fill(cr);
    }
  };
}

DrawFn PttStatus(int kind) {
  return [=](cairo_t* cr, int w, int h) {
    double cx = w / 2.0, cy = h / 2.0;
    if (kind == 0) {  // stop: square
      cairo_rectangle(cr, cx - 4.5, cy - 4.5, 9, 9);
      SetColour(cr, Hex(0x4A2A16));
    } else if (kind == 1) {  // play: triangle
      cairo_move_to(cr, cx - 4, cy - 5.5);
      cairo_line_to(cr, cx + 5.5, cy);
      cairo_line_to(cr, cx - 4, cy + 5.5);
      cairo_close_path(cr);
      SetColour(cr, Hex(0x1E8A2A));
    } else {  // record: dot
      cairo_arc(cr, cx, cy, 5, 0, 2 * M_PI);
      SetColour(cr, Hex(0xC01E10));
    }
    cairo_fill(cr);
  };
}

// Play, stop and record icons drawn over the PTT buttons.
DrawFn PttIcon(int kind, State s) {
  return [=](cairo_t* cr, int w, int h) {
    Colour c = s == State::Disabled ? Hex(0xA09484) : s == State::Pushed ? pal::kGold : pal::kCream;
    if (kind == 2 && s != State::Disabled) c = s == State::Pushed ? Hex(0xFF6040) : Hex(0xE8402A);
    double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.4;
    if (kind == 0) {
      cairo_move_to(cr, cx - r * 0.7, cy - r);
      cairo_line_to(cr, cx + r, cy);
      cairo_line_to(cr, cx - r * 0.7, cy + r);
      cairo_close_path(cr);
    } else if (kind == 1) {
      cairo_rectangle(cr, cx - r * 0.8, cy - r * 0.8, r * 1.6, r * 1.6);
    } else {
      cairo_arc(cr, cx, cy, r * 0.9, 0, 2 * M_PI);
    }
    SetColour(cr, c);
    cairo_fill(cr);
  };
}

// The clock's frame with the two bar tracks (2, 2) and (2, 12), 84 x 10, in parchment: the clock's
// dark digits are drawn over the tracks also where a bar has run down.
void ClockBox(cairo_t* cr, int w, int h) {
  RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
  SetColour(cr, Hex(0x1A0A02));
  cairo_fill(cr);
  RoundRect(cr, 1.5, 1.5, w - 3, h - 3, 2);
  SetColour(cr, Hex(0x4A2A16));
  cairo_fill(cr);
  SetColour(cr, pal::kParchment);
  cairo_rectangle(cr, 2, 2, w - 4, 10);
  cairo_rectangle(cr, 2, 12, w - 4, 10);
  cairo_fill(cr);
}

DrawFn ClockBar(bool second) {
  return [=](cairo_t* cr, int w, int h) {
    FillVertical(cr, 0, 0, w, h, second ? Hex(0xC8E0A0) : Hex(0xF8E0A0), second ? Hex(0x8AB060) : Hex(0xE0B050));
  };
}

// Slider track and its filled level.
DrawFn SliderTrack(bool level) {
  return [=](cairo_t* cr, int w, int h) {
    double y = h / 2.0 - 3;
    RoundRect(cr, 0.5, y, w - 1, 6, 3);
    SetColour(cr, Hex(0x1A0A02));
    cairo_fill(cr);
    RoundRect(cr, 1.5, y + 1, w - 3, 4, 2);
    if (level)
      FillVertical(cr, 0, y + 1, w, 4, Hex(0xFFE08A), Hex(0xE0A030));
    else
      SetColour(cr, Hex(0x5A3A22));
    cairo_fill(cr);
  };
}

DrawFn SliderThumb() {
  return [](cairo_t* cr, int w, int h) {
    EdgedGradient(cr, w, h, 2, 1.5, Hex(0x2A1000), Hex(0xFFF0C8), Hex(0xC89A58));
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0.3, 0.15, 0, 0.6);
    for (int i = -1; i <= 1; ++i) {
      cairo_move_to(cr, w / 2.0 + i * 2.5, 4);
      cairo_line_to(cr, w / 2.0 + i * 2.5, h - 4);
    }
    cairo_stroke(cr);
  };
}

DrawFn LightPanel() {
  return [](cairo_t* cr, int w, int h) {
    ParchmentPanel(cr, w, h, 5, Hex(0xF6E8C8), Hex(0xE2C898), 4, 31);
  };
}

DrawFn TableRow() {
  return [](cairo_t* cr, int w, int h) {
    EdgedGradient(cr, w, h, 4, 3, Hex(0x1E0C02), Hex(0xF6E8C8), Hex(0xDCC08E));
    cairo_rectangle(cr, 6, 24, w - 12, 1);
    SetColour(cr, Hex(0xB08A58));
    cairo_fill(cr);
  };
}

DrawFn FrameBorder() {
  return [](cairo_t* cr, int w, int h) {
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    cairo_set_line_width(cr, 1);
    SetColour(cr, Hex(0xC8963C));
    cairo_stroke(cr);
  };
}

DrawFn AvatarBack() {
  return [](cairo_t* cr, int w, int h) {
    InsetPlate(cr, w, h, Hex(0x6A4A30), Hex(0x3A2414));
  };
}

}  // namespace

void BuildMainSkin(Sheet& s) {
  // An entry drawn in its normal and pushed states, and disabled where that
  // suffix is given; each screen names the states with its own suffixes.
  auto states = [&](const std::string& name, int x, int y, int w, int h, const char* pushed, const char* disabled,
                    const std::function<DrawFn(State)>& draw) {
    s.Add(name, x, y, w, h, K, draw(State::Normal));
    s.Add(name + pushed, x, y, w, h, K, draw(State::Pushed));
    if (disabled) s.Add(name + disabled, x, y, w, h, K, draw(State::Disabled));
  };
  auto plain = [](State st) { return Btn(st); };
  auto arrow = [](int dir) { return [dir](State st) { return ArrowBtn(dir, st); }; };
  auto compact = [](State st) { return Btn(st, "", 9, 3); };

  // Screen furniture shared by every screen.
  s.Add("wndBackgroundTitle", 0, 0, 240, 28, NK, TitleBand);
  // Menu buttons, BACK buttons and caption buttons are captions on the screen
  // itself: the picture is all key colour, so a crop of any size stays clean.
  s.Add("wndMainMenuButton", 45, 50, 150, 24, K, Transparent());

  // Game table (fixed geometry).
  s.Add("wndGB", 0, 0, 240, 320, NK, GameTable);
  s.Add("wndGB_Side1", 7, 7, 102, 187, NK, [](cairo_t* cr, int w, int h) { BoardHalf(cr, w, h, 1); });
  s.Add("wndGB_Side2", 131, 7, 102, 187, NK, [](cairo_t* cr, int w, int h) { BoardHalf(cr, w, h, 2); });
  s.Add("wndGBBearWhite", 8, 202, 95, 19, NK, Tray);
  s.Add("wndGBBearBlack", 137, 202, 95, 19, NK, Tray);
  s.Add("wndGBCheckerWhite", 0, 0, 16, 16, K, CheckerPic(false, false));
  s.Add("wndGBCheckerBlack", 0, 0, 16, 16, K, CheckerPic(true, false));
  s.Add("wndGBCheckerWhite_HL", 0, 0, 16, 16, K, CheckerPic(false, true));
  s.Add("wndGBCheckerBlack_HL", 0, 0, 16, 16, K, CheckerPic(true, true));
  s.Add("wndGBCheckerWhiteBear", 10, 205, 5, 13, K, TrayChecker(false));
  s.Add("wndGBCheckerBlackBear", 141, 205, 5, 13, K, TrayChecker(true));
  states("wndGBCube", 111, 90, 18, 18, "Pushed", "Dis", Cube);
  s.Add("wndGBCursor", 175, 91, 16, 19, K, Cursor(false));
  s.Add("wndGBCursorPushed", 175, 91, 16, 19, K, Cursor(true));
  for (int v = 1; v <= 6; ++v) {
    int x = v == 2 ? 184 : 159;
    s.Add("wndGBDice" + std::to_string(v), x, 88, 24, 24, K, Die(v));
  }
  for (int f = 1; f <= 7; ++f) s.Add("wndGBDiceAnim" + std::to_string(f), 159, 88, 24, 24, K, DieTumble(f));
  states("wndGBButton1", 149, 89, 64, 22, "Pushed", "Dis", [](State st) { return Btn(st, "ROLL", 11); });
  states("wndGBButton2", 149, 89, 64, 22, "Pushed", nullptr, [](State st) { return Btn(st, "DONE", 11); });
  s.Add("wndGBPlayerMy", 3, 227, 112, 45, K, PlayerPanel);
  s.Add("wndGBPlayer", 125, 227, 112, 45, K, PlayerPanel);
  s.Add("wndGBPlayerMyAvatar", 6, 230, 37, 39, NK, AvatarFrame);
  s.Add("wndGBPlayerAvatar", 197, 230, 37, 39, NK, AvatarFrame);
  s.Add("wndGBPlayerMyScore", 75, 230, 37, 39, NK, ScoreFrame);
  s.Add("wndGBPlayerScore", 128, 230, 37, 39, NK, ScoreFrame);
  for (int f = 1; f <= 6; ++f) {
    int x = f == 2 ? 168 : 47;
    s.Add("wndGBTurn" + std::to_string(f), x, 235, 25, 29, K, TurnFrame(f - 1));
  }
  s.Add("wndGBChat", 7, 275, 224, 19, NK, ChatLine());
  // Online additions: move clock, PLAY BOT, talk button.
  s.Add("wndGBTimer", 14, 88, 88, 24, K, ClockBox);
  s.Add("wndGBTimerProgress1", 16, 90, 84, 10, NK, ClockBar(false));
  s.Add("wndGBTimerProgress2", 16, 100, 84, 10, NK, ClockBar(true));
  states("wndGBPlayBot", 131, 237, 62, 24, "_HL", "_Dis", [](State st) { return Btn(st, "PLAY BOT", 9); });
  states("wndGBPtt", 211, 275, 20, 19, "Active", "Disabled", [](State st) -> DrawFn {
    Colour mic = st == State::Normal ? pal::kCream : st == State::Pushed ? Hex(0xFF6040) : Hex(0xB0A494);
    return [=](cairo_t* cr, int w, int h) {
      ButtonFace(cr, w, h, st, 2);
      Microphone(cr, w / 2.0, h / 2.0, 11, mic);
    };
  });
  // Toolbar toggles and popups.
  states("wndGBToolbarGame", 3, 296, 112, 20, "Active", nullptr, plain);
  states("wndGBToolbarMenu", 125, 296, 112, 20, "Active", nullptr, plain);
  s.Add("wndGBToolbarGameO", 3, 233, 114, 63, K, PopupPanel);
  s.Add("wndGBToolbarGameS", 3, 215, 114, 81, K, PopupPanel);
  s.Add("wndGBToolbarMenuO", 123, 107, 114, 189, K, PopupPanel);
  s.Add("wndGBToolbarMenuS", 123, 179, 114, 117, K, PopupPanel);
  s.Add("wndGBToolbarButton", 5, 5, 104, 17, NK, ToolbarRow(State::Normal));
  s.Add("wndGBToolbarButtonPushed", 5, 5, 104, 17, NK, ToolbarRow(State::Pushed));
  s.Add("wndGBToolbarButton_HL", 5, 5, 104, 17, NK, ToolbarRow(State::Highlight));
  s.Add("wndGBToolbarCheckBox", 91, 5, 18, 17, K, [](cairo_t* cr, int w, int h) {
    ToolbarRow(State::Normal)(cr, w, h);
    Tick(false, false, false)(cr, w, h);
  });
  s.Add("wndGBToolbarCheckBoxActive", 91, 5, 18, 17, K, [](cairo_t* cr, int w, int h) {
    ToolbarRow(State::Normal)(cr, w, h);
    Tick(false, true, false)(cr, w, h);
  });

  // Message box.
  s.Add("wndMessageBox", 11, 97, 218, 126, K, MessageBox);
  states("wndMessageBoxButton", 14, 94, 87, 22, "Pushed", nullptr, plain);
  for (int f = 1; f <= 4; ++f) {
    s.Add("wndMessageBoxConnectionProgressRed" + std::to_string(f), 184, 14, 24, 24, K, Progress(false, f - 1));
    s.Add("wndMessageBoxConnectionProgressGreen" + std::to_string(f), 184, 14, 24, 24, K, Progress(true, f - 1));
  }
  s.Add("wndConnectionProgressRed1", 197, 6, 16, 16, K, Progress(false, 0));

  // Help screen: chapter tabs (one picture shared by six entries) and arrows.
  const int helpX[6] = {27, 58, 89, 120, 151, 182};
  s.Add("wndHelpButton1", helpX[0], 262, 21, 11, K, Btn(State::Pushed, "", 10, 3));
  for (int i = 1; i < 6; ++i) s.AddCopy("wndHelpButton" + std::to_string(i + 1), helpX[i], 262, "wndHelpButton1");
  s.Add("wndHelpButtonPushed", 27, 262, 21, 11, K, LightBtn(State::Normal, 3));
  auto arrows = [&](const std::string& base, int x, int y, int w, int h, int dir, bool disabled) {
    states(base, x, y, w, h, "Active", disabled ? "Disabled" : nullptr, arrow(dir));
  };
  arrows("wndChatLogUp", 217, 106, 10, 13, 2, true);
  arrows("wndChatLogDown", 217, 163, 10, 13, 3, true);
  arrows("wndChatLogDownBig", 217, 228, 10, 13, 3, false);

  // Game options screen.
  auto box = [&](const std::string& name, int x, int y, bool radio, bool disabled) {
    s.Add(name, x, y, 18, 16, K, Tick(radio, false, false));
    s.Add(name + "Pushed", x, y, 18, 16, K, Tick(radio, true, false));
    if (disabled) s.Add(name + "Disabled", x, y, 18, 16, K, Tick(radio, false, true));
  };
  s.Add("wndGameOptionsSeparator1", 10, 40, 220, 2, NK, Separator());
  box("wndGameOptionsGamesDouble", 14, 50, false, false);
  box("wndGameOptionsGamesSingle", 14, 70, true, true);
  box("wndGameOptionsGamesMatch", 14, 90, true, true);
  states("wndGameOptionsGamesPointLeft", 110, 90, 14, 16, "Pushed", "Disabled", arrow(0));
  states("wndGameOptionsGamesPointRight", 162, 90, 14, 16, "Pushed", "Disabled", arrow(1));
  s.Add("wndGameOptionsSeparator2", 10, 122, 220, 2, NK, Separator());
  box("wndGameOptionsDeviceBeginner", 14, 132, true, true);
  box("wndGameOptionsDeviceAdvanced", 124, 132, true, true);
  s.Add("wndGameOptionsSeparator3", 10, 164, 220, 2, NK, Separator());
  // The colour choice shows a checker of that colour in the radio button.
  for (int red = 0; red < 2; ++red) {
    std::string name = red ? "wndGameOptionsMyColorBlack" : "wndGameOptionsMyColorWhite";
    for (int on = 0; on < 2; ++on)
      s.Add(name + (on ? "Pushed" : ""), red ? 124 : 14, 174, 18, 16, K, [=](cairo_t* cr, int w, int h) {
        Tick(true, false, false)(cr, w, h);
        Checker(cr, w / 2.0, h / 2.0, on ? 4.6 : 3.6, red, on);
      });
  }
  s.Add("wndGameOptionsSeparator4", 10, 204, 220, 2, NK, Separator());
  box("wndGameOptionsGamePlayJoystick", 14, 214, false, false);
  box("wndGameOptionsGamePlayRoll", 124, 214, false, false);
  box("wndGameOptionsGamePlayHelp", 14, 236, false, false);

  // Settings screen.
  box("wndOptionCheckBoxSound", 12, 36, false, false);
  box("wndOptionCheckBoxMusic", 118, 36, false, false);
  box("wndOptionCheckBoxAnimations", 12, 56, false, false);
  box("wndOptionCheckBoxNotifications", 118, 56, false, false);
  s.Add("wndOptionSlider", 40, 90, 160, 14, K, SliderTrack(false));
  s.Add("wndOptionSliderNew", 40, 90, 160, 14, K, SliderTrack(true));
  s.Add("wndOptionSliderThumb", 40, 90, 12, 14, K, SliderThumb());
  s.Add("wndOptionSeparator1", 10, 122, 75, 1, NK, Separator());
  s.Add("wndOptionSeparator2", 155, 122, 75, 1, NK, Separator());
  box("wndOptionCheckBoxChat", 12, 133, false, false);
  box("wndOptionCheckBoxMyPicture", 118, 133, false, false);
  box("wndOptionCheckBoxVoice", 12, 153, false, false);
  s.Add("wndOptionAvatarBox", 10, 176, 220, 44, K, LightPanel());
  states("wndOptionAvatarLeft", 15, 188, 20, 20, "Active", nullptr, arrow(0));
  states("wndOptionAvatarRight", 205, 188, 20, 20, "Active", nullptr, arrow(1));
  const int frameX[5] = {40, 70, 102, 142, 172};
  for (int i = 0; i < 5; ++i) {
    bool centre = i == 2;
    s.Add("wndOptionAvatarFrame" + std::to_string(i + 1), frameX[i], centre ? 185 : 189, centre ? 35 : 25,
          centre ? 26 : 18, K, FrameBorder());
  }
  // DOWNLOAD, REMOVE and BROWSE: captions on the screen; BROWSE is never disabled.
  const int optionX[3] = {12, 85, 158};
  for (int i = 0; i < 3; ++i)
    states("wndOptionButton" + std::to_string(i + 1), optionX[i], 228, 70, 18, "Pushed", i < 2 ? "Disable" : nullptr,
           plain);

  // Login screen and keyboard.
  states("wndLoginGuest", 86, 93, 53, 21, "Pushed", nullptr, plain);
  s.Add("wndLoginRememberMeCheckBox", 86, 163, 16, 13, K, Tick(false, false, false));
  s.Add("wndLoginRememberMeCheckBoxActive", 86, 163, 16, 13, K, Tick(false, true, false));
  s.Add("wndKeyboardNormal", 7, 199, 204, 84, K, Keyboard(false, false));
  s.Add("wndKeyboardNormalActive", 7, 199, 204, 84, K, Keyboard(false, true));
  s.Add("wndKeyboardCapsLock", 7, 199, 204, 84, K, Keyboard(true, false));
  s.Add("wndKeyboardCapsLockActive", 7, 199, 204, 84, K, Keyboard(true, true));
  s.Add("wndKeyboardMask", 7, 199, 204, 84, kWhiteKey, KeyboardMask);
  states("wndKeyboardClose", 209, 201, 22, 65, "Active", "Disabled", KeyboardClose);

  // Chat screen.
  s.Add("wndChatMyPlayer", 5, 51, 41, 43, K, PlayerFrame());
  s.Add("wndChatPlayer", 190, 51, 41, 43, K, PlayerFrame());
  auto icon = [](int i) { return [i](State st) { return IconBtn(i, st); }; };
  states("wndChatSmiles", 12, 267, 15, 14, "Active", nullptr, icon(0));
  states("wndChatMyChat", 31, 267, 19, 14, "Active", nullptr, icon(1));
  states("wndChatEditMyChat", 210, 267, 21, 14, "Active", nullptr, icon(2));

  // Table lobby.
  s.Add("wndJoinBlank", 6, 64, 212, 52, K, TableRow());
  states("wndJoinJoin1", 10, 67, 72, 20, "Pushed", "Disabled", compact);
  states("wndJoinJoin2", 142, 67, 72, 20, "Pushed", "Disabled", compact);
  for (int b = 1; b <= 6; ++b) s.Add("wndJoinRatings" + std::to_string(b), b == 2 ? 124 : 86, 70, 14, 14, K, Badge(b - 1));
  arrows("wndJoinScrollUp", 221, 64, 16, 16, 2, true);
  arrows("wndJoinScrollDown", 221, 224, 16, 16, 3, true);
  states("wndJoinFilter", 6, 29, 70, 15, "Active", nullptr, compact);
  states("wndJoinCreate", 85, 29, 70, 15, "Active", nullptr, compact);
  states("wndJoinRefresh", 164, 29, 70, 15, "Active", nullptr, compact);
  s.Add("wndJoinBoxTop", 4, 46, 232, 238, K, LightPanel());
  for (const std::string panel : {"Filter", "Create"}) {
    const std::string p = "wndJoin" + panel;
    s.Add(p + "TextSeries", 14, 54, 100, 14, K, Label("GAME TYPE"));
    s.Add(p + "TextTimer", 14, 100, 100, 14, K, Label("MOVE TIMER"));
    s.Add(p + "TextStake", 14, 146, 100, 14, K, Label("STAKE"));
    auto light = [](State st) { return LightBtn(st); };
    auto toggle = [&](const std::string& n, int x, int y, int w, bool underscore) {
      states(p + n, x, y, w, 18, underscore ? "_Active" : "Active", nullptr, light);
    };
    toggle("CheckBoxGameSingle", 14, 72, 70, true);
    toggle("CheckBoxGameMatch", 90, 72, 70, true);
    toggle("CheckBoxTimerOff", 14, 118, 48, true);
    toggle("CheckBoxTimerSlow", 66, 118, 48, true);
    toggle("CheckBoxTimerNormal", 118, 118, 48, true);
    toggle("CheckBoxTimerFast", 170, 118, 48, true);
    states(p + "StakeLeft", 14, 164, 16, 16, "Pushed", nullptr, arrow(0));
    states(p + "StakeRight", 188, 164, 16, 16, "Pushed", nullptr, arrow(1));
    s.Add(p + "StakeSlider", 34, 164, 150, 16, K, SliderTrack(false));
    s.Add(p + "StakeSliderNew", 34, 164, 150, 16, K, SliderTrack(true));
    s.Add(p + "StakeSliderThumb", 34, 164, 10, 16, K, SliderThumb());
    states(p + "Done", 80, 252, 80, 22, "Active", nullptr, light);
  }
  states("wndJoinCreateCheckBoxGameMatch_Left", 164, 73, 14, 16, "Pushed", nullptr, arrow(0));
  states("wndJoinCreateCheckBoxGameMatch_Right", 206, 73, 14, 16, "Pushed", nullptr, arrow(1));

  // Player information popup: frames one pixel around the 68 x 50 pictures, above the rows.
  s.Add("wndPlayerInfoAvatarBg1", 14, 48, 70, 52, NK, AvatarBack());
  s.Add("wndPlayerInfoAvatarBg2", 156, 48, 70, 52, NK, AvatarBack());

  // Voice message dialog.
  // The dialog box lies over the time box (a lower layer): it is open where the time box shows.
  s.Add("wndPttBox", 20, 60, 200, 160, K, [](cairo_t* cr, int w, int h) {
    LightPanel()(cr, w, h);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    RoundRect(cr, 40 - 20, 80 - 60, 160, 30, 3);
    cairo_fill(cr);
  });
  s.Add("wndPttTimerBox", 40, 80, 160, 30, K, [](cairo_t* cr, int w, int h) {
    EdgedGradient(cr, w, h, 3, 2, Hex(0x3A1A08), Hex(0xF8F0DC), Hex(0xE8D4A8));
  });
  s.Add("wndPttStatusPlay", 42, 87, 16, 16, K, PttStatus(1));
  s.Add("wndPttStatusStop", 42, 87, 16, 16, K, PttStatus(0));
  s.Add("wndPttStatusRecord", 42, 87, 16, 16, K, PttStatus(2));
  const char* ptt[3] = {"Play", "Stop", "Record"};
  const int pttX[3] = {36, 96, 156};
  for (int i = 0; i < 3; ++i) {
    states(std::string("wndPttButton") + ptt[i], pttX[i], 140, 48, 40, "Active", "Disabled", plain);
    states(std::string("wndPtt") + ptt[i], pttX[i] + 14, 150, 20, 20, "Pushed", "Disabled",
           [i](State st) { return PttIcon(i, st); });
  }

  // Picture browsing and download pages: first, previous, next, last.
  auto pageBtn = [&](const std::string& n, int x, int dir, bool twin) {
    for (State st : {State::Normal, State::Pushed, State::Disabled}) {
      std::string name = n + (st == State::Pushed ? "Active" : st == State::Disabled ? "Disabled" : "");
      s.Add(name, x, 259, 18, 18, K, [=](cairo_t* cr, int w, int h) {
        ArrowBtn(dir, st)(cr, w, h);
        if (twin) {
          Colour c = st == State::Disabled ? Hex(0xB0A494) : st == State::Pushed ? pal::kGold : pal::kCream;
          cairo_rectangle(cr, dir == 0 ? 4 : w - 6, 5, 2, h - 10);
          SetColour(cr, c);
          cairo_fill(cr);
        }
      });
    }
  };
  pageBtn("wndAvatarBrowseScrollLeft", 8, 0, true);
  pageBtn("wndAvatarBrowsePreviousPage", 28, 0, false);
  pageBtn("wndAvatarBrowseNextPage", 194, 1, false);
  pageBtn("wndAvatarBrowseScrollRight", 214, 1, true);
}

}  // namespace artgen
