// Starts the built launcher as a child process from copies in temporary folders: beside the
// stub program, beside missing and broken programs, in folders at the path length limit, and
// under Xvfb with its message box.
#include "platform/test_outside_programs.h"
#include "tools/testing/process_test_support.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using bg_test::CaptureErrors;
using bg_test::Child;
using bg_test::StartXvfb;

namespace {

constexpr int kMaxPath = 260;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string DeviceForm(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// The marker the stub writes, or "" when it has not (yet) run.
std::string WaitForMarker(const std::string& path, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    std::string text = ReadFile(path);
    if (!text.empty()) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return {};
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line.substr(prefix.size()));
  return out;
}

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_base = fs::path(::testing::TempDir()) / ("runner-" + std::string(info->name()) + "-" + std::to_string(getpid()));
    fs::remove_all(m_base);
    fs::create_directories(m_base);
    m_marker = (m_base / "marker").string();
  }
  void TearDown() override { fs::remove_all(m_base); }

  // A folder whose path is exactly `length` characters long, under the test's folder.
  std::string FolderOfLength(size_t length) {
    std::string path = (m_base / "deep").string();
    while (path.size() < length) {
      const size_t part = std::min<size_t>(100, length - path.size() - 1);
      if (part == 0) {
        path += "x";  // no room for a separator and a name: lengthen the last one
        break;
      }
      path += "/" + std::string(part, 'd');
    }
    fs::create_directories(path);
    return path;
  }

  // Copies the launcher (or the nameless one) into `folder`; returns its path.
  std::string PlaceLauncher(const std::string& folder, const char* launcher = RUNNER_PATH) {
    const std::string path = folder + "/Runner";
    fs::copy_file(launcher, path, fs::copy_options::overwrite_existing);
    return path;
  }

  void PlaceStub(const std::string& folder, const std::string& name = RUNNER_PROGRAM) {
    fs::copy_file(RUNNER_STUB_PATH, folder + "/" + name, fs::copy_options::overwrite_existing);
  }

  std::vector<std::string> Env(int stubSleepMs = 0) const {
    return {"BACKGAMMON_BACKEND=headless", "RUNNER_STUB_MARKER=" + m_marker,
            "RUNNER_STUB_SLEEP_MS=" + std::to_string(stubSleepMs)};
  }

  fs::path m_base;
  std::string m_marker;
};

TEST_F(Launcher, StartsTheProgramBesideItWithNoArgumentsAndDoesNotWait) {
  const std::string folder = (m_base / "installed here").string();
  fs::create_directories(folder);
  const std::string runner = PlaceLauncher(folder);
  PlaceStub(folder);
  // A descriptor the launcher inherits without close-on-exec must not reach the program.
  const int stray = open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 3);
  Child launcher({runner, "--ignored", "argument"}, Env(1500), CaptureErrors::Yes);
  close(stray);
  ASSERT_TRUE(launcher.Started());
  ASSERT_EQ(launcher.Wait(10000), 0);
  EXPECT_EQ(ReadFile(m_marker).find("end"), std::string::npos) << "the launcher waited for the program";

  const std::string marker = WaitForMarker(m_marker, 10000);
  ASSERT_FALSE(marker.empty()) << "the program did not start";
  EXPECT_EQ(Lines(marker, "arg "), std::vector<std::string>{folder + "/" + RUNNER_PROGRAM});
  EXPECT_EQ(Lines(marker, "cwd "), std::vector<std::string>{fs::current_path().string()});
  const std::vector<std::string> fds = Lines(marker, "fds ");
  ASSERT_EQ(fds.size(), 1u);
  std::istringstream fdList(fds[0]);
  std::set<int> open;
  for (int fd; fdList >> fd;) open.insert(fd);
  EXPECT_EQ(open, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(launcher.ReadErrors(100), "");
}

TEST_F(Launcher, ReportsEveryFailedStartInOneLineAndEndsWithZero) {
  struct Case {
    const char* id;
    const char* launcher;
    void (*prepare)(const std::string& target);
    bool bareFolder;  // the path tried is the folder: the launcher has no name to add
  };
  const Case cases[] = {
      {"missing", RUNNER_PATH, [](const std::string&) {}, false},
      {"not executable", RUNNER_PATH,
       [](const std::string& target) {
         fs::copy_file(RUNNER_STUB_PATH, target);
         fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
       },
       false},
      {"random bytes", RUNNER_PATH,
       [](const std::string& target) {
         std::mt19937 random(24);
         std::string bytes(4096, '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         bytes[0] = 0;
         std::ofstream(target, std::ios::binary) << bytes;
         fs::permissions(target, fs::perms::owner_all);
       },
       false},
      {"no string 1", RUNNER_NAMELESS_PATH, [](const std::string& target) { fs::copy_file(RUNNER_STUB_PATH, target); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string folder = (m_base / c.id).string();
    fs::create_directories(folder);
    const std::string runner = PlaceLauncher(folder, c.launcher);
    const std::string target = folder + "/" + RUNNER_PROGRAM;
    c.prepare(target);
    Child launcher({runner}, Env(), CaptureErrors::Yes);
    ASSERT_TRUE(launcher.Started());
    EXPECT_EQ(launcher.Wait(10000), 0);
    const std::string tried = DeviceForm(c.bareFolder ? folder + "/" : target);
    EXPECT_EQ(launcher.ReadErrors(5000), "File not found: " + tried + "\n");
    EXPECT_EQ(ReadFile(m_marker), "") << "something ran";
  }
}

TEST_F(Launcher, PathsAtTheLengthLimit) {
  const std::string name = RUNNER_PROGRAM;
  struct Case {
    const char* id;
    size_t folderLength;
    bool starts;
  };
  // The folder, its backslash and the name fill 259 characters; one more does not fit; a
  // folder too long for the launcher's own path.
  const Case cases[] = {
      {"fits exactly", kMaxPath - 2 - name.size(), true},
      {"one character more", kMaxPath - 1 - name.size(), false},
      {"launcher path cut", kMaxPath + 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string folder = FolderOfLength(c.folderLength);
    ASSERT_EQ(folder.size(), c.folderLength);
    const std::string runner = PlaceLauncher(folder);
    PlaceStub(folder);
    // A cut name could name another file: one with the cut name must not start either.
    PlaceStub(folder, name.substr(0, name.size() - 1));
    std::remove(m_marker.c_str());
    Child launcher({runner}, Env(), CaptureErrors::Yes);
    ASSERT_TRUE(launcher.Started());
    EXPECT_EQ(launcher.Wait(10000), 0);
    if (c.starts) {
      EXPECT_NE(WaitForMarker(m_marker, 10000), "");
      EXPECT_EQ(launcher.ReadErrors(100), "");
      continue;
    }
    // The box shows the path as far as it fits: the target's, or the launcher's own when that
    // was already cut.
    const std::string whole = DeviceForm(c.folderLength + 7 < kMaxPath ? folder + "/" + name : runner);
    EXPECT_EQ(launcher.ReadErrors(5000), "File not found: " + whole.substr(0, kMaxPath - 1) + "\n");
    EXPECT_EQ(ReadFile(m_marker), "") << "something ran";
  }
}

TEST_F(Launcher, AFolderNameWithABackslashStartsNothing) {
  // "a\b" would read as the folders a and b in the platform's form of the path.
  const std::string folder = (m_base / "a\\b").string();
  fs::create_directories(folder);
  fs::create_directories(m_base / "a" / "b");
  const std::string runner = PlaceLauncher(folder);
  PlaceStub(folder);
  PlaceStub((m_base / "a" / "b").string());
  Child launcher({runner}, Env(), CaptureErrors::Yes);
  ASSERT_TRUE(launcher.Started());
  EXPECT_EQ(launcher.Wait(10000), 0);
  EXPECT_EQ(launcher.ReadErrors(5000), "File not found: \n");
  EXPECT_EQ(ReadFile(m_marker), "") << "something ran";
}

TEST_F(Launcher, MessageBoxUnderXvfbClosesOnEnter) {
  BG_NEED_OUTSIDE(access("/usr/bin/Xvfb", X_OK) == 0, "Xvfb");
  BG_NEED_OUTSIDE(access("/usr/bin/xdotool", X_OK) == 0, "xdotool");
  std::unique_ptr<Child> xvfb;
  const std::string number = StartXvfb("800x600x24", &xvfb);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string display = "DISPLAY=:" + number;

  const std::string runner = PlaceLauncher(m_base.string());
  // SDL's X11 code keeps allocations to the end of the program, which the leak check would count.
  Child launcher({runner}, {display, "BACKGAMMON_BACKEND=desktop", "ASAN_OPTIONS=detect_leaks=0"}, CaptureErrors::Yes);
  ASSERT_TRUE(launcher.Started());
  // SDL's dialog gives its title a property type that xdotool's name search cannot read, so the
  // top-level windows are listed and their titles read one by one (for at most 20 s).
  const std::string find =
      "for i in $(seq 200); do for w in $(xdotool search --maxdepth 1 --class ''); do "
      "[ \"$(xdotool getwindowname $w)\" = 'File not found' ] && echo $w && exit 0; done; sleep 0.1; done; exit 1";
  Child search({"/bin/sh", "-c", find}, {display});
  const std::string window = search.ReadLine(25000);
  ASSERT_FALSE(window.empty()) << "no window titled \"File not found\"; the launcher wrote: " << launcher.ReadErrors(100);
  EXPECT_EQ(launcher.Wait(200), -1) << "the launcher ended with its box open";
  // Xvfb runs no window manager: the box gets the keyboard only once it is focused. A box that
  // is mapped and titled may not yet read its keys, so Return is pressed again until it closes.
  int launcherExit = -1;
  for (int attempt = 0; attempt < 20 && launcherExit == -1; ++attempt) {
    Child key({"/usr/bin/timeout", "20", "/usr/bin/xdotool", "windowfocus", "--sync", window, "key", "Return"}, {display});
    key.Wait(25000);
    launcherExit = launcher.Wait(1000);
  }
  EXPECT_EQ(launcherExit, 0);
}

#ifdef BACKGAMMON_PATH
TEST_F(Launcher, StartsTheGameWhoseWindowAppears) {
  BG_NEED_OUTSIDE(access("/usr/bin/Xvfb", X_OK) == 0, "Xvfb");
  BG_NEED_OUTSIDE(access("/usr/bin/xdotool", X_OK) == 0, "xdotool");
  // The game outlives the launcher; as the launcher's heir the test can wait for it.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  std::unique_ptr<Child> xvfb;
  const std::string number = StartXvfb("800x800x24", &xvfb);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string display = "DISPLAY=:" + number;

  const std::string folder = (m_base / "game").string();
  fs::create_directories(folder);
  fs::create_directories(m_base / "home");
  const std::string runner = PlaceLauncher(folder);
  fs::copy_file(BACKGAMMON_PATH, folder + "/" + RUNNER_PROGRAM);
  Child launcher({runner}, {display, "BACKGAMMON_BACKEND=desktop", "BACKGAMMON_WINDOW_SCALE=1",
                            "BACKGAMMON_HOME=" + (m_base / "home").string(), "SDL_AUDIODRIVER=dummy",
                            "ASAN_OPTIONS=detect_leaks=0"},
                 CaptureErrors::Yes);
  ASSERT_TRUE(launcher.Started());
  EXPECT_EQ(launcher.Wait(10000), 0);

  std::string window;
  for (int waited = 0; window.empty() && waited < 20000; waited += 100) {
    window = bg_test::RunCommand(display + " xdotool search --name '^Backgammon$' 2>/dev/null | head -1");
    if (window.empty()) usleep(100000);
  }
  ASSERT_FALSE(window.empty()) << "the game's window did not appear; stderr: " << launcher.ReadErrors(100);
  const std::string pidText = bg_test::RunCommand(display + " xdotool getwindowpid " + window);
  ASSERT_FALSE(pidText.empty());
  const pid_t game = static_cast<pid_t>(std::stol(pidText));
  // How the game ends is the game's own test; here it only has to go.
  ASSERT_EQ(kill(game, SIGTERM), 0);
  int waited = 0;
  for (; waited < 10000 && waitpid(game, nullptr, WNOHANG) != game; waited += 10) usleep(10000);
  if (waited >= 10000) {
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
  }
}
#endif

}  // namespace
