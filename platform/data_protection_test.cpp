// Tests of data protection: round trip, tampering, other entropy, a foreign key, the key file.
#include "platform/data_protection.h"

#include "platform/data_folder.h"
#include "platform/kernel.h"
#include "platform/last_error.h"
#include "platform/test_data_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

// Exercises protection and unprotection end to end against a real key file. Each test builds input
// blobs over local strings with Blob, seals them, then opens the result either unchanged or after
// altering the blob, the entropy or the key file. Blob copies nothing, so its string must outlive
// the call, while output blobs are separate allocations that the tests release with LocalFree. The
// fixture chooses the data folder before a test body runs, and so before the first key is created.
DATA_BLOB Blob(const std::string& s) {
  return DATA_BLOB{static_cast<DWORD>(s.size()), reinterpret_cast<BYTE*>(const_cast<char*>(s.data()))};
}

// Goes by the length, as sealed bytes may contain zeros.
std::string Text(const DATA_BLOB& b) {
  return std::string(reinterpret_cast<const char*>(b.pbData), b.cbData);
}

// value() throws when there is no data folder, which fails the test at once.
std::string KeyPath() {
  return bg::DataFile("protect.key").value();
}

using bg::testing::UseOwnDataFolder;

class DataProtection : public ::testing::Test {
 protected:
  void SetUp() override { UseOwnDataFolder(); }
};

}  // namespace

TEST_F(DataProtection, RoundTripWithDescriptionAndEntropy) {
  const std::string secret = "correct horse battery staple";
  const std::string salt = "Software\\Veltra\\Backgammon";
  DATA_BLOB in = Blob(secret), extra = Blob(salt), out{}, back{};
  ASSERT_TRUE(CryptProtectData(&in, u"password", &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
  // Searches the raw blob, header included, for the secret's bytes.
  EXPECT_EQ(Text(out).find(secret), std::string::npos);  // never in the clear
  LPWSTR description = nullptr;
  ASSERT_TRUE(CryptUnprotectData(&out, &description, &extra, nullptr, nullptr, 0, &back));
  EXPECT_EQ(Text(back), secret);
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(std::u16string(description), u"password");
  // The description and the data are two allocations, each freed on its own.
  LocalFree(description);
  LocalFree(back.pbData);

  // Other entropy, or none, does not open it.
  const std::string other = "other";
  DATA_BLOB wrong = Blob(other);
  // A failed call leaves back unchanged, still holding the pointer freed above, so it must not be
  // freed again here.
  EXPECT_FALSE(CryptUnprotectData(&out, nullptr, &wrong, nullptr, nullptr, 0, &back));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  // Without entropy the user key is used directly, which differs from the hashed key that sealed
  // the blob.
  EXPECT_FALSE(CryptUnprotectData(&out, nullptr, nullptr, nullptr, nullptr, 0, &back));
  LocalFree(out.pbData);

  // Empty data round-trips too.
  DATA_BLOB empty{0, nullptr};
  // Takes the smallest form, a 49-byte blob, through the null-pointer and zero-length branches.
  ASSERT_TRUE(CryptProtectData(&empty, nullptr, nullptr, nullptr, nullptr, 0, &out));
  ASSERT_TRUE(CryptUnprotectData(&out, nullptr, nullptr, nullptr, nullptr, 0, &back));
  EXPECT_EQ(back.cbData, 0u);
  LocalFree(back.pbData);
  LocalFree(out.pbData);
}

TEST_F(DataProtection, AnyChangedOrCutBlobFails) {
  const std::string secret = "hunter2";
  DATA_BLOB in = Blob(secret), out{}, back{};
  ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
  // Copies the blob so that each round can start from intact bytes after the original is freed.
  const std::string good = Text(out);
  LocalFree(out.pbData);
  // With 7 bytes of data the blob has 29 + 16 + 4 + 7 = 56 bytes. Positions 0 to 4 fail the magic
  // comparison; the nonce, tag and ciphertext after them fail authentication.
  for (size_t i = 0; i < good.size(); ++i) {
    SCOPED_TRACE(i);
    std::string bad = good;
    bad[i] ^= 0x01;
    DATA_BLOB b = Blob(bad);
    EXPECT_FALSE(CryptUnprotectData(&b, nullptr, nullptr, nullptr, nullptr, 0, &back));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  }
  // Lengths 0 and 4 are below the 49-byte minimum; 55 passes that test and is caught by
  // authentication.
  for (size_t n : {size_t{0}, size_t{4}, good.size() - 1}) {
    std::string cut = good.substr(0, n);
    DATA_BLOB b = Blob(cut);
    EXPECT_FALSE(CryptUnprotectData(&b, nullptr, nullptr, nullptr, nullptr, 0, &back));
  }
}

TEST_F(DataProtection, KeyFileIsPrivateAndForeignBlobsFail) {
  const std::string secret = "secret";
  DATA_BLOB in = Blob(secret), out{}, back{};
  ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
  struct stat st;
  // The key file exists by now because protecting created it.
  ASSERT_EQ(stat(KeyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  // Another user's key (here: a new key) cannot open the blob.
  std::filesystem::rename(KeyPath(), KeyPath() + ".saved");
  // With the file moved away LoadKey makes a new key, so the error is invalid data, not access
  // denied.
  EXPECT_FALSE(CryptUnprotectData(&out, nullptr, nullptr, nullptr, nullptr, 0, &back));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  // Renaming replaces the key just created and brings the first one back.
  std::filesystem::rename(KeyPath() + ".saved", KeyPath());
  ASSERT_TRUE(CryptUnprotectData(&out, nullptr, nullptr, nullptr, nullptr, 0, &back));
  EXPECT_EQ(Text(back), "secret");
  LocalFree(back.pbData);
  // A damaged key file is refused, not replaced.
  std::filesystem::rename(KeyPath(), KeyPath() + ".saved");
  // The temporary stream closes at the end of the statement, so the 5 bytes are on disk before the
  // next call.
  std::ofstream(KeyPath()) << "short";
  EXPECT_FALSE(CryptUnprotectData(&out, nullptr, nullptr, nullptr, nullptr, 0, &back));
  // Protecting must fail too: a silently made new key would strand the older blobs.
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &back));
  std::ifstream kept(KeyPath());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "short");
  std::filesystem::rename(KeyPath() + ".saved", KeyPath());
  LocalFree(out.pbData);
}
