// Fuzz target: what the club server does with the bytes of one connection: the stream cut into
// envelopes (bare and POST), each envelope read strictly, and its header run through the
// session's sequence rules; the parts of delivered messages read as numbers and Base64.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/club_wire.h"
#include "server/session_machine.h"
#include "tools/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bg::fuzz::FuzzInput input(data, size);
  size_t readSize = 1 + input.Byte() * 16u;
  StreamReader reader;
  SessionMachine session("S1", 8);
  session.Queue(MakeMessage(7, {"1"}));
  while (input.Remaining() > 0) {
    std::vector<StreamReader::Item> items;
    if (reader.Feed(input.Take(readSize), &items) == StreamReader::Status::Junk) {
      break;  // the connection is dropped
    }
    for (const StreamReader::Item& item : items) {
      EnvelopeError error = EnvelopeError::None;
      std::optional<Envelope> envelope = ReadEnvelope(item.envelope, &error);
      if (!envelope) {
        bg::fuzz::Keep(EnvelopeErrorName(error));
        continue;
      }
      SessionMachine::Result result = session.OnEnvelope(*envelope);
      if (result.kind == SessionMachine::Result::Kind::Deliver) {
        for (size_t i = 0; i < result.message.Count(); ++i) {
          unsigned int number = 0;
          long value = 0;
          ReadUnsigned(result.message.Part(i), &number);
          ReadInt(result.message.Part(i), -1000000, 1000000, &value);
          if (std::optional<std::string> bytes = FromBase64(result.message.Part(i))) {
            bg::fuzz::Keep(bytes->size());
          }
        }
        session.Queue(MakeMessage(7, {"1"}));
      }
      if (result.kind == SessionMachine::Result::Kind::End) {
        return 0;
      }
    }
  }
  session.Resume(session.OutputCounter());
  return 0;
}
