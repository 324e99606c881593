// The POSIX side of the WinSock stand-in: socket table, poll thread, overlapped completion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Internal to platform/winsock.cpp: plain types only, so that this header and the POSIX headers
// can meet in socket_poller.cpp while winsock.h keeps the WinSock names. Results are WSA error
// codes (0 for success). Addresses and ports are in network order.
namespace bg::net::poller {

// Mirror of WSAOVERLAPPED.
struct Overlapped {
  uintptr_t internal;
  uintptr_t internalHigh;
  uint32_t offset;
  uint32_t offsetHigh;
  void* event;
};
inline constexpr uintptr_t kPending = 0x103;

// How the poller signals and resets a platform event (set once by winsock.cpp).
struct EventOps {
  void (*set)(void* event);
  void (*reset)(void* event);
};
void SetEventOps(EventOps ops);

struct NetworkEvents {
  long events = 0;
  int errors[10] = {};
};

int Create(uint64_t* id);
int Close(uint64_t id);
int Shutdown(uint64_t id, int how);
int SetOption(uint64_t id, int name, int value);
int Bind(uint64_t id, uint32_t address, uint16_t port);
int Listen(uint64_t id, int backlog);
int Accept(uint64_t id, uint64_t* accepted, uint32_t* address, uint16_t* port);
int GetName(uint64_t id, uint32_t* address, uint16_t* port);
int Connect(uint64_t id, uint32_t address, uint16_t port);
int Send(uint64_t id, const char* data, size_t length, size_t* sent);
int Recv(uint64_t id, char* data, size_t length, size_t* received);
// Overlapped operations: 0 when complete at once (count set, event signalled), kPending-style
// WSA_IO_PENDING (997) when the poller completes it later, else an error.
int SendOverlapped(uint64_t id, const char* data, size_t length, Overlapped* overlapped, size_t* sent);
int RecvOverlapped(uint64_t id, char* data, size_t length, Overlapped* overlapped, size_t* received);
int EventSelect(uint64_t id, void* event, long mask);
int EnumNetworkEvents(uint64_t id, void* event, NetworkEvents* out);

int Resolve(const char* name, uint32_t* address);
void SetResolver(std::function<std::optional<uint32_t>(const char*)> resolver);
void SetSendChunkLimit(size_t bytes);
void FailNthSend(int n);
int OpenSocketCount();
std::optional<std::string> HttpExchange(const char* host, int port, const std::string& request, uint32_t timeoutMs,
                                        size_t maxBytes);

}  // namespace bg::net::poller
