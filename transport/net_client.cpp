// CNetClient: the older exported client: the same engine as CNetClient3 with bare bodies and a trace.
#include "transport/net_client.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "transport/base64.h"
#include "transport/client_support.h"
#include "transport/connection_engine.h"
#include "transport/fragment_sets.h"
#include "transport/message_delivery.h"
#include "transport/message_list.h"
#include "transport/net_error.h"
#include "transport/net_information.h"
#include "transport/net_message.h"
#include "transport/net_package.h"
#include "transport/net_texts.h"
#include "transport/transport_settings.h"
#include "transport/wire_format.h"

using namespace client_support;

namespace {

// Logs in to a server, sends queued messages by priority and passes received ones on for delivery,
// tracing its work to a file and the debugger. Login stores the login message and signals the
// auto-connect event; SendDataThreadProc wakes on a semaphore, lets SendData write the login or
// the top message and then waits for the answer. Received bytes pass through SetToCacheBuf into
// the input store and on to Deliver. Connection handling and dispatch are forwarded to
// ConnectionEngine and MessageDelivery with the client itself. m_sendingLock guards the login
// message and m_sending, which points at the message being sent without owning it.
constexpr DWORD kDisconnectWaitMs = 3000;
constexpr size_t kTraceTextMax = 2500;
constexpr const char16_t* kTraceFile = u"\\TransportDbg.txt";

}  // namespace

// ---- Construction and trace ---------------------------------------------------------------------

CNetClient::CNetClient() {
  // Created before anything else because NetClientTrace takes this lock, and the trace below
  // already needs it.
  m_traceLock = CreateMutexW(nullptr, FALSE, nullptr);
  CreateObjects();
  NetClientTrace("VERSION CVS 1.96", true);
}

void CNetClient::CreateObjects() {
  m_sendStore = new CMessageList;
  m_inputStore = new CMessageList;
  m_fragmentStore = new FragmentSets;
  for (int i = 0; i < kWaitSetSize; ++i) {
    if (i != kConnMgrSlot) {
      m_waitSet[i] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
  }
  // This slot shares the handle of kConnectEvent, so either index signals the same event. The loop
  // skips it, as an event created there would be lost by this assignment.
  m_waitSet[kConnMgrSlot] = m_waitSet[kConnectEvent];
  m_disconnectSentEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_writeLock = CreateMutexW(nullptr, FALSE, nullptr);
  m_sendingLock = CreateMutexW(nullptr, FALSE, nullptr);
  // Starts signalled, unlike the other events here.
  m_netResumeEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
}

// The threads must have ended before this runs, as the stores and handles they use disappear.
// Pointers are set to nullptr on the way, so a second call finds nothing left to free.
void CNetClient::ReleaseObjects() {
  if (m_sendStore != nullptr) {
    // The store's destructor frees only its containers, so the messages have to be deleted first.
    m_sendStore->RemoveAllMessages();
    m_inputStore->RemoveAllNetMessages();
    m_fragmentStore->RemoveAll();
  }
  delete m_sendStore;
  delete m_inputStore;
  delete m_fragmentStore;
  m_sendStore = nullptr;
  m_inputStore = nullptr;
  m_fragmentStore = nullptr;
  for (int i = 0; i < kWaitSetSize; ++i) {
    if (i != kConnMgrSlot) {
      CloseIf(m_waitSet[i]);
    }
  }
  // Only cleared: the handle was already closed through the kConnectEvent slot, and closing it
  // here would close it twice.
  m_waitSet[kConnMgrSlot] = nullptr;
  CloseIf(m_disconnectSentEvent);
  CloseIf(m_writeLock);
  CloseIf(m_sendingLock);
  CloseIf(m_netResumeEvent);
  delete m_loginMessage;
  m_loginMessage = nullptr;
  // Not deleted, because it pointed at the login message or at a queued one, and both have been
  // freed above.
  m_sending = nullptr;
  delete m_blockAnnouncement;
  m_blockAnnouncement = nullptr;
}

// The order matters: threads stop before their objects go, and the trace lock is closed last
// because the final trace still uses it.
CNetClient::~CNetClient() {
  StopThreads();
  ReleaseObjects();
  NetClientTrace("Destroyed !", false);
  CloseIf(m_traceLock);
}

void CNetClient::NetClientTrace(const char* text, bool fresh) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%.2d/%.2d/%.4d %.2d:%.2d:%.2d  ", now.wDay, now.wMonth, now.wYear, now.wHour,
                now.wMinute, now.wSecond);
  std::string line = "NetClient >> ";
  line += stamp;
  std::string body = text != nullptr ? text : "";
  // Only the body is cut, so a text of 3000 characters loses its last 500 but the line keeps its
  // stamp and its line end.
  if (body.size() > kTraceTextMax) {
    body.resize(kTraceTextMax);
  }
  line += body;
  line += "\r\n";
  std::u16string wide(line.begin(), line.end());
  for (size_t i = 0; i < line.size(); ++i) {
    // Goes through unsigned char so that a byte such as 0xE9 becomes 0x00E9; a signed char would
    // be sign-extended to 0xFFE9.
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(line[i]));
  }
  OutputDebugStringW(wide.c_str());
  // Held until the file is closed. The file is opened without sharing, so a second thread opening
  // it meanwhile would fail and its line would be missing from the file.
  HandleLock lock(m_traceLock, false);
  HANDLE file = CreateFileW(kTraceFile, GENERIC_WRITE, 0, nullptr, fresh ? CREATE_ALWAYS : OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return;  // the line reached the debugger output only
  }
  // OPEN_ALWAYS leaves the position at the start of an existing file, where the write would
  // overwrite older lines.
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

// Traces sent or received data with the login secrets masked; `skip` characters of the text
// (what the cache held before) are context for the masking and are not traced again.
void CNetClient::TraceData(const char* prefix, const std::string& text, size_t skip) {
  std::string masked = MaskLoginSecrets(text);
  // A skip beyond the masked text gives an empty text instead of the exception that substr would
  // throw.
  NetClientTrace((prefix + masked.substr(skip < masked.size() ? skip : masked.size())).c_str(), false);
}

// ---- Public operations --------------------------------------------------------------------------

bool CNetClient::Open(NetClientParams& params) {
  return ConnectionEngine<CNetClient>::Open(*this, params, nullptr);
}

// Returns true once the login has been started, not when the server has accepted it. Open must
// have succeeded before. deviceId is left out of the null check because MakeLoginMessage accepts
// nullptr for it alone.
bool CNetClient::Login(const char* user, const char* password, const char* deviceId, unsigned int protocol,
                       const char* gameCode, const char* platform) {
  if (!m_open || m_state == STATE_CLOSED || user == nullptr || password == nullptr || gameCode == nullptr ||
      platform == nullptr) {
    return false;
  }
  char trace[400];
  std::snprintf(trace, sizeof trace, "Login User name = %s", user);
  NetClientTrace(trace, false);
  m_connected = false;
  NetMessage* login = MakeLoginMessage(user, password, deviceId, protocol, gameCode, platform);
  {
    HandleLock lock(m_sendingLock, false);
    // The old login message may be the one marked as being sent. Without this reset, an error
    // report could later read a deleted message through m_sending.
    if (m_sending == m_loginMessage) {
      m_sending = nullptr;
    }
    delete m_loginMessage;
    m_loginMessage = login;
  }
  ZeroReconCount();
  m_firstLoginPending = true;
  // Signalled last, so that the new login message, the zeroed count and the pending flag are in
  // place when the connection work starts.
  SetEvent(m_waitSet[kAutoConnectEvent]);
  return true;
}

// Returns the number of calls so far, not an identifier of the message; a call with nullptr queues
// nothing but is counted too.
unsigned int CNetClient::Send(const NetMessage* message) {
  NetClientTrace("Send to queue started", false);
  MessageDelivery<CNetClient>::Queue(*this, message);
  NetClientTrace("Send to queue finished", false);
  return ++m_sendCount;
}

void CNetClient::SetNetHandler(NetHandler handler) {
  m_handler = handler;
}

int CNetClient::GetConnectionState() {
  return m_state;
}

void CNetClient::SetConnectionState(int state) {
  m_state = state;
}

void CNetClient::SetError(NetPackage* package, unsigned int code) {
  // Passes the address of m_sending rather than its value, so that the pointer is read only once
  // the lock is held.
  FillErrorPackage(package, code, m_sendingLock, &m_sending);
}

void CNetClient::SetInformation(NetPackage* package, unsigned int code, int value1, int value2) {
  FillInformationPackage(package, code, value1, value2, m_sendingLock, &m_sending);
}

void CNetClient::Encode(char* /*buffer*/, int /*length*/) {}

void CNetClient::Decode(char* /*buffer*/, int /*length*/) {}

void CNetClient::DeliverPackage(NetPackage* package) {
  MessageDelivery<CNetClient>::DeliverPackage(*this, package);
}

void CNetClient::ReleaseSendSemaphore(LONG count) {
  ConnectionEngine<CNetClient>::ReleaseSendSemaphore(*this, count);
}

bool CNetClient::Close(bool flush) {
  return CloseClient(flush, true, "Closing NetClient !!!", "*****T O T A L   T R A N S F E R E D*****");
}

bool CNetClient::CloseClient(bool flush, bool disconnect, const char* closing, const char* totalsTitle) {
  NetClientTrace(closing, false);
  m_open = false;
  if (disconnect && m_state == STATE_LOGGEDIN) {
    SendDisconnect();
  }
  // Set before the threads are stopped, because SendDataThreadProc leaves its loop when it wakes
  // and finds this state.
  m_state = STATE_CLOSED;
  StopThreads();
  // Emptied only after the threads have stopped, so none of them still holds a pointer into the
  // stores. Without flush the queued messages stay in the stores.
  if (flush) {
    m_sendStore->RemoveAllMessages();
    m_inputStore->RemoveAllNetMessages();
    m_fragmentStore->RemoveAll();
    HandleLock lock(m_sendingLock, false);
    m_sending = nullptr;
  }
  ConnectionEngine<CNetClient>::EndSession(*this, totalsTitle);
  return true;
}

void CNetClient::StopThreads() {
  ConnectionEngine<CNetClient>::StopThreads(*this, nullptr);
}

// ---- Engine, threads, fragments: as CNetClient3 ----------------------------------------------------

void CNetClient::PackageAndSetToOutputQueue(const NetMessage* message) {
  MessageDelivery<CNetClient>::PackageAndSetToOutputQueue(*this, message);
}

void CNetClient::ClearTempList(int id) {
  MessageDelivery<CNetClient>::ClearTempList(*this, id);
}

void CNetClient::RequestVPromoBlock(const char* id, int block) {
  MessageDelivery<CNetClient>::RequestVPromoBlock(*this, id, block);
}

void CNetClient::UnPackageAndSetToInputQueue(const NetMessage* message) {
  MessageDelivery<CNetClient>::UnPackageAndSetToInputQueue(*this, message);
}

enNETTYPE CNetClient::GetNetworkType() {
  return ConnectionEngine<CNetClient>::GetNetworkType(*this);
}

char* CNetClient::GetNextHostName() {
  return ConnectionEngine<CNetClient>::GetNextHostName(*this);
}

int CNetClient::GetReconCount() {
  return m_reconCount;
}

int CNetClient::IncreaseReconCount() {
  return ++m_reconCount;
}

void CNetClient::ZeroReconCount() {
  m_reconCount = 0;
}

void CNetClient::GetSockError(bool reconnect, int errorCode) {
  ConnectionEngine<CNetClient>::GetSockError(*this, reconnect, errorCode);
}

bool CNetClient::Connect() {
  return ConnectionEngine<CNetClient>::Connect(*this);
}

void CNetClient::ShutDown() {
  ConnectionEngine<CNetClient>::ShutDown(*this);
}

void CNetClient::ReleaseConnection() {
  ConnectionEngine<CNetClient>::ReleaseConnection(*this);
}

void CNetClient::ReConnect(DWORD delayMs, bool step) {
  // The older client reports a refused connection without shutting the socket down first.
  ConnectionEngine<CNetClient>::ReConnect(*this, delayMs, step, RefusalShutdown::No);
}

bool CNetClient::AutoConnect() {
  return ConnectionEngine<CNetClient>::AutoConnect(*this);
}

bool CNetClient::CheckConnManagerStatus(DWORD status, bool trace) {
  return ConnectionEngine<CNetClient>::CheckConnManagerStatus(*this, status, trace);
}

std::string CNetClient::BrowseUrl() const {
  return ConnectionEngine<CNetClient>::BrowseUrl(*this);
}

bool CNetClient::BrowseInet() {
  return ConnectionEngine<CNetClient>::BrowseInet(*this);
}

void CNetClient::SuspendNetThread() {
  ConnectionEngine<CNetClient>::SuspendNetThread(*this);
}

void CNetClient::ResumeNetThread() {
  ConnectionEngine<CNetClient>::ResumeNetThread(*this);
}

void CNetClient::DrainReceived() {
  // SetToCacheBuf already calls Deliver at its end, which fits the No passed here.
  ConnectionEngine<CNetClient>::DrainReceived(*this, DeliverAfterCache::No);
}

// The thread argument must be a CNetClient pointer when it is turned into LPVOID, since the cast
// back cannot check it, and the client must outlive the thread.
DWORD CNetClient::MainThread(LPVOID client) {
  static_cast<CNetClient*>(client)->MainThreadProc();
  return 0;
}

DWORD CNetClient::NetEventThread(LPVOID client) {
  static_cast<CNetClient*>(client)->NetEventThreadProc();
  return 0;
}

DWORD CNetClient::SendDataThread(LPVOID client) {
  static_cast<CNetClient*>(client)->SendDataThreadProc();
  return 0;
}

void CNetClient::MainThreadProc() {
  ConnectionEngine<CNetClient>::MainThreadProc(*this);
}

void CNetClient::OnConnMgrStatus(DWORD status) {
  // The older client traces the change and retries a lost link after 500 ms.
  ConnectionEngine<CNetClient>::OnConnMgrStatus(*this, status, kStepDelayMs, LinkTrace::Traced);
}

void CNetClient::PeriodicChecks() {
  ConnectionEngine<CNetClient>::PeriodicChecks(*this, nullptr);
}

void CNetClient::NetEventThreadProc() {
  ConnectionEngine<CNetClient>::NetEventThreadProc(*this);
}

bool CNetClient::ReadPartZero(const NetMessage& message, unsigned int value) const {
  return Wire::ReadNumber(Wire::PartText(message, 0)) == value;
}

void CNetClient::Deliver() {
  MessageDelivery<CNetClient>::Deliver(*this);
}

void CNetClient::DeliverLoginReply(NetMessage* reply) {
  // This is the mutex under which Login replaces the login message, so the returned password
  // cannot be written into a message that is being deleted. The false says that it is not a
  // semaphore.
  MessageDelivery<CNetClient>::DeliverLoginReply(*this, reply, m_sendingLock, false);
}

int CNetClient::ReadData() {
  return ConnectionEngine<CNetClient>::ReadData(*this, DeliverAfterCache::No);
}

std::string CNetClient::CurrentHost() const {
  return ConnectionEngine<CNetClient>::CurrentHost(*this);
}

bool CNetClient::SendSocket(const char* text, int length, int kind) {
  // A call without text is still forwarded to the engine; it only goes without the start trace.
  if (text != nullptr && length > 0) {
    NetClientTrace("Send started", false);
  }
  auto traceSent = [](CNetClient& client, const char* bytes, int count) {
    char total[64];
    std::snprintf(total, sizeof total, " Bytes sent = %d\r\nSendData finished", count);
    // The byte count bounds the copy, so the bytes need no terminating zero. The total is appended
    // to the same trace entry, and TraceData masks the login secrets.
    client.TraceData("S E N T>>>: ", std::string(bytes, static_cast<size_t>(count)) + total, 0);
  };
  return ConnectionEngine<CNetClient>::SendSocket(*this, text, length, kind, traceSent);
}

// ---- What differs from CNetClient3: bare bodies --------------------------------------------------

void CNetClient::AnswerArrived() {
  // Ends the wait in SendDataThreadProc, which then removes the answered message and can send the
  // next one.
  SetEvent(m_responseEvent);
}

// Makes one send attempt per semaphore count. A message stays at the front of its queue until the
// answer arrives, so one whose write failed is still there for a later attempt. Whoever stops the
// thread has to wake it from whichever wait it is in: the semaphore, or the answer wait through
// m_sendKillEvent.
void CNetClient::SendDataThreadProc() {
  m_sendQuit = false;
  while (!m_sendQuit) {
    if (WaitForSingleObject(m_sendSemaphore, INFINITE) != WAIT_OBJECT_0) {
      break;
    }
    if (m_state == STATE_CLOSED) {
      m_sendQuit = true;
      break;
    }
    if (m_connected && m_state != STATE_DISCONNECTED) {
      int r = SendData();
      // While logged in, 0 means that nothing was written, so no answer will come and waiting
      // would block the queue. Before that state, 0 is also the result of a written login, which
      // does get an answer.
      if (r == 0 && m_state == STATE_LOGGEDIN) {
        continue;
      }
      HANDLE waits[2] = {m_responseEvent, m_sendKillEvent};
      // WAIT_OBJECT_0 stands for the first handle, the answer. The kill event or a failed wait
      // ends the thread.
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        m_sendQuit = true;
        break;
      }
      ResetEvent(m_responseEvent);
      m_responseAwaited = false;
      if (m_state == STATE_LOGGEDIN && r > 0) {
        HandleLock lock(m_sendingLock, false);
        // Cleared before the removal deletes the message, so that SetError and SetInformation
        // cannot pick up a dangling pointer.
        m_sending = nullptr;
        // Removes by priority: if r is 3 and a message of priority 5 was queued during the wait,
        // the front of queue 3 is still the one that was sent.
        m_sendStore->RemoveTopMessage(r);
      }
    } else if (m_reconCount == m_maxReconCount) {
      // With the reconnect count at its maximum, a send request buys one more attempt: at a
      // maximum of 5 the count drops to 4 and the connect event is signalled. Below the maximum
      // nothing is done here.
      --m_reconCount;
      SetEvent(m_waitSet[kConnectEvent]);
    }
  }
  NetClientTrace("SendData Thread exited !", false);
}

// Returns the priority 1 to 5 of the queued message written, 0 for a written login or when nothing
// was written, and -1 when the write failed. The message is not removed here except when it is too
// large.
int CNetClient::SendData() {
  NetClientTrace("SendData started", false);
  NetMessage* message = nullptr;
  int result = 0;
  if (m_state == STATE_LOGGEDIN) {
    message = m_sendStore->GetTopMessageOrNull();
    if (message == nullptr) {
      NetClientTrace("There is no data to send", false);
      return 0;
    }
    // Clamped just as the store does it, because RemoveTopMessage ignores a priority outside 1 to
    // 5: a message with priority 0 was queued under 1 and has to be removed with 1.
    result = message->GetPriority() < 1 ? 1 : message->GetPriority() > 5 ? 5 : message->GetPriority();
  }
  std::string body;
  int type = 0;
  {
    // Login may replace and delete the login message at any time, so it is fetched and its body
    // copied under one lock. The slow write below then works on the copy.
    HandleLock lock(m_sendingLock, false);
    if (message == nullptr) {
      message = m_loginMessage;
    }
    if (message == nullptr) {
      return 0;
    }
    m_sending = message;
    body = Wire::BodyText(*message);
    type = message->GetType();
  }
  std::string text;
  if (m_mode == CONNTYPE_HTTP_CONNECT && !m_tunnelUp) {
    // Until the tunnel is up, the connect request goes out in place of the body. SetToCacheBuf
    // sets m_tunnelUp and releases the semaphore, and the body follows on that next pass.
    text = Wire::ConnectRequest(CurrentHost(), m_port);
  } else if (m_mode == CONNTYPE_HTTP_POST) {
    text = Wire::PostHead(body.size(), CurrentHost(), m_port) + body;
  } else {
    text = body;
  }
  if (text.size() > Wire::kMaxWrite) {
    // A body that can never fit one write leaves the queue with an error report.
    NetPackage package;
    // Must come before m_sending is cleared, since the report takes the refused message from
    // there.
    SetError(&package, NETERR_MESSAGE_REFUSED);
    {
      HandleLock lock(m_sendingLock, false);
      m_sending = nullptr;
    }
    // A refused login has result 0 and is not in the queues, so there is nothing to remove for it.
    if (result > 0) {
      m_sendStore->RemoveTopMessage(result);
    }
    DeliverPackage(&package);
    return 0;
  }
  return SendSocket(text.data(), static_cast<int>(text.size()), type) ? result : -1;
}

bool CNetClient::SendKeepAlive() {
  std::string text = "<g44>12<p>Keep-Alive</p></g44>";
  // Set before the write, so that an answer handled by another thread cannot arrive while the flag
  // is still false. The text bypasses the queue and its semaphore.
  m_keepAlivePending = true;
  return SendSocket(text.data(), static_cast<int>(text.size()), NETMSG_KEEPALIVE);
}

bool CNetClient::SendDisconnect() {
  std::string text = "<g44>0<p>0</p></g44>";
  // Reset before the write; afterwards it could wipe out the signal this call is about to wait
  // for.
  ResetEvent(m_disconnectSentEvent);
  bool written = SendSocket(text.data(), static_cast<int>(text.size()), NETMSG_CLOSE);
  m_state = STATE_DISCONNECTING;
  // Waits 3 seconds at most, so a dead connection cannot hold up closing. The return value tells
  // only about the write, not whether the signal came.
  WaitForSingleObject(m_disconnectSentEvent, kDisconnectWaitMs);
  return written;
}

// Joins a received block with the rest kept from earlier ones, since a message may be split over
// several blocks or share one with others. Complete bodies go into the input store, and the
// unfinished rest returns to m_receiveCache.
void CNetClient::SetToCacheBuf(const char* bytes, int count) {
  if (bytes == nullptr || count <= 0) {
    return;
  }
  // The block ends at its first zero byte or after count bytes, so it needs no terminator.
  std::string_view block(bytes, strnlen(bytes, static_cast<size_t>(count)));
  std::string cache(m_receiveCache, strnlen(m_receiveCache, sizeof m_receiveCache));
  std::string context = cache;  // what the block continues, for masking its trace
  char trace[128];
  std::snprintf(trace, sizeof trace, "SetToCacheBuf start (CacheBuflenght =%d  NewPakcage lenght =%d",
                static_cast<int>(cache.size()), static_cast<int>(block.size()));
  NetClientTrace(trace, false);
  std::vector<std::string> bodies = Wire::FeedBodyCache(cache, block, sizeof m_receiveCache);
  // The cache length is found by its first zero byte. If 10 characters were kept before and 3 now,
  // the old characters 4 to 10 would be read back without this clearing.
  std::memset(m_receiveCache, 0, sizeof m_receiveCache);
  std::memcpy(m_receiveCache, cache.data(), cache.size());
  for (const std::string& body : bodies) {
    auto* message = new NetMessage;
    if (UnPackageNetMessage(message, body.c_str())) {
      // The store owns the message from here on; one that cannot be unpacked never gets there and
      // is deleted at once.
      m_inputStore->AddNetMessage(message);
    } else {
      delete message;
    }
  }
  if (m_mode == CONNTYPE_HTTP_CONNECT && m_state != STATE_LOGGEDIN && !m_tunnelUp &&
      block.find("200") != std::string_view::npos) {
    // Set before the send thread is released, or that thread could send the connect request again.
    // The event ends its wait for the answer, and the semaphore count starts the pass that sends
    // the login.
    m_tunnelUp = true;
    ReleaseSendSemaphore(1);
    SetEvent(m_responseEvent);
    TraceData("", context + std::string(block), context.size());
    return;
  }
  m_lastReceiveTick = GetTickCount();
  // With 40 characters kept and a block of 25, the masking sees all 65, so a secret split between
  // blocks is recognised, and the trace starts at character 40.
  TraceData("R E C E I V E D<<<: ", context + std::string(block), context.size());
  Deliver();
  char queued[64];
  std::snprintf(queued, sizeof queued, "Message in Send queue =%d", m_sendStore->GetCount());
  NetClientTrace(queued, false);
}
