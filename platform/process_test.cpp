// CreateProcessW: what starts, and the last error of each start that cannot.
#include "platform/process.h"

#include "platform/last_error.h"
#include "platform/wide_string.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Runs CreateProcessW against real files and checks the result and last error of each call. Start
// turns a host path into the '\' form and passes nothing else, so the outcome depends on the path
// alone. MakeFile supplies files that exist but cannot be run, and a second table varies the other
// arguments to check that they are refused.
BOOL Start(const std::string& hostPath) {
  std::string device = hostPath;
  for (char& c : device)
    if (c == '/') c = '\\';
  const std::u16string path = bg::FromUtf8(device);
  return CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr);
}

// The process id in the name keeps parallel runs apart. chmod sets the mode exactly, whatever the
// umask left at creation. The caller removes the file.
std::string MakeFile(const char* name, const std::string& bytes, mode_t mode) {
  const std::string path = std::string(::testing::TempDir()) + "/process-test-" + std::to_string(getpid()) + "-" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  chmod(path.c_str(), mode);
  return path;
}

TEST(CreateProcess, StartsAProgram) {
  EXPECT_TRUE(Start("/bin/true"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(CreateProcess, FailuresSetTheLastError) {
  // The literal is split because the E would otherwise be read as another hex digit of \x7f. No
  // execute bit is set, so the start fails on permission.
  const std::string plain = MakeFile("plain", "\x7f" "ELF", 0644);
  // The explicit length is needed because the first byte is NUL. It counts 6 bytes, the 7 letters
  // and the literal's own terminator: 14. The file is executable, so the start gets as far as its
  // content.
  const std::string garbage = MakeFile("garbage", std::string("\0\x13\x99\xfe\x01\x80garbage", 14), 0755);
  struct Case {
    const char* id;
    std::string path;
    DWORD error;
  };
  const Case cases[] = {
      {"missing file", "/bin/no-such-program-here", ERROR_FILE_NOT_FOUND},
      {"missing folder", "/no-such-folder/program", ERROR_FILE_NOT_FOUND},
      {"a file on the way", plain + "/program", ERROR_PATH_NOT_FOUND},
      {"not executable", plain, ERROR_ACCESS_DENIED},
      {"a folder", "/tmp", ERROR_ACCESS_DENIED},
      {"not a program", garbage, ERROR_BAD_EXE_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Cleared so that an error left by the previous case cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(Start(c.path));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
  }
  std::remove(plain.c_str());
  std::remove(garbage.c_str());
}

TEST(CreateProcess, RefusesWhatItDoesNotReproduce) {
  WCHAR commandLine[] = u"\\bin\\true --flag";
  SECURITY_ATTRIBUTES security{};
  int environment = 0;
  struct Case {
    const char* id;
    LPCWSTR application;
    LPWSTR commandLine;
    LPSECURITY_ATTRIBUTES security;
    BOOL inherit;
    DWORD flags;
    LPVOID environment;
    LPCWSTR folder;
  };
  // From the third case on, the application is valid and exactly one other argument is set, so the
  // refusal can only come from that argument.
  const Case cases[] = {
      {"no application", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr},
      {"empty application", u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr},
      {"command line", u"\\bin\\true", commandLine, nullptr, FALSE, 0, nullptr, nullptr},
      {"security", u"\\bin\\true", nullptr, &security, FALSE, 0, nullptr, nullptr},
      {"inheritance", u"\\bin\\true", nullptr, nullptr, TRUE, 0, nullptr, nullptr},
      {"flags", u"\\bin\\true", nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr},
      {"environment", u"\\bin\\true", nullptr, nullptr, FALSE, 0, &environment, nullptr},
      {"folder", u"\\bin\\true", nullptr, nullptr, FALSE, 0, nullptr, u"\\tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_FALSE(CreateProcessW(c.application, c.commandLine, c.security, nullptr, c.inherit, c.flags, c.environment,
                                c.folder, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

}  // namespace
