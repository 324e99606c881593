// SessionMachine: one client session's numbering, acknowledgements and resends, seen from the server.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "server/club_wire.h"

// Pure: no sockets, no clock. The caller hands it every envelope of a logged-in session (after
// ReadEnvelope) and writes the texts it returns, in order. The server's own data messages are
// numbered from 1 and held until the client acknowledges them, so that a resumed session gets
// what it missed. Used on the club strand only.
class SessionMachine {
 public:
  struct Result {
    enum class Kind {
      Nothing,     // header-only traffic, or a keep-alive (echoed)
      Deliver,     // a new data message: process it once and answer it with one releasing message
      Repeat,      // a data message seen before: acknowledged again; answer with a verdict only
      Disconnect,  // the client logs out
      End,         // a sequence failure: the session is over (a reset has been written)
    };
    Kind kind = Kind::Nothing;
    WireMessage message;
    std::vector<std::string> writes;
    const char* reason = "";  // for End, for the log
  };

  explicit SessionMachine(std::string sessionId, size_t maxHeld = 256);

  const std::string& SessionId() const { return m_sessionId; }
  unsigned int InputCounter() const { return m_in; }
  unsigned int OutputCounter() const { return m_out; }
  size_t Held() const { return m_held.size(); }
  bool Overflowed() const { return m_held.size() > m_maxHeld; }

  // The login reply: a session header numbered with the output counter (0) and the reply's body.
  std::string LoginReply(const WireMessage& reply) const;
  // A new data message, numbered and held until acknowledged; returns its envelope.
  std::string Queue(const WireMessage& message);
  // What a new connection of this session gets after its session envelope: the session header,
  // and, when the client has written messages that the server never received, a resend request
  // followed by a numbered keep-alive (which the client acknowledges and drops, and which gives
  // it back its send token).
  std::vector<std::string> Resume(unsigned int clientOutput);
  // One envelope of the session's connection.
  Result OnEnvelope(const Envelope& envelope);

  // Texts without a number.
  static std::string KeepAlive();
  // An end of session "code" for a connection that has no session: type 0 in a session header.
  static std::string Refusal(int code);

 private:
  std::string Header(int type, unsigned int number) const;
  std::vector<std::string> ResendFrom(unsigned int number) const;

  std::string m_sessionId;
  size_t m_maxHeld;
  unsigned int m_in = 0;   // last client data number received in order
  unsigned int m_out = 0;  // last server data number written
  std::map<unsigned int, std::string> m_held;  // number -> envelope, until acknowledged
};
