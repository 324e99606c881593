// NetClientParams: the 1068-byte block of connection parameters that Open copies byte for byte.
#pragma once

#include <cstdint>

// Texts are NUL-terminated 8-bit text; integers 32-bit little-endian. Filled by the game from
// the registry subkey "TM" (the value names are given beside each field).
struct NetClientParams {
  char dns[256];         // "DNS": host 1, the server's host name
  char ip[16];           // "IP": host 2, dotted IPv4 address
  char defaultDns[256];  // "DefaultDNS": host 3, a fallback host name
  char defaultIp[16];    // "DefaultIP": host 4, a fallback dotted address
  char browseUrl[512];   // "BrowseURL": dotted address (for "http://%s/") or a complete URL
  int32_t port;          // "Port": when non-zero, the server port of direct and POST mode (800 else)
  int32_t reconnectCount;  // "Reconnect count": the maximum reconnect count
  int32_t reconnectDelay;  // "Reconnect delay": ms between connection attempts
};
static_assert(sizeof(NetClientParams) == 1068, "NetClientParams is a fixed 1068-byte block");
