// One phone line whose serial number is this installation's stable random identifier.
#include "platform/tapi.h"

#include "platform/data_folder.h"
#include "platform/last_error.h"
#include "platform/posix_io.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Answers the calls against two flags and two fixed handle values. lineInitialize has to succeed
// before lineOpen, and lineOpen before lineGetGeneralInfo, the one call that needs the data
// folder: it gets the identifier from DeviceId and writes it straight behind the caller's
// structure. lineShutdown clears both flags, so an open line handle stops working too.
constexpr HLINEAPP kLineApp = 0x4C41;
constexpr HLINE kLine = 0x4C31;
std::mutex g_mutex;  // guards the open state
bool g_initialized = false;
bool g_open = false;

bool ValidId(const std::string& s) {
  if (s.size() != 16) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A missing file, a failed read and malformed content all give an empty string, so DeviceId
// handles them alike.
std::string ReadId(const std::string& path) {
  const int fd = bg::posix::OpenRetry(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[32];
  ssize_t n;
  do {
    n = read(fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  close(fd);
  if (n <= 0) return {};
  std::string s(buf, static_cast<size_t>(n));
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return ValidId(s) ? s : std::string();
}

// The identifier, made once: 8 random bytes as hex, published with PublishOnce, so that two
// starts racing agree on the first one that landed.
std::string DeviceId() {
  auto path = bg::DataFile("DeviceId.txt");
  if (!path) return {};
  std::string id = ReadId(*path);
  if (!id.empty()) return id;
  unsigned char bytes[8];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    std::fprintf(stderr, "tapi: getrandom failed: %s\n", std::strerror(errno));
    return {};
  }
  // Sixteen digits plus the terminator. Each snprintf writes two digits and a zero that the next
  // one overwrites; %02x keeps leading zeros, so byte 0x0a becomes "0a" and the length stays at
  // 16.
  char hex[17];
  for (int i = 0; i < 8; ++i) std::snprintf(hex + i * 2, 3, "%02x", bytes[i]);
  const std::string line = std::string(hex) + "\n";
  // When another start already placed its identifier, that one wins.
  if (bg::posix::PublishOnce(*path, line.data(), line.size()) == bg::posix::PublishResult::Failed) {
    std::fprintf(stderr, "tapi: storing %s failed: %s\n", path->c_str(), std::strerror(errno));
    return {};
  }
  // Reads the file back instead of returning hex, because the stored identifier may be the other
  // start's.
  return ReadId(*path);
}

}  // namespace

LONG lineInitialize(LPHLINEAPP lineApp, HINSTANCE, LINECALLBACK, LPCWSTR, LPDWORD numDevices) {
  if (lineApp == nullptr) return LINEERR_INVALPOINTER;
  std::lock_guard lock(g_mutex);
  g_initialized = true;
  *lineApp = kLineApp;
  if (numDevices != nullptr) *numDevices = 1;
  return 0;
}

LONG lineNegotiateExtVersion(HLINEAPP lineApp, DWORD deviceId, DWORD, DWORD extLowVersion, DWORD, LPDWORD extVersion) {
  std::lock_guard lock(g_mutex);
  if (!g_initialized || lineApp != kLineApp) return LINEERR_INVALAPPHANDLE;
  if (deviceId != 0) return LINEERR_BADDEVICEID;
  // Accepts the lowest extension version the caller offers.
  if (extVersion != nullptr) *extVersion = extLowVersion;
  return 0;
}

LONG lineOpen(HLINEAPP lineApp, DWORD deviceId, LPHLINE line, DWORD, DWORD, DWORD_PTR, DWORD, DWORD, LPLINECALLPARAMS) {
  std::lock_guard lock(g_mutex);
  if (!g_initialized || lineApp != kLineApp) return LINEERR_INVALAPPHANDLE;
  if (deviceId != 0) return LINEERR_BADDEVICEID;
  if (line == nullptr) return LINEERR_INVALPOINTER;
  // There is no open count: a second open yields the same handle, and one lineClose ends both.
  g_open = true;
  *line = kLine;
  return 0;
}

LONG lineGetGeneralInfo(HLINE line, LPLINEGENERALINFO info) {
  {
    // The lock covers just the handle check, so file work in DeviceId doesn't hold up other calls.
    std::lock_guard lock(g_mutex);
    if (!g_open || line != kLine) return LINEERR_INVALLINEHANDLE;
  }
  if (info == nullptr) return LINEERR_INVALPOINTER;
  // Nothing is written in this case, not even dwNeededSize.
  if (info->dwTotalSize < sizeof(LINEGENERALINFO)) return LINEERR_STRUCTURETOOSMALL;
  std::string id = DeviceId();
  if (id.empty()) return LINEERR_NOMEM;
  // Saved because the memset below clears it along with the rest of the header.
  DWORD total = info->dwTotalSize;
  DWORD serialSize = static_cast<DWORD>((id.size() + 1) * sizeof(WCHAR));
  // With 4-byte DWORDs and 2-byte WCHARs, 52 for the header plus 34 for 17 characters makes 86.
  DWORD needed = static_cast<DWORD>(sizeof(LINEGENERALINFO)) + serialSize;
  std::memset(info, 0, sizeof(LINEGENERALINFO));
  info->dwTotalSize = total;
  info->dwNeededSize = needed;
  // The header fits but the string doesn't; the caller can allocate dwNeededSize bytes and ask
  // again.
  if (needed > total) {
    info->dwUsedSize = sizeof(LINEGENERALINFO);
    return LINEERR_STRUCTURETOOSMALL;
  }
  info->dwUsedSize = needed;
  info->dwSerialNumberSize = serialSize;
  info->dwSerialNumberOffset = sizeof(LINEGENERALINFO);
  auto* out = reinterpret_cast<WCHAR*>(reinterpret_cast<BYTE*>(info) + sizeof(LINEGENERALINFO));
  for (size_t i = 0; i < id.size(); ++i) out[i] = static_cast<WCHAR>(id[i]);
  out[id.size()] = 0;
  return 0;
}

LONG lineClose(HLINE line) {
  std::lock_guard lock(g_mutex);
  if (!g_open || line != kLine) return LINEERR_INVALLINEHANDLE;
  g_open = false;
  return 0;
}

LONG lineShutdown(HLINEAPP lineApp) {
  std::lock_guard lock(g_mutex);
  if (!g_initialized || lineApp != kLineApp) return LINEERR_INVALAPPHANDLE;
  g_initialized = false;
  g_open = false;
  return 0;
}
