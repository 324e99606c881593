// Data protection on crypto_secretbox with a per-user key kept in the data folder.
#include "platform/data_protection.h"

#include "platform/data_folder.h"
#include "platform/kernel.h"
#include "platform/last_error.h"
#include "platform/posix_io.h"
#include "platform/wide_string.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using bg::posix::OpenRetry;
using bg::posix::ReadAll;

// Seals data into a self-describing blob and opens it again, under a key held in a file of the
// data folder. Both calls follow the same path: BlobArgumentsValid checks the pointers,
// LoadBlobKey reads or creates the user key and mixes in the entropy, then the secret box encrypts
// or authenticates. Inside the box lie a four-byte description length, the description in UTF-16
// and the data. LoadKey also initialises libsodium, so it has to run before any random bytes or
// encryption. Keys and plain text sit in types that wipe themselves on every return path.
constexpr BYTE kMagic[5] = {'B', 'G', 'D', 'P', 1};
// 5 + 24 = 29 bytes stand before the box, which itself starts with a 16-byte authentication tag.
constexpr size_t kHeader = sizeof kMagic + crypto_secretbox_NONCEBYTES;

// A key that wipes itself.
struct Key {
  unsigned char bytes[crypto_secretbox_KEYBYTES];
  Key() { sodium_memzero(bytes, sizeof bytes); }
  // sodium_memzero is used because a plain memset before the end of a lifetime may be optimised
  // away.
  ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

// Secret bytes that wipe themselves.
struct SecretBuffer {
  // Sized once in the constructor. Growing it later could move the bytes and leave an unwiped copy
  // behind.
  std::vector<unsigned char> bytes;
  explicit SecretBuffer(size_t n) : bytes(n) {}
  ~SecretBuffer() { sodium_memzero(bytes.data(), bytes.size()); }
};

// Reads the user's key, creating it on first use. A damaged key file is reported, not replaced
// (blobs made with it would be lost).
bool LoadKey(Key* key) {
  // Keeps threads of this process apart; PublishOnce settles the race with other processes.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // Returns 1 when already initialised, so calling it for every key load is fine.
  if (sodium_init() < 0) {
    std::fprintf(stderr, "data protection: sodium_init failed\n");
    return false;
  }
  const std::optional<std::string> path = bg::DataFile("protect.key");
  if (!path)
    return false;
  // The second round is for a lost creation race: the first finds no file and fails to publish,
  // the second reads the winner's key.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // With O_NOFOLLOW a symbolic link in place of the key file fails with an error other than
    // ENOENT, so it is reported and no key is created.
    const int fd = OpenRetry(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      struct stat st;
      // The checks use the open descriptor, so they describe the very file that is read.
      const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == crypto_secretbox_KEYBYTES &&
                      st.st_uid == geteuid() && ReadAll(fd, key->bytes, sizeof key->bytes);
      // Any group or other permission bit counts: 0644 & 077 is 044. The key stays in use, since
      // replacing it would make existing blobs unreadable.
      if (ok && (st.st_mode & 077)) {
        std::fprintf(stderr, "data protection: %s was readable by others; made private\n", path->c_str());
        fchmod(fd, 0600);
      }
      close(fd);
      if (!ok)
        std::fprintf(stderr, "data protection: key file %s is damaged or not ours; not replaced\n", path->c_str());
      return ok;
    }
    if (errno != ENOENT) {
      std::fprintf(stderr, "data protection: open %s: %s\n", path->c_str(), std::strerror(errno));
      return false;
    }
    // Create it, unless another process wins the race.
    Key fresh;
    randombytes_buf(fresh.bytes, sizeof fresh.bytes);
    const bg::posix::PublishResult published = bg::posix::PublishOnce(*path, fresh.bytes, sizeof fresh.bytes);
    if (published == bg::posix::PublishResult::Published) {
      // The caller gets the new key only once it is stored; otherwise a blob could be sealed with
      // a key that is lost on exit.
      std::memcpy(key->bytes, fresh.bytes, sizeof fresh.bytes);
      return true;
    }
    if (published == bg::posix::PublishResult::Failed) {
      std::fprintf(stderr, "data protection: cannot store the key %s: %s\n", path->c_str(), std::strerror(errno));
      return false;
    }
    // Another process made it meanwhile: read that one.
  }
  return false;
}

// The key for this entropy: the user key itself, or a keyed hash of the entropy.
void DeriveKey(const Key& user, const DATA_BLOB* entropy, Key* out) {
  // Null and zero-length entropy are equivalent, so a blob made with one opens with the other.
  if (!entropy || entropy->cbData == 0) {
    std::memcpy(out->bytes, user.bytes, sizeof out->bytes);
    return;
  }
  // The user key is the hash key, so knowing the entropy alone does not give the blob key.
  crypto_generichash(out->bytes, sizeof out->bytes, entropy->pbData, entropy->cbData, user.bytes, sizeof user.bytes);
}

// The blob key for this entropy; false with ERROR_ACCESS_DENIED when the user key cannot be had.
bool LoadBlobKey(const DATA_BLOB* entropy, Key* out) {
  // The user key lives only in this call and is wiped on return; the caller holds just the derived
  // key.
  Key user;
  if (!LoadKey(&user)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  DeriveKey(user, entropy, out);
  return true;
}

// The argument check of both calls: false with ERROR_INVALID_PARAMETER for a missing or hollow blob.
bool BlobArgumentsValid(const DATA_BLOB* dataIn, const DATA_BLOB* entropy, const DATA_BLOB* dataOut) {
  // A null data pointer is accepted with a zero length. The fields of dataOut are not looked at,
  // as they are output.
  if (!dataIn || !dataOut || (dataIn->cbData && !dataIn->pbData) || (entropy && entropy->cbData && !entropy->pbData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

// dataOut is written only after everything has succeeded, so a failed call leaves it as it was.
BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR description, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                      DWORD, DATA_BLOB* dataOut) {
  if (!BlobArgumentsValid(dataIn, entropy, dataOut))
    return FALSE;
  Key key;
  if (!LoadBlobKey(entropy, &key))
    return FALSE;
  // Plain text: description length (characters), description, data.
  const size_t descriptionLength = description ? wcslen(description) : 0;
  // A description of 8 characters and 28 bytes of data give 4 + 16 + 28 = 48, and a blob of 29 +
  // 16 + 48 = 93 bytes.
  const size_t plainSize = 4 + descriptionLength * 2 + dataIn->cbData;
  // Keeps the whole blob within 0x7FFFFFFF bytes, so the cast to DWORD below loses nothing.
  if (plainSize > 0x7FFFFFFFu - kHeader - crypto_secretbox_MACBYTES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SecretBuffer plain(plainSize);
  // Low byte first whatever the host's byte order: 8 is stored as 08 00 00 00. CryptUnprotectData
  // reads it the same way.
  for (int i = 0; i < 4; ++i)
    plain.bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(descriptionLength >> (8 * i));
  for (size_t i = 0; i < descriptionLength; ++i) {
    plain.bytes[4 + 2 * i] = static_cast<unsigned char>(description[i]);
    plain.bytes[5 + 2 * i] = static_cast<unsigned char>(description[i] >> 8);
  }
  if (dataIn->cbData)
    std::memcpy(plain.bytes.data() + 4 + descriptionLength * 2, dataIn->pbData, dataIn->cbData);

  const size_t outSize = kHeader + crypto_secretbox_MACBYTES + plainSize;
  auto* out = static_cast<BYTE*>(static_cast<void*>(LocalAlloc(LMEM_FIXED, outSize)));
  if (!out)
    return FALSE;
  std::memcpy(out, kMagic, sizeof kMagic);
  unsigned char* nonce = out + sizeof kMagic;
  // A fresh nonce for each blob, because reusing one under the same key would break the cipher.
  // Equal inputs therefore give different blobs.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(out + kHeader, plain.bytes.data(), plainSize, nonce, key.bytes);
  dataOut->pbData = out;
  dataOut->cbData = static_cast<DWORD>(outSize);
  return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                        DWORD, DATA_BLOB* dataOut) {
  if (!BlobArgumentsValid(dataIn, entropy, dataOut))
    return FALSE;
  // Cleared before the later checks, so after a failure past this point the caller holds no stale
  // pointer.
  if (description)
    *description = nullptr;
  const size_t size = dataIn->cbData;
  // The smallest valid blob is 29 + 16 + 4 = 49 bytes, with no description and no data. Testing
  // the size first keeps memcmp inside the input and the subtractions below from wrapping.
  if (size < kHeader + crypto_secretbox_MACBYTES + 4 || std::memcmp(dataIn->pbData, kMagic, sizeof kMagic) != 0) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  Key key;
  if (!LoadBlobKey(entropy, &key))
    return FALSE;
  const size_t plainSize = size - kHeader - crypto_secretbox_MACBYTES;
  SecretBuffer plain(plainSize);
  // The tag is verified before anything is decrypted. A changed nonce, changed ciphertext and a
  // wrong key are indistinguishable here.
  if (crypto_secretbox_open_easy(plain.bytes.data(), dataIn->pbData + kHeader, size - kHeader,
                                 dataIn->pbData + sizeof kMagic, key.bytes) != 0) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  uint32_t descriptionLength = 0;
  for (int i = 0; i < 4; ++i)
    descriptionLength |= static_cast<uint32_t>(plain.bytes[static_cast<size_t>(i)]) << (8 * i);
  // Dividing avoids the 32-bit wrap of doubling the length. With 48 plain bytes the limit is 22
  // characters.
  if (descriptionLength > (plainSize - 4) / 2) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  const size_t dataSize = plainSize - 4 - descriptionLength * 2;
  auto* data = static_cast<BYTE*>(static_cast<void*>(LocalAlloc(LMEM_FIXED, dataSize)));
  if (!data)
    return FALSE;
  if (dataSize)
    std::memcpy(data, plain.bytes.data() + 4 + descriptionLength * 2, dataSize);
  // A blob made without a description yields an empty string here, not null, and it still has to
  // be freed.
  if (description) {
    auto* text = static_cast<WCHAR*>(static_cast<void*>(LocalAlloc(LMEM_FIXED, (descriptionLength + 1) * sizeof(WCHAR))));
    if (!text) {
      // The data is already decrypted but will not reach the caller, so it is wiped before its
      // block is released.
      sodium_memzero(data, dataSize);
      LocalFree(data);
      return FALSE;
    }
    for (uint32_t i = 0; i < descriptionLength; ++i)
      text[i] = static_cast<WCHAR>(plain.bytes[4 + 2 * i] | (plain.bytes[5 + 2 * i] << 8));
    text[descriptionLength] = 0;
    *description = text;
  }
  dataOut->pbData = data;
  dataOut->cbData = static_cast<DWORD>(dataSize);
  return TRUE;
}
