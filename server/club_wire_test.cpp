// Tests of the server's envelope reading, the stream cutter and the session machine.
#include "server/club_wire.h"

#include <gtest/gtest.h>

#include "server/session_machine.h"

namespace {

// Each case is meant to break one rule, so the reported name shows which check refused it. The too
// long text is well formed but has 2520 characters, and 4294967296 has ten digits, so it passes
// the digit limit and fails only on the 32-bit range.
TEST(ReadEnvelope, MalformedFormsAreRefusedByName) {
  struct Case {
    const char* id;
    std::string text;
    EnvelopeError error;
  };
  // The NUL case passes its length explicitly, because a string built from the bare literal would
  // stop at the NUL. sizeof counts the closing terminator, hence the -1.
  const Case cases[] = {
      {"too long", "<b44><g44>6<p>" + std::string(2490, 'a') + "</p></g44></b44>", EnvelopeError::TooLong},
      {"no envelope tags", "<g44>12<p>Keep-Alive</p></g44>", EnvelopeError::NotEnvelope},
      {"empty envelope", "<b44></b44>", EnvelopeError::Empty},
      {"header type not a digit", "<b44><h44>x<p>1</p><p>s</p></h44></b44>", EnvelopeError::BadHeader},
      {"header without session part", "<b44><h44>2<p>1</p></h44><g44>7</g44></b44>", EnvelopeError::BadHeader},
      {"header part too long", "<b44><h44>2<p>1</p><p>" + std::string(50, 's') + "</p></h44></b44>", EnvelopeError::BadHeader},
      {"header too long", "<b44><h44>2<p>1</p><p>" + std::string(300, 's') + "</p></h44></b44>", EnvelopeError::BadHeader},
      {"number with a sign", "<b44><h44>2<p>-1</p><p>s</p></h44></b44>", EnvelopeError::BadNumber},
      {"number beyond 32 bits", "<b44><h44>2<p>4294967296</p><p>s</p></h44></b44>", EnvelopeError::BadNumber},
      {"body type missing", "<b44><g44><p>1</p></g44></b44>", EnvelopeError::BadBody},
      {"body not closed", "<b44><g44>6<p>1</p></b44>", EnvelopeError::BadBody},
      {"part not closed", "<b44><g44>6<p>1</g44></b44>", EnvelopeError::BadPart},
      {"tag inside a part", "<b44><g44>6<p>a<b>c</p></g44></b44>", EnvelopeError::BadPart},
      {"NUL inside a part", std::string("<b44><g44>6<p>a\0b</p></g44></b44>", sizeof "<b44><g44>6<p>a\0b</p></g44></b44>" - 1),
       EnvelopeError::BadPart},
      {"text after the body", "<b44><g44>6</g44>junk</b44>", EnvelopeError::TrailingText},
      {"text between parts", "<b44><g44>6<p>1</p>x<p>2</p></g44></b44>", EnvelopeError::BadBody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Starting from None makes a refusal that gives no reason fail the comparison below.
    EnvelopeError error = EnvelopeError::None;
    EXPECT_FALSE(ReadEnvelope(c.text, &error).has_value());
    EXPECT_EQ(error, c.error) << EnvelopeErrorName(error);
  }
  // Then a working exchange: a data message with an empty part.
  EnvelopeError error = EnvelopeError::None;
  auto good = ReadEnvelope("<b44><h44>2<p>7</p><p>abc</p></h44><g44>250<p>5</p><p></p></g44></b44>", &error);
  // ASSERT stops the test here, since the lines below dereference the optional.
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->headerType, 2);
  EXPECT_EQ(good->number, 7u);
  EXPECT_EQ(good->sessionId, "abc");
  EXPECT_EQ(good->body.type, 250);
  // The empty part must survive as a second entry, not be dropped, or later parts would shift to
  // lower indexes.
  EXPECT_EQ(good->body.parts, (std::vector<std::string>{"5", ""}));
}

TEST(StreamReader, CutsBareAndPostedEnvelopesAndRefusesJunk) {
  const std::string envelope = "<b44><g44>12<p>Keep-Alive</p></g44></b44>";
  // The length is taken from the envelope itself, 41 characters. Further header lines follow it,
  // so the reader must also pass over lines it does not use.
  const std::string post = "POST /qzsrv HTTP/1.1\r\nContent-Length: " + std::to_string(envelope.size()) +
                           "\r\nHost: h:800\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n" + envelope;
  struct Case {
    const char* id;
    std::vector<std::string> reads;
    size_t envelopes;
    StreamReader::Status status;
  };
  // "split in the tag" ends its first read at "<b4", which must wait instead of being junk.
  // "posted in pieces" cuts twice inside the head: after the 20 characters of the request line and
  // within the Content-Type line. The endless cases pass the limits of 1024 and 2499 characters
  // without ever closing.
  const Case cases[] = {
      {"bare", {envelope}, 1, StreamReader::Status::Ok},
      {"two in one read", {envelope + envelope}, 2, StreamReader::Status::Ok},
      {"split in the tag", {envelope.substr(0, 3), envelope.substr(3)}, 1, StreamReader::Status::Ok},
      {"posted", {post}, 1, StreamReader::Status::Ok},
      {"posted in pieces", {post.substr(0, 20), post.substr(20, 60), post.substr(80)}, 1, StreamReader::Status::Ok},
      {"post to another path", {"POST /other HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"}, 0, StreamReader::Status::Junk},
      {"post without length", {"POST /qzsrv HTTP/1.1\r\nHost: x\r\n\r\n"}, 0, StreamReader::Status::Junk},
      {"post length not a number", {"POST /qzsrv HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n"}, 0, StreamReader::Status::Junk},
      {"post body not an envelope", {"POST /qzsrv HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"}, 0, StreamReader::Status::Junk},
      {"endless head", {"POST /qzsrv HTTP/1.1\r\n" + std::string(2000, 'x')}, 0, StreamReader::Status::Junk},
      {"endless envelope", {"<b44>" + std::string(3000, 'x')}, 0, StreamReader::Status::Junk},
      {"junk", {"GET / HTTP/1.1\r\n\r\n"}, 0, StreamReader::Status::Junk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // One reader serves all reads of a case, since the unfinished text is kept inside it; a new
    // one per case keeps leftovers apart.
    StreamReader reader;
    std::vector<StreamReader::Item> items;
    StreamReader::Status status = StreamReader::Status::Ok;
    for (const std::string& read : c.reads) {
      status = reader.Feed(read, &items);
      // Junk is final for a stream, so no later read may replace the verdict.
      if (status == StreamReader::Status::Junk) break;
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(items.size(), c.envelopes);
    // Bare and posted forms must give the same text, with the HTTP head removed.
    for (const StreamReader::Item& item : items) EXPECT_EQ(item.envelope, envelope);
  }
}

// A numbered data envelope, header type 2, with a fixed one-part body; the tests vary only the
// number, session and type.
Envelope Data(unsigned number, const std::string& session, int type = 250) {
  Envelope e;
  e.hasHeader = true;
  e.headerType = 2;
  e.number = number;
  e.sessionId = session;
  e.hasBody = true;
  e.body.type = type;
  e.body.parts = {"15"};
  return e;
}

// An envelope without a body, used for the control headers such as acknowledgement (5), resend
// request (3) and reset (4).
Envelope HeaderOnly(int type, unsigned number, const std::string& session) {
  Envelope e;
  e.hasHeader = true;
  e.headerType = type;
  e.number = number;
  e.sessionId = session;
  return e;
}

// One machine runs through the whole exchange, so the order of steps matters: each expected number
// depends on the messages received and queued before it.
TEST(SessionMachine, NumbersAcknowledgesAndResends) {
  SessionMachine m("S1");
  // Each client message is acknowledged at once; a repeat again, never delivered twice.
  auto first = m.OnEnvelope(Data(1, "S1"));
  EXPECT_EQ(first.kind, SessionMachine::Result::Kind::Deliver);
  // ASSERT guards the index on the next line.
  ASSERT_EQ(first.writes.size(), 1u);
  EXPECT_EQ(first.writes[0], "<b44><h44>5<p>1</p><p>S1</p></h44></b44>");
  auto repeat = m.OnEnvelope(Data(1, "S1"));
  EXPECT_EQ(repeat.kind, SessionMachine::Result::Kind::Repeat);
  EXPECT_EQ(repeat.writes[0], "<b44><h44>5<p>1</p><p>S1</p></h44></b44>");
  // Own data numbered from 1, held until acknowledged.
  EXPECT_EQ(m.Queue(MakeMessage(7, {"1"})), "<b44><h44>2<p>1</p><p>S1</p></h44><g44>7<p>1</p></g44></b44>");
  // This one takes number 2, so two messages are now held.
  m.Queue(MakeMessage(7, {"1"}));
  EXPECT_EQ(m.Held(), 2u);
  // Acknowledging 1 releases only the first message; number 2 stays held for the resend below.
  EXPECT_EQ(m.OnEnvelope(HeaderOnly(5, 1, "S1")).kind, SessionMachine::Result::Kind::Nothing);
  EXPECT_EQ(m.Held(), 1u);
  // A resend request from the client's input counter gets what followed it.
  auto resend = m.OnEnvelope(HeaderOnly(3, 1, "S1"));
  // The request names 1 as the last number received, so only number 2 is written again.
  ASSERT_EQ(resend.writes.size(), 1u);
  EXPECT_NE(resend.writes[0].find("<h44>2<p>2</p>"), std::string::npos);
  // A resume where the server missed the client's last message: resend request and a
  // numbered keep-alive that gives the client back its send token.
  auto resume = m.Resume(2);
  // The client says it has sent up to 2 while only 1 arrived here, so the resend request names 1.
  // The keep-alive takes number 3, after the two queued messages.
  ASSERT_EQ(resume.size(), 3u);
  EXPECT_EQ(resume[0], "<b44><h44>1<p>2</p><p>S1</p></h44></b44>");
  EXPECT_EQ(resume[1], "<b44><h44>3<p>1</p><p>S1</p></h44></b44>");
  EXPECT_NE(resume[2].find("<h44>2<p>3</p><p>S1</p></h44><g44>12<p>Keep-Alive</p></g44>"), std::string::npos);
  // Here the client's count equals what arrived, so a single write is enough.
  EXPECT_EQ(m.Resume(1).size(), 1u) << "nothing missed, nothing asked";
}

TEST(SessionMachine, SequenceFailuresEndTheSession) {
  struct Case {
    const char* id;
    Envelope envelope;
  };
  // A fresh machine has received and sent nothing: it expects number 1, so 3 leaves a gap, and 9
  // lies beyond an output that is still empty.
  const Case cases[] = {
      {"gap", Data(3, "S1")},
      {"foreign id", Data(1, "other")},
      {"reset", HeaderOnly(4, 0, "S1")},
      {"ack beyond the output", HeaderOnly(5, 9, "S1")},
      {"resend beyond the output", HeaderOnly(3, 9, "S1")},
      {"unknown header type", HeaderOnly(8, 0, "S1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // A new machine per case, so each ending comes from its own envelope and not from an earlier
    // failure.
    SessionMachine m("S1");
    EXPECT_EQ(m.OnEnvelope(c.envelope).kind, SessionMachine::Result::Kind::End);
    // The next session still works.
    SessionMachine next("S2");
    // Numbering starts again at 1 for the new session.
    EXPECT_EQ(next.OnEnvelope(Data(1, "S2")).kind, SessionMachine::Result::Kind::Deliver);
  }
}

TEST(SessionMachine, KeepAliveIsEchoedAndDisconnectEnds) {
  SessionMachine m("S1");
  // No header is set: this keep-alive travels outside the numbering, and its echo carries no
  // header either.
  Envelope keepAlive;
  keepAlive.hasBody = true;
  keepAlive.body = MakeMessage(12, {"Keep-Alive"});
  auto echoed = m.OnEnvelope(keepAlive);
  // Nothing means nothing to deliver, but the writes must still be sent.
  EXPECT_EQ(echoed.kind, SessionMachine::Result::Kind::Nothing);
  ASSERT_EQ(echoed.writes.size(), 1u);
  EXPECT_EQ(echoed.writes[0], "<b44><g44>12<p>Keep-Alive</p></g44></b44>");
  Envelope disconnect;
  disconnect.hasBody = true;
  disconnect.body = MakeMessage(0, {"0"});
  EXPECT_EQ(m.OnEnvelope(disconnect).kind, SessionMachine::Result::Kind::Disconnect);
  // The refusal is built without a machine: number 0 and an empty session ID in the header, with
  // the given 2 as the body's part.
  EXPECT_EQ(SessionMachine::Refusal(2), "<b44><h44>1<p>0</p><p></p></h44><g44>0<p>2</p></g44></b44>");
}

}  // namespace
