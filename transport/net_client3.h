// CNetClient3: the transport client the game uses: sequenced, resumable sessions to the club server.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "platform/win32.h"
#include "platform/kernel.h"
#include "transport/inet_client.h"

class CMessageList;
class FragmentSets;
struct LastNetMessage;
class NetMessage;
class NetPackage;
template <class Client>
struct ConnectionEngine;
template <class Client>
struct MessageDelivery;

// Threads: the caller's (Open, Login, Send, Logout, Close, GetNetworkType), the main control
// thread (connection engine, 30 s checks), the socket-event thread (reading, headers,
// acknowledgements, delivery to the handler) and the send thread (queued messages). The handler
// runs on the socket-event thread, and on the main thread for NETERR_CONNECTION_REFUSED.
// Fields shared between threads are atomics or are guarded by the object named beside them.
class CNetClient3 : public INetClient {
 public:
  enum enConnectionState {
    STATE_DISCONNECTED = 0,
    STATE_CONNECTED = 1,
    STATE_DISCONNECTING = 2,
    STATE_LOGGEDIN = 3,
    STATE_CLOSED = 4,
  };

  CNetClient3();
  CNetClient3(const CNetClient3&) = delete;
  CNetClient3& operator=(const CNetClient3&) = delete;
  // Stops the threads first when the owner did not Close, then frees what the client owns.
  ~CNetClient3() override;
  bool Open(NetClientParams& params) override;
  enNETTYPE GetNetworkType() override;
  bool Login(const char* user, const char* password, const char* deviceId, unsigned int protocol, const char* gameCode,
             const char* platform) override;
  unsigned int Send(const NetMessage* message) override;
  bool Close(bool flush) override;
  void SetNetHandler(NetHandler handler) override;
  virtual void ReConnect(DWORD delayMs, bool step);
  virtual bool Logout();
  virtual int GetConnectionState();

 protected:
  // Hands every message of the input store to the handler (the second half of ReadData).
  void Deliver();
  virtual void MainThreadProc();
  virtual void NetEventThreadProc();
  virtual void SendDataThreadProc();
  virtual void ShutDown();
  virtual int ReadData();
  virtual int SendData();
  virtual void PackageAndSetToOutputQueue(const NetMessage* message);
  virtual void UnPackageAndSetToInputQueue(const NetMessage* message);
  virtual void GetSockError(bool reconnect, int errorCode);
  virtual void SetConnectionState(int state);
  virtual bool Connect();
  virtual int GetReconCount();
  virtual int IncreaseReconCount();
  virtual void ZeroReconCount();
  virtual void SetError(NetPackage* package, unsigned int code);
  virtual void SetInformation(NetPackage* package, unsigned int code, int value1, int value2);
  virtual void NetClientTrace(const char* text, bool flag);
  virtual void SetToCacheBuf(const char* bytes, int count);
  virtual bool AutoConnect();
  virtual bool CheckConnManagerStatus(DWORD status, bool trace);
  virtual bool SendKeepAlive();
  virtual bool SendDisconnect();
  virtual bool BrowseInet();
  virtual void SuspendNetThread();
  virtual void ResumeNetThread();
  virtual char* GetNextHostName();
  virtual void Encode(char* buffer, int length);
  virtual void Decode(char* buffer, int length);
  virtual bool SendSocket(const char* text, int length, int kind);
  virtual void ClearTempList(int id);
  virtual void RequestVPromoBlock(const char* id, int block);
  virtual const char* GetSessionID();
  virtual void SetSessionID(const char* text);
  virtual unsigned int IncreaseInputCounter(unsigned int n);
  virtual unsigned int DecreaseInputCounter(unsigned int n);
  virtual unsigned int GetInputCounter();
  virtual unsigned int IncreaseOutputCounter(unsigned int n);
  virtual unsigned int DecreaseOutputCounter(unsigned int n);
  virtual unsigned int GetOutputCounter();
  virtual void ZeroCounters();
  virtual char* ConstructHeader(int headerType);
  virtual unsigned long AnalizeHeader(const char* envelope, int* headerType);
  virtual bool SendHeaderCommand(int headerType);
  virtual bool ReSendMessage(unsigned int number);
  virtual LastNetMessage* GetSentNetMessageByNumber(unsigned int number);
  virtual void RemoveSentNetMessageByNumber(unsigned int number);
  virtual void SendAcknowledge();

  static DWORD MainThread(LPVOID client);
  static DWORD NetEventThread(LPVOID client);
  static DWORD SendDataThread(LPVOID client);

 private:
  template <class Client>
  friend struct ConnectionEngine;
  template <class Client>
  friend struct MessageDelivery;

  // Wait-set slots of the main thread.
  enum { kConnectEvent = 0, kCloseEvent, kReconnectEvent, kQuitEvent, kConnMgrSlot, kAutoConnectEvent, kWaitSetSize };

  void DeliverPackage(NetPackage* package);
  void DeliverLoginReply(NetMessage* reply);
  bool ReadPartZero(const NetMessage& message, unsigned int value) const;
  void TopUpSendSemaphore();
  void ReleaseSendSemaphore(LONG count);  // keeps the previous count the release reported
  void FailStream();
  void DrainReceived();
  void StopThreads();
  void OnConnMgrStatus(DWORD status);
  void PeriodicChecks();
  void ReleaseConnection();
  bool QueueRaw(NetMessage* message);
  std::string CurrentHost() const;
  std::string BrowseUrl() const;
  std::string WrapForMode(const std::string& envelope, bool post) const;
  void DropUnsendable(NetMessage* message);
  // The message in flight: the data or raw message last written, whose answer the send thread
  // awaits. It stays queued until an answer removes it, or until a resend request replaces it
  // by its copy, so that a connection lost meanwhile never makes it go out twice.
  unsigned long long MarkInFlight(const NetMessage* message, unsigned int number);
  void ClearInFlight(unsigned long long id);
  void AnswerArrived();  // an answer to the message in flight was delivered
  // Waits on the response event until done() holds; false on the kill event or a failed wait.
  bool AwaitResponse(const std::function<bool()>& done);

 protected:
  // Data, in declaration order.
  std::atomic<SOCKET> m_socket{INVALID_SOCKET};
  sockaddr_in m_serverAddress{};
  WSAEVENT m_socketEvent = nullptr;
  WSAEVENT m_socketKillEvent = nullptr;
  HANDLE m_responseEvent = nullptr;
  HANDLE m_sendKillEvent = nullptr;
  HANDLE m_waitSet[kWaitSetSize] = {};  // slot kConnMgrSlot: connection handle or the connect event
  WSAOVERLAPPED m_sendOverlapped{};
  WSAOVERLAPPED m_recvOverlapped{};
  std::atomic<char*> m_currentHost{nullptr};  // one of the host texts of m_params
  HANDLE m_mainThread = nullptr;
  HANDLE m_netThread = nullptr;
  HANDLE m_sendThread = nullptr;
  std::atomic<int> m_state{STATE_DISCONNECTED};
  std::atomic<unsigned int> m_sendCount{0};
  NetMessage* m_loginMessage = nullptr;       // owned; written by Login and the login reply
  NetMessage* m_lastSent = nullptr;           // owned; guarded by m_lastSentLock
  NetMessage* m_blockAnnouncement = nullptr;  // owned; socket-event thread only
  std::atomic<int> m_reconCount{0};
  HANDLE m_sendSemaphore = nullptr;
  HANDLE m_headerLock = nullptr;
  HANDLE m_sendToken = nullptr;
  std::atomic<LONG> m_sendSemaphorePrevious{0};
  LONG m_headerLockPrevious = 0;
  LONG m_sendTokenPrevious = 0;
  HANDLE m_connection = nullptr;  // Connection Manager connection; main thread (and Close)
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
  std::atomic<unsigned int> m_inputCounter{0};   // changed under m_inputCounterMutex
  std::atomic<unsigned int> m_outputCounter{0};  // changed under m_outputCounterMutex
  char* m_headerBuffer = nullptr;                // guarded by m_headerLock
  int m_headerBufferSize = 0;
  HANDLE m_inputCounterMutex = nullptr;
  HANDLE m_outputCounterMutex = nullptr;
  std::atomic<bool> m_mainQuit{false};
  std::atomic<bool> m_netQuit{false};
  std::atomic<bool> m_sendQuit{false};
  NetHandler m_handler = nullptr;
  std::atomic<bool> m_open{false};
  CMessageList* m_sendStore = nullptr;
  CMessageList* m_inputStore = nullptr;
  FragmentSets* m_fragmentStore = nullptr;  // incomplete received payloads
  CMessageList* m_sentRecords = nullptr;
  CMessageList* m_unusedStore = nullptr;
  char m_receiveCache[5000] = {};  // socket-event thread only
  char m_sessionId[50] = {};       // guarded by m_headerLock while headers are built

  // Our additions: the tunnel's proxy port, one writer at a time on the socket, the lock of the
  // last sent copy, and the stream-failure mark of the current receive.
  std::atomic<int> m_proxyPort{0};
  HANDLE m_writeLock = nullptr;     // a mutex around every complete socket write
  HANDLE m_lastSentLock = nullptr;  // a mutex around m_lastSent
  bool m_streamFailed = false;      // socket-event thread only
  DWORD m_mainThreadId = 0;
  DWORD m_netThreadId = 0;
  DWORD m_sendThreadId = 0;
  HANDLE m_netResumeEvent = nullptr;  // set while the socket-event thread may run
  std::mutex m_flightMutex;
  const NetMessage* m_inFlight = nullptr;         // in m_sendStore; guarded by m_flightMutex
  unsigned int m_inFlightNumber = 0;              // its sequence number, 0 for a raw message
  std::atomic<unsigned long long> m_flightId{0};  // 0: none; changed under m_flightMutex
  unsigned long long m_flightSerial = 0;          // guarded by m_flightMutex
  unsigned long long m_lastMarked = 0;            // the id SendData gave last; send thread only
  std::atomic<unsigned int> m_connects{0};        // completed connections (FD_CONNECT)
};
