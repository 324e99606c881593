// Starts the demo program as a real process: a real window under Xvfb (appears, takes a click,
// closes on the close button's request) and the single-instance rule between two starts.
#include "platform/test_outside_programs.h"
#include "tools/testing/process_test_support.h"

namespace {

using bg_test::Child;
using bg_test::StartXvfb;
using bg_test::FreshHome;
using bg_test::RunCommand;
using bg_test::SavePng;

// Checks the demo from outside, through its printed lines, its exit status and, in the first test,
// the pixels of its window. That test starts a private X server, finds the window by title,
// clicks, reads the image back and asks for the close. The second test needs no display: two
// headless processes share one home folder, and the order of their lines shows which one gave way.
TEST(FrameworkDemoTest, RealWindowAppearsTakesAClickAndClosesOnRequest) {
  BG_NEED_OUTSIDE(access("/usr/bin/Xvfb", X_OK) == 0, "Xvfb");
  BG_NEED_OUTSIDE(access("/usr/bin/xdotool", X_OK) == 0, "xdotool");
  std::unique_ptr<Child> xvfb;
  const std::string number = StartXvfb("800x800x24", &xvfb);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  std::string display = ":" + number;

  Child demo({FRAMEWORK_DEMO_PATH}, {"DISPLAY=" + display, "BACKGAMMON_BACKEND=desktop", "BACKGAMMON_WINDOW_SCALE=2",
                                     "BACKGAMMON_HOME=" + FreshHome("demo-x"), "ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(demo.Started());
  ASSERT_TRUE(demo.WaitFor("ready", 20000));

  std::string env = "DISPLAY=" + display + " ";
  std::string id = RunCommand(env + "xdotool search --sync --name 'Framework demo' 2>/dev/null | head -1");
  ASSERT_FALSE(id.empty()) << "the window did not appear";
  std::string geometry = RunCommand(env + "xdotool getwindowgeometry " + id);
  // Scale 2 doubles the 240 by 320 screen.
  EXPECT_NE(geometry.find("480x640"), std::string::npos) << geometry;

  // Window pixel (100, 200) is screen pixel (50, 100) at scale 2, hence the line expected next.
  RunCommand(env + "xdotool mousemove --window " + id + " 100 200 click 1");
  EXPECT_EQ(demo.ReadLine(10000), "tap 50 100");
  // The demo prints the tap before it draws the mark, so the picture needs a moment to reach the
  // window.
  usleep(200000);

  Display* x = XOpenDisplay(display.c_str());
  ASSERT_NE(x, nullptr);
  Window window = static_cast<Window>(std::stoul(id));
  XImage* image = XGetImage(x, window, 0, 0, 480, 640, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  // The background, the board and the tap marker at (100, 200) in window pixels.
  unsigned long background = XGetPixel(image, 10, 10);
  unsigned long marker = XGetPixel(image, 100, 200);
  // The screen is filled with green 90; a six-bit green channel keeps 90 / 4 = 22, which reads
  // back as 22 * 4 = 88.
  EXPECT_EQ((background >> 8) & 0xFF, 88u) << "green background";
  EXPECT_GT((marker >> 16) & 0xFF, 200u) << "red marker";
  std::string shot = std::string(BG_BINARY_DIR) + "/framework_demo_window.png";
  EXPECT_TRUE(SavePng(image, shot));
  XDestroyImage(image);

  // The close button: the window manager's WM_DELETE_WINDOW request.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", True);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &e);
  // XSendEvent only queues the request; without the flush it could stay in this process while the
  // test waits for "exit".
  XFlush(x);
  EXPECT_TRUE(demo.WaitFor("exit", 10000));
  EXPECT_EQ(demo.Wait(10000), 0);
  XCloseDisplay(x);
}

TEST(FrameworkDemoTest, SecondStartBringsTheFirstToTheFrontAndEnds) {
  std::string home = FreshHome("demo-single");
  std::vector<std::string> env = {"BACKGAMMON_BACKEND=headless", "BACKGAMMON_HOME=" + home, "ASAN_OPTIONS=detect_leaks=0"};
  std::vector<std::string> firstEnv = env;
  firstEnv.push_back("DEMO_SUSPEND_AT_START=1");
  firstEnv.push_back("DEMO_QUIT_ON_RESUME=1");
  Child first({FRAMEWORK_DEMO_PATH}, firstEnv);
  ASSERT_TRUE(first.Started());
  // Waiting here makes sure the first process is up before the second starts; otherwise either
  // could be the first.
  ASSERT_TRUE(first.WaitFor("suspended", 20000));
  Child second({FRAMEWORK_DEMO_PATH}, env);
  // Being the first line read, it also shows that the second process never printed "ready".
  EXPECT_EQ(second.ReadLine(20000), "second instance");
  EXPECT_EQ(second.Wait(10000), 0);
  EXPECT_TRUE(first.WaitFor("resumed", 10000)) << "the first start came to the front";
  EXPECT_TRUE(first.WaitFor("exit", 10000));
  EXPECT_EQ(first.Wait(10000), 0);
}

}  // namespace
