// Wire format of the club protocol: bodies, headers, envelopes, HTTP forms, and the receive cache.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NetMessage;

// Writes the message's body text "<g44>type<p>part</p>...</g44>" and a NUL into the buffer and
// returns its length; 0 (nothing written) when text and NUL do not fit into size bytes. A part
// is written up to its first NUL, and without any "<": peers decode no escapes, so a part can
// never forge a protocol tag.
unsigned int PackageNetMessage(char* buffer, unsigned int size, const NetMessage* message);

// Reads a body text into an empty message (priority 2, every part a text part with its NUL).
// False, and the message unchanged, for a text shorter than 11 characters or not starting "<g44>".
bool UnPackageNetMessage(NetMessage* message, const char* text);

// Pure helpers of the framing, used by the clients and by their tests.
namespace Wire {

// The tags of an envelope, its header, its body and each part of the body.
inline constexpr std::string_view kEnvelopeOpen = "<b44>";
inline constexpr std::string_view kEnvelopeClose = "</b44>";
inline constexpr std::string_view kHeaderOpen = "<h44>";
inline constexpr std::string_view kHeaderClose = "</h44>";
inline constexpr std::string_view kBodyOpen = "<g44>";
inline constexpr std::string_view kBodyClose = "</g44>";
inline constexpr std::string_view kPartOpen = "<p>";
inline constexpr std::string_view kPartClose = "</p>";

inline constexpr size_t kMaxWrite = 2500;     // characters of one socket write
inline constexpr size_t kMaxRead = 2500;      // bytes of one receive
inline constexpr size_t kCacheSize = 5000;    // characters of the receive cache
inline constexpr size_t kMaxEnvelope = 2499;  // characters of one received envelope
inline constexpr size_t kMaxHeader = 256;     // characters of one received header
inline constexpr size_t kMaxHeaderPart = 49;  // characters of one received header part

// The leading decimal digits of a text as an unsigned 32-bit number (none gives 0).
unsigned int ReadNumber(std::string_view text);

// Text of the body: what PackageNetMessage writes, as a string ("" when the message is null).
std::string BodyText(const NetMessage& message);

// "<h44>type<p>number</p><p>session</p></h44>".
std::string HeaderText(int headerType, unsigned int number, std::string_view sessionId);

// The HTTP POST request head for an envelope of contentLength bytes.
std::string PostHead(size_t contentLength, std::string_view host, int port);
// The tunnel request "CONNECT host:port HTTP/1.1\r\n\r\n".
std::string ConnectRequest(std::string_view host, int port);

// One received header, as the client reads it.
struct Header {
  int type = 0;
  unsigned int number = 0;
  std::string sessionId;
  size_t length = 0;  // characters of the header text, tags included
};

// The header of an envelope: the last "<h44>" before the first "</h44>" that follows the first
// "<h44>". Empty parts are skipped: the first non-empty is the number, the second the session id.
// No header (or one longer than kMaxHeader, or a part longer than kMaxHeaderPart): nullopt.
std::optional<Header> ParseHeader(std::string_view envelope);

// The body of an envelope: from the last "<g44>" before the first "</g44>" through that
// "</g44>"; nullopt when there is no complete body.
std::optional<std::string_view> FindBody(std::string_view envelope);

// What one receive did to the cache.
struct CacheFeed {
  std::vector<std::string> envelopes;  // complete envelopes, in stream order
  bool broken = false;                 // no envelope start in the stream: the session is lost
};

// The envelope layer of the receiver, a pure function over the cache text: appends text to the
// cache (emptied first when the two together exceed capacity), then cuts every complete envelope
// "<b44>...</b44>" (the last "<b44>" before the first "</b44>"; text before it is dropped).
// What remains is an incomplete envelope that waits for the next receive. A cache that holds no
// "<b44>" is broken, unless its end is the start of a tag split by the read ("<b4"): that part
// is kept for the next read. Envelopes longer than kMaxEnvelope are dropped.
CacheFeed FeedCache(std::string& cache, std::string_view text, size_t capacity = kCacheSize);

// The body layer of the older clients: appends text to the cache (emptied first on overflow)
// and cuts every complete body "<g44>...</g44>"; there is no failure path.
std::vector<std::string> FeedBodyCache(std::string& cache, std::string_view text, size_t capacity = kCacheSize);

// Reads a fragment position "k/n"; true only for 1 <= k <= n <= kMaxFragments.
inline constexpr int kMaxFragments = 4096;
bool ParseFragmentPosition(std::string_view text, int* k, int* n);

// The text of a part (up to its first NUL) of a message; "" when the part does not exist.
std::string PartText(const NetMessage& message, int index);

}  // namespace Wire
