// Club wire helpers of the server: strict envelope reading, message building, the HTTP forms.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One club message as the server handles it: a type and narrow text parts.
struct WireMessage {
  int type = 0;
  std::vector<std::string> parts;

  const std::string& Part(size_t index) const;  // "" when missing
  size_t Count() const { return parts.size(); }
};

WireMessage MakeMessage(int type, std::vector<std::string> parts);

// One envelope as received, checked strictly against the format the clients write.
struct Envelope {
  bool hasHeader = false;
  int headerType = 0;
  unsigned int number = 0;
  std::string sessionId;
  bool hasBody = false;
  WireMessage body;
};

// Why an envelope was refused (one name per malformed form; tests list them).
enum class EnvelopeError {
  None,
  TooLong,        // more than 2499 characters
  NotEnvelope,    // not "<b44>...</b44>"
  BadHeader,      // header not "<h44>D<p>N</p><p>ID</p></h44>", too long or parts too long
  BadNumber,      // a header number that is not 1 to 10 digits within 32 bits
  BadBody,        // body not "<g44>T(<p>..</p>)*</g44>"
  BadPart,        // a part holding "<", a NUL or a byte that the tags forbid
  TrailingText,   // anything after the body
  Empty,          // neither header nor body
};

// Reads an envelope of at most 2499 characters; on failure returns nullopt and the reason.
std::optional<Envelope> ReadEnvelope(std::string_view text, EnvelopeError* error);
const char* EnvelopeErrorName(EnvelopeError error);

// Texts the server writes (all bare envelopes, never HTTP-wrapped).
std::string BodyOf(const WireMessage& message);  // through the transport's body writer
std::string HeaderOf(int headerType, unsigned int number, std::string_view sessionId);
std::string EnvelopeOf(std::string_view header, std::string_view body);

// A decimal number of 1 to 10 digits within 32 bits; false for anything else (signs, blanks).
bool ReadUnsigned(std::string_view text, unsigned int* value);
// A decimal int within [low, high], digits with an optional leading "-"; false otherwise.
bool ReadInt(std::string_view text, long low, long high, long* value);

// Base64 through the transport's coder.
std::string ToBase64(std::string_view bytes);
// Strict: only the alphabet, "=" only as fill at the end, length a multiple of 4.
std::optional<std::string> FromBase64(std::string_view text);

// Cuts the byte stream of one connection into envelopes: bare "<b44>...</b44>" and
// "POST /qzsrv" requests whose content is one envelope. Anything else is junk.
class StreamReader {
 public:
  struct Item {
    std::string envelope;
    bool post = false;
  };
  enum class Status { Ok, Junk };

  static constexpr size_t kMaxHead = 1024;  // characters of an HTTP request head

  Status Feed(std::string_view bytes, std::vector<Item>* out);
  size_t Buffered() const { return m_buffer.size(); }

 private:
  Status Cut(std::vector<Item>* out);
  std::string m_buffer;
};
