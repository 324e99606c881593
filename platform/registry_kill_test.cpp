// The registry store under process death: a child writing values is killed with SIGKILL at
// random moments, many times over; after each kill the store opens, each value is old or new,
// never damaged, and the values the child did not touch are all there.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/data_folder.h"
#include "platform/registry.h"
#include "platform/test_data_folder.h"

namespace {

constexpr const char16_t* kKey = u"Software\\Veltra\\Backgammon\\KillTest";

HKEY OpenKey() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  return key;
}

// A record of n: n in its first and last four bytes, filled with n's low byte, 1000 + n bytes long.
std::vector<BYTE> Record(DWORD n) {
  std::vector<BYTE> bytes(1000 + n % 4000, static_cast<BYTE>(n));
  std::memcpy(bytes.data(), &n, 4);
  std::memcpy(bytes.data() + bytes.size() - 4, &n, 4);
  return bytes;
}

DWORD ReadDword(HKEY key, LPCWSTR name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  return value;
}

// The child: from the stored counter on, writes the record of n, then the counter n, forever.
[[noreturn]] void WriteForever() {
  bg::registry::ReloadForTests();
  HKEY key = OpenKey();
  DWORD n = ReadDword(key, u"Counter");
  for (;;) {
    ++n;
    std::vector<BYTE> record = Record(n);
    RegSetValueExW(key, u"Record", 0, REG_BINARY, record.data(), static_cast<DWORD>(record.size()));
    RegSetValueExW(key, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
  }
}

TEST(RegistryKill, EveryKillLeavesTheOldOrTheNewValues) {
  bg::testing::UseOwnDataFolder();
  std::filesystem::remove_all(*bg::DataFile(""));
  std::filesystem::create_directories(*bg::DataFile(""));
  bg::registry::ReloadForTests();
  HKEY key = OpenKey();
  const char16_t keep[] = u"kept through every kill";
  ASSERT_EQ(RegSetValueExW(key, u"Keep", 0, REG_SZ, reinterpret_cast<const BYTE*>(keep), sizeof keep), ERROR_SUCCESS);
  DWORD zero = 0;
  std::vector<BYTE> first = Record(0);
  RegSetValueExW(key, u"Record", 0, REG_BINARY, first.data(), static_cast<DWORD>(first.size()));
  RegSetValueExW(key, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
  RegCloseKey(key);

  std::mt19937 random(20261226);
  std::uniform_int_distribution<int> delayUs(0, 30000);
  DWORD lastCounter = 0;
  int progressed = 0;
  for (int kill = 0; kill < 60; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      WriteForever();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    bg::registry::ReloadForTests();  // as the next start of the program
    key = OpenKey();
    char16_t text[64] = {};
    DWORD size = sizeof text;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"Keep", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), keep);
    DWORD counter = ReadDword(key, u"Counter");
    std::vector<BYTE> record(8192);
    size = static_cast<DWORD>(record.size());
    ASSERT_EQ(RegQueryValueExW(key, u"Record", nullptr, &type, record.data(), &size), ERROR_SUCCESS);
    record.resize(size);
    DWORD n = 0;
    std::memcpy(&n, record.data(), 4);
    EXPECT_EQ(record, Record(n));  // whole, never a mix of two writes
    EXPECT_TRUE(counter == n || counter + 1 == n) << "counter " << counter << ", record " << n;
    EXPECT_GE(counter, lastCounter);  // nothing written before is lost
    progressed += counter > lastCounter ? 1 : 0;
    lastCounter = counter;
    RegCloseKey(key);
  }
  EXPECT_GT(progressed, 5);  // the kills did land in the middle of the writing
  // No store was ever found damaged and set aside.
  for (const auto& entry : std::filesystem::directory_iterator(*bg::DataFile("registry"))) {
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
  }
}

}  // namespace
