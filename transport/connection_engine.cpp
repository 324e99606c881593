// ConnectionEngine: the connection engine that CNetClient and CNetClient3 share.
#include "transport/connection_engine.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "transport/client_support.h"
#include "transport/message_list.h"
#include "transport/net_client.h"
#include "transport/net_client3.h"
#include "transport/net_error.h"
#include "transport/net_information.h"
#include "transport/net_message.h"
#include "transport/net_package.h"
#include "transport/net_texts.h"
#include "transport/transport_settings.h"
#include "transport/wire_format.h"

using namespace client_support;

namespace {

// The trace text of a Connection Manager change, or nullptr for a report that is none of these.
const char* LinkChangeText(DWORD status) {
  // The exact value is tested before the bit. A plain disconnected status gets the first text, and
  // another status that contains the bit, such as a failed connection, falls through to the
  // second.
  if (status == CONNMGR_STATUS_DISCONNECTED) {
    return "Connection status changed: No connection!!! (Disconnected)";
  }
  if ((status & CONNMGR_STATUS_DISCONNECTED) != 0) {
    return "Connection status changed: No connection!!!(Connection lost)";
  }
  if (status == CONNMGR_STATUS_CONNECTED) {
    return "Connection status changed: Connected!!!";
  }
  if ((status & CONNMGR_STATUS_WAITINGCONNECTION) != 0) {
    return "Connection status changed: Waiting for Connection";
  }
  return nullptr;
}

}  // namespace

// Derives the link type from the RAS connections. A failed or empty enumeration counts as WiFi. A
// connected "Serial on USB" entry ends the search at once, while "Cellular Line" is just
// remembered, so ActiveSync wins whatever the order of the entries.
template <class Client>
enNETTYPE ConnectionEngine<Client>::GetNetworkType(Client& c) {
  RASCONN connections[20] = {};
  // RAS reads the structure size from the first element; the others can stay zero.
  connections[0].dwSize = sizeof(RASCONN);
  DWORD bytes = sizeof connections;
  DWORD count = 0;
  if (RasEnumConnections(connections, &bytes, &count) != 0 || count == 0) {
    c.NetClientTrace("Connection type: WiFi", false);
    return NETTYPE_WIFI;
  }
  enNETTYPE result = NETTYPE_WIFI;
  for (DWORD i = 0; i < count && i < 20; ++i) {
    RASCONNSTATUS status{};
    status.dwSize = sizeof status;
    if (RasGetConnectStatus(connections[i].hrasconn, &status) != 0 || status.rasconnstate != RASCS_Connected) {
      continue;
    }
    std::u16string device(status.szDeviceName);
    if (device == u"Serial on USB") {
      c.NetClientTrace("Connection type: ActivSync", false);
      return NETTYPE_ACTIVESYNC;
    }
    if (device == u"Cellular Line") {
      result = NETTYPE_CELLULAR;
    }
  }
  return result;
}

// Walks the host slots in the order dns, ip, defaultDns, defaultIp and keeps its place in
// m_hostIndex. After slot 3 it wraps to 0, adds one to m_reconCount and sleeps for reconnectDelay
// on the calling thread. An empty slot returns nullptr with the index already advanced: from index
// 1 with no defaultDns, the call stores 2 and returns nullptr, and the next call looks at slot 3.
// The result points into m_params and is not a copy.
template <class Client>
char* ConnectionEngine<Client>::GetNextHostName(Client& c) {
  char* hosts[4] = {c.m_params.dns, c.m_params.ip, c.m_params.defaultDns, c.m_params.defaultIp};
  int index = c.m_hostIndex + 1;
  if (index > 3) {
    index = 0;
    ++c.m_reconCount;
    Sleep(static_cast<DWORD>(c.m_params.reconnectDelay > 0 ? c.m_params.reconnectDelay : 0));
  }
  c.m_hostIndex = index;
  return hosts[index][0] != '\0' ? hosts[index] : nullptr;
}

// The common failure path: it clears both connection flags and, if asked, wakes the control loop
// rather than reconnecting on the calling thread. Pass 0 as errorCode only while WSAGetLastError
// still holds the failure, since a later socket call may overwrite it.
template <class Client>
void ConnectionEngine<Client>::GetSockError(Client& c, bool reconnect, int errorCode) {
  if (errorCode == 0) {
    errorCode = WSAGetLastError();
  }
  c.NetClientTrace(SocketErrorText(errorCode).c_str(), false);
  c.m_connecting = false;
  c.m_connected = false;
  if (reconnect) {
    SetEvent(c.m_waitSet[Client::kReconnectEvent]);
  }
}

// Makes one attempt to reach the current host. A true result means that the socket is registered
// for events; the state becomes connected when NetEventThreadProc handles FD_CONNECT. A closed
// client is refused at the start.
template <class Client>
bool ConnectionEngine<Client>::Connect(Client& c) {
  if (c.m_state == Client::STATE_CLOSED) {
    return false;
  }
  if (c.m_mode == -1) {
    c.m_mode = CONNTYPE_DIRECT;
  }
  // The zero-timeout wait succeeds on a thread handle only if that thread has ended, as it does
  // after a failed event wait. The replacement starts with the running flag cleared, so it pauses
  // at the top of its loop until ResumeNetThread below.
  if (c.m_netThread != nullptr && WaitForSingleObject(c.m_netThread, 0) == WAIT_OBJECT_0) {
    CloseIf(c.m_netThread);
    if (c.m_socketEvent == nullptr) {
      c.m_socketEvent = WSACreateEvent();
    }
    c.m_netThreadRunning = false;
    ResetEvent(c.m_netResumeEvent);
    c.m_netThread = CreateThread(nullptr, 0, Client::NetEventThread, &c, CREATE_SUSPENDED, &c.m_netThreadId);
    if (c.m_netThread != nullptr) {
      ResumeThread(c.m_netThread);
    }
  }
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 0), &data) != 0) {
    c.GetSockError(false, 0);
    return false;
  }
  c.NetClientTrace("WSAStartup 2.0 complete successfully", false);
  // A socket left from an attempt that never connected is closed before a new one is made.
  SOCKET old = c.m_socket.exchange(INVALID_SOCKET);
  if (old != INVALID_SOCKET) {
    closesocket(old);
  }
  SOCKET socket = WSASocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  if (socket == INVALID_SOCKET) {
    c.GetSockError(false, 0);
    return false;
  }
  // The socket is published before the thread resumes, because that thread reads m_socket to
  // enumerate its events.
  c.m_socket = socket;
  c.m_tunnelUp = false;
  c.ResumeNetThread();
  int off = 0;
  int on = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&off), sizeof off);
  setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
  std::string host = c.CurrentHost();
  unsigned long address = inet_addr(host.c_str());
  if (address == INADDR_NONE) {
    hostent* entry = gethostbyname(host.c_str());
    if (entry == nullptr || entry->h_addr_list[0] == nullptr) {
      // An unknown name is skipped: never a connection to an empty address.
      c.NetClientTrace("gethostbyname return NULL", false);
      c.GetSockError(false, 0);
      // Cleared before the close, so that a thread reading m_socket from here on does not get the
      // closed handle.
      c.m_socket = INVALID_SOCKET;
      closesocket(socket);
      if (c.m_workingMode == -1) {
        c.m_attemptCount = 2;  // the next step moves on to the next host
      }
      SetEvent(c.m_waitSet[Client::kReconnectEvent]);
      return false;
    }
    char found[300];
    std::snprintf(found, sizeof found, "gethostbyname return host = %s", entry->h_name);
    c.NetClientTrace(found, false);
    std::memcpy(&address, entry->h_addr_list[0], 4);
    // The copy fills four bytes; the mask drops whatever a wider unsigned long still holds above
    // them.
    address &= 0xffffffffu;
  }
  std::memset(&c.m_serverAddress, 0, sizeof c.m_serverAddress);
  c.m_serverAddress.sin_family = AF_INET;
  // The mode changes the port and not the host: HTTP CONNECT uses m_proxyPort, the other modes
  // m_port.
  int port = c.m_mode == CONNTYPE_HTTP_CONNECT ? c.m_proxyPort.load() : c.m_port.load();
  c.m_serverAddress.sin_port = htons(static_cast<u_short>(port));
  c.m_serverAddress.sin_addr.s_addr = static_cast<ULONG>(address);
  char trace[400];
  std::snprintf(trace, sizeof trace, "Connecting to HOST: %s PORT: %d conntype=%d....", host.c_str(), port, c.m_mode.load());
  c.NetClientTrace(trace, false);
  // While this is set, PeriodicChecks and the stepped ReConnect leave the attempt alone.
  // FD_CONNECT or GetSockError clears it.
  c.m_connecting = true;
  if (WSAConnect(socket, reinterpret_cast<const sockaddr*>(&c.m_serverAddress), sizeof c.m_serverAddress, nullptr, nullptr,
                 nullptr, nullptr) == SOCKET_ERROR) {
    int error = WSAGetLastError();
    // WSAEWOULDBLOCK means that the attempt goes on in the background, so it is no failure.
    if (error != WSAEWOULDBLOCK) {
      c.GetSockError(true, error);
      return false;
    }
  }
  // This also makes the socket nonblocking, which DrainReceived relies on to stop when no data is
  // left. FD_WRITE is not requested because sends wait on their own overlapped event.
  if (WSAEventSelect(socket, c.m_socketEvent, FD_READ | FD_CONNECT | FD_CLOSE) == SOCKET_ERROR) {
    c.GetSockError(true, 0);
    return false;
  }
  c.NetClientTrace("WSAConnect complete successfully.", false);
  return true;
}

// Closes the socket but leaves the threads alive for the next Connect. The atomic exchange hands
// the socket to a single caller, so two threads shutting down together cannot both close it.
template <class Client>
void ConnectionEngine<Client>::ShutDown(Client& c) {
  c.NetClientTrace("Socket shutdown", false);
  c.m_tunnelUp = false;
  c.m_connected = false;
  SOCKET socket = c.m_socket.exchange(INVALID_SOCKET);
  if (socket != INVALID_SOCKET) {
    shutdown(socket, SD_SEND);
    closesocket(socket);
  }
  // A client closed meanwhile stays closed: its send thread ends only on that state.
  int state = c.m_state;
  // A failed exchange reloads state, so a STATE_CLOSED written in the meantime ends the loop
  // instead of being overwritten.
  while (state != Client::STATE_CLOSED && !c.m_state.compare_exchange_weak(state, Client::STATE_DISCONNECTED)) {
  }
  c.SuspendNetThread();
}

// Gives up the Connection Manager's handle. The wait set needs a valid handle in every slot, so
// the connect event takes this one over before the old handle is released.
template <class Client>
void ConnectionEngine<Client>::ReleaseConnection(Client& c) {
  c.m_waitSet[Client::kConnMgrSlot] = c.m_waitSet[Client::kConnectEvent];
  if (c.m_connection != nullptr) {
    ConnMgrReleaseConnection(c.m_connection, 0);
    c.m_connection = nullptr;
  }
}

// Chooses the next attempt and signals the control loop to make it; no connection is made here.
// With step false the data link is requested anew through AutoConnect. With step true it moves
// through the connection modes and then the hosts, unless a fixed m_workingMode leaves just the
// counting. The delays are slept on the calling thread.
template <class Client>
void ConnectionEngine<Client>::ReConnect(Client& c, DWORD delayMs, bool step, RefusalShutdown refusalShutdown) {
  if (c.m_state == Client::STATE_CLOSED || c.m_state == Client::STATE_DISCONNECTING) {
    return;
  }
  char trace[120];
  std::snprintf(trace, sizeof trace, "Reconnecting... Reconnect Count=%d, Attempt Count=%d", c.m_reconCount.load(),
                c.m_attemptCount.load());
  c.NetClientTrace(trace, false);
  // The limit is tested before another attempt is counted. With a maximum of 3, a call that finds
  // m_reconCount at 3 delivers the refusal and sets no event, so no attempt follows from it.
  if (c.m_reconCount >= c.m_maxReconCount) {
    if (refusalShutdown == RefusalShutdown::Yes && c.m_state != Client::STATE_DISCONNECTED) {
      c.ShutDown();
    }
    c.NetClientTrace("ReconCount=MAXRECONCOUNT Set to Application Connection Refused ...", false);
    NetPackage package;
    c.SetError(&package, NETERR_CONNECTION_REFUSED);
    // The refusal carries no attachment.
    NetError bare;
    bare.SetErrorCode(NETERR_CONNECTION_REFUSED);
    package.SetNetObject(&bare);
    c.DeliverPackage(&package);
    return;
  }
  if (!step) {
    c.ReleaseConnection();
    Sleep(delayMs);
    ++c.m_reconCount;
    SetEvent(c.m_waitSet[Client::kAutoConnectEvent]);
    return;
  }
  if (c.m_connecting) {
    return;
  }
  ++c.m_attemptCount;
  if (c.m_workingMode != -1) {
    ++c.m_reconCount;
  } else if (c.m_attemptCount == 1 || c.m_attemptCount == 2) {
    c.m_mode = c.m_attemptCount.load();
  } else {
    // Starting from 0, successive steps give mode 1, mode 2 and then direct mode on the next host,
    // with the counter back at 0.
    c.m_mode = CONNTYPE_DIRECT;
    c.m_attemptCount = 0;
    char* host = c.GetNextHostName();
    // A wrap to slot 0 has already added one in GetNextHostName, so that move uses two counts.
    ++c.m_reconCount;
    if (host == nullptr) {
      c.NetClientTrace("GetNextHostName() return NULL", false);
      // With the counter left at 2, the next step reaches 3 and goes straight to the following
      // slot. The skipped slot has still used a reconnect count.
      c.m_attemptCount = 2;
      SetEvent(c.m_waitSet[Client::kReconnectEvent]);
      return;
    }
    c.m_currentHost = host;
    if (c.m_reconCount == 1) {
      // A new round over the hosts wants a fresh data link; its connected status connects.
      c.m_cellularBrowsed = false;
      if (c.m_state != Client::STATE_DISCONNECTED) {
        c.ShutDown();
      }
      c.ReleaseConnection();
      Sleep(delayMs);
      SetEvent(c.m_waitSet[Client::kAutoConnectEvent]);
      return;
    }
  }
  // The link is kept here and just the socket is replaced. It is closed before the pause, so the
  // event thread has nothing to serve until Connect.
  if (c.m_state != Client::STATE_DISCONNECTED) {
    c.ShutDown();
  }
  Sleep(delayMs);
  SetEvent(c.m_waitSet[Client::kConnectEvent]);
}

// Requests a data link to the network of kConnMgrProbeUrl and places the returned handle in the
// wait set. Status changes then wake the control loop through that slot, and OnConnMgrStatus
// connects the socket once the link is up. A true result means that the request was accepted, not
// that a link exists.
template <class Client>
bool ConnectionEngine<Client>::AutoConnect(Client& c) {
  c.ReleaseConnection();
  c.m_connecting = true;
  GUID network{};
  DWORD index = 0;
  ConnMgrMapURL(kConnMgrProbeUrl, &network, &index);
  HANDLE ready = ConnMgrApiReadyEvent();
  if (ready != nullptr) {
    // The wait is limited to 3000 ms and its result is not used: the request is made either way.
    WaitForSingleObject(ready, kConnMgrReadyWaitMs);
    CloseHandle(ready);
  }
  CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof info;
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  info.dwFlags = 0;
  info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
  info.bExclusive = FALSE;
  info.bDisabled = FALSE;
  info.guidDestNet = network;
  HANDLE connection = nullptr;
  if (FAILED(ConnMgrEstablishConnection(&info, &connection)) || connection == nullptr) {
    c.NetClientTrace("Could not configure connection with ConnectionManager", false);
    return false;
  }
  c.m_connection = connection;
  c.m_waitSet[Client::kConnMgrSlot] = connection;
  WCHAR guid[40];
  StringFromGUID2(network, guid, 40);
  std::string text = "Connecting to - ";
  for (int i = 0; guid[i] != 0; ++i) {
    // The text of a GUID is plain ASCII, so narrowing its characters loses nothing.
    text += static_cast<char>(guid[i]);
  }
  c.NetClientTrace(text.c_str(), false);
  return true;
}

// The result is true for these two exact values; other states, plain waiting among them, give
// false. OnConnMgrStatus ignores the result and calls this for the trace.
template <class Client>
bool ConnectionEngine<Client>::CheckConnManagerStatus(Client& c, DWORD status, bool trace) {
  if (trace) {
    c.NetClientTrace(ConnManagerStatusText(status).c_str(), false);
  }
  return status == CONNMGR_STATUS_CONNECTED || status == CONNMGR_STATUS_WAITINGCONNECTIONABORT;
}

// Wraps a bare IPv4 address in a scheme and a root path, because the WinINet calls expect a
// complete URL. An empty text or one that inet_addr rejects comes back unchanged.
template <class Client>
std::string ConnectionEngine<Client>::BrowseUrl(const Client& c) {
  std::string url(c.m_params.browseUrl);
  if (!url.empty() && inet_addr(url.c_str()) != INADDR_NONE) {
    return "http://" + url + "/";
  }
  return url;
}

// Requests one page over WinINet, blocking the calling thread. The content is merely traced; a
// request that was sent sets m_cellularBrowsed, which keeps OnConnMgrStatus from browsing again
// until ReConnect clears the flag. Every early return closes the handles opened up to that point.
template <class Client>
bool ConnectionEngine<Client>::BrowseInet(Client& c) {
  std::string url = c.BrowseUrl();
  std::u16string wideUrl(url.begin(), url.end());
  char trace[700];
  std::snprintf(trace, sizeof trace, "***Browse Internet Start: Requesting %s***", url.c_str());
  c.NetClientTrace(trace, false);
  HINTERNET session = InternetOpenW(u"Mozila/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (session == nullptr) {
    std::snprintf(trace, sizeof trace, "InetrentOpen error, code=%u", static_cast<unsigned>(GetLastError()));
    c.NetClientTrace(trace, false);
    return false;
  }
  WCHAR host[256] = {};
  WCHAR path[512] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 512;
  if (!InternetCrackUrlW(wideUrl.c_str(), 0, 0, &parts)) {
    std::snprintf(trace, sizeof trace, "InternetCrackUrl error, code=%u", static_cast<unsigned>(GetLastError()));
    c.NetClientTrace(trace, false);
    InternetCloseHandle(session);
    return false;
  }
  HINTERNET connection = InternetConnectW(session, host, parts.nPort != 0 ? parts.nPort : INTERNET_DEFAULT_HTTP_PORT,
                                          nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (connection == nullptr) {
    std::snprintf(trace, sizeof trace, "InternetConnect error, code=%u", static_cast<unsigned>(GetLastError()));
    c.NetClientTrace(trace, false);
    InternetCloseHandle(session);
    return false;
  }
  c.NetClientTrace("InternetConnect success", false);
  LPCWSTR accept[2] = {u"*/*", nullptr};
  HINTERNET request = HttpOpenRequestW(connection, u"GET", nullptr, u"HTTP/1.0", path, accept,
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  DWORD timeout = 5000;
  // A null request stops the chain before it is used, and the cleanup skips it. The length
  // 0xFFFFFFFF makes WinINet measure the header text itself.
  bool ok = request != nullptr && InternetSetOptionW(session, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout) &&
            HttpSendRequestW(request, u"Content-Type: text/*\r\n", 0xFFFFFFFFu, nullptr, 0);
  if (ok) {
    DWORD available = 0;
    InternetQueryDataAvailable(request, &available, 0, 0);
    std::vector<char> buffer(3200);
    DWORD read = 0;
    std::snprintf(trace, sizeof trace, "InternetQueryDataAvailable dwSize=%u", static_cast<unsigned>(available));
    c.NetClientTrace(trace, false);
    // At most 3200 bytes fit the buffer. read starts at 0, so a failed read leaves an empty trace
    // text.
    InternetReadFile(request, buffer.data(), available < 3200 ? available : 3200, &read);
    c.NetClientTrace(std::string(buffer.data(), read).c_str(), false);
    c.m_cellularBrowsed = true;
  }
  if (request != nullptr) {
    InternetCloseHandle(request);
  }
  InternetCloseHandle(connection);
  InternetCloseHandle(session);
  return ok;
}

// The socket-event thread pauses at the top of its loop, where it holds no lock, so that a
// pause can never stop it in the middle of a write that other threads wait for.
template <class Client>
void ConnectionEngine<Client>::SuspendNetThread(Client& c) {
  // This asks for the pause and returns without waiting for it. A thread already blocked on the
  // socket events finishes that round first.
  if (c.m_netThreadRunning) {
    c.m_netThreadRunning = false;
    ResetEvent(c.m_netResumeEvent);
  }
}

// Ends a pause and does nothing if none was requested. The flag is raised before the event, so the
// woken thread finds it true at the top of its next round.
template <class Client>
void ConnectionEngine<Client>::ResumeNetThread(Client& c) {
  if (!c.m_netThreadRunning) {
    c.m_netThreadRunning = true;
    SetEvent(c.m_netResumeEvent);
  }
}

// The control loop turns events into calls, so the connect, reconnect and link steps started here
// run one after another. Other threads just set an event, as GetSockError does. If several are
// signalled, the lowest slot is served first and the others stay set for the next round. A wait of
// 30 seconds without an event leads to PeriodicChecks.
template <class Client>
void ConnectionEngine<Client>::MainThreadProc(Client& c) {
  while (!c.m_mainQuit) {
    DWORD result = WaitForMultipleObjects(Client::kWaitSetSize, c.m_waitSet, FALSE, kMainWaitMs);
    if (result == WAIT_TIMEOUT) {
      c.PeriodicChecks();
      continue;
    }
    if (result >= WAIT_OBJECT_0 + Client::kWaitSetSize) {
      Sleep(kStepDelayMs);  // a failed wait: do not spin
      continue;
    }
    switch (result - WAIT_OBJECT_0) {
      case Client::kConnectEvent:
        ResetEvent(c.m_waitSet[Client::kConnectEvent]);
        c.Connect();
        break;
      case Client::kCloseEvent:
        ResetEvent(c.m_waitSet[Client::kCloseEvent]);
        break;
      case Client::kReconnectEvent:
        // Reset before the call, not after it: ReConnect sets this same event again when it meets
        // an empty host slot, and a later reset would lose that request.
        ResetEvent(c.m_waitSet[Client::kReconnectEvent]);
        c.ReConnect(kStepDelayMs, true);
        break;
      case Client::kQuitEvent:
        ResetEvent(c.m_waitSet[Client::kQuitEvent]);
        c.m_mainQuit = true;
        break;
      case Client::kConnMgrSlot: {
        ResetEvent(c.m_waitSet[Client::kConnMgrSlot]);
        DWORD status = 0;
        // The signal says just that the status changed, so the value has to be queried. With no
        // connection the slot holds the connect event, hence the null test.
        if (c.m_connection != nullptr && SUCCEEDED(ConnMgrConnectionStatus(c.m_connection, &status))) {
          c.OnConnMgrStatus(status);
        }
        break;
      }
      case Client::kAutoConnectEvent:
        ResetEvent(c.m_waitSet[Client::kAutoConnectEvent]);
        c.AutoConnect();
        break;
      default:
        break;
    }
  }
  c.NetClientTrace("Main Thread exited !", false);
}

// Turns socket events into received data and changes of the client's state. The pause also waits
// on the kill event, so a paused thread can still be ended. If the event wait itself fails, the
// thread ends and a later Connect starts a new one.
template <class Client>
void ConnectionEngine<Client>::NetEventThreadProc(Client& c) {
  c.m_netQuit = false;
  while (!c.m_netQuit) {
    if (!c.m_netThreadRunning) {
      HANDLE pause[2] = {c.m_netResumeEvent, c.m_socketKillEvent};
      WaitForMultipleObjects(2, pause, FALSE, INFINITE);
    }
    WSAEVENT events[2] = {c.m_socketEvent, c.m_socketKillEvent};
    DWORD result = WSAWaitForMultipleEvents(2, events, FALSE, WSA_INFINITE, FALSE);
    if (result == WSA_WAIT_FAILED) {
      c.NetClientTrace("WSAWaitForMultipleEvents return false (WSA_WAIT_FAILED)", false);
      c.GetSockError(true, 0);
      break;
    }
    if (result == WSA_WAIT_EVENT_0 + 1) {
      c.NetClientTrace("WSAWaitForMultipleEvents: Kill event", false);
      c.m_connected = false;
      SOCKET socket = c.m_socket.exchange(INVALID_SOCKET);
      if (socket != INVALID_SOCKET) {
        shutdown(socket, SD_SEND);
        closesocket(socket);
      }
      c.m_netQuit = true;
      break;
    }
    WSANETWORKEVENTS network{};
    if (WSAEnumNetworkEvents(c.m_socket, c.m_socketEvent, &network) == SOCKET_ERROR) {
      c.NetClientTrace("WSAEnumNetworkEvents return SOCKET_ERROR", false);
      // A successful enumeration resets the event itself. After a failed one it has to be reset by
      // hand, or the loop would spin on it.
      WSAResetEvent(c.m_socketEvent);
      c.GetSockError(false, 0);
      if (c.m_state == Client::STATE_CLOSED) {
        break;
      }
      continue;
    }
    long set = network.lNetworkEvents;
    // The whole mask is compared, so this is a read on its own. Data that arrives together with a
    // close goes to the last branch, where DrainReceived fetches it.
    if (set == FD_READ) {
      c.NetClientTrace("WSAEnumNetworkEvents: FD_READ", false);
      if (network.iErrorCode[FD_READ_BIT] != 0) {
        c.GetSockError(true, network.iErrorCode[FD_READ_BIT]);
      } else {
        c.ReadData();
      }
    } else if (set == FD_CONNECT) {
      c.NetClientTrace("WSAEnumNetworkEvents: FD_CONNECT", false);
      if (network.iErrorCode[FD_CONNECT_BIT] != 0) {
        c.GetSockError(true, network.iErrorCode[FD_CONNECT_BIT]);
      } else {
        c.m_connecting = false;
        c.m_connected = true;
        c.m_state = Client::STATE_CONNECTED;
        // Decided at compile time: the increment is compiled only for a client type that has
        // m_connects.
        if constexpr (requires { c.m_connects; }) {
          ++c.m_connects;  // a wait for an answer from the old connection ends
        }
        if (c.m_responseAwaited) {
          c.NetClientTrace("SendState is true", false);
          SetEvent(c.m_responseEvent);
        }
        c.ReleaseSendSemaphore(1);
      }
    } else if ((set & FD_CLOSE) != 0 && (set & ~(FD_CLOSE | FD_READ)) == 0) {
      // A close, possibly together with the last data: the data is delivered first.
      c.NetClientTrace("WSAEnumNetworkEvents: FD_CLOSE", false);
      c.DrainReceived();
      c.m_connected = false;
      int code = network.iErrorCode[FD_CLOSE_BIT];
      // An orderly close carries code 0, which GetSockError would replace with WSAGetLastError, so
      // a reset is reported instead.
      c.GetSockError(true, code != 0 ? code : WSAECONNRESET);
    }
  }
  SOCKET socket = c.m_socket;
  if (socket != INVALID_SOCKET) {
    // A null event with no event mask cancels the registration, so the socket stops signalling an
    // event that this thread no longer waits for.
    WSAEventSelect(socket, nullptr, 0);
  }
  c.NetClientTrace("NetEvent Thread exited !", false);
}

// Ends the three threads and waits for each; a thread that has not ended after the 3000 ms of
// the protocol is waited for further, so that no thread outlives its client. The calling thread
// itself (StopThreads from the handler) is not waited for.
template <class Client>
void ConnectionEngine<Client>::StopThreads(Client& c, HANDLE sendToken) {
  // A repeated call finds the thread handles already cleared and returns here.
  if (c.m_netThread == nullptr && c.m_sendThread == nullptr && c.m_mainThread == nullptr) {
    return;
  }
  // The closed state is stored before any wake-up, so that a woken thread sees it. What follows
  // signals the semaphores, the kill events, the pause and the control loop's quit event, because
  // a thread may be blocked on any of them.
  c.m_state = Client::STATE_CLOSED;
  if (c.m_sendSemaphore != nullptr) {
    ReleaseSemaphore(c.m_sendSemaphore, 1, nullptr);
  }
  if (sendToken != nullptr) {
    ReleaseSemaphore(sendToken, 1, nullptr);
  }
  if (c.m_sendKillEvent != nullptr) {
    SetEvent(c.m_sendKillEvent);
  }
  c.ResumeNetThread();
  if (c.m_socketKillEvent != nullptr) {
    SetEvent(c.m_socketKillEvent);
  }
  SetEvent(c.m_waitSet[Client::kQuitEvent]);
  DWORD self = GetCurrentThreadId();
  struct Worker {
    // A pointer to the client's own field, so that CloseIf below clears that field and not a copy.
    HANDLE* handle;
    DWORD id;
  } workers[] = {{&c.m_netThread, c.m_netThreadId}, {&c.m_sendThread, c.m_sendThreadId}, {&c.m_mainThread, c.m_mainThreadId}};
  for (Worker& worker : workers) {
    if (*worker.handle == nullptr) {
      continue;
    }
    if (worker.id != self) {
      if (WaitForSingleObject(*worker.handle, kThreadWaitMs) != WAIT_OBJECT_0) {
        c.NetClientTrace("A thread did not end in time; waiting for it", false);
        WaitForSingleObject(*worker.handle, INFINITE);
      }
    }
    CloseIf(*worker.handle);
  }
  // The threads are gone: close what they used.
  SOCKET socket = c.m_socket.exchange(INVALID_SOCKET);
  if (socket != INVALID_SOCKET) {
    closesocket(socket);
  }
  // The send semaphore is not among these handles; EndSession closes it.
  CloseIf(c.m_sendOverlapped.hEvent);
  CloseIf(c.m_recvOverlapped.hEvent);
  CloseIf(c.m_socketEvent);
  CloseIf(c.m_socketKillEvent);
  CloseIf(c.m_responseEvent);
  CloseIf(c.m_sendKillEvent);
}

// The pointer is read once into a local, so a host change on another thread cannot fall between
// the null test and the copy. Without a host the result is empty.
template <class Client>
std::string ConnectionEngine<Client>::CurrentHost(const Client& c) {
  const char* host = c.m_currentHost;
  return host != nullptr ? std::string(host) : std::string();
}

// Takes one read off the socket, passes it to SetToCacheBuf and, if asked, calls Deliver. It
// returns the byte count, or 0 after a failure or a close, when GetSockError has already requested
// a reconnect.
template <class Client>
int ConnectionEngine<Client>::ReadData(Client& c, DeliverAfterCache deliver) {
  c.NetClientTrace("Reading data started", false);
  // The read is limited to kMaxRead, so the extra byte stays zero and the data is followed by a
  // NUL.
  char buffer[Wire::kMaxRead + 1] = {};
  WSABUF wsaBuffer{static_cast<ULONG>(Wire::kMaxRead), buffer};
  DWORD received = 0;
  DWORD flags = 0;
  SOCKET socket = c.m_socket;
  WSAResetEvent(c.m_recvOverlapped.hEvent);
  if (WSARecv(socket, &wsaBuffer, 1, &received, &flags, &c.m_recvOverlapped, nullptr) != 0) {
    int error = WSAGetLastError();
    if (error != WSA_IO_PENDING) {
      c.GetSockError(true, error);
      return 0;
    }
    // The 2000 ms do not limit the read: the next call passes TRUE and blocks until the operation
    // ends. The buffer lives on this stack, so returning with the receive still pending would
    // leave it writing into released memory.
    WSAWaitForMultipleEvents(1, &c.m_recvOverlapped.hEvent, FALSE, kIoWaitMs, FALSE);
    if (!WSAGetOverlappedResult(socket, &c.m_recvOverlapped, &received, TRUE, &flags)) {
      c.GetSockError(true, WSAGetLastError());
      return 0;
    }
  }
  if (received == 0) {
    c.GetSockError(true, WSAECONNRESET);  // the peer closed
    return 0;
  }
  c.m_bytesReceived += received;
  // Received data of any kind answers the keep-alive, so PeriodicChecks will send a new one before
  // it reconnects.
  c.m_keepAlivePending = false;
  c.SetToCacheBuf(buffer, static_cast<int>(received));
  if (deliver == DeliverAfterCache::Yes) {
    c.Deliver();
  }
  c.NetClientTrace("Reading data finished", false);
  return static_cast<int>(received);
}

// On a close: reads what arrived before it, delivered as each client delivers.
template <class Client>
void ConnectionEngine<Client>::DrainReceived(Client& c, DeliverAfterCache deliver) {
  SOCKET socket = c.m_socket;
  // The limit of 64 rounds bounds the work on a close. recv normally ends the loop sooner, with 0
  // at the end of the stream or an error when nothing is waiting.
  for (int round = 0; round < 64; ++round) {
    char buffer[Wire::kMaxRead + 1] = {};
    int n = recv(socket, buffer, static_cast<int>(Wire::kMaxRead), 0);
    if (n <= 0) {
      break;
    }
    c.m_bytesReceived += static_cast<unsigned int>(n);
    c.m_keepAlivePending = false;
    c.SetToCacheBuf(buffer, n);
    if (deliver == DeliverAfterCache::Yes) {
      c.Deliver();
    }
  }
}

// Sends the whole text, continuing after partial sends, and holds m_writeLock throughout, so other
// writers wait until it is done. The onSent hook runs after the last byte was accepted and still
// under that lock. The kind matters just for NETMSG_CLOSE, which signals m_disconnectSentEvent.
template <class Client>
bool ConnectionEngine<Client>::SendSocket(Client& c, const char* text, int length, int kind, SentHook onSent) {
  if (text == nullptr || length <= 0) {
    return false;
  }
  HandleLock writer(c.m_writeLock, false);  // one complete envelope or body at a time on the socket
  SOCKET socket = c.m_socket;
  size_t offset = 0;
  int error = 0;
  while (offset < static_cast<size_t>(length)) {
    // Continues at the first unsent byte: after 1000 of 2500 bytes the next buffer starts at 1000
    // and covers 1500.
    WSABUF buffer{static_cast<ULONG>(static_cast<size_t>(length) - offset), const_cast<char*>(text) + offset};
    DWORD sent = 0;
    WSAResetEvent(c.m_sendOverlapped.hEvent);
    if (WSASend(socket, &buffer, 1, &sent, 0, &c.m_sendOverlapped, nullptr) == 0) {
      offset += sent;
      continue;
    }
    error = WSAGetLastError();
    if (error != WSA_IO_PENDING) {
      break;
    }
    // Pending: wait in rounds of 2000 ms while the connection lasts.
    error = 0;
    for (;;) {
      WSAWaitForMultipleEvents(1, &c.m_sendOverlapped.hEvent, FALSE, kIoWaitMs, FALSE);
      DWORD done = 0;
      DWORD flags = 0;
      // FALSE asks without blocking, so that a lost connection or a closed client is noticed
      // between two rounds.
      if (WSAGetOverlappedResult(socket, &c.m_sendOverlapped, &done, FALSE, &flags)) {
        offset += done;
        break;
      }
      error = WSAGetLastError();
      if ((error == WSA_IO_INCOMPLETE || error == WSA_IO_PENDING) && c.m_connected && c.m_state != Client::STATE_CLOSED) {
        error = 0;
        continue;
      }
      // The test after this loop takes 0 for success, so a failure without a code needs one.
      if (error == 0) {
        error = WSAECONNABORTED;
      }
      break;
    }
    if (error != 0) {
      break;
    }
  }
  if (offset < static_cast<size_t>(length)) {
    c.NetClientTrace("SendData WSAGetOverlappedResult return false", false);
    // A failed send also counts as awaiting a response, so the next FD_CONNECT sets
    // m_responseEvent. If m_connected is already false, no further reconnect is requested.
    c.m_responseAwaited = true;
    if (c.m_connected) {
      c.GetSockError(true, error != 0 ? error : WSAECONNRESET);
    }
    return false;
  }
  c.m_bytesSent += static_cast<unsigned int>(length);
  if (onSent != nullptr) {
    onSent(c, text, length);
  }
  // Starts the response clock that PeriodicChecks compares with kResponseTimeoutMs.
  c.m_lastSendTick = GetTickCount();
  c.m_responseAwaited = true;
  if (kind == NETMSG_CLOSE) {
    SetEvent(c.m_disconnectSentEvent);
  }
  return true;
}

// Runs when the control loop's wait times out, so a busy loop postpones it. A lost link is handled
// first and ends the pass. If a send has gone unanswered for 60 seconds, a keep-alive is sent; a
// later timeout that still finds it pending requests a reconnect. A logged-in client that has
// received nothing for as long sends a keep-alive too.
template <class Client>
void ConnectionEngine<Client>::PeriodicChecks(Client& c, AckCheck checkAcknowledgements) {
  if (c.m_connecting) {
    return;
  }
  if (c.m_connection != nullptr) {
    DWORD status = 0;
    if (SUCCEEDED(ConnMgrConnectionStatus(c.m_connection, &status)) && (status & CONNMGR_STATUS_DISCONNECTED) != 0 &&
        c.m_state != Client::STATE_CLOSED) {
      c.m_state = Client::STATE_DISCONNECTED;
      c.ReConnect(kStepDelayMs, false);
      return;
    }
  }
  DWORD now = GetTickCount();
  // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFF00 to 0x100 it gives
  // 0x200, or 512 ms.
  DWORD sinceSend = now - c.m_lastSendTick;
  if (checkAcknowledgements != nullptr) {
    checkAcknowledgements(c, now, sinceSend);
  }
  if (sinceSend >= kResponseTimeoutMs && c.m_responseAwaited) {
    c.NetClientTrace("Response Time Out...", false);
    if (c.m_keepAlivePending) {
      SetEvent(c.m_waitSet[Client::kReconnectEvent]);
    } else {
      c.SendKeepAlive();
    }
    return;
  }
  DWORD sinceReceive = now - c.m_lastReceiveTick;
  if (sinceReceive >= kResponseTimeoutMs && !c.m_responseAwaited && c.m_state == Client::STATE_LOGGEDIN) {
    c.SendKeepAlive();
  }
}

// Stores the semaphore's count from just before the release, which TopUpSendSemaphore and
// OnConnMgrStatus compare with the queue length. It is a snapshot and not the live count. A
// release beyond kSemaphoreMax fails and changes neither value.
template <class Client>
void ConnectionEngine<Client>::ReleaseSendSemaphore(Client& c, LONG count) {
  LONG previous = 0;
  if (c.m_sendSemaphore != nullptr && ReleaseSemaphore(c.m_sendSemaphore, count, &previous)) {
    c.m_sendSemaphorePrevious = previous;
  }
}

// Copies the settings, picks the first usable host, creates the synchronization objects and starts
// the threads, but makes no connection. An open client returns true with its old settings kept,
// and a closed one cannot be opened again here. The createMore hook runs before the threads exist,
// so they find its objects ready.
template <class Client>
bool ConnectionEngine<Client>::Open(Client& c, NetClientParams& params, ObjectsHook createMore) {
  if (c.m_state == Client::STATE_CLOSED) {
    return false;
  }
  if (c.m_open) {
    return true;
  }
  std::memcpy(&c.m_params, &params, sizeof c.m_params);
  // The copy takes the arrays as the caller filled them; a NUL in the last byte bounds every later
  // string read.
  c.m_params.dns[sizeof c.m_params.dns - 1] = '\0';
  c.m_params.ip[sizeof c.m_params.ip - 1] = '\0';
  c.m_params.defaultDns[sizeof c.m_params.defaultDns - 1] = '\0';
  c.m_params.defaultIp[sizeof c.m_params.defaultIp - 1] = '\0';
  c.m_params.browseUrl[sizeof c.m_params.browseUrl - 1] = '\0';
  c.m_maxReconCount = c.m_params.reconnectCount;
  c.m_hostIndex = 0;
  c.m_currentHost = c.m_params.dns;
  // Values from 1 to 65535 are kept; 0, negative and larger ones fall back to the default.
  c.m_port = c.m_params.port > 0 && c.m_params.port < 65536 ? c.m_params.port : kDefaultServerPort;
  c.m_proxyPort = ReadProxyPortSetting(kDefaultProxyPort);
  // With dns empty, the four steps try slots 1, 2, 3 and again 0, so the search ends even if all
  // are empty. The wrap in the last step also sleeps and adds a reconnect count.
  for (int step = 0; step < 4 && (c.m_currentHost.load() == nullptr || *c.m_currentHost.load() == '\0'); ++step) {
    c.m_currentHost = c.GetNextHostName();
  }
  if (c.m_currentHost.load() == nullptr || *c.m_currentHost.load() == '\0') {
    return false;
  }
  c.m_socket = INVALID_SOCKET;
  c.m_mainQuit = false;
  c.m_netQuit = false;
  c.m_sendQuit = false;
  std::memset(&c.m_sendOverlapped, 0, sizeof c.m_sendOverlapped);
  std::memset(&c.m_recvOverlapped, 0, sizeof c.m_recvOverlapped);
  c.m_sendOverlapped.hEvent = WSACreateEvent();
  c.m_recvOverlapped.hEvent = WSACreateEvent();
  c.m_socketEvent = WSACreateEvent();
  c.m_socketKillEvent = WSACreateEvent();
  if (c.m_sendOverlapped.hEvent == nullptr || c.m_recvOverlapped.hEvent == nullptr || c.m_socketEvent == nullptr ||
      c.m_socketKillEvent == nullptr) {
    c.GetSockError(false, 0);
    return false;
  }
  c.m_responseEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  c.m_sendKillEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  c.m_sendSemaphore = CreateSemaphoreW(nullptr, 0, kSemaphoreMax, nullptr);
  if (c.m_responseEvent == nullptr || c.m_sendKillEvent == nullptr || c.m_sendSemaphore == nullptr) {
    return false;
  }
  if (createMore != nullptr && !createMore(c)) {
    return false;
  }
  // Both threads start suspended, so their handles and ids are stored before either one runs.
  c.m_netThread = CreateThread(nullptr, 0, Client::NetEventThread, &c, CREATE_SUSPENDED, &c.m_netThreadId);
  c.m_sendThread = CreateThread(nullptr, 0, Client::SendDataThread, &c, CREATE_SUSPENDED, &c.m_sendThreadId);
  if (c.m_netThread == nullptr || c.m_sendThread == nullptr) {
    c.StopThreads();
    return false;
  }
  // Raised before the thread runs; otherwise its first round would pause and wait for
  // m_netResumeEvent.
  c.m_netThreadRunning = true;
  ResumeThread(c.m_netThread);
  ResumeThread(c.m_sendThread);
  if (c.m_mainThread == nullptr) {
    c.m_mainThread = CreateThread(nullptr, 0, Client::MainThread, &c, CREATE_SUSPENDED, &c.m_mainThreadId);
    if (c.m_mainThread == nullptr) {
      c.StopThreads();
      return false;
    }
    ResumeThread(c.m_mainThread);
  }
  c.m_open = true;
  return true;
}

// Releases the gap between the queue and the remembered count: 5 queued messages and a previous
// count of 2 release 3. A gap of zero or less releases nothing.
template <class Client>
void ConnectionEngine<Client>::TopUpSendSemaphore(Client& c) {
  LONG difference = c.m_sendStore->GetCount() - c.m_sendSemaphorePrevious;
  if (difference > 0) {
    c.ReleaseSendSemaphore(difference);
  }
}

// Belongs after StopThreads, because it closes the semaphore that StopThreads still signals and a
// worker may be waiting on.
template <class Client>
void ConnectionEngine<Client>::EndSession(Client& c, const char* totalsTitle) {
  CloseIf(c.m_sendSemaphore);
  WSACleanup();
  c.ReleaseConnection();
  char totals[300];
  std::snprintf(totals, sizeof totals,
                "\r\n*************************************************\r\n%s\r\nSent     - %u bytes\r\nReceived - %u "
                "bytes\r\n*************************************************",
                totalsTitle, c.m_bytesSent.load(), c.m_bytesReceived.load());
  c.NetClientTrace(totals, false);
}

// Reacts to a change of the data link. A lost link leads to ReConnect with a new link request, and
// a connected one leads to Connect or to resuming the existing socket. Other reports are traced
// and otherwise ignored.
template <class Client>
void ConnectionEngine<Client>::OnConnMgrStatus(Client& c, DWORD status, DWORD lostLinkDelayMs, LinkTrace linkTrace) {
  c.CheckConnManagerStatus(status, true);
  const char* change = LinkChangeText(status);
  if (linkTrace == LinkTrace::Traced && change != nullptr) {
    c.NetClientTrace(change, false);
  }
  if ((status & CONNMGR_STATUS_DISCONNECTED) != 0) {
    if (c.m_state != Client::STATE_CLOSED) {
      c.m_state = Client::STATE_DISCONNECTED;
      if (c.m_firstLoginPending) {
        // Before the first login a lost link is not retried: the full count makes ReConnect
        // deliver the refusal at once.
        c.m_reconCount = c.m_maxReconCount.load();
      }
      c.ReConnect(lostLinkDelayMs, false);
    }
    return;
  }
  if (status != CONNMGR_STATUS_CONNECTED) {
    return;  // waiting, or any other report
  }
  c.m_connecting = false;
  enNETTYPE type = c.GetNetworkType();
  if (type == NETTYPE_CELLULAR && !c.m_cellularBrowsed) {
    c.BrowseInet();
  } else if (type == NETTYPE_ACTIVESYNC && c.m_firstLoginPending) {
    std::string url = c.BrowseUrl();
    std::u16string wide(url.begin(), url.end());
    // Over ActiveSync the URL has to be reachable before the first login. A failure fills the
    // count as above, so it is reported and not retried.
    if (!InternetCheckConnectionW(wide.c_str(), FLAG_ICC_FORCE_CONNECTION, 0)) {
      char trace[64];
      std::snprintf(trace, sizeof trace, "InternetCheckConnection error, code=%u", static_cast<unsigned>(GetLastError()));
      c.NetClientTrace(trace, false);
      c.m_reconCount = c.m_maxReconCount.load();
      c.ReConnect(static_cast<DWORD>(c.m_params.reconnectDelay), false);
      return;
    }
    c.NetClientTrace("InternetCheckConnection OK", false);
  }
  // The socket outlived the link change, so no new one is made and the state returns to logged in.
  // Queued messages get the missing semaphore counts; with no gap to fill, a keep-alive tests the
  // connection.
  if (c.m_connected) {
    c.ZeroReconCount();
    if (c.m_mode == -1) {
      c.m_mode = CONNTYPE_DIRECT;
    }
    c.m_state = Client::STATE_LOGGEDIN;
    LONG difference = c.m_sendStore->GetCount() - c.m_sendSemaphorePrevious;
    if (linkTrace == LinkTrace::Traced) {
      char trace[64];
      std::snprintf(trace, sizeof trace, "Message in Send queue =%d", c.m_sendStore->GetCount());
      c.NetClientTrace(trace, false);
    }
    if (difference > 0) {
      c.ReleaseSendSemaphore(difference);
    } else {
      c.SendKeepAlive();
    }
    return;
  }
  c.Connect();
}

// The member definitions live in this source file, so another client type needs its own
// instantiation here to link.
template struct ConnectionEngine<CNetClient>;
template struct ConnectionEngine<CNetClient3>;
