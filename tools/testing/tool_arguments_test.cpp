// The tools given a bad or missing argument: each names it and says why on its first line of
// standard error and ends with a non-zero code, writing nothing into the current folder; a
// program that needs a display and has none says so in one line.
#include "tools/testing/process_test_support.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bg_test::CaptureErrors;
using bg_test::Child;

// Runs the tool binaries as real child processes and compares their exit codes and standard error
// with exact texts. The first test drives a table of command lines through a shell standing in an
// empty folder; the second starts the demo directly with its display variables emptied. Both call
// Wait before ReadErrors, so what a tool writes has to fit in the pipe buffers: one blocked on a
// full pipe would run into the time-out and count as -1.
const std::string kWeights = std::string(BG_SOURCE_ROOT) + "/resources/nets/weights.bgnet";

TEST(ToolArguments, EachRefusalNamesTheArgumentAndWhy) {
  struct Case {
    std::vector<std::string> argv;
    // In this table 2 stands for a refused command line and 1 for a later failure: "missing.bgnet"
    // is a well-formed value, and train gives up on loading it, before it makes a folder or a log.
    int exitCode;
    std::string firstLine;
  };
  const Case cases[] = {
      {{BGCLI_PATH, "moves"}, 2, "bgcli: unexpected argument \"moves\": the commands come on standard input"},
      {{STRENGTH_PATH, "--games", "1"}, 2,
       "strength: --games 1: games are played in pairs with the same dice: give an even number of at least 2"},
      {{STRENGTH_PATH, "--games", "ten"}, 2, "strength: --games ten: not a whole number"},
      {{STRENGTH_PATH, "--threads"}, 2, "strength: --threads: needs a value"},
      {{STRENGTH_PATH, "--match", "pubeval"}, 2,
       "strength: --match pubeval: no such match (advanced-benchmark, beginner-benchmark, advanced-beginner)"},
      {{TRAIN_PATH}, 2, "train: give --in CHECKPOINT to continue a run, or --new to start one"},
      {{TRAIN_PATH, "--new"}, 2, "train: --new needs --out FILE, the checkpoint to write"},
      {{TRAIN_PATH, "--in", "x.bgnet", "--games", "1e6"}, 2, "train: --games 1e6: give a whole number of at least 0"},
      {{TRAIN_PATH, "--in", "missing.bgnet"}, 1, "train: missing.bgnet is not a valid weights file"},
      {{ENDGAME_PATH, "bogus"}, 2, "endgame: unknown command \"bogus\""},
      {{ENDGAME_PATH, "duel", "--a"}, 2, "endgame: --a: needs a value"},
      {{REFINE_PATH, "bogus"}, 2, "refine: unknown command \"bogus\""},
      {{REFINE_PATH, "stats", "data"}, 2, "refine: \"data\": expected an option --name followed by its value"},
      {{ENDGAME_PATH, "duel", "--a", kWeights, "--b", kWeights, "--games", "ten"}, 2,
       "endgame: --games ten: not a whole number"},
      {{FRAMEWORK_DEMO_PATH, "--scale"}, 2, "framework_demo: unexpected argument \"--scale\": it takes none"},
  };
  // The process id keeps test processes running at the same time out of each other's folders.
  const fs::path folder = fs::path(::testing::TempDir()) / ("tool-arguments-" + std::to_string(getpid()));
  fs::create_directories(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[0] + " " + (c.argv.size() > 1 ? c.argv[1] : ""));
    // Started from an empty folder, which must stay empty.
    std::string command = "cd '" + folder.string() + "' && exec";
    // Single quotes stop the shell from splitting or expanding an argument, so a table entry must
    // not contain one. The `exec` in front lets the tool take over the shell's process, so Wait
    // and the kill in ~Child reach the tool itself.
    for (const std::string& a : c.argv) command += " '" + a + "'";
    Child tool({"/bin/sh", "-c", command}, {"BACKGAMMON_BACKEND=headless"}, CaptureErrors::Yes);
    ASSERT_TRUE(tool.Started());
    EXPECT_EQ(tool.Wait(20000), c.exitCode);
    const std::string errors = tool.ReadErrors(5000);
    // Only the first line counts, since train prints its usage after it. Without a newline find
    // gives npos and the whole text is compared.
    EXPECT_EQ(errors.substr(0, errors.find('\n')), c.firstLine);
    EXPECT_TRUE(fs::is_empty(folder)) << "something was written into the current folder";
  }
  fs::remove_all(folder);
}

TEST(ToolArguments, NoDisplayIsOneLineAndAnError) {
  Child demo({FRAMEWORK_DEMO_PATH}, {"DISPLAY=", "WAYLAND_DISPLAY=", "BACKGAMMON_BACKEND=desktop"}, CaptureErrors::Yes);
  ASSERT_TRUE(demo.Started());
  EXPECT_EQ(demo.Wait(20000), 1);
  EXPECT_EQ(demo.ReadErrors(5000),
            "framework_demo: cannot open a window: no display (set DISPLAY or WAYLAND_DISPLAY to a running desktop; "
            "BACKGAMMON_BACKEND=headless runs without a window)\n");
  EXPECT_EQ(demo.ReadLine(100), "") << "it started anyway";
}

}  // namespace
