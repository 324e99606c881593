// Tests of LuLog and LuFile: the line format, the length limit, the stop banner, seeking.
#include "framework/lu_log.h"

#include "platform/files.h"
#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Writes through a LuLog, reads the whole file back as narrow text and compares it with an exact
// string or a regular expression. Each log test deletes its file first, because LuLog appends and
// lines of an earlier run would spoil the match. The last test drives LuFile directly.
std::string ReadNarrow(const WCHAR* path) {
  LuFile file;
  if (!file.Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) return {};
  std::u16string text(file.GetSize() / 2, u'\0');
  file.Read(text.data(), 2, static_cast<DWORD>(text.size()));
  std::string out;
  for (char16_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

TEST(LuLogTest, LinesStartWithTimeThenProcessId) {
  DeleteFileW(u"\\LogFormat.log");
  LuLog log(u"\\LogFormat.log", LULOG_TIME | LULOG_PROCESS);
  log.Write(u"hello %d\r\n", 5);
  log.Write(u"%s\r\n", u"second");
  std::string text = ReadNarrow(u"\\LogFormat.log");
  char pid[16];
  std::snprintf(pid, sizeof pid, "%08x", GetCurrentProcessId());
  // The first line must carry this process's own id; for the second, eight hex digits are enough.
  std::regex line(std::string(R"(\d\d:\d\d:\d\d:\d\d\d \(ProcID: 0x)") + pid + R"(\) hello 5\r\n)"
                  R"(\d\d:\d\d:\d\d:\d\d\d \(ProcID: 0x[0-9a-f]{8}\) second\r\n)");
  EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST(LuLogTest, PlainLinesAndTheLengthLimit) {
  DeleteFileW(u"\\LogLimit.log");
  LuLog log(u"\\LogLimit.log", 0);
  // 1023 characters plus the zero fill the 1024 buffer exactly; one more is dropped, and the later
  // "|end" shows that the log goes on working.
  std::u16string fits(1023, u'a');
  std::u16string tooLong(1024, u'b');
  log.Write(u"%s", fits.c_str());
  log.Write(u"%s", tooLong.c_str());
  log.Write(u"|end");
  std::string text = ReadNarrow(u"\\LogLimit.log");
  EXPECT_EQ(text, std::string(1023, 'a') + "|end") << "a message of 1024 characters is dropped";
}

TEST(LuLogTest, StopWritesTheBannerAndDisablesTheLog) {
  DeleteFileW(u"\\LogStop.log");
  LuLog log(u"\\LogStop.log", 0);
  log.Stop();
  log.Write(u"after");
  EXPECT_FALSE(log.IsEnabled());
  std::string text = ReadNarrow(u"\\LogStop.log");
  std::string stars(54, '*');
  // A bare * is a regex operator, so each star of the banner is replaced by \* before it goes into
  // the pattern.
  std::regex banner("\r\n/" + std::regex_replace(stars, std::regex(R"(\*)"), R"(\*)") +
                    R"(\\\r\n/\* LuLog was stoped on: \d\d \d\d \d{4}, at \d\d:\d\d:\d\d:\d{3} \r\n\\)" +
                    std::regex_replace(stars, std::regex(R"(\*)"), R"(\*)") + "/\r\n\r\n");
  EXPECT_TRUE(std::regex_match(text, banner)) << text;
}

TEST(LuFileTest, SeekBeyondTheEndSucceedsWithoutGrowingTheFile) {
  LuFile file;
  ASSERT_TRUE(file.Open(u"\\Seek.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(file.Write("abcd", 1, 4), 4u);
  EXPECT_TRUE(file.Seek(100, FILE_BEGIN));
  EXPECT_EQ(file.GetPosition(), 100u);
  EXPECT_EQ(file.GetSize(), 4u);
  EXPECT_TRUE(file.Seek(0, FILE_BEGIN));
  // Skips 'a' at position 0, so the next read gives 'b'.
  EXPECT_TRUE(file.SkipByte());
  char c = 0;
  EXPECT_EQ(file.Read(&c, 1, 1), 1u);
  EXPECT_EQ(c, 'b');
  EXPECT_FALSE(file.Seek(-10, FILE_BEGIN));
  file.Close();
  EXPECT_EQ(file.Read(&c, 1, 1), 0u) << "a closed file reads nothing";
  // OPEN_EXISTING creates nothing, so a path that does not exist fails.
  EXPECT_FALSE(file.Open(u"\\missing\\nowhere.bin", GENERIC_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
}

}  // namespace
