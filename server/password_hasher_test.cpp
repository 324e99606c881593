// PasswordHasher: hashes from helper processes match the in-thread form; a dead helper is replaced.
#include "server/password_hasher.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/testing/club_fixture.h"

namespace {

// The processes whose parent is this test.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return children;
  while (dirent* entry = readdir(proc)) {
    // Names that are not numbers give 0 and are skipped.
    pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself contain ')' or spaces, so the last ')'
    // is the one to count from. In "12 (a) b) S 7" the parent 7 starts 4 characters after it.
    size_t close = all.rfind(')');
    if (close == std::string::npos || close + 4 >= all.size()) continue;
    // After ") S " comes the parent's pid.
    if (std::atoi(all.c_str() + close + 4) == getpid()) children.push_back(pid);
  }
  closedir(proc);
  return children;
}

TEST(PasswordHasherTest, HelpersHashAsTheThreadDoesAndADeadHelperIsReplaced) {
  struct Case {
    const char* id;
    std::string program;
    int helpers;
    int running;
  };
  const Case cases[] = {
      {"two helpers", club_test::ClubProcess::Program(), 2, 2},
      {"no helpers: in the thread", club_test::ClubProcess::Program(), 0, 0},
      {"a program that does not start: in the thread", "/nonexistent/clubserver", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PasswordHasher hasher(c.program, c.helpers);
    EXPECT_EQ(hasher.RunningHelpers(), c.running);
    std::string hash;
    ASSERT_TRUE(hasher.Hash("secret", &hash));
    // rfind with position 0 tests the prefix only.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_TRUE(hasher.Verify(hash, "secret"));
    EXPECT_FALSE(hasher.Verify(hash, "Secret"));
    EXPECT_TRUE(PasswordHasher::VerifyHere(hash, "secret"));
    std::string here;
    ASSERT_TRUE(PasswordHasher::HashHere("secret", &here));
    // A hash made in the thread is checked by the helper; the lines above check the other
    // direction.
    EXPECT_TRUE(hasher.Verify(here, "secret"));
  }

  // The hashers of the loop are destroyed by now and their helpers reaped, so the two children
  // found are this hasher's.
  PasswordHasher hasher(club_test::ClubProcess::Program(), 2);
  std::vector<pid_t> helpers = Children();
  ASSERT_EQ(helpers.size(), 2u);
  for (pid_t pid : helpers) kill(pid, SIGKILL);
  std::string hash;
  ASSERT_TRUE(hasher.Hash("after", &hash));
  // The idle list is last in, first out, so this call gets the helper that was just replaced.
  ASSERT_TRUE(hasher.Hash("again", &hash));
  EXPECT_TRUE(hasher.Verify(hash, "again"));
  // The count still includes a helper whose death no call has met yet; it changes only when a
  // replacement fails.
  EXPECT_EQ(hasher.RunningHelpers(), 2);
}

}  // namespace
