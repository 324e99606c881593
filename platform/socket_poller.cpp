// The POSIX side of the WinSock stand-in: socket table, poll thread, overlapped completion.
#include "platform/socket_poller.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bg::net::poller {

namespace {

// Runs non-blocking sockets, known to callers by id, with one background thread that reports
// events and finishes overlapped transfers. A call tries its operation at once under g_mutex; a
// transfer that would block is parked in the socket's Record. PollLoop builds its poll set from
// the records, waits without the lock, and lets ServeRecord finish parked transfers or report
// network events. A reported read, write or accept event is disarmed until a matching call or
// EventSelect arms it again. Calls that change what must be watched wake the thread through a
// pipe. HttpExchange stands apart, with a blocking exchange on a socket of its own.
constexpr int kWouldBlock = 10035;
constexpr int kIoPending = 997;
constexpr int kAborted = 995;
constexpr int kNotSocket = 10038;
constexpr int kConnReset = 10054;
constexpr long kRead = 1, kWrite = 2, kAccept = 8, kConnect = 16, kClose = 32;
// The bit numbers index the error array and match the masks above: kAccept is 8, which is 1 << 3.
constexpr int kReadBit = 0, kWriteBit = 1, kAcceptBit = 3, kConnectBit = 4, kCloseBit = 5;

// The unsent rest of an overlapped write, copied so that the caller's buffer is not needed later.
// If 300 of 1000 bytes went out at once, alreadySent is 300, data holds 700, and completion
// reports 300 + offset.
struct PendingSend {
  std::string data;
  size_t offset = 0;
  size_t alreadySent = 0;
  Overlapped* overlapped = nullptr;
};

// The bytes go straight into the caller's buffer from the poll thread, so buffer and overlapped
// must both stay alive until completion.
struct PendingRecv {
  char* data = nullptr;
  size_t length = 0;
  Overlapped* overlapped = nullptr;
};

// One socket's state. An armed flag means that the event may be reported the next time it is
// ready; closeReported also ends the watching, except for transfers still parked.
struct Record {
  int fd = -1;
  void* event = nullptr;
  long mask = 0;
  // Events gather here until EnumNetworkEvents takes them.
  NetworkEvents pending;
  bool listening = false;
  bool connecting = false;
  bool readArmed = true;
  bool writeArmed = true;
  bool acceptArmed = true;
  bool closeReported = false;
  bool connected = false;  // accepted, or its connection completed
  bool connectUnreported = false;  // completed before anyone selected FD_CONNECT
  int connectError = 0;
  std::optional<PendingSend> send;
  std::optional<PendingRecv> recv;
};

// Shared state; every field is guarded by g_mutex.
std::mutex g_mutex;
std::map<uint64_t, Record> g_sockets;
// Ids are not used twice, so an old id finds nothing, while the system may soon hand out the same
// descriptor number again.
uint64_t g_nextId = 1000;
EventOps g_ops{};
std::function<std::optional<uint32_t>(const char*)> g_resolver;
size_t g_chunkLimit = 0;
int g_failSendIn = 0;
int g_wakePipe[2] = {-1, -1};
bool g_pollerStarted = false;

// Several errors share a result: EPIPE counts as a reset connection, and an error not listed
// becomes 10022, the same as EINVAL.
int MapErrno(int error) {
  switch (error) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: case ENFILE: return 10024;
    case EAGAIN: return kWouldBlock;
    case EINPROGRESS: return kWouldBlock;
    case EALREADY: return 10037;
    case ENOTSOCK: return kNotSocket;
    case EMSGSIZE: return 10040;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: case EPIPE: return kConnReset;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    default: return 10022;
  }
}

void Signal(void* event) {
  if (event != nullptr && g_ops.set != nullptr) {
    g_ops.set(event);
  }
}

void WakePoller() {
  if (g_wakePipe[1] >= 0) {
    char byte = 1;
    // The result can be ignored: if the pipe is full, bytes are already waiting in it and will
    // wake the thread anyway.
    ssize_t ignored = ::write(g_wakePipe[1], &byte, 1);
    (void)ignored;
  }
}

// The byte count and the status are stored before the signal, so a waiter woken by the event finds
// both.
void Complete(Overlapped* overlapped, int error, size_t bytes) {
  overlapped->internalHigh = bytes;
  overlapped->internal = static_cast<uintptr_t>(error);
  Signal(overlapped->event);
}

// Events of different kinds add up until they are fetched; a repeated kind replaces its earlier
// error.
void Report(Record& record, long event, int bit, int error) {
  record.pending.events |= event;
  record.pending.errors[bit] = error;
  Signal(record.event);
}

// Whether the next write must fail (the fault hook); caller holds g_mutex.
bool TakeSendFault() {
  if (g_failSendIn <= 0) {
    return false;
  }
  // With 3 set, two writes pass and the third fails; the counter is then 0 and the fault is off
  // again.
  return --g_failSendIn == 0;
}

// One non-blocking write of at most the chunk limit; caller holds g_mutex.
ssize_t WriteSome(int fd, const char* data, size_t length) {
  if (g_chunkLimit > 0 && length > g_chunkLimit) {
    length = g_chunkLimit;
  }
  ssize_t n;
  do {
    // MSG_NOSIGNAL turns a write to a broken connection into EPIPE instead of a SIGPIPE that would
    // end the process.
    n = ::send(fd, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t ReadSome(int fd, char* data, size_t length, int flags) {
  ssize_t n;
  do {
    n = ::recv(fd, data, length, flags | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Caller holds g_mutex. The order matters: the outcome of a connection comes first, parked
// transfers next, and network events take what is left.
void ServeRecord(Record& record, short revents) {
  if (record.connecting && (revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
    int error = 0;
    // Readiness alone does not tell success from failure; SO_ERROR holds the outcome of the
    // connection, 0 when it succeeded.
    socklen_t length = sizeof error;
    ::getsockopt(record.fd, SOL_SOCKET, SO_ERROR, &error, &length);
    record.connecting = false;
    if ((record.mask & kConnect) != 0) {
      Report(record, kConnect, kConnectBit, MapErrno(error));
    } else {
      record.connectUnreported = true;  // reported when FD_CONNECT is selected
      record.connectError = MapErrno(error);
    }
    if (error != 0) {
      record.closeReported = true;  // a failed connection reports nothing more
      return;
    }
    record.connected = true;
    // This POLLOUT announced the connection. The write event is left to a later round of the poll
    // loop.
    revents &= static_cast<short>(~POLLOUT);
  }
  if (record.listening) {
    if ((revents & POLLIN) != 0 && record.acceptArmed && (record.mask & kAccept) != 0) {
      // The waiting connection keeps the socket readable, so without disarming poll would return
      // at once and report it over and over.
      record.acceptArmed = false;
      Report(record, kAccept, kAcceptBit, 0);
    }
    return;
  }
  if (record.send && (revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
    PendingSend& send = *record.send;
    // Writes until the data is gone or the socket is full; in the second case the rest stays
    // parked with offset advanced.
    while (send.offset < send.data.size()) {
      ssize_t n = WriteSome(record.fd, send.data.data() + send.offset, send.data.size() - send.offset);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          break;
        }
        Complete(send.overlapped, MapErrno(errno), send.alreadySent + send.offset);
        record.send.reset();
        break;
      }
      send.offset += static_cast<size_t>(n);
    }
    // The error branch above may have reset record.send, which leaves the reference send dangling,
    // so the optional is tested before send is used.
    if (record.send && send.offset >= send.data.size()) {
      Complete(send.overlapped, 0, send.alreadySent + send.offset);
      record.send.reset();
    }
  }
  if (record.recv && (revents & (POLLIN | POLLERR | POLLHUP | POLLRDHUP)) != 0) {
    PendingRecv& pending = *record.recv;
    ssize_t n = ReadSome(record.fd, pending.data, pending.length, 0);
    // One read completes the transfer, however little it brings. Zero bytes is a success too and
    // means that the peer has closed.
    if (n >= 0) {
      Complete(pending.overlapped, 0, static_cast<size_t>(n));
      record.recv.reset();
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Complete(pending.overlapped, MapErrno(errno), 0);
      record.recv.reset();
    }
    // Incoming data belonged to the parked read, so no read or close event is derived from it in
    // this round.
    return;
  }
  if ((revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) != 0) {
    char byte;
    // Peeking tells waiting data from the end of the stream without taking a byte from the reader.
    ssize_t n = ReadSome(record.fd, &byte, 1, MSG_PEEK);
    int error = n < 0 ? errno : 0;
    if (n > 0) {
      if (record.readArmed && (record.mask & kRead) != 0) {
        record.readArmed = false;
        Report(record, kRead, kReadBit, 0);
      }
      // The peer may close while data is still waiting; the close is then reported along with the
      // read event and not held back.
      if ((revents & (POLLRDHUP | POLLHUP)) != 0 && !record.closeReported && (record.mask & kClose) != 0) {
        record.closeReported = true;
        Report(record, kClose, kCloseBit, 0);
      }
    } else if (n == 0 || (error != EAGAIN && error != EWOULDBLOCK)) {
      if (!record.closeReported && (record.mask & kClose) != 0) {
        record.closeReported = true;
        // An orderly end is reported with error 0, a broken connection with its mapped error.
        Report(record, kClose, kCloseBit, n == 0 ? 0 : MapErrno(error));
      } else if (!record.closeReported) {
        record.closeReported = true;  // nobody asked for it; stop watching
      }
    }
  }
  if ((revents & POLLOUT) != 0 && record.writeArmed && (record.mask & kWrite) != 0) {
    record.writeArmed = false;
    Report(record, kWrite, kWriteBit, 0);
  }
}

// The lock is held while the set is built and while results are served, but not during the wait,
// so other threads can make calls meanwhile. fds and ids run in parallel; entry 0 is the wake
// pipe, and its id 0 is no socket, since ids start at 1000.
void PollLoop() {
  std::vector<pollfd> fds;
  std::vector<uint64_t> ids;
  for (;;) {
    fds.clear();
    ids.clear();
    fds.push_back({g_wakePipe[0], POLLIN, 0});
    ids.push_back(0);
    {
      std::lock_guard lock(g_mutex);
      for (auto& [id, record] : g_sockets) {
        short events = 0;
        if (record.connecting) {
          events |= POLLOUT;
        }
        if (record.listening) {
          if (record.acceptArmed && (record.mask & kAccept) != 0) {
            events |= POLLIN;
          }
        } else if (record.connected && (!record.closeReported || record.send || record.recv)) {
          if (record.send) {
            events |= POLLOUT;
          }
          // A parked read claims the incoming data, so the read, write and close events are not
          // asked for while it waits.
          if (record.recv) {
            events |= POLLIN | POLLRDHUP;
          } else {
            if (record.readArmed && !record.closeReported && (record.mask & kRead) != 0) {
              events |= POLLIN;
            }
            if (!record.closeReported && (record.mask & kClose) != 0) {
              events |= POLLRDHUP;
              // Once a read event is reported and its data not yet fetched, POLLIN would fire
              // again at once. It is left out then, and POLLRDHUP alone watches for the peer's
              // close.
              if ((record.mask & kRead) == 0 || record.readArmed) {
                events |= POLLIN;
              }
            }
            if (record.writeArmed && (record.mask & kWrite) != 0) {
              events |= POLLOUT;
            }
          }
        }
        // poll reports errors and hang-ups even when not asked for, so a socket with nothing to
        // wait for must stay out of the set or it would end the wait again and again.
        if (events != 0) {
          fds.push_back({record.fd, events, 0});
          ids.push_back(id);
        }
      }
    }
    // There is no timeout: changes made by other threads take effect through the wake pipe.
    int ready = ::poll(fds.data(), fds.size(), -1);
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      std::fprintf(stderr, "socket poller: poll failed: %s\n", std::strerror(errno));
      continue;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      char drain[64];
      // The pipe is emptied completely, so several wake-ups cost one round. The read end is
      // non-blocking, and the loop stops when nothing is left.
      while (::read(g_wakePipe[0], drain, sizeof drain) > 0) {
      }
    }
    std::lock_guard lock(g_mutex);
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents == 0) {
        continue;
      }
      auto it = g_sockets.find(ids[i]);
      // The records may have changed during the wait. The id finds a socket that still exists, and
      // comparing the descriptor guards against serving another one.
      if (it == g_sockets.end() || it->second.fd != fds[i].fd) {
        continue;  // closed meanwhile
      }
      ServeRecord(it->second, fds[i].revents);
    }
  }
}

// Starts the poll thread once; caller holds g_mutex.
void EnsurePoller() {
  if (g_pollerStarted) {
    return;
  }
  if (::pipe2(g_wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    std::fprintf(stderr, "socket poller: pipe2 failed: %s\n", std::strerror(errno));
    return;
  }
  // Set only after the pipe exists, so a failure above is tried again with the next new socket.
  g_pollerStarted = true;
  std::thread(PollLoop).detach();  // lives as long as the process; not counted by the clock
}

// An IPv4 socket address; address and port in network byte order.
sockaddr_in InetAddress(uint32_t address, uint16_t port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = address;
  in.sin_port = port;
  return in;
}

// Caller holds g_mutex. The pointer stays valid while other sockets are added, since map nodes do
// not move, and ends when this record is erased.
Record* Find(uint64_t id) {
  auto it = g_sockets.find(id);
  return it != g_sockets.end() ? &it->second : nullptr;
}

// Caller holds g_mutex. The record takes over fd, which Close later closes.
int NewRecord(int fd, uint64_t* id) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  // Small envelopes go out at once: Nagle's delay would hold a second one for the peer's
  // delayed acknowledgement, tens of milliseconds in which the virtual clock may move.
  int noDelay = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  EnsurePoller();
  *id = g_nextId++;
  Record& record = g_sockets[*id];
  record.fd = fd;
  return 0;
}

}  // namespace

void SetEventOps(EventOps ops) {
  std::lock_guard lock(g_mutex);
  g_ops = ops;
}

int Create(uint64_t* id) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    return MapErrno(errno);
  }
  std::lock_guard lock(g_mutex);
  return NewRecord(fd, id);
}

int Close(uint64_t id) {
  std::lock_guard lock(g_mutex);
  Record* record = Find(id);
  if (record == nullptr) {
    return kNotSocket;
  }
  // Parked transfers are completed as aborted before the record goes, so that nobody waits for
  // them in vain. A half-sent write still reports the bytes that went out.
  if (record->send) {
    Complete(record->send->overlapped, kAborted, record->send->alreadySent + record->send->offset);
  }
  if (record->recv) {
    Complete(record->recv->overlapped, kAborted, 0);
  }
  ::close(record->fd);
  g_sockets.erase(id);
  // The thread may be waiting on the closed descriptor; waking it makes it rebuild the set without
  // this socket.
  WakePoller();
  return 0;
}

int Shutdown(uint64_t id, int how) {
  std::lock_guard lock(g_mutex);
  Record* record = Find(id);
  if (record == nullptr) {
    return kNotSocket;
  }
  // 0 ends receiving, 1 ends sending, and other values end both.
  int mode = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
  if (::shutdown(record->fd, mode) != 0) {
    return MapErrno(errno);
  }
  WakePoller();
  return 0;
}

int SetOption(uint64_t id, int name, int value) {
  std::lock_guard lock(g_mutex);
  Record* record = Find(id);
  if (record == nullptr) {
    return kNotSocket;
  }
  int option = name == 4 ? SO_REUSEADDR : name == 8 ? SO_KEEPALIVE : -1;
  if (option < 0) {
    return 10042;  // WSAENOPROTOOPT
  }
  if (::setsockopt(record->fd, SOL_SOCKET, option, &value, sizeof value) != 0) {
    return MapErrno(errno);
  }
  return 0;
}

int Bind(uint64_t id, uint32_t address, uint16_t port) {
  std::lock_guard lock(g_mutex);
  Record* record = Find(id);
  if (record == nullptr) {
    return kNotSocket;
  }
  sockaddr_in in = InetAddress(address, port);
  if (::bind(record->fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0) {
    return MapErrno(errno);
  }
  return 0;
}

int Listen(uint64_t id, int backlog) {
  std::lock_guard lock(g_mutex);
  Record* record = Find(id);
  if (record == nullptr) {
    return kNotSocket;
  }
  // Larger backlogs are cut to 1024; smaller values are passed on unchanged.
  if (::listen(record->fd, backlog > 1024 ? 1024 : backlog) != 0) {
    return MapErrno(errno);
  }
  record->listening = true;
  WakePoller();
  return 0;
}

int Accept(uint64_t id, uint64_t* accepted, uint32_t* address, uint16_t* port) {
  std::lock_guard lock(g_mutex);
  Record* record = Find(id);
  if (record == nullptr) {
    return kNotSocket;
  }
  sockaddr_in in{};
  socklen_t length = sizeof in;
  int fd;
  do {
    fd = ::accept4(record->fd, reinterpret_cast<sockaddr*>(&in), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  // Armed again even when accepting failed. With three connections waiting, the second is reported
  // after the first is accepted, and so on.
  record->acceptArmed = true;
  WakePoller();
  if (fd < 0) {
    return MapErrno(errno);
  }
  if (address != nullptr) {
    *address = in.sin_addr.s_addr;
  }
  if (port != nullptr) {
    *port = in.sin_port;
  }
  int result = NewRecord(fd, accepted);
  // No connection step follows for an accepted socket, and the poll loop ignores events of one
  // that is not marked connected.
  g_sockets[*accepted].connected = true;
  return result;
}

int GetName(uint64_t id, uint32_t* address, uint16_t* port) {
  std::lock_guard lock(g_mutex);
  Record* record = Find(id);
  if (record == nullptr) {
    return kNotSocket;
  }
  sockaddr_in in{};
  socklen_t length = sizeof in;
  if (::getsockname(record->fd, reinterpret_cast<sockaddr*>(&in), &length) != 0) {
    return MapErrno(errno);
  }
  *address = in.sin_addr.s_addr;
  *port = in.sin_port;
  return 0;
}

int Connect(uint64_t id, uint32_t address, uint16_t port) {
  std::lock_guard lock(g_mutex);
  Record* record = Find(id);
  if (record == nullptr) {
    return kNotSocket;
  }
  sockaddr_in in = InetAddress(address, port);
  int result;
  do {
    result = ::connect(record->fd, reinterpret_cast<sockaddr*>(&in), sizeof in);
  } while (result < 0 && errno == EINTR);
  // A connection made at once takes the same path as a pending one, so its event comes from the
  // poller in both cases.
  if (result == 0 || errno == EINPROGRESS) {
    record->connecting = true;
    record->connected = false;  // completion (or failure) is reported by the poller
    record->closeReported = false;
    WakePoller();
    return result == 0 ? 0 : kWouldBlock;
  }
  return MapErrno(errno);
}

int Send(uint64_t id, const char* data, size_t length, size_t* sent) {
  std::lock_guard lock(g_mutex);
  Record* record = Find(id);
  if (record == nullptr) {
    return kNotSocket;
  }
  // The fault strikes before the write, so no byte of the failed call reaches the peer.
  if (TakeSendFault()) {
    return kConnReset;
  }
  ssize_t n = WriteSome(record->fd, data, length);
  // Sending asks for a new write event, which comes when the socket has room again.
  record->writeArmed = true;
  WakePoller();
  if (n < 0) {
    return MapErrno(errno);
  }
  *sent = static_cast<size_t>(n);
  return 0;
}

int Recv(uint64_t id, char* data, size_t length, size_t* received) {
  std::lock_guard lock(g_mutex);
  Record* record = Find(id);
  if (record == nullptr) {
    return kNotSocket;
  }
  ssize_t n = ReadSome(record->fd, data, length, 0);
  // Reading arms the event again: if 100 bytes wait and 40 are taken, another read event follows
  // for the remaining 60.
  record->readArmed = true;
  WakePoller();
  if (n < 0) {
    return MapErrno(errno);
  }
  *received = static_cast<size_t>(n);
  return 0;
}

int SendOverlapped(uint64_t id, const char* data, size_t length, Overlapped* overlapped, size_t* sent) {
  std::lock_guard lock(g_mutex);
  Record* record = Find(id);
  if (record == nullptr) {
    return kNotSocket;
  }
  if (record->send) {
    return 10036;  // WSAEINPROGRESS: one write at a time per socket
  }
  if (TakeSendFault()) {
    return kConnReset;
  }
  overlapped->internal = kPending;
  overlapped->internalHigh = 0;
  size_t offset = 0;
  while (offset < length) {
    ssize_t n = WriteSome(record->fd, data + offset, length - offset);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        break;
      }
      // An error at once is told by the return value; the event is not signalled.
      overlapped->internal = static_cast<uintptr_t>(MapErrno(errno));
      return MapErrno(errno);
    }
    offset += static_cast<size_t>(n);
    if (g_chunkLimit > 0) {
      break;  // a limited write completes with what one call wrote
    }
  }
  // An empty write counts as complete, with 0 bytes. With a chunk limit of 10, a write of 25 also
  // completes here, reporting 10.
  if (offset == length || (g_chunkLimit > 0 && offset > 0)) {
    *sent = offset;
    Complete(overlapped, 0, offset);
    return 0;
  }
  // Only what was not written is kept, and the bytes already sent are counted apart, so that the
  // completion can report the full length.
  PendingSend pending;
  pending.data.assign(data + offset, length - offset);
  pending.alreadySent = offset;
  pending.overlapped = overlapped;
  record->send = std::move(pending);
  WakePoller();
  return kIoPending;
}

int RecvOverlapped(uint64_t id, char* data, size_t length, Overlapped* overlapped, size_t* received) {
  std::lock_guard lock(g_mutex);
  Record* record = Find(id);
  if (record == nullptr) {
    return kNotSocket;
  }
  if (record->recv) {
    return 10036;
  }
  overlapped->internal = kPending;
  overlapped->internalHigh = 0;
  record->readArmed = true;
  ssize_t n = ReadSome(record->fd, data, length, 0);
  if (n >= 0) {
    *received = static_cast<size_t>(n);
    // Completion at once still fills the overlapped record and signals its event, so a caller may
    // wait for it in either case.
    Complete(overlapped, 0, static_cast<size_t>(n));
    WakePoller();
    return 0;
  }
  if (errno != EAGAIN && errno != EWOULDBLOCK) {
    overlapped->internal = static_cast<uintptr_t>(MapErrno(errno));
    return MapErrno(errno);
  }
  // Unlike a send, nothing is copied: the poll thread will write into the caller's buffer.
  record->recv = PendingRecv{data, length, overlapped};
  WakePoller();
  return kIoPending;
}

int EventSelect(uint64_t id, void* event, long mask) {
  std::lock_guard lock(g_mutex);
  Record* record = Find(id);
  if (record == nullptr) {
    return kNotSocket;
  }
  // A mask of 0 ends the selection, and the event is forgotten with it.
  record->event = mask != 0 ? event : nullptr;
  record->mask = mask;
  // A connection that finished before anyone selected its event is delivered now, once, with the
  // error it ended with.
  if (record->connectUnreported && (mask & kConnect) != 0) {
    record->connectUnreported = false;
    Report(*record, kConnect, kConnectBit, record->connectError);
  }
  // Selecting again makes conditions that still hold, such as unread data, be reported anew.
  record->readArmed = true;
  record->writeArmed = true;
  record->acceptArmed = true;
  WakePoller();
  return 0;
}

int EnumNetworkEvents(uint64_t id, void* event, NetworkEvents* out) {
  std::lock_guard lock(g_mutex);
  Record* record = Find(id);
  if (record == nullptr) {
    return kNotSocket;
  }
  *out = record->pending;
  // Events are handed out once. They are cleared and the event is reset under one lock, so a
  // report from the poll thread falls either before both or after both and is not lost.
  record->pending = NetworkEvents{};
  if (event != nullptr && g_ops.reset != nullptr) {
    g_ops.reset(event);
  }
  return 0;
}

int Resolve(const char* name, uint32_t* address) {
  // The resolver is copied and then called without the lock, so a slow one does not hold up the
  // poll thread, and it may itself call functions here.
  std::function<std::optional<uint32_t>(const char*)> resolver;
  {
    std::lock_guard lock(g_mutex);
    resolver = g_resolver;
  }
  if (resolver) {
    // The resolver answers in host byte order, while callers receive network order.
    std::optional<uint32_t> found = resolver(name);
    if (!found) {
      return 11001;  // WSAHOST_NOT_FOUND
    }
    *address = htonl(*found);
    return 0;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  int result = ::getaddrinfo(name, nullptr, &hints, &list);
  if (result != 0 || list == nullptr) {
    // A temporary failure of name resolution keeps its own code; other failures count as host not
    // found.
    return result == EAI_AGAIN ? 11002 : 11001;
  }
  *address = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(list);
  return 0;
}

void SetResolver(std::function<std::optional<uint32_t>(const char*)> resolver) {
  std::lock_guard lock(g_mutex);
  g_resolver = std::move(resolver);
}

void SetSendChunkLimit(size_t bytes) {
  std::lock_guard lock(g_mutex);
  g_chunkLimit = bytes;
}

// 1 makes the next send fail, and 0 turns the fault off. Plain and overlapped sends share the
// count.
void FailNthSend(int n) {
  std::lock_guard lock(g_mutex);
  g_failSendIn = n;
}

int OpenSocketCount() {
  std::lock_guard lock(g_mutex);
  return static_cast<int>(g_sockets.size());
}

// The timeout holds for each wait and not for the whole exchange, so a slow peer can take longer
// in total. Failures up to the end of the request give nullopt; after that a close, an error or a
// timeout ends the answer, and what has arrived is returned, even if empty.
std::optional<std::string> HttpExchange(const char* host, int port, const std::string& request, uint32_t timeoutMs,
                                        size_t maxBytes) {
  uint32_t address = 0;
  // A numeric address is taken as it is; a name lookup follows only when that fails.
  if (::inet_pton(AF_INET, host, &address) != 1 && Resolve(host, &address) != 0) {
    return std::nullopt;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (fd < 0) {
    return std::nullopt;
  }
  auto waitFor = [fd, timeoutMs](short events) {
    pollfd p{fd, events, 0};
    int r;
    do {
      r = ::poll(&p, 1, static_cast<int>(timeoutMs));
    } while (r < 0 && errno == EINTR);
    return r > 0;
  };
  sockaddr_in in = InetAddress(address, htons(static_cast<uint16_t>(port)));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return std::nullopt;
  }
  int error = 0;
  socklen_t length = sizeof error;
  // Being writable means that the attempt is over, not that it succeeded, so SO_ERROR is read as
  // well.
  if (!waitFor(POLLOUT) || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
    ::close(fd);
    return std::nullopt;
  }
  size_t offset = 0;
  while (offset < request.size()) {
    ssize_t n = ::send(fd, request.data() + offset, request.size() - offset, MSG_NOSIGNAL);
    if (n < 0) {
      // A full socket buffer is waited out and the same position tried again; a timeout ends the
      // exchange.
      if ((errno == EAGAIN || errno == EINTR) && waitFor(POLLOUT)) {
        continue;
      }
      ::close(fd);
      return std::nullopt;
    }
    offset += static_cast<size_t>(n);
  }
  std::string answer;
  while (answer.size() < maxBytes && waitFor(POLLIN)) {
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  // The last read may go past the limit: with maxBytes 5000, two full reads of 4096 give 8192
  // bytes, which are cut to 5000.
  if (answer.size() > maxBytes) {
    answer.resize(maxBytes);
  }
  return answer;
}

}  // namespace bg::net::poller
