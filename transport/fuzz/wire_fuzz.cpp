// Fuzz target: the wire functions on received text: envelope and body cutting from a stream
// (both caches), header and body finding, message unpacking and packing again, fragment
// positions and numbers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/fuzz/fuzz_input.h"
#include "transport/fuzz/fuzz_handler.h"
#include "transport/net_message.h"
#include "transport/wire_format.h"

// Feeds arbitrary text through the receiving side of the wire format in blocks, as reads from a
// socket would hand it over. Each block goes to both stream cutters, and what they cut off is
// parsed, unpacked and read to its last byte. The two caches outlive a block, so an envelope or
// body split between blocks can still be joined.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bg::fuzz::FuzzInput input(data, size);
  // The first byte sets blocks of 1 to 3061 bytes: 0 gives 1 and 2 gives 25. The added 1 keeps the
  // loop below advancing.
  size_t readSize = 1 + input.Byte() * 12u;
  std::string_view text = input.Rest();
  std::string cache;
  std::string bodyCache;
  for (size_t at = 0; at < text.size(); at += readSize) {
    std::string_view block = text.substr(at, readSize);
    Wire::CacheFeed feed = Wire::FeedCache(cache, block);
    for (const std::string& envelope : feed.envelopes) {
      std::optional<Wire::Header> header = Wire::ParseHeader(envelope);
      if (header) {
        Wire::HeaderText(header->type, header->number, header->sessionId);
      }
      std::optional<std::string_view> body = Wire::FindBody(envelope);
      if (body) {
        // The body is a view into the envelope, so it is copied to get a NUL at its end;
        // UnPackageNetMessage receives no length.
        std::string bodyText(*body);
        NetMessage message;
        if (UnPackageNetMessage(&message, bodyText.c_str())) {
          bg::fuzz::ReadParts(message);
          std::string again = Wire::BodyText(message);
          std::vector<char> buffer(again.size() + 64);
          PackageNetMessage(buffer.data(), static_cast<unsigned int>(buffer.size()), &message);
          int k = 0;
          int n = 0;
          Wire::ParseFragmentPosition(Wire::PartText(message, 1), &k, &n);
        }
      }
    }
    for (const std::string& body : Wire::FeedBodyCache(bodyCache, block)) {
      NetMessage message;
      if (UnPackageNetMessage(&message, body.c_str())) {
        bg::fuzz::ReadParts(message);
      }
    }
  }
  Wire::ReadNumber(text);
  return 0;
}
