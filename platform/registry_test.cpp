// Tests of the registry: round trips of each type, key handling, interrupted writes swept over
// every write (SQLite style), and a damaged store set aside.
#include "platform/registry.h"

#include "platform/data_folder.h"
#include "platform/test_data_folder.h"
#include "platform/wide_string.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using bg::testing::UseOwnDataFolder;

// Drives the Reg* calls against a store kept in files below a data folder of the tests' own. SetUp
// deletes the folder and reloads, so a test begins with an empty registry; Create then makes or
// opens a key, and SetDword and GetDword write and read through its handle. A further
// ReloadForTests in the middle of a test drops what is held in memory, so the reads after it prove
// what the files hold. Faults are armed for the whole process, which is why TearDown disarms them
// before the next test runs.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    UseOwnDataFolder();
    m_folder = bg::DataFolder().value() + "/registry";
    // The files go before the reload; in the other order the reload could still pick up what an
    // earlier test stored.
    fs::remove_all(m_folder);
    bg::registry::ReloadForTests();
  }
  void TearDown() override { bg::registry::InjectFault(bg::registry::Fault::None, 0); }

  HKEY Create(HKEY root, const char16_t* path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // An ASSERT macro returns without a value and cannot be used in a function that returns a
    // handle. After a failure here the caller goes on with whatever key holds, at first null.
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    return key;
  }

  std::string m_folder;
};

LONG SetDword(HKEY key, const char16_t* name, DWORD value) {
  return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Failures of the query come back as nullopt, not just a missing value: data longer than four
// bytes gives ERROR_MORE_DATA and so reads as absent too.
std::optional<DWORD> GetDword(HKEY key, const char16_t* name) {
  DWORD value = 0, type = 0, size = sizeof value;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
    return std::nullopt;
  EXPECT_EQ(type, REG_DWORD);
  return value;
}

// A file that cannot be opened reads as an empty text, so a missing file fails a comparison with
// non-empty content instead of stopping the test.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(Registry, RoundTripOfEachType) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon");
  ASSERT_NE(key, nullptr);
  std::vector<BYTE> options(2912);
  // The pattern repeats only after 256 bytes, so shifted or cut data would differ: index 1 holds
  // 7, and index 37 holds 259 - 256 = 3.
  for (size_t i = 0; i < options.size(); ++i)
    options[i] = static_cast<BYTE>(i * 7);
  const char16_t dns[] = u"club.example.org";
  EXPECT_EQ(RegSetValueExW(key, u"Options", 0, REG_BINARY, options.data(), 2912), ERROR_SUCCESS);
  // The size is in bytes and includes the terminator: 16 characters and the NUL make 17 units, 34
  // bytes. The query further down must return the same 34.
  EXPECT_EQ(RegSetValueExW(key, u"DNS", 0, REG_SZ, reinterpret_cast<const BYTE*>(dns), sizeof dns), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(key, u"Angle", 90), ERROR_SUCCESS);
  RegCloseKey(key);

  bg::registry::ReloadForTests();  // as a new start of the program
  // The path is spelt in another case than at creation, and so is the value name in the next
  // query: both must match ignoring case.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\VELTRA\\Backgammon", 0, 0, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"options", nullptr, &type, nullptr, &size), ERROR_SUCCESS);  // size query
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, 2912u);
  std::vector<BYTE> back(2912);
  // With room for 100 of 2912 bytes the call must copy nothing and put the needed size into size.
  // A partial copy would have set back[1] to 7. The next call then passes that returned size
  // unchanged.
  size = 100;
  EXPECT_EQ(RegQueryValueExW(key, u"Options", nullptr, &type, back.data(), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 2912u);
  EXPECT_EQ(back[1], 0);  // untouched
  EXPECT_EQ(RegQueryValueExW(key, u"Options", nullptr, &type, back.data(), &size), ERROR_SUCCESS);
  EXPECT_EQ(back, options);
  char16_t text[256] = {};
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(key, u"DNS", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, sizeof dns);
  EXPECT_EQ(std::u16string(text), dns);
  EXPECT_EQ(GetDword(key, u"Angle"), 90u);
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, u"Angle"), ERROR_SUCCESS);
  // The second delete shows that the first one removed the value, and that deleting an absent
  // value is reported as an error.
  EXPECT_EQ(RegDeleteValueW(key, u"Angle"), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(GetDword(key, u"Angle"));
  RegCloseKey(key);
  // The other root is a separate store.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Veltra\\Backgammon", 0, 0, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, KeysOpenCreateAndClose) {
  HKEY key;
  // The path begins with a backslash, which must be accepted, and opening must not create the key:
  // the create call below still has to report a new one.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\System\\GDI\\Rotation", 0, 0, &key), ERROR_FILE_NOT_FOUND);
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\System\\GDI\\Rotation", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(SetDword(key, u"Angle", 270), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // A closed handle must be recognised as stale by a second close and by a write, rather than
  // reach the key it once named.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetDword(key, u"Angle", 1), ERROR_INVALID_HANDLE);
  // Parents were created too; a subkey opens relative to its parent.
  HKEY gdi, rotation;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\GDI", 0, 0, &gdi), ERROR_SUCCESS);
  // Creating a key that exists opens it and keeps its values, so the angle of 270 written through
  // the absolute path is found through the relative one.
  ASSERT_EQ(RegCreateKeyExW(gdi, u"Rotation", 0, nullptr, 0, 0, nullptr, &rotation, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(GetDword(rotation, u"angle"), 270u);
  RegCloseKey(rotation);
  RegCloseKey(gdi);
}

// Every store write of a sequence of changes is interrupted in turn, for each kind of fault,
// until a run completes without one. After each interruption the store must re-read intact: the
// changes before the interrupted one kept, the interrupted one and the later ones absent.
TEST_F(Registry, InterruptedWritesLeaveOldOrNewNeverAMix) {
  using bg::registry::Fault;
  const std::vector<BYTE> blob(548, 0xAB);
  for (Fault fault : {Fault::FailWrite, Fault::TornWrite, Fault::CrashBeforeRename}) {
    // The loop has no upper limit because the number of store writes is not assumed: the first n
    // beyond the last write leaves the fault unfired and ends the loop.
    for (int n = 1;; ++n) {
      SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << " at write " << n);
      // The last round of the previous kind ends with a fault that did not fire. It must be
      // disarmed before the set-up below writes to the store.
      bg::registry::InjectFault(Fault::None, 0);
      fs::remove_all(m_folder);
      bg::registry::ReloadForTests();
      HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon");
      // This value is stored before the fault is armed. It is the old state that must survive, and
      // it guarantees that the key can be opened even when the first change fails.
      ASSERT_EQ(SetDword(key, u"A", 1), ERROR_SUCCESS);
      bg::registry::InjectFault(fault, n);
      // The changes, in order; done counts those that succeeded.
      int done = 0;
      const std::u16string sz = u"hello";
      // done holds both the count and the outcome. Two successes and then a failure turn 2 into
      // -3, from which applied gets back -(-3) - 1 = 2; a failure at the first change gives -1,
      // which differs from 0.
      auto step = [&](LONG status) {
        if (status == ERROR_SUCCESS && done >= 0)
          ++done;
        else if (done >= 0)
          done = -done - 1;  // stop counting at the first failure
        return status == ERROR_SUCCESS;
      };
      // The && chain stops at the first failure, so the later changes are not even tried. The
      // string's 12 bytes are five characters and the terminator, two bytes each.
      step(SetDword(key, u"A", 2)) && step(RegSetValueExW(key, u"Stats", 0, REG_BINARY, blob.data(), 548)) &&
          step(RegSetValueExW(key, u"S", 0, REG_SZ, reinterpret_cast<const BYTE*>(sz.c_str()), 12)) &&
          step(RegDeleteValueW(key, u"A"));
      const bool fired = bg::registry::FaultFired();
      const int applied = done >= 0 ? done : -done - 1;
      EXPECT_EQ(fired, done < 0);
      RegCloseKey(key);

      bg::registry::ReloadForTests();
      ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon", 0, 0, &key), ERROR_SUCCESS);
      // A is 1 with no change applied, 2 after one to three changes, and gone after the fourth,
      // which deletes it.
      EXPECT_EQ(GetDword(key, u"A"), applied >= 4 ? std::nullopt : std::optional<DWORD>(applied >= 1 ? 2 : 1));
      DWORD size = 0;
      EXPECT_EQ(RegQueryValueExW(key, u"Stats", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS, applied >= 2);
      EXPECT_EQ(RegQueryValueExW(key, u"S", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS, applied >= 3);
      RegCloseKey(key);
      // An interrupted write must not make the store look damaged at the next load, or the good
      // old content would be set aside with it.
      EXPECT_FALSE(fs::exists(m_folder + "/HKEY_LOCAL_MACHINE.reg.damaged"));
      EXPECT_FALSE(fs::exists(m_folder + "/HKEY_LOCAL_MACHINE.reg.tmp"));  // cleaned up at load
      if (!fired)
        break;
    }
  }
}

TEST_F(Registry, DamagedStoreIsReportedAndSetAside) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon");
  ASSERT_EQ(SetDword(key, u"A", 7), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string store = m_folder + "/HKEY_LOCAL_MACHINE.reg";
  // Each entry spoils a copy of the same good store in its own way: one bit changed with the
  // length kept, the last five bytes lost, or the content replaced altogether.
  struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
  } damages[] = {
      {"flipped byte", [](std::string& s) { s[s.size() / 2] ^= 0x40; }},
      {"cut short", [](std::string& s) { s.resize(s.size() - 5); }},
      {"not a store", [](std::string& s) { s = "garbage"; }},
  };
  const std::string good = ReadFile(store);
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    // Without this a damaged copy left by the previous round could satisfy the check below.
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
    std::string bad = good;
    d.apply(bad);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the reload.
    std::ofstream(store, std::ios::binary) << bad;
    bg::registry::ReloadForTests();
    // The capture begins after the reload and before the open, because the message is expected
    // from the open, the first use of the store.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon", 0, 0, &key), ERROR_FILE_NOT_FOUND);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("is damaged"), std::string::npos) << message;
    EXPECT_EQ(ReadFile(store + ".damaged"), bad);  // kept as it was
    // A new write starts a fresh store and leaves the damaged one alone.
    key = Create(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon");
    EXPECT_EQ(SetDword(key, u"A", 8), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(ReadFile(store + ".damaged"), bad);
    // Reloading shows that the fresh store is on disk and readable, with the damaged copy still
    // lying beside it.
    bg::registry::ReloadForTests();
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Veltra\\Backgammon", 0, 0, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetDword(key, u"A"), 8u);
    RegCloseKey(key);
  }
}
