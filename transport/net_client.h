// CNetClient: the older exported client: the same engine as CNetClient3 with bare bodies and a trace.
#pragma once

#include <atomic>
#include <string>

#include "platform/win32.h"
#include "platform/kernel.h"
#include "transport/inet_client.h"

class CMessageList;
class FragmentSets;
class NetMessage;
class NetPackage;
template <class Client>
struct ConnectionEngine;
template <class Client>
struct MessageDelivery;

// Every message travels as a bare body (no envelope, header, numbers or session id). Writes the
// trace file "TransportDbg.txt", which never holds a password or a login credential. Threads as
// CNetClient3: the caller's, the control thread, the socket-event thread and the send thread.
class CNetClient : public INetClient {
 public:
  enum enConnectionState {
    STATE_DISCONNECTED = 0,
    STATE_CONNECTED = 1,
    STATE_DISCONNECTING = 2,
    STATE_LOGGEDIN = 3,
    STATE_CLOSED = 4,
  };

  CNetClient();
  CNetClient(const CNetClient&) = delete;
  CNetClient& operator=(const CNetClient&) = delete;
  // Stops the threads first when the owner did not Close, then frees what the client owns.
  ~CNetClient() override;
  bool Open(NetClientParams& params) override;
  enNETTYPE GetNetworkType() override;
  bool Login(const char* user, const char* password, const char* deviceId, unsigned int protocol, const char* gameCode,
             const char* platform) override;
  unsigned int Send(const NetMessage* message) override;
  bool Close(bool flush) override;
  void SetNetHandler(NetHandler handler) override;

 protected:
  bool AutoConnect();
  bool BrowseInet();
  bool CheckConnManagerStatus(DWORD status, bool trace);
  void ClearTempList(int id);
  bool Connect();
  void Decode(char* buffer, int length);
  void Encode(char* buffer, int length);
  int GetConnectionState();
  char* GetNextHostName();
  int GetReconCount();
  void GetSockError(bool reconnect, int errorCode);
  int IncreaseReconCount();
  void NetClientTrace(const char* text, bool fresh);
  void PackageAndSetToOutputQueue(const NetMessage* message);
  void ReConnect(DWORD delayMs, bool step);
  int ReadData();
  void RequestVPromoBlock(const char* id, int block);
  void ResumeNetThread();
  int SendData();
  bool SendDisconnect();
  bool SendKeepAlive();
  bool SendSocket(const char* text, int length, int kind);
  void SetConnectionState(int state);
  void SetError(NetPackage* package, unsigned int code);
  void SetInformation(NetPackage* package, unsigned int code, int value1, int value2);
  void SetToCacheBuf(const char* bytes, int count);
  void ShutDown();
  void SuspendNetThread();
  void UnPackageAndSetToInputQueue(const NetMessage* message);
  void ZeroReconCount();
  static DWORD MainThread(LPVOID client);
  static DWORD NetEventThread(LPVOID client);
  static DWORD SendDataThread(LPVOID client);

  // Shared by CNetClient2.
  void CreateObjects();   // stores and events, as the constructor makes them
  void ReleaseObjects();  // frees what CreateObjects made, with the held messages
  void StopThreads();
  bool CloseClient(bool flush, bool disconnect, const char* closing, const char* totalsTitle);

 private:
  template <class Client>
  friend struct ConnectionEngine;
  template <class Client>
  friend struct MessageDelivery;

  enum { kConnectEvent = 0, kCloseEvent, kReconnectEvent, kQuitEvent, kConnMgrSlot, kAutoConnectEvent, kWaitSetSize };

  void MainThreadProc();
  void NetEventThreadProc();
  void SendDataThreadProc();
  void Deliver();
  void DeliverPackage(NetPackage* package);
  void DeliverLoginReply(NetMessage* reply);
  void AnswerArrived();  // an answer to the message written last: the send thread goes on
  bool ReadPartZero(const NetMessage& message, unsigned int value) const;
  void DrainReceived();
  void OnConnMgrStatus(DWORD status);
  void PeriodicChecks();
  void ReleaseConnection();
  void ReleaseSendSemaphore(LONG count);
  std::string CurrentHost() const;
  std::string BrowseUrl() const;
  void TraceData(const char* prefix, const std::string& text, size_t skip);

 protected:
  std::atomic<SOCKET> m_socket{INVALID_SOCKET};
  sockaddr_in m_serverAddress{};
  WSAEVENT m_socketEvent = nullptr;
  WSAEVENT m_socketKillEvent = nullptr;
  HANDLE m_responseEvent = nullptr;
  HANDLE m_sendKillEvent = nullptr;
  HANDLE m_waitSet[kWaitSetSize] = {};
  WSAOVERLAPPED m_sendOverlapped{};
  WSAOVERLAPPED m_recvOverlapped{};
  std::atomic<char*> m_currentHost{nullptr};
  HANDLE m_mainThread = nullptr;
  HANDLE m_netThread = nullptr;
  HANDLE m_sendThread = nullptr;
  std::atomic<int> m_state{STATE_DISCONNECTED};
  std::atomic<unsigned int> m_sendCount{0};
  NetMessage* m_loginMessage = nullptr;       // owned; guarded by m_sendingLock
  const NetMessage* m_sending = nullptr;      // the message being sent (the queue's or the login); m_sendingLock
  NetMessage* m_blockAnnouncement = nullptr;  // owned; socket-event thread only
  std::atomic<int> m_reconCount{0};
  HANDLE m_sendSemaphore = nullptr;
  std::atomic<LONG> m_sendSemaphorePrevious{0};
  HANDLE m_connection = nullptr;
  std::atomic<bool> m_responseAwaited{false};
  std::atomic<bool> m_netThreadRunning{false};
  std::atomic<bool> m_connecting{false};
  std::atomic<bool> m_tunnelUp{false};
  std::atomic<bool> m_cellularBrowsed{true};
  std::atomic<bool> m_connected{false};
  std::atomic<int> m_workingMode{-1};
  std::atomic<int> m_mode{-1};
  std::atomic<int> m_port{0};
  std::atomic<DWORD> m_lastSendTick{0};
  std::atomic<DWORD> m_lastReceiveTick{0};
  NetClientParams m_params{};
  std::atomic<int> m_attemptCount{0};
  std::atomic<int> m_hostIndex{0};
  std::atomic<int> m_maxReconCount{5};
  std::atomic<bool> m_firstLoginPending{false};
  HANDLE m_disconnectSentEvent = nullptr;
  std::atomic<unsigned int> m_bytesSent{0};
  std::atomic<unsigned int> m_bytesReceived{0};
  std::atomic<bool> m_keepAlivePending{false};
  std::atomic<bool> m_mainQuit{false};
  std::atomic<bool> m_netQuit{false};
  std::atomic<bool> m_sendQuit{false};
  NetHandler m_handler = nullptr;
  std::atomic<bool> m_open{false};
  CMessageList* m_sendStore = nullptr;
  CMessageList* m_inputStore = nullptr;
  FragmentSets* m_fragmentStore = nullptr;  // incomplete received payloads
  char m_receiveCache[5000] = {};

  std::atomic<int> m_proxyPort{0};
  HANDLE m_writeLock = nullptr;     // a mutex around every complete socket write
  HANDLE m_sendingLock = nullptr;   // a mutex around m_sending and m_loginMessage
  HANDLE m_traceLock = nullptr;     // a mutex around the trace file
  HANDLE m_netResumeEvent = nullptr;
  DWORD m_mainThreadId = 0;
  DWORD m_netThreadId = 0;
  DWORD m_sendThreadId = 0;
};
