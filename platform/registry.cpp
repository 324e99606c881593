// The registry's file stores: parse and check, change a copy, write it atomically, then adopt it.
#include "platform/registry.h"

#include "platform/data_folder.h"
#include "platform/posix_io.h"
#include "platform/wide_string.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Serves registry calls from memory and rewrites a whole store on each change. Every call locks
// the one Registry; those that read or change keys turn the handle into a hive number and a path
// and load that hive on first use. Reads look up folded names in the maps. Changes go through
// Commit, which edits a copy, has WriteStore put it on disk and only then replaces the hive in
// memory. Serialise and Parse must agree on the layout: these eight bytes, a key count, the keys
// with their values, and a CRC-32 of all that precedes it.
constexpr char kMagic[8] = {'B', 'G', 'R', 'E', 'G', '\x01', '\r', '\n'};

// The name keeps the spelling of the latest set; lookups go by the folded map key in Key.
struct Value {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct Key {
  std::u16string path;                       // as first created, components joined by '\'
  std::map<std::u16string, Value> values;    // by folded name
};

// One root key's store: keys by folded path ("" is the root itself).
struct Hive {
  // The map is flat: A\B is an entry of its own, not a child held by A, so creating a key has to
  // add its parents explicitly.
  std::map<std::u16string, Key> keys;
};

struct HiveState {
  bool loaded = false;
  bool writable = true;  // false when the store exists but could not be read
  Hive hive;
};

// Lower-cases ASCII and Latin-1 capitals by adding 32, so 0xC4 becomes 0xE4. 0xD7 is the
// multiplication sign, not a letter. Other characters pass unchanged and therefore compare
// exactly.
std::u16string Fold(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
      c = static_cast<char16_t>(c + 32);
  return out;
}

// Splits on '\', drops empty components; returns the normalised path.
std::u16string NormalisePath(std::u16string_view path) {
  std::u16string out;
  std::u16string part;
  auto flush = [&] {
    if (part.empty())
      return;
    if (!out.empty())
      out.push_back(u'\\');
    out += part;
    part.clear();
  };
  for (char16_t c : path) {
    if (c == u'\\')
      flush();
    else
      part.push_back(c);
  }
  // The last component may have no backslash after it to trigger the flush.
  flush();
  return out;
}

// An empty side adds no backslash, so a subkey opened from a root, whose path is empty, gets its
// plain path.
std::u16string Join(const std::u16string& a, const std::u16string& b) {
  if (a.empty())
    return b;
  if (b.empty())
    return a;
  return a + u"\\" + b;
}

// A handle stands for a path, not a pointer into the maps, so it survives Commit replacing the
// hive and a reload from disk.
struct OpenKey {
  int hive;  // 0 local machine, 1 current user
  std::u16string path;  // normalised, original case
};

struct Registry {
  std::mutex mutex;  // guards everything below
  HiveState hives[2];
  std::unordered_map<uintptr_t, OpenKey> open;
  // Counts up by 4 from a multiple of 4, so no handle can equal the root values 0x80000001 and
  // 0x80000002.
  uintptr_t nextHandle = 0x1000;
  bg::registry::Fault fault = bg::registry::Fault::None;
  int faultCountdown = 0;
  bool faultFired = false;
};

Registry& GetRegistry() {
  // Never freed, so calls made while static objects are being destroyed still find a live registry
  // and mutex.
  static auto* registry = new Registry;
  return *registry;
}

const char* HiveFileName(int hive) {
  return hive == 0 ? "HKEY_LOCAL_MACHINE.reg" : "HKEY_CURRENT_USER.reg";
}

// ---- Serialisation ----

void PutU32(std::vector<BYTE>& out, uint32_t v) {
  // Lowest byte first, whatever the machine's own order: 0x12345678 is written as 78 56 34 12.
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// The count is in UTF-16 units, not bytes: "Ab" becomes 02 00 00 00 41 00 62 00.
void PutText(std::vector<BYTE>& out, const std::u16string& s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  for (char16_t c : s) {
    out.push_back(static_cast<BYTE>(c));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
}

std::vector<BYTE> Serialise(const Hive& hive) {
  std::vector<BYTE> out(kMagic, kMagic + 8);
  PutU32(out, static_cast<uint32_t>(hive.keys.size()));
  for (const auto& [folded, key] : hive.keys) {
    PutText(out, key.path);
    PutU32(out, static_cast<uint32_t>(key.values.size()));
    for (const auto& [name, value] : key.values) {
      PutText(out, value.name);
      PutU32(out, value.type);
      PutU32(out, static_cast<uint32_t>(value.data.size()));
      out.insert(out.end(), value.data.begin(), value.data.end());
    }
  }
  PutU32(out, static_cast<uint32_t>(crc32(0, out.data(), static_cast<uInt>(out.size()))));
  return out;
}

// Reads fields from just after the magic up to end, and refuses one that would run past it. m_pos
// never exceeds m_end, so the subtractions in the checks cannot wrap.
class Reader {
 public:
  Reader(const std::vector<BYTE>& bytes, size_t end) : m_bytes(bytes), m_end(end) {}
  bool U32(uint32_t* v) {
    if (m_end - m_pos < 4)
      return false;
    *v = 0;
    for (int i = 0; i < 4; ++i)
      *v |= static_cast<uint32_t>(m_bytes[m_pos++]) << (8 * i);
    return true;
  }
  bool Text(std::u16string* s) {
    uint32_t n;
    // The count is compared with the bytes left before the resize, so a bad count cannot ask for a
    // huge allocation.
    if (!U32(&n) || (m_end - m_pos) / 2 < n)
      return false;
    s->resize(n);
    for (uint32_t i = 0; i < n; ++i, m_pos += 2)
      (*s)[i] = static_cast<char16_t>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
    return true;
  }
  bool Bytes(std::vector<BYTE>* out, uint32_t n) {
    if (m_end - m_pos < n)
      return false;
    out->assign(m_bytes.begin() + static_cast<ptrdiff_t>(m_pos), m_bytes.begin() + static_cast<ptrdiff_t>(m_pos + n));
    m_pos += n;
    return true;
  }
  bool AtEnd() const { return m_pos == m_end; }

 private:
  const std::vector<BYTE>& m_bytes;
  const size_t m_end;
  size_t m_pos = 8;
};

// Parses a store; on failure returns a reason.
std::optional<Hive> Parse(const std::vector<BYTE>& bytes, const char** reason) {
  // 16 bytes is the smallest store: 8 of magic, 4 of key count and 4 of CRC. The check also keeps
  // the size() - 4 below from wrapping.
  if (bytes.size() < 16 || std::memcmp(bytes.data(), kMagic, 8) != 0) {
    *reason = "not a registry store";
    return std::nullopt;
  }
  const size_t body = bytes.size() - 4;
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i)
    stored |= static_cast<uint32_t>(bytes[body + static_cast<size_t>(i)]) << (8 * i);
  if (stored != static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(body)))) {
    *reason = "checksum mismatch";
    return std::nullopt;
  }
  Reader r(bytes, body);
  Hive hive;
  uint32_t keys;
  if (!r.U32(&keys)) {
    *reason = "truncated";
    return std::nullopt;
  }
  for (uint32_t k = 0; k < keys; ++k) {
    Key key;
    uint32_t values;
    if (!r.Text(&key.path) || !r.U32(&values)) {
      *reason = "truncated key";
      return std::nullopt;
    }
    for (uint32_t v = 0; v < values; ++v) {
      Value value;
      uint32_t size;
      if (!r.Text(&value.name) || !r.U32(&value.type) || !r.U32(&size) || !r.Bytes(&value.data, size)) {
        *reason = "truncated value";
        return std::nullopt;
      }
      // The file holds only original spellings; the folded lookup names are worked out again here.
      // If two names fold alike, the later one wins.
      key.values[Fold(value.name)] = std::move(value);
    }
    const std::u16string folded = Fold(key.path);
    hive.keys[folded] = std::move(key);
  }
  if (!r.AtEnd()) {
    *reason = "trailing bytes";
    return std::nullopt;
  }
  return hive;
}

// ---- File I/O ----

std::optional<std::string> StoreFolder() {
  std::optional<std::string> folder = bg::DataFile("registry");
  if (!folder)
    return std::nullopt;
  // An existing folder is the normal case after the first run, so EEXIST is no failure.
  if (mkdir(folder->c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "registry: mkdir %s: %s\n", folder->c_str(), std::strerror(errno));
    return std::nullopt;
  }
  return folder;
}

// Writes the store; false (with a message) on failure. Applies the armed fault.
bool WriteStore(Registry& reg, int hive, const Hive& contents) {
  using bg::registry::Fault;
  Fault fault = Fault::None;
  // Counts only while a fault is armed. With a countdown of 2 the first write lowers it to 1 and
  // goes ahead, the second reaches 0 and fails. Disarming here makes the fault strike once.
  if (reg.fault != Fault::None && --reg.faultCountdown == 0) {
    fault = reg.fault;
    reg.fault = Fault::None;
    reg.faultFired = true;
  }
  if (fault == Fault::FailWrite)
    return false;
  const std::optional<std::string> folder = StoreFolder();
  if (!folder)
    return false;
  const std::string path = *folder + "/" + HiveFileName(hive);
  // The temporary file sits in the same folder as the store because rename replaces a file
  // atomically only within one file system.
  const std::string temp = path + ".tmp";
  const std::vector<BYTE> bytes = Serialise(contents);
  const int fd = bg::posix::OpenRetry(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "registry: open %s: %s\n", temp.c_str(), std::strerror(errno));
    return false;
  }
  const size_t count = fault == Fault::TornWrite ? bytes.size() / 2 : bytes.size();
  // The contents are flushed before the rename; otherwise a crash could leave the store's name
  // pointing at data that never reached the disk.
  const bool written = bg::posix::WriteAll(fd, bytes.data(), count) && bg::posix::FsyncRetry(fd);
  // Saved because close may overwrite errno before the message below uses it.
  const int savedErrno = errno;
  close(fd);
  if (fault == Fault::TornWrite || fault == Fault::CrashBeforeRename)
    return false;  // the "crash": the temporary file stays as it is
  if (!written) {
    std::fprintf(stderr, "registry: write %s: %s\n", temp.c_str(), std::strerror(savedErrno));
    unlink(temp.c_str());
    return false;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "registry: rename %s: %s\n", temp.c_str(), std::strerror(errno));
    unlink(temp.c_str());
    return false;
  }
  // The new name is an entry of the folder, so the folder needs a flush of its own besides that of
  // the file.
  const int dir = bg::posix::OpenRetry(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    bg::posix::FsyncRetry(dir);
    close(dir);
  }
  return true;
}

// Reads the store file into the state once. A damaged file is reported and set aside.
void EnsureLoaded(HiveState& state, int hive) {
  if (state.loaded)
    return;
  // Set before reading, so a failed load is neither retried nor reported again on every call; only
  // ReloadForTests clears it.
  state.loaded = true;
  state.writable = true;
  // ReloadForTests leaves the old contents in place, so they are dropped here. The root entry must
  // exist, since lookups through a root handle search for the empty path.
  state.hive = Hive{};
  state.hive.keys[u""] = Key{};
  const std::optional<std::string> folder = StoreFolder();
  if (!folder) {
    state.writable = false;
    return;
  }
  const std::string path = *folder + "/" + HiveFileName(hive);
  unlink((path + ".tmp").c_str());  // the remains of an interrupted write
  const int fd = bg::posix::OpenRetry(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is a first start: the hive holds just its root and stays writable. After
    // other errors an unread store may exist, so Commit is barred from replacing it.
    if (errno != ENOENT) {
      std::fprintf(stderr, "registry: cannot read %s: %s; changes will not be saved\n", path.c_str(),
                   std::strerror(errno));
      state.writable = false;
    }
    return;
  }
  std::vector<BYTE> bytes;
  BYTE buf[65536];
  bool readOk = true;
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      readOk = false;
      break;
    }
    if (n == 0)
      break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  close(fd);
  if (!readOk) {
    std::fprintf(stderr, "registry: cannot read %s: %s; changes will not be saved\n", path.c_str(), std::strerror(errno));
    state.writable = false;
    return;
  }
  const char* reason = "";
  std::optional<Hive> parsed = Parse(bytes, &reason);
  if (parsed) {
    state.hive = std::move(*parsed);
    // Adds the root if the file had none and leaves an existing one alone.
    state.hive.keys.try_emplace(u"");
    return;
  }
  std::string aside = path + ".damaged";
  // Tries .damaged, then .damaged.1, .damaged.2 and so on until a name is free, because rename
  // would replace a copy set aside earlier.
  for (int i = 1; access(aside.c_str(), F_OK) == 0; ++i)
    aside = path + ".damaged." + std::to_string(i);
  // While the damaged file still has the store's name, the next write would replace it, so writing
  // is turned off.
  if (rename(path.c_str(), aside.c_str()) != 0) {
    std::fprintf(stderr, "registry: store %s is damaged (%s) and cannot be set aside: %s; changes will not be saved\n",
                 path.c_str(), reason, std::strerror(errno));
    state.writable = false;
    return;
  }
  std::fprintf(stderr, "registry: store %s is damaged (%s); set aside as %s, starting empty\n", path.c_str(), reason,
               aside.c_str());
}

// Resolves a handle to (hive, path); false for an unknown handle. Called with the lock held.
bool Resolve(Registry& reg, HKEY key, int* hive, std::u16string* path) {
  const auto value = reinterpret_cast<uintptr_t>(key);
  if (value == 0x80000002u || value == 0x80000001u) {
    *hive = value == 0x80000002u ? 0 : 1;
    path->clear();
    return true;
  }
  auto it = reg.open.find(value);
  if (it == reg.open.end())
    return false;
  *hive = it->second.hive;
  *path = it->second.path;
  return true;
}

// Resolves a handle and loads its hive; nullopt for an unknown handle. Lock held.
std::optional<OpenKey> ResolveLoaded(Registry& reg, HKEY key) {
  OpenKey at{};
  if (!Resolve(reg, key, &at.hive, &at.path))
    return std::nullopt;
  // Loading waits until a call needs this hive, so using one root does not read the other's file.
  EnsureLoaded(reg.hives[at.hive], at.hive);
  return at;
}

HKEY NewHandle(Registry& reg, int hive, const std::u16string& path) {
  const uintptr_t value = reg.nextHandle;
  reg.nextHandle += 4;
  reg.open.emplace(value, OpenKey{hive, path});
  return reinterpret_cast<HKEY>(value);
}

// Applies `change` to a copy of the hive, writes it and adopts it. Lock held.
template <class Change>
LONG Commit(Registry& reg, int hive, Change change) {
  HiveState& state = reg.hives[hive];
  if (!state.writable)
    return ERROR_CANTWRITE;
  // The change works on a copy so that a failed write leaves memory as it was: the copy is simply
  // dropped. This also means each change costs a copy and a rewrite of the whole hive.
  Hive copy = state.hive;
  change(copy);
  if (!WriteStore(reg, hive, copy))
    return ERROR_CANTWRITE;
  state.hive = std::move(copy);
  return ERROR_SUCCESS;
}

}  // namespace

// A null or empty subKey finds the parent itself. The new handle takes the path as stored, not as
// the caller spelled it. The options and access arguments are ignored.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result)
    return ERROR_INVALID_PARAMETER;
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  const std::optional<OpenKey> at = ResolveLoaded(reg, key);
  if (!at)
    return ERROR_INVALID_HANDLE;
  const auto& keys = reg.hives[at->hive].hive.keys;
  auto it = keys.find(Fold(Join(at->path, NormalisePath(subKey ? subKey : u""))));
  if (it == keys.end())
    return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(reg, at->hive, it->second.path);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, SECURITY_ATTRIBUTES*, PHKEY result,
                     LPDWORD disposition) {
  if (!result || !subKey)
    return ERROR_INVALID_PARAMETER;
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  const std::optional<OpenKey> at = ResolveLoaded(reg, key);
  if (!at)
    return ERROR_INVALID_HANDLE;
  const int hive = at->hive;
  const auto& keys = reg.hives[hive].hive.keys;
  const std::u16string path = Join(at->path, NormalisePath(subKey));
  auto it = keys.find(Fold(path));
  // Opening an existing key returns before Commit, so it writes nothing and works even when the
  // store is not writable.
  if (it != keys.end()) {
    if (disposition)
      *disposition = REG_OPENED_EXISTING_KEY;
    *result = NewHandle(reg, hive, it->second.path);
    return ERROR_SUCCESS;
  }
  const LONG status = Commit(reg, hive, [&](Hive& h) {
    // The key and every missing key above it.
    std::u16string prefix;
    // Stops at each backslash and at the end: for A\B the prefixes are A at 1 and A\B at 3.
    // Existing parents keep their values and spelling, because the path is set only where it is
    // empty.
    for (size_t pos = 0; pos <= path.size(); ++pos) {
      if (pos != path.size() && path[pos] != u'\\')
        continue;
      prefix = path.substr(0, pos);
      Key& k = h.keys[Fold(prefix)];
      if (k.path.empty())
        k.path = prefix;
    }
  });
  if (status != ERROR_SUCCESS)
    return status;
  if (disposition)
    *disposition = REG_CREATED_NEW_KEY;
  *result = NewHandle(reg, hive, path);
  return ERROR_SUCCESS;
}

// A null name means the value stored under the empty name. With data null, the call reports type
// and size and copies nothing.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (data && !size)
    return ERROR_INVALID_PARAMETER;
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  const std::optional<OpenKey> at = ResolveLoaded(reg, key);
  if (!at)
    return ERROR_INVALID_HANDLE;
  const auto& keys = reg.hives[at->hive].hive.keys;
  auto k = keys.find(Fold(at->path));
  if (k == keys.end())
    return ERROR_FILE_NOT_FOUND;  // the key went away
  auto v = k->second.values.find(Fold(valueName ? valueName : u""));
  if (v == k->second.values.end())
    return ERROR_FILE_NOT_FOUND;
  const Value& value = v->second;
  // Set before the size check, so the caller learns the type even when the answer is
  // ERROR_MORE_DATA.
  if (type)
    *type = value.type;
  const auto needed = static_cast<DWORD>(value.data.size());
  if (!data) {
    if (size)
      *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  // An empty vector may return a null data(), which memcpy must not be given even for zero bytes.
  if (needed)
    std::memcpy(data, value.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size)
    return ERROR_INVALID_PARAMETER;
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  const std::optional<OpenKey> at = ResolveLoaded(reg, key);
  if (!at)
    return ERROR_INVALID_HANDLE;
  const std::u16string folded = Fold(at->path);
  // Checked before the commit because operator[] in the change would otherwise create the key
  // silently.
  if (!reg.hives[at->hive].hive.keys.count(folded))
    return ERROR_FILE_NOT_FOUND;
  const std::u16string name = valueName ? valueName : u"";
  return Commit(reg, at->hive, [&](Hive& h) {
    Value& v = h.keys[folded].values[Fold(name)];
    // Setting "NAME" over "Name" reuses the same entry and takes over the new spelling.
    v.name = name;
    v.type = type;
    v.data.assign(data, data + size);
  });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  const std::optional<OpenKey> at = ResolveLoaded(reg, key);
  if (!at)
    return ERROR_INVALID_HANDLE;
  const auto& keys = reg.hives[at->hive].hive.keys;
  const std::u16string folded = Fold(at->path);
  const std::u16string name = Fold(valueName ? valueName : u"");
  auto k = keys.find(folded);
  // A missing value is reported here, before Commit, so deleting nothing does not rewrite the
  // store.
  if (k == keys.end() || !k->second.values.count(name))
    return ERROR_FILE_NOT_FOUND;
  return Commit(reg, at->hive, [&](Hive& h) { h.keys[folded].values.erase(name); });
}

LONG RegCloseKey(HKEY key) {
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  const auto value = reinterpret_cast<uintptr_t>(key);
  // The roots are fixed values that are not in the open table; closing one succeeds and has no
  // effect. Closing another handle twice gives ERROR_INVALID_HANDLE the second time.
  if (value == 0x80000002u || value == 0x80000001u)
    return ERROR_SUCCESS;
  return reg.open.erase(value) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Checks only that the handle is known; it does not load the hive or touch the file.
LONG RegFlushKey(HKEY key) {
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  int hive;
  std::u16string path;
  return Resolve(reg, key, &hive, &path) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;  // every change is durable already
}

namespace bg::registry {

void InjectFault(Fault fault, int n) {
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  // An n of zero or less disarms, since the countdown would never come to 0 by decrementing.
  // Arming again also clears the fired flag.
  reg.fault = n > 0 ? fault : Fault::None;
  reg.faultCountdown = n;
  reg.faultFired = false;
}

bool FaultFired() {
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  return reg.faultFired;
}

// Clears only the flags; EnsureLoaded replaces the contents at the next use. Open handles and an
// armed fault are left as they are.
void ReloadForTests() {
  Registry& reg = GetRegistry();
  std::lock_guard lock(reg.mutex);
  for (HiveState& state : reg.hives)
    state.loaded = false;
}

}  // namespace bg::registry
