// Wire format of the club protocol: bodies, headers, envelopes, HTTP forms, and the receive cache.
#include "transport/wire_format.h"

#include <cstdio>
#include <cstring>

#include "transport/net_message.h"

namespace Wire {

// Reads leading digits and stops at the first other character, so "12<p>" gives 12. Text without a
// leading digit gives 0, and a value too large for unsigned int wraps around.
unsigned int ReadNumber(std::string_view text) {
  unsigned int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      break;
    }
    value = value * 10u + static_cast<unsigned int>(c - '0');
  }
  return value;
}

// The bytes of a part up to its first NUL.
static std::string_view PartView(const ListObjects::ListNode* node) {
  const void* nul = std::memchr(node->data, 0, static_cast<size_t>(node->length));
  size_t length = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - node->data)
                                 : static_cast<size_t>(node->length);
  return std::string_view(node->data, length);
}

std::string BodyText(const NetMessage& message) {
  std::string text(kBodyOpen);
  text += std::to_string(message.GetType());
  for (const ListObjects::ListNode* node = message.GetConstDataList().GetHead(); node != nullptr;
       node = node->next) {
    text += kPartOpen;
    for (char c : PartView(node)) {
      // Dropping "<" keeps a part's text from forming a tag: "a<b" is sent as "ab".
      if (c != '<') {
        text += c;
      }
    }
    text += kPartClose;
  }
  text += kBodyClose;
  return text;
}

std::string HeaderText(int headerType, unsigned int number, std::string_view sessionId) {
  std::string text(kHeaderOpen);
  text += std::to_string(headerType);
  text += kPartOpen;
  text += std::to_string(static_cast<int>(number));  // written as "%d" writes it
  text += kPartClose;
  text += kPartOpen;
  text += sessionId;
  text += kPartClose;
  text += kHeaderClose;
  return text;
}

// The host is a view that need not end in a NUL, hence the explicit length. Cutting it to 256
// characters keeps the whole head within the buffer.
std::string PostHead(size_t contentLength, std::string_view host, int port) {
  char head[600];
  std::snprintf(head, sizeof head,
                "POST /qzsrv HTTP/1.1\r\nContent-Length: %d\r\nHost: %.*s:%d\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\n\r\n",
                static_cast<int>(contentLength), static_cast<int>(host.size() > 256 ? 256 : host.size()),
                host.data(), port);
  return head;
}

std::string ConnectRequest(std::string_view host, int port) {
  char request[300];
  // The worst case is 8 + 256 + 1 + 11 + 13 = 289 characters, which fits with its NUL.
  std::snprintf(request, sizeof request, "CONNECT %.*s:%d HTTP/1.1\r\n\r\n",
                static_cast<int>(host.size() > 256 ? 256 : host.size()), host.data(), port);
  return request;
}

// Reads the type in front of the first part, then the number and the session id from the first two
// parts that are not empty. "<h44>1<p>0</p><p></p></h44>" gives type 1, number 0 and an empty id.
// Missing parts keep their defaults.
std::optional<Header> ParseHeader(std::string_view envelope) {
  size_t first = envelope.find(kHeaderOpen);
  if (first == std::string_view::npos) {
    return std::nullopt;
  }
  size_t close = envelope.find(kHeaderClose, first);
  if (close == std::string_view::npos) {
    return std::nullopt;
  }
  // Takes the last opening tag before the closing one, so an unfinished header in front is
  // skipped.
  size_t open = envelope.rfind(kHeaderOpen, close);
  std::string_view header = envelope.substr(open, close + kHeaderClose.size() - open);
  if (header.size() > kMaxHeader) {
    return std::nullopt;
  }
  Header result;
  result.length = header.size();
  std::string_view inner = header.substr(kHeaderOpen.size(), header.size() - kHeaderOpen.size() - kHeaderClose.size());
  size_t partStart = inner.find(kPartOpen);
  result.type = static_cast<int>(ReadNumber(inner.substr(0, partStart)));
  int found = 0;
  size_t pos = partStart;
  while (pos != std::string_view::npos && found < 2) {
    size_t textStart = pos + kPartOpen.size();
    size_t end = inner.find(kPartClose, textStart);
    if (end == std::string_view::npos) {
      break;
    }
    std::string_view part = inner.substr(textStart, end - textStart);
    // An empty part is passed over without being counted, so the next filled one takes its place.
    if (!part.empty()) {
      if (part.size() > kMaxHeaderPart) {
        // An oversized part rejects the whole header; it is not shortened.
        return std::nullopt;
      }
      if (found == 0) {
        result.number = ReadNumber(part);
      } else {
        result.sessionId = std::string(part);
      }
      ++found;
    }
    pos = inner.find(kPartOpen, end + kPartClose.size());
  }
  return result;
}

// Pairs the first closing tag with the nearest opening tag before it, so "<g44>1<g44>7</g44>"
// gives "<g44>7</g44>". The result points into the envelope and must not outlive it.
std::optional<std::string_view> FindBody(std::string_view envelope) {
  size_t close = envelope.find(kBodyClose);
  if (close == std::string_view::npos) {
    return std::nullopt;
  }
  size_t open = envelope.rfind(kBodyOpen, close);
  if (open == std::string_view::npos) {
    return std::nullopt;
  }
  return envelope.substr(open, close + kBodyClose.size() - open);
}

// True when text ends with a non-empty proper prefix of tag.
static bool EndsWithTagStart(std::string_view text, std::string_view tag) {
  for (size_t n = tag.size() - 1; n > 0; --n) {
    if (text.size() >= n && text.substr(text.size() - n) == tag.substr(0, n)) {
      return true;
    }
  }
  return false;
}

// Keeps the cache within its capacity by dropping old bytes as a whole. With a capacity of 10, 8
// cached bytes and 5 new ones leave just the 5; a text of 14 leaves its last 10.
static void Append(std::string& cache, std::string_view text, size_t capacity) {
  if (cache.size() + text.size() > capacity) {
    cache.clear();
  }
  if (text.size() > capacity) {
    text = text.substr(text.size() - capacity);
  }
  cache.append(text);
}

// Adds the bytes just read and takes out each complete envelope; an unfinished one stays in the
// cache for the next call. Call it with the same cache for each read of a connection.
CacheFeed FeedCache(std::string& cache, std::string_view text, size_t capacity) {
  CacheFeed feed;
  Append(cache, text, capacity);
  if (cache.find(kEnvelopeOpen) == std::string::npos) {
    if (EndsWithTagStart(cache, kEnvelopeOpen)) {
      // A read that ended inside the tag: keep the tag's start for the next read.
      for (size_t n = kEnvelopeOpen.size() - 1; n > 0; --n) {
        if (cache.size() >= n && std::string_view(cache).substr(cache.size() - n) == kEnvelopeOpen.substr(0, n)) {
          cache.erase(0, cache.size() - n);
          break;
        }
      }
      return feed;
    }
    // Neither an opening tag nor the start of one is present. The caller is told, and the cache is
    // left as it is.
    feed.broken = true;
    return feed;
  }
  for (;;) {
    size_t first = cache.find(kEnvelopeOpen);
    if (first == std::string::npos) {
      break;
    }
    size_t close = cache.find(kEnvelopeClose, first);
    if (close == std::string::npos) {
      break;
    }
    size_t open = cache.rfind(kEnvelopeOpen, close);
    size_t end = close + kEnvelopeClose.size();
    // An envelope over the limit is removed from the cache but not handed on, and broken stays
    // unset.
    if (end - open <= kMaxEnvelope) {
      feed.envelopes.emplace_back(cache, open, end - open);
    }
    cache.erase(0, end);
  }
  return feed;
}

// The counterpart of FeedCache for bodies without envelopes. It does not report broken input:
// bytes without a tag wait in the cache until a later body or the capacity limit removes them.
std::vector<std::string> FeedBodyCache(std::string& cache, std::string_view text, size_t capacity) {
  std::vector<std::string> bodies;
  Append(cache, text, capacity);
  for (;;) {
    size_t first = cache.find(kBodyOpen);
    if (first == std::string::npos) {
      break;
    }
    size_t close = cache.find(kBodyClose, first);
    if (close == std::string::npos) {
      break;
    }
    size_t open = cache.rfind(kBodyOpen, close);
    size_t end = close + kBodyClose.size();
    if (end - open <= kMaxEnvelope) {
      bodies.emplace_back(cache, open, end - open);
    }
    cache.erase(0, end);
  }
  return bodies;
}

// Accepts "2/5" as k = 2 and n = 5, and rejects "0/5", "6/5", "/5" and "2/". The outputs are
// written only on success.
bool ParseFragmentPosition(std::string_view text, int* k, int* n) {
  size_t slash = text.find('/');
  // At most six digits on each side keep ReadNumber from overflowing.
  if (slash == std::string_view::npos || slash == 0 || slash + 1 >= text.size() || slash > 6 ||
      text.size() - slash - 1 > 6) {
    return false;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (i != slash && (text[i] < '0' || text[i] > '9')) {
      return false;
    }
  }
  unsigned int first = ReadNumber(text.substr(0, slash));
  unsigned int count = ReadNumber(text.substr(slash + 1));
  if (first < 1 || count < 1 || first > count || count > static_cast<unsigned int>(kMaxFragments)) {
    return false;
  }
  *k = static_cast<int>(first);
  *n = static_cast<int>(count);
  return true;
}

// An index without a part gives an empty string, just as an empty part does.
std::string PartText(const NetMessage& message, int index) {
  const ListObjects::ListNode* node = message.GetConstDataList().GetNodeAt(index);
  if (node == nullptr || index < 0) {
    return std::string();
  }
  return std::string(PartView(node));
}

}  // namespace Wire

// The size must leave room for the NUL, which the returned length does not count. On 0 the buffer
// has not been touched.
unsigned int PackageNetMessage(char* buffer, unsigned int size, const NetMessage* message) {
  if (buffer == nullptr || message == nullptr) {
    return 0;
  }
  std::string text = Wire::BodyText(*message);
  if (text.size() + 1 > size) {
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<unsigned int>(text.size());
}

// Parts are added to the message's list, which is not cleared here, so pass a message without
// parts to get just those of the text.
bool UnPackageNetMessage(NetMessage* message, const char* text) {
  if (message == nullptr || text == nullptr) {
    return false;
  }
  std::string_view body(text);
  // Eleven is the length of "<g44>" and "</g44>" together.
  if (body.size() < 11 || body.substr(0, 5) != Wire::kBodyOpen) {
    return false;
  }
  size_t typeEnd = body.find('<', 5);
  message->SetType(static_cast<int>(Wire::ReadNumber(body.substr(5, typeEnd == std::string_view::npos ? std::string_view::npos : typeEnd - 5))));
  message->SetPriority(2);
  size_t pos = typeEnd;
  while (pos != std::string_view::npos) {
    size_t open = body.find(Wire::kPartOpen, pos);
    if (open == std::string_view::npos) {
      break;
    }
    size_t start = open + Wire::kPartOpen.size();
    size_t close = body.find(Wire::kPartClose, start);
    if (close == std::string_view::npos) {
      break;  // a part without its closing tag is not read
    }
    // The copy supplies the NUL that c_str() needs; inside the body the part is followed by its
    // closing tag.
    std::string part(body.substr(start, close - start));
    message->GetDataList().AddText(part.c_str());
    pos = close + Wire::kPartClose.size();
  }
  return true;
}
