// CBase64: the standard Base64 coder.
#include "transport/base64.h"

// Converts between raw bytes and Base64 text, three bytes to four characters at a time. Encode
// packs a group into a 24-bit integer and looks up its six-bit slices in this table; Decode
// rebuilds that integer through SextetOf and cuts it back into bytes. Neither keeps state between
// calls or checks a buffer size, so the caller sizes out beforehand.
static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

static unsigned int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') {
    return static_cast<unsigned int>(c - 'A');
  }
  if (c >= 'a' && c <= 'z') {
    return static_cast<unsigned int>(c - 'a' + 26);
  }
  if (c >= '0' && c <= '9') {
    return static_cast<unsigned int>(c - '0' + 52);
  }
  if (c == '+') {
    return 62;
  }
  if (c == '/') {
    return 63;
  }
  return 0;
}

CBase64::~CBase64() = default;

// Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
unsigned int CBase64::EncodedLength(unsigned int length) {
  return (length + 2) / 3 * 4;
}

unsigned int CBase64::Encode(const void* data, unsigned int length, char* out) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  unsigned int o = 0;
  for (unsigned int i = 0; i < length; i += 3) {
    unsigned int remaining = length - i;
    // A short group stays left-aligned with zero low bits: "M" is 0x4D0000, whose first sextets 19
    // and 16 give "TQ".
    unsigned int v = static_cast<unsigned int>(bytes[i]) << 16;
    if (remaining > 1) {
      v |= static_cast<unsigned int>(bytes[i + 1]) << 8;
    }
    if (remaining > 2) {
      v |= bytes[i + 2];
    }
    out[o++] = kAlphabet[(v >> 18) & 63];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = remaining > 1 ? kAlphabet[(v >> 6) & 63] : '=';
    out[o++] = remaining > 2 ? kAlphabet[v & 63] : '=';
  }
  out[o] = '\0';
  return o + 1;
}

int CBase64::Decode(const char* text, unsigned int length, void* out) {
  auto* bytes = static_cast<unsigned char*>(out);
  // Meaningful characters: the text without its trailing fill (at most two "=").
  unsigned int meaningful = length;
  for (int fill = 0; fill < 2 && meaningful > 0 && text[meaningful - 1] == '='; ++fill) {
    --meaningful;
  }
  unsigned int written = 0;
  for (unsigned int i = 0; i < length; i += 4) {
    unsigned int v = 0;
    for (unsigned int j = 0; j < 4; ++j) {
      v <<= 6;
      // Positions past the end still shift in zeros, which keeps the payload at the top of v.
      if (i + j < length) {
        v |= SextetOf(text[i + j]);
      }
    }
    // The comparison keeps the unsigned subtraction from wrapping once i is past the last
    // meaningful character.
    unsigned int chars = meaningful > i ? meaningful - i : 0;
    if (chars > 4) {
      chars = 4;
    }
    unsigned int count = chars * 6 / 8;  // 4 characters: 3 bytes, 3: 2, 2: 1, 1 or 0: none
    unsigned char group[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v)};
    for (unsigned int k = 0; k < count; ++k) {
      bytes[written++] = group[k];
    }
  }
  return static_cast<int>(written);
}
