// Tests of the WinSock, WinInet, Connection Manager and GUID-text stand-ins, over loopback.
#include "platform/winsock.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/connmgr.h"
#include "platform/kernel.h"
#include "platform/objbase.h"
#include "platform/wininet.h"

namespace {

// A listening socket on a free loopback port.
struct Listener {
  // The address is value-initialised, so sin_port is 0 when bind runs and the system picks a free
  // port. That is why getsockname has to come after bind: only then does it return the chosen
  // port, in network order. FD_ACCEPT is selected before the port is handed to a client.
  Listener() {
    s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(s, 4);
    int length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    event = WSACreateEvent();
    WSAEventSelect(s, event, FD_ACCEPT);
  }
  ~Listener() {
    closesocket(s);
    WSACloseEvent(event);
  }
  // Waits up to five seconds for FD_ACCEPT. Passing the event to WSAEnumNetworkEvents clears the
  // record and resets the event, so a later call waits for a new connection. The caller owns the
  // returned socket and must close it.
  SOCKET Accept() {
    EXPECT_EQ(WSAWaitForMultipleEvents(1, &event, FALSE, 5000, FALSE), WSA_WAIT_EVENT_0);
    WSANETWORKEVENTS network{};
    WSAEnumNetworkEvents(s, event, &network);
    return accept(s, nullptr, nullptr);
  }
  SOCKET s;
  WSAEVENT event;
  int port = 0;
};

// Takes the port in host order, as Listener stores it, and converts both port and address to
// network order.
sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(port));
  return address;
}

// Waits for the next network events of a socket (real time: the peer is this thread).
long NextEvents(SOCKET s, WSAEVENT event, WSANETWORKEVENTS* network) {
  // A timeout returns 0, which holds no FD_ bit, so the caller's expectation fails instead of the
  // test hanging. The record then keeps its earlier contents.
  if (WSAWaitForMultipleEvents(1, &event, FALSE, 5000, FALSE) != WSA_WAIT_EVENT_0) {
    return 0;
  }
  WSAEnumNetworkEvents(s, event, network);
  return network->lNetworkEvents;
}

}  // namespace

TEST(WinSock, ConnectReadAndCloseEvents) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 0), &data), 0);
  Listener listener;
  SOCKET client = WSASocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  sockaddr_in address = Loopback(listener.port);
  int result = WSAConnect(client, reinterpret_cast<sockaddr*>(&address), sizeof address, nullptr, nullptr, nullptr, nullptr);
  // The socket is non-blocking, so WSAEWOULDBLOCK is the usual answer; a loopback connect that
  // finishes at once is accepted too.
  EXPECT_TRUE(result == 0 || WSAGetLastError() == WSAEWOULDBLOCK);
  SOCKET server = listener.Accept();
  ASSERT_NE(server, INVALID_SOCKET);
  // Selected after the connection completed: FD_CONNECT is still reported.
  WSAEVENT event = WSACreateEvent();
  ASSERT_EQ(WSAEventSelect(client, event, FD_READ | FD_CONNECT | FD_CLOSE), 0);
  WSANETWORKEVENTS network{};
  // Compared for equality, not by bit: the server has sent nothing yet, so FD_READ must be absent.
  EXPECT_EQ(NextEvents(client, event, &network), FD_CONNECT);
  EXPECT_EQ(network.iErrorCode[FD_CONNECT_BIT], 0);

  ASSERT_EQ(send(server, "hello", 5, 0), 5);
  EXPECT_EQ(NextEvents(client, event, &network), FD_READ);
  char buffer[16] = {};
  WSABUF wsaBuffer{sizeof buffer, buffer};
  DWORD received = 0;
  DWORD flags = 0;
  WSAOVERLAPPED overlapped{};
  overlapped.hEvent = WSACreateEvent();
  // FD_READ has already announced the data, so the overlapped receive finishes within the call. It
  // returns 0, not SOCKET_ERROR with WSA_IO_PENDING, and received is valid at once.
  ASSERT_EQ(WSARecv(client, &wsaBuffer, 1, &received, &flags, &overlapped, nullptr), 0);
  EXPECT_EQ(std::string(buffer, received), "hello");

  // The last data and the close can come in one report; the data is still there to read.
  send(server, "bye", 3, 0);
  // Ends only the server's sending half, so the client sees an orderly close behind the three
  // bytes.
  shutdown(server, SD_SEND);
  long events = 0;
  // FD_READ and FD_CLOSE may arrive together or one after the other. The loop gathers the bits of
  // up to three reports and deliberately reads nothing in between.
  for (int i = 0; i < 3 && (events & FD_CLOSE) == 0; ++i) {
    events |= NextEvents(client, event, &network);
  }
  EXPECT_NE(events & FD_CLOSE, 0);
  // FD_CLOSE must not discard queued data: the first recv returns the 3 bytes of "bye", and the
  // second returns 0 for the end of the stream.
  EXPECT_EQ(recv(client, buffer, sizeof buffer, 0), 3);
  EXPECT_EQ(recv(client, buffer, sizeof buffer, 0), 0);

  closesocket(client);
  closesocket(server);
  WSACloseEvent(event);
  WSACloseEvent(overlapped.hEvent);
  // Uses the closed handle on purpose; the layer must refuse it with WSAENOTSOCK.
  EXPECT_EQ(WSAEnumNetworkEvents(client, nullptr, &network), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  WSACleanup();
}

TEST(WinSock, OverlappedSendCompletesPartWritesAndRefusals) {
  Listener listener;
  SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = Loopback(listener.port);
  connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
  SOCKET server = listener.Accept();
  WSAEVENT event = WSACreateEvent();
  WSAEventSelect(client, event, FD_CONNECT);
  WSANETWORKEVENTS network{};
  // Waits for FD_CONNECT so that the sends below run on an established connection.
  NextEvents(client, event, &network);

  // With a limit of 4, the ten-byte buffer goes out only as "0123". The limit applies to every
  // socket of the layer, so it is lifted again after the checks.
  bg::net::SetSendChunkLimit(4);
  std::string text = "0123456789";
  WSABUF buffer{static_cast<ULONG>(text.size()), text.data()};
  WSAOVERLAPPED overlapped{};
  overlapped.hEvent = WSACreateEvent();
  DWORD sent = 0;
  ASSERT_EQ(WSASend(client, &buffer, 1, &sent, 0, &overlapped, nullptr), 0);
  EXPECT_EQ(sent, 4u);  // a partial write completes with what went out
  DWORD done = 0;
  DWORD flags = 0;
  // The wait argument is FALSE, so this succeeds only because the send is already complete; a
  // pending one would give FALSE.
  EXPECT_TRUE(WSAGetOverlappedResult(client, &overlapped, &done, FALSE, &flags));
  EXPECT_EQ(done, 4u);
  bg::net::SetSendChunkLimit(0);

  // Arms just the next write. The peer is still open, so the reset comes from the hook and not
  // from the network.
  bg::net::FailNthSend(1);
  EXPECT_EQ(send(client, "x", 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);

  SOCKET other = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in any = Loopback(listener.port);
  // Keeps the port that is really listening, so the address alone causes the refusal. INADDR_ANY
  // is zero and needs no byte swap.
  any.sin_addr.s_addr = INADDR_ANY;
  EXPECT_EQ(connect(other, reinterpret_cast<sockaddr*>(&any), sizeof any), SOCKET_ERROR);  // never 0.0.0.0
  EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
  closesocket(other);
  closesocket(client);
  closesocket(server);
  WSACloseEvent(event);
  WSACloseEvent(overlapped.hEvent);
}

TEST(WinSock, NamesAndAddresses) {
  // inet_addr returns network order; after ntohl the first part is the top byte, so 10, 1, 2, 3
  // reads as 0x0a010203.
  EXPECT_EQ(ntohl(inet_addr("10.1.2.3")), 0x0a010203u);
  // Stricter than the classic inet_addr, which also takes addresses of fewer than four parts.
  EXPECT_EQ(inet_addr("10.1.2"), INADDR_NONE);
  EXPECT_EQ(inet_addr("256.1.2.3"), INADDR_NONE);
  in_addr address{};
  address.s_addr = inet_addr("192.168.0.7");
  EXPECT_STREQ(inet_ntoa(address), "192.168.0.7");
  bg::net::SetResolver([](const char* name) {
    return std::string(name) == "club.test" ? std::optional<uint32_t>(0x7f000002u) : std::optional<uint32_t>();
  });
  hostent* host = gethostbyname("club.test");
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(ntohl(*reinterpret_cast<ULONG*>(host->h_addr_list[0])), 0x7f000002u);
  EXPECT_EQ(gethostbyname("other.test"), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
  // The resolver outlives the test unless it is removed, and later lookups would go through it.
  bg::net::SetResolver(nullptr);
}

TEST(WinInet, GetRequestAndConnectivityCheck) {
  Listener listener;
  std::string url = "http://127.0.0.1:" + std::to_string(listener.port) + "/path";
  std::u16string wide(url.begin(), url.end());
  HINTERNET session = InternetOpenW(u"Agent/1", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  ASSERT_NE(session, nullptr);
  WCHAR host[64] = {};
  WCHAR path[64] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  // On input the length fields give the capacity of the buffers in characters, not bytes.
  parts.dwHostNameLength = 64;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 64;
  ASSERT_TRUE(InternetCrackUrlW(wide.c_str(), 0, 0, &parts));
  EXPECT_EQ(std::u16string(host), u"127.0.0.1");
  EXPECT_EQ(std::u16string(path), u"/path");
  EXPECT_EQ(parts.nPort, listener.port);
  EXPECT_FALSE(InternetCrackUrlW(u"ftp://x/", 0, 0, &parts));
  // Nobody calls Accept while this runs, so the check has to pass on a connection waiting in the
  // listen backlog, without any HTTP answer.
  EXPECT_TRUE(InternetCheckConnectionW(wide.c_str(), FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_FALSE(InternetCheckConnectionW(u"http://127.0.0.1:1/", FLAG_ICC_FORCE_CONNECTION, 0));
  InternetCloseHandle(session);
}

TEST(ConnMgr, ScriptedStatusesSignalTheConnectionHandle) {
  bg::connmgr::Reset();
  CONNMGR_CONNECTIONINFO info{};
  info.cbSize = sizeof info;
  HANDLE connection = nullptr;
  ASSERT_EQ(ConnMgrEstablishConnection(&info, &connection), S_OK);
  // A zero timeout passes only if the handle is signalled already, so establishing the connection
  // must have done it.
  EXPECT_EQ(WaitForSingleObject(connection, 0), WAIT_OBJECT_0);
  DWORD status = 0;
  ConnMgrConnectionStatus(connection, &status);
  EXPECT_EQ(status, static_cast<DWORD>(CONNMGR_STATUS_CONNECTED));
  // Clears the signal from the connect; otherwise the next wait would succeed even if SetStatus
  // signalled nothing.
  ResetEvent(connection);
  bg::connmgr::SetStatus(CONNMGR_STATUS_DISCONNECTED);
  EXPECT_EQ(WaitForSingleObject(connection, 0), WAIT_OBJECT_0);
  ConnMgrConnectionStatus(connection, &status);
  EXPECT_EQ(status, static_cast<DWORD>(CONNMGR_STATUS_DISCONNECTED));
  EXPECT_EQ(ConnMgrReleaseConnection(connection, 0), S_OK);
  EXPECT_EQ(bg::connmgr::HeldCount(), 0);
  bg::connmgr::SetRefuseRequests(true);
  EXPECT_EQ(ConnMgrEstablishConnection(&info, &connection), E_FAIL);
  bg::connmgr::Reset();
}

TEST(ObjBase, StringFromGuid2) {
  GUID guid{0x436ef144u, 0xb4fb, 0x4863, {0xa0, 0x41, 0x8f, 0x90, 0x5a, 0x62, 0xc5, 0x72}};
  WCHAR text[40];
  // The count includes the terminator: 32 hex digits, 4 hyphens and 2 braces make 38, plus 1 is
  // 39. A buffer of 38 is therefore one short and yields 0.
  EXPECT_EQ(StringFromGUID2(guid, text, 40), 39);
  EXPECT_EQ(std::u16string(text), u"{436EF144-B4FB-4863-A041-8F905A62C572}");
  EXPECT_EQ(StringFromGUID2(guid, text, 38), 0);
}
