// Plays the game program in its real window under Xvfb, as a person would: every action a click
// or key at the screen's places (window scale 2), every screen awaited by its pixels; a PNG of
// each screen goes to the build folder. Then a second start shows the same scoreboard, and the
// stored statistics are read back from the registry file once the program has ended.
#include "platform/test_outside_programs.h"
#include "tools/testing/process_test_support.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using bg_test::Child;
using bg_test::StartXvfb;
using bg_test::FreshHome;
using bg_test::RunCommand;
using bg_test::SavePng;

constexpr int kScale = 2;

// A picture of the window at the game's 240 x 320, one pixel of each 2 x 2 block.
struct Picture {
  std::vector<uint32_t> pixels;
  bool empty() const { return pixels.empty(); }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * 240 + x]; }
  // The pixels of the rows [top, bottom) and columns [left, right) that differ from another picture's.
  int Differences(const Picture& other, int top = 0, int bottom = 320, int left = 0, int right = 240) const {
    if (empty() || other.empty()) return (right - left) * (bottom - top);
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += At(x, y) != other.At(x, y);
    return n;
  }
};

class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BG_NEED_OUTSIDE(access("/usr/bin/Xvfb", X_OK) == 0, "Xvfb");
    BG_NEED_OUTSIDE(access("/usr/bin/xdotool", X_OK) == 0, "xdotool");
    const std::string number = StartXvfb("800x800x24", &m_xvfb);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    m_display = ":" + number;
    m_x = XOpenDisplay(m_display.c_str());
    ASSERT_NE(m_x, nullptr);
  }
  void TearDown() override {
    if (m_x != nullptr) XCloseDisplay(m_x);
  }

  // As the run command starts it: the desktop backend in a real window, scaled 2.
  std::vector<std::string> Env(const std::string& home) const {
    return {"DISPLAY=" + m_display, "BACKGAMMON_BACKEND=desktop", "BACKGAMMON_WINDOW_SCALE=2",
            "BACKGAMMON_HOME=" + home, "ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=dummy"};
  }
  std::string FindWindow(int timeoutMs) const {
    for (int waited = 0; waited < timeoutMs; waited += 100) {
      std::string id =
          RunCommand("DISPLAY=" + m_display + " xdotool search --name '^Backgammon$' 2>/dev/null | head -1");
      if (!id.empty()) return id;
      usleep(100000);
    }
    return {};
  }
  Picture Grab(const std::string& name = "") {
    Picture picture;
    XImage* image = XGetImage(m_x, m_window, 0, 0, 240 * kScale, 320 * kScale, AllPlanes, ZPixmap);
    if (image == nullptr) return picture;
    picture.pixels.resize(240 * 320);
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 240; ++x)
        picture.pixels[static_cast<size_t>(y) * 240 + x] =
            static_cast<uint32_t>(XGetPixel(image, x * kScale, y * kScale) & 0xFFFFFF);
    if (!name.empty()) SavePng(image, std::string(BG_BINARY_DIR) + "/window_" + name + ".png");
    XDestroyImage(image);
    return picture;
  }
  // Waits until the rows [top, bottom) differ from `before` and then hold still for `stillMs`;
  // returns that picture (empty on time-out, which fails the test).
  Picture AwaitChange(const Picture& before, const char* what, int top = 0, int bottom = 320, int stillMs = 400,
                      int timeoutMs = 30000, int left = 0, int right = 240) {
    Picture last;
    int still = 0;
    for (int waited = 0; waited < timeoutMs; waited += 100) {
      usleep(100000);
      Picture now = Grab();
      if (now.empty()) continue;
      const bool changed = now.Differences(before, top, bottom, left, right) > 0;
      still = changed && now.Differences(last, top, bottom, left, right) == 0 ? still + 100 : 0;
      last = now;
      if (changed && still >= stillMs) return now;
    }
    ADD_FAILURE() << "the screen did not change: " << what;
    return Picture{};
  }
  // Waits until the rows hold still for `stillMs`.
  Picture AwaitStill(int top, int bottom, int stillMs, int timeoutMs = 60000) {
    Picture last = Grab();
    int still = 0;
    for (int waited = 0; waited < timeoutMs; waited += 100) {
      usleep(100000);
      Picture now = Grab();
      still = now.Differences(last, top, bottom) == 0 ? still + 100 : 0;
      last = now;
      if (still >= stillMs) return now;
    }
    ADD_FAILURE() << "the screen does not hold still";
    return last;
  }
  // A click at a place of the game's 240 x 320 screen.
  void Click(int x, int y) {
    RunCommand("DISPLAY=" + m_display + " xdotool mousemove --window " + std::to_string(m_window) + " " +
               std::to_string(x * kScale + 1) + " " + std::to_string(y * kScale + 1) + " click 1");
  }
  void Key(const char* key) {
    RunCommand("DISPLAY=" + m_display + " xdotool key --window " + std::to_string(m_window) + " " + key);
  }
  // Starts the program and waits for its window and the splash on it.
  std::unique_ptr<Child> Start(const std::string& home) {
    auto game = std::make_unique<Child>(std::vector<std::string>{BACKGAMMON_PATH}, Env(home));
    EXPECT_TRUE(game->Started());
    const std::string id = FindWindow(30000);
    EXPECT_FALSE(id.empty()) << "the window did not appear";
    m_window = id.empty() ? 0 : static_cast<Window>(std::stoul(id));
    return game;
  }
  // From the splash to the main menu. The splash leaves by itself once its animation has run
  // (a key only makes it leave sooner), so the first still picture may already be the menu:
  // the menu is the picture that then holds still far longer than any splash frame.
  Picture ToMenu(bool keepSplash) {
    Picture black;
    black.pixels.assign(240 * 320, 0);
    AwaitChange(black, "the splash", 0, 320, 100);
    if (keepSplash) Grab("splash");
    Key("Return");
    return AwaitStill(0, 320, 2000);
  }

  std::unique_ptr<Child> m_xvfb;
  std::string m_display;
  Display* m_x = nullptr;
  Window m_window = 0;
};

// The Stats record out of the registry file: the bytes after its value record.
std::vector<uint8_t> StoredStats(const std::string& home) {
  std::ifstream in(home + "/registry/HKEY_LOCAL_MACHINE.reg", std::ios::binary);
  const std::string store((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string header;
  auto put = [&header](uint32_t v) {
    for (int i = 0; i < 4; ++i) header.push_back(static_cast<char>(v >> (8 * i)));
  };
  const std::u16string name = u"Stats";
  put(static_cast<uint32_t>(name.size()));
  for (char16_t c : name) {
    header.push_back(static_cast<char>(c & 0xFF));
    header.push_back(static_cast<char>(c >> 8));
  }
  put(3);
  put(548);
  const size_t at = store.find(header);
  if (at == std::string::npos || at + header.size() + 548 > store.size()) return {};
  return std::vector<uint8_t>(store.begin() + static_cast<long>(at + header.size()),
                              store.begin() + static_cast<long>(at + header.size() + 548));
}

int32_t Field(const std::vector<uint8_t>& record, size_t offset) {
  int32_t v = 0;
  if (record.size() >= offset + 4) std::memcpy(&v, record.data() + offset, 4);
  return v;
}

// The places of the screens (the game's 240 x 320 coordinates).
constexpr int kMenuX = 120;
constexpr int kPlayDeviceY = 88, kScoreboardY = 144, kSettingsY = 172, kGameOptionsY = 200, kHelpY = 228,
              kExitY = 256;
constexpr int kLeftButtonX = 53, kRightButtonX = 187, kBottomButtonY = 303;  // DONE / BACK, scoreboard BACK
constexpr int kBoxYesX = 68, kBoxNoX = 171, kBoxY = 202;
constexpr int kRollX = 181, kRollY = 100;  // Roll and Done share the place
constexpr int kGameToggleX = 59, kToggleY = 306;
constexpr int kPopupX = 60, kForfeitY = 264, kHintY = 282;
constexpr int kDoubleCaptionX = 60, kDoubleY = 57;
constexpr int kChapter2X = 68, kChapterY = 267, kScrollDownX = 218, kScrollDownY = 265;
constexpr int kBoard = 225;  // the rows above the animated player panels
// The GAME popup's place: it covers the user's panel, not the computer's animated face.
constexpr int kPopupTop = 216, kPopupBottom = 292, kPopupRight = 120;

TEST_F(PlayTest, AWholeSessionInTheRealWindowAndAgainAfterARestart) {
  const std::string home = FreshHome("program-play");
  auto game = Start(home);
  ASSERT_NE(m_window, 0u);
  Picture menu = ToMenu(true);
  Grab("main_menu");

  // GAME OPTIONS: the doubling cube off, DONE.
  Click(kMenuX, kGameOptionsY);
  Picture options = AwaitChange(menu, "the game options", 0, 28);
  Click(kDoubleCaptionX, kDoubleY);
  AwaitChange(options, "DOUBLE unticked");
  Grab("game_options");
  Click(kLeftButtonX, kBottomButtonY);
  menu = AwaitChange(options, "back to the menu", 0, 28);

  // SETTINGS, BACK.
  Click(kMenuX, kSettingsY);
  Picture settings = AwaitChange(menu, "the settings", 0, 28);
  Grab("settings");
  Click(kLeftButtonX, kBottomButtonY);
  menu = AwaitChange(settings, "back to the menu", 0, 28);

  // HELP: chapter 2, one line down, BACK.
  Click(kMenuX, kHelpY);
  Picture help = AwaitChange(menu, "the help", 0, 28);
  Click(kChapter2X, kChapterY);
  Picture chapter = AwaitChange(help, "chapter 2");
  Click(kScrollDownX, kScrollDownY);
  AwaitChange(chapter, "one line down");
  Grab("help");
  Click(kLeftButtonX, kBottomButtonY);
  menu = AwaitChange(help, "back to the menu", 0, 28);

  // PLAY DEVICE: Roll, the GAME popup's HINT, Done; the device moves; then FORFEIT, YES, and NO
  // to the end-of-game box.
  Click(kMenuX, kPlayDeviceY);
  Picture table = AwaitChange(menu, "the game table", 0, kBoard, 800);
  Grab("table");
  Click(kRollX, kRollY);
  Picture rolled = AwaitChange(table, "the dice rolled", 0, kBoard, 800);
  Click(kGameToggleX, kToggleY);
  Picture popup = AwaitChange(rolled, "the GAME popup", kPopupTop, kPopupBottom, 300, 30000, 0, kPopupRight);
  Grab("table_game_popup");
  Click(kPopupX, kHintY);
  Picture hinted = AwaitChange(popup, "the hint played", 0, kBoard, 1000);
  Grab("table_hint");
  Click(kRollX, kRollY);  // Done
  AwaitChange(hinted, "the device's move", 0, kBoard, 2500, 60000);
  Picture turn = AwaitStill(0, kBoard, 2500);
  Click(kGameToggleX, kToggleY);
  popup = AwaitChange(turn, "the GAME popup again", kPopupTop, kPopupBottom, 300, 30000, 0, kPopupRight);
  Click(kPopupX, kForfeitY);
  Picture question = AwaitChange(popup, "the forfeit question", 110, 215, 300);
  Grab("forfeit_question");
  Click(kBoxYesX, kBoxY);
  Picture over = AwaitChange(question, "the end-of-game box", 110, 215, 1500);
  Grab("game_over_box");
  Click(kBoxNoX, kBoxY);
  menu = AwaitChange(over, "NO: the menu", 0, 28, 500);

  // SCOREBOARD shows the game; BACK; EXIT and YES.
  Click(kMenuX, kScoreboardY);
  Picture scores = AwaitChange(menu, "the scoreboard", 0, 28);
  Grab("scoreboard");
  Click(kRightButtonX, kBottomButtonY);
  menu = AwaitChange(scores, "back to the menu", 0, 28);
  Click(kMenuX, kExitY);
  Picture exitQuestion = AwaitChange(menu, "the exit question", 110, 215, 300);
  Grab("exit_question");
  Click(kBoxYesX, kBoxY);
  EXPECT_EQ(game->Wait(20000), 0);

  // A second start: the scoreboard still shows the game.
  game = Start(home);
  ASSERT_NE(m_window, 0u);
  menu = ToMenu(false);
  Click(kMenuX, kScoreboardY);
  Picture again = AwaitChange(menu, "the scoreboard after the restart", 0, 28);
  EXPECT_EQ(again.Differences(scores), 0) << "the scoreboard shows what it showed before the restart";
  Click(kRightButtonX, kBottomButtonY);
  menu = AwaitChange(again, "back to the menu", 0, 28);
  Click(kMenuX, kExitY);
  AwaitChange(menu, "the exit question", 110, 215, 300);
  Click(kBoxYesX, kBoxY);
  EXPECT_EQ(game->Wait(20000), 0);

  // The statistics as stored: one device game played and lost, single games.
  const std::vector<uint8_t> stats = StoredStats(home);
  ASSERT_EQ(stats.size(), 548u);
  EXPECT_EQ(Field(stats, 536), 1) << "device games played";
  EXPECT_EQ(Field(stats, 524), 1) << "device games lost";
  EXPECT_EQ(Field(stats, 520), 0) << "device games won";
  EXPECT_EQ(stats[481], 0) << "the cube switched off in the game options";
}

}  // namespace
