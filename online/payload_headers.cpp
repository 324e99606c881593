// The headers of NETMSG_BINARY payloads.
#include "online/payload_headers.h"

#include "online/club_codes.h"
#include "online/club_layouts.h"

#include <cstring>

// Builds and checks binary payloads on top of two little-endian helpers that work byte by byte, so
// the host's byte order does not matter. The builders put a zeroed header in front of the data,
// and ReadPayloadHeader tests the same layout before it reports a length. It returns numbers only;
// the caller finds the data behind the header of that kind.
uint32_t ReadLittleEndian32(const char* bytes) {
  // Unsigned bytes keep values from 0x80 up from being sign-extended over the higher bits. The
  // bytes 01 02 00 00 read as 513.
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

void WriteLittleEndian32(char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

std::string BuildAvatarPayload(int width, int height, const uint8_t* pixels, int pixelBytes) {
  // The zero fill supplies the fields not written below. pixelBytes must be width x height x 3, or
  // ReadPayloadHeader refuses the result.
  std::string payload(kAvatarHeaderSize + static_cast<size_t>(pixelBytes), '\0');
  WriteLittleEndian32(&payload[4], BINARY_AVATAR_IMAGE);
  WriteLittleEndian32(&payload[8], static_cast<uint32_t>(width));
  WriteLittleEndian32(&payload[16], static_cast<uint32_t>(height));
  WriteLittleEndian32(&payload[24], static_cast<uint32_t>(pixelBytes));
  if (pixelBytes > 0) {
    std::memcpy(&payload[kAvatarHeaderSize], pixels, static_cast<size_t>(pixelBytes));
  }
  return payload;
}

std::string BuildVoicePayload(const uint8_t* data, int length) {
  std::string payload(kVoiceHeaderSize + static_cast<size_t>(length), '\0');
  WriteLittleEndian32(&payload[4], BINARY_VOICE);
  WriteLittleEndian32(&payload[8], static_cast<uint32_t>(length));
  // With no data the pointer is not touched, so it may be null.
  if (length > 0) {
    std::memcpy(&payload[kVoiceHeaderSize], data, static_cast<size_t>(length));
  }
  return payload;
}

std::optional<PayloadHeader> ReadPayloadHeader(std::string_view payload) {
  // The kind occupies bytes 4 to 7, so it can't be read from less.
  if (payload.size() < 8) {
    return std::nullopt;
  }
  PayloadHeader header;
  header.kind = static_cast<int>(ReadLittleEndian32(payload.data() + 4));
  size_t headerSize = 0;
  if (header.kind == BINARY_AVATAR_IMAGE) {
    headerSize = kAvatarHeaderSize;
    if (payload.size() < headerSize) {
      return std::nullopt;
    }
    const uint32_t width = ReadLittleEndian32(payload.data() + 8);
    const uint32_t height = ReadLittleEndian32(payload.data() + 16);
    const uint32_t count = ReadLittleEndian32(payload.data() + 24);
    // A 68 x 50 picture must announce exactly 10200 bytes. The 1024 limit keeps the count at
    // 3145728 or less, which fits the int length.
    if (width == 0 || height == 0 || width > 1024 || height > 1024 || uint64_t{width} * height * 3 != count) {
      return std::nullopt;
    }
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.length = static_cast<int>(count);
  } else if (header.kind == BINARY_VOICE) {
    headerSize = kVoiceHeaderSize;
    if (payload.size() < headerSize) {
      return std::nullopt;
    }
    const uint32_t length = ReadLittleEndian32(payload.data() + 8);
    // A larger value would turn negative in the int field; a length of 0 passes.
    if (length > 0x7FFFFFFF) {
      return std::nullopt;
    }
    header.length = static_cast<int>(length);
  } else {
    return std::nullopt;
  }
  // Both branches have checked the header size, so the subtraction cannot wrap. Bytes beyond the
  // announced length are accepted.
  if (payload.size() - headerSize < static_cast<size_t>(header.length)) {
    return std::nullopt;
  }
  return header;
}
