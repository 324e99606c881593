// Codes of the transport: network types, error and information codes, modes, headers, club types.
#pragma once

enum enNETTYPE {
  NETTYPE_WIFI = 1,        // no connected dial-up link
  NETTYPE_ACTIVESYNC = 2,  // a desktop pass-through link
  NETTYPE_CELLULAR = 3,    // a cellular data link
};

enum NetErrorCode {
  NETERR_MESSAGE_REFUSED = 7,
  NETERR_CONNECTION_REFUSED = 11,
};

enum NetInformationCode {
  INFO_MESSAGE_ACCEPTED = 1,
  INFO_FRAGMENT_PROGRESS = 3,
};

enum ConnType {
  CONNTYPE_DIRECT = 0,
  CONNTYPE_HTTP_CONNECT = 1,
  CONNTYPE_HTTP_POST = 2,
};

enum HeaderType {
  HEADER_SESSION = 1,
  HEADER_DATA = 2,
  HEADER_RESEND = 3,
  HEADER_RESET = 4,
  HEADER_ACK = 5,
};

// Club message types the transport handles itself or treats specially.
enum TransportMessageType {
  NETMSG_CLOSE = 0,
  NETMSG_LOGIN = 1,
  NETMSG_VERDICT = 7,
  NETMSG_PICTURES = 8,
  NETMSG_UPDATE = 9,
  NETMSG_BINARY = 10,
  NETMSG_KEEPALIVE = 12,
  NETMSG_VPROMO = 21,
};

// Default ports: the club server (direct and POST) and the web proxy in tunnel mode.
constexpr int kDefaultServerPort = 800;
constexpr int kDefaultProxyPort = 80;
