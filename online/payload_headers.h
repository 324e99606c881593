// The headers of NETMSG_BINARY payloads: avatar pictures and voice messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Both headers are little-endian 32-bit fields; every field not named here is 0.
// AvatarImageHeader (40 bytes): 4 kind 1, 8 width, 16 height, 24 pixel bytes (w x h x 3).
// VoiceMessageHeader (16 bytes): 4 kind 2, 8 data length.
struct PayloadHeader {
  int kind = 0;
  int width = 0;   // avatar pictures only
  int height = 0;  // avatar pictures only
  int length = 0;  // bytes after the header
};

// A complete payload: the header of its kind and the bytes behind it.
std::string BuildAvatarPayload(int width, int height, const uint8_t* pixels, int pixelBytes);
std::string BuildVoicePayload(const uint8_t* data, int length);

// Reads and checks a received payload: the kind is known, the header fits, its lengths are not
// negative, an avatar's pixel count is width x height x 3, and the bytes it announces are
// there. Nothing when any of that fails.
std::optional<PayloadHeader> ReadPayloadHeader(std::string_view payload);

uint32_t ReadLittleEndian32(const char* bytes);
void WriteLittleEndian32(char* bytes, uint32_t value);
