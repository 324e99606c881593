// CNetClient3: the transport client the game uses: sequenced, resumable sessions to the club server.
#include "transport/net_client3.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

constexpr DWORD kAckTimeoutMs = 30000;
constexpr DWORD kDisconnectWaitMs = 100;

}  // namespace

// ---- Construction -------------------------------------------------------------------------------

CNetClient3::CNetClient3() {
  m_sendStore = new CMessageList;
  m_inputStore = new CMessageList;
  m_fragmentStore = new FragmentSets;
  m_sentRecords = new CMessageList;
  m_unusedStore = new CMessageList;
  for (int i = 0; i < kWaitSetSize; ++i) {
    if (i != kConnMgrSlot) {
      m_waitSet[i] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
  }
  m_waitSet[kConnMgrSlot] = m_waitSet[kConnectEvent];  // the stand-by handle
  m_disconnectSentEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_inputCounterMutex = CreateMutexW(nullptr, FALSE, nullptr);
  m_outputCounterMutex = CreateMutexW(nullptr, FALSE, nullptr);
  m_writeLock = CreateMutexW(nullptr, FALSE, nullptr);
  m_lastSentLock = CreateMutexW(nullptr, FALSE, nullptr);
  m_netResumeEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  m_headerBufferSize = 3 * 3 + 3 * 4 + 5 + 6 + 5 + 6 + 151;  // 194
}

CNetClient3::~CNetClient3() {
  StopThreads();
  m_sendStore->RemoveAllMessages();
  m_inputStore->RemoveAllNetMessages();
  m_fragmentStore->RemoveAll();
  m_sentRecords->RemoveAllLastNetMessages();
  m_unusedStore->RemoveAllNetMessages();
  delete m_sendStore;
  delete m_inputStore;
  delete m_fragmentStore;
  delete m_sentRecords;
  delete m_unusedStore;
  for (int i = 0; i < kWaitSetSize; ++i) {
    if (i != kConnMgrSlot) {
      CloseIf(m_waitSet[i]);
    }
  }
  CloseIf(m_disconnectSentEvent);
  CloseIf(m_inputCounterMutex);
  CloseIf(m_outputCounterMutex);
  CloseIf(m_writeLock);
  CloseIf(m_lastSentLock);
  CloseIf(m_netResumeEvent);
  delete m_loginMessage;
  delete m_blockAnnouncement;
  delete m_lastSent;
  delete[] m_headerBuffer;
}

bool CNetClient3::Open(NetClientParams& params) {
  // Besides the engine's objects: the header buffer, the header lock and the send token.
  auto createMore = [](CNetClient3& client) {
    if (client.m_headerBuffer == nullptr) {
      client.m_headerBuffer = new char[static_cast<size_t>(client.m_headerBufferSize)]();
    }
    client.m_headerLock = CreateSemaphoreW(nullptr, 0, kSemaphoreMax, nullptr);
    client.m_sendToken = CreateSemaphoreW(nullptr, 0, kSemaphoreMax, nullptr);
    if (client.m_headerLock == nullptr || client.m_sendToken == nullptr) {
      return false;
    }
    ReleaseSemaphore(client.m_headerLock, 1, &client.m_headerLockPrevious);
    ReleaseSemaphore(client.m_sendToken, 1, &client.m_sendTokenPrevious);
    return true;
  };
  return ConnectionEngine<CNetClient3>::Open(*this, params, createMore);
}

bool CNetClient3::Login(const char* user, const char* password, const char* deviceId, unsigned int protocol,
                        const char* gameCode, const char* platform) {
  if (!m_open || m_state == STATE_CLOSED) {
    return false;
  }
  if (user == nullptr || password == nullptr || gameCode == nullptr || platform == nullptr) {
    return false;
  }
  m_connected = false;
  NetMessage* login = MakeLoginMessage(user, password, deviceId, protocol, gameCode, platform);
  {
    HandleLock lock(m_headerLock, true);  // the send thread reads the login message under it
    delete m_loginMessage;
    m_loginMessage = login;
  }
  ZeroCounters();
  ZeroReconCount();
  ClearInFlight(0);  // a new session: what was unanswered goes out again in it
  m_firstLoginPending = true;
  SetEvent(m_waitSet[kAutoConnectEvent]);
  return true;
}

unsigned int CNetClient3::Send(const NetMessage* message) {
  MessageDelivery<CNetClient3>::Queue(*this, message);
  return ++m_sendCount;
}

void CNetClient3::SetNetHandler(NetHandler handler) {
  m_handler = handler;
}

int CNetClient3::GetConnectionState() {
  return m_state;
}

void CNetClient3::SetConnectionState(int state) {
  m_state = state;
}

void CNetClient3::SetError(NetPackage* package, unsigned int code) {
  FillErrorPackage(package, code, m_lastSentLock, &m_lastSent);
}

void CNetClient3::SetInformation(NetPackage* package, unsigned int code, int value1, int value2) {
  FillInformationPackage(package, code, value1, value2, m_lastSentLock, &m_lastSent);
}

void CNetClient3::NetClientTrace(const char* /*text*/, bool /*flag*/) {}

void CNetClient3::Encode(char* /*buffer*/, int /*length*/) {}

void CNetClient3::Decode(char* /*buffer*/, int /*length*/) {}

void CNetClient3::SendAcknowledge() {}

void CNetClient3::DeliverPackage(NetPackage* package) {
  MessageDelivery<CNetClient3>::DeliverPackage(*this, package);
}

// ---- Close and the threads ----------------------------------------------------------------------

bool CNetClient3::Close(bool flush) {
  m_open = false;
  m_state = STATE_CLOSED;
  StopThreads();
  if (flush) {
    ClearInFlight(0);
    m_sendStore->RemoveAllMessages();
    m_inputStore->RemoveAllNetMessages();
    m_fragmentStore->RemoveAll();
    m_sentRecords->RemoveAllLastNetMessages();
  }
  CloseIf(m_headerLock);
  CloseIf(m_sendToken);
  ConnectionEngine<CNetClient3>::EndSession(*this, "*****T O T A L   T R A N S F E R E D*****");
  return true;
}

// Ends the three threads and waits for each; a thread that has not ended after the 3000 ms of
// the protocol is waited for further, so that no thread outlives its client. A thread calling
// this (from the handler) is not waited for.
void CNetClient3::StopThreads() {
  ConnectionEngine<CNetClient3>::StopThreads(*this, m_sendToken);
}

DWORD CNetClient3::MainThread(LPVOID client) {
  static_cast<CNetClient3*>(client)->MainThreadProc();
  return 0;
}

DWORD CNetClient3::NetEventThread(LPVOID client) {
  static_cast<CNetClient3*>(client)->NetEventThreadProc();
  return 0;
}

DWORD CNetClient3::SendDataThread(LPVOID client) {
  static_cast<CNetClient3*>(client)->SendDataThreadProc();
  return 0;
}

// The socket-event thread pauses at the top of its loop, where it holds no lock, so that a
// pause can never stop it in the middle of a write that other threads wait for.
void CNetClient3::SuspendNetThread() {
  ConnectionEngine<CNetClient3>::SuspendNetThread(*this);
}

void CNetClient3::ResumeNetThread() {
  ConnectionEngine<CNetClient3>::ResumeNetThread(*this);
}

void CNetClient3::MainThreadProc() {
  ConnectionEngine<CNetClient3>::MainThreadProc(*this);
}

void CNetClient3::OnConnMgrStatus(DWORD status) {
  ConnectionEngine<CNetClient3>::OnConnMgrStatus(*this, status, static_cast<DWORD>(m_params.reconnectDelay),
                                                 LinkTrace::Quiet);
}

void CNetClient3::PeriodicChecks() {
  // A sent message whose acknowledgement is overdue goes again.
  auto checkAcknowledgements = [](CNetClient3& client, DWORD now, DWORD sinceSend) {
    LastNetMessage newest;
    bool haveNewest = client.m_sentRecords->FindLastNetMessage(client.m_outputCounter, &newest, nullptr);
    DWORD sinceAck = haveNewest ? now - static_cast<DWORD>(newest.sendTick) : sinceSend;
    if (sinceAck >= kAckTimeoutMs && haveNewest && newest.status == SENT_SENT) {
      client.ReSendMessage(client.m_outputCounter);
    }
  };
  ConnectionEngine<CNetClient3>::PeriodicChecks(*this, checkAcknowledgements);
}

void CNetClient3::NetEventThreadProc() {
  ConnectionEngine<CNetClient3>::NetEventThreadProc(*this);
}

// One write, one answer: after a data message the thread waits until that message has been
// answered (or replaced by its resend copy), and a wake-up for any other reason, such as a
// second signal for the same login or a new connection, does not count as its answer. A new
// connection ends the wait, but the message stays in flight: after the resume it goes out again
// only when the server asks for it.
void CNetClient3::SendDataThreadProc() {
  m_sendQuit = false;
  while (!m_sendQuit) {
    if (WaitForSingleObject(m_sendSemaphore, INFINITE) != WAIT_OBJECT_0) {
      break;
    }
    if (m_state == STATE_LOGGEDIN) {
      HANDLE both[2] = {m_sendToken, m_sendKillEvent};
      DWORD got = WaitForMultipleObjects(2, both, FALSE, INFINITE);
      if (got != WAIT_OBJECT_0) {
        m_sendQuit = true;
        break;
      }
    }
    if (m_state == STATE_CLOSED) {
      m_sendQuit = true;
      break;
    }
    if (m_connected && m_state != STATE_DISCONNECTED) {
      bool loggedIn = m_state == STATE_LOGGEDIN;
      unsigned int connects = m_connects;
      unsigned long long pending = m_flightId;
      if (loggedIn && pending != 0) {
        // The answer to a message written earlier is still due: nothing new goes out before it.
        ReleaseSemaphore(m_sendToken, 1, nullptr);
        m_responseAwaited = true;
        if (!AwaitResponse([&] { return m_flightId != pending || m_connects != connects || m_state == STATE_CLOSED; })) {
          m_sendQuit = true;
          break;
        }
        m_responseAwaited = false;
        ReleaseSemaphore(m_sendSemaphore, 1, nullptr);  // this turn wrote nothing
        continue;
      }
      bool tunnelUp = m_tunnelUp;
      int r = SendData();
      if (r <= 0 && loggedIn) {
        ReleaseSemaphore(m_sendToken, 1, nullptr);  // nothing went out: the token stays available
      }
      if (r == 0 && loggedIn) {
        continue;
      }
      unsigned long long written = m_lastMarked;  // its answer may already have come
      std::function<bool()> done;
      if (r > 0 && loggedIn) {
        done = [&] { return m_flightId != written || m_connects != connects || m_state == STATE_CLOSED; };
      } else if (r < 0) {
        done = [&] { return m_connects != connects || m_state == STATE_CLOSED; };  // the next connection
      } else {
        // A session envelope or the tunnel request: the session or the tunnel comes up, or the
        // connection is gone (the session may have come up and been lost before this wait began:
        // waiting on would keep the thread from the next message's attempt).
        done = [&] {
          return m_state == STATE_LOGGEDIN || m_tunnelUp != tunnelUp || m_connects != connects || m_state == STATE_CLOSED ||
                 m_state == STATE_DISCONNECTED;
        };
      }
      if (!AwaitResponse(done)) {
        m_sendQuit = true;
        break;
      }
      m_responseAwaited = false;
    } else {
      if (m_state == STATE_LOGGEDIN) {
        ReleaseSemaphore(m_sendToken, 1, nullptr);
      }
      if (m_reconCount == m_maxReconCount) {
        --m_reconCount;
        SetEvent(m_waitSet[kConnectEvent]);
      }
    }
  }
  NetClientTrace("SendData Thread exited !", false);
}

bool CNetClient3::AwaitResponse(const std::function<bool()>& done) {
  // The signaller changes the state before it sets the event, so a signal that the reset below
  // swallows is still seen by the check that follows it.
  while (!done()) {
    HANDLE waits[2] = {m_responseEvent, m_sendKillEvent};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
      return false;
    }
    ResetEvent(m_responseEvent);
  }
  return true;
}

unsigned long long CNetClient3::MarkInFlight(const NetMessage* message, unsigned int number) {
  std::lock_guard lock(m_flightMutex);
  m_inFlight = message;
  m_inFlightNumber = number;
  m_flightId = ++m_flightSerial;
  m_lastMarked = m_flightSerial;
  return m_lastMarked;
}

void CNetClient3::ClearInFlight(unsigned long long id) {
  std::lock_guard lock(m_flightMutex);
  if (id == 0 || m_flightId == id) {
    m_inFlight = nullptr;
    m_inFlightNumber = 0;
    m_flightId = 0;
  }
}

void CNetClient3::AnswerArrived() {
  {
    std::lock_guard lock(m_flightMutex);
    if (m_inFlight != nullptr) {
      m_sendStore->RemoveMessage(m_inFlight);  // answered: it leaves the queue
      m_inFlight = nullptr;
      m_inFlightNumber = 0;
      m_flightId = 0;
    }
  }
  SetEvent(m_responseEvent);
}

void CNetClient3::ReleaseSendSemaphore(LONG count) {
  ConnectionEngine<CNetClient3>::ReleaseSendSemaphore(*this, count);
}

void CNetClient3::TopUpSendSemaphore() {
  ConnectionEngine<CNetClient3>::TopUpSendSemaphore(*this);
}

// ---- Writing ------------------------------------------------------------------------------------

std::string CNetClient3::CurrentHost() const {
  return ConnectionEngine<CNetClient3>::CurrentHost(*this);
}

std::string CNetClient3::WrapForMode(const std::string& envelope, bool post) const {
  if (post && m_mode == CONNTYPE_HTTP_POST) {
    return Wire::PostHead(envelope.size(), CurrentHost(), m_port) + envelope;
  }
  return envelope;
}

bool CNetClient3::SendSocket(const char* text, int length, int kind) {
  return ConnectionEngine<CNetClient3>::SendSocket(*this, text, length, kind, nullptr);
}

char* CNetClient3::ConstructHeader(int headerType) {
  unsigned int number = 0;
  switch (headerType) {
    case HEADER_SESSION:
      number = m_outputCounter;
      break;
    case HEADER_DATA:
      number = m_outputCounter + 1;
      break;
    case HEADER_RESEND:
    case HEADER_ACK:
      number = m_inputCounter;
      break;
    case HEADER_RESET:
      number = 0;
      break;
    default:
      break;
  }
  std::string text = Wire::HeaderText(headerType, number, m_sessionId);
  std::memset(m_headerBuffer, 0, static_cast<size_t>(m_headerBufferSize));
  std::snprintf(m_headerBuffer, static_cast<size_t>(m_headerBufferSize), "%s", text.c_str());
  return m_headerBuffer;
}

bool CNetClient3::SendHeaderCommand(int headerType) {
  std::string header;
  {
    HandleLock lock(m_headerLock, true);
    header = ConstructHeader(headerType);
  }
  std::string text = WrapForMode("<b44>" + header + "</b44>", true);
  if (!SendSocket(text.data(), static_cast<int>(text.size()), 10000 + headerType)) {
    return false;
  }
  ReleaseSemaphore(m_sendToken, 1, &m_sendTokenPrevious);
  return true;
}

// A message whose envelope can never fit one write: it leaves the queue with an error report.
void CNetClient3::DropUnsendable(NetMessage* message) {
  NetPackage package;
  package.SetPackageType(PACKAGE_ERROR);
  NetError error;
  error.SetErrorCode(NETERR_MESSAGE_REFUSED);
  error.SetNetObject(message);
  package.SetNetObject(&error);
  m_sendStore->RemoveTopMessage(message->GetPriority());
  DeliverPackage(&package);
}

int CNetClient3::SendData() {
  NetClientTrace("SendData started", false);
  bool tunnelRequest = m_mode == CONNTYPE_HTTP_CONNECT && !m_tunnelUp;
  if (m_state == STATE_LOGGEDIN) {
    NetMessage* message = m_sendStore->GetTopMessageOrNull();
    if (message == nullptr) {
      NetClientTrace("There is no data to send", false);
      return 0;
    }
    int result = message->GetPriority() < 1 ? 1 : message->GetPriority() > 5 ? 5 : message->GetPriority();
    if (tunnelRequest) {
      std::string request = Wire::ConnectRequest(CurrentHost(), m_port);
      return SendSocket(request.data(), static_cast<int>(request.size()), message->GetType()) ? 0 : -1;
    }
    int type = message->GetType();
    if (type >= 10000 && type <= 11000) {
      std::string raw;
      for (char c : Wire::PartText(*message, 0)) {
        if (c != '<') {
          raw += c;
        }
      }
      std::string text = WrapForMode("<b44>" + raw + "</b44>", true);
      if (text.size() > Wire::kMaxWrite) {
        DropUnsendable(message);
        return 0;
      }
      // The message may be answered and removed as soon as it is written: not used after this.
      unsigned long long flight = MarkInFlight(message, 0);
      if (!SendSocket(text.data(), static_cast<int>(text.size()), type)) {
        ClearInFlight(flight);
        return -1;
      }
      return result;
    }
    std::string body = Wire::BodyText(*message);
    unsigned int number = m_outputCounter + 1;
    std::string header;
    {
      HandleLock lock(m_headerLock, true);
      header = ConstructHeader(HEADER_DATA);
    }
    std::string text = WrapForMode("<b44>" + header + body + "</b44>", true);
    if (text.size() > Wire::kMaxWrite) {
      DropUnsendable(message);
      return 0;
    }
    {
      HandleLock lock(m_lastSentLock, false);
      delete m_lastSent;
      m_lastSent = message->Clone();
    }
    if (!m_sentRecords->FindLastNetMessage(number, nullptr, nullptr)) {
      auto* record = new LastNetMessage;
      record->status = SENT_QUEUED;
      record->number = number;
      record->sendTick = 0;
      record->message = message->Clone();
      m_sentRecords->AddLastNetMessage(record);
    }
    IncreaseOutputCounter(0);
    // The message may be answered and removed as soon as it is written: not used after this.
    unsigned long long flight = MarkInFlight(message, number);
    if (!SendSocket(text.data(), static_cast<int>(text.size()), type)) {
      ClearInFlight(flight);
      DecreaseOutputCounter(0);
      return -1;
    }
    // The acknowledgement may already have removed the record: it is updated by number.
    m_sentRecords->MarkLastNetMessageSent(number, static_cast<int>(GetTickCount()));
    return result;
  }
  if (tunnelRequest) {
    std::string request = Wire::ConnectRequest(CurrentHost(), m_port);
    return SendSocket(request.data(), static_cast<int>(request.size()), 0) ? 0 : -1;
  }
  std::string envelope;
  {
    HandleLock lock(m_headerLock, true);
    envelope = "<b44>";
    envelope += ConstructHeader(HEADER_SESSION);
    if (m_sessionId[0] == '\0' && m_loginMessage != nullptr) {
      envelope += Wire::BodyText(*m_loginMessage);
    }
    envelope += "</b44>";
  }
  std::string text = WrapForMode(envelope, true);
  return SendSocket(text.data(), static_cast<int>(text.size()), NETMSG_LOGIN) ? 0 : -1;
}

bool CNetClient3::SendKeepAlive() {
  std::string text = "<b44>" + std::string("<g44>12<p>Keep-Alive</p></g44>") + "</b44>";
  m_keepAlivePending = true;
  return SendSocket(text.data(), static_cast<int>(text.size()), NETMSG_KEEPALIVE);
}

bool CNetClient3::SendDisconnect() {
  std::string text = "<b44>" + std::string("<g44>0<p>0</p></g44>") + "</b44>";
  ResetEvent(m_disconnectSentEvent);
  bool written = SendSocket(text.data(), static_cast<int>(text.size()), NETMSG_CLOSE);
  m_state = STATE_DISCONNECTING;
  WaitForSingleObject(m_disconnectSentEvent, kDisconnectWaitMs);
  return written;
}

bool CNetClient3::Logout() {
  if (m_state == STATE_LOGGEDIN) {
    SendDisconnect();
  }
  return true;
}

// ---- Reading ------------------------------------------------------------------------------------

int CNetClient3::ReadData() {
  return ConnectionEngine<CNetClient3>::ReadData(*this, DeliverAfterCache::Yes);
}

// On a close: reads and delivers what arrived before it.
void CNetClient3::DrainReceived() {
  ConnectionEngine<CNetClient3>::DrainReceived(*this, DeliverAfterCache::Yes);
}

void CNetClient3::FailStream() {
  m_reconCount = m_maxReconCount.load();
  m_streamFailed = true;
  SetEvent(m_waitSet[kReconnectEvent]);
}

void CNetClient3::SetToCacheBuf(const char* bytes, int count) {
  if (bytes == nullptr || count <= 0) {
    return;
  }
  std::string_view text(bytes, strnlen(bytes, static_cast<size_t>(count)));
  if (m_mode == CONNTYPE_HTTP_CONNECT && m_state != STATE_LOGGEDIN && !m_tunnelUp &&
      text.find("200") != std::string_view::npos) {
    m_tunnelUp = true;  // the proxy's answer to the tunnel request
    ReleaseSendSemaphore(1);
    SetEvent(m_responseEvent);
    return;
  }
  std::string cache(m_receiveCache, strnlen(m_receiveCache, sizeof m_receiveCache));
  Wire::CacheFeed feed = Wire::FeedCache(cache, text, sizeof m_receiveCache);
  std::memset(m_receiveCache, 0, sizeof m_receiveCache);
  std::memcpy(m_receiveCache, cache.data(), cache.size());
  if (feed.broken) {
    NetClientTrace("Broken envelope stream", false);
    FailStream();
    return;
  }
  m_streamFailed = false;
  for (const std::string& envelope : feed.envelopes) {
    int headerType = 0;
    unsigned long deliver = AnalizeHeader(envelope.c_str(), &headerType);
    if (m_streamFailed) {
      break;  // the connection is given up; later envelopes belong to it
    }
    if ((headerType == HEADER_SESSION || headerType == HEADER_DATA) && deliver != 0) {
      std::optional<std::string_view> body = Wire::FindBody(envelope);
      if (body) {
        auto* message = new NetMessage;
        std::string bodyText(*body);
        if (UnPackageNetMessage(message, bodyText.c_str())) {
          m_inputStore->AddNetMessage(message);
        } else {
          delete message;
        }
      }
    }
  }
}

unsigned long CNetClient3::AnalizeHeader(const char* envelope, int* headerType) {
  std::optional<Wire::Header> header = Wire::ParseHeader(envelope != nullptr ? envelope : "");
  if (!header) {
    return 0;
  }
  *headerType = header->type;
  unsigned int in = m_inputCounter;
  unsigned int out = m_outputCounter;
  unsigned long result = static_cast<unsigned long>(header->length);
  auto fail = [this] {
    FailStream();
    return 0ul;
  };
  switch (header->type) {
    case HEADER_SESSION:
      if (in < header->number) {
        SendHeaderCommand(HEADER_RESEND);
      }
      SetSessionID(header->sessionId.c_str());
      break;
    case HEADER_DATA:
      if (header->number == in + 1) {
        IncreaseInputCounter(0);
        SendHeaderCommand(HEADER_ACK);
      } else if (header->number > in + 1) {
        SendHeaderCommand(HEADER_RESET);
        return fail();
      } else {
        SendHeaderCommand(HEADER_ACK);  // a repeat: acknowledged again, not delivered
        result = 0;
      }
      break;
    case HEADER_RESEND:
      if (out == header->number + 1) {
        ReSendMessage(out);
      } else {
        SendHeaderCommand(HEADER_RESET);
        return fail();
      }
      result = 0;
      break;
    case HEADER_RESET:
      SendHeaderCommand(HEADER_RESET);
      return fail();
    case HEADER_ACK:
      if (header->number > out) {
        SendHeaderCommand(HEADER_RESET);
        return fail();
      }
      RemoveSentNetMessageByNumber(header->number);
      result = 0;
      break;
    default:
      return 0;
  }
  // Session recognition.
  bool same;
  {
    HandleLock lock(m_headerLock, true);
    same = header->sessionId == m_sessionId;
  }
  if (m_state != STATE_LOGGEDIN && m_state != STATE_CLOSED && same) {
    m_state = STATE_LOGGEDIN;
    ZeroReconCount();
    m_attemptCount = 0;
    if (m_responseAwaited) {
      SetEvent(m_responseEvent);
    }
    TopUpSendSemaphore();
    m_workingMode = m_mode.load();
  }
  return result;
}

bool CNetClient3::ReadPartZero(const NetMessage& message, unsigned int value) const {
  return Wire::ReadNumber(Wire::PartText(message, 0)) == value;
}

void CNetClient3::Deliver() {
  MessageDelivery<CNetClient3>::Deliver(*this);
}

void CNetClient3::DeliverLoginReply(NetMessage* reply) {
  MessageDelivery<CNetClient3>::DeliverLoginReply(*this, reply, m_headerLock, true);
}

// ---- Counters, session id and sent records ------------------------------------------------------

const char* CNetClient3::GetSessionID() {
  return m_sessionId;
}

void CNetClient3::SetSessionID(const char* text) {
  if (text == nullptr || *text == '\0') {
    return;
  }
  HandleLock lock(m_headerLock, true);
  std::snprintf(m_sessionId, sizeof m_sessionId, "%s", text);
}

unsigned int CNetClient3::IncreaseInputCounter(unsigned int n) {
  HandleLock lock(m_inputCounterMutex, false);
  return m_inputCounter += n + 1;
}

unsigned int CNetClient3::DecreaseInputCounter(unsigned int n) {
  HandleLock lock(m_inputCounterMutex, false);
  return m_inputCounter -= n + 1;
}

unsigned int CNetClient3::GetInputCounter() {
  return m_inputCounter;
}

unsigned int CNetClient3::IncreaseOutputCounter(unsigned int n) {
  HandleLock lock(m_outputCounterMutex, false);
  return m_outputCounter += n + 1;
}

unsigned int CNetClient3::DecreaseOutputCounter(unsigned int n) {
  HandleLock lock(m_outputCounterMutex, false);
  return m_outputCounter -= n + 1;
}

unsigned int CNetClient3::GetOutputCounter() {
  return m_outputCounter;
}

void CNetClient3::ZeroCounters() {
  {
    HandleLock lock(m_inputCounterMutex, false);
    m_inputCounter = 0;
  }
  {
    HandleLock lock(m_outputCounterMutex, false);
    m_outputCounter = 0;
  }
  if (m_headerLock != nullptr) {
    HandleLock lock(m_headerLock, true);
    std::memset(m_sessionId, 0, sizeof m_sessionId);
  } else {
    std::memset(m_sessionId, 0, sizeof m_sessionId);
  }
}

LastNetMessage* CNetClient3::GetSentNetMessageByNumber(unsigned int number) {
  // The record stays the store's; only the sent-list owner's thread may use it.
  for (int i = m_sentRecords->GetCount() - 1; i >= 0; --i) {
    LastNetMessage* record = m_sentRecords->GetLastNetMessage(i);
    if (record != nullptr && record->number == number) {
      return record;
    }
  }
  return nullptr;
}

void CNetClient3::RemoveSentNetMessageByNumber(unsigned int number) {
  m_sentRecords->RemoveLastNetMessageByNumber(number);
}

bool CNetClient3::ReSendMessage(unsigned int number) {
  NetMessage* copy = nullptr;
  if (!m_sentRecords->FindLastNetMessage(number, nullptr, &copy) || copy == nullptr) {
    return false;
  }
  copy->SetPriority(4);
  // The counter goes back before the copy is queued, so that the copy is written under its
  // own number. When the original is still in flight (written, unanswered) the copy replaces
  // it and takes over its send token: the message goes out once more, never twice.
  DecreaseOutputCounter(0);
  bool replaced = false;
  {
    std::lock_guard lock(m_flightMutex);
    if (m_inFlight != nullptr && m_inFlightNumber == number) {
      m_sendStore->RemoveMessage(m_inFlight);
      m_inFlight = nullptr;
      m_inFlightNumber = 0;
      m_flightId = 0;
      replaced = true;
    }
    m_sendStore->AddMessage(copy);
  }
  if (replaced) {
    ReleaseSemaphore(m_sendToken, 1, nullptr);
  }
  if (m_responseAwaited) {
    SetEvent(m_responseEvent);
  }
  ReleaseSendSemaphore(1);
  return true;
}

// ---- Fragments and Base64 -----------------------------------------------------------------------

void CNetClient3::PackageAndSetToOutputQueue(const NetMessage* message) {
  MessageDelivery<CNetClient3>::PackageAndSetToOutputQueue(*this, message);
}

void CNetClient3::ClearTempList(int id) {
  MessageDelivery<CNetClient3>::ClearTempList(*this, id);
}

void CNetClient3::RequestVPromoBlock(const char* id, int block) {
  MessageDelivery<CNetClient3>::RequestVPromoBlock(*this, id, block);
}

void CNetClient3::UnPackageAndSetToInputQueue(const NetMessage* message) {
  MessageDelivery<CNetClient3>::UnPackageAndSetToInputQueue(*this, message);
}

// ---- Connection engine --------------------------------------------------------------------------

enNETTYPE CNetClient3::GetNetworkType() {
  return ConnectionEngine<CNetClient3>::GetNetworkType(*this);
}

char* CNetClient3::GetNextHostName() {
  return ConnectionEngine<CNetClient3>::GetNextHostName(*this);
}

int CNetClient3::GetReconCount() {
  return m_reconCount;
}

int CNetClient3::IncreaseReconCount() {
  return ++m_reconCount;
}

void CNetClient3::ZeroReconCount() {
  m_reconCount = 0;
}

void CNetClient3::GetSockError(bool reconnect, int errorCode) {
  ConnectionEngine<CNetClient3>::GetSockError(*this, reconnect, errorCode);
}

bool CNetClient3::Connect() {
  return ConnectionEngine<CNetClient3>::Connect(*this);
}

void CNetClient3::ShutDown() {
  ConnectionEngine<CNetClient3>::ShutDown(*this);
}

void CNetClient3::ReleaseConnection() {
  ConnectionEngine<CNetClient3>::ReleaseConnection(*this);
}

void CNetClient3::ReConnect(DWORD delayMs, bool step) {
  ConnectionEngine<CNetClient3>::ReConnect(*this, delayMs, step, RefusalShutdown::Yes);
}

bool CNetClient3::AutoConnect() {
  return ConnectionEngine<CNetClient3>::AutoConnect(*this);
}

bool CNetClient3::CheckConnManagerStatus(DWORD status, bool trace) {
  return ConnectionEngine<CNetClient3>::CheckConnManagerStatus(*this, status, trace);
}

std::string CNetClient3::BrowseUrl() const {
  return ConnectionEngine<CNetClient3>::BrowseUrl(*this);
}

bool CNetClient3::BrowseInet() {
  return ConnectionEngine<CNetClient3>::BrowseInet(*this);
}
