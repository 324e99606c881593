// TestPeer: a scriptable club-protocol peer on loopback for the transport's tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "platform/kernel.h"

class NetMessage;
class NetPackage;

namespace transport_test {

// What the peer received, one entry per envelope, request or bare body.
struct PeerEvent {
  enum class Kind { Envelope, TunnelRequest, PostRequest, Connection, Closed, HttpGet };
  Kind kind = Kind::Envelope;
  int connection = 0;   // number of the connection it arrived on (1 = the first)
  int headerType = 0;   // 0: no header
  unsigned int number = 0;
  std::string sessionId;
  bool hasBody = false;
  int type = -1;        // body's message type
  std::vector<std::string> parts;
  std::string text;     // the raw envelope or request
  bool repeat = false;  // a data message the peer had already received
  bool lost = false;    // a data message lost with its connection (LoseNextData)
};

// Listens on 127.0.0.1 (a free port) and serves one connection at a time (a new one replaces
// the old). Speaks the framing and sequencing of the club protocol: answers the login with a
// session and a login reply, resumes a known session, acknowledges each data message and
// answers it with a verdict, numbering its own data messages. Everything can be scripted.
// Runs on its own thread, counted by the virtual clock; its waits go through the platform.
class TestPeer {
 public:
  TestPeer();
  ~TestPeer();
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  int Port() const { return m_port; }

  // Script (any time).
  void RefuseMode(int mode, bool refuse);  // 0 direct, 1 tunnel request, 2 POST: closed at once
  void RefuseConnections(int count);       // the next `count` connections are closed at their first bytes
  void DropAcks(int count);                // the next `count` acknowledgements are not sent
  void RepeatAcks(bool repeat);            // every acknowledgement is sent twice
  void HoldAcks(bool hold);                // acknowledgements wait until ReleaseAcks
  void ReleaseAcks();
  void WithholdResponses(int count);       // the next `count` data messages get no verdict
  void SetAutoVerdict(bool on);            // default on: each data message is answered with type 7 "1"
  void SplitNextWrite(std::vector<size_t> offsets);  // the next write goes out in pieces
  void ForgetSession();                    // a later resume is answered with a reset
  void SetLoginReplyPassword(const std::string& base64);
  void SetLoginRefused(bool refused);      // the login is answered with an end of session "0"
  void SetBareBodies(bool bare);           // speak the older clients' form: bare bodies, no envelopes
  // The parts of the login reply (part 1 in Base64, as the server sends it); the default is
  // "1", the login reply password, "update.cab", "5", "x", "0", "3", "0".
  void SetLoginReplyParts(const std::vector<std::string>& parts);
  // Called (under the peer's lock) for each data message after its verdict (a repeat too); the bodies it
  // returns ("<g44>type<p>..</p></g44>", see Body) go out as numbered data messages.
  void SetResponder(std::function<std::vector<std::string>(const PeerEvent&)> responder);
  static std::string Body(int type, const std::vector<std::string>& parts);
  void LoseNextData();                     // the next data message is lost: the connection drops with it
  // A resumed session whose client has written more than the peer received is asked for the
  // rest with a resend request: after the session header (default) or before it.
  void AskResendFirst(bool first);

  // Actions.
  void SendData(const NetMessage& message);  // a numbered data message
  void SendHeader(int type, unsigned int number);
  void SendRaw(const std::string& text);
  // Sends text after replacing "@N" by the peer's next data number and "@S" by the session id.
  void SendRawNumbered(std::string text);
  void CloseConnection(const std::string& finalText = std::string());
  void SetNextOutNumber(unsigned int number);  // the peer's own output counter

  // Observations (copies, under the peer's lock).
  std::vector<PeerEvent> Events() const;
  int Connections() const;
  std::string SessionId() const;
  unsigned int LastOutNumber() const;  // the number of the peer's last data message
  int CountEnvelopes(int headerType, int messageType = -1) const;

 private:
  void Run();
  void Accept();
  void ReadClient();
  void Process();
  void HandleEnvelope(const std::string& envelope, bool post);
  void HandleBareBody(const std::string& body);
  void Write(const std::string& text);       // caller holds m_mutex
  void WriteFramed(const std::string& text);  // wraps an answer for the connection's mode
  void SendDataLocked(const std::string& body);
  void DropClient();
  void Changed();

  SOCKET m_listen = INVALID_SOCKET;
  WSAEVENT m_listenEvent = nullptr;
  WSAEVENT m_clientEvent = nullptr;
  HANDLE m_wake = nullptr;
  int m_port = 0;
  std::thread m_thread;
  std::atomic<bool> m_quit{false};

  // Everything below is guarded by m_mutex.
  mutable std::recursive_mutex m_mutex;
  SOCKET m_client = INVALID_SOCKET;
  std::string m_input;
  int m_connection = 0;
  int m_clientMode = 0;  // 0 direct, 1 tunnel, 2 POST
  bool m_refuse[3] = {false, false, false};
  int m_refuseConnections = 0;
  bool m_refuseThis = false;  // the current connection is to be closed
  int m_dropAcks = 0;
  bool m_repeatAcks = false;
  bool m_holdAcks = false;
  std::vector<unsigned int> m_heldAcks;
  int m_withhold = 0;
  bool m_autoVerdict = true;
  std::vector<size_t> m_split;
  bool m_forget = false;
  bool m_loginRefused = false;
  bool m_bare = false;
  bool m_loseNext = false;
  bool m_resendFirst = false;
  std::string m_loginPassword = "R3Vlc3QxMjM=";  // Base64 of "Guest123"
  std::vector<std::string> m_loginReplyParts;    // empty: the default reply
  std::function<std::vector<std::string>(const PeerEvent&)> m_responder;
  std::string LoginReplyBody() const;
  std::string m_sessionId;
  int m_sessions = 0;
  unsigned int m_in = 0;   // last data number received in order
  unsigned int m_out = 0;  // last data number sent
  std::vector<std::string> m_sentBodies;  // m_sentBodies[n - 1] is data message n
  std::vector<PeerEvent> m_events;
};

// Collects what a client hands to its handler (one client at a time), for the tests.
class HandlerLog {
 public:
  static void Reset();
  static bool Handler(NetPackage* package);
  // Clones of every package delivered so far, in order.
  static std::vector<std::shared_ptr<NetPackage>> Packages();
  static int CountErrors(unsigned int code);
  static int CountMessages(int type);
  static int CountInformation(unsigned int code);
};

// Waits (through the platform clock, so virtual time may pass) until ready() holds; false when
// `virtualMs` of platform time passed first.
bool WaitUntil(const std::function<bool()>& ready, uint64_t virtualMs = 600000);

}  // namespace transport_test
