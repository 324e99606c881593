// The options records and the avatar store under process death: a child saving them over and
// over is killed with SIGKILL at random moments, many times; after each kill they load, each
// value old or new, never damaged, and what the child never changed is all there.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/k7_avatar_collector.h"
#include "app/k7_options.h"
#include "app/k7_test_support.h"
#include "framework/lu_surface.h"
#include "platform/data_folder.h"
#include "platform/registry.h"

namespace {

// Runs `child` in a child process `kills` times, killing it after a random time, and calls
// `check` after each kill; returns how many checks saw progress.
int KillRepeatedly(int kills, const std::function<void()>& child, const std::function<bool()>& check) {
  std::mt19937 random(20261226);
  std::uniform_int_distribution<int> delayUs(0, 40000);
  int progressed = 0;
  for (int kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    pid_t pid = fork();
    if (pid == 0) {
      bg::registry::ReloadForTests();
      child();
      _exit(0);
    }
    EXPECT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    bg::registry::ReloadForTests();  // as the next start of the program
    progressed += check() ? 1 : 0;
    if (::testing::Test::HasFatalFailure()) {
      break;
    }
  }
  return progressed;
}

TEST(PersistenceKill, OptionsRecordsAreOldOrNew) {
  k7test::FreshDataFolder();
  {
    K7Options first;
    first.LoadSave(0);
    first.SetMusicOn(1);  // never changed by the child
    first.SetUserName(u"user0");
    ASSERT_EQ(first.LoadSave(1), 1);
  }
  int last = 0;
  auto child = [] {
    K7Options options;
    options.LoadSave(0);
    int n = std::atoi(bg::ToUtf8(options.GetUserName()).substr(4).c_str());
    for (;;) {
      ++n;
      std::string name = "user" + std::to_string(n);
      std::u16string wide(name.begin(), name.end());
      options.SetUserName(wide.c_str());
      options.SetSoundOn(n % 2);
      options.LoadSave(1);
    }
  };
  auto check = [&last] {
    K7Options options;
    EXPECT_EQ(options.LoadSave(0), 1);
    std::string name = bg::ToUtf8(options.GetUserName());
    EXPECT_EQ(name.rfind("user", 0), 0u) << name;
    int n = std::atoi(name.substr(4).c_str());
    EXPECT_GE(n, last) << name;  // nothing saved before is lost
    EXPECT_EQ(options.GetMusicOn(), 1);
    EXPECT_TRUE(options.GetSoundOn() == 0 || options.GetSoundOn() == 1);
    bool progressed = n > last;
    last = n;
    return progressed;
  };
  EXPECT_GT(KillRepeatedly(40, child, check), 5);
}

TEST(PersistenceKill, AvatarStoreIsOldOrNew) {
  std::string home = k7test::FreshDataFolder();
  std::filesystem::create_directories(home + "/My Documents");
  const std::string path = home + "/My Documents/BackgammonAvatar.storage";
  constexpr size_t kRecord = K7AvatarCollector::kRecordSize;
  std::vector<BYTE> kept(kRecord);
  for (size_t i = 0; i < kRecord; ++i) kept[i] = static_cast<BYTE>(i * 13);
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(kept.data()), static_cast<std::streamsize>(kept.size()));
  }
  // The child adds an avatar of one byte value after another and keeps at most five after the
  // first user avatar, which it never removes.
  auto child = [] {
    K7AvatarCollector store(nullptr);
    for (int n = 1;; ++n) {
      auto* large = new LuSurface;
      BYTE* pixels = large->Create(K7AvatarCollector::kLargeWidth, K7AvatarCollector::kLargeHeight, 3, 1, false);
      std::memset(pixels, n & 0xFF, K7AvatarCollector::kRecordSize);
      store.AddLarge(large);
      store.AddMedium(K7AvatarCollector::MakeUserMedium(large));
      store.AddSmall(K7AvatarCollector::MakeUserSmall(large));
      if (store.GetCount() > K7AvatarCollector::kBuiltInCount + 6) {
        store.RemoveAvatar(K7AvatarCollector::kBuiltInCount + 1);
      }
      store.SaveUserAvatars();
    }
  };
  size_t lastSize = kRecord;
  auto check = [&] {
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file.size() % kRecord, 0u);
    EXPECT_GE(file.size(), kRecord);
    if (file.size() < kRecord) return false;
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), file.begin()));  // the first avatar stays
    for (size_t r = 1; r < file.size() / kRecord; ++r) {
      const BYTE* record = file.data() + r * kRecord;
      EXPECT_EQ(std::count(record, record + kRecord, record[0]), static_cast<long>(kRecord)) << "record " << r;
    }
    K7AvatarCollector store(nullptr);
    store.SetSaveOnDestroy(false);
    EXPECT_EQ(store.GetCount(), static_cast<int>(K7AvatarCollector::kBuiltInCount + file.size() / kRecord));
    bool progressed = file.size() != lastSize || file.size() == 6 * kRecord;
    lastSize = file.size();
    return progressed;
  };
  EXPECT_GT(KillRepeatedly(40, child, check), 5);
  for (const auto& entry : std::filesystem::directory_iterator(home + "/My Documents")) {
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
  }
}

}  // namespace
