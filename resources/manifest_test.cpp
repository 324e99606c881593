// Checks that the built resources hold everything the game asks for: every
// skin entry, each font strip with one glyph per listed character, the sound
// ranges, the string ids and a readable help document.
#include "resources/font_table.h"
#include "resources/help_fonts.h"
#include "resources/resource_names.h"

#include <gtest/gtest.h>
#include <tremor/ivorbisfile.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each path to a built resource starts here, and the file name carries the resource id, as in
// skin-102.bin or sound-143.ogg.
const std::string kDir = BG_RESOURCE_DIR;

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before they index into the result.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads four bytes, lowest first, with no bounds check: the caller must know that at + 3 is inside
// d. The top byte is widened before the shift because 24 places could push a bit into the sign of
// an int.
uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (uint32_t(d[at + 3]) << 24);
}

struct Entry {
  int32_t x = 0, y = 0;
  uint32_t key = 0, width = 0, height = 0, offset = 0;
};

// A container read as the skin manager reads it (entries and block sizes).
struct Container {
  // Stays false until the last record has been read. A reader that stops early leaves the entries
  // found so far in the map, so tests assert this flag before they trust the contents.
  bool valid = false;
  std::vector<uint8_t> data;
  std::map<std::string, Entry> entries;
  std::vector<std::string> order;  // names in file order

  explicit Container(int id) {
    data = ReadAll(kDir + "/skin-" + std::to_string(id) + ".bin");
    if (data.size() < 12 || data[0] != 'S' || data[1] != 'D' || data[2] != 7 || data[3] != 0) return;
    uint32_t n = U32(data, 8);
    // The records start after a 12-byte header and take 108 bytes each, so two entries need 12 +
    // 216 = 228 bytes. Widening n first keeps a huge count from wrapping to a small product where
    // size_t is 64 bits.
    if (12 + size_t(n) * 108 > data.size()) return;
    for (uint32_t i = 0; i < n; ++i) {
      size_t at = 12 + size_t(i) * 108;
      // A name may fill all 64 bytes and then has no terminator, so the search for its end is
      // bounded.
      std::string name(reinterpret_cast<const char*>(&data[at]), strnlen(reinterpret_cast<const char*>(&data[at]), 64));
      Entry e;
      e.offset = U32(data, at + 68);
      e.key = U32(data, at + 72);
      e.x = int32_t(U32(data, at + 80));
      e.y = int32_t(U32(data, at + 84));
      // The width and height read next, and the format and length Pixels reads later, lie in this
      // 44-byte block header, so it must fit in the file.
      if (size_t(e.offset) + 44 > data.size()) return;
      e.width = U32(data, e.offset + 4);
      e.height = U32(data, e.offset + 8);
      // A repeated name overwrites the earlier entry here but appears twice in order.
      entries[name] = e;
      order.push_back(name);
    }
    valid = true;
  }

  // 24-bit pixels (blue, green, red) of an entry, converted as the reader does.
  std::vector<uint8_t> Pixels(const std::string& name) const {
    // Throws for an unknown name, so the caller looks the name up in entries first.
    const Entry& e = entries.at(name);
    uint32_t format = U32(data, e.offset + 12), length = U32(data, e.offset + 24);
    std::vector<uint8_t> raw(size_t(e.width) * e.height * 2);
    uLongf len = raw.size();
    // len goes in as the room in raw and comes back as the bytes written. Data that unpacks to
    // more or less than two bytes per pixel is refused, and the caller sees an empty vector.
    if (format != 31 || uncompress(raw.data(), &len, &data[e.offset + 44], length) != Z_OK || len != raw.size())
      return {};
    std::vector<uint8_t> bgr(size_t(e.width) * e.height * 3);
    for (size_t i = 0; i < size_t(e.width) * e.height; ++i) {
      // Each pixel is 16 bits, low byte first, with 5 bits of blue at the bottom, 6 of green and 5
      // of red at the top. The low bits of each result stay zero: 0xF81F becomes F8, 00, F8, and
      // white becomes F8, FC, F8 rather than three FFs.
      uint16_t c = raw[2 * i] | (raw[2 * i + 1] << 8);
      bgr[3 * i] = (c << 3) & 0xFF;
      bgr[3 * i + 1] = (c >> 3) & 0xFC;
      bgr[3 * i + 2] = (c >> 8) & 0xF8;
    }
    return bgr;
  }
};

// Returns the absent names joined by commas, or "" when all are there. Comparing that with ""
// makes one failure list every gap.
std::string Missing(const Container& c, const char* const* names, size_t count) {
  std::string missing;
  for (size_t i = 0; i < count; ++i)
    if (!c.entries.count(names[i])) missing += std::string(missing.empty() ? "" : ", ") + names[i];
  return missing;
}

TEST(ResourceManifest, ContainersHoldEveryNamedEntry) {
  // Only absent names are reported; an entry that is in the container but not in the list passes.
  for (const res::SkinContainer& c : res::kSkinContainers) {
    SCOPED_TRACE(c.id);
    Container skin(c.id);
    ASSERT_TRUE(skin.valid) << "skin-" << c.id << ".bin is missing or not a container";
    EXPECT_TRUE(std::is_sorted(skin.order.begin(), skin.order.end())) << "entries not sorted by name";
    EXPECT_EQ(Missing(skin, c.names, c.count), "") << "missing entries";
  }
}

TEST(ResourceManifest, FixedGeometryMatchesTheScreens) {
  Container main(res::kSkinMain);
  ASSERT_TRUE(main.valid);
  // A value of -1 means that the field is not checked. The toolbar pop-ups such as
  // wndGBToolbarGameO fix a position but no size, the keyboard pieces a size but no position.
  struct Fixed {
    const char* name;
    int x, y, w, h;
  } fixed[] = {
      {"wndGB", 0, 0, 240, 320},           {"wndGB_Side1", 7, 7, 102, 187},       {"wndGB_Side2", 131, 7, 102, 187},
      {"wndGBBearWhite", 8, 202, 95, 19},  {"wndGBBearBlack", 137, 202, 95, 19},  {"wndGBCheckerWhiteBear", 10, 205, 5, 13},
      {"wndGBCheckerBlackBear", 141, 205, 5, 13}, {"wndGBCube", 111, 90, 18, 18}, {"wndGBCursor", 175, 91, 16, 19},
      {"wndGBDice1", 159, 88, 24, 24},     {"wndGBDice2", 184, 88, 24, 24},       {"wndGBPlayerMy", 3, 227, 112, 45},
      {"wndGBPlayer", 125, 227, 112, 45},  {"wndGBPlayerMyAvatar", 6, 230, 37, 39}, {"wndGBPlayerAvatar", 197, 230, 37, 39},
      {"wndGBPlayerMyScore", 75, 230, 37, 39}, {"wndGBPlayerScore", 128, 230, 37, 39}, {"wndGBTurn1", 47, 235, 25, 29},
      {"wndGBTurn2", 168, 235, 25, 29},    {"wndGBChat", 7, 275, 224, 19},        {"wndGBToolbarButton", 5, 5, 104, 17},
      {"wndGBToolbarGameO", 3, 233, -1, -1}, {"wndGBToolbarGameS", 3, 215, -1, -1}, {"wndGBToolbarMenuO", 123, 107, -1, -1},
      {"wndGBToolbarMenuS", 123, 179, -1, -1}, {"wndGBToolbarGame", 3, 296, -1, -1}, {"wndGBToolbarMenu", 125, 296, -1, -1},
      {"wndHelpButton1", 27, 262, 21, 11}, {"wndHelpButton6", 182, 262, 21, 11},  {"wndLoginGuest", 86, 93, 53, 21},
      {"wndLoginRememberMeCheckBox", 86, 163, 16, 13}, {"wndChatMyPlayer", 5, 51, 41, 43}, {"wndChatPlayer", 190, 51, 41, 43},
      {"wndChatLogUp", 217, 106, 10, 13},  {"wndChatLogDown", 217, 163, 10, 13},  {"wndChatLogDownBig", 217, 228, 10, 13},
      {"wndChatSmiles", 12, 267, 15, 14},  {"wndChatMyChat", 31, 267, 19, 14},    {"wndChatEditMyChat", 210, 267, 21, 14},
      {"wndKeyboardNormal", -1, -1, 204, 84}, {"wndKeyboardClose", -1, -1, 22, 65}, {"wndKeyboardCloseActive", -1, -1, 22, 65},
      {"wndGBCheckerWhite", -1, -1, 16, 16}, {"wndGBDiceAnim7", -1, -1, 24, 24},
  };
  for (const Fixed& f : fixed) {
    SCOPED_TRACE(f.name);
    // The first missing name ends the whole test, which also keeps at() below from throwing.
    ASSERT_TRUE(main.entries.count(f.name));
    const Entry& e = main.entries.at(f.name);
    if (f.x >= 0) {
      EXPECT_EQ(e.x, f.x);
    }
    if (f.y >= 0) {
      EXPECT_EQ(e.y, f.y);
    }
    if (f.w >= 0) {
      EXPECT_EQ(int(e.width), f.w);
    }
    if (f.h >= 0) {
      EXPECT_EQ(int(e.height), f.h);
    }
  }
  Container bg(res::kSkinBackground);
  ASSERT_TRUE(bg.valid);
  // The size is compared before the lookups below because operator[] adds an entry for a name it
  // does not find. Such an entry has width and height 0, so a missing background fails the
  // comparisons instead of throwing.
  EXPECT_EQ(bg.entries.size(), 1u);
  EXPECT_EQ(bg.entries["wndBackgroundAll"].width, 240u);
  EXPECT_EQ(bg.entries["wndBackgroundAll"].height, 320u);
  Container faces(res::kSkinFaces);
  ASSERT_TRUE(faces.valid);
  for (int i = 0; i <= 12; ++i) {
    char name[16];
    // The precision pads to two digits, giving avatar00L to avatar12L.
    snprintf(name, sizeof name, "avatar%.2dL", i);
    EXPECT_EQ(faces.entries[name].width, 68u) << name;
    EXPECT_EQ(faces.entries[name].height, 50u) << name;
  }
  Container smileys(res::kSkinSmileys);
  ASSERT_TRUE(smileys.valid);
  for (const auto& [name, e] : smileys.entries) {
    EXPECT_EQ(e.width, 12u) << name;
    // This is pure green in the form Pixels produces: the 16-bit colour 0x07E0 turns into blue 0,
    // green FC, red 0. A key of 0x0000FF00 could never equal a converted pixel.
    EXPECT_EQ(e.key, 0x0000FC00u) << name;
  }
}

// Cuts a strip as the font loader does: from x, scan row 0 for the separator.
TEST(ResourceManifest, FontStripsHoldOneGlyphPerCharacter) {
  Container main(res::kSkinMain);
  ASSERT_TRUE(main.valid);
  std::string problems;
  // Faults are gathered over all the fonts and compared once at the end, so one run names every
  // strip that is wrong. Only a strip whose pixels cannot be unpacked stops the test at once.
  for (const res::BitmapFontSpec& font : res::kBitmapFonts) {
    if (!main.entries.count(font.entry)) {
      problems += std::string(font.entry) + " missing; ";
      continue;
    }
    const Entry& e = main.entries.at(font.entry);
    std::vector<uint8_t> px = main.Pixels(font.entry);
    ASSERT_FALSE(px.empty()) << font.entry;
    // Packs blue highest and red lowest, the order in which the font's separator is compared.
    // Indexing by x alone stays in row 0.
    auto colour = [&](uint32_t x) { return px[3 * x] << 16 | px[3 * x + 1] << 8 | px[3 * x + 2]; };
    uint32_t x = 0;
    size_t chars = strlen(font.chars);
    for (size_t i = 0; i < chars; ++i) {
      // The glyph is the columns from x up to the next separator at s. In a strip 10 wide with
      // separators at 4 and 9, the glyphs are columns 0 to 3 and 5 to 8, and x ends at 10.
      uint32_t s = x;
      while (s < e.width && uint32_t(colour(s)) != font.separator) ++s;
      // Two separators side by side leave a glyph without width. Reaching the edge means that no
      // separator closed the glyph, so the last one needs its separator too.
      if (s == x || s >= e.width) {
        problems += std::string(font.name) + ": character " + std::to_string(i) + " has no glyph; ";
        break;
      }
      x = s + 1;
    }
    // After the last separator x must be exactly the width. A font that broke off above can be
    // reported here a second time, since its x usually stops short.
    if (x != e.width) problems += std::string(font.name) + ": strip longer than its characters; ";
    if (e.key == 0xFFFFFFFF) problems += std::string(font.name) + ": no key colour; ";
  }
  EXPECT_EQ(problems, "");
}

// The fixed captions and labels the screens draw in bitmap fonts use only
// characters of their font.
TEST(ResourceManifest, CaptionsUseTheirFontsCharacters) {
  struct Caption {
    const char* font;
    const char* text;
  } captions[] = {
      {"Title", "MAIN MENU"},        {"Title", "GAME OPTIONS"},       {"Title", "SETTINGS"},
      {"Title", "HELP"},             {"Title", "LOGIN"},              {"MM", "PLAY DEVICE"},
      {"MM", "PLAY ONLINE"},         {"MM", "SCOREBOARD"},            {"MM", "RESUME"},
      {"MM", "EXIT"},                {"MM_HL", "BACK"},               {"MM_Dis", "SEND"},
      {"MM", "PLAY NOW"},            {"MM", "CLEAR"},                 {"MM", "NEXT"},
      {"14", "GAMEPLAY"},            {"14", "DEVICE SKILL LEVEL"},    {"14", "MY COLOR"},
      {"14", "REMEMBER  ME"},        {"14", "USERNAME"},              {"14", "PASSWORD"},
      {"14", "MENU"},                {"14Pushed", "GAME"},            {"14Disabled", "GUEST"},
      {"14", "MAIN MENU"},           {"14", "PLAYERS INFO"},          {"14", "LEAVE TABLE"},
      {"14", "CLOSE"},               {"Button", "NOTIFICATIONS"},     {"Button", "SHARE VOICE"},
      {"Button", "AUTO ROLL"},       {"ButtonDisabled", "HELP MODE"}, {"ButtonPushed", "MY PICTURE"},
      {"Button", "TAP  HERE "},      {"ToolbarNormal", "DOWNLOAD"},   {"ToolbarPushed", "BROWSE"},
      {"ToolbarDisabled", "REMOVE"}, {"ToolbarNormal", "ONLINE"},     {"Join", "FILTER"},
      {"Join_HL", "CREATE"},         {"Join", "REFRESH"},             {"Join_Dis", "JOIN"},
      {"MessageBoxButton", "CANCEL"}, {"MessageBoxButtonPushed", "RETRY"}, {"Warning", "VOLUME"},
      {"Warning", "USE THE CAMERA TO TAKE A PICTURE"}, {"Warning", "DOWNLOAD PICTURES FROM CLUB VELTRA"},
      {"Seconds", "0:00"},           {"SmallAvatar", "848"},          {"SmallAvatar", "You"},
      {"JoinBox", "Table ID - 12        Match - 5"}, {"JoinBox", "Timer - Normal        Stake - 20"},
      {"Button", "ONLINE MATCHES WON"}, {"Button", "TOTAL DEVICE GAMES"}, {"Warning", "1500"},
  };
  std::string problems;
  for (const Caption& c : captions) {
    const res::BitmapFontSpec* font = nullptr;
    // Fonts are found by name, not by skin entry, and an unknown name leaves the pointer null for
    // the assertion below to catch.
    for (const res::BitmapFontSpec& f : res::kBitmapFonts)
      if (strcmp(f.name, c.font) == 0) font = &f;
    ASSERT_NE(font, nullptr) << c.font;
    // Spaces count as characters, so captions with double spaces need one in the font's list.
    // Stopping at the terminator matters, because strchr would find the terminator in any list.
    for (const char* p = c.text; *p; ++p)
      if (!strchr(font->chars, *p)) problems += std::string(c.font) + " lacks '" + *p + "' of \"" + c.text + "\"; ";
  }
  EXPECT_EQ(problems, "");
}

// A rate of 0 marks a file that could not be opened or decoded. The samples in pcm are interleaved
// by channel.
struct Decoded {
  long ms = 0;
  int rate = 0, channels = 0;
  std::vector<int16_t> pcm;
};

Decoded Decode(const std::string& path) {
  Decoded d;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return d;
  OggVorbis_File vf;
  if (ov_open(f, &vf, nullptr, 0) != 0) {
    // When ov_open fails the file still belongs to the caller. Once it succeeds, ov_clear closes
    // it, so there is no second fclose below.
    fclose(f);
    return d;
  }
  // The info belongs to vf, so its values are copied before ov_clear releases it.
  vorbis_info* vi = ov_info(&vf, -1);
  d.rate = vi->rate;
  d.channels = vi->channels;
  // Tremor gives the total time as whole milliseconds, unlike the floating-point seconds of the
  // standard vorbisfile library.
  d.ms = long(ov_time_total(&vf, -1));
  char buf[8192];
  int section;
  long n;
  // Tremor's ov_read delivers signed 16-bit samples and returns a byte count. Zero at the end and
  // a negative error both stop the loop, so pcm can be shorter than ms suggests.
  while ((n = ov_read(&vf, buf, sizeof buf, &section)) > 0)
    d.pcm.insert(d.pcm.end(), reinterpret_cast<int16_t*>(buf), reinterpret_cast<int16_t*>(buf + n));
  ov_clear(&vf);
  return d;
}

double Rms(const Decoded& d, int fromMs, int toMs) {
  // The division comes before the channel factor so that a range starts on a whole frame: 3115 ms
  // at 44100 Hz in stereo is frame 137371, sample 274742.
  size_t a = size_t(fromMs) * d.rate / 1000 * d.channels, b = size_t(toMs) * d.rate / 1000 * d.channels;
  b = std::min(b, d.pcm.size());
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(d.pcm[i]) * d.pcm[i];
  // The result is a share of full scale, from 0 to 1. A range wholly past the end of the sound
  // gives 0, so a cue there fails as silent.
  return b > a ? std::sqrt(sum / double(b - a)) / 32768.0 : 0.0;
}

TEST(ResourceManifest, SoundsCoverTheirRanges) {
  Decoded effects = Decode(kDir + "/sound-143.ogg");
  ASSERT_GT(effects.rate, 0) << "sound-143.ogg does not decode";
  // The least length is the end of the last cue, IllegalMove at 9952 ms; for the music below it is
  // the end of Loop at 34904 ms. These figures must move with the tables.
  EXPECT_GE(effects.ms, 9952);
  for (const res::SoundRange& cue : res::kEffectCues) {
    SCOPED_TRACE(cue.name);
    EXPECT_GT(Rms(effects, cue.startMs, cue.endMs), 0.005) << "the cue is silent";
  }
  // The gap lies between the end of Click at 3175 ms and the start of BearOff at 3437 ms, with a
  // few milliseconds left free at both sides.
  EXPECT_LT(Rms(effects, 3180, 3430), 0.003) << "the range no cue plays should be quiet";
  Decoded music = Decode(kDir + "/sound-124.ogg");
  ASSERT_GT(music.rate, 0) << "sound-124.ogg does not decode";
  EXPECT_GE(music.ms, 34904);
  for (const res::SoundRange& part : res::kMusicFragments) {
    SCOPED_TRACE(part.name);
    EXPECT_GT(Rms(music, part.startMs, part.endMs), 0.02);
  }
}

TEST(ResourceManifest, StringTableHoldsEveryId) {
  std::ifstream in(kDir + "/strings.txt");
  ASSERT_TRUE(in) << "strings.txt missing";
  std::map<int, std::string> table;
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    // Every line needs a tab between id and text, so even a blank line fails.
    ASSERT_NE(tab, std::string::npos) << line;
    table[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
  }
  std::string missing;
  // Looking up an absent id creates an empty text, so missing and empty strings are reported
  // alike.
  for (int id : res::kStringIds)
    if (table[id].empty()) missing += std::to_string(id) + " ";
  EXPECT_EQ(missing, "");
  EXPECT_EQ(table[1], "Backgammon");
  EXPECT_EQ(table[3], "32");
}

TEST(ResourceManifest, HelpDocumentIsUtf16WithItsChapters) {
  std::vector<uint8_t> bytes = ReadAll(kDir + "/help-107.xml");
  ASSERT_GE(bytes.size(), 4u);
  ASSERT_EQ(bytes[0], 0xFF);
  ASSERT_EQ(bytes[1], 0xFE);
  std::u16string text;
  // Starts after the two-byte mark, since CheckHelpDocument expects the text without it, and joins
  // each pair low byte first.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text.push_back(char16_t(bytes[i] | (bytes[i + 1] << 8)));
  std::vector<std::string> problems = res::CheckHelpDocument(text);
  std::string all;
  for (const std::string& p : problems) all += p + "\n";
  EXPECT_EQ(all, "");
}

// The names the code itself asks for: skin-looking string literals in the
// sources of the screens and controls must be in one of the containers.
TEST(ResourceManifest, EveryNameInTheCodeIsInASkin) {
  // The environment variable takes precedence over the source path fixed at build time, so the
  // test can run against a tree that has moved.
  const char* root = getenv("BG_SOURCE_DIR");
  if (!root) root = BG_SOURCE_ROOT;
  std::set<std::string> known;
  // All five skins are pooled, so a name passes whichever container holds it. Validity is not
  // asserted here; names from an unreadable container turn up as missing.
  for (int id : {101, 102, 105, 106, 141}) {
    Container c(id);
    for (const auto& [name, e] : c.entries) known.insert(name);
  }
  // The closing quote must follow the name directly, so only whole literals match. A format string
  // such as "wndGBDice%d" is passed over, because its % is not in the character set.
  const std::regex literal("\"((?:wnd|Bot(?:Beginner|Advanced|Online))[A-Za-z0-9_]*)\"");
  std::set<std::string> missing;
  for (const char* folder : {"framework", "controls", "app", "online"}) {
    std::filesystem::path dir = std::filesystem::path(root) / folder;
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& file : std::filesystem::recursive_directory_iterator(dir)) {
      const std::string ext = file.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      // Names that only tests use need not exist in a skin.
      if (file.path().filename().string().find("_test.") != std::string::npos) continue;
      std::ifstream in(file.path());
      std::stringstream ss;
      ss << in.rdbuf();
      // The match iterator keeps positions inside this string, so it needs a named object that
      // outlives the loop.
      const std::string text = ss.str();
      for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
        const std::string name = (*it)[1];
        // The set keeps a name used several times in one file to a single line, and sorts the
        // report.
        if (!known.count(name)) missing.insert(name + " (" + file.path().filename().string() + ")");
      }
    }
  }
  std::string list;
  for (const std::string& m : missing) list += m + "\n";
  EXPECT_EQ(list, "") << "names asked for by the code but absent from the skins";
}

}  // namespace
