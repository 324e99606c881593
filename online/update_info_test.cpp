// Tests of the update download record: appending within the announced size, the saved state,
// the checks of the announcement and of the file, resuming and discarding.
#include "online/update_info.h"

#include "app/message_parts.h"
#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "transport/net_message.h"

#include <gtest/gtest.h>

#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Gives the digest as lower-case hex, the form in which the tests below put it into an
// announcement.
std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // Two hex digits for each of the 32 digest bytes, plus the terminating zero that sodium_bin2hex
  // writes: 65 characters.
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

// A file that cannot be opened reads as an empty string, so a comparison with expected content
// then fails instead of crashing the test.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own home folder, named after the suite and the test, so that files and
// registry values left by one test cannot change the outcome of another.
class UpdateInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept static because the setenv below overwrites the variable this is read from. Read afresh
    // in the next test, it would hold the previous test's folder, and the folders would nest
    // deeper with each test.
    static const std::string base = getenv("BACKGAMMON_HOME") != nullptr ? getenv("BACKGAMMON_HOME") : "/tmp/bg-online";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string folder = base + "/" + info->test_suite_name() + "." + info->name();
    // Results of an earlier run in the same folder would otherwise look like a saved download.
    std::filesystem::remove_all(folder);
    setenv("BACKGAMMON_HOME", folder.c_str(), 1);
    // Comes after the setenv, so that the reload works with the new home folder.
    bg::registry::ReloadForTests();
  }
  // The faults are set through free functions, not on the fixture, so an armed fault could reach
  // into the next test. Clearing them here also covers a test that stopped early at a failed
  // ASSERT.
  void TearDown() override {
    bg::FailNthFileWrite(0);
    bg::registry::InjectFault(bg::registry::Fault::None, 0);
  }
  // Asks for the size without passing a data buffer, so the value is found whatever its content. A
  // key that cannot be opened counts as no value.
  bool ValueExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
      return false;
    DWORD size = 0;
    const bool found = RegQueryValueExW(key, u"Update", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  }
};

TEST_F(UpdateInfoTest, ChunksNeverGrowTheFilePastTheAnnouncedSize) {
  UpdateInfo update(u"\\Temp", 5000);
  ASSERT_TRUE(update.SetFileName("bg.cab"));
  // Four chunks of 2048 bytes offer 8192 bytes against an announced size of 5000. After two chunks
  // the file holds 4096, the third may add 904, and the fourth has no room left; both must still
  // report success.
  const std::string chunk(2048, 'c');
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(update.AppendChunk(chunk.data(), static_cast<int>(chunk.size())));
  }
  EXPECT_EQ(update.GetFileSize(), 5000);
  const auto path = update.GetHostPath();
  ASSERT_TRUE(path);
  // The compared ending, "Temp/bg.cab", is 11 characters long; the folder's backslash has become a
  // slash in the host path.
  EXPECT_EQ(path->substr(path->size() - 11), "Temp/bg.cab");
  struct stat info{};
  ASSERT_EQ(stat(path->c_str(), &info), 0);
  // The mask removes the file type bits from the mode; what remains must be read and write for the
  // owner and nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(UpdateInfoTest, AppendRefusesWithoutNameOrSizeAndReportsAFailedWrite) {
  UpdateInfo noName(u"\\Temp", 100);
  EXPECT_FALSE(noName.AppendChunk("abc", 3));
  UpdateInfo noSize(u"\\Temp", 0);
  ASSERT_TRUE(noSize.SetFileName("zero.cab"));
  EXPECT_FALSE(noSize.AppendChunk("abc", 3));
  // The size -1 stands for no file, so the refused append must not have created an empty one.
  EXPECT_EQ(noSize.GetFileSize(), -1);

  UpdateInfo update(u"\\Temp", 100);
  ASSERT_TRUE(update.SetFileName("bg.cab"));
  ASSERT_TRUE(update.AppendChunk("abc", 3));
  // Armed after the first append has gone through, so the count of 1 hits the write of "def".
  bg::FailNthFileWrite(1);
  EXPECT_FALSE(update.AppendChunk("def", 3));
  // Shows that the false above came from the injected fault and not from another refusal.
  EXPECT_TRUE(bg::FileWriteFaultFired());
  EXPECT_EQ(ReadHostFile(*update.GetHostPath()), "abc");
}

TEST_F(UpdateInfoTest, StateRoundTripsThroughTheRegistry) {
  UpdateInfo saved(u"\\Temp", 100);
  ASSERT_TRUE(saved.SetFileName("bg.cab"));
  // Setting the name alone must store nothing; the value is expected only once the chunk counts
  // have been set.
  EXPECT_FALSE(ValueExists());
  ASSERT_TRUE(saved.SetChunkCount(9));
  ASSERT_TRUE(saved.SetChunksReceived(4));
  EXPECT_TRUE(ValueExists());
  // Makes the following load depend on what was stored rather than on registry state still held in
  // memory.
  bg::registry::ReloadForTests();
  UpdateInfo loaded(u"\\Temp", 100);
  // Persist with 0 loads the stored block into this record, which has been given no name or counts
  // of its own.
  ASSERT_TRUE(loaded.Persist(0));
  EXPECT_EQ(std::memcmp(loaded.GetStateBlock(), saved.GetStateBlock(), kUpdateStateSize), 0);
  EXPECT_EQ(loaded.GetChunksReceived(), 4);
  EXPECT_EQ(loaded.GetChunkCount(), 9);
  EXPECT_EQ(loaded.GetFileName(), "bg.cab");
}

TEST_F(UpdateInfoTest, PersistReportsAFailedWriteAndAForeignValue) {
  UpdateInfo update(u"\\Temp", 100);
  ASSERT_TRUE(update.SetFileName("bg.cab"));
  ASSERT_TRUE(update.SetChunkCount(3));
  // The three updates below each save the state, so a fault on write 1, 2 or 3 hits a different
  // save in each round.
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    bg::registry::InjectFault(bg::registry::Fault::FailWrite, n);
    bool ok = true;
    // The update stands left of the && so that it still runs after a failure. With the operands
    // swapped, the first failure would skip the remaining saves.
    for (int i = 0; i < 3; ++i) ok = update.SetChunksReceived(i) && ok;
    EXPECT_FALSE(ok);
    bg::registry::InjectFault(bg::registry::Fault::None, 0);
    UpdateInfo reread(u"\\Temp", 100);
    ASSERT_TRUE(reread.Persist(0));  // what is stored is a whole block of one of the saves
    EXPECT_EQ(reread.GetChunkCount(), 3);
    EXPECT_EQ(reread.GetFileName(), "bg.cab");
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // Five bytes are not a whole state block, so the load must fail and leave the chunk count at 0.
  const BYTE shortValue[5] = {1, 2, 3, 4, 5};
  RegSetValueExW(key, u"Update", 0, REG_BINARY, shortValue, sizeof shortValue);
  RegCloseKey(key);
  UpdateInfo foreign(u"\\Temp", 100);
  EXPECT_FALSE(foreign.Persist(0));
  EXPECT_EQ(foreign.GetChunkCount(), 0);
}

TEST_F(UpdateInfoTest, FileNamesThatCouldLeaveTheFolderAreRefused) {
  // The cases fix the length limit between 99 and 100 characters. Two dots are refused even inside
  // a name such as "a..b", which has no separator.
  struct Case {
    std::string name;
    bool safe;
  } cases[] = {
      {"bg.cab", true},
      {"Backgammon 33.cab", true},
      {std::string(99, 'a'), true},
      {std::string(100, 'a'), false},
      {"", false},
      {".hidden", false},
      {"..", false},
      {"a..b", false},
      {"../../etc/passwd", false},
      {"sub/file", false},
      {"sub\\file", false},
      {"c:file", false},
      {"tab\tname", false},
      {"bell\x7f", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsSafeUpdateFileName(c.name), c.safe);
    // The setter must give the same verdict as the free function, so that a refused name cannot
    // enter the record by that way.
    UpdateInfo update(u"\\Temp", 10);
    EXPECT_EQ(update.SetFileName(c.name), c.safe);
  }
}

// Builds a reply of eight parts. Counted from 0, the name is part 2, the digest part 4, the size
// part 5 and the count part 7; the other parts are the same in all cases.
std::unique_ptr<NetMessage> LoginReply(const std::string& name, const std::string& digest, const std::string& size,
                                       const std::string& count) {
  auto reply = std::make_unique<NetMessage>();
  reply->SetType(1);
  for (const std::string& part : {std::string("1"), std::string("id"), name, std::string("33"), digest, size,
                                  std::string("32"), count}) {
    reply->GetDataList().AddText(part.c_str());
  }
  return reply;
}

TEST_F(UpdateInfoTest, AnnouncementChecksNameSizeCountAndDigest) {
  const std::string digest(64, 'a');
  // The count cases fit chunks of 1536 bytes: two hold 3072, so 3073 bytes need a third. A count
  // above the need passes, as 65536 does for 64 MiB. The size 4294967296 is 2 to the power 32 and
  // would become 0 if cut to 32 bits.
  struct Case {
    const char* name;
    std::string file;
    std::string digest;
    std::string size;
    std::string count;
    bool valid;
  } cases[] = {
      {"good", "bg.cab", digest, "5000", "4", true},
      {"upper-case digest", "bg.cab", std::string(64, 'F'), "5000", "4", true},
      {"one byte", "bg.cab", digest, "1", "1", true},
      {"64 MiB", "bg.cab", digest, "67108864", "65536", true},
      {"size 0", "bg.cab", digest, "0", "1", false},
      {"size absent", "bg.cab", digest, "", "1", false},
      {"size over 64 MiB", "bg.cab", digest, "67108865", "65536", false},
      {"size beyond 32 bits", "bg.cab", digest, "4294967296", "4", false},
      {"count 0", "bg.cab", digest, "10", "0", false},
      {"count over 65536", "bg.cab", digest, "10", "65537", false},
      {"count too small for the size", "bg.cab", digest, "3073", "2", false},
      {"bad name", "../x", digest, "10", "1", false},
      {"short digest", "bg.cab", std::string(63, 'a'), "10", "1", false},
      {"digest not hex", "bg.cab", std::string(64, 'g'), "10", "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = LoginReply(c.file, c.digest, c.size, c.count);
    const auto announcement = ReadUpdateAnnouncement(MessageParts(*reply));
    EXPECT_EQ(announcement.has_value(), c.valid);
  }
}

TEST_F(UpdateInfoTest, CompleteOnlyWithAllChunksTheSizeAndTheDigest) {
  // 1536 bytes and a tail of 4 make 1540, which is one full chunk and one short one.
  const std::string file = std::string(1536, 'x') + "tail";
  UpdateAnnouncement announcement{"bg.cab", static_cast<int>(file.size()), 2, Sha256Hex(file)};
  UpdateInfo update(u"\\Temp", announcement.size);
  EXPECT_EQ(update.Resume(announcement), 0);
  ASSERT_TRUE(update.AppendChunk(file.data(), 1536));
  ASSERT_TRUE(update.SetChunksReceived(1));
  // The digest passed is the right one for the finished file, so the refusal here is due to the
  // second chunk still to come.
  EXPECT_FALSE(update.IsComplete(announcement.sha256));
  ASSERT_TRUE(update.AppendChunk(file.data() + 1536, 4));
  ASSERT_TRUE(update.SetChunksReceived(2));
  EXPECT_FALSE(update.IsComplete(std::string(64, '0')));
  EXPECT_TRUE(update.IsComplete(announcement.sha256));
  // Removes the stored state but leaves the downloaded file, whose content is checked below.
  update.ClearState();
  EXPECT_FALSE(ValueExists());
  EXPECT_EQ(ReadHostFile(*update.GetHostPath()), file);
}

TEST_F(UpdateInfoTest, ResumesOnlyTheSameDownload) {
  const UpdateAnnouncement announcement{"bg.cab", 5000, 4, std::string(64, 'a')};
  {
    // This record goes at the end of its block, so the later ones can learn of the download only
    // from the stored state and the file.
    UpdateInfo first(u"\\Temp", 5000);
    ASSERT_EQ(first.Resume(announcement), 0);
    ASSERT_TRUE(first.AppendChunk(std::string(1536, 'x').data(), 1536));
    ASSERT_TRUE(first.SetChunksReceived(1));
  }
  struct Case {
    const char* name;
    UpdateAnnouncement announcement;
    int resumedAt;
  } cases[] = {
      {"same", announcement, 1},
      {"other count", {"bg.cab", 5000, 5, announcement.sha256}, 0},
  };
  // The order of the cases matters: the second one starts over and removes the partial file, after
  // which the first could no longer resume at chunk 1 with 1536 bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateInfo again(u"\\Temp", c.announcement.size);
    EXPECT_EQ(again.Resume(c.announcement), c.resumedAt);
    EXPECT_EQ(again.GetFileSize(), c.resumedAt == 1 ? 1536 : -1);
  }
  // Another name: the old file goes too.
  UpdateInfo renamed(u"\\Temp", 5000);
  const auto oldPath = bg::MapDevicePath(u"\\Temp\\bg.cab");
  EXPECT_EQ(renamed.Resume({"new.cab", 5000, 4, announcement.sha256}), 0);
  EXPECT_FALSE(std::filesystem::exists(*oldPath));
  renamed.Discard();
  EXPECT_FALSE(ValueExists());
}

}  // namespace
