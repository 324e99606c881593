// The splash (101), faces (105), smiley (106) and background (141) skins.
//
// Splash pictures: the company logo at the top (60, 3, 120 x 26, above the inlay), the game
// logo across the middle (10, 84, 220 x 64), the MULTIPLAYER ribbon under it
// (60, 152, 120 x 20), the dice animation (88, 190, 64 x 56) and the
// copyright line at the bottom (20, 292, 200 x 14). Faces of the computer
// opponent on the game table are 35 x 26 (the picture the panel shows); the
// three plain faces shown in the player information are 68 x 50.
#include "tools/artgen/skins.h"

#include <cmath>
#include <string>

namespace artgen {

namespace {
// Passed as the key for the splash pictures, whose shapes leave parts of their rectangles
// unpainted. The constant below it goes with the background, portrait and robot pictures, whose
// painters cover the full rectangle first.
constexpr uint32_t K = kMagentaKey;
constexpr uint32_t NK = art::kNoKey;
}  // namespace

// Works from back to front: opaque wood, then translucent shading, lines and noise, so the wood
// has to stay first. BuildBackgroundSkin hands this over as a painter for a 240 x 320 picture.
void PaintBackground(cairo_t* cr, int w, int h) {
  WoodGrain(cr, 0, 0, w, h, pal::kWood, 41, 1.1);
  // Soft vignette and a warm light from the top.
  cairo_pattern_t* v = cairo_pattern_create_radial(w / 2.0, h * 0.42, 30, w / 2.0, h * 0.45, h * 0.75);
  // The ramp goes from a weak warm tint to 45% black. At 240 x 320 the outer radius is 240 around
  // (120, 144), and a bottom corner lies about 213 away, so even the corners stay a little short
  // of the full darkness.
  cairo_pattern_add_color_stop_rgba(v, 0, 1, 0.8, 0.5, 0.10);
  cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, 0.45);
  // The context takes its own reference to the pattern, which is why the pattern can be destroyed
  // right after painting.
  cairo_set_source(cr, v);
  cairo_paint(cr);
  cairo_pattern_destroy(v);
  // A faint inlaid double line around the screen, below the title band.
  cairo_set_line_width(cr, 1);
  // The half-pixel offsets put a line of width 1 on exactly one row or column of pixels; whole
  // numbers would smear it over two. At 240 x 320 this box runs from (3.5, 31.5) to (236.5,
  // 316.5), and the dark one lies 2 pixels further in.
  RoundRect(cr, 3.5, 31.5, w - 7, h - 35, 4);
  cairo_set_source_rgba(cr, 0.95, 0.75, 0.40, 0.22);
  cairo_stroke(cr);
  RoundRect(cr, 5.5, 33.5, w - 11, h - 39, 3);
  cairo_set_source_rgba(cr, 0.05, 0.02, 0.0, 0.35);
  cairo_stroke(cr);
  Noise(cr, 6, 5);
}

// Returns a new surface that the caller must release with cairo_surface_destroy, as WriteIconPng
// does. An ARGB32 surface starts fully transparent, so the corners outside the rounded frame stay
// see-through.
cairo_surface_t* DrawIcon(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  // Shapes are laid out on a 32-unit grid and scaled by u, so size 64 gives u = 2. The half-pixel
  // inset of the dark frame is in real pixels, so the visible rim is 1 pixel at size 32 and 2.5 at
  // size 64.
  double u = size / 32.0;
  RoundRect(cr, 0.5, 0.5, size - 1, size - 1, 6 * u);
  SetColour(cr, Hex(0x1A0A02));
  cairo_fill(cr);
  RoundRect(cr, 1.5 * u, 1.5 * u, size - 3 * u, size - 3 * u, 5 * u);
  FillVertical(cr, 0, 0, size, size, Hex(0x2A7A4A), Hex(0x12422A));
  // A red point, a white and a red checker, and a die.
  cairo_move_to(cr, 4 * u, 2 * u);
  cairo_line_to(cr, 12 * u, 2 * u);
  cairo_line_to(cr, 8 * u, 20 * u);
  cairo_close_path(cr);
  SetColour(cr, Hex(0xA8301E));
  cairo_fill(cr);
  Checker(cr, 9 * u, 23.5 * u, 6 * u, false, false);
  Checker(cr, 9 * u, 14 * u, 6 * u, true, false);
  DieFace(cr, 16 * u, 12 * u, 13 * u, 5, 0.25);
  // Destroying the context drops just its own reference to the surface; the one returned here
  // remains valid.
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

// Returns false if cairo reports any error while writing. The status is reduced to a bool before
// the surface goes, so both outcomes release it.
bool WriteIconPng(const std::string& path, int size) {
  cairo_surface_t* surface = DrawIcon(size);
  bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

void BuildBackgroundSkin(Sheet& s) { s.Add("wndBackgroundAll", 0, 0, 240, 320, NK, PaintBackground); }

// ----- Splash -----

static void GoldText(cairo_t* cr, const std::string& text, double size, double x, double y) {
  // The dark copy, shifted 1.5 right and down, goes first so that the gold text lands on top and
  // leaves it showing as a shadow.
  Text(cr, text, size, true, x + 1.5, y + 1.5, Hex(0x120600, 0.9));
  cairo_save(cr);
  Text(cr, text, size, true, x, y, Hex(0xFFE08A));
  cairo_restore(cr);
}

// Registers the splash pictures by name, place, size, key and painter. The painters draw from
// their own (0, 0) and take their size from w and h, so moving a picture means changing just the
// two position numbers.
void BuildSplashSkin(Sheet& s) {
  s.Add("wndSplashVeltraLogo", 60, 3, 120, 26, K, [](cairo_t* cr, int, int h) {
    // A diamond emblem and the company name.
    cairo_move_to(cr, 12, h / 2.0 - 9);
    cairo_line_to(cr, 21, h / 2.0);
    cairo_line_to(cr, 12, h / 2.0 + 9);
    cairo_line_to(cr, 3, h / 2.0);
    cairo_close_path(cr);
    SetColour(cr, Hex(0xC8963C));
    cairo_fill(cr);
    Text(cr, "VELTRA", 17, true, 27, h / 2.0, pal::kCream, 0, true);
  });
  s.Add("wndSplashGameLogo", 10, 84, 220, 64, K, [](cairo_t* cr, int w, int h) {
    // At 220 x 64 the panel covers y 6 to 58 and the gold frame sits 2 pixels inside it, so strips
    // above and below keep the key colour.
    RoundRect(cr, 1, 6, w - 2, h - 12, 10);
    SetColour(cr, Hex(0x1A0A02, 0.9));
    cairo_fill(cr);
    RoundRect(cr, 3, 8, w - 6, h - 16, 8);
    cairo_set_line_width(cr, 1.5);
    SetColour(cr, Hex(0xC8963C));
    cairo_stroke(cr);
    // A white and a red checker at each end, the name between them.
    for (int side = 0; side < 2; ++side) {
      // For w = 220 the pairs centre on x 20 and x 200. Both ends use the same offsets, but the
      // colour flags swap, so the checker drawn last, on top, has a different colour at each end.
      double cx = side ? w - 20 : 20;
      Checker(cr, cx - 3, h / 2.0 + 4, 8.5, side == 1, false);
      Checker(cr, cx + 3, h / 2.0 - 4, 8.5, side == 0, false);
    }
    GoldText(cr, "BACKGAMMON", 19, w / 2.0, h / 2.0);
  });
  s.Add("wndSplashMultiplayer", 60, 152, 120, 20, K, [](cairo_t* cr, int w, int h) {
    // The ribbon's outline with notched ends: the path under the darker
    // gradient, then the clip of the lighter one.
    auto ribbon = [&] {
      // At 120 x 20 the ends stand at x 0 and 120, and the notches reach in to x 8 and 112 at y
      // 10.
      cairo_move_to(cr, 0, 2);
      cairo_line_to(cr, w, 2);
      cairo_line_to(cr, w - 8, h / 2.0);
      cairo_line_to(cr, w, h - 2);
      cairo_line_to(cr, 0, h - 2);
      cairo_line_to(cr, 8, h / 2.0);
      cairo_close_path(cr);
    };
    ribbon();
    FillVertical(cr, 0, 0, w, h, Hex(0xB8321E), Hex(0x7A1A0E));
    // cairo_clip takes the current path and then clears it, so the outline is built afresh here
    // instead of relying on what the fill left behind.
    ribbon();
    cairo_clip(cr);
    FillVertical(cr, 0, 0, w, h, Hex(0xD8422A), Hex(0x7A1A0E));
    // Lifts the ribbon clip so the lettering is not cut by it. cairo resets to the whole surface,
    // not to an earlier clip.
    cairo_reset_clip(cr);
    Text(cr, "MULTIPLAYER", 10, true, w / 2.0, h / 2.0, pal::kCream, 1, true);
  });
  s.Add("wndSplashCopyright", 20, 292, 200, 14, K, [](cairo_t* cr, int w, int h) {
    Text(cr, "\u00A9 2007 Veltra. All rights reserved.", 9, false, w / 2.0, h / 2.0, Hex(0xD8C49A), 1, true);
  });
  for (int f = 1; f <= 4; ++f) {
    // The painter copies f, so it keeps its own frame number however late it runs.
    s.Add("wndSplashAnim" + std::to_string(f), 88, 190, 64, 56, K, [f](cairo_t* cr, int w, int h) {
      // Two dice tumbling onto the table.
      double t = (f - 1) / 3.0;
      for (int d = 0; d < 2; ++d) {
        // The first die has y = 10, 20.4, 20.4 and 10 over the four frames. The second is 0.3
        // ahead and passes t = 1 in the last frame, where the sine turns negative; abs keeps its y
        // between 10 and 22. The sideways sway is at most 2, so x stays below 38 and a die 26 wide
        // still ends within the 64 pixels.
        double x = 6 + d * 30 + std::sin(f * 1.7 + d) * 2, y = 10 + 12 * std::abs(std::sin((t + d * 0.3) * M_PI));
        cairo_save(cr);
        // The shadow follows the die sideways but keeps its height at h - 5, so the gap between
        // them shows the bounce. It is painted first to lie under the die.
        cairo_arc(cr, x + 13, h - 5, 10, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
        cairo_fill(cr);
        cairo_restore(cr);
        // The modulo keeps the face within 1 to 6: the first die shows 2, 3, 4, 5 and the second
        // 5, 6, 1, 2. The last argument has opposite signs for the two dice.
        DieFace(cr, x, y, 26, (f + d * 3) % 6 + 1, (f * 0.6 + d) * (d ? -1 : 1));
      }
      (void)w;
    });
  }
}

// ----- Faces -----

struct FaceLook {
  // Colours are 0xRRGGBB values for Hex. The rows of both kLooks tables fill the members by
  // position, so reordering them here silently changes the portraits.
  uint32_t background, skin, hair, shirt, eyes;
  // Portrait tests for 0, 1, 3 and 4; any other value is drawn as bald.
  int hairStyle;  // 0 short, 1 long, 2 bald, 3 curly, 4 cap
  bool glasses, beard;
};

// Adds an arc from a0 to a1 of the ellipse with radii rx and ry around (cx, cy).
static void EllipseArc(cairo_t* cr, double cx, double cy, double rx, double ry, double a0, double a1) {
  // The scaling applies while the path is built and is undone before the caller fills or strokes,
  // so a line keeps an even width. The path itself is not part of cairo's saved state and survives
  // the restore. Neither radius may be zero, since cairo cannot invert such a matrix.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, a0, a1);
  cairo_restore(cr);
}

// Paints in layers from back to front, so the order of the blocks decides what hides what. Head
// and shoulders scale with h, but eyes, nose, mouth and line widths are fixed pixels tuned to 68 x
// 50, the size both callers use; another size would upset the proportions.
static void Portrait(cairo_t* cr, int w, int h, const FaceLook& f) {
  FillVertical(cr, 0, 0, w, h, Hex(f.background), Hex(f.background, 1.0));
  cairo_pattern_t* g = cairo_pattern_create_radial(w * 0.5, h * 0.3, 4, w * 0.5, h * 0.5, w * 0.7);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.25);
  cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.3);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  // For 68 x 50 the head is centred on (34, 25) with radii 14.5 and 18, so it spans x 19.5 to 48.5
  // and y 7 to 43.
  double cx = w / 2.0, cy = h * 0.5, rx = h * 0.29, ry = h * 0.36;
  // Shoulders.
  cairo_save(cr);
  // The centre lies 6 pixels below the picture, so just the top of the half ellipse shows: with h
  // = 50 it peaks at y 39 and is 54.4 wide at its base.
  cairo_translate(cr, cx, h + 6);
  cairo_scale(cr, 1.6, 1.0);
  cairo_arc(cr, 0, 0, h * 0.34, M_PI, 2 * M_PI);
  cairo_restore(cr);
  SetColour(cr, Hex(f.shirt));
  cairo_fill(cr);
  // Long hair behind the head.
  if (f.hairStyle == 1) {
    // Has to come before the head, which covers the middle and leaves 3 pixels of hair on either
    // side. It ends at y 51, just past the bottom edge.
    RoundRect(cr, cx - rx - 3, cy - ry, 2 * rx + 6, ry * 2 + 8, rx);
    SetColour(cr, Hex(f.hair));
    cairo_fill(cr);
  }
  // Neck and head.
  cairo_rectangle(cr, cx - 4, cy + ry * 0.6, 8, 10);
  SetColour(cr, Hex(f.skin));
  cairo_fill(cr);
  EllipseArc(cr, cx, cy, rx, ry, 0, 2 * M_PI);
  SetColour(cr, Hex(f.skin));
  cairo_fill(cr);
  // Hair on top.
  SetColour(cr, Hex(f.hair));
  if (f.hairStyle == 0 || f.hairStyle == 1) {
    // Angles from pi to 2 pi are the upper half, because y grows downwards. At h = 50 the hair
    // spans y 5.2 to 18.7, clear of the eyes at 24.1.
    EllipseArc(cr, cx, cy - ry * 0.35, rx * 1.08, ry * 0.75, M_PI, 2 * M_PI);
    cairo_fill(cr);
  } else if (f.hairStyle == 3) {
    for (int i = 0; i < 9; ++i) {
      // Nine circles in steps of pi / 8 follow the upper half of the head from left to right.
      // Filling them one at a time avoids the line cairo_arc would draw from the end of the
      // previous circle.
      double a = M_PI + i * M_PI / 8;
      cairo_arc(cr, cx + std::cos(a) * rx * 0.9, cy - ry * 0.3 + std::sin(a) * ry * 0.8, 4.2, 0, 2 * M_PI);
      cairo_fill(cr);
    }
  } else if (f.hairStyle == 4) {
    EllipseArc(cr, cx, cy - ry * 0.4, rx * 1.1, ry * 0.7, M_PI, 2 * M_PI);
    cairo_fill(cr);
    // The peak points to the right: at h = 50 it runs from x 31.1 to 54.3, almost 6 pixels past
    // the head. Dome and peak use the hair colour.
    cairo_rectangle(cr, cx - rx * 0.2, cy - ry * 0.45, rx * 1.6, 3);
    cairo_fill(cr);
  } else {  // bald: a fringe at the sides
    cairo_rectangle(cr, cx - rx, cy - 3, 3, 7);
    cairo_rectangle(cr, cx + rx - 3, cy - 3, 3, 7);
    cairo_fill(cr);
  }
  // Eyes, brows, nose, mouth.
  double ey = cy - ry * 0.05, ex = rx * 0.42;
  for (int side = -1; side <= 1; side += 2) {
    cairo_arc(cr, cx + side * ex, ey, 2.3, 0, 2 * M_PI);
    SetColour(cr, Hex(0xFFFFFF));
    cairo_fill(cr);
    cairo_arc(cr, cx + side * ex, ey + 0.3, 1.3, 0, 2 * M_PI);
    SetColour(cr, Hex(f.eyes));
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, cx + side * ex - 2.5, ey - 3.6);
    cairo_line_to(cr, cx + side * ex + 2.5, ey - 3.9);
    SetColour(cr, Hex(f.hair == 0xF0E0C0 ? 0x8A6A40 : f.hair));
    cairo_stroke(cr);
  }
  if (f.glasses) {
    cairo_set_line_width(cr, 1);
    SetColour(cr, Hex(0x202020));
    for (int side = -1; side <= 1; side += 2) {
      cairo_arc(cr, cx + side * ex, ey, 3.6, 0, 2 * M_PI);
      cairo_stroke(cr);
    }
    // The bridge joins the inner edges of the two rims, so its 3.6 must match the radius above.
    cairo_move_to(cr, cx - ex + 3.6, ey);
    cairo_line_to(cr, cx + ex - 3.6, ey);
    cairo_stroke(cr);
  }
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, cx, ey + 2);
  cairo_line_to(cr, cx - 1.5, ey + 6);
  cairo_line_to(cr, cx + 0.5, ey + 6.5);
  cairo_set_source_rgba(cr, 0.3, 0.15, 0.05, 0.6);
  cairo_stroke(cr);
  if (f.beard) {
    // The lower half ellipse ends at about y 42, just inside the chin. It precedes the mouth,
    // which would otherwise disappear under it.
    EllipseArc(cr, cx, cy + ry * 0.45, rx * 0.85, ry * 0.5, 0, M_PI);
    SetColour(cr, Hex(f.hair));
    cairo_fill(cr);
  }
  cairo_set_line_width(cr, 1.3);
  // Leaving 0.35 radians off both ends of a lower half circle gives a smile.
  cairo_arc(cr, cx, ey + 6, 4.2, 0.35, M_PI - 0.35);
  SetColour(cr, Hex(0x8A2A1A));
  cairo_stroke(cr);
}

// A robot face: the computer opponent. Body colour by kind, the mood in the
// eyes and mouth; frames blink and move the mouth a little.
static void Robot(cairo_t* cr, int w, int h, uint32_t body, int mood, int frame) {
  // Mood is 0 joyful, 1 normal or 2 sad, and frame counts from 0. The background fills the whole
  // rectangle, so these pictures need no key.
  FillVertical(cr, 0, 0, w, h, Hex(0x2A3440), Hex(0x10161C));
  // Widths use this scale too, so the robot keeps its shape: s is 1 for the 35 x 26 pictures and
  // about 1.92 for 68 x 50. With the ears it is 26 units wide, which fits both.
  double s = h / 26.0;  // drawn for 26 pixels of height
  double cx = w / 2.0;
  cairo_set_line_width(cr, 1 * s);
  // Antenna with a light that pulses by frame.
  cairo_move_to(cr, cx, 4 * s);
  cairo_line_to(cr, cx, 1.6 * s);
  SetColour(cr, Hex(0xA0A8B0));
  cairo_stroke(cr);
  cairo_arc(cr, cx, 1.6 * s, 1.4 * s, 0, 2 * M_PI);
  SetColour(cr, frame % 2 ? Hex(0xFF5A3A) : Hex(0xFFC040));
  cairo_fill(cr);
  // Head.
  RoundRect(cr, cx - 11 * s, 4 * s, 22 * s, 19 * s, 4 * s);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 4 * s, 0, 23 * s);
  Colour a = Hex(body), b = Hex(body);
  // Lightens the top by 35% and caps it at 1. The blue 0xC0 of BotOnline gives 0.753 * 1.35 =
  // 1.016 and is cut; the other channels of the three kinds stay below the cap.
  cairo_pattern_add_color_stop_rgb(p, 0, std::min(1.0, a.r * 1.35), std::min(1.0, a.g * 1.35), std::min(1.0, a.b * 1.35));
  cairo_pattern_add_color_stop_rgb(p, 1, b.r * 0.6, b.g * 0.6, b.b * 0.6);
  cairo_set_source(cr, p);
  // Keeps the path so that the same head shape can be outlined after the fill.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  SetColour(cr, Hex(0x101418));
  cairo_stroke(cr);
  // Ears.
  cairo_rectangle(cr, cx - 13 * s, 10 * s, 2 * s, 6 * s);
  cairo_rectangle(cr, cx + 11 * s, 10 * s, 2 * s, 6 * s);
  SetColour(cr, Hex(0x808890));
  cairo_fill(cr);
  // Eyes: screens that show the mood.
  bool blink = frame == 2;
  for (int side = -1; side <= 1; side += 2) {
    double ex = cx + side * 5 * s, ey = 11 * s;
    RoundRect(cr, ex - 3.2 * s, ey - 2.6 * s, 6.4 * s, 5.2 * s, 1.2 * s);
    SetColour(cr, Hex(0x0A1A20));
    cairo_fill(cr);
    Colour eye = mood == 0 ? Hex(0x60FF90) : mood == 2 ? Hex(0x60B0FF) : Hex(0x80F0FF);
    SetColour(cr, eye);
    if (blink) {
      cairo_rectangle(cr, ex - 2.2 * s, ey - 0.4 * s, 4.4 * s, 0.9 * s);
      cairo_fill(cr);
    } else if (mood == 0) {  // happy: arcs
      cairo_set_line_width(cr, 1.1 * s);
      cairo_arc(cr, ex, ey + 1.2 * s, 1.9 * s, M_PI + 0.3, 2 * M_PI - 0.3);
      cairo_stroke(cr);
    } else if (mood == 2) {  // sad: drooping
      cairo_set_line_width(cr, 1.1 * s);
      // Multiplying by side mirrors the slope: the inner end of either lid is high and the outer
      // end low.
      cairo_move_to(cr, ex - 2 * s, ey - 1 * s * side);
      cairo_line_to(cr, ex + 2 * s, ey + 1 * s * side);
      cairo_stroke(cr);
      cairo_arc(cr, ex, ey + 0.8 * s, 0.9 * s, 0, 2 * M_PI);
      cairo_fill(cr);
    } else {
      // The pupils look ahead in frame 0, left in 1 and right in 3. Frame 2 has already been taken
      // by the blink.
      double look = (frame == 3 ? 0.8 : frame == 1 ? -0.8 : 0) * s;
      cairo_arc(cr, ex + look, ey, 1.5 * s, 0, 2 * M_PI);
      cairo_fill(cr);
    }
  }
  // Mouth grille.
  double my = 18.5 * s;
  cairo_set_line_width(cr, 1.1 * s);
  SetColour(cr, Hex(0x101418));
  // Odd frames add 0.7 units, which widens the smile or lengthens the grille bars. The sad mouth
  // ignores it and stays still.
  double open = (frame % 2) * 0.7 * s;
  if (mood == 0) {
    cairo_arc(cr, cx, my - 2.5 * s, 4.6 * s + open, 0.5, M_PI - 0.5);
  } else if (mood == 2) {
    // Running backwards from -0.6 to -pi + 0.6 traces the top of a circle centred below the mouth,
    // which makes a frown.
    cairo_arc_negative(cr, cx, my + 3.2 * s, 4.2 * s, -0.6, -M_PI + 0.6);
  } else {
    cairo_move_to(cr, cx - 4.5 * s, my);
    cairo_line_to(cr, cx + 4.5 * s, my);
    for (int i = -1; i <= 1; ++i) {
      cairo_move_to(cr, cx + i * 2.2 * s, my - 1.2 * s - open);
      cairo_line_to(cr, cx + i * 2.2 * s, my + 1.2 * s + open);
    }
  }
  // One stroke serves all three moods, since the branches just build the path.
  cairo_stroke(cr);
}

void BuildFacesSkin(Sheet& s) {
  // Static storage lets the painters below read the table by index without capturing it, and keeps
  // it valid after this function returns.
  static const FaceLook kLooks[13] = {
      {0x3A6EA5, 0xF1C8A0, 0x5A3A1A, 0x2A4A7A, 0x3A5A8A, 0, false, false},
      {0xA54A3A, 0xE8B890, 0xD8A040, 0xF0F0F0, 0x3A7A4A, 1, false, false},
      {0x4A8A4A, 0x8A5A38, 0x1A1008, 0xE0A030, 0x2A1A0A, 3, false, false},
      {0x7A4A9A, 0xF4D0B0, 0x202020, 0x9A2A2A, 0x4A3A2A, 0, true, false},
      {0xC08A3A, 0xD8A078, 0x6A6A6A, 0x3A3A3A, 0x3A3A3A, 2, true, true},
      {0x2A7A8A, 0xF0C8A8, 0xA03A1A, 0x4A7A3A, 0x2A6A4A, 1, false, false},
      {0x8A2A4A, 0x6A4028, 0x0A0808, 0x2A6AAA, 0x1A0A04, 0, false, true},
      {0x5A6A7A, 0xF6D8C0, 0xB08A40, 0xC04A6A, 0x4A6ABA, 1, false, false},
      {0x9A7A2A, 0xE0B088, 0x3A2410, 0x1A5A3A, 0x3A2A1A, 4, false, false},
      {0x3A4A8A, 0xC88A60, 0x2A1A10, 0xE8D8B0, 0x2A1A0A, 3, true, false},
      {0x6A8A3A, 0xF2CCA8, 0x8A4A20, 0x5A3A8A, 0x4A7A9A, 0, false, true},
      {0xAA5A2A, 0x9A6A48, 0x181010, 0xD04030, 0x1A0A04, 1, false, false},
      {0x4A4A5A, 0xECC4A0, 0xC8C8C8, 0x2A2A5A, 0x3A4A6A, 2, false, true},
  };
  for (int i = 0; i < 13; ++i) {
    char name[16];
    // The precision pads with a zero, giving avatar00L to avatar12L; with the terminator that is
    // 10 of the 16 bytes.
    snprintf(name, sizeof name, "avatar%.2dL", i);
    s.Add(name, 0, 0, 68, 50, NK, [i](cairo_t* cr, int w, int h) { Portrait(cr, w, h, kLooks[i]); });
  }
  struct Kind {
    const char* name;
    uint32_t body;
  };
  const Kind kinds[3] = {{"BotBeginner", 0x5AA05A}, {"BotAdvanced", 0xB04A3A}, {"BotOnline", 0x4A7AC0}};
  for (const Kind& k : kinds) {
    // A copy for the painters to capture, as the kinds array is local and k refers into it.
    uint32_t body = k.body;
    s.Add(k.name, 0, 0, 68, 50, NK, [body](cairo_t* cr, int w, int h) { Robot(cr, w, h, body, 1, 0); });
    const char* moods[3] = {"Joyful", "Normal", "Sad"};
    for (int m = 0; m < 3; ++m) {
      // Normal has a fourth frame for the glance to the right; the other moods have no use for it.
      // With the plain face, each kind adds 11 pictures.
      int frames = m == 1 ? 4 : 3;
      for (int f = 1; f <= frames; ++f) {
        std::string n = std::string(k.name) + moods[m] + std::to_string(f);
        // Names count from 1 and Robot from 0: BotBeginnerNormal3 is mood 1, frame 2, the blink.
        s.Add(n, 0, 0, 35, 26, NK, [body, m, f](cairo_t* cr, int w, int h) { Robot(cr, w, h, body, m, f - 1); });
      }
    }
  }
}

// ----- Smileys (12 x 12, key RGB(0, 252, 0)) -----

static void SmileyFace(cairo_t* cr, uint32_t colour) {
  // A brown disc of radius 5.6 under one of 4.9 leaves a rim of 0.7. The coordinates are fixed for
  // 12 x 12. Call this before Eyes and Mouth, because it would cover them.
  cairo_arc(cr, 6, 6, 5.6, 0, 2 * M_PI);
  SetColour(cr, Hex(0x6A4A00));
  cairo_fill(cr);
  cairo_pattern_t* p = cairo_pattern_create_radial(4.5, 4, 0.5, 6, 6, 5.2);
  Colour c = Hex(colour);
  // Brightens the highlight by 0.3 per channel, capped at 1: for 0xFFC820 red and green reach the
  // cap and blue rises from 0.125 to 0.425.
  cairo_pattern_add_color_stop_rgb(p, 0, std::min(1.0, c.r + 0.3), std::min(1.0, c.g + 0.3), std::min(1.0, c.b + 0.3));
  cairo_pattern_add_color_stop_rgb(p, 1, c.r, c.g, c.b);
  cairo_arc(cr, 6, 6, 4.9, 0, 2 * M_PI);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

// A positive dy moves the eyes down; Surprised raises them by 0.5 and Angry lowers them by 0.8.
static void Eyes(cairo_t* cr, double dy = 0) {
  SetColour(cr, Hex(0x3A2000));
  cairo_rectangle(cr, 3.7, 3.6 + dy, 1.3, 2);
  cairo_rectangle(cr, 7.0, 3.6 + dy, 1.3, 2);
  cairo_fill(cr);
}

// Sets its own colour and line width, so it does not depend on what was drawn before. An unknown
// kind draws nothing.
static void Mouth(cairo_t* cr, int kind) {
  SetColour(cr, Hex(0x3A2000));
  cairo_set_line_width(cr, 1);
  switch (kind) {
    case 0: cairo_arc(cr, 6, 6.2, 2.8, 0.4, M_PI - 0.4); cairo_stroke(cr); break;                // smile
    case 1: cairo_arc(cr, 6, 8.2, 1.4, 0, 2 * M_PI); cairo_fill(cr); break;                      // o
    case 2: cairo_arc_negative(cr, 6, 10.4, 2.6, -0.5, -M_PI + 0.5); cairo_stroke(cr); break;    // sad
    case 3: cairo_move_to(cr, 3.8, 8.5); cairo_line_to(cr, 8.2, 8.5); cairo_stroke(cr); break;   // flat
    case 4:                                                                                        // open grin
      cairo_move_to(cr, 3.2, 7);
      // Going backwards from pi to 0 passes through the bottom of the circle, and the arc starts
      // at (3.2, 7), where the path already is. Closing it gives the straight upper lip.
      cairo_arc_negative(cr, 6, 7, 2.8, M_PI, 0);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    default: break;
  }
}

void BuildSmileySkin(Sheet& s) {
  constexpr uint32_t G = kGreenKey;
  constexpr uint32_t kYellow = 0xFFC820;
  s.Add("1.Smile", 0, 0, 12, 12, G, [](cairo_t* cr, int, int) { SmileyFace(cr, kYellow); Eyes(cr); Mouth(cr, 0); });
  s.Add("2.Surprised", 0, 0, 12, 12, G, [](cairo_t* cr, int, int) { SmileyFace(cr, kYellow); Eyes(cr, -0.5); Mouth(cr, 1); });
  auto thumb = [](cairo_t* cr, bool up) {
    cairo_save(cr);
    if (!up) {
      // Together these map (x, y) to (12 - x, 12 - y), a half turn within the cell. The thumb tip
      // moves from y 1 to y 11, and the cuff changes from the right side to the left.
      cairo_translate(cr, 12, 12);
      cairo_rotate(cr, M_PI);
    }
    // Fist, then thumb: each a brown outline and its yellow fill (x, y, w, h, radius).
    static const double kParts[4][5] = {
        {2.5, 5, 5.5, 6, 1.2}, {3.2, 5.7, 4.2, 4.7, 0.8}, {5.2, 1, 2.6, 6, 1.2}, {5.8, 1.6, 1.5, 5, 0.7}};
    // The order matters: the finished fist comes first, then the thumb's outline and fill over it.
    // Even rows are outlines, odd rows fills.
    for (int i = 0; i < 4; ++i) {
      RoundRect(cr, kParts[i][0], kParts[i][1], kParts[i][2], kParts[i][3], kParts[i][4]);
      SetColour(cr, Hex(i % 2 ? 0xFFC820 : 0x6A4A00));
      cairo_fill(cr);
    }
    cairo_rectangle(cr, 8.5, 5.5, 2.5, 5);
    SetColour(cr, Hex(0x2A5AA0));
    cairo_fill(cr);
    cairo_restore(cr);
  };
  // The painter holds a copy of the thumb lambda, so it does not depend on this function's locals.
  s.Add("3.Thumbs up", 0, 0, 12, 12, G, [thumb](cairo_t* cr, int, int) { thumb(cr, true); });
  s.Add("4.Thumbs down", 0, 0, 12, 12, G, [thumb](cairo_t* cr, int, int) { thumb(cr, false); });
  s.Add("5.Red rose", 0, 0, 12, 12, G, [](cairo_t* cr, int, int) {
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, 6, 6);
    cairo_line_to(cr, 5, 11.5);
    SetColour(cr, Hex(0x207A20));
    cairo_stroke(cr);
    cairo_arc(cr, 3.8, 8.5, 1.4, 0, 2 * M_PI);
    cairo_fill(cr);
    // Drawn after the stem, whose upper end at (6, 6) lies inside the bloom and is hidden by it.
    cairo_arc(cr, 6, 4.2, 3.6, 0, 2 * M_PI);
    SetColour(cr, Hex(0xC01828));
    cairo_fill(cr);
    cairo_set_line_width(cr, 0.8);
    cairo_arc(cr, 6, 4.2, 1.6, 0, 1.5 * M_PI);
    SetColour(cr, Hex(0x70080E));
    cairo_stroke(cr);
  });
  s.Add("6.Open-mouthed", 0, 0, 12, 12, G, [](cairo_t* cr, int, int) { SmileyFace(cr, kYellow); Eyes(cr); Mouth(cr, 4); });
  s.Add("7.Tongue out", 0, 0, 12, 12, G, [](cairo_t* cr, int, int) {
    SmileyFace(cr, kYellow);
    Eyes(cr);
    Mouth(cr, 3);
    RoundRect(cr, 5.6, 8.4, 2.6, 2.6, 1.2);
    SetColour(cr, Hex(0xE04050));
    cairo_fill(cr);
  });
  s.Add("8.Sad", 0, 0, 12, 12, G, [](cairo_t* cr, int, int) { SmileyFace(cr, kYellow); Eyes(cr); Mouth(cr, 2); });
  s.Add("9.Disappointed", 0, 0, 12, 12, G, [](cairo_t* cr, int, int) {
    SmileyFace(cr, kYellow);
    SetColour(cr, Hex(0x3A2000));
    // Narrowed eyes, 1 pixel high, replace the 2-pixel ones from Eyes.
    cairo_rectangle(cr, 3.5, 4.6, 1.8, 1);
    cairo_rectangle(cr, 6.8, 4.6, 1.8, 1);
    cairo_fill(cr);
    Mouth(cr, 3);
  });
  s.Add("10.Embarrassed", 0, 0, 12, 12, G, [](cairo_t* cr, int, int) {
    SmileyFace(cr, kYellow);
    // Both cheeks form one path. The line cairo adds between them runs flat along y 7 and encloses
    // no area, so the fill shows just two circles. They come before the eyes and mouth to lie
    // beneath them.
    cairo_arc(cr, 3.2, 7, 1.4, 0, 2 * M_PI);
    cairo_arc(cr, 8.8, 7, 1.4, 0, 2 * M_PI);
    SetColour(cr, Hex(0xF06050));
    cairo_fill(cr);
    Eyes(cr);
    Mouth(cr, 3);
  });
  s.Add("11.Angry", 0, 0, 12, 12, G, [](cairo_t* cr, int, int) {
    SmileyFace(cr, 0xF05A28);
    SetColour(cr, Hex(0x3A1000));
    cairo_set_line_width(cr, 1);
    // The brows fall towards the middle, ending at y 4.2; the lowered eyes start at 4.4 to make
    // room for them.
    cairo_move_to(cr, 2.8, 3);
    cairo_line_to(cr, 5.2, 4.2);
    cairo_move_to(cr, 9.2, 3);
    cairo_line_to(cr, 6.8, 4.2);
    cairo_stroke(cr);
    Eyes(cr, 0.8);
    Mouth(cr, 2);
  });
  s.Add("12.Devilish", 0, 0, 12, 12, G, [](cairo_t* cr, int, int) {
    SmileyFace(cr, 0xC83A28);
    SetColour(cr, Hex(0x5A0A00));
    cairo_move_to(cr, 1.4, 0.4);
    cairo_line_to(cr, 4, 2.2);
    cairo_line_to(cr, 2.2, 3.4);
    cairo_close_path(cr);
    cairo_move_to(cr, 10.6, 0.4);
    cairo_line_to(cr, 8, 2.2);
    cairo_line_to(cr, 9.8, 3.4);
    cairo_close_path(cr);
    cairo_fill(cr);
    Eyes(cr);
    Mouth(cr, 0);
  });
  s.Add("13.Baring teeth", 0, 0, 12, 12, G, [](cairo_t* cr, int, int) {
    SmileyFace(cr, kYellow);
    Eyes(cr);
    cairo_rectangle(cr, 3, 7, 6, 2.6);
    SetColour(cr, Hex(0x3A2000));
    cairo_fill(cr);
    // The white lies inside the dark box, leaving a border of 0.6 at the sides and 0.5 above and
    // below.
    cairo_rectangle(cr, 3.6, 7.5, 4.8, 1.6);
    SetColour(cr, Hex(0xFFFFFF));
    cairo_fill(cr);
  });
  s.Add("14.Sick", 0, 0, 12, 12, G, [](cairo_t* cr, int, int) { SmileyFace(cr, 0x9AD040); Eyes(cr); Mouth(cr, 2); });
  s.Add("15.Light bulb", 0, 0, 12, 12, G, [](cairo_t* cr, int, int) {
    cairo_arc(cr, 6, 4.6, 4, 0, 2 * M_PI);
    SetColour(cr, Hex(0x8A6A00));
    cairo_fill(cr);
    cairo_arc(cr, 6, 4.6, 3.2, 0, 2 * M_PI);
    SetColour(cr, Hex(0xFFF080));
    cairo_fill(cr);
    // The socket comes last so that it covers the lower edge of the glass, which reaches y 8.6.
    cairo_rectangle(cr, 4.3, 8.2, 3.4, 3.2);
    SetColour(cr, Hex(0x8A8A90));
    cairo_fill(cr);
  });
}

// A 24-bit bottom-up BMP of the surface's pixels.
static bool WriteBmp(const std::string& path, cairo_surface_t* surface) {
  // Pending drawing must reach the pixel memory before it is read directly. The surface has to be
  // a 32-bit format, as the loop below reads one uint32_t per pixel.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // BMP rows are padded to a multiple of 4 bytes: 68 pixels need 204 and stay 204, while 69 would
  // need 207 and take 208.
  const int rowBytes = (w * 3 + 3) & ~3;
  const uint32_t imageBytes = static_cast<uint32_t>(rowBytes * h);
  // 54 bytes of headers precede the pixels. Zero filling also supplies the row padding and the
  // header fields not set below, including compression 0 for plain pixels.
  std::vector<uint8_t> file(54 + imageBytes, 0);
  auto put32 = [&file](size_t at, uint32_t v) {
    // Writes the low byte first whatever the machine's byte order: a 68 x 50 picture has 10254
    // bytes, stored as 0E 28 00 00.
    for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  // A positive height tells readers that the bottom row comes first, so it must agree with the row
  // order in the loop below.
  put32(22, static_cast<uint32_t>(h));
  file[26] = 1;
  file[28] = 24;
  put32(34, imageBytes);
  for (int y = 0; y < h; ++y) {
    // Output row 0 takes surface row h - 1. The surface's stride and the file's row length are
    // separate values and must not be swapped.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + (h - 1 - y) * stride);
    uint8_t* out = file.data() + 54 + y * rowBytes;
    for (int x = 0; x < w; ++x) {
      // Shifting the pixel value yields blue, green, red, the order BMP wants, on any byte order.
      // The top byte is dropped.
      out[3 * x + 0] = static_cast<uint8_t>(row[x]);
      out[3 * x + 1] = static_cast<uint8_t>(row[x] >> 8);
      out[3 * x + 2] = static_cast<uint8_t>(row[x] >> 16);
    }
  }
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = fwrite(file.data(), 1, file.size(), f) == file.size();
  // Buffered data may fail to reach the disk until the close, so its result counts as well.
  // Calling fclose first closes the file even after a short write.
  return fclose(f) == 0 && ok;
}

// Writes face01.bmp to face06.bmp into dir, which must already exist. It stops at the first
// failure and leaves the files written so far in place.
bool WriteClubPictures(const std::string& dir) {
  static const FaceLook kLooks[] = {
      {0x2A5A7A, 0xF0CCA8, 0x2A1A10, 0xC03A3A, 0x2A4A7A, 1, false, false},
      {0x7A3A5A, 0xD8A078, 0xE0C070, 0x3A6A9A, 0x3A6A3A, 0, true, false},
      {0x3A7A5A, 0x9A6A48, 0x101010, 0xF0B030, 0x1A0A04, 3, false, true},
      {0x8A6A2A, 0xF4D4B8, 0x8A3A1A, 0x2A8A6A, 0x4A6ABA, 4, false, false},
      {0x4A3A7A, 0xE8B890, 0x5A5A5A, 0x7A2A2A, 0x3A3A3A, 2, true, true},
      {0x6A2A2A, 0xC88A60, 0x2A1A0A, 0x5A8ADA, 0x2A1A0A, 0, false, false},
  };
  int n = 0;
  for (const FaceLook& look : kLooks) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 68, 50);
    cairo_t* cr = cairo_create(surface);
    Portrait(cr, 68, 50, look);
    cairo_destroy(cr);
    char name[32];
    // The name brings its own slash, so dir is passed without one. The increment comes first, so
    // numbering starts at 01.
    snprintf(name, sizeof name, "/face%.2d.bmp", ++n);
    bool ok = WriteBmp(dir + name, surface);
    // Released before the result is checked, so the early return does not leak it.
    cairo_surface_destroy(surface);
    if (!ok) {
      fprintf(stderr, "artgen: cannot write %s%s\n", dir.c_str(), name);
      return false;
    }
  }
  return true;
}

}  // namespace artgen
