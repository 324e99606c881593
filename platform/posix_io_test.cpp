// Tests of PublishOnce: the first writer's file stays, nothing temporary is left, errors are reported.
#include "platform/posix_io.h"

#include "platform/data_folder.h"
#include "platform/test_data_folder.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(PosixIo, PublishOnceKeepsTheFirstFile) {
  bg::testing::UseOwnDataFolder();
  const std::string folder = bg::DataFolder().value() + "/publish";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = folder + "/id.txt";

  EXPECT_EQ(bg::posix::PublishOnce(path, "first", 5), bg::posix::PublishResult::Published);
  EXPECT_EQ(bg::posix::PublishOnce(path, "second", 6), bg::posix::PublishResult::Exists);
  EXPECT_EQ(Contents(path), "first");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  EXPECT_EQ(bg::posix::PublishOnce(folder + "/missing/id.txt", "x", 1), bg::posix::PublishResult::Failed);
  EXPECT_EQ(errno, ENOENT);
  // Only the published file is left: no temporary one beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}
