// K7Options: the settings, statistics and club-server settings kept in the registry.
#include "app/k7_options.h"

#include "app/k7_log.h"
#include "platform/data_protection.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/wide_format.h"
#include "platform/wide_string.h"

#include <cstring>
#include <string>

namespace {

// Keeps the settings, statistics and club-server parameters in memory and moves them to and from
// two registry keys. The constructor fills in defaults, Load replaces those for which it finds a
// usable value, and Save writes everything back. The destructor saves too, but Save writes only
// after a successful Load and when not read-only. Options and Stats travel as whole binary
// records, the server values as texts located through offset tables. The password and guest
// identity live in members of their own and are stored encrypted, while their fields in the Stats
// record are written as zeros.
constexpr const WCHAR* kMainKey = u"Software\\Veltra\\Backgammon";
constexpr const WCHAR* kServerKey = u"Software\\Veltra\\Backgammon\\TM";

// The constructor copies entry i into chatPhrases[i], a field of 60 characters, so a default text
// may have at most 59.
constexpr const WCHAR* kDefaultPhrases[K7Options::kPhraseCount] = {
    u"Hello",          u"Nice try",          u"Next time",
    u"Play again?",    u"Good job",          u"Good game",
    u"Oops!",          u"Ouch!",             u"Not again!",
    u"It's your turn", u"Are you still there?", u"Sorry, I have to go",
    u"Yes",            u"No",                u"Goodbye",
    u"Thank you",      u"You're welcome",    u"It was luck",
    u"Be right back...", u"OK, I'm back",    u"LOL",
    u"See you later",  u"Cool",              u"Not sure",
};

struct SmileyDef {
  const WCHAR* text;
  const char* image;
};
// The order here is the index order of GetSmiley: index 0 gives ":)" and index 14 gives "(i)".
constexpr SmileyDef kSmileys[K7Options::kSmileyCount] = {
    {u":)", "1.Smile"},          {u":o", "2.Surprised"},     {u"(y)", "3.Thumbs up"},
    {u"(n)", "4.Thumbs down"},   {u"(f)", "5.Red rose"},     {u":d", "6.Open-mouthed"},
    {u":p", "7.Tongue out"},     {u":(", "8.Sad"},           {u":|", "9.Disappointed"},
    {u":$", "10.Embarrassed"},   {u":@", "11.Angry"},        {u"(6)", "12.Devilish"},
    {u"8o|", "13.Baring teeth"}, {u"+o(", "14.Sick"},        {u"(i)", "15.Light bulb"},
};

// The protected values: the entropy binds each blob to its own value, so one cannot stand in
// for the other.
constexpr char kPasswordEntropy[] = "Backgammon remembered password";
// Decryption needs the same entropy bytes as encryption, so changing either string makes the
// values already stored unreadable.
constexpr char kTicketEntropy[] = "Backgammon guest identity";

// The eight values of "TM" in record order.
struct ServerText {
  const WCHAR* name;
  size_t offset;
  size_t size;
};
// Load and Save both walk this table, so a new text needs only a new row. The size is the field's
// full capacity, including the NUL.
constexpr ServerText kServerTexts[] = {
    {u"DNS", offsetof(NetClientParams, dns), sizeof(NetClientParams::dns)},
    {u"IP", offsetof(NetClientParams, ip), sizeof(NetClientParams::ip)},
    {u"DefaultDNS", offsetof(NetClientParams, defaultDns), sizeof(NetClientParams::defaultDns)},
    {u"DefaultIP", offsetof(NetClientParams, defaultIp), sizeof(NetClientParams::defaultIp)},
    {u"BrowseURL", offsetof(NetClientParams, browseUrl), sizeof(NetClientParams::browseUrl)},
};
struct ServerNumber {
  const WCHAR* name;
  size_t offset;
};
// Each of these fields is copied as four raw bytes through an int32_t, so a row must point at a
// 32-bit integer member.
constexpr ServerNumber kServerNumbers[] = {
    {u"Port", offsetof(NetClientParams, port)},
    {u"Reconnect count", offsetof(NetClientParams, reconnectCount)},
    {u"Reconnect delay", offsetof(NetClientParams, reconnectDelay)},
};

// Copies at most capacity - 1 characters and fills the rest with zeros, so nothing of a longer
// earlier text stays behind in a record that is stored whole. A null source gives an empty text.
void CopyWide(WCHAR* dst, size_t capacity, const WCHAR* src) {
  size_t i = 0;
  for (; src != nullptr && src[i] != 0 && i + 1 < capacity; ++i) dst[i] = src[i];
  for (size_t j = i; j < capacity; ++j) dst[j] = 0;
}

// Terminates a text field in place; false when it held no NUL.
template <size_t N>
bool Terminate(WCHAR (&field)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (field[i] == 0) return true;
  // Without a NUL the last character is given up for one: a full field of 60 keeps its first 59.
  field[N - 1] = 0;
  return false;
}

std::string Narrow(const WCHAR* text) {
  return bg::ToUtf8(text);
}

// Opens the key, creating it when it does not exist; null (logged) when neither works.
HKEY OpenOrCreate(const WCHAR* path) {
  // The caller closes the returned key with RegCloseKey.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, 0, &key) == ERROR_SUCCESS) return key;
  DWORD disposition = 0;
  LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition);
  if (rc == ERROR_SUCCESS) return key;
  K7Log("registry key %s can be neither opened nor created (error %ld)", Narrow(path).c_str(), static_cast<long>(rc));
  return nullptr;
}

// The whole value: its type and bytes; false when it does not exist or cannot be read.
bool ReadValue(HKEY key, const WCHAR* name, DWORD* type, std::vector<BYTE>* bytes) {
  // The first query has no buffer and only yields the type and the size; the second fetches the
  // bytes. The result is cut to the length the second query reports.
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return false;
  bytes->assign(size, 0);
  DWORD got = size;
  if (RegQueryValueExW(key, name, nullptr, type, size ? bytes->data() : nullptr, &got) != ERROR_SUCCESS) {
    K7Log("registry value %s cannot be read", Narrow(name).c_str());
    return false;
  }
  bytes->resize(got);
  return true;
}

bool WriteValue(HKEY key, const WCHAR* name, DWORD type, const void* data, DWORD size) {
  LONG rc = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
  if (rc == ERROR_SUCCESS) return true;
  K7Log("registry value %s was not written (error %ld)", Narrow(name).c_str(), static_cast<long>(rc));
  return false;
}

// Reads a protected text value into `text` (80 characters); empty (logged) when it is changed,
// foreign or not a text.
void ReadProtected(HKEY key, const WCHAR* name, const char* entropyText, WCHAR* text) {
  // Set empty first, so every early return below leaves a valid empty text.
  text[0] = 0;
  DWORD type = 0;
  std::vector<BYTE> blob;
  if (!ReadValue(key, name, &type, &blob)) return;
  if (type != REG_BINARY) {
    K7Log("registry value %s is not binary; ignored", Narrow(name).c_str());
    return;
  }
  DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
  DATA_BLOB entropy{static_cast<DWORD>(std::strlen(entropyText)),
                    reinterpret_cast<BYTE*>(const_cast<char*>(entropyText))};
  DATA_BLOB out{0, nullptr};
  if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    K7Log("registry value %s cannot be unprotected (changed or from another user); left empty", Narrow(name).c_str());
    return;
  }
  size_t chars = out.cbData / 2;
  // The stored bytes carry no NUL, and one must still fit into the 80 characters: 158 bytes are 79
  // characters and pass, 160 bytes are 80 and are refused. An odd byte count cannot be UTF-16
  // text.
  if (out.cbData % 2 != 0 || chars > 79) {
    K7Log("registry value %s holds no text of at most 79 characters; left empty", Narrow(name).c_str());
  } else {
    std::memcpy(text, out.pbData, chars * 2);
    text[chars] = 0;
  }
  if (out.pbData != nullptr) {
    // The decrypted text is wiped before its memory goes back to the system.
    std::memset(out.pbData, 0, out.cbData);
    LocalFree(out.pbData);
  }
}

// Stores a text protected, or removes the value for an empty text.
bool WriteProtected(HKEY key, const WCHAR* name, const char* entropyText, const WCHAR* text) {
  size_t chars = wcslen(text);
  if (chars == 0) {
    LONG rc = RegDeleteValueW(key, name);
    // A value that was not there to begin with counts as success, since the wanted state is that
    // none exists.
    if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) return true;
    K7Log("registry value %s was not removed (error %ld)", Narrow(name).c_str(), static_cast<long>(rc));
    return false;
  }
  // Only the characters are encrypted, without the NUL: a text of 3 characters gives 6 bytes.
  // ReadProtected adds the NUL again.
  std::vector<BYTE> plain(chars * 2);
  std::memcpy(plain.data(), text, plain.size());
  DATA_BLOB in{static_cast<DWORD>(plain.size()), plain.data()};
  DATA_BLOB entropy{static_cast<DWORD>(std::strlen(entropyText)),
                    reinterpret_cast<BYTE*>(const_cast<char*>(entropyText))};
  DATA_BLOB out{0, nullptr};
  BOOL ok = CryptProtectData(&in, u"Backgammon", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
  // The plain copy is wiped before the result is looked at, so the failure path clears it too.
  std::memset(plain.data(), 0, plain.size());
  if (!ok) {
    K7Log("the text of registry value %s cannot be protected; not stored", Narrow(name).c_str());
    return false;
  }
  bool written = WriteValue(key, name, REG_BINARY, out.pbData, out.cbData);
  LocalFree(out.pbData);
  return written;
}

}  // namespace

// ---- Pure readers --------------------------------------------------------------------------

bool K7ReadOptionsRecord(const BYTE* data, size_t size, K7OptionsRecord* record, std::vector<std::string>* problems) {
  // Only an exact size match is accepted, so a change to the record's layout that alters its size
  // makes stored values rejected. On false the record is untouched and keeps its defaults.
  if (data == nullptr || size != sizeof(K7OptionsRecord)) return false;
  std::memcpy(record, data, sizeof *record);
  for (int i = 0; i < K7Options::kPhraseCount; ++i) {
    // Terminate stands first in the condition, so the phrase is cut even when the caller passes no
    // problem list.
    if (!Terminate(record->chatPhrases[i]) && problems != nullptr)
      problems->push_back("Options chat phrase " + std::to_string(i) + " unterminated; cut");
  }
  return true;
}

// Works as K7ReadOptionsRecord does: exact size, nothing touched on false, and three text fields
// cut when they hold no NUL.
bool K7ReadStatsRecord(const BYTE* data, size_t size, K7StatsRecord* record, std::vector<std::string>* problems) {
  if (data == nullptr || size != sizeof(K7StatsRecord)) return false;
  std::memcpy(record, data, sizeof *record);
  if (!Terminate(record->userName) && problems != nullptr) problems->push_back("Stats user name unterminated; cut");
  if (!Terminate(record->password) && problems != nullptr) problems->push_back("Stats password field unterminated; cut");
  if (!Terminate(record->loginTicket) && problems != nullptr)
    problems->push_back("Stats guest identity unterminated; cut");
  return true;
}

// Turns little-endian UTF-16 registry bytes into a code page 1252 text. The field is written only
// after every character has converted, so false leaves its default in place. No bytes at all give
// an empty field and true.
bool K7ReadServerText(const BYTE* data, size_t size, char* field, size_t capacity) {
  if (capacity == 0) return false;
  std::string narrow;
  // Testing i + 1 against the size drops an odd last byte and also covers a size of 0.
  for (size_t i = 0; i + 1 < size; i += 2) {
    char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    char b = 0;
    if (!bg::ToCodePage1252(c, &b)) return false;
    narrow.push_back(b);
  }
  // A text too long for the field is cut, not refused: with a capacity of 16, 20 characters become
  // 15 and the NUL.
  size_t n = narrow.size() < capacity - 1 ? narrow.size() : capacity - 1;
  std::memcpy(field, narrow.data(), n);
  std::memset(field + n, 0, capacity - n);
  return true;
}

// ---- K7Options -----------------------------------------------------------------------------

K7Options::K7Options() {
  // These defaults stay in force for each value that Load does not find or refuses, for example
  // port 800 when "Port" is absent.
  std::strcpy(m_server.dns, "localhost");
  std::strcpy(m_server.ip, "127.0.0.1");
  std::strcpy(m_server.defaultIp, "127.0.0.1");
  std::strcpy(m_server.browseUrl, "localhost");
  m_server.port = 800;
  m_server.reconnectCount = 10;
  m_server.reconnectDelay = 5000;

  m_options.soundOn = 1;
  m_options.animationOn = 1;
  m_options.reserved8 = 500.0;
  m_options.notifyOn = 1;
  m_options.musicOn = 1;
  m_options.volume = 50;
  m_options.chatOn = 1;
  m_options.shareVoice = 1;
  m_options.shareAvatar = 1;
  for (int i = 0; i < kPhraseCount; ++i) CopyWide(m_options.chatPhrases[i], 60, kDefaultPhrases[i]);

  m_stats.cubeOn = 1;
  m_stats.matchLength = 3;
  m_stats.joystickCursor = 1;
  m_stats.balance = 500;

  for (const SmileyDef& s : kSmileys) m_smileys.AddTail(Lum::LuPair{s.text, s.image});
}

K7Options::~K7Options() {
  // Saving must come before the wiping below, because Save reads both secrets from these members.
  LoadSave(1);
  m_smileys.RemoveAll();
  std::memset(m_savedPassword, 0, sizeof m_savedPassword);
  std::memset(m_loginTicket, 0, sizeof m_loginTicket);
}

// Mode 1 saves; every other value loads. The result is 1 for success and 0 for failure.
int K7Options::LoadSave(int mode) {
  return (mode == 1 ? Save() : Load()) ? 1 : 0;
}

int K7Options::GetSmileyCount() const {
  return m_smileys.GetCount();
}

// Walks the list from its head, taking one step per index. An index below 0, or past the end where
// the position runs out, gives null.
const Lum::LuPair* K7Options::GetSmiley(int index) const {
  if (index < 0) return nullptr;
  Lum::POSITION pos = m_smileys.GetHeadPosition();
  for (int i = 0; pos != nullptr && i < index; ++i) pos = m_smileys.GetNext(pos);
  return pos != nullptr ? &m_smileys.GetAt(pos) : nullptr;
}

void K7Options::SetUserName(const WCHAR* text) {
  CopyWide(m_stats.userName, 80, text);
}

// A guest login hides the stored user name but does not change it.
const WCHAR* K7Options::GetDisplayName() const {
  return m_options.guestLogin ? u"Guest" : m_stats.userName;
}

void K7Options::SetSavedPassword(const WCHAR* text) {
  CopyWide(m_savedPassword, 80, text);
}

void K7Options::SetLoginTicket(const WCHAR* text) {
  CopyWide(m_loginTicket, 80, text);
}

void K7Options::SetChatPhrase(int index, const WCHAR* text) {
  if (index < 0 || index >= kPhraseCount) return;
  CopyWide(m_options.chatPhrases[index], 60, text);
}

const WCHAR* K7Options::GetChatPhrase(int index) const {
  if (index < 0 || index >= kPhraseCount) return nullptr;
  return m_options.chatPhrases[index];
}

// Works on a copy, so the statistics in memory stay as they are and only the stored bytes lose the
// two secrets.
K7StatsRecord K7Options::GetStoredStatsRecord() const {
  K7StatsRecord record = m_stats;
  std::memset(record.password, 0, sizeof record.password);
  std::memset(record.loginTicket, 0, sizeof record.loginTicket);
  return record;
}

bool K7Options::Load() {
  HKEY key = OpenOrCreate(kMainKey);
  // Returning here leaves m_loaded unset, so a later Save does not write the defaults over
  // settings that could not be read.
  if (key == nullptr) return false;

  std::vector<std::string> problems;
  DWORD type = 0;
  std::vector<BYTE> bytes;
  if (ReadValue(key, u"Options", &type, &bytes)) {
    if (type != REG_BINARY || !K7ReadOptionsRecord(bytes.data(), bytes.size(), &m_options, &problems)) {
      K7Log("registry value Options (type %u, %zu bytes) is not a %zu-byte record; defaults kept, the value is "
            "set aside as %s at the next save",
            static_cast<unsigned>(type), bytes.size(), sizeof(K7OptionsRecord), Narrow(kRejectedOptionsValue).c_str());
      // The raw bytes are kept in memory until Save has written them under the separate name.
      // Until then the original value is not overwritten.
      m_rejectedOptions = bytes;
    }
  }
  if (ReadValue(key, u"Stats", &type, &bytes)) {
    if (type != REG_BINARY || !K7ReadStatsRecord(bytes.data(), bytes.size(), &m_stats, &problems)) {
      K7Log("registry value Stats (type %u, %zu bytes) is not a %zu-byte record; defaults kept, the value is set "
            "aside as %s at the next save",
            static_cast<unsigned>(type), bytes.size(), sizeof(K7StatsRecord), Narrow(kRejectedStatsValue).c_str());
      m_rejectedStats = bytes;
    }
  }
  // This buffer may still hold the Stats record with secrets in the clear, so it is zeroed before
  // it is used again for the server values.
  if (!bytes.empty()) std::memset(bytes.data(), 0, bytes.size());
  for (const std::string& p : problems) K7Log("%s", p.c_str());

  // Secrets found in the clear move into memory; the next save stores them protected and
  // writes zeros in their place.
  if (m_stats.password[0] != 0) {
    CopyWide(m_savedPassword, 80, m_stats.password);
    K7Log("a password in the clear was found in registry value Stats; it is stored protected at the next save");
  } else {
    ReadProtected(key, kPasswordValue, kPasswordEntropy, m_savedPassword);
  }
  // As with the password, a text in the clear wins over the protected value, which is then not
  // read at all.
  if (m_stats.loginTicket[0] != 0) {
    CopyWide(m_loginTicket, 80, m_stats.loginTicket);
    K7Log("a guest identity in the clear was found in registry value Stats; it is stored protected at the next save");
  } else {
    ReadProtected(key, kLoginTicketValue, kTicketEntropy, m_loginTicket);
  }
  std::memset(m_stats.password, 0, sizeof m_stats.password);
  std::memset(m_stats.loginTicket, 0, sizeof m_stats.loginTicket);
  RegCloseKey(key);

  HKEY tm = OpenOrCreate(kServerKey);
  // Failing to open the server key does not fail the load; the server defaults simply stay.
  if (tm != nullptr) {
    auto* base = reinterpret_cast<BYTE*>(&m_server);
    for (const ServerText& t : kServerTexts) {
      if (!ReadValue(tm, t.name, &type, &bytes)) continue;
      // 512 bytes are 256 UTF-16 units, which is 255 characters and the NUL.
      if (type != REG_SZ || bytes.size() > 512) {
        K7Log("registry value TM\\%s is not a text of at most 255 characters; default kept", Narrow(t.name).c_str());
        continue;
      }
      if (!K7ReadServerText(bytes.data(), bytes.size(), reinterpret_cast<char*>(base + t.offset), t.size))
        K7Log("registry value TM\\%s holds a character outside code page 1252; default kept", Narrow(t.name).c_str());
    }
    for (const ServerNumber& n : kServerNumbers) {
      if (!ReadValue(tm, n.name, &type, &bytes)) continue;
      if (type != REG_SZ || bytes.size() > 512) {
        K7Log("registry value TM\\%s is not a text of at most 255 characters; default kept", Narrow(n.name).c_str());
        continue;
      }
      // One unit more than the 256 that can arrive, so the text ends in a NUL even when the stored
      // value has none. The mask in the copy drops an odd last byte.
      WCHAR text[257] = {};
      std::memcpy(text, bytes.data(), bytes.size() & ~size_t{1});
      // Text that does not begin with a number converts to 0, and that 0 replaces the default.
      int32_t value = static_cast<int32_t>(_wtol(text));
      std::memcpy(base + n.offset, &value, sizeof value);
    }
    RegCloseKey(tm);
  }
  m_loaded = true;
  return true;
}

bool K7Options::Save() {
  // Nothing to write counts as success. This also lets the destructor call Save on an object that
  // was never loaded without touching the registry.
  if (!m_loaded || m_readOnly) return true;
  HKEY key = OpenOrCreate(kMainKey);
  if (key == nullptr) return false;
  bool ok = true;
  // A rejected record is kept in a value of ours before its own value is overwritten.
  if (!m_rejectedOptions.empty()) {
    if (WriteValue(key, kRejectedOptionsValue, REG_BINARY, m_rejectedOptions.data(),
                   static_cast<DWORD>(m_rejectedOptions.size()))) {
      m_rejectedOptions.clear();
    } else {
      ok = false;
    }
  }
  // The list is empty when nothing was rejected or the rejected bytes have just been stored. If
  // storing them failed, the old value stays and the next save tries again. The &= still runs
  // every later write after a failure and only remembers that one failed.
  if (m_rejectedOptions.empty()) ok &= WriteValue(key, u"Options", REG_BINARY, &m_options, sizeof m_options);
  if (!m_rejectedStats.empty()) {
    if (WriteValue(key, kRejectedStatsValue, REG_BINARY, m_rejectedStats.data(),
                   static_cast<DWORD>(m_rejectedStats.size()))) {
      m_rejectedStats.clear();
    } else {
      ok = false;
    }
  }
  if (m_rejectedStats.empty()) {
    K7StatsRecord stored = GetStoredStatsRecord();
    ok &= WriteValue(key, u"Stats", REG_BINARY, &stored, sizeof stored);
  }
  // An empty member removes its value from the registry, so clearing the password in memory and
  // saving also deletes the stored one.
  ok &= WriteProtected(key, kPasswordValue, kPasswordEntropy, m_savedPassword);
  ok &= WriteProtected(key, kLoginTicketValue, kTicketEntropy, m_loginTicket);
  RegCloseKey(key);

  HKEY tm = OpenOrCreate(kServerKey);
  // The main key's values are already written at this point; false reports only that the save is
  // incomplete.
  if (tm == nullptr) return false;
  const auto* base = reinterpret_cast<const BYTE*>(&m_server);
  for (const ServerText& t : kServerTexts) {
    WCHAR text[256] = {};
    const char* field = reinterpret_cast<const char*>(base + t.offset);
    // The length search stops at the field's size, so it never reads into the next member. At most
    // 255 characters go on, which leaves room for the NUL in the 256 of text.
    size_t n = strnlen(field, t.size);
    if (n > 255) n = 255;
    std::string narrow(field, n);
    mbstowcs(text, narrow.c_str(), 255);
    // The registry size is in bytes and includes the NUL: "localhost" gives (9 + 1) * 2 = 20.
    ok &= WriteValue(tm, t.name, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * 2));
  }
  for (const ServerNumber& n : kServerNumbers) {
    int32_t value = 0;
    std::memcpy(&value, base + n.offset, sizeof value);
    // The longest 32-bit value, -2147483648, takes 11 characters and the NUL, so 16 are enough.
    WCHAR text[16] = {};
    swprintf(text, 16, u"%d", value);
    ok &= WriteValue(tm, n.name, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * 2));
  }
  RegCloseKey(tm);
  return ok;
}
