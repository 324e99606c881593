// Starts the game program as a real process: its window under Xvfb, the single-instance rule,
// the close button and SIGTERM (both save the options), and a start without a display.
#include "platform/test_outside_programs.h"
#include "tools/testing/process_test_support.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using bg_test::Child;
using bg_test::StartXvfb;
using bg_test::FreshHome;
using bg_test::RunCommand;
using bg_test::SavePng;

// What the test is waiting for; a watchdog names it and ends the test before ctest's timeout
// would, so that a stuck step shows in the log.
std::atomic<const char*> g_stage{"start"};

class Watchdog {
 public:
  explicit Watchdog(int seconds) : m_thread([this, seconds] {
      for (int i = 0; i < seconds * 10 && !m_done; ++i) usleep(100000);
      if (m_done) return;
      std::fprintf(stderr, "program test stuck at: %s\n", g_stage.load());
      std::abort();
    }) {}
  ~Watchdog() {
    m_done = true;
    m_thread.join();
  }

 private:
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

// The bytes of a registry value record as the file store writes it: the name's length and its
// UTF-16 characters, the type and the data size.
std::string ValueRecord(const std::u16string& name, uint32_t type, uint32_t size) {
  std::string out;
  auto put = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(name.size()));
  for (char16_t c : name) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  put(type);
  put(size);
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the data folder's registry holds the two records at their sizes.
bool RecordsWritten(const std::string& home) {
  std::string store = ReadFile(home + "/registry/HKEY_LOCAL_MACHINE.reg");
  return store.find(ValueRecord(u"Options", 3, 2912)) != std::string::npos &&
         store.find(ValueRecord(u"Stats", 3, 548)) != std::string::npos;
}

// An Xvfb server on a free display, and the game's window found on it.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BG_NEED_OUTSIDE(access("/usr/bin/Xvfb", X_OK) == 0, "Xvfb");
    BG_NEED_OUTSIDE(access("/usr/bin/xdotool", X_OK) == 0, "xdotool");
    const std::string number = StartXvfb("800x800x24", &m_xvfb);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    m_display = ":" + number;
  }

  std::vector<std::string> Env(const std::string& home) const {
    return {"DISPLAY=" + m_display, "BACKGAMMON_BACKEND=desktop", "BACKGAMMON_WINDOW_SCALE=1",
            "BACKGAMMON_HOME=" + home, "ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=dummy"};
  }

  // The id of the window titled "Backgammon", polled for up to `timeoutMs`; "" when none. SDL
  // may replace its first X window while it sets up the renderer, so an id counts only when two
  // polls in a row find it and it has the game's size.
  std::string FindWindow(int timeoutMs) const {
    std::string env = "DISPLAY=" + m_display + " ";
    std::string last;
    for (int waited = 0; waited < timeoutMs; waited += 200) {
      std::string id = RunCommand(env + "xdotool search --name '^Backgammon$' 2>/dev/null | tail -1");
      if (!id.empty() && id == last &&
          RunCommand(env + "xdotool getwindowgeometry " + id + " 2>/dev/null").find("240x320") != std::string::npos)
        return id;
      last = id;
      usleep(200000);
    }
    return {};
  }

  void SendClose(const std::string& id) const {
    Display* x = XOpenDisplay(m_display.c_str());
    ASSERT_NE(x, nullptr);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<Window>(std::stoul(id));
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", True);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, e.xclient.window, False, NoEventMask, &e);
    XFlush(x);
    XCloseDisplay(x);
  }

  Watchdog m_watchdog{240};
  std::unique_ptr<Child> m_xvfb;
  std::string m_display;
};

TEST_F(ProgramTest, WindowAppearsSecondStartRaisesItCloseButtonEndsItWithRecordsWritten) {
  std::string home = FreshHome("program-window");
  Child game({BACKGAMMON_PATH}, Env(home));
  ASSERT_TRUE(game.Started());
  g_stage = "the window";
  std::string id = FindWindow(30000);
  ASSERT_FALSE(id.empty()) << "the window did not appear";
  g_stage = "the window's geometry";

  // The first screen: the background picture, not the black of an empty window.
  usleep(500000);
  g_stage = "the window's picture";
  Display* x = XOpenDisplay(m_display.c_str());
  ASSERT_NE(x, nullptr);
  XImage* image = XGetImage(x, static_cast<Window>(std::stoul(id)), 0, 0, 240, 320, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  int lit = 0;
  for (int y = 0; y < 320; y += 16)
    for (int xx = 0; xx < 240; xx += 16) lit += (XGetPixel(image, xx, y) & 0xFFFFFF) != 0;
  EXPECT_GT(lit, 100) << "the first screen shows the background";
  EXPECT_TRUE(SavePng(image, std::string(BG_BINARY_DIR) + "/backgammon_window.png"));
  XDestroyImage(image);
  // The window icon, picture 103: its first two words are the width and height.
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* icon = nullptr;
  XGetWindowProperty(x, static_cast<Window>(std::stoul(id)), XInternAtom(x, "_NET_WM_ICON", False), 0, 2, False,
                     AnyPropertyType, &actual, &format, &count, &after, &icon);
  ASSERT_NE(icon, nullptr) << "the window has an icon";
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(reinterpret_cast<long*>(icon)[0], 32);
  EXPECT_EQ(reinterpret_cast<long*>(icon)[1], 32);
  XFree(icon);
  XCloseDisplay(x);

  // A second start brings the first to the front and ends at once.
  g_stage = "the second start";
  Child second({BACKGAMMON_PATH}, Env(home));
  ASSERT_TRUE(second.Started());
  EXPECT_EQ(second.Wait(60000), 0);
  EXPECT_EQ(game.Wait(500), -1) << "the first start still runs";

  g_stage = "the end after the close button";
  SendClose(id);
  EXPECT_EQ(game.Wait(60000), 0);
  EXPECT_TRUE(RecordsWritten(home));
}

TEST_F(ProgramTest, SigtermEndsItAsTheCloseButtonDoes) {
  std::string home = FreshHome("program-sigterm");
  Child game({BACKGAMMON_PATH}, Env(home));
  ASSERT_TRUE(game.Started());
  ASSERT_FALSE(FindWindow(30000).empty());
  usleep(300000);
  kill(game.Pid(), SIGTERM);
  EXPECT_EQ(game.Wait(60000), 0);
  EXPECT_TRUE(RecordsWritten(home));
}

TEST(ProgramStart, WithoutADisplayFailsClearly) {
  std::string home = FreshHome("program-nodisplay");
  Child game({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "BACKGAMMON_BACKEND", BACKGAMMON_PATH},
             {"BACKGAMMON_HOME=" + home, "ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(game.Started());
  int code = game.Wait(60000);
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -1) << "it ended";
  EXPECT_FALSE(RecordsWritten(home));
}

}  // namespace
