// UpdateInfo: the update download file and its saved state.
#include "online/update_info.h"

#include "app/message_parts.h"
#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/last_error.h"
#include "platform/registry.h"
#include "platform/wide_string.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Keeps a partly downloaded file and the record needed to continue it in step. The record is one
// fixed block in m_state, holding the counts and the file name, which Persist copies to and from a
// registry value. The file's path is derived from the name in that block, so Resume or SetFileName
// has to fill it in before AppendChunk or GetFileSize can work. Resume decides whether the saved
// record still fits the announcement and the file, AppendChunk grows the file, and IsComplete
// compares the result with the announced size and digest.
const WCHAR kKey[] = u"Software\\Veltra\\Backgammon";
const WCHAR kValue[] = u"Update";
constexpr int kReceivedOffset = 4;
constexpr int kCountOffset = 8;
constexpr int kNameOffset = 12;
// 272 - 12 leaves 260 bytes. An accepted name has at most 99, so a NUL always follows it.
constexpr int kNameRoom = kUpdateStateSize - kNameOffset;

// Accepts both cases of hex digits. The cast matters because isxdigit is undefined for negative
// char values.
bool IsHexDigest(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Digests are compared as text and sodium_bin2hex writes lower case, so an upper-case digest must
// be folded first.
std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// An open handle that closes itself.
struct FileHandle {
  // Takes over the handle, so the early returns of the callers close it too. Copying is disabled
  // because two owners would close it twice.
  explicit FileHandle(HANDLE h) : handle(h) {}
  ~FileHandle() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool Ok() const { return handle != INVALID_HANDLE_VALUE; }
  HANDLE handle;
};

}  // namespace

// The name is appended to the folder path, so separators, drive colons and ".." could lead out of
// the folder. The test for ".." is broad: "a..b" is refused as well.
bool IsSafeUpdateFileName(const std::string& name) {
  if (name.empty() || name.size() > kUpdateNameBytes || name.front() == '.') {
    return false;
  }
  if (name.find("..") != std::string::npos) {
    return false;
  }
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '/' || c == '\\' || c == ':') {
      return false;
    }
  }
  return true;
}

std::optional<UpdateAnnouncement> ReadUpdateAnnouncement(const MessageParts& reply) {
  UpdateAnnouncement announcement;
  announcement.fileName = reply.Text(2);
  const std::optional<int32_t> size = reply.ParseInt(5);
  const std::optional<int32_t> count = reply.ParseInt(7);
  announcement.sha256 = Lower(reply.Text(4));
  if (!IsSafeUpdateFileName(announcement.fileName) || !size || !count || !IsHexDigest(announcement.sha256)) {
    return std::nullopt;
  }
  // The chunks must be able to hold the file: 4000 bytes in 2 chunks is refused, as 2 x 1536 =
  // 3072, while 3 chunks give room for 4608.
  if (*size < 1 || *size > kUpdateMaxSize || *count < 1 || *count > kUpdateMaxChunks ||
      int64_t{*count} * kUpdateChunkBytes < *size) {
    return std::nullopt;
  }
  announcement.size = *size;
  announcement.chunkCount = *count;
  return announcement;
}

UpdateInfo::UpdateInfo(const WCHAR* folder, int announcedSize) : m_announcedSize(announcedSize) {
  m_folder = folder != nullptr ? folder : u"";
  // DevicePath puts in its own backslash, so trailing ones are removed here.
  while (!m_folder.empty() && m_folder.back() == u'\\') {
    m_folder.pop_back();
  }
}

// Writes the lowest byte first whatever the machine's byte order, so 1536 (0x600) is stored as 00
// 06 00 00. GetField reverses this.
void UpdateInfo::SetField(int offset, int value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    m_state[offset + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
  }
}

int UpdateInfo::GetField(int offset) const {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    v |= static_cast<uint32_t>(m_state[offset + i]) << (8 * i);
  }
  return static_cast<int>(v);
}

int UpdateInfo::GetChunksReceived() const {
  return GetField(kReceivedOffset);
}

int UpdateInfo::GetChunkCount() const {
  return GetField(kCountOffset);
}

std::string UpdateInfo::GetFileName() const {
  const char* name = reinterpret_cast<const char*>(m_state + kNameOffset);
  // The length is bounded because a block loaded from the registry may lack the NUL.
  return std::string(name, strnlen(name, kNameRoom));
}

bool UpdateInfo::SetFileName(const std::string& name) {
  if (!IsSafeUpdateFileName(name)) {
    return false;
  }
  // Clearing the whole room first leaves no tail of a longer old name and supplies the terminating
  // NUL.
  std::memset(m_state + kNameOffset, 0, kNameRoom);
  std::memcpy(m_state + kNameOffset, name.data(), name.size());
  return true;
}

// A load creates the key as well when it cannot be opened, so a first run ends in the "nothing
// saved" case and not in a failure.
bool UpdateInfo::Persist(int mode) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
        ERROR_SUCCESS) {
      return false;
    }
  }
  bool ok = true;
  if (mode == 1) {
    ok = RegSetValueExW(key, kValue, 0, REG_BINARY, m_state, kUpdateStateSize) == ERROR_SUCCESS;
  } else {
    // Read into a separate block, so that a value of the wrong type or size leaves m_state
    // untouched.
    uint8_t block[kUpdateStateSize] = {};
    DWORD type = 0;
    DWORD size = sizeof block;
    const LONG result = RegQueryValueExW(key, kValue, nullptr, &type, block, &size);
    if (result == ERROR_FILE_NOT_FOUND) {
      ok = true;  // nothing saved yet: the block stays as it was
    } else if (result != ERROR_SUCCESS || type != REG_BINARY || size != kUpdateStateSize) {
      ok = false;
    } else {
      std::memcpy(m_state, block, sizeof block);
      // A stored name that is not a plain file name is never used.
      if (!IsSafeUpdateFileName(GetFileName())) {
        std::memset(m_state + kNameOffset, 0, kNameRoom);
      }
    }
  }
  RegCloseKey(key);
  return ok;
}

bool UpdateInfo::SetChunksReceived(int n) {
  SetField(kReceivedOffset, n);
  return Persist(1);
}

bool UpdateInfo::SetChunkCount(int n) {
  SetField(kCountOffset, n);
  return Persist(1);
}

std::u16string UpdateInfo::DevicePath() const {
  return m_folder + u"\\" + bg::FromCodePage1252(GetFileName());
}

std::optional<std::string> UpdateInfo::GetHostPath() const {
  if (!IsSafeUpdateFileName(GetFileName())) {
    return std::nullopt;
  }
  return bg::MapDevicePath(DevicePath());
}

int64_t UpdateInfo::GetFileSize() const {
  // Without a valid name the path would be just the folder, so this is checked before opening.
  if (!GetHostPath()) {
    return -1;
  }
  const std::u16string path = DevicePath();
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.Ok()) {
    return -1;
  }
  DWORD high = 0;
  const DWORD low = ::GetFileSize(file.handle, &high);
  return static_cast<int64_t>((uint64_t{high} << 32) | low);
}

bool UpdateInfo::AppendChunk(const char* data, int length) {
  if (m_announcedSize <= 0 || length < 0 || (length > 0 && data == nullptr) || !GetHostPath()) {
    return false;
  }
  CreateDirectoryW(m_folder.c_str(), nullptr);  // the folder may exist already
  const std::u16string path = DevicePath();
  // OPEN_ALWAYS creates the file for the first chunk and keeps the existing bytes for later ones.
  FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Ok()) {
    return false;
  }
  DWORD high = 0;
  const DWORD low = ::GetFileSize(file.handle, &high);
  // INVALID_FILE_SIZE can also be the low half of a real size, so only the last error tells a
  // failure apart. The same goes for SetFilePointer below.
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
    return false;
  }
  const int64_t current = static_cast<int64_t>((uint64_t{high} << 32) | low);
  if (SetFilePointer(file.handle, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
      GetLastError() != ERROR_SUCCESS) {
    return false;
  }
  // With 4000 bytes announced and 3072 stored, at most 928 more are written. Anything beyond that
  // is cut off and still counts as success, so a caller that must notice an overlong chunk has to
  // check the total first, as OnChunk does.
  const int64_t room = std::max<int64_t>(0, m_announcedSize - current);
  const DWORD toWrite = static_cast<DWORD>(std::min<int64_t>(length, room));
  if (toWrite == 0) {
    return true;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(file.handle, data, toWrite, &written, nullptr);
  return ok && written == toWrite;
}

bool UpdateInfo::IsComplete(const std::string& sha256Hex) const {
  // The cheap comparisons come first, so an unfinished file is not read through for its digest.
  if (GetChunkCount() < 1 || GetChunksReceived() != GetChunkCount() || GetFileSize() != m_announcedSize) {
    return false;
  }
  const std::string digest = FileSha256(DevicePath());
  // An empty digest means that the file could not be read, and must not match an empty argument.
  return !digest.empty() && digest == Lower(sha256Hex);
}

int UpdateInfo::Resume(const UpdateAnnouncement& announcement) {
  // The result can be ignored: after a failed load a new object's block is still empty, its name
  // matches no announced file, and the download starts afresh.
  Persist(0);
  const int received = GetChunksReceived();
  const int64_t size = GetFileSize();
  // After 2 chunks the file may hold up to 3072 bytes. If the program stopped between appending
  // chunk 2 and saving the count, 1 chunk is recorded for 3072 bytes, which does not fit, and the
  // download starts again. A count equal to the total is not resumed either, as no chunk would be
  // left to ask for.
  const bool same = GetFileName() == announcement.fileName && GetChunkCount() == announcement.chunkCount &&
                    received >= 0 && received < announcement.chunkCount &&
                    ((received == 0 && size <= 0) ||
                     (received > 0 && size > 0 && size <= int64_t{received} * kUpdateChunkBytes &&
                      size <= announcement.size));
  if (same) {
    return received;
  }
  // Another download, or a state that does not fit the file: start again.
  if (IsSafeUpdateFileName(GetFileName())) {
    // Has to run before the block is cleared, because the old file's path comes from the old name.
    Discard();
  } else {
    ClearState();
  }
  std::memset(m_state, 0, sizeof m_state);
  SetFileName(announcement.fileName);
  // A leftover file with the new name would otherwise stay in front of the first chunk, since
  // AppendChunk adds to whatever is there.
  DeleteFileW(DevicePath().c_str());
  SetField(kCountOffset, announcement.chunkCount);
  Persist(1);
  return 0;
}

void UpdateInfo::Discard() {
  if (GetHostPath()) {
    DeleteFileW(DevicePath().c_str());
  }
  ClearState();
}

// Removes only the registry value. The block in memory keeps its name and counts, so GetFileSize
// still finds a completed file afterwards.
void UpdateInfo::ClearState() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, kValue);
    RegCloseKey(key);
  }
}

std::string FileSha256(const std::u16string& devicePath) {
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure.
  if (sodium_init() < 0) {
    return {};
  }
  FileHandle file(CreateFileW(devicePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.Ok()) {
    return {};
  }
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  char buffer[8192];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.handle, buffer, sizeof buffer, &read, nullptr)) {
      return {};
    }
    // A successful read of 0 bytes marks the end of the file; a failed read has already returned
    // an empty digest above.
    if (read == 0) {
      break;
    }
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer), read);
  }
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}
