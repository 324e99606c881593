// SessionMachine: one client session's numbering, acknowledgements and resends.
#include "server/session_machine.h"

#include "transport/net_codes.h"

// Decides what each client envelope means and which texts go back. m_in and m_out count the data
// messages of the two directions, and OnEnvelope judges every numbered envelope against them.
// Queue numbers an outgoing message and keeps its text in m_held until an acknowledgement or a
// resend request shows that it arrived. Resume compares the counters after a reconnect and asks
// for what is missing.
SessionMachine::SessionMachine(std::string sessionId, size_t maxHeld) : m_sessionId(std::move(sessionId)), m_maxHeld(maxHeld) {}

std::string SessionMachine::Header(int type, unsigned int number) const { return HeaderOf(type, number, m_sessionId); }

std::string SessionMachine::LoginReply(const WireMessage& reply) const {
  return EnvelopeOf(Header(HEADER_SESSION, m_out), BodyOf(reply));
}

// The counter rises first, so the first message gets number 1. The finished text is held, so a
// resend is identical. The limit is not enforced here; the caller asks Overflowed.
std::string SessionMachine::Queue(const WireMessage& message) {
  ++m_out;
  std::string text = EnvelopeOf(Header(HEADER_DATA, m_out), BodyOf(message));
  m_held[m_out] = text;
  return text;
}

std::string SessionMachine::KeepAlive() { return EnvelopeOf("", BodyOf(MakeMessage(NETMSG_KEEPALIVE, {"Keep-Alive"}))); }

std::string SessionMachine::Refusal(int code) {
  return EnvelopeOf(HeaderOf(HEADER_SESSION, 0, ""), BodyOf(MakeMessage(NETMSG_CLOSE, {std::to_string(code)})));
}

std::vector<std::string> SessionMachine::ResendFrom(unsigned int number) const {
  std::vector<std::string> writes;
  // upper_bound skips the number itself: with 3, 4 and 5 held, ResendFrom(3) returns 4 and 5.
  for (auto it = m_held.upper_bound(number); it != m_held.end(); ++it) {
    writes.push_back(it->second);
  }
  return writes;
}

std::vector<std::string> SessionMachine::Resume(unsigned int clientOutput) {
  std::vector<std::string> writes;
  // Written before Queue below raises m_out, so the header carries the number from before the
  // keep-alive.
  writes.push_back(EnvelopeOf(Header(HEADER_SESSION, m_out), ""));
  // With m_in 4 and clientOutput 6, the request carries 4, the last number received, and so asks
  // for 5 and 6.
  if (clientOutput > m_in) {
    writes.push_back(EnvelopeOf(Header(HEADER_RESEND, m_in), ""));
    writes.push_back(Queue(MakeMessage(NETMSG_KEEPALIVE, {"Keep-Alive"})));
  }
  return writes;
}

SessionMachine::Result SessionMachine::OnEnvelope(const Envelope& envelope) {
  Result result;
  auto end = [&](const char* reason) {
    result.kind = Result::Kind::End;
    result.reason = reason;
    result.writes.push_back(EnvelopeOf(Header(HEADER_RESET, 0), ""));
    return result;
  };
  if (!envelope.hasHeader) {
    // Bare bodies: the keep-alive (echoed) and the disconnect; nothing else comes bare.
    if (envelope.body.type == NETMSG_KEEPALIVE) {
      result.writes.push_back(KeepAlive());
    } else if (envelope.body.type == NETMSG_CLOSE) {
      result.kind = Result::Kind::Disconnect;
    }
    // Other bare bodies fall through to here and are ignored as Nothing.
    return result;
  }
  if (envelope.sessionId != m_sessionId) return end("foreign session id");
  switch (envelope.headerType) {
    case HEADER_SESSION: {
      // The client reconnected on the same connection's terms: as a resume.
      result.writes = Resume(envelope.number);
      return result;
    }
    case HEADER_DATA: {
      if (!envelope.hasBody) return end("data header without body");
      // With m_in 4, number 5 is delivered, 4 or lower is a repeat, and 6 ends the session because
      // 5 is missing.
      if (envelope.number == m_in + 1) {
        ++m_in;
        result.writes.push_back(EnvelopeOf(Header(HEADER_ACK, m_in), ""));
        result.kind = Result::Kind::Deliver;
        result.message = envelope.body;
        return result;
      }
      if (envelope.number <= m_in) {
        result.writes.push_back(EnvelopeOf(Header(HEADER_ACK, m_in), ""));
        result.kind = Result::Kind::Repeat;
        result.message = envelope.body;
        return result;
      }
      return end("gap in the client's numbering");
    }
    case HEADER_RESEND: {
      if (envelope.number > m_out) return end("resend request beyond the output");
      // Asking for what follows a number implies that everything up to it arrived, so those texts
      // are dropped first.
      for (auto it = m_held.begin(); it != m_held.end() && it->first <= envelope.number;) it = m_held.erase(it);
      result.writes = ResendFrom(envelope.number);
      return result;
    }
    case HEADER_RESET:
      // No reset is written back here, unlike in end().
      result.kind = Result::Kind::End;
      result.reason = "reset by the client";
      return result;
    case HEADER_ACK: {
      if (envelope.number > m_out) return end("acknowledgement beyond the output");
      // One acknowledgement covers all lower numbers; a repeated one finds nothing to erase.
      for (auto it = m_held.begin(); it != m_held.end() && it->first <= envelope.number;) it = m_held.erase(it);
      return result;
    }
    default:
      return end("unknown header type");
  }
}
