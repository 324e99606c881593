// Club wire helpers of the server: strict envelope reading, message building, the HTTP forms.
#include "server/club_wire.h"

#include <cstring>
#include <memory>

#include "transport/base64.h"
#include "transport/net_message.h"
#include "transport/wire_format.h"

// A missing index yields one shared static empty string, so handlers can read optional parts
// without checking Count() first. A reference to a real part lives only as long as the vector
// stays unchanged.
const std::string& WireMessage::Part(size_t index) const {
  static const std::string empty;
  return index < parts.size() ? parts[index] : empty;
}

WireMessage MakeMessage(int type, std::vector<std::string> parts) {
  WireMessage message;
  message.type = type;
  message.parts = std::move(parts);
  return message;
}

// Ten digits at most keep the sum far inside 64 bits, so the 32-bit test can wait until the end:
// "4294967295" passes, "4294967296" fails. Leading zeros are accepted, and *value is written only
// on success.
bool ReadUnsigned(std::string_view text, unsigned int* value) {
  if (text.empty() || text.size() > 10) return false;
  unsigned long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n > 0xffffffffull) return false;
  *value = static_cast<unsigned int>(n);
  return true;
}

// Nine digits at most, so n fits even a 32-bit long before the range test. The sign does not count
// as a digit; a lone "-" leaves an empty text and is refused.
bool ReadInt(std::string_view text, long low, long high, long* value) {
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 9) return false;
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (negative) n = -n;
  if (n < low || n > high) return false;
  *value = n;
  return true;
}

// A part's text: no "<" (the tags), no NUL.
static bool PartAllowed(std::string_view text) {
  return text.find('<') == std::string_view::npos && text.find('\0') == std::string_view::npos;
}

// Reads "<p>text</p>" at pos; advances pos past it.
static bool ReadPart(std::string_view text, size_t& pos, std::string* part, EnvelopeError* error) {
  // No part starts here: *error stays untouched, which is how ReadEnvelope tells the end of the
  // part list from a broken part. pos moves only on success.
  if (text.substr(pos, Wire::kPartOpen.size()) != Wire::kPartOpen) {
    return false;
  }
  size_t begin = pos + Wire::kPartOpen.size();
  size_t end = text.find(Wire::kPartClose, begin);
  if (end == std::string_view::npos) {
    *error = EnvelopeError::BadPart;
    return false;
  }
  std::string_view inner = text.substr(begin, end - begin);
  // The nearest close tag ends the part, so "<p>a<p>b</p>" gives the inner text "a<p>b", whose "<"
  // exposes the nesting.
  if (!PartAllowed(inner)) {
    *error = EnvelopeError::BadPart;
    return false;
  }
  *part = std::string(inner);
  pos = end + Wire::kPartClose.size();
  return true;
}

// Checks run from the outside in: length, outer tags, optional header, optional body, then whether
// everything was consumed. pos marks how much of inner has been accepted, and the first failure
// decides the reason.
std::optional<Envelope> ReadEnvelope(std::string_view text, EnvelopeError* error) {
  *error = EnvelopeError::None;
  auto fail = [error](EnvelopeError why) {
    *error = why;
    return std::nullopt;
  };
  if (text.size() > Wire::kMaxEnvelope) return fail(EnvelopeError::TooLong);
  // The length test comes first so that the two tags cannot overlap and the subtraction for inner
  // cannot wrap around.
  if (text.size() < Wire::kEnvelopeOpen.size() + Wire::kEnvelopeClose.size() || text.substr(0, Wire::kEnvelopeOpen.size()) != Wire::kEnvelopeOpen ||
      text.substr(text.size() - Wire::kEnvelopeClose.size()) != Wire::kEnvelopeClose) {
    return fail(EnvelopeError::NotEnvelope);
  }
  std::string_view inner = text.substr(Wire::kEnvelopeOpen.size(), text.size() - Wire::kEnvelopeOpen.size() - Wire::kEnvelopeClose.size());
  // This covers the header too, so a NUL there is reported as BadPart, not BadHeader.
  if (inner.find('\0') != std::string_view::npos) return fail(EnvelopeError::BadPart);
  Envelope envelope;
  size_t pos = 0;
  if (inner.substr(0, Wire::kHeaderOpen.size()) == Wire::kHeaderOpen) {
    size_t close = inner.find(Wire::kHeaderClose);
    if (close == std::string_view::npos || close + Wire::kHeaderClose.size() > Wire::kMaxHeader) {
      return fail(EnvelopeError::BadHeader);
    }
    // The view ends at the header's own close tag, so a part left open in the header cannot borrow
    // a "</p>" from the body.
    std::string_view header = inner.substr(0, close + Wire::kHeaderClose.size());
    size_t at = Wire::kHeaderOpen.size();
    // Exactly one digit: "12" passes here, but its "2" then stands where ReadPart expects "<p>".
    if (at >= header.size() || header[at] < '1' || header[at] > '9') return fail(EnvelopeError::BadHeader);
    envelope.headerType = header[at] - '0';
    ++at;
    std::string number;
    std::string session;
    EnvelopeError partError = EnvelopeError::None;
    // partError is not looked at: a fault in either part counts as BadHeader. The comparison with
    // the close tag also refuses a third part.
    if (!ReadPart(header, at, &number, &partError) || !ReadPart(header, at, &session, &partError) ||
        header.substr(at) != Wire::kHeaderClose) {
      return fail(EnvelopeError::BadHeader);
    }
    if (number.size() > Wire::kMaxHeaderPart || session.size() > Wire::kMaxHeaderPart) return fail(EnvelopeError::BadHeader);
    if (!ReadUnsigned(number, &envelope.number)) return fail(EnvelopeError::BadNumber);
    // Visible ASCII without blanks; an empty session ID passes, as the loop does not run.
    for (unsigned char c : session) {
      if (c <= 0x20 || c >= 0x7f) return fail(EnvelopeError::BadHeader);
    }
    envelope.hasHeader = true;
    envelope.sessionId = session;
    pos = header.size();
  }
  if (inner.substr(pos, Wire::kBodyOpen.size()) == Wire::kBodyOpen) {
    size_t at = pos + Wire::kBodyOpen.size();
    size_t digitsEnd = at;
    while (digitsEnd < inner.size() && inner[digitsEnd] >= '0' && inner[digitsEnd] <= '9') ++digitsEnd;
    unsigned int type = 0;
    // Without digits the text is empty and ReadUnsigned refuses it. The cap keeps the cast to int
    // exact.
    if (!ReadUnsigned(inner.substr(at, digitsEnd - at), &type) || type > 100000) return fail(EnvelopeError::BadBody);
    at = digitsEnd;
    envelope.body.type = static_cast<int>(type);
    for (;;) {
      std::string part;
      EnvelopeError partError = EnvelopeError::None;
      if (!ReadPart(inner, at, &part, &partError)) {
        if (partError != EnvelopeError::None) return fail(partError);
        // Stray text also ends the list: in "<p>1</p>x<p>2</p>" the "x" stops the loop and then
        // fails as BadBody on the close tag.
        break;
      }
      envelope.body.parts.push_back(std::move(part));
    }
    if (inner.substr(at, Wire::kBodyClose.size()) != Wire::kBodyClose) return fail(EnvelopeError::BadBody);
    at += Wire::kBodyClose.size();
    if (at != inner.size()) return fail(EnvelopeError::TrailingText);
    envelope.hasBody = true;
    pos = at;
  }
  // Without a header, leftover text means that pos is still 0 and neither section was recognized,
  // hence NotEnvelope.
  if (pos != inner.size()) return fail(envelope.hasHeader ? EnvelopeError::TrailingText : EnvelopeError::NotEnvelope);
  // Only an envelope with nothing between its tags gets this far without a section.
  if (!envelope.hasHeader && !envelope.hasBody) return fail(EnvelopeError::Empty);
  // The transport's own reader must see the same message: the strict form above is a subset
  // of what UnPackageNetMessage reads.
  return envelope;
}

const char* EnvelopeErrorName(EnvelopeError error) {
  switch (error) {
    case EnvelopeError::None: return "none";
    case EnvelopeError::TooLong: return "too long";
    case EnvelopeError::NotEnvelope: return "not an envelope";
    case EnvelopeError::BadHeader: return "bad header";
    case EnvelopeError::BadNumber: return "bad number";
    case EnvelopeError::BadBody: return "bad body";
    case EnvelopeError::BadPart: return "bad part";
    case EnvelopeError::TrailingText: return "trailing text";
    case EnvelopeError::Empty: return "empty";
  }
  return "unknown";
}

std::string BodyOf(const WireMessage& message) {
  NetMessage net;
  net.SetType(message.type);
  for (const std::string& part : message.parts) {
    net.GetDataList().AddText(part.c_str());
  }
  return Wire::BodyText(net);
}

std::string HeaderOf(int headerType, unsigned int number, std::string_view sessionId) {
  return Wire::HeaderText(headerType, number, sessionId);
}

std::string EnvelopeOf(std::string_view header, std::string_view body) {
  std::string text(Wire::kEnvelopeOpen);
  text += header;
  text += body;
  text += Wire::kEnvelopeClose;
  return text;
}

std::string ToBase64(std::string_view bytes) {
  // One spare byte is there while Encode writes and is cut off below, so the result holds exactly
  // EncodedLength characters.
  std::string out(CBase64::EncodedLength(static_cast<unsigned int>(bytes.size())) + 1, '\0');
  CBase64::Encode(bytes.data(), static_cast<unsigned int>(bytes.size()), out.data());
  out.resize(out.size() - 1);
  return out;
}

std::optional<std::string> FromBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t fill = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (c == '=') {
      // Fill may stand only in the last two places: "QQ==" passes, "Q===" fails at index 1 because
      // 1 + 2 < 4.
      if (i + 2 < text.size()) return std::nullopt;
      ++fill;
    } else if (!alphabet || fill > 0) {
      // Also reached by a letter after fill, as in "QQ=A".
      return std::nullopt;
    }
  }
  // Four characters give at most three bytes, so this is an upper bound; Decode returns the real
  // length.
  std::string out(3 * (text.size() / 4) + 1, '\0');
  int length = CBase64::Decode(text.data(), static_cast<unsigned int>(text.size()), out.data());
  if (length < 0) return std::nullopt;
  out.resize(static_cast<size_t>(length));
  return out;
}

// ---- StreamReader ----------------------------------------------------------------------------

static bool IsPrefixOf(std::string_view head, std::string_view word) {
  // Strictly shorter, because Cut handles a complete word in its own branch before asking this.
  return head.size() < word.size() && word.substr(0, head.size()) == head;
}

// Unfinished text waits in m_buffer for the next call. Items are appended to *out, which is not
// cleared, so those cut before junk in the same read are still there when Junk is returned.
StreamReader::Status StreamReader::Feed(std::string_view bytes, std::vector<Item>* out) {
  m_buffer.append(bytes.data(), bytes.size());
  return Cut(out);
}

StreamReader::Status StreamReader::Cut(std::vector<Item>* out) {
  constexpr std::string_view kPost = "POST ";
  for (;;) {
    size_t skip = 0;
    while (skip < m_buffer.size() && (m_buffer[skip] == '\r' || m_buffer[skip] == '\n')) ++skip;
    m_buffer.erase(0, skip);
    if (m_buffer.empty()) return Status::Ok;
    std::string_view view(m_buffer);
    if (view.substr(0, Wire::kEnvelopeOpen.size()) == Wire::kEnvelopeOpen) {
      size_t close = view.find(Wire::kEnvelopeClose);
      if (close == std::string_view::npos) {
        // Without this limit an envelope that is never closed would grow the buffer without end.
        return view.size() > Wire::kMaxEnvelope ? Status::Junk : Status::Ok;
      }
      size_t length = close + Wire::kEnvelopeClose.size();
      if (length > Wire::kMaxEnvelope) return Status::Junk;
      // view points into m_buffer, so the text is copied before the erase; the next round takes a
      // new view.
      out->push_back({std::string(view.substr(0, length)), false});
      m_buffer.erase(0, length);
      continue;
    }
    if (view.substr(0, kPost.size()) == kPost) {
      size_t headEnd = view.find("\r\n\r\n");
      if (headEnd == std::string_view::npos) {
        return view.size() > kMaxHead ? Status::Junk : Status::Ok;
      }
      // The same limit for a head that arrived complete in one read.
      if (headEnd > kMaxHead) return Status::Junk;
      std::string_view head = view.substr(0, headEnd);
      size_t lineEnd = head.find("\r\n");
      std::string_view requestLine = head.substr(0, lineEnd);
      if (requestLine != "POST /qzsrv HTTP/1.1" && requestLine != "POST /qzsrv HTTP/1.0") return Status::Junk;
      // Content-Length, once, digits only.
      long contentLength = -1;
      // With a request line alone the loop is skipped, and the missing length is refused after it.
      size_t at = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
      while (at < head.size()) {
        size_t next = head.find("\r\n", at);
        std::string_view line = head.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
        at = next == std::string_view::npos ? head.size() : next + 2;
        constexpr std::string_view kLength = "content-length:";
        if (line.size() >= kLength.size()) {
          std::string lower(line.substr(0, kLength.size()));
          for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
          if (lower == kLength) {
            std::string_view value = line.substr(kLength.size());
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            long parsed = 0;
            // -1 means none seen yet, so a second Content-Length is refused even if it is equal.
            // The upper bound limits how much content the reader waits for.
            if (contentLength != -1 || !ReadInt(value, 0, static_cast<long>(Wire::kMaxEnvelope), &parsed)) return Status::Junk;
            contentLength = parsed;
          }
        }
      }
      if (contentLength < 0) return Status::Junk;
      size_t total = headEnd + 4 + static_cast<size_t>(contentLength);
      // Nothing is erased yet, so the next read parses the head again from the start.
      if (view.size() < total) return Status::Ok;
      std::string_view content = view.substr(headEnd + 4, static_cast<size_t>(contentLength));
      // The size test guards the subtraction on the next line against content shorter than the
      // close tag, including a length of 0.
      if (content.substr(0, Wire::kEnvelopeOpen.size()) != Wire::kEnvelopeOpen || content.size() < Wire::kEnvelopeClose.size() ||
          content.substr(content.size() - Wire::kEnvelopeClose.size()) != Wire::kEnvelopeClose) {
        return Status::Junk;
      }
      out->push_back({std::string(content), true});
      m_buffer.erase(0, total);
      continue;
    }
    // A beginning such as "<b4" or "POS" may still become valid, so it waits; "GET" can no longer
    // match and is junk.
    if (IsPrefixOf(view, Wire::kEnvelopeOpen) || IsPrefixOf(view, kPost)) return Status::Ok;
    return Status::Junk;
  }
}
