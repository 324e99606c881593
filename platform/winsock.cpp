// WinSock 2 as the transport uses it, over POSIX sockets and one poll thread.
#include "platform/winsock.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/kernel.h"
#include "platform/socket_poller.h"

namespace poller = bg::net::poller;

// Presents the WinSock calls on top of the poller, which does the socket work and reports each
// result as 0 or an error code. The functions here check arguments, convert addresses and buffers,
// and turn a nonzero code into the WinSock failure value, keeping the code per thread for
// WSAGetLastError. Event handles come from the platform kernel, and the poller reaches them
// through two callbacks that must be registered before it needs them. The outcome of an overlapped
// call is read back from the caller's own structure. The bg::net functions at the end pass
// straight through to the poller.
static thread_local int t_wsaError = 0;

// Registers the platform's event calls with the poll thread once.
static void EnsureEventOps() {
  // Several entry points call this, since a program may reach them in differing order. With
  // call_once the first caller registers, and callers on other threads wait until that is done.
  static std::once_flag once;
  std::call_once(once, [] {
    poller::SetEventOps({[](void* event) { SetEvent(static_cast<HANDLE>(event)); },
                         [](void* event) { ResetEvent(static_cast<HANDLE>(event)); }});
  });
}

// Sets the error and returns the WinSock failure value.
static int Fail(int error) {
  t_wsaError = error;
  return SOCKET_ERROR;
}

// Success leaves the stored error as it was, so WSAGetLastError has a meaning just after a call
// that failed.
static int Result(int error) {
  if (error != 0) {
    return Fail(error);
  }
  return 0;
}

// Address and port stay in network byte order, as they stand in the structure. On failure the
// outputs are not touched.
static bool ReadAddress(const sockaddr* name, int length, uint32_t* address, uint16_t* port) {
  if (name == nullptr || length < static_cast<int>(sizeof(sockaddr_in))) {
    return false;
  }
  const auto* in = reinterpret_cast<const sockaddr_in*>(name);
  if (in->sin_family != AF_INET) {
    return false;
  }
  *address = in->sin_addr.s_addr;
  *port = in->sin_port;
  return true;
}

// The length goes in as the room available and comes out as the size written. With a null pointer
// or too little room nothing is written, and accept and getsockname succeed all the same.
static void WriteAddress(sockaddr* name, int* length, uint32_t address, uint16_t port) {
  if (name == nullptr || length == nullptr || *length < static_cast<int>(sizeof(sockaddr_in))) {
    return;
  }
  auto* in = reinterpret_cast<sockaddr_in*>(name);
  std::memset(in, 0, sizeof *in);
  in->sin_family = AF_INET;
  in->sin_addr.s_addr = address;
  in->sin_port = port;
  *length = sizeof(sockaddr_in);
}

int WSAStartup(WORD versionRequested, LPWSADATA data) {
  EnsureEventOps();
  // The low byte is the major version. The error is the return value itself and is not stored for
  // WSAGetLastError.
  if (LOBYTE(versionRequested) < 1) {
    return WSAVERNOTSUPPORTED;
  }
  if (data != nullptr) {
    std::memset(data, 0, sizeof *data);
    data->wVersion = MAKEWORD(2, 2) < versionRequested ? MAKEWORD(2, 2) : versionRequested;
    data->wHighVersion = MAKEWORD(2, 2);
    std::snprintf(data->szDescription, sizeof data->szDescription, "WinSock 2 over POSIX sockets");
    std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    data->iMaxSockets = 1024;
  }
  return 0;
}

int WSACleanup() {
  // There is nothing to undo: the event callbacks stay registered for the life of the process, and
  // sockets are closed one by one through closesocket.
  return 0;
}

int WSAGetLastError() {
  return t_wsaError;
}

void WSASetLastError(int error) {
  t_wsaError = error;
}

SOCKET socket(int af, int type, int protocol) {
  EnsureEventOps();
  // IPv4 stream sockets are the one kind served; protocol 0 lets the type decide and means TCP
  // here.
  if (af != AF_INET || type != SOCK_STREAM || (protocol != 0 && protocol != IPPROTO_TCP)) {
    Fail(WSAESOCKTNOSUPPORT);
    return INVALID_SOCKET;
  }
  uint64_t id = 0;
  int error = poller::Create(&id);
  if (error != 0) {
    Fail(error);
    return INVALID_SOCKET;
  }
  return static_cast<SOCKET>(id);
}

SOCKET WSASocket(int af, int type, int protocol, void* /*protocolInfo*/, unsigned int /*group*/, DWORD /*flags*/) {
  return socket(af, type, protocol);
}

int closesocket(SOCKET s) {
  return Result(poller::Close(s));
}

int shutdown(SOCKET s, int how) {
  return Result(poller::Shutdown(s, how));
}

int setsockopt(SOCKET s, int level, int name, const char* value, int length) {
  if (level != SOL_SOCKET || value == nullptr || length < static_cast<int>(sizeof(int))) {
    return Fail(WSAEINVAL);
  }
  int v = 0;
  // The value arrives as a char pointer of unknown alignment, so it is copied out and not read
  // through a cast pointer.
  std::memcpy(&v, value, sizeof v);
  return Result(poller::SetOption(s, name, v));
}

int bind(SOCKET s, const sockaddr* name, int length) {
  uint32_t address = 0;
  uint16_t port = 0;
  if (!ReadAddress(name, length, &address, &port)) {
    return Fail(WSAEFAULT);
  }
  return Result(poller::Bind(s, address, port));
}

int listen(SOCKET s, int backlog) {
  return Result(poller::Listen(s, backlog));
}

SOCKET accept(SOCKET s, sockaddr* address, int* length) {
  uint64_t accepted = 0;
  uint32_t peer = 0;
  uint16_t port = 0;
  int error = poller::Accept(s, &accepted, &peer, &port);
  if (error != 0) {
    Fail(error);
    return INVALID_SOCKET;
  }
  // The peer's address is optional for the caller: by now the connection is accepted, and its
  // socket is returned whether or not the address could be written.
  WriteAddress(address, length, peer, port);
  return static_cast<SOCKET>(accepted);
}

int getsockname(SOCKET s, sockaddr* name, int* length) {
  uint32_t address = 0;
  uint16_t port = 0;
  int error = poller::GetName(s, &address, &port);
  if (error != 0) {
    return Fail(error);
  }
  WriteAddress(name, length, address, port);
  return 0;
}

int connect(SOCKET s, const sockaddr* name, int length) {
  uint32_t address = 0;
  uint16_t port = 0;
  if (!ReadAddress(name, length, &address, &port)) {
    return Fail(WSAEFAULT);
  }
  // INADDR_NONE is also what inet_addr returns for text it cannot parse, so an unchecked bad
  // address stops here.
  if (address == INADDR_ANY || address == INADDR_NONE) {
    return Fail(WSAEADDRNOTAVAIL);  // never a connection to 0.0.0.0 or the broadcast address
  }
  return Result(poller::Connect(s, address, port));
}

int WSAConnect(SOCKET s, const sockaddr* name, int length, void*, void*, void*, void*) {
  return connect(s, name, length);
}

int send(SOCKET s, const char* buffer, int length, int /*flags*/) {
  if (buffer == nullptr || length < 0) {
    return Fail(WSAEFAULT);
  }
  size_t sent = 0;
  int error = poller::Send(s, buffer, static_cast<size_t>(length), &sent);
  if (error != 0) {
    return Fail(error);
  }
  // The count can be smaller than length, as on any stream socket, so the caller has to send the
  // rest itself.
  return static_cast<int>(sent);
}

int recv(SOCKET s, char* buffer, int length, int /*flags*/) {
  if (buffer == nullptr || length < 0) {
    return Fail(WSAEFAULT);
  }
  size_t received = 0;
  int error = poller::Recv(s, buffer, static_cast<size_t>(length), &received);
  if (error != 0) {
    return Fail(error);
  }
  return static_cast<int>(received);
}

int WSASend(SOCKET s, LPWSABUF buffers, DWORD count, LPDWORD sent, DWORD /*flags*/, LPWSAOVERLAPPED overlapped,
            LPWSAOVERLAPPED_COMPLETION_ROUTINE routine) {
  if (buffers == nullptr || count == 0 || routine != nullptr) {
    return Fail(WSAEINVAL);
  }
  // The buffers are joined in order, so 3 and 5 bytes reach the poller as one run of 8. The joined
  // copy ends with this call, so its pointer must not be kept for a send that finishes later.
  std::string data;
  for (DWORD i = 0; i < count; ++i) {
    data.append(buffers[i].buf, buffers[i].len);
  }
  if (overlapped == nullptr) {
    size_t done = 0;
    int error = poller::Send(s, data.data(), data.size(), &done);
    if (error != 0) {
      return Fail(error);
    }
    if (sent != nullptr) {
      *sent = static_cast<DWORD>(done);
    }
    return 0;
  }
  size_t done = 0;
  int error = poller::SendOverlapped(s, data.data(), data.size(), reinterpret_cast<poller::Overlapped*>(overlapped), &done);
  // A nonzero code of whatever kind comes out as SOCKET_ERROR with the code in WSAGetLastError,
  // and the caller's count stays untouched.
  if (error != 0) {
    return Fail(error);
  }
  if (sent != nullptr) {
    *sent = static_cast<DWORD>(done);
  }
  return 0;
}

int WSARecv(SOCKET s, LPWSABUF buffers, DWORD count, LPDWORD received, LPDWORD flags, LPWSAOVERLAPPED overlapped,
            LPWSAOVERLAPPED_COMPLETION_ROUTINE routine) {
  if (buffers == nullptr || count != 1 || routine != nullptr) {
    return Fail(WSAEINVAL);  // one buffer is all the clients use
  }
  if (flags != nullptr) {
    *flags = 0;
  }
  size_t done = 0;
  int error;
  if (overlapped == nullptr) {
    error = poller::Recv(s, buffers[0].buf, buffers[0].len, &done);
  } else {
    // The cast requires WSAOVERLAPPED and poller::Overlapped to keep the same layout. The received
    // bytes go straight into the caller's buffer, so an overlapped receive needs that buffer and
    // the structure to stay alive until it completes.
    error = poller::RecvOverlapped(s, buffers[0].buf, buffers[0].len, reinterpret_cast<poller::Overlapped*>(overlapped), &done);
  }
  if (error != 0) {
    return Fail(error);
  }
  if (received != nullptr) {
    *received = static_cast<DWORD>(done);
  }
  return 0;
}

BOOL WSAGetOverlappedResult(SOCKET /*s*/, LPWSAOVERLAPPED overlapped, LPDWORD transferred, BOOL wait, LPDWORD flags) {
  if (overlapped == nullptr) {
    Fail(WSAEFAULT);
    return FALSE;
  }
  if (flags != nullptr) {
    *flags = 0;
  }
  // Internal holds kPending while the operation runs, then 0 or the error code; InternalHigh holds
  // the byte count. Without an event there is nothing to wait on, so such a call reports the
  // operation as incomplete even when asked to wait.
  if (overlapped->Internal == poller::kPending) {
    if (!wait || overlapped->hEvent == nullptr) {
      if (transferred != nullptr) {
        *transferred = 0;
      }
      Fail(WSA_IO_INCOMPLETE);
      return FALSE;
    }
    // A signalled event does not by itself prove that this operation has finished, so the status
    // is checked again after each wait.
    while (overlapped->Internal == poller::kPending) {
      if (WaitForSingleObject(overlapped->hEvent, INFINITE) != WAIT_OBJECT_0) {
        Fail(WSA_INVALID_HANDLE);
        return FALSE;
      }
    }
  }
  if (transferred != nullptr) {
    *transferred = static_cast<DWORD>(overlapped->InternalHigh);
  }
  // With Internal 0 and InternalHigh 512 the caller gets TRUE and 512. After a failure the count
  // has been stored as well, and the error code becomes the thread's last error.
  if (overlapped->Internal != 0) {
    Fail(static_cast<int>(overlapped->Internal));
    return FALSE;
  }
  return TRUE;
}

WSAEVENT WSACreateEvent() {
  EnsureEventOps();
  // Manual reset and not signalled at first, as WinSock events are: the event stays set until
  // WSAResetEvent or another reset clears it.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) {
    Fail(WSAENOBUFS);
  }
  return event;
}

BOOL WSACloseEvent(WSAEVENT event) {
  return CloseHandle(event);
}

BOOL WSASetEvent(WSAEVENT event) {
  return SetEvent(event);
}

BOOL WSAResetEvent(WSAEVENT event) {
  return ResetEvent(event);
}

DWORD WSAWaitForMultipleEvents(DWORD count, const WSAEVENT* events, BOOL waitAll, DWORD timeoutMs, BOOL /*alertable*/) {
  // The kernel's wait results carry the same values as the WinSock ones, so the index of the event
  // and a time-out pass through unchanged; just the failure needs an error code.
  DWORD result = WaitForMultipleObjects(count, events, waitAll, timeoutMs);
  if (result == WAIT_FAILED) {
    Fail(WSA_INVALID_HANDLE);
    return WSA_WAIT_FAILED;
  }
  return result;
}

int WSAEventSelect(SOCKET s, WSAEVENT event, long networkEvents) {
  // The callbacks must be in place before the poller can be asked to signal this event.
  EnsureEventOps();
  return Result(poller::EventSelect(s, event, networkEvents));
}

int WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, LPWSANETWORKEVENTS networkEvents) {
  if (networkEvents == nullptr) {
    return Fail(WSAEFAULT);
  }
  // Results are gathered in a local first, so the caller's structure stays as it was when the call
  // fails.
  poller::NetworkEvents out;
  int error = poller::EnumNetworkEvents(s, event, &out);
  if (error != 0) {
    return Fail(error);
  }
  networkEvents->lNetworkEvents = out.events;
  // The error codes are indexed by the bit number of each event, not by its mask value.
  for (int i = 0; i < FD_MAX_EVENTS; ++i) {
    networkEvents->iErrorCode[i] = out.errors[i];
  }
  return 0;
}

// The lookup result, one per thread as WinSock keeps one per thread.
struct HostEntry {
  // The pointers inside entry lead to the other members of this same object, so a plain copy of a
  // HostEntry would still point into the original.
  hostent entry{};
  char name[256] = {};
  in_addr address{};
  // One slot for the address and one for the null pointer that ends the list.
  char* addressList[2] = {};
  char* aliases[1] = {};
};
// The next gethostbyname on the same thread overwrites this, so a caller that needs the result
// longer must copy it.
static thread_local HostEntry t_host;

hostent* gethostbyname(const char* name) {
  if (name == nullptr || *name == '\0') {
    Fail(WSAHOST_NOT_FOUND);
    return nullptr;
  }
  uint32_t address = 0;
  unsigned long dotted = inet_addr(name);
  if (dotted != INADDR_NONE) {
    address = static_cast<uint32_t>(dotted);
  } else {
    int error = poller::Resolve(name, &address);
    if (error != 0) {
      Fail(error);
      return nullptr;
    }
  }
  HostEntry& host = t_host;
  // A name longer than 255 characters is cut in h_name; the lookup above used the full text.
  std::snprintf(host.name, sizeof host.name, "%s", name);
  host.address.s_addr = address;
  host.addressList[0] = reinterpret_cast<char*>(&host.address);
  host.addressList[1] = nullptr;
  host.aliases[0] = nullptr;
  host.entry.h_name = host.name;
  host.entry.h_aliases = host.aliases;
  host.entry.h_addrtype = AF_INET;
  host.entry.h_length = 4;
  host.entry.h_addr_list = host.addressList;
  return &host.entry;
}

unsigned long inet_addr(const char* text) {
  if (text == nullptr) {
    return INADDR_NONE;
  }
  unsigned int parts[4];
  int used = 0;
  if (std::sscanf(text, "%3u.%3u.%3u.%3u%n", &parts[0], &parts[1], &parts[2], &parts[3], &used) != 4 ||
      text[used] != '\0') {
    return INADDR_NONE;
  }
  // Three digits still allow values up to 999, so the range needs its own check.
  for (unsigned int part : parts) {
    if (part > 255) {
      return INADDR_NONE;
    }
  }
  uint32_t hostOrder = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
  return htonl(hostOrder);
}

char* inet_ntoa(in_addr address) {
  static thread_local char text[16];
  const auto& b = address.S_un.S_un_b;
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b.s_b1, b.s_b2, b.s_b3, b.s_b4);
  return text;
}

u_short htons(u_short value) {
  // Port 80 is 0x0050 and becomes 0x5000. The shift is done in int, and the cast drops the bits
  // above 16. The swap is unconditional, which fits little-endian hosts.
  return static_cast<u_short>((value >> 8) | (value << 8));
}

u_short ntohs(u_short value) {
  // Swapping twice restores the value, so one function serves both directions.
  return htons(value);
}

u_long htonl(u_long value) {
  // Where u_long is wider than 32 bits, the upper part is dropped before the bytes are swapped.
  uint32_t v = static_cast<uint32_t>(value);
  return ((v & 0xffu) << 24) | ((v & 0xff00u) << 8) | ((v >> 8) & 0xff00u) | (v >> 24);
}

u_long ntohl(u_long value) {
  return htonl(value);
}

namespace bg::net {

void SetResolver(std::function<std::optional<uint32_t>(const char* name)> resolver) {
  poller::SetResolver(std::move(resolver));
}

void SetSendChunkLimit(size_t bytes) {
  poller::SetSendChunkLimit(bytes);
}

void FailNthSend(int n) {
  poller::FailNthSend(n);
}

int OpenSocketCount() {
  return poller::OpenSocketCount();
}

std::optional<std::string> HttpExchange(const char* host, int port, const std::string& request, DWORD timeoutMs,
                                        size_t maxBytes) {
  // Both HttpSendRequestW and InternetCheckConnectionW end up here. They tell failure by the empty
  // optional; an empty string inside it is still a success.
  return poller::HttpExchange(host, port, request, timeoutMs, maxBytes);
}

}  // namespace bg::net
