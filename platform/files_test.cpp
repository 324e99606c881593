// Tests of the device path mapping and the file calls.
#include "platform/files.h"

#include "platform/data_folder.h"
#include "platform/last_error.h"
#include "platform/test_data_folder.h"
#include "platform/wide_string.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using bg::testing::UseOwnDataFolder;

// Exercises the path mapping and the file calls against a real data folder on disk. The fixture
// clears the working folders before each of its tests, which then set up files directly through
// the host file system and check what the device calls return, including the last error. Because
// many calls overwrite the last error, it is read straight after the call under test. Tables of
// cases cover path mapping and creation dispositions; the other tests run as sequences in which
// later steps rely on the state left by earlier ones.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    UseOwnDataFolder();
    m_root = bg::DataFolder().value();
    fs::remove_all(m_root + "/My Documents");
    // Leaves t empty and My Documents absent, so a test that needs the latter creates it itself.
    fs::remove_all(m_root + "/t");
    fs::create_directories(m_root + "/t");
  }
  std::string m_root;
};

// The stream is a temporary that closes at the end of the statement, so the content is on disk
// before the next call looks at it. The default content is one byte, which the size check in
// FolderEnumeration relies on.
void Touch(const std::string& path, const std::string& content = "x") {
  std::ofstream(path) << content;
}

}  // namespace

// Does not use the fixture, whose SetUp deletes My Documents, the very folder this test expects to
// find.
TEST(FilesFresh, NewDataFolderHasMyDocuments) {
  UseOwnDataFolder();
  const std::string root = bg::DataFolder().value();
  EXPECT_TRUE(fs::is_directory(root + "/My Documents"));
  HANDLE h = CreateFileW(u"\\My Documents\\BackgammonAvatar.storage", GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST_F(Files, DevicePathsMapIntoTheDataFolder) {
  // The lower-case spelling in the table can only resolve to "My Documents" if that folder exists
  // to be matched.
  fs::create_directories(m_root + "/My Documents");
  struct Case {
    const char16_t* device;
    const char* host;  // relative to the data folder; null: refused
    // Compared only for refused paths, where host is null.
    DWORD error;
  } cases[] = {
      {u"\\My Documents\\BackgammonAvatar.storage", "/My Documents/BackgammonAvatar.storage", 0},
      {u"\\my documents\\a.txt", "/My Documents/a.txt", 0},  // matched ignoring case
      {u"/t//x/./y", "/t/x/y", 0},
      {u"\\Debug.log", "/Debug.log", 0},
      {u"\\", "", 0},
      {u"\\..\\etc\\passwd", nullptr, ERROR_ACCESS_DENIED},
      {u"\\t\\..\\..\\x", nullptr, ERROR_ACCESS_DENIED},
      {u"\\t\\..", nullptr, ERROR_ACCESS_DENIED},
      {u"C:\\x", nullptr, ERROR_BAD_PATHNAME},
      {u"\\t\\a\x01b", nullptr, ERROR_BAD_PATHNAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(bg::ToUtf8(c.device));
    // Clears what the previous case left, so an old error cannot pass for the expected one.
    SetLastError(0);
    const std::optional<std::string> host = bg::MapDevicePath(c.device);
    if (c.host) {
      ASSERT_TRUE(host.has_value());
      EXPECT_EQ(*host, m_root + c.host);
    } else {
      EXPECT_FALSE(host.has_value());
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
}

TEST_F(Files, SymbolicLinkOutOfTheFolderIsRefused) {
  const std::string outside = fs::temp_directory_path().string();
  // Three links are set up: one leading out of the data folder, one leading back into it, and one
  // whose target does not exist.
  ASSERT_EQ(symlink(outside.c_str(), (m_root + "/t/out").c_str()), 0);
  ASSERT_EQ(symlink((m_root + "/t").c_str(), (m_root + "/t/in").c_str()), 0);
  ASSERT_EQ(symlink("/nonexistent/target", (m_root + "/t/dangling").c_str()), 0);
  EXPECT_FALSE(bg::MapDevicePath(u"\\t\\out\\secret").has_value());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(CreateFileW(u"\\t\\out\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Shows that the refusal came before anything was created at the link's target.
  EXPECT_FALSE(fs::exists(outside + "/new.txt"));
  EXPECT_FALSE(bg::MapDevicePath(u"\\t\\dangling").has_value());
  // A link that stays inside is accepted, even though the file named behind it does not exist yet.
  EXPECT_TRUE(bg::MapDevicePath(u"\\t\\in\\file").has_value());
}

TEST_F(Files, CreationDispositions) {
  struct Case {
    DWORD creation;
    bool exists;
    bool ok;
    DWORD error;
    // Existing files start as the three bytes "abc", so 3 means the content was kept and 0 that
    // the file is new or was emptied. It is compared only when the open succeeds.
    size_t sizeAfter;
  } cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, 0},        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, 3},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},     {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0}, {OPEN_EXISTING, true, true, ERROR_SUCCESS, 3},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},       {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 3},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},  {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    // Removes what the previous case left, so the exists field alone decides the starting state.
    fs::remove(m_root + "/t/f");
    if (c.exists)
      Touch(m_root + "/t/f", "abc");
    // Asks for both rights because TRUNCATE_EXISTING is refused without write access.
    HANDLE h = CreateFileW(u"\\t\\f", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok);
    // Checked for successful opens too, and before GetFileSize, which sets the last error itself.
    EXPECT_EQ(GetLastError(), c.error);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetFileSize(h, nullptr), c.sizeAfter);
      CloseHandle(h);
    }
  }
  // Here the folder is missing as well as the file, which gives a different error from the
  // OPEN_EXISTING case in the table.
  EXPECT_EQ(CreateFileW(u"\\t\\missing\\f", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(CreateFileW(u"\\t", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Files, ReadWriteSeekAndAccess) {
  HANDLE h = CreateFileW(u"\\t\\data.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  char buf[16];
  EXPECT_FALSE(ReadFile(h, buf, 4, &n, nullptr));  // write-only handle
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(SetFilePointer(h, 100, nullptr, FILE_BEGIN), 100u);  // beyond the end is fine
  EXPECT_EQ(GetFileSize(h, nullptr), 10u);                       // ... and does not grow the file
  // From position 100 this would land at -100. The next move, 20 back from the end of a 10-byte
  // file, would land at -10 and is refused in the same way.
  EXPECT_EQ(SetFilePointer(h, -200, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 100u);  // a refused move changes nothing
  // Three back from the end at 10 is 7; measured from the current position it would have been 97.
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
  EXPECT_TRUE(FlushFileBuffers(h));
  CloseHandle(h);

  // The writer shared nothing, so this open depends on its handle having been closed first.
  h = CreateFileW(u"\\t\\data.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "0123");
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 4u);
  EXPECT_TRUE(ReadFile(h, buf, 16, &n, nullptr));
  // Ten bytes less the four already read leaves six: a short count, yet still a success.
  EXPECT_EQ(n, 6u);
  EXPECT_TRUE(ReadFile(h, buf, 16, &n, nullptr));  // at the end: success with 0 bytes
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  CloseHandle(h);
  // The handle value is stale after CloseHandle, so the lookup itself fails rather than the access
  // check.
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Files, ShareModesBetweenHandles) {
  HANDLE exclusive = CreateFileW(u"\\t\\s", GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
  // The newcomer is willing to share reading, but the first handle shares nothing, and that alone
  // is enough for a refusal.
  EXPECT_EQ(CreateFileW(u"\\t\\s", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(exclusive);
  // The log's way: a writer that shares reading lets a reader in, but not a second writer.
  HANDLE writer = CreateFileW(u"\\t\\s", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  // The reader has to share writing, because the writer already holds that access.
  HANDLE reader = CreateFileW(u"\\t\\s", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  // The reader would allow this second writer; it is the first writer, sharing only reading, that
  // blocks it.
  EXPECT_EQ(CreateFileW(u"\\t\\s", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  CloseHandle(reader);
  CloseHandle(writer);
}

TEST_F(Files, FolderEnumeration) {
  const std::string docs = m_root + "/My Documents";
  fs::create_directories(docs + "/Sub/Deeper");
  Touch(docs + "/b.JPG");
  Touch(docs + "/a.jpg");
  Touch(docs + "/.hidden.jpg");
  Touch(docs + "/notes.txt");
  Touch(docs + "/Sub/Deeper/c.bmp");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(u"\\My Documents\\*.*", &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::vector<std::string> names;
  std::set<std::string> hidden, folders;
  // FindFirstFileW has already delivered the first entry, so the body runs before FindNextFileW is
  // asked for another.
  do {
    const std::string name = bg::ToUtf8(found.cFileName);
    names.push_back(name);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)
      hidden.insert(name);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      folders.insert(name);
  } while (FindNextFileW(search, &found));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(search));
  // Sub comes last because the order ignores case; by plain character codes its capital would put
  // it ahead of a.jpg. Deeper and c.bmp are absent since a search does not descend into
  // subfolders.
  EXPECT_EQ(names, (std::vector<std::string>{".hidden.jpg", "a.jpg", "b.JPG", "notes.txt", "Sub"}));
  EXPECT_EQ(hidden, std::set<std::string>{".hidden.jpg"});
  EXPECT_EQ(folders, std::set<std::string>{"Sub"});

  search = FindFirstFileW(u"\\My Documents\\*.jpg", &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  // Starts at 1 for the entry that FindFirstFileW returned.
  int count = 1;
  while (FindNextFileW(search, &found))
    ++count;
  EXPECT_EQ(count, 3);  // ignoring case, with the hidden one
  FindClose(search);
  search = FindFirstFileW(u"\\My Documents\\Sub\\Deeper\\*.*", &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(bg::ToUtf8(found.cFileName), "c.bmp");
  EXPECT_EQ(found.nFileSizeLow, 1u);
  FindClose(search);

  // A folder that does not exist and a folder without a match are reported with different errors.
  EXPECT_EQ(FindFirstFileW(u"\\Nowhere\\*.*", &found), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(FindFirstFileW(u"\\My Documents\\*.png", &found), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, FolderAndFileOperations) {
  EXPECT_TRUE(CreateDirectoryW(u"\\t\\d", nullptr));
  EXPECT_FALSE(CreateDirectoryW(u"\\t\\d", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(GetFileAttributesW(u"\\t\\d") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  Touch(m_root + "/t/d/a");
  Touch(m_root + "/t/d/b");
  // The refused move leaves both files in place, which the replacing move after it depends on.
  EXPECT_FALSE(MoveFileW(u"\\t\\d\\a", u"\\t\\d\\b"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(MoveFileExW(u"\\t\\d\\b", u"\\t\\d\\a", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetFileAttributesW(u"\\t\\d\\b"), INVALID_FILE_ATTRIBUTES);
  // Puts b back after the replacing move took it away. It remains once c is deleted and is what
  // makes RemoveDirectoryW fail below.
  Touch(m_root + "/t/d/b");
  EXPECT_TRUE(MoveFileW(u"\\t\\d\\a", u"\\t\\d\\c"));
  EXPECT_TRUE(DeleteFileW(u"\\t\\d\\c"));
  EXPECT_FALSE(DeleteFileW(u"\\t\\d\\c"));
  // The folder is still there, so only the file counts as missing.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(u"\\t\\d\\c"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(RemoveDirectoryW(u"\\t\\d"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(DeleteFileW(u"\\..\\outside"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  WCHAR path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  ASSERT_GT(n, 0u);
  // The path is that of the running test program, so its name is expected here.
  EXPECT_NE(bg::ToUtf8(path).find("\\platform_files_test"), std::string::npos);
  WCHAR tiny[4];
  // Room for four characters holds three and the null; returning the full size signals the cut.
  EXPECT_EQ(GetModuleFileNameW(nullptr, tiny, 4), 4u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(wcslen(tiny), 3u);
}

TEST_F(Files, NthWriteFault) {
  HANDLE h = CreateFileW(u"\\t\\w", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // Armed after the file is open. The first write uses up one count, the second fails, and the
  // third goes through because the fault fires just once.
  bg::FailNthFileWrite(2);
  DWORD n;
  EXPECT_TRUE(WriteFile(h, "a", 1, &n, nullptr));
  EXPECT_FALSE(WriteFile(h, "b", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_TRUE(bg::FileWriteFaultFired());
  EXPECT_TRUE(WriteFile(h, "c", 1, &n, nullptr));
  // Only a and c arrived; the failed write added nothing to the file.
  EXPECT_EQ(GetFileSize(h, nullptr), 2u);
  CloseHandle(h);
}
