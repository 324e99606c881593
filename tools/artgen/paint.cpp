// Painting helpers of the art generator.
#include "tools/artgen/paint.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace artgen {

// Draws pictures with cairo and keeps them as 24-bit entries of a sheet. Sheet::Add hands a fresh
// ARGB surface to a draw callback and turns the result into BGR bytes of reduced colour, with the
// key colour standing for transparency; AddPixels then appends the entry. The other functions are
// drawing helpers that work on the context they are given. Text and TextWidth need an earlier
// successful LoadFonts, as they use the faces it leaves in these statics. Wood grain and noise
// come from a seeded generator, so equal arguments repeat the same pattern.
static FT_Library s_ft = nullptr;
static cairo_font_face_t* s_regular = nullptr;
static cairo_font_face_t* s_bold = nullptr;

bool LoadFonts(const std::string& dir) {
  if (FT_Init_FreeType(&s_ft) != 0) return false;
  FT_Face regular, bold;
  if (FT_New_Face(s_ft, (dir + "/LiberationSans-Regular.ttf").c_str(), 0, &regular) != 0) return false;
  if (FT_New_Face(s_ft, (dir + "/LiberationSans-Bold.ttf").c_str(), 0, &bold) != 0) return false;
  // Both files are open by now, so a failure leaves both statics as they were. The FreeType faces
  // are not released, because the cairo faces go on using them.
  s_regular = cairo_ft_font_face_create_for_ft_face(regular, 0);
  s_bold = cairo_ft_font_face_create_for_ft_face(bold, 0);
  return true;
}

static uint32_t Lcg(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  // The state wraps modulo 2^32. The low 8 bits are dropped because they repeat with short periods
  // in this kind of generator.
  return s >> 8;
}
// Yields 0 to 1, both ends included. Each call advances s, so adding, removing or reordering calls
// changes everything drawn after them.
static double Rand01(uint32_t& s) { return (Lcg(s) & 0xFFFF) / 65535.0; }

void Sheet::Add(const std::string& name, int x, int y, int w, int h, uint32_t key, const DrawFn& draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  draw(cr, w, h);
  cairo_destroy(cr);
  // Cairo must finish pending drawing before the pixels are read directly.
  cairo_surface_flush(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<uint8_t> bgr(size_t(w) * h * 3);
  // The key holds red in its low byte: 0x0000FF splits into kr 255, kg 0, kb 0.
  const uint8_t kr = key & 0xFF, kg = (key >> 8) & 0xFF, kb = (key >> 16) & 0xFF;
  for (int j = 0; j < h; ++j) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + j * stride);
    for (int i = 0; i < w; ++i) {
      uint32_t p = row[i];
      uint8_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      uint8_t* out = &bgr[(size_t(j) * w + i) * 3];
      // A keyed entry has no partial transparency: alpha 127 becomes the key colour, 128 is kept
      // as solid. Pixels the callback never touched have alpha 0 and so become the key too.
      if (key != art::kNoKey && a < 128) {
        out[0] = kb, out[1] = kg, out[2] = kr;
        continue;
      }
      // Cairo stores colour multiplied by alpha, so edge pixels would come out too dark: alpha 128
      // with red 64 is restored to 64 * 255 / 128 = 127.
      if (key != art::kNoKey && a > 0) {  // unpremultiply the kept pixels
        r = uint8_t(std::min(255, r * 255 / a));
        g = uint8_t(std::min(255, g * 255 / a));
        b = uint8_t(std::min(255, b * 255 / a));
      }
      art::Quantise565(r, g, b);
      // A visible pixel that lands on the key would turn transparent. Flipping the lowest bit of a
      // six-bit green moves it by the smallest step. The test follows the quantising, which can
      // itself produce the key colour.
      if (key != art::kNoKey && art::ColorRef(r, g, b) == key) g ^= 0x04;
      out[0] = b, out[1] = g, out[2] = r;
    }
  }
  cairo_surface_destroy(surface);
  AddPixels(name, x, y, w, h, key, std::move(bgr));
}

void Sheet::AddPixels(const std::string& name, int x, int y, int w, int h, uint32_t key, std::vector<uint8_t> bgr) {
  // A duplicate is reported but still appended; Find returns the first entry of that name.
  if (Has(name)) fprintf(stderr, "artgen: entry %s drawn twice\n", name.c_str());
  art::SheetEntry e;
  e.name = name;
  e.x = x;
  e.y = y;
  e.key = key;
  e.width = uint32_t(w);
  e.height = uint32_t(h);
  e.bgr = std::move(bgr);
  m_entries.push_back(std::move(e));
}

void Sheet::AddCopy(const std::string& name, int x, int y, const std::string& of) {
  const art::SheetEntry* src = Find(of);
  if (!src) {
    fprintf(stderr, "artgen: %s copies unknown entry %s\n", name.c_str(), of.c_str());
    return;
  }
  // Copied before adding, because push_back may move the entries and leave src dangling.
  art::SheetEntry e = *src;
  AddPixels(name, x, y, int(e.width), int(e.height), e.key, std::move(e.bgr));
}

bool Sheet::Has(const std::string& name) const { return Find(name) != nullptr; }

const art::SheetEntry* Sheet::Find(const std::string& name) const {
  for (const auto& e : m_entries)
    if (e.name == name) return &e;
  return nullptr;
}

void SetColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Adds a closed outline to the path and leaves filling, stroking or clipping to the caller. The
// radius is held to half the shorter side: 10 by 6 with radius 5 gets 3.
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void FillVertical(cairo_t* cr, double x, double y, double w, double h, const Colour& top, const Colour& bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr, p);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Fills the path the caller has already built, unlike FillVertical, which adds its own rectangle.
// The stops ignore the alpha of both colours.
void FillLinear(cairo_t* cr, double x0, double y0, double x1, double y1, const Colour& a, const Colour& b) {
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
  cairo_pattern_add_color_stop_rgb(p, 0, a.r, a.g, a.b);
  cairo_pattern_add_color_stop_rgb(p, 1, b.r, b.g, b.b);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// Shared by TextWidth and Text so that a measured width matches what is drawn. The font stays
// selected on cr.
static void SelectFont(cairo_t* cr, double size, bool bold) {
  cairo_set_font_face(cr, bold ? s_bold : s_regular);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
}

double TextWidth(cairo_t* cr, const std::string& utf8, double size, bool bold) {
  SelectFont(cr, size, bold);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, utf8.c_str(), &ext);
  return ext.x_advance;
}

void Text(cairo_t* cr, const std::string& utf8, double size, bool bold, double x, double y, const Colour& c,
          int align, bool shadow) {
  SelectFont(cr, size, bold);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, utf8.c_str(), &ext);
  // Align 0 starts at x, 1 centres on it, anything else ends there. With x 100 and an advance of
  // 41, centring gives 79.5, rounded below to 80.
  double left = align == 0 ? x : align == 1 ? x - ext.x_advance / 2 : x - ext.x_advance;
  // y is the middle of the text, not its baseline: y 20 at size 12 gives 24.32, rounded to 24.
  // Whole pixels keep the glyphs from blurring.
  double base = std::round(y + size * 0.36);
  left = std::round(left);
  if (shadow) {
    cairo_set_source_rgba(cr, 0.05, 0.02, 0.0, 0.85);
    cairo_move_to(cr, left + 1, base + 1);
    cairo_show_text(cr, utf8.c_str());
  }
  SetColour(cr, c);
  cairo_move_to(cr, left, base);
  cairo_show_text(cr, utf8.c_str());
}

void WoodGrain(cairo_t* cr, double x, double y, double w, double h, const Colour& base, unsigned seed,
               double strength) {
  // The multiplication spreads neighbouring seeds far apart, so their patterns do not look alike.
  uint32_t s = seed * 2654435761u + 12345u;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  // Grain waves and knots may reach past the rectangle; the clip cuts them off until the final
  // restore.
  cairo_clip(cr);
  SetColour(cr, base);
  cairo_paint(cr);
  cairo_set_line_width(cr, 1.0);
  // A height of 50 gives 22 + 4 = 26 lines, about 1.9 pixels apart.
  int lines = int(h / 2.2) + 4;
  for (int i = 0; i < lines; ++i) {
    double yy = y + i * h / lines + Rand01(s) * 2;
    double amp = 0.6 + Rand01(s) * 1.6, freq = 0.02 + Rand01(s) * 0.05, phase = Rand01(s) * 6.28;
    bool dark = Rand01(s) < 0.6;
    double alpha = (0.05 + Rand01(s) * 0.12) * strength;
    if (dark)
      cairo_set_source_rgba(cr, 0.08, 0.03, 0.0, alpha);
    else
      cairo_set_source_rgba(cr, 1.0, 0.85, 0.6, alpha * 0.7);
    cairo_move_to(cr, x, yy);
    for (double xx = x; xx <= x + w; xx += 4) cairo_line_to(cr, xx, yy + amp * std::sin(xx * freq + phase));
    cairo_stroke(cr);
  }
  // A few knots.
  for (int k = 0; k < int(w * h / 9000) + 1; ++k) {
    // The count grows with the area and is at least one: 300 by 100 gives 30000 / 9000 + 1 = 4
    // knots.
    double kx = x + Rand01(s) * w, ky = y + Rand01(s) * h, kr = 2 + Rand01(s) * 4;
    cairo_save(cr);
    cairo_translate(cr, kx, ky);
    cairo_scale(cr, 2.5, 1.0);
    cairo_arc(cr, 0, 0, kr, 0, 2 * M_PI);
    // The path keeps its stretched shape after the restore, so the fill below still draws a flat
    // ellipse.
    cairo_restore(cr);
    cairo_set_source_rgba(cr, 0.1, 0.04, 0.0, 0.12 * strength);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// Changes the pixels of the whole target, which must be a 32-bit image surface; clip and transform
// have no effect. The flush before and the mark_dirty after keep cairo in step with direct writes.
void Noise(cairo_t* cr, double amount, unsigned seed) {
  cairo_surface_t* surface = cairo_get_target(cr);
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  uint32_t s = seed * 747796405u + 1u;
  for (int j = 0; j < h; ++j) {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + j * stride);
    for (int i = 0; i < w; ++i) {
      uint32_t p = row[i];
      int a = p >> 24;
      if (a == 0) continue;
      // One offset serves all three channels, so brightness varies rather than hue. It scales with
      // alpha to suit premultiplied colour: amount 10 at alpha 128 shifts by at most 5.
      int d = int((Rand01(s) - 0.5) * 2 * amount * a / 255.0);
      // A premultiplied channel may not exceed its alpha, hence the upper limit a instead of 255.
      auto ch = [&](int v) { return std::clamp(v + d, 0, a); };
      row[i] = (uint32_t(a) << 24) | (uint32_t(ch((p >> 16) & 0xFF)) << 16) | (uint32_t(ch((p >> 8) & 0xFF)) << 8) |
               uint32_t(ch(p & 0xFF));
    }
  }
  cairo_surface_mark_dirty(surface);
}

// A one-pixel rounded edge around a vertical gradient, with an optional
// gloss over the upper 45 percent (gloss is its starting opacity).
static void EdgedFace(cairo_t* cr, int w, int h, double radius, const Colour& edge, const Colour& top,
                      const Colour& bottom, double gloss) {
  RoundRect(cr, 0.5, 0.5, w - 1, h - 1, radius);
  SetColour(cr, edge);
  cairo_fill(cr);
  cairo_save(cr);
  // One pixel further in with a radius one smaller, so the edge keeps an even width round the
  // corners.
  RoundRect(cr, 1.5, 1.5, w - 3, h - 3, std::max(0.0, radius - 1));
  // The gradients below are plain rectangles; the clip gives them the rounded corners.
  cairo_clip(cr);
  FillVertical(cr, 0, 0, w, h, top, bottom);
  if (gloss > 0) FillVertical(cr, 0, 1, w, h * 0.45, Hex(0xFFF0D0, gloss), Hex(0xFFF0D0, 0.0));
  cairo_restore(cr);
}

void ButtonFace(cairo_t* cr, int w, int h, State s, double radius) {
  Colour top = pal::kButtonTop, bottom = pal::kButtonBottom, edge = pal::kButtonEdge;
  double shine = 0.45;
  switch (s) {
    case State::Normal: break;
    case State::Highlight:
      top = Hex(0xE0A460), bottom = Hex(0x9A5424);
      break;
    case State::Pushed:
      // Dark above light, the reverse of the other states, makes the button look pressed in.
      top = Hex(0x6E3512), bottom = Hex(0xA8652E);
      shine = 0.12;
      break;
    case State::Disabled:
      top = Hex(0x8E8074), bottom = Hex(0x6A5E54);
      edge = Hex(0x3A322C);
      shine = 0.2;
      break;
  }
  EdgedFace(cr, w, h, radius, edge, top, bottom, shine * 0.5);
  cairo_set_line_width(cr, 1);
  if (s == State::Pushed) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    // A one-pixel line centred on 2.5 covers exactly pixel row 2; at a whole number it would blur
    // over two rows.
    cairo_move_to(cr, 2, 2.5);
    cairo_line_to(cr, w - 2, 2.5);
    cairo_stroke(cr);
  } else {
    cairo_set_source_rgba(cr, 1, 0.93, 0.75, shine);
    cairo_move_to(cr, 2 + radius / 2, 2.5);
    cairo_line_to(cr, w - 2 - radius / 2, 2.5);
    cairo_stroke(cr);
  }
  if (s == State::Highlight) {
    RoundRect(cr, 1.5, 1.5, w - 3, h - 3, std::max(0.0, radius - 1));
    SetColour(cr, pal::kGold);
    cairo_stroke(cr);
  }
}

void LightButtonFace(cairo_t* cr, int w, int h, State s, double radius) {
  Colour top = Hex(0xF6E8C8), bottom = Hex(0xD8BC88), edge = Hex(0x5A2E10);
  switch (s) {
    case State::Normal: break;
    case State::Highlight: top = Hex(0xFFF2C0), bottom = Hex(0xF0C860); break;
    case State::Pushed: top = Hex(0xF2C050), bottom = Hex(0xFFE08A); edge = Hex(0x6A2A00); break;
    case State::Disabled: top = Hex(0xC8BEAE), bottom = Hex(0xAEA290); edge = Hex(0x6A6050); break;
  }
  // Gloss 0 leaves the plain gradient; the light line below is the sole shine, and a pushed button
  // goes without it.
  EdgedFace(cr, w, h, radius, edge, top, bottom, 0);
  if (s != State::Pushed) {
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    cairo_move_to(cr, 2 + radius / 2, 2.5);
    cairo_line_to(cr, w - 2 - radius / 2, 2.5);
    cairo_stroke(cr);
  }
}

// Four nested fills, each covering the middle of the last: dark outline, bevel gradient, dark
// line, then the fill colour. For w 40 they are 39, 37, 34 and 32 wide, so the order cannot
// change. A translucent fill would show the dark layer under it.
void Panel(cairo_t* cr, double x, double y, double w, double h, double radius, const Colour& fill) {
  RoundRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, radius);
  SetColour(cr, Hex(0x1E0C02));
  cairo_fill(cr);
  RoundRect(cr, x + 1.5, y + 1.5, w - 3, h - 3, std::max(0.0, radius - 1));
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.72, 0.50, 0.42);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.33, 0.09, 0.0);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  RoundRect(cr, x + 3, y + 3, w - 6, h - 6, std::max(0.0, radius - 2));
  SetColour(cr, Hex(0x1E0C02));
  cairo_fill(cr);
  RoundRect(cr, x + 4, y + 4, w - 8, h - 8, std::max(0.0, radius - 3));
  SetColour(cr, fill);
  cairo_fill(cr);
}

void Arrow(cairo_t* cr, double x, double y, double w, double h, int dir, const Colour& c) {
  // Sized by the shorter side: in a 20 by 10 box s is 3.2, so the tip lies 3.2 from the centre and
  // the base 2.24 behind it. Dir 0 points left, 1 right, 2 up, and other values down.
  double cx = x + w / 2, cy = y + h / 2, s = std::min(w, h) * 0.32;
  cairo_new_path(cr);
  switch (dir) {
    case 0: cairo_move_to(cr, cx - s, cy); cairo_line_to(cr, cx + s * 0.7, cy - s); cairo_line_to(cr, cx + s * 0.7, cy + s); break;
    case 1: cairo_move_to(cr, cx + s, cy); cairo_line_to(cr, cx - s * 0.7, cy - s); cairo_line_to(cr, cx - s * 0.7, cy + s); break;
    case 2: cairo_move_to(cr, cx, cy - s); cairo_line_to(cr, cx - s, cy + s * 0.7); cairo_line_to(cr, cx + s, cy + s * 0.7); break;
    default: cairo_move_to(cr, cx, cy + s); cairo_line_to(cr, cx - s, cy - s * 0.7); cairo_line_to(cr, cx + s, cy - s * 0.7); break;
  }
  cairo_close_path(cr);
  SetColour(cr, c);
  cairo_fill(cr);
}

void Checker(cairo_t* cr, double cx, double cy, double r, bool red, bool highlight) {
  Colour rim = red ? Hex(0x4A0E06) : Hex(0x7A6A50);
  Colour face1 = red ? Hex(0xD0402A) : Hex(0xFFF8EA);
  Colour face2 = red ? Hex(0x7E1C10) : Hex(0xCDBE9E);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  SetColour(cr, highlight ? pal::kGold : rim);
  cairo_fill(cr);
  // The face is drawn over the rim disc, so this sets the rim width: 1.6 when highlighted, else 1.
  double ir = highlight ? r - 1.6 : r - 1.0;
  // The gradient starts up and left of the centre, so the piece looks lit from there.
  cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.35, cy - r * 0.4, r * 0.1, cx, cy, ir);
  cairo_pattern_add_color_stop_rgb(p, 0, face1.r, face1.g, face1.b);
  cairo_pattern_add_color_stop_rgb(p, 1, face2.r, face2.g, face2.b);
  cairo_arc(cr, cx, cy, ir, 0, 2 * M_PI);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  // Inner ring, as turned on a lathe.
  cairo_set_line_width(cr, 0.9);
  cairo_arc(cr, cx, cy, ir * 0.55, 0, 2 * M_PI);
  SetColour(cr, red ? Hex(0x5E1208, 0.7) : Hex(0x9E8E6E, 0.7));
  cairo_stroke(cr);
}

// value indexes both tables, so it must be 0 to 6; 0 draws a blank face.
void DieFace(cairo_t* cr, double x, double y, double s, int value, double angle) {
  cairo_save(cr);
  // With the origin at the centre of the die, the rotation turns it in place and pip positions can
  // be symmetric.
  cairo_translate(cr, x + s / 2, y + s / 2);
  cairo_rotate(cr, angle);
  double h = s / 2 - 1;
  RoundRect(cr, -h, -h, 2 * h, 2 * h, s * 0.2);
  SetColour(cr, Hex(0x5A4630));
  cairo_fill(cr);
  RoundRect(cr, -h + 1, -h + 1, 2 * h - 2, 2 * h - 2, s * 0.17);
  FillLinear(cr, -h, -h, h, h, Colour{1.0, 0.99, 0.95}, Colour{0.86, 0.82, 0.72});
  static const int kPips[7][7][2] = {
      {}, {{0, 0}}, {{-1, -1}, {1, 1}}, {{-1, -1}, {0, 0}, {1, 1}}, {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}},
      {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}}, {{-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}}};
  static const int kCount[7] = {0, 1, 2, 3, 4, 5, 6};
  // For s 40, h is 19, so pips sit 9.88 from the centre lines with radius 3.4; the entry {-1, 1}
  // lands at (-9.88, 9.88), lower left before rotation.
  double d = h * 0.52, pr = s * 0.085;
  for (int i = 0; i < kCount[value]; ++i) {
    cairo_arc(cr, kPips[value][i][0] * d, kPips[value][i][1] * d, pr, 0, 2 * M_PI);
    SetColour(cr, value == 1 ? Hex(0xA01E10) : Hex(0x201208));
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace artgen
