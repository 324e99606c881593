// The Connection Manager and the RAS connection queries, as a stand-in that reports a network.
#include "platform/connmgr.h"

#include <map>
#include <mutex>

#include "platform/kernel.h"

namespace {

// Requests and RAS queries are answered from this one record, which the bg::connmgr functions
// script and inspect. A connection handle is an event that doubles as the key in held, so a caller
// waits on the handle and then reads its status by lookup. RAS handles are positions in ras
// instead.
struct State {
  DWORD establishStatus = CONNMGR_STATUS_CONNECTED;
  bool refuse = false;
  int requests = 0;
  std::map<HANDLE, DWORD> held;  // connection handle (an event) -> its status
  std::vector<bg::connmgr::RasEntry> ras;
  HANDLE ready = nullptr;
};

// Guarded by g_mutex.
std::mutex g_mutex;
State g_state;

}  // namespace

// Only null arguments fail: the text of url is never examined, so every URL maps to the same
// network. index is optional.
HRESULT ConnMgrMapURL(LPCWSTR url, GUID* network, DWORD* index) {
  if (url == nullptr || network == nullptr) {
    return E_INVALIDARG;
  }
  // One destination network: the Internet.
  *network = GUID{0x436ef144u, 0xb4fb, 0x4863, {0xa0, 0x41, 0x8f, 0x90, 0x5a, 0x62, 0xc5, 0x72}};
  if (index != nullptr) {
    *index = 0;
  }
  return S_OK;
}

HANDLE ConnMgrApiReadyEvent() {
  std::lock_guard lock(g_mutex);
  // A fresh handle each time: the caller closes it. The manager is always ready.
  return CreateEventW(nullptr, TRUE, TRUE, nullptr);
}

HRESULT ConnMgrEstablishConnection(CONNMGR_CONNECTIONINFO* info, HANDLE* connection) {
  if (info == nullptr || connection == nullptr) {
    return E_INVALIDARG;
  }
  std::lock_guard lock(g_mutex);
  // Counted before the refusal test, so RequestCount includes refused requests.
  ++g_state.requests;
  if (g_state.refuse) {
    *connection = nullptr;
    return E_FAIL;
  }
  HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (handle == nullptr) {
    return E_OUTOFMEMORY;
  }
  g_state.held[handle] = g_state.establishStatus;
  // With the waiting bit set the event stays unsignalled, and a caller waiting on it blocks until
  // SetStatus signals it.
  if ((g_state.establishStatus & CONNMGR_STATUS_WAITINGCONNECTION) == 0) {
    SetEvent(handle);  // the status changed at once
  }
  *connection = handle;
  return S_OK;
}

HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status) {
  if (status == nullptr) {
    return E_INVALIDARG;
  }
  std::lock_guard lock(g_mutex);
  auto it = g_state.held.find(connection);
  if (it == g_state.held.end()) {
    return E_INVALIDARG;
  }
  *status = it->second;
  return S_OK;
}

HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG /*cache*/) {
  std::lock_guard lock(g_mutex);
  auto it = g_state.held.find(connection);
  if (it == g_state.held.end()) {
    return E_INVALIDARG;
  }
  // Once the entry is gone, a second release of the same handle gets E_INVALIDARG and never
  // reaches CloseHandle.
  g_state.held.erase(it);
  CloseHandle(connection);
  return S_OK;
}

// Truncates to fit and always terminates: with room 21, a 30-character text gives 20 characters
// and a zero in out[20]. room must be at least 1, since room - 1 is unsigned and would wrap.
static void CopyWide(WCHAR* out, size_t room, const std::u16string& text) {
  size_t n = text.size() < room - 1 ? text.size() : room - 1;
  for (size_t i = 0; i < n; ++i) {
    out[i] = text[i];
  }
  out[n] = 0;
}

DWORD RasEnumConnections(LPRASCONN connections, LPDWORD bytes, LPDWORD count) {
  if (bytes == nullptr || count == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  std::lock_guard lock(g_mutex);
  DWORD needed = static_cast<DWORD>(g_state.ras.size() * sizeof(RASCONN));
  // A null buffer serves as a size query: with two entries it stores 2 * sizeof(RASCONN) in bytes
  // and returns 603. With no entries it returns 0.
  if (connections == nullptr || *bytes < needed) {
    *bytes = needed;
    *count = 0;
    return g_state.ras.empty() ? 0 : 603;  // ERROR_BUFFER_TOO_SMALL
  }
  for (size_t i = 0; i < g_state.ras.size(); ++i) {
    connections[i].dwSize = sizeof(RASCONN);
    // Handles start at 1 so that none is null; RasGetConnectStatus subtracts the 1 again, so
    // handle 2 reads ras[1].
    connections[i].hrasconn = reinterpret_cast<HRASCONN>(static_cast<uintptr_t>(i + 1));
    CopyWide(connections[i].szEntryName, RAS_MaxEntryName + 1, g_state.ras[i].entryName);
  }
  *count = static_cast<DWORD>(g_state.ras.size());
  return 0;
}

DWORD RasGetConnectStatus(HRASCONN connection, LPRASCONNSTATUS status) {
  if (status == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  std::lock_guard lock(g_mutex);
  size_t index = reinterpret_cast<uintptr_t>(connection);
  if (index == 0 || index > g_state.ras.size()) {
    return ERROR_INVALID_HANDLE;
  }
  const bg::connmgr::RasEntry& entry = g_state.ras[index - 1];
  status->dwSize = sizeof(RASCONNSTATUS);
  status->rasconnstate = entry.connected ? RASCS_Connected : RASCS_Disconnected;
  status->dwError = 0;
  CopyWide(status->szDeviceType, RAS_MaxDeviceType + 1, u"modem");
  CopyWide(status->szDeviceName, RAS_MaxDeviceName + 1, entry.deviceName);
  return 0;
}

namespace bg::connmgr {

void SetEstablishStatus(DWORD status) {
  std::lock_guard lock(g_mutex);
  g_state.establishStatus = status;
}

void SetRefuseRequests(bool refuse) {
  std::lock_guard lock(g_mutex);
  g_state.refuse = refuse;
}

// Changes only connections already held; later requests still start with establishStatus. The
// events are manual-reset, so they stay signalled after a wait.
void SetStatus(DWORD status) {
  std::lock_guard lock(g_mutex);
  for (auto& [handle, held] : g_state.held) {
    held = status;
    SetEvent(handle);
  }
}

int RequestCount() {
  std::lock_guard lock(g_mutex);
  return g_state.requests;
}

int HeldCount() {
  std::lock_guard lock(g_mutex);
  return static_cast<int>(g_state.held.size());
}

void SetRasConnections(std::vector<RasEntry> entries) {
  std::lock_guard lock(g_mutex);
  g_state.ras = std::move(entries);
}

// Leaves held alone: handles given out earlier keep their status and still need
// ConnMgrReleaseConnection, and HeldCount still includes them.
void Reset() {
  std::lock_guard lock(g_mutex);
  g_state.establishStatus = CONNMGR_STATUS_CONNECTED;
  g_state.refuse = false;
  g_state.requests = 0;
  g_state.ras.clear();
}

}  // namespace bg::connmgr
