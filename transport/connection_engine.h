// ConnectionEngine: the connection engine that CNetClient and CNetClient3 share.
#pragma once

#include <string>

#include "platform/win32.h"
#include "transport/net_client_params.h"
#include "transport/net_codes.h"

// Whether a client shuts its socket down before it reports a refused connection.
enum class RefusalShutdown { No, Yes };
// Whether a client dispatches received messages after each block has entered its cache.
enum class DeliverAfterCache { No, Yes };
// Whether a client traces a Connection Manager change and the queue it then releases.
enum class LinkTrace { Quiet, Traced };

// Open, connecting, reconnecting over the configured hosts, the Connection Manager link and its
// connectivity check, the network type, the socket reads and whole writes, the control and
// socket-event threads and the end of Close, written once for both clients: each client's
// member of the same name forwards here with itself. Calls back into the client (its trace,
// cache, deliveries and sends) through its own members, and takes the few steps in which the
// clients differ as arguments, so the differences stay in the clients. Instantiated for
// CNetClient and CNetClient3 only.
template <class Client>
struct [[gnu::visibility("hidden")]] ConnectionEngine {
  // Runs after a complete write, with the bytes written (a client's trace of them).
  using SentHook = void (*)(Client& c, const char* text, int length);
  // Runs at the 30000 ms check before the response checks, with the tick and the ms since the last send.
  using AckCheck = void (*)(Client& c, DWORD now, DWORD sinceSend);
  // Creates a client's own objects once the events and the send semaphore exist; false on failure.
  using ObjectsHook = bool (*)(Client& c);

  // Takes the parameters, creates the events and starts the threads; createMore may be nullptr.
  static bool Open(Client& c, NetClientParams& params, ObjectsHook createMore);

  static enNETTYPE GetNetworkType(Client& c);
  static char* GetNextHostName(Client& c);
  static void GetSockError(Client& c, bool reconnect, int errorCode);
  static bool Connect(Client& c);
  static void ShutDown(Client& c);
  static void ReleaseConnection(Client& c);
  static void ReConnect(Client& c, DWORD delayMs, bool step, RefusalShutdown refusalShutdown);
  static bool AutoConnect(Client& c);
  static bool CheckConnManagerStatus(Client& c, DWORD status, bool trace);
  static std::string BrowseUrl(const Client& c);
  static bool BrowseInet(Client& c);
  static void SuspendNetThread(Client& c);
  static void ResumeNetThread(Client& c);
  static void MainThreadProc(Client& c);
  static void NetEventThreadProc(Client& c);
  // sendToken: a semaphore to release besides the send semaphore, or nullptr.
  static void StopThreads(Client& c, HANDLE sendToken);
  static std::string CurrentHost(const Client& c);
  static int ReadData(Client& c, DeliverAfterCache deliver);
  // On a close: reads what arrived before it.
  static void DrainReceived(Client& c, DeliverAfterCache deliver);
  // Writes the whole text under the write lock, going on after partial sends; false when the
  // connection fails first. onSent may be nullptr.
  static bool SendSocket(Client& c, const char* text, int length, int kind, SentHook onSent);
  // checkAcknowledgements may be nullptr.
  static void PeriodicChecks(Client& c, AckCheck checkAcknowledgements);
  // Keeps the previous count that the release reported.
  static void ReleaseSendSemaphore(Client& c, LONG count);
  // Releases the send semaphore by the number of queued messages it does not yet count.
  static void TopUpSendSemaphore(Client& c);
  // The end of Close, once the threads are gone: closes the send semaphore, ends the WinSock
  // session, releases the Connection Manager connection and traces the totals under their title.
  static void EndSession(Client& c, const char* totalsTitle);
  // A Connection Manager report: a lost link reconnects after lostLinkDelayMs; a connected one
  // checks the link (cellular or ActiveSync) and logs in again or connects.
  static void OnConnMgrStatus(Client& c, DWORD status, DWORD lostLinkDelayMs, LinkTrace linkTrace);
};
