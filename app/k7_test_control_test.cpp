// The test control channel opens only in a private folder of the user and refuses what it
// must not do.
#include "app/k7_test_control.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

namespace {

// mkdtemp writes the unique name over the X characters in place. The chmod then sets exactly the
// wanted mode, whatever the umask; the result is empty if no folder could be made.
std::string MakeFolder(mode_t mode) {
  std::string pattern = std::string(::testing::TempDir()) + "/control-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  chmod(pattern.c_str(), mode);
  return pattern;
}

// One request over the socket, answered by Poll on this thread.
std::string Ask(const std::string& folder, const std::string& line) {
  // The client's calls block until an answer comes, and only Poll on this thread can give it, so
  // the client runs on another thread while the loop below polls. A failed connection yields an
  // empty text.
  auto answer = std::async(std::launch::async, [&] {
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/control", folder.c_str());
    std::string text;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const std::string out = line + "\n";
      send(s, out.data(), out.size(), MSG_NOSIGNAL);
      char c;
      while (read(s, &c, 1) == 1 && c != '\n') text += c;
    }
    close(s);
    return text;
  });
  while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) K7TestControl::Poll();
  return answer.get();
}

TEST(K7TestControlTest, OpensOnlyInAPrivateFolder) {
  unsetenv("BACKGAMMON_TEST_CONTROL");
  EXPECT_FALSE(K7TestControl::StartFromEnvironment());
  const std::string open = MakeFolder(0755);
  const std::string target = MakeFolder(0700);
  const std::string link = target + "-link";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // Three unfit folders: one open to group and others, a link to a private one, and one that does
  // not exist.
  for (const std::string& folder : {open, link, target + "/missing"}) {
    setenv("BACKGAMMON_TEST_CONTROL", folder.c_str(), 1);
    EXPECT_FALSE(K7TestControl::StartFromEnvironment()) << folder;
    EXPECT_FALSE(K7TestControl::IsActive());
  }
  setenv("BACKGAMMON_TEST_CONTROL", target.c_str(), 1);
  ASSERT_TRUE(K7TestControl::StartFromEnvironment());
  EXPECT_EQ(Ask(target, "idle"), "ok");
  EXPECT_EQ(Ask(target, "png ../outside"), "err bad name");
  EXPECT_EQ(Ask(target, "format c:"), "err unknown request");
  EXPECT_EQ(Ask(target, "rect 5"), "err no component");  // no screen in this test
  K7TestControl::Stop();
  // Stop has to remove the socket file as well as close the channel.
  EXPECT_FALSE(std::filesystem::exists(target + "/control"));
  // The refused name would have put the picture beside the folder, so look there.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(target).parent_path() / "outside.png"));
  unsetenv("BACKGAMMON_TEST_CONTROL");
  std::error_code ignored;
  // Removes the link itself, not the folder it points to.
  std::filesystem::remove(link, ignored);
  std::filesystem::remove_all(open, ignored);
  std::filesystem::remove_all(target, ignored);
}

}  // namespace
