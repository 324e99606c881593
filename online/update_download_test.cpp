// Tests of the chunked update download: order, repeats, gaps and every check of a chunk.
#include "online/update_download.h"

#include "framework/lum_test_app.h"
#include "app/message_parts.h"
#include "online/testing/fake_net_client.h"
#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <cstdlib>
#include <filesystem>

using namespace online_test;

namespace {

// Feeds hand-built update replies to UpdateDownload and checks the outcome, the file on disk, the
// saved state and the chunk numbers asked for. The fixture gives each test its own data folder and
// a 4000-byte file whose digest goes into the announcement. Deliver wraps a piece of that file in
// a message and passes it to OnChunk with a client that logs to m_log, from which Requests reads
// the numbers back. Start has to come before the first Deliver, as it sets up the name and the
// state.
std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

class UpdateDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so the variable is read once, before setenv below overwrites it. Otherwise a second
    // test in the same process would nest its folder inside the first one's.
    static const std::string base = getenv("BACKGAMMON_HOME") != nullptr ? getenv("BACKGAMMON_HOME") : "/tmp/bg-online";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string folder = base + "/" + info->test_suite_name() + "." + info->name();
    // Files and state left by an earlier run would otherwise let Start resume instead of asking
    // for chunk 1.
    std::filesystem::remove_all(folder);
    setenv("BACKGAMMON_HOME", folder.c_str(), 1);
    bg::registry::ReloadForTests();
    // A file of 3 chunks: 1536, 1536 and 928 bytes, with a NUL at the end of the second.
    for (int i = 0; i < 4000; ++i) m_file.push_back(static_cast<char>(i * 7));
    // Offset 3071 is 2 x 1536 - 1, the last byte of chunk 2. Code that took the bytes for a C
    // string would lose it and fail the size and digest checks.
    m_file[3071] = '\0';
    m_announcement = {"bg.cab", 4000, 3, Sha256Hex(m_file)};
  }
  // A write failure armed by one test must not reach the next.
  void TearDown() override { bg::FailNthFileWrite(0); }

  // The parts follow the order OnChunk reads: flag, name, number, bytes. The bytes are added with
  // an explicit length so that a NUL among them survives. Any flag other than 0 counts as
  // delivered.
  std::unique_ptr<NetMessage> Chunk(const std::string& name, const std::string& index, const std::string& bytes,
                                    const char* flag = "2") {
    auto message = std::make_unique<NetMessage>();
    message->SetType(NETMSG_UPDATE);
    message->GetDataList().AddText(flag);
    message->GetDataList().AddText(name.c_str());
    message->GetDataList().AddText(index.c_str());
    message->GetDataList().Add(bytes.data(), static_cast<int>(bytes.size()));
    return message;
  }
  // Chunk numbers start at 1, so chunk 3 begins at 3072, and substr cuts it to the 928 bytes that
  // remain.
  std::string Piece(int chunk) const {
    return m_file.substr(static_cast<size_t>(chunk - 1) * 1536, 1536);
  }
  ChunkOutcome Deliver(UpdateDownload& download, const std::string& index, const std::string& bytes,
                       const std::string& name = "bg.cab") {
    auto message = Chunk(name, index, bytes);
    return download.OnChunk(MessageParts(*message), &m_client);
  }
  // The chunk numbers asked for so far.
  std::vector<std::string> Requests() {
    std::vector<std::string> numbers;
    for (const auto& sent : m_log.sent) {
      char* data = nullptr;
      int length = 0;
      sent->GetConstDataList().GetAt(2, &data, &length);
      numbers.emplace_back(data != nullptr ? data : "");
    }
    return numbers;
  }

  LumTestApp m_app;
  // Declared before m_client, which is built with its address, so the log exists first and is
  // destroyed after the client.
  FakeNetLog m_log;
  TestK7Client m_client{nullptr, new FakeNetClient(&m_log)};
  std::string m_file;
  UpdateAnnouncement m_announcement;
};

TEST_F(UpdateDownloadTest, ChunksInOrderWithARepeatAndAGapComplete) {
  UpdateDownload download(m_announcement);
  EXPECT_EQ(download.Start(&m_client), 1);
  EXPECT_EQ(Deliver(download, "1", Piece(1)), ChunkOutcome::Progress);
  // One chunk of three: 100 / 3 rounded down.
  EXPECT_EQ(download.GetPercent(), 33);
  EXPECT_EQ(Deliver(download, "1", Piece(1)), ChunkOutcome::Ignored);
  EXPECT_EQ(Deliver(download, "3", Piece(3)), ChunkOutcome::Rerequested);
  EXPECT_EQ(Deliver(download, "2", Piece(2)), ChunkOutcome::Progress);
  EXPECT_EQ(Deliver(download, "3", Piece(3)), ChunkOutcome::Complete);
  EXPECT_EQ(download.GetPercent(), 100);
  // Start asks for 1 and chunk 1 for 2. The repeat asks for nothing, the early chunk 3 asks for 2
  // again, chunk 2 asks for 3, and the last chunk asks for nothing more.
  EXPECT_EQ(Requests(), (std::vector<std::string>{"1", "2", "2", "3"}));
  EXPECT_EQ(download.GetInfo()->GetFileSize(), 4000);
  UpdateInfo saved(UpdateDownload::kFolder, 4000);
  // Loading succeeds when the value is missing and leaves the new object's zeroed block alone, so
  // a count of 0 shows that the value was deleted.
  EXPECT_TRUE(saved.Persist(0));
  EXPECT_EQ(saved.GetChunkCount(), 0);  // the state is gone once complete
}

TEST_F(UpdateDownloadTest, ResumesAfterTheLastStoredChunk) {
  {
    UpdateDownload first(m_announcement);
    first.Start(&m_client);
    ASSERT_EQ(Deliver(first, "1", Piece(1)), ChunkOutcome::Progress);
  }
  bg::registry::ReloadForTests();
  // This object starts with an empty block of its own, so the answer 2 below can come only from
  // the saved state and the 1536-byte file.
  UpdateDownload again(m_announcement);
  EXPECT_EQ(again.Start(&m_client), 2);
  EXPECT_EQ(Deliver(again, "2", Piece(2)), ChunkOutcome::Progress);
  EXPECT_EQ(Deliver(again, "3", Piece(3)), ChunkOutcome::Complete);
}

// Each case stores chunk 1 first, so that there is a file and a state to delete, and then breaks
// one rule of OnChunk.
TEST_F(UpdateDownloadTest, ABadChunkDeletesFileAndState) {
  struct Case {
    const char* name;
    std::string file;
    std::string index;
    std::string bytes;
    ChunkOutcome outcome;
  } cases[] = {
      {"wrong name", "other.cab", "2", std::string(1536, 'x'), ChunkOutcome::Failed},
      {"index 0", "bg.cab", "0", std::string(10, 'x'), ChunkOutcome::Failed},
      {"index not a number", "bg.cab", "two", std::string(10, 'x'), ChunkOutcome::Failed},
      {"beyond the count", "bg.cab", "4", std::string(10, 'x'), ChunkOutcome::Failed},
      {"empty", "bg.cab", "2", "", ChunkOutcome::Failed},
      {"too long", "bg.cab", "2", std::string(1537, 'x'), ChunkOutcome::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateDownload download(m_announcement);
    download.Start(&m_client);
    ASSERT_EQ(Deliver(download, "1", Piece(1)), ChunkOutcome::Progress);
    EXPECT_EQ(Deliver(download, c.index, c.bytes, c.file), c.outcome);
    // The object still holds the file name after the failure, so -1 means that the file itself is
    // gone.
    EXPECT_EQ(download.GetInfo()->GetFileSize(), -1);
    UpdateInfo saved(UpdateDownload::kFolder, 4000);
    EXPECT_TRUE(saved.Persist(0));
    EXPECT_EQ(saved.GetChunksReceived(), 0);
  }
}

TEST_F(UpdateDownloadTest, WrongDigestOrOverlongTotalFailsAtTheEnd) {
  struct Case {
    const char* name;
    // Both follow 3072 stored bytes. 928 more reach exactly 4000, so only the digest can fail;
    // 1000 more would make 4072 and are refused before anything is written.
    std::string last;
  } cases[] = {{"wrong last bytes", std::string(928, 'z')}, {"past the size", std::string(1000, 'z')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateDownload download(m_announcement);
    download.Start(&m_client);
    ASSERT_EQ(Deliver(download, "1", Piece(1)), ChunkOutcome::Progress);
    ASSERT_EQ(Deliver(download, "2", Piece(2)), ChunkOutcome::Progress);
    EXPECT_EQ(Deliver(download, "3", c.last), ChunkOutcome::Failed);
    EXPECT_EQ(download.GetInfo()->GetFileSize(), -1);
  }
}

TEST_F(UpdateDownloadTest, RefusalKeepsTheStateAndAFailedWriteDropsIt) {
  UpdateDownload download(m_announcement);
  download.Start(&m_client);
  ASSERT_EQ(Deliver(download, "1", Piece(1)), ChunkOutcome::Progress);
  auto refusal = std::make_unique<NetMessage>();
  refusal->SetType(NETMSG_UPDATE);
  // A refusal needs no further parts, since OnChunk returns on the 0 before it looks at the name
  // or number.
  refusal->GetDataList().AddText("0");
  EXPECT_EQ(download.OnChunk(MessageParts(*refusal), &m_client), ChunkOutcome::Refused);
  EXPECT_EQ(download.GetInfo()->GetFileSize(), 1536);
  // Makes the next file write fail, which is the append of chunk 2.
  bg::FailNthFileWrite(1);
  EXPECT_EQ(Deliver(download, "2", Piece(2)), ChunkOutcome::WriteFailed);
  EXPECT_EQ(download.GetInfo()->GetFileSize(), -1);
}

}  // namespace
