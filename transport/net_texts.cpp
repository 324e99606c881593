// Descriptive texts of WinSock error codes and Connection Manager statuses, for the traces.
#include "transport/net_texts.h"

#include <cstdio>

// Prepares text for the traces: two lookups turn numeric codes into sentences, and a third
// function blanks out login secrets. They share no state and each returns a string of its own, so
// a call in one place cannot disturb another. The lookups give a fallback text for a code they do
// not list; the masking works on a copy and leaves its input as it was.
std::string SocketErrorText(int code) {
  switch (code) {
    case 10004: return "WSAEINTR: Interrupted system call.";
    case 10009: return "WSAEBADF: Bad file number.";
    case 10013: return "WSEACCES: Permission denied.";
    case 10014: return "WSAEFAULT: Bad address.";
    case 10022: return "WSAEINVAL: Invalid argument.";
    case 10024: return "WSAEMFILE: Too many open files.";
    case 10035: return "WSAEWOULDBLOCK: Operation would block.";
    case 10036:
      return "WSAEINPROGRESS: Operation now in progress. This error is returned if any Windows Sockets API  function is "
             "called while a blocking  function is in progress.";
    case 10037: return "WSAEALREADY: Operation already in progress.";
    case 10038: return "WSAENOTSOCK: Socket operation on nonsocket.";
    case 10039: return "WSAEDESTADDRREQ: Destination address required.";
    case 10040: return "WSAEMSGSIZE: Message too long.";
    case 10041: return "WSAEPROTOTYPE: Protocol wrong type for socket.";
    case 10042: return "WSAENOPROTOOPT: Bad protocol option.";
    case 10043: return "WSAEPROTONOSUPPORT: Protocol not supported.";
    case 10044: return "WSAESOCKTNOSUPPORT: Socket type not supported.";
    case 10045: return "WSAEOPNOTSUPP: Operation not supported on socket.";
    case 10046: return "WSAEPFNOSUPPORT: Protocol family not supported.";
    case 10047: return "WSAEAFNOSUPPORT: Address family not supported by protocol family.";
    case 10048: return "WSAEADDRINUSE: Address already in use.";
    case 10049: return "WSAEADDRNOTAVAIL: Cannot assign requested address.";
    case 10050:
      return "WSAENETDOWN: Network is down. This error may be case reported at any time if the Windows Sockets "
             "implementation detects an underlying failure.";
    case 10051: return "WSAENETUNREACH: Network is unreachable.";
    case 10052: return "WSAENETRESET: Network dropped connection on reset.";
    case 10053: return "WSAECONNABORTED: Software caused connection abort.";
    case 10054: return "WSAECONNRESET: Connection reset by peer.";
    case 10055: return "WSAENOBUFS: No buffer space available.";
    case 10056: return "WSAEISCONN: Socket is already connected.";
    case 10057: return "WSAENOTCONN: Socket is not connected.";
    case 10058: return "WSAESHUTDOWN: Cannot send after socket shutdown.";
    case 10059: return "WSAETOOMANYREFS: Too many references.";
    case 10060: return "WSAETIMEDOUT: Connection timed out.";
    case 10061: return "WSAECONNREFUSED: Connection refused.";
    case 10062: return "WSAELOOP: Too many levels of symbolic links.";
    case 10063: return "WSAENAMETOOLONG: File name too long.";
    case 10064: return "WSAEHOSTDOWN: Host is down.";
    case 10065: return "WSAEHOSTUNREACH: No route to host.";
    case 10091: return "WSASYSNOTREADY: Network subsystem is unavailable.";
    case 10092: return "WSAVERNOTSUPPORTED: WINSOCK.DLL version out of range.";
    case 10093:
      return "WSANOTINITIALISED: Winsock not initialized. This message is returned by any function except WSAStartup(), "
             "indicating that a successful WSAStartup() has not yet been performed.";
    case 10101: return "WSAEDISCON: Graceful shutdown in progress.";
    case 11001:
      return "WSAHOST_NOT_FOUND: Host not found. This message indicates that the key (name, address, and so on) was not "
             "found.";
    case 11002: return "WSATRY_AGAIN: Nonauthoritative host not found.";
    case 11003: return "WSANO_RECOVERY: Nonrecoverable error.";
    case 11004: return "WSANO_DATA: Valid name, no data record of requested type.";
    // The number goes into the text, so an unlisted code can still be read from the trace.
    default: {
      // The fixed words take 22 characters, the longest int 11 and the closing zero 1, so 34 of
      // the 64 bytes are the most in use.
      char text[64];
      std::snprintf(text, sizeof text, "Unknown socket error: %d", code);
      // The return type makes a std::string of the buffer before the buffer goes out of scope.
      return text;
    }
  }
}

// The codes lie in blocks: 16 is connected, 32 to 38 are not connected, 64 to 66 are still
// waiting, 128 and 129 are going down. A value in a gap, such as 48, gets the unknown text, which
// does not show the number.
std::string ConnManagerStatusText(unsigned long status) {
  switch (status) {
    case 16: return "ConnMngrStatus: Successfully connected with Connection Manager.";
    case 32: return "ConnMngrStatus: The connection has been disconnected.";
    case 33: return "ConnMngrStatus: The connection failed and cannot be reestablished.";
    case 34: return "ConnMngrStatus: The user aborted the connection.";
    case 35: return "ConnMngrStatus: The connection can be made, but the connection itself is disabled.";
    case 36: return "ConnMngrStatus: No path to the destination could be found.";
    case 37: return "ConnMngrStatus: A path to the destination exists but is not presently available.";
    case 38: return "ConnMngrStatus: A voice call is in progress and is using resources that this connection requires.";
    case 64: return "ConnMngrStatus: The device is attempting to connect.";
    case 65: return "ConnMngrStatus: Another client is using resources that this connection requires.";
    case 66:
      return "ConnMngrStatus: The device is waiting for a task with a higher priority to connect to the network before "
             "connecting to the same network.";
    case 128: return "ConnMngrStatus: The connection is being brought down.";
    case 129: return "ConnMngrStatus: The device is aborting the connection attempt.";
    default: return "ConnMngrStatus: The status is unknown.";
  }
}

// Looks for each login body, steps over part 0 and overwrites part 1. In
// "<g44>1<p>alice</p><p>abcd</p>" the body starts at 0, part 0 closes at 14, the next "<p>" is at
// 18, and positions 21 to 24 become "****".
std::string MaskLoginSecrets(std::string_view text) {
  std::string masked(text);
  // The tag after the type belongs to the pattern: without it, types 10 and 12 would match as
  // well.
  static constexpr std::string_view kLogin = "<g44>1<p>";
  size_t pos = 0;
  while ((pos = masked.find(kLogin, pos)) != std::string::npos) {
    size_t first = masked.find("</p>", pos + kLogin.size());
    // The text stops inside part 0. As no "</p>" follows at all, no later login body can be
    // complete enough to have a part 1, so the whole scan ends.
    if (first == std::string::npos) {
      break;
    }
    size_t secret = masked.find("<p>", first);
    // The same holds here: without another "<p>" there is no part 1 in the rest of the text.
    if (secret == std::string::npos) {
      break;
    }
    // Steps over the three characters of "<p>" to the first one of the secret.
    secret += 3;
    size_t end = masked.find("</p>", secret);
    // The text was cut within the secret, so everything up to its end is masked. The next search
    // then starts at the end of the text, finds nothing and stops the loop.
    if (end == std::string::npos) {
      end = masked.size();
    }
    // Overwriting in place keeps the length, so the positions already found stay valid. An empty
    // part 1 leaves the loop without a step.
    for (size_t i = secret; i < end; ++i) {
      masked[i] = '*';
    }
    // Lies beyond the login just handled, so each round moves forward and the loop must end.
    pos = end;
  }
  return masked;
}
