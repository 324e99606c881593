// contactsheet --screens: lays the built pictures out as the screens place them.
#include "tools/contactsheet/contact_sheet.h"

#include "resources/font_table.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Skin = std::map<std::string, Picture>;

// Reads skin-<id>.bin into a map by entry name; when a name occurs twice the later entry wins. The
// reader's result is not looked at here: a file that cannot be opened gives an empty map, which
// RenderScreens tests for.
Skin Load(const std::string& dir, int id) {
  std::vector<Picture> pics;
  ReadContainer(dir + "/skin-" + std::to_string(id) + ".bin", pics);
  Skin s;
  // std::move is only a cast, so the name is still intact when it serves as the key; the
  // assignment then takes the contents.
  for (auto& p : pics) s[p.name] = std::move(p);
  return s;
}

// A 240 x 320 screen in 24-bit pixels.
struct Screen {
  // Rows from the top, three bytes a pixel in blue, green, red order, black at the start.
  std::vector<uint8_t> px = std::vector<uint8_t>(240 * 320 * 3, 0);
  // Drops pixels outside the screen, so the drawing methods built on it may run over an edge.
  // Opacity mixes with what is already there: 200 over 100 at 0.5 gives 150.
  void Put(int x, int y, const uint8_t* bgr, double opacity = 1.0) {
    if (x < 0 || y < 0 || x >= 240 || y >= 320) return;
    uint8_t* d = &px[(size_t(y) * 240 + x) * 3];
    for (int i = 0; i < 3; ++i) d[i] = uint8_t(d[i] * (1 - opacity) + bgr[i] * opacity);
  }
  // Blits the top-left w x h of a picture (the whole picture by default), keyed.
  void Blit(const Picture& p, int x, int y, int w = -1, int h = -1, int sx = 0, int sy = 0, double opacity = 1.0) {
    // A negative size stands for the picture's full size, not for what is left after sx and sy;
    // the loop conditions cut off the rest.
    if (w < 0) w = p.w;
    if (h < 0) h = p.h;
    // Stops at the picture's edge as well as at h and w: 35 columns asked for from sx 16 of a
    // picture 40 wide copy only 24.
    for (int j = 0; j < h && sy + j < p.h; ++j)
      for (int i = 0; i < w && sx + i < p.w; ++i) {
        const uint8_t* s = &p.bgr[(size_t(sy + j) * p.w + sx + i) * 3];
        uint32_t ref = s[2] | (s[1] << 8) | (s[0] << 16);
        // A keyed pixel leaves whatever was drawn beneath it, so the order of the blits decides
        // what shows through.
        if (ref == p.key) continue;
        Put(x + i, y + j, s, opacity);
      }
  }
  // The colour has red in its low byte and is turned into the pixel order here: 0x5AB4F8 becomes
  // blue 5A, green B4, red F8. A width or height of zero or less draws nothing.
  void Fill(int x, int y, int w, int h, uint32_t colourref) {
    uint8_t c[3] = {uint8_t(colourref >> 16), uint8_t(colourref >> 8), uint8_t(colourref)};
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) Put(x + i, y + j, c);
  }
  // The framed box of the shape controls, with their default brown colours.
  void Shape(int x, int y, int w, int h, int t, const uint32_t colours[6]) {
    // Later fills cover earlier ones, so the order matters: the whole box, the outer edges, the
    // inner edges, then the centre. With t = 4 the outer line is pixel 0, the band pixels 1 and 2,
    // the inner line pixel 3, and the centre starts at 4.
    Fill(x, y, w, h, colours[1]);
    Fill(x, y, w, 1, colours[0]);
    Fill(x, y + h - 1, w, 1, colours[2]);
    Fill(x + w - 1, y, 1, h, colours[3]);
    Fill(x, y + 1, 1, h - 1, colours[4]);
    // The inner lines swap the outer colours: the top one takes the outer bottom colour and the
    // left one the outer right colour, and the reverse for the other two.
    Fill(x + t - 1, y + t - 1, w - 2 * t + 2, 1, colours[2]);
    Fill(x + t - 1, y + h - t, w - 2 * t + 2, 1, colours[0]);
    Fill(x + t - 1, y + t - 1, 1, h - 2 * t + 2, colours[3]);
    Fill(x + w - t, y + t - 1, 1, h - 2 * t + 2, colours[4]);
    Fill(x + t, y + t, w - 2 * t, h - 2 * t, colours[5]);
  }
};

// In the order Shape indexes them: outer top, band, outer bottom, outer right, outer left, centre.
// Red is in the low byte.
const uint32_t kShapeDefault[6] = {0x6C81B8, 0x2583, 0x1037, 0x1753, 0x36539D, 0x5AB4F8};

struct Font {
  // Points into the Skin that CutFonts was given, so that map must outlive the font and keep the
  // entry. Null means a font without a picture, which DrawText skips.
  const Picture* strip = nullptr;
  std::map<char, std::pair<int, int>> glyphs;  // left, right (exclusive)
};

// Finds the glyphs by walking the top pixel row of each strip, where a pixel of the separator
// colour ends a glyph. With separators at columns 5 and 9, the first character gets columns 0 to 4
// and the second 6 to 8. A font whose strip is not in the skin is left out of the result.
std::map<std::string, Font> CutFonts(const Skin& main) {
  std::map<std::string, Font> fonts;
  for (const res::BitmapFontSpec& spec : res::kBitmapFonts) {
    auto it = main.find(spec.entry);
    if (it == main.end()) continue;
    Font f;
    f.strip = &it->second;
    int x = 0;
    for (const char* c = spec.chars; *c; ++c) {
      int s = x;
      // Only the top row is read, so a glyph must not use the separator colour there. Once the
      // strip is used up, s stays at x and the remaining characters get a width of zero.
      while (s < f.strip->w) {
        const uint8_t* p = &f.strip->bgr[size_t(s) * 3];
        if (uint32_t(p[2] | (p[1] << 8) | (p[0] << 16)) == spec.separator) break;
        ++s;
      }
      // A repeated character keeps its first glyph, but x still moves on, so the characters after
      // it stay in step with the strip.
      if (!f.glyphs.count(*c)) f.glyphs[*c] = {x, s};
      x = s + 1;
    }
    fonts[spec.name] = f;
  }
  return fonts;
}

// Uses the same fallback as DrawText, a space for a character the font lacks and nothing if there
// is no space either. The two must agree, or centred and right-aligned text shifts.
int TextWidth(const Font& f, const std::string& text) {
  int w = 0;
  for (char c : text) {
    auto it = f.glyphs.count(c) ? f.glyphs.find(c) : f.glyphs.find(' ');
    if (it != f.glyphs.end()) w += it->second.second - it->second.first;
  }
  return w;
}

// Draws a line of bitmap text centred (align 1) or left (0) in a rectangle, centred vertically.
// Align 3 centres horizontally at the top (the score and pip texts).
void DrawText(Screen& s, const Font& f, const std::string& text, int x, int y, int w, int h, int align = 1,
              double opacity = 1.0) {
  if (!f.strip) return;
  int tw = TextWidth(f, text);
  // Align 2 ends the text at the right edge. Centring a text 90 wide in 150 pixels from x = 45
  // starts it at 45 + 30 = 75. Text wider than the rectangle is not cut; when centred it sticks
  // out on both sides.
  int cx = align == 1 || align == 3 ? x + (w - tw) / 2 : align == 2 ? x + w - tw : x;
  int cy = align == 3 ? y : y + (h - f.strip->h) / 2;
  for (char c : text) {
    auto it = f.glyphs.count(c) ? f.glyphs.find(c) : f.glyphs.find(' ');
    if (it == f.glyphs.end()) continue;
    int gw = it->second.second - it->second.first;
    // The strip's own key makes the glyph background transparent, so text can go over any picture.
    s.Blit(*f.strip, cx, cy, gw, f.strip->h, it->second.first, 0, opacity);
    cx += gw;
  }
}

// Words wrapped to a width.
std::vector<std::string> Wrap(const Font& f, const std::string& text, int width) {
  // Fills lines greedily: flush adds the finished word to the line if it still fits and otherwise
  // starts a new line with it. If five characters fit, "aa bb cc" gives "aa bb" and "cc".
  std::vector<std::string> lines;
  std::string line, word;
  auto flush = [&]() {
    std::string candidate = line.empty() ? word : line + " " + word;
    // The test for an empty line lets a word wider than the limit stand on a line of its own,
    // without an empty line before it.
    if (TextWidth(f, candidate) > width && !line.empty()) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    word.clear();
  };
  for (char c : text) {
    if (c == ' ')
      flush();
    else
      word += c;
  }
  // The last word has no space after it to trigger the flush, so it is added here.
  flush();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Writes the screen at twice its size by repeating each pixel in both directions: output pixel (7,
// 5) reads screen pixel (3, 2). Returns false if cairo cannot write the PNG.
bool Save(const Screen& s, const std::string& path) {
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 480, 640);
  uint8_t* data = cairo_image_surface_get_data(img);
  int stride = cairo_image_surface_get_stride(img);
  for (int y = 0; y < 640; ++y)
    for (int x = 0; x < 480; ++x) {
      const uint8_t* p = &s.px[(size_t(y / 2) * 240 + x / 2) * 3];
      reinterpret_cast<uint32_t*>(data + y * stride)[x] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
  cairo_surface_mark_dirty(img);
  bool ok = cairo_surface_write_to_png(img, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(img);
  return ok;
}

}  // namespace

// Draws each screen in its own block on a fresh Screen, back to front, and saves it. Pictures are
// looked up with at(), which throws for a missing name, so an entry renamed in the skins must be
// renamed here too.
int RenderScreens(const std::string& dir, const std::string& prefix) {
  Skin bg = Load(dir, 141), main = Load(dir, 102), faces = Load(dir, 105), splash = Load(dir, 101),
       smileys = Load(dir, 106);
  if (bg.empty() || main.empty()) {
    fprintf(stderr, "contactsheet: the skins of %s cannot be read\n", dir.c_str());
    return 1;
  }
  // The fonts point into main, which therefore has to stay unchanged until the last screen is
  // drawn. Indexing fonts with an unknown name adds an empty font, and its text is simply not
  // drawn.
  auto fonts = CutFonts(main);
  // Draws a picture of the main skin at the position stored with it in the container.
  auto at = [&](Screen& s, const std::string& name) {
    const Picture& p = main.at(name);
    s.Blit(p, p.x, p.y);
  };
  auto base = [&](Screen& s, const std::string& title) {
    s.Blit(bg.at("wndBackgroundAll"), 0, 0);
    at(s, "wndBackgroundTitle");
    DrawText(s, fonts["Title"], title, 0, 0, 240, 28);
  };
  int written = 0;
  // Counts only the files that were really written; the total is printed at the end.
  auto save = [&](const Screen& s, const std::string& name) {
    if (Save(s, prefix + "-" + name + ".png")) ++written;
  };

  {  // Main menu.
    Screen s;
    base(s, "MAIN MENU");
    const char* items[8] = {"RESUME", "PLAY DEVICE", "PLAY ONLINE", "SCOREBOARD", "SETTINGS", "GAME OPTIONS", "HELP", "EXIT"};
    // The items are 28 pixels apart, from y = 50 to 246. The third has the highlight font, and the
    // first is drawn at 0.8 opacity.
    for (int i = 0; i < 8; ++i)
      DrawText(s, fonts[i == 2 ? "MM_HL" : "MM"], items[i], 45, 50 + 28 * i, 150, 24, 1, i == 0 ? 0.8 : 1.0);
    save(s, "menu");
  }

  // The game table at the start of a game, with dice rolled.
  auto table = [&](Screen& s, bool online) {
    at(s, "wndGB");
    at(s, "wndGB_Side1");
    at(s, "wndGB_Side2");
    at(s, "wndGBBearWhite");
    at(s, "wndGBBearBlack");
    // Start position: the user (white) 2 on slot 0, 5 on 11, 3 on 16, 5 on 18; the opponent mirrored.
    int user[24] = {}, opp[24] = {};
    // Slot 18 gets four checkers here; its fifth place is drawn after the loop with the _HL
    // picture.
    user[0] = 2, user[11] = 5, user[16] = 3, user[18] = 4;
    opp[23] = 2, opp[12] = 5, opp[7] = 3, opp[5] = 5;
    const Picture& white = main.at("wndGBCheckerWhite");
    const Picture& red = main.at("wndGBCheckerBlack");
    for (int i = 0; i < 24; ++i) {
      int x, y;
      bool top = i < 12;
      // Slots 0 to 11 run right to left along the top and 12 to 23 left to right along the bottom,
      // in halves of six columns 17 pixels wide. Slot 0 is at x = 131 + 85 + 1 = 217, slots 11 and
      // 12 are both at 8, and slot 18 is at 132.
      if (i < 6) x = 131 + (5 - i) * 17 + 1;
      else if (i < 12) x = 7 + (11 - i) * 17 + 1;
      else if (i < 18) x = 7 + (i - 12) * 17 + 1;
      else x = 131 + (i - 18) * 17 + 1;
      y = top ? 11 : 110;
      // The user's count takes precedence, so the two arrays must not fill the same slot. An empty
      // slot gives n = 0 and draws nothing.
      int n = user[i] ? user[i] : opp[i];
      const Picture& c = user[i] ? white : red;
      // Stacks grow towards the middle in steps of 16: down from y = 11 at the top, and up from
      // 110 + 80 - 16 = 174 at the bottom. Five checkers take the full 80 pixels.
      for (int k = 0; k < n; ++k) s.Blit(c, x, top ? y + k * 16 : y + 80 - 16 - k * 16);
    }
    // The fifth place of slot 18, at y = 174 - 64 = 110.
    s.Blit(main.at("wndGBCheckerWhite_HL"), 131 + 1, 110 + 80 - 16 - 4 * 16);
    s.Blit(white, 112, 109);  // one on the bar
    for (int k = 0; k < 1; ++k) s.Blit(main.at("wndGBCheckerWhiteBear"), 10 + k * 6, 205);
    // These are laid out from the right edge inwards, at x = 226, 220 and 214.
    for (int k = 0; k < 3; ++k) s.Blit(main.at("wndGBCheckerBlackBear"), 141 + 90 - 5 - k * 6, 205);
    const Picture& cube = main.at("wndGBCube");
    s.Blit(cube, cube.x, cube.y);
    DrawText(s, fonts["SmallAvatar"], "2", cube.x, cube.y, cube.w, cube.h);
    s.Blit(main.at("wndGBDice3"), 159, 88);
    s.Blit(main.at("wndGBDice5"), 184, 88);
    if (online) at(s, "wndGBTimer"), at(s, "wndGBTimerProgress1"), at(s, "wndGBTimerProgress2");
    if (online) {
      const Picture& t = main.at("wndGBTimer");
      // The two times share the timer picture, one above the other, each in a strip 11 pixels
      // high.
      DrawText(s, fonts["SmallAvatar"], "0:42", t.x, t.y + 1, t.w, 11);
      DrawText(s, fonts["SmallAvatar"], "4:10", t.x, t.y + 12, t.w, 11);
    }
    at(s, "wndGBPlayerMy");
    at(s, "wndGBPlayer");
    at(s, "wndGBPlayerMyAvatar");
    at(s, "wndGBPlayerAvatar");
    at(s, "wndGBPlayerMyScore");
    at(s, "wndGBPlayerScore");
    // Cuts a 35 x 26 window out of the avatar from (16, 10); the bot's face is taken from its
    // top-left corner instead.
    s.Blit(faces.at("avatar03L"), 7, 231, 35, 26, 16, 10);
    s.Blit(faces.at(online ? "BotOnlineNormal1" : "BotAdvancedJoyful1"), 198, 231, 35, 26);
    DrawText(s, fonts["SmallAvatar"], "You", 6, 257, 37, 12);
    DrawText(s, fonts["SmallAvatar"], "Bot", 197, 257, 37, 12);
    DrawText(s, fonts["SmallAvatar"], "1", 75, 242, 37, 9, 3);
    DrawText(s, fonts["SmallAvatar"], "2", 128, 242, 37, 9, 3);
    DrawText(s, fonts["SmallAvatar"], "151", 75, 261, 37, 9, 3);
    DrawText(s, fonts["SmallAvatar"], "167", 128, 261, 37, 9, 3);
    at(s, "wndGBTurn1");
    at(s, "wndGBChat");
    if (online) at(s, "wndGBPtt");
    at(s, "wndGBToolbarGame");
    at(s, "wndGBToolbarMenu");
    DrawText(s, fonts["14"], "GAME", 3, 296, 112, 20);
    DrawText(s, fonts["14"], "MENU", 125, 296, 112, 20);
    // Drawn last so that nothing on the table covers it.
    at(s, "wndGBCursor");
  };
  {
    Screen s;
    table(s, false);
    save(s, "table");
  }
  {  // Online table with the MENU popup open.
    Screen s;
    table(s, true);
    // Used only for its position; the popup itself is drawn by Shape.
    const Picture& layout = main.at("wndGBToolbarMenuO");
    const Picture& row = main.at("wndGBToolbarButton");
    // The size follows from the rows: 5 + 104 + 5 = 114 wide, and ten rows of 18 with 5 above and
    // 4 below make 189. Adding a row means changing the height as well.
    s.Shape(layout.x, layout.y, 114, 189, 4, kShapeDefault);
    const char* items[10] = {"MAIN MENU", "SETTINGS", "GAME OPTIONS", "LEAVE TABLE", "STORE", "CHAT", "TALK",
                             "TABLE INFO", "PLAYERS INFO", "MUTE"};
    for (int r = 0; r < 10; ++r) {
      // The last row is 18 pixels narrower, which leaves the place where the check box is drawn
      // after the loop.
      int x = layout.x + 5, y = layout.y + 5 + r * 18, w = r == 9 ? 104 - 18 : 104;
      s.Blit(r == 1 ? main.at("wndGBToolbarButtonPushed") : row, x, y, w, 17);
      DrawText(s, fonts[r == 1 ? "14Pushed" : r == 3 ? "14Disabled" : "14"], items[r], x, y, w, 17);
    }
    s.Blit(main.at("wndGBToolbarCheckBoxActive"), layout.x + 5 + 104 - 18, layout.y + 5 + 9 * 18);
    // Covers the button that table drew, so its caption has to be drawn again on top.
    at(s, "wndGBToolbarMenuActive");
    DrawText(s, fonts["14Pushed"], "MENU", 125, 296, 112, 20);
    save(s, "table-menu");
  }
  {  // A question over the game table.
    Screen s;
    table(s, false);
    const Picture& box = main.at("wndMessageBox");
    int bx = (240 - box.w) / 2, by = (320 - box.h) / 2;
    s.Blit(box, bx, by);
    int line = 0;
    // Wraps to the same box.w - 30 that the lines are centred in, which leaves a margin of 15 on
    // each side.
    for (const std::string& l : Wrap(fonts["SmallAvatar"], "A game is in progress. Are you sure you want to exit?", box.w - 30))
      DrawText(s, fonts["SmallAvatar"], l, bx + 15, by + 30 + 13 * line++, box.w - 30, 12);
    const Picture& b = main.at("wndMessageBoxButton");
    s.Blit(b, bx + 14, by + 94);
    DrawText(s, fonts["MessageBoxButton"], "YES", bx + 14, by + 94, b.w, b.h);
    s.Blit(main.at("wndMessageBoxButtonPushed"), bx + 117, by + 94);
    DrawText(s, fonts["MessageBoxButtonPushed"], "NO", bx + 117, by + 94, b.w, b.h);
    save(s, "table-question");
  }
  {  // Help, chapter 2.
    Screen s;
    base(s, "HELP");
    s.Shape(13, 39, 215, 240, 5, kShapeDefault);
    DrawText(s, fonts["HelpTitle"], "Game Rules", 20, 47, 190, 18);
    int y = 66;
    const char* paragraphs[] = {
        "Each player has 15 checkers. Move all of yours into your home board and then bear them off. The first "
        "player to bear off all 15 checkers wins the game.",
        "Roll two dice and move one checker by each number, or one checker by both. A double (for example 5 and 5) "
        "is played four times."};
    DrawText(s, fonts["HelpTextBold"], "The aim", 20, y, 60, 13, 0);
    for (const char* p : paragraphs)
      for (const std::string& l : Wrap(fonts["HelpText"], p, 186)) {
        // y moves on before the line is drawn, so the first line is at 79, below the heading at
        // 66. After the loops y is the last line's top, and the die below is placed from it.
        DrawText(s, fonts["HelpText"], l, 20, y += 13, 189, 13, 0);
      }
    s.Blit(main.at("wndGBDice5"), 20, y + 16);
    const int hx[6] = {27, 58, 89, 120, 151, 182};
    for (int i = 0; i < 6; ++i) {
      bool on = i == 1;
      s.Blit(main.at(on ? "wndHelpButton2" : "wndHelpButtonPushed"), hx[i], 262);
      DrawText(s, fonts[on ? "Button" : "SmallAvatar"], std::to_string(i + 1), hx[i], 262, 21, 11);
    }
    s.Blit(main.at("wndChatLogUpDisabled"), 213, 45);
    s.Blit(main.at("wndChatLogDown"), 213, 259);
    DrawText(s, fonts["MM"], "BACK", 13, 293, 80, 20);
    save(s, "help");
  }
  {  // Settings.
    Screen s;
    base(s, "SETTINGS");
    struct Box {
      const char* entry;
      const char* caption;
      double times;
      bool on;
    } boxes[] = {{"wndOptionCheckBoxSound", "SOUND", 3, true},        {"wndOptionCheckBoxMusic", "MUSIC", 3, true},
                 {"wndOptionCheckBoxAnimations", "ANIMATIONS", 5, false}, {"wndOptionCheckBoxNotifications", "NOTIFICATIONS", 5.5, true},
                 {"wndOptionCheckBoxChat", "CHAT", 2, true},          {"wndOptionCheckBoxMyPicture", "MY PICTURE", 5, false},
                 {"wndOptionCheckBoxVoice", "SHARE VOICE", 6, true}};
    for (const Box& b : boxes) {
      const Picture& p = main.at(std::string(b.entry) + (b.on ? "Pushed" : ""));
      s.Blit(p, p.x, p.y);
      // The caption starts 21 pixels right of the box's left edge. It is left-aligned, so the
      // width computed from times does not move it.
      DrawText(s, fonts["Button"], b.caption, p.x + 21, p.y, int(p.w * b.times), p.h, 0);
    }
    const Picture& slider = main.at("wndOptionSlider");
    s.Blit(slider, slider.x, slider.y);
    // The first 90 columns of the second picture cover the track up to the set volume, and the
    // thumb at 84 sits over the end of that part.
    s.Blit(main.at("wndOptionSliderNew"), slider.x, slider.y, 90, slider.h);
    s.Blit(main.at("wndOptionSliderThumb"), slider.x + 84, slider.y);
    DrawText(s, fonts["Warning"], "VOLUME", slider.x, slider.y - 12, slider.w, 10);
    at(s, "wndOptionSeparator1");
    at(s, "wndOptionSeparator2");
    DrawText(s, fonts["ToolbarNormal"], "ONLINE", 0, main.at("wndOptionCheckBoxChat").y - 25, 240, 28);
    at(s, "wndOptionAvatarBox");
    at(s, "wndOptionAvatarLeft");
    at(s, "wndOptionAvatarRight");
    for (int i = 0; i < 5; ++i) {
      const Picture& fr = main.at("wndOptionAvatarFrame" + std::to_string(i + 1));
      char name[16];
      snprintf(name, sizeof name, "avatar%.2dL", i);
      // The middle avatar is cut from (16, 10) and the others from (21, 14). The frame comes
      // afterwards so that it lies over the face's edges.
      s.Blit(faces.at(name), fr.x, fr.y, fr.w, fr.h, i == 2 ? 16 : 21, i == 2 ? 10 : 14);
      s.Blit(fr, fr.x, fr.y);
    }
    const char* caps[3] = {"DOWNLOAD", "REMOVE", "BROWSE"};
    const uint32_t blue[6] = {0xB1CCDE, 0x6FA1C8, 0x274256, 0x496B82, 0x25B4D2, 0x6FA1C8};
    const Picture& b1 = main.at("wndOptionButton1");
    const Picture& b3 = main.at("wndOptionButton3");
    // One frame goes round all three buttons, from 3 pixels left of the first to 3 pixels right of
    // the third. It is drawn first because Shape also fills its centre.
    s.Shape(b1.x - 3, b1.y - 3, b3.x + b3.w + 3 - (b1.x - 3), b1.h + 6, 3, blue);
    for (int i = 0; i < 3; ++i) {
      // The suffix for this picture is "Disable", while other entries use "Disabled"; the lookup
      // needs the exact name.
      std::string n = "wndOptionButton" + std::to_string(i + 1) + (i == 1 ? "Disable" : "");
      const Picture& p = main.at(n);
      s.Blit(p, p.x, p.y);
      DrawText(s, fonts[i == 1 ? "ToolbarDisabled" : "ToolbarNormal"], caps[i], p.x, p.y, p.w, p.h);
    }
    DrawText(s, fonts["MM"], "BACK", 13, 293, 80, 20);
    save(s, "settings");
  }
  {  // Lobby with two tables.
    Screen s;
    base(s, "JOIN TABLE");
    for (const char* n : {"wndJoinFilter", "wndJoinCreate", "wndJoinRefresh"}) at(s, n);
    DrawText(s, fonts["Join"], "FILTER", 6, 29, 70, 15);
    DrawText(s, fonts["Join"], "CREATE", 85, 29, 70, 15);
    DrawText(s, fonts["Join"], "REFRESH", 164, 29, 70, 15);
    DrawText(s, fonts["Warning"], "42 PLAYERS ONLINE", 24, 45, 192, 15);
    const Picture& row = main.at("wndJoinBlank");
    for (int i = 0; i < 3; ++i) {
      // The stored positions belong to the first row. Each further row is row.h + 10 lower, and
      // the parts keep their distance from row.y: with row.y = 60, row.h = 50 and a part at y =
      // 70, the third row starts at 180 and the part at 190.
      int rx = row.x, ry = row.y + i * (row.h + 10);
      s.Blit(row, rx, ry);
      const Picture& j1 = main.at(i == 2 ? "wndJoinJoin1" : "wndJoinJoin1Disabled");
      const Picture& j2 = main.at("wndJoinJoin2");
      s.Blit(j1, j1.x, ry + (j1.y - row.y));
      s.Blit(j2, j2.x, ry + (j2.y - row.y));
      if (i == 2)
        DrawText(s, fonts["Join"], "JOIN", j1.x, ry + (j1.y - row.y), j1.w, j1.h);
      else
        DrawText(s, fonts["MessageBoxButton"], i ? "GUEST" : "ANNA", j1.x + 2, ry + (j1.y - row.y) + 2, j1.w, j1.h - 2);
      DrawText(s, fonts["Join"], "JOIN", j2.x, ry + (j2.y - row.y), j2.w, j2.h);
      // Looked up for the third row too, although it is drawn only for the first two, so
      // wndJoinRatings3 has to exist.
      const Picture& badge = main.at("wndJoinRatings" + std::to_string(i + 1));
      if (i != 2) s.Blit(badge, main.at("wndJoinRatings1").x, ry + (badge.y - row.y));
      DrawText(s, fonts["JoinBox"], i ? "Table ID - 17        Single" : "Table ID - 12        Match - 5", rx, ry + 25,
               row.w, 11);
      DrawText(s, fonts["JoinBox"], "Timer - Normal        Stake - 20", rx, ry + 36, row.w, 11);
    }
    at(s, "wndJoinScrollUpDisabled");
    at(s, "wndJoinScrollDown");
    DrawText(s, fonts["MM"], "PLAY NOW", 13, 293, 120, 20);
    DrawText(s, fonts["MM"], "BACK", 147, 293, 70, 20, 2);
    save(s, "lobby");
  }
  {  // Lobby with the create panel open.
    Screen s;
    base(s, "JOIN TABLE");
    at(s, "wndJoinBoxTop");
    for (const char* n : {"wndJoinCreateTextSeries", "wndJoinCreateTextTimer", "wndJoinCreateTextStake",
                          "wndJoinCreateCheckBoxGameSingle", "wndJoinCreateCheckBoxGameMatch_Active",
                          "wndJoinCreateCheckBoxTimerOff", "wndJoinCreateCheckBoxTimerSlow",
                          "wndJoinCreateCheckBoxTimerNormal_Active", "wndJoinCreateCheckBoxTimerFast",
                          "wndJoinCreateStakeLeft", "wndJoinCreateStakeRight", "wndJoinCreateStakeSlider",
                          "wndJoinCreateDone", "wndJoinCreateCheckBoxGameMatch_Left",
                          "wndJoinCreateCheckBoxGameMatch_Right"})
      at(s, n);
    const Picture& sl = main.at("wndJoinCreateStakeSlider");
    s.Blit(main.at("wndJoinCreateStakeSliderNew"), sl.x, sl.y, 40, sl.h);
    s.Blit(main.at("wndJoinCreateStakeSliderThumb"), sl.x + 36, sl.y);
    // Captions use the rectangle of the plain entry even where the _Active picture was drawn, so
    // both entries are needed.
    auto cap = [&](const char* entry, const char* text) {
      const Picture& p = main.at(entry);
      DrawText(s, fonts["SmallAvatar"], text, p.x, p.y, p.w, p.h);
    };
    cap("wndJoinCreateCheckBoxGameSingle", "SINGLE");
    cap("wndJoinCreateCheckBoxGameMatch", "MATCH");
    cap("wndJoinCreateCheckBoxTimerOff", "OFF");
    cap("wndJoinCreateCheckBoxTimerSlow", "SLOW");
    cap("wndJoinCreateCheckBoxTimerNormal", "NORMAL");
    cap("wndJoinCreateCheckBoxTimerFast", "FAST");
    cap("wndJoinCreateDone", "DONE");
    DrawText(s, fonts["SmallAvatar"], "5", 178, 73, 28, 16);
    // Covers the earlier drawing at this place, so the CREATE caption follows it, in the highlight
    // font.
    at(s, "wndJoinCreateActive");
    DrawText(s, fonts["Join_HL"], "CREATE", 85, 29, 70, 15);
    save(s, "lobby-create");
  }
  {  // Login with the keyboard open.
    Screen s;
    base(s, "LOGIN");
    at(s, "wndLoginGuest");
    DrawText(s, fonts["14"], "GUEST", 86, 93, 53, 21);
    DrawText(s, fonts["14"], "USERNAME", 8, 122, 80, 15, 0);
    DrawText(s, fonts["14"], "PASSWORD", 8, 147, 80, 15, 0);
    s.Shape(86, 117, 145, 19, 3, kShapeDefault);
    s.Shape(86, 141, 145, 19, 3, kShapeDefault);
    at(s, "wndLoginRememberMeCheckBoxActive");
    DrawText(s, fonts["14"], "REMEMBER  ME", 107, 165, 120, 15, 0);
    s.Blit(main.at("wndKeyboardNormal"), 9, 188);
    s.Blit(main.at("wndKeyboardClose"), 9 + 204 - 2, 190);
    DrawText(s, fonts["MM"], "NEXT", 13, 293, 80, 20, 0);
    DrawText(s, fonts["MM"], "BACK", 147, 293, 80, 20, 2);
    save(s, "login");
  }
  {  // Scoreboard.
    Screen s;
    base(s, "SCOREBOARD");
    DrawText(s, fonts["Warning"], "RATING: 1512", 10, 50, 220, 12);
    DrawText(s, fonts["Button"], "YOU", 160, 83, 40, 23);
    DrawText(s, fonts["Button"], "OPP", 200, 83, 40, 23);
    const char* rows[6] = {"ONLINE GAMES WON", "ONLINE MATCHES WON", "TOTAL ONLINE GAMES", "DEVICE GAMES WON",
                           "DEVICE MATCHES WON", "TOTAL DEVICE GAMES"};
    // Rows are 23 apart within a group, and the step of 32 from 162 to 194 separates the online
    // rows from the device rows.
    const int ys[6] = {116, 139, 162, 194, 217, 240};
    for (int i = 0; i < 6; ++i) {
      DrawText(s, fonts["Button"], rows[i], 10, ys[i], 150, 23, 0);
      DrawText(s, fonts["Warning"], std::to_string(3 + i * 7), 160, ys[i], 40, 23);
      DrawText(s, fonts["Warning"], std::to_string(2 + i * 5), 200, ys[i], 40, 23);
    }
    DrawText(s, fonts["MM"], "CLEAR", 13, 293, 80, 20);
    DrawText(s, fonts["MM"], "BACK", 147, 293, 80, 20, 2);
    save(s, "scoreboard");
  }
  {  // Game options.
    Screen s;
    base(s, "GAME OPTIONS");
    // Draws a separator line with a gap in the middle for its caption. For a picture 220 wide and
    // a gap of 76, each piece is 72 wide and the second starts at 148. A gap of 0 draws the line
    // whole and ignores the caption.
    auto separator = [&](const char* entry, int gap, const char* caption) {
      const Picture& p = main.at(entry);
      if (gap == 0) {
        s.Blit(p, p.x, p.y);
        return;
      }
      int piece = (p.w - gap) / 2;
      s.Blit(p, p.x, p.y, piece, p.h);
      s.Blit(p, p.x + (p.w + gap) / 2, p.y, piece, p.h);
      DrawText(s, fonts["14"], caption, p.x + piece, p.y - (12 - p.h) / 2 - 5, gap, 12);
    };
    separator("wndGameOptionsSeparator1", 76, "GAMEPLAY");
    separator("wndGameOptionsSeparator2", 134, "DEVICE SKILL LEVEL");
    separator("wndGameOptionsSeparator3", 74, "MY COLOR");
    separator("wndGameOptionsSeparator4", 0, "");
    struct Box {
      const char* entry;
      const char* caption;
      int times;
      bool on, disabled;
    } boxes[] = {{"wndGameOptionsGamesDouble", "DOUBLE", 4, true, false},
                 {"wndGameOptionsGamesSingle", "SINGLE", 4, false, false},
                 {"wndGameOptionsGamesMatch", "MATCH", 3, true, false},
                 {"wndGameOptionsDeviceBeginner", "BEGINNER", 5, false, false},
                 {"wndGameOptionsDeviceAdvanced", "ADVANCED", 5, true, false},
                 {"wndGameOptionsMyColorWhite", "WHITE", 5, true, false},
                 {"wndGameOptionsMyColorBlack", "RED", 5, false, false},
                 {"wndGameOptionsGamePlayJoystick", "JOYSTICK", 5, true, false},
                 {"wndGameOptionsGamePlayRoll", "AUTO ROLL", 5, false, true},
                 {"wndGameOptionsGamePlayHelp", "HELP MODE", 5, false, false}};
    for (const Box& b : boxes) {
      const Picture& p = main.at(std::string(b.entry) + (b.on ? "Pushed" : ""));
      s.Blit(p, p.x, p.y);
      DrawText(s, fonts[b.disabled ? "ButtonDisabled" : "Button"], b.caption, p.x + p.w + 1, p.y, p.w * b.times, p.h, 0);
    }
    const Picture& l = main.at("wndGameOptionsGamesPointLeft");
    const Picture& r = main.at("wndGameOptionsGamesPointRight");
    // The frame encloses both arrows with 2 pixels to spare and must come before them, as its
    // centre is filled. The number is centred in the same rectangle.
    s.Shape(l.x - 2, l.y - 2, r.x + r.w + 2 - (l.x - 2), r.h + 4, 2, kShapeDefault);
    s.Blit(l, l.x, l.y);
    s.Blit(r, r.x, r.y);
    DrawText(s, fonts["SmallAvatar"], "5", l.x - 2, l.y - 2, r.x + r.w + 2 - (l.x - 2), r.h + 4);
    DrawText(s, fonts["MM"], "DONE", 13, 293, 80, 20);
    save(s, "game-options");
  }
  {  // Chat with the keyboard open.
    Screen s;
    base(s, "CHAT");
    at(s, "wndChatMyPlayer");
    at(s, "wndChatPlayer");
    s.Blit(faces.at("avatar05L"), 8, 54, 35, 26, 16, 10);
    s.Blit(faces.at("BotOnlineJoyful3"), 193, 54, 35, 26);
    s.Shape(9, 102, 222, 78, 3, kShapeDefault);
    s.Blit(main.at("wndChatLogUp"), 217, 106);
    s.Blit(main.at("wndChatLogDown"), 217, 163);
    s.Blit(main.at("wndKeyboardNormal"), 7, 199);
    s.Blit(main.at("wndKeyboardClose"), 209, 201);
    s.Shape(9, 183, 222, 15, 3, kShapeDefault);
    s.Blit(smileys.at("1.Smile"), 14, 110);
    at(s, "wndChatSmiles");
    at(s, "wndChatMyChat");
    at(s, "wndChatEditMyChat");
    DrawText(s, fonts["MM"], "SEND", 13, 293, 80, 20, 0);
    save(s, "chat");
  }
  {  // Voice message dialog.
    Screen s;
    table(s, true);
    at(s, "wndPttBox");
    at(s, "wndPttTimerBox");
    at(s, "wndPttStatusRecord");
    const Picture& t = main.at("wndPttTimerBox");
    DrawText(s, fonts["Seconds"], "0:42", t.x + 19, t.y + 2, 54, t.h - 2, 0);
    for (const char* n : {"Play", "Stop", "Record"}) {
      bool rec = std::string(n) == "Record";
      bool stop = std::string(n) == "Stop";
      // Only Stop is shown enabled, as during a recording. The button and its icon are separate
      // pictures with the same suffix, and the icon goes on top.
      std::string b = std::string("wndPttButton") + n + (rec ? "Disabled" : stop ? "" : "Disabled");
      std::string ic = std::string("wndPtt") + n + (rec ? "Disabled" : stop ? "" : "Disabled");
      at(s, b);
      at(s, ic);
    }
    DrawText(s, fonts["MM_Dis"], "SEND", 13, 293, 80, 20);
    save(s, "voice");
  }
  // The splash skin is optional: without it this screen is left out and the printed count is one
  // lower.
  if (!splash.empty()) {
    Screen s;
    s.Blit(bg.at("wndBackgroundAll"), 0, 0);
    for (const char* n : {"wndSplashVeltraLogo", "wndSplashCopyright", "wndSplashGameLogo", "wndSplashMultiplayer", "wndSplashAnim2"}) {
      const Picture& p = splash.at(n);
      s.Blit(p, p.x, p.y);
    }
    save(s, "splash");
  }
  printf("contactsheet: %d screens\n", written);
  return 0;
}
