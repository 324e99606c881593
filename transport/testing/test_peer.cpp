// TestPeer: a scriptable club-protocol peer on loopback for the transport's tests.
#include "transport/testing/test_peer.h"

#include <cstdio>
#include <cstring>

#include "transport/net_codes.h"
#include "transport/net_error.h"
#include "transport/net_information.h"
#include "transport/net_message.h"
#include "transport/net_package.h"
#include "transport/wire_format.h"

namespace transport_test {

// Walks the body once and collects the text between each "<p>" and the next "</p>", so
// "<g44>7<p>1</p></g44>" gives {"1"}. An empty part yields an empty string, which keeps later
// parts at their index. A part without its closing tag ends the scan.
static std::vector<std::string> BodyParts(std::string_view body) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while ((pos = body.find("<p>", pos)) != std::string_view::npos) {
    size_t end = body.find("</p>", pos + 3);
    if (end == std::string_view::npos) {
      break;
    }
    parts.emplace_back(body.substr(pos + 3, end - pos - 3));
    pos = end + 4;
  }
  return parts;
}

TestPeer::TestPeer() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 0), &data);
  m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below reads back which one it was, for
  // Port().
  address.sin_port = 0;
  bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(m_listen, 8);
  int length = sizeof address;
  getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
  m_port = ntohs(address.sin_port);
  m_listenEvent = WSACreateEvent();
  m_clientEvent = WSACreateEvent();
  m_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  WSAEventSelect(m_listen, m_listenEvent, FD_ACCEPT);
  // The thread starts last, because Run waits on the three events created above.
  m_thread = std::thread([this] {
    bg::clock::CountThisThread();
    Run();
  });
}

// m_quit is set before the wake event, so that the woken thread sees it and leaves its loop. The
// join must come before the handles are closed, since Run may still be waiting on them.
TestPeer::~TestPeer() {
  m_quit = true;
  SetEvent(m_wake);
  m_thread.join();
  DropClient();
  closesocket(m_listen);
  WSACloseEvent(m_listenEvent);
  WSACloseEvent(m_clientEvent);
  CloseHandle(m_wake);
}

// Wakes the tests blocked in WaitUntil so that they check their condition again; call it after the
// state they look at has changed.
void TestPeer::Changed() {
  bg::clock::WakeWaiters();
}

void TestPeer::Run() {
  while (!m_quit) {
    HANDLE events[3] = {m_wake, m_listenEvent, m_clientEvent};
    // When several events are set, the lowest index is returned, so a new connection is accepted
    // before the old one is read. The client event exists even without a client, which keeps the
    // array valid.
    DWORD result = WaitForMultipleObjects(3, events, FALSE, INFINITE);
    if (m_quit) {
      break;
    }
    if (result == WAIT_OBJECT_0 + 1) {
      WSANETWORKEVENTS network{};
      // This also resets the event, which is of the manual-reset kind; without it the wait would
      // return at once forever.
      WSAEnumNetworkEvents(m_listen, m_listenEvent, &network);
      if ((network.lNetworkEvents & FD_ACCEPT) != 0) {
        Accept();
      }
    } else if (result == WAIT_OBJECT_0 + 2) {
      ReadClient();
    }
  }
}

// Starts a connection with empty input and direct mode. The session id, the data numbers and the
// sent bodies are left alone, so that a client can resume its session on the new connection.
void TestPeer::Accept() {
  SOCKET accepted = accept(m_listen, nullptr, nullptr);
  if (accepted == INVALID_SOCKET) {
    return;
  }
  std::lock_guard lock(m_mutex);
  DropClient();
  m_client = accepted;
  m_input.clear();
  m_clientMode = 0;
  ++m_connection;
  // The refusal is counted here, but the socket is closed only in Process, once the first bytes
  // have arrived.
  m_refuseThis = m_refuseConnections > 0;
  if (m_refuseThis) {
    --m_refuseConnections;
  }
  WSAEventSelect(m_client, m_clientEvent, FD_READ | FD_CLOSE);
  PeerEvent event;
  event.kind = PeerEvent::Kind::Connection;
  event.connection = m_connection;
  m_events.push_back(event);
  Changed();
}

// Does nothing without a client. The mutex is recursive, so callers that already hold it may call
// this. No Closed event is recorded here: that kind marks a close seen from the client's side,
// which ReadClient reports.
void TestPeer::DropClient() {
  std::lock_guard lock(m_mutex);
  if (m_client != INVALID_SOCKET) {
    WSAEventSelect(m_client, nullptr, 0);
    closesocket(m_client);
    m_client = INVALID_SOCKET;
    // Clears a signal left by the old socket, so that it is not taken for activity on the next
    // one.
    WSAResetEvent(m_clientEvent);
  }
}

void TestPeer::ReadClient() {
  std::lock_guard lock(m_mutex);
  // A test thread may have dropped the client between the wait and the lock.
  if (m_client == INVALID_SOCKET) {
    WSAResetEvent(m_clientEvent);
    return;
  }
  WSANETWORKEVENTS network{};
  // The event is reset before the reads, so that bytes arriving during them signal it again.
  WSAEnumNetworkEvents(m_client, m_clientEvent, &network);
  // The socket became non-blocking with WSAEventSelect, so this takes what is there and ends when
  // recv would block, fails or reports the end of the stream.
  for (;;) {
    char buffer[8192];
    int n = recv(m_client, buffer, sizeof buffer, 0);
    if (n <= 0) {
      break;
    }
    m_input.append(buffer, static_cast<size_t>(n));
  }
  Process();
  // Handled after Process, so that requests sent just before the close are still recorded. If
  // Process dropped the client itself, no Closed event follows.
  if ((network.lNetworkEvents & FD_CLOSE) != 0 && m_client != INVALID_SOCKET) {
    PeerEvent event;
    event.kind = PeerEvent::Kind::Closed;
    event.connection = m_connection;
    m_events.push_back(event);
    DropClient();
    Changed();
  }
}

// Takes complete requests off the front of m_input until none is left. An incomplete one stays
// there for the next read. The client is checked again in each round because handling a request
// may have dropped it.
void TestPeer::Process() {
  while (m_client != INVALID_SOCKET && !m_input.empty()) {
    if (m_refuseThis) {
      DropClient();
      Changed();
      return;
    }
    // rfind with position 0 tests only the start of the input.
    if (m_input.rfind("CONNECT ", 0) == 0) {
      size_t end = m_input.find("\r\n\r\n");
      if (end == std::string::npos) {
        return;
      }
      PeerEvent event;
      event.kind = PeerEvent::Kind::TunnelRequest;
      event.connection = m_connection;
      event.text = m_input.substr(0, end + 4);
      m_events.push_back(event);
      m_input.erase(0, end + 4);
      Changed();
      // The request is recorded before the refusal, so a test can still see the attempt.
      if (m_refuse[1]) {
        DropClient();
        return;
      }
      // After the tunnel reply the envelopes arrive and leave unwrapped, as in direct mode; the
      // mode value keeps the direct refusal below from applying to them.
      m_clientMode = 1;
      Write("HTTP/1.1 200 Connection established\r\n\r\n");
      continue;
    }
    if (m_input.rfind("GET ", 0) == 0) {
      size_t end = m_input.find("\r\n\r\n");
      if (end == std::string::npos) {
        return;
      }
      PeerEvent event;
      event.kind = PeerEvent::Kind::HttpGet;
      event.connection = m_connection;
      event.text = m_input.substr(0, end + 4);
      m_events.push_back(event);
      m_input.clear();
      Write("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok");
      DropClient();
      Changed();
      return;
    }
    if (m_input.rfind("POST ", 0) == 0) {
      size_t end = m_input.find("\r\n\r\n");
      if (end == std::string::npos) {
        return;
      }
      size_t lengthAt = m_input.find("Content-Length: ");
      // Without the header lengthAt is npos, which is not below end, so the length is 0. The 16
      // skips "Content-Length: " itself.
      size_t length = lengthAt < end ? std::strtoul(m_input.c_str() + lengthAt + 16, nullptr, 10) : 0;
      // The body may come in a later read; nothing is consumed until all of it is here.
      if (m_input.size() < end + 4 + length) {
        return;
      }
      PeerEvent event;
      event.kind = PeerEvent::Kind::PostRequest;
      event.connection = m_connection;
      event.text = m_input.substr(0, end + 4 + length);
      m_events.push_back(event);
      std::string body = m_input.substr(end + 4, length);
      m_input.erase(0, end + 4 + length);
      Changed();
      if (m_refuse[2]) {
        DropClient();
        return;
      }
      // From now on WriteFramed puts each answer into an HTTP response.
      m_clientMode = 2;
      if (m_bare) {
        HandleBareBody(body);
        continue;
      }
      // One envelope is taken from a request body. A body without a complete one leaves just its
      // PostRequest event and gets no answer.
      size_t open = body.find("<b44>");
      size_t close = body.find("</b44>");
      if (open != std::string::npos && close != std::string::npos && close > open) {
        HandleEnvelope(body.substr(open, close + 6 - open), true);
      }
      continue;
    }
    // The direct refusal waits for an envelope's opening tag, since earlier bytes could still be
    // the start of a CONNECT or POST. It records no event.
    if (m_clientMode == 0 && m_refuse[0] && m_input.find("<b44>") != std::string::npos) {
      DropClient();
      return;
    }
    if (m_bare) {
      size_t open = m_input.find("<g44>");
      // A missing opening tag passes npos on, so the one check below covers both tags.
      size_t close = open == std::string::npos ? open : m_input.find("</g44>", open);
      if (close == std::string::npos) {
        return;
      }
      std::string body = m_input.substr(open, close + 6 - open);
      m_input.erase(0, close + 6);
      HandleBareBody(body);
      continue;
    }
    size_t open = m_input.find("<b44>");
    if (open == std::string::npos) {
      return;
    }
    size_t close = m_input.find("</b44>", open);
    if (close == std::string::npos) {
      return;
    }
    std::string envelope = m_input.substr(open, close + 6 - open);
    // Bytes in front of the envelope are dropped along with it.
    m_input.erase(0, close + 6);
    HandleEnvelope(envelope, false);
  }
}

// Works in two stages under the caller's lock: it first fills the event, decides what kind of
// answer is due and advances m_in, then records the event and sends the answers. An envelope
// without a readable header is recorded too.
void TestPeer::HandleEnvelope(const std::string& envelope, bool /*post*/) {
  PeerEvent event;
  event.kind = PeerEvent::Kind::Envelope;
  event.connection = m_connection;
  event.text = envelope;
  std::optional<Wire::Header> header = Wire::ParseHeader(envelope);
  if (header) {
    event.headerType = header->type;
    event.number = header->number;
    event.sessionId = header->sessionId;
  }
  std::optional<std::string_view> body = Wire::FindBody(envelope);
  if (body) {
    event.hasBody = true;
    // Skips the five characters of "<g44>"; ReadNumber stops at the next tag, so "<g44>7<p>" gives
    // 7.
    event.type = static_cast<int>(Wire::ReadNumber(body->substr(5)));
    event.parts = BodyParts(*body);
  }
  bool answerLogin = false;
  bool resume = false;
  bool answerData = false;
  if (header && header->type == HEADER_SESSION) {
    // A session header with a login body opens a new session; with another body, or none, it asks
    // to resume one.
    if (event.hasBody && event.type == NETMSG_LOGIN) {
      answerLogin = true;
    } else {
      resume = true;
    }
  } else if (header && header->type == HEADER_DATA && m_loseNext) {
    // Works once. m_in is not advanced, so the same number sent again later counts as new, not as
    // a repeat.
    m_loseNext = false;
    event.lost = true;
    m_events.push_back(event);
    DropClient();
    Changed();
    return;
  } else if (header && header->type == HEADER_DATA) {
    // Data is accepted strictly in order. With m_in at 4, number 5 is accepted and m_in becomes 5,
    // number 3 is a repeat, and number 7 is a gap that leaves m_in alone.
    if (header->number == m_in + 1) {
      m_in = header->number;
      answerData = true;
    } else if (header->number <= m_in) {
      event.repeat = true;
    }
  }
  m_events.push_back(event);
  Changed();

  if (answerLogin) {
    if (m_loginRefused) {
      WriteFramed("<b44><h44>1<p>0</p><p></p></h44><g44>0<p>0</p></g44></b44>");
      return;
    }
    // A login starts a new session with an id such as "S1", then "S2". The counters and the sent
    // bodies must be reset together, because a body is found by its number. The login reply
    // travels with the session header and uses no data number, so the first data message is 1.
    m_sessionId = "S" + std::to_string(++m_sessions);
    m_in = 0;
    m_out = 0;
    m_sentBodies.clear();
    m_forget = false;
    std::string reply = LoginReplyBody();
    WriteFramed("<b44><h44>1<p>0</p><p>" + m_sessionId + "</p></h44>" + reply + "</b44>");
    return;
  }
  if (resume) {
    // m_forget stays set until the next login, so each resume before it is answered with a reset.
    if (m_forget || header->sessionId != m_sessionId || m_sessionId.empty()) {
      WriteFramed("<b44><h44>4<p>0</p><p></p></h44></b44>");
      return;
    }
    // The session header carries the last number sent and the resend request the last number
    // received. With m_in at 3 and a client header saying 5, messages 4 and 5 are missing and the
    // request carries 3.
    std::string session = "<b44><h44>1<p>" + std::to_string(m_out) + "</p><p>" + m_sessionId + "</p></h44></b44>";
    std::string resend = "<b44><h44>3<p>" + std::to_string(m_in) + "</p><p>" + m_sessionId + "</p></h44></b44>";
    bool missing = header->number > m_in;
    if (missing && m_resendFirst) {
      WriteFramed(resend);
    }
    WriteFramed(session);
    if (missing && !m_resendFirst) {
      WriteFramed(resend);
    }
    return;
  }
  if (!header) {
    return;  // keep-alive, disconnect or raw: nothing is answered
  }
  if (header->type == HEADER_RESEND) {
    // Resends what follows the number the client names: with 2 named and m_out at 4, messages 3
    // and 4 go out under their old numbers. The second bound keeps the index inside m_sentBodies.
    for (unsigned int n = header->number + 1; n <= m_out && n <= m_sentBodies.size(); ++n) {
      WriteFramed("<b44><h44>2<p>" + std::to_string(n) + "</p><p>" + m_sessionId + "</p></h44>" + m_sentBodies[n - 1] +
                  "</b44>");
    }
    return;
  }
  if (header->type == HEADER_DATA) {
    unsigned int number = header->number;
    // A repeat is acknowledged again, since the client may have missed the first acknowledgement.
    // Dropping takes precedence over holding, and neither stops the verdict below.
    if (event.repeat || answerData) {
      if (m_dropAcks > 0) {
        --m_dropAcks;
      } else if (m_holdAcks) {
        m_heldAcks.push_back(number);
      } else {
        std::string ack = "<b44><h44>5<p>" + std::to_string(number) + "</p><p>" + m_sessionId + "</p></h44></b44>";
        WriteFramed(ack);
        if (m_repeatAcks) {
          WriteFramed(ack);
        }
      }
    } else {
      WriteFramed("<b44><h44>4<p>0</p><p></p></h44></b44>");  // a gap
      return;
    }
    // Every message the client waits for is answered, a repeated one too.
    if (answerData || event.repeat) {
      // The count is used up by each accepted or repeated message, even while automatic verdicts
      // are off.
      if (m_withhold > 0) {
        --m_withhold;
      } else if (m_autoVerdict) {
        SendDataLocked("<g44>7<p>1</p></g44>");
      }
    }
    if ((answerData || event.repeat) && m_responder) {
      // The responder runs with the lock held. It may call the peer's methods on this thread, as
      // the mutex is recursive, but must not wait for another thread that needs them.
      for (const std::string& reply : m_responder(event)) {
        SendDataLocked(reply);
      }
    }
  }
}

// Bare bodies have no header, so there is no session, numbering, acknowledgement or resend here,
// and the responder is not asked. The event keeps headerType 0, which is how CountEnvelopes finds
// it.
void TestPeer::HandleBareBody(const std::string& body) {
  PeerEvent event;
  event.kind = PeerEvent::Kind::Envelope;
  event.connection = m_connection;
  event.text = body;
  event.hasBody = true;
  event.type = static_cast<int>(Wire::ReadNumber(std::string_view(body).substr(5)));
  event.parts = BodyParts(body);
  m_events.push_back(event);
  Changed();
  if (event.type == NETMSG_LOGIN) {
    WriteFramed(LoginReplyBody());
    return;
  }
  // These get no answer and do not use up the withhold count.
  if (event.type == NETMSG_KEEPALIVE || event.type == NETMSG_CLOSE) {
    return;
  }
  if (m_withhold > 0) {
    --m_withhold;
  } else if (m_autoVerdict) {
    WriteFramed("<g44>7<p>1</p></g44>");
  }
}

void TestPeer::LoseNextData() {
  std::lock_guard lock(m_mutex);
  m_loseNext = true;
}

void TestPeer::AskResendFirst(bool first) {
  std::lock_guard lock(m_mutex);
  m_resendFirst = first;
}

void TestPeer::SetBareBodies(bool bare) {
  std::lock_guard lock(m_mutex);
  m_bare = bare;
}

void TestPeer::Write(const std::string& text) {
  // Returns before the cuts are taken, so a planned split waits for a write that has a client.
  if (m_client == INVALID_SOCKET) {
    return;
  }
  std::vector<size_t> cuts;
  // The swap empties m_split, so the split applies to one write. Offsets {5, 12} on a text of 20
  // bytes give the pieces 0 to 5, 5 to 12 and 12 to 20; the size added below sends the rest.
  cuts.swap(m_split);
  size_t start = 0;
  cuts.push_back(text.size());
  for (size_t cut : cuts) {
    // Skips zero, repeated or descending offsets and those past the end.
    if (cut <= start || cut > text.size()) {
      continue;
    }
    size_t offset = start;
    while (offset < cut) {
      int n = send(m_client, text.data() + offset, static_cast<int>(cut - offset), 0);
      if (n == SOCKET_ERROR) {
        // The send buffer is full; the same bytes are tried again while the lock stays held.
        if (WSAGetLastError() == WSAEWOULDBLOCK) {
          std::this_thread::yield();
          continue;
        }
        return;
      }
      offset += static_cast<size_t>(n);
    }
    start = cut;
    if (start < text.size()) {
      // A short real pause, so that the client sees the pieces in separate reads.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }
}

// In POST mode each call makes a complete response of its own. Split offsets then count from the
// start of the HTTP head, not of the text.
void TestPeer::WriteFramed(const std::string& text) {
  if (m_clientMode == 2) {
    Write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text);
    return;
  }
  Write(text);
}

// The counter and the stored body advance together, which keeps m_sentBodies[n - 1] equal to
// message n. This happens even without a client, so a message sent while disconnected can be
// fetched by a resend request.
void TestPeer::SendDataLocked(const std::string& body) {
  ++m_out;
  m_sentBodies.push_back(body);
  WriteFramed("<b44><h44>2<p>" + std::to_string(m_out) + "</p><p>" + m_sessionId + "</p></h44>" + body + "</b44>");
}

// The mode is used as an index and must be 0, 1 or 2.
void TestPeer::RefuseMode(int mode, bool refuse) {
  std::lock_guard lock(m_mutex);
  m_refuse[mode] = refuse;
}

void TestPeer::RefuseConnections(int count) {
  std::lock_guard lock(m_mutex);
  m_refuseConnections = count;
}

void TestPeer::DropAcks(int count) {
  std::lock_guard lock(m_mutex);
  m_dropAcks = count;
}

void TestPeer::RepeatAcks(bool repeat) {
  std::lock_guard lock(m_mutex);
  m_repeatAcks = repeat;
}

// Turning this off does not send what is already held; ReleaseAcks does that, and in turn leaves
// holding switched on.
void TestPeer::HoldAcks(bool hold) {
  std::lock_guard lock(m_mutex);
  m_holdAcks = hold;
}

void TestPeer::ReleaseAcks() {
  std::lock_guard lock(m_mutex);
  for (unsigned int number : m_heldAcks) {
    WriteFramed("<b44><h44>5<p>" + std::to_string(number) + "</p><p>" + m_sessionId + "</p></h44></b44>");
  }
  m_heldAcks.clear();
}

void TestPeer::WithholdResponses(int count) {
  std::lock_guard lock(m_mutex);
  m_withhold = count;
}

void TestPeer::SetAutoVerdict(bool on) {
  std::lock_guard lock(m_mutex);
  m_autoVerdict = on;
}

// Applies to the next write of whatever kind, an acknowledgement included.
void TestPeer::SplitNextWrite(std::vector<size_t> offsets) {
  std::lock_guard lock(m_mutex);
  m_split = std::move(offsets);
}

// SessionId() goes on returning the old id until the next login.
void TestPeer::ForgetSession() {
  std::lock_guard lock(m_mutex);
  m_forget = true;
}

void TestPeer::SetLoginReplyPassword(const std::string& base64) {
  std::lock_guard lock(m_mutex);
  m_loginPassword = base64;
}

void TestPeer::SetLoginReplyParts(const std::vector<std::string>& parts) {
  std::lock_guard lock(m_mutex);
  m_loginReplyParts = parts;
}

void TestPeer::SetResponder(std::function<std::vector<std::string>(const PeerEvent&)> responder) {
  std::lock_guard lock(m_mutex);
  m_responder = std::move(responder);
}

// Parts are inserted as given, without escaping: Body(7, {"1"}) gives "<g44>7<p>1</p></g44>".
std::string TestPeer::Body(int type, const std::vector<std::string>& parts) {
  std::string body = "<g44>" + std::to_string(type);
  for (const std::string& part : parts) {
    body += "<p>" + part + "</p>";
  }
  return body + "</g44>";
}

// Parts set by a test replace the whole default reply, including the password from
// SetLoginReplyPassword.
std::string TestPeer::LoginReplyBody() const {
  if (m_loginReplyParts.empty()) {
    return Body(1, {"1", m_loginPassword, "update.cab", "5", "x", "0", "3", "0"});
  }
  return Body(1, m_loginReplyParts);
}

void TestPeer::SetLoginRefused(bool refused) {
  std::lock_guard lock(m_mutex);
  m_loginRefused = refused;
}

void TestPeer::SendData(const NetMessage& message) {
  std::lock_guard lock(m_mutex);
  SendDataLocked(Wire::BodyText(message));
}

// The number is sent as given; the peer's own counters do not change.
void TestPeer::SendHeader(int type, unsigned int number) {
  std::lock_guard lock(m_mutex);
  WriteFramed("<b44><h44>" + std::to_string(type) + "<p>" + std::to_string(number) + "</p><p>" + m_sessionId +
              "</p></h44></b44>");
}

// Bypasses WriteFramed, so in POST mode the text must bring its own HTTP head.
void TestPeer::SendRaw(const std::string& text) {
  std::lock_guard lock(m_mutex);
  Write(text);
}

void TestPeer::SendRawNumbered(std::string text) {
  std::lock_guard lock(m_mutex);
  // One number is taken however often "@N" occurs: with m_out at 4, each becomes 5. A keep-alive
  // body is stored for it so that later bodies keep their index, and a resend of that number sends
  // the keep-alive.
  if (text.find("@N") != std::string::npos) {
    ++m_out;
    m_sentBodies.push_back("<g44>12<p>Keep-Alive</p></g44>");
  }
  for (size_t at; (at = text.find("@N")) != std::string::npos;) {
    text.replace(at, 2, std::to_string(m_out));
  }
  for (size_t at; (at = text.find("@S")) != std::string::npos;) {
    text.replace(at, 2, m_sessionId);
  }
  Write(text);
}

void TestPeer::CloseConnection(const std::string& finalText) {
  std::lock_guard lock(m_mutex);
  if (!finalText.empty()) {
    Write(finalText);
  }
  DropClient();
  Changed();
}

// The next data message gets number + 1, so 10 here makes it 11. The bodies are padded or cut to
// the same length to keep the index rule.
void TestPeer::SetNextOutNumber(unsigned int number) {
  std::lock_guard lock(m_mutex);
  m_out = number;
  m_sentBodies.resize(number, "<g44>12<p>Keep-Alive</p></g44>");
}

std::vector<PeerEvent> TestPeer::Events() const {
  std::lock_guard lock(m_mutex);
  return m_events;
}

// Refused and replaced connections count too.
int TestPeer::Connections() const {
  std::lock_guard lock(m_mutex);
  return m_connection;
}

unsigned int TestPeer::LastOutNumber() const {
  std::lock_guard lock(m_mutex);
  return m_out;
}

std::string TestPeer::SessionId() const {
  std::lock_guard lock(m_mutex);
  return m_sessionId;
}

// A negative messageType matches every type. Repeated and lost messages are counted as well.
int TestPeer::CountEnvelopes(int headerType, int messageType) const {
  std::lock_guard lock(m_mutex);
  int count = 0;
  for (const PeerEvent& event : m_events) {
    if (event.kind == PeerEvent::Kind::Envelope && event.headerType == headerType &&
        (messageType < 0 || event.type == messageType)) {
      ++count;
    }
  }
  return count;
}

// ---- HandlerLog ---------------------------------------------------------------------------------

static std::mutex g_logMutex;
static std::vector<std::shared_ptr<NetPackage>> g_packages;  // guarded by g_logMutex

void HandlerLog::Reset() {
  std::lock_guard lock(g_logMutex);
  g_packages.clear();
}

bool HandlerLog::Handler(NetPackage* package) {
  {
    std::lock_guard lock(g_logMutex);
    // The log keeps its own clone, so its entries do not depend on how long the delivered package
    // lives.
    g_packages.emplace_back(package->Clone());
  }
  // Called after the lock is released, so a woken test can read the log at once.
  bg::clock::WakeWaiters();
  return true;
}

// Copies the pointers, so the counting methods can loop without holding the lock.
std::vector<std::shared_ptr<NetPackage>> HandlerLog::Packages() {
  std::lock_guard lock(g_logMutex);
  return g_packages;
}

int HandlerLog::CountErrors(unsigned int code) {
  int count = 0;
  for (const auto& package : Packages()) {
    // A package counts only if both its type and the class of its object match; a null object
    // fails the cast and is skipped.
    auto* error = dynamic_cast<NetError*>(package->GetNetObject());
    if (package->GetPackageType() == PACKAGE_ERROR && error != nullptr && error->GetErrorCode() == code) {
      ++count;
    }
  }
  return count;
}

int HandlerLog::CountMessages(int type) {
  int count = 0;
  for (const auto& package : Packages()) {
    auto* message = dynamic_cast<NetMessage*>(package->GetNetObject());
    if (package->GetPackageType() == PACKAGE_MESSAGE && message != nullptr && message->GetType() == type) {
      ++count;
    }
  }
  return count;
}

int HandlerLog::CountInformation(unsigned int code) {
  int count = 0;
  for (const auto& package : Packages()) {
    auto* information = dynamic_cast<NetInformation*>(package->GetNetObject());
    if (package->GetPackageType() == PACKAGE_INFORMATION && information != nullptr &&
        information->GetInformationCode() == code) {
      ++count;
    }
  }
  return count;
}

// Turns the span into an absolute deadline on the platform clock.
bool WaitUntil(const std::function<bool()>& ready, uint64_t virtualMs) {
  return bg::clock::BlockUntil(ready, bg::clock::Now() + virtualMs);
}

}  // namespace transport_test
