// CBase64: the standard Base64 coder (RFC 4648 alphabet, "=" fill) for byte data on the wire.
#pragma once

class CBase64 {
 public:
  CBase64() = default;
  virtual ~CBase64();

  // Writes the Base64 text of length bytes and a NUL into out (at least 4 * ceil(length / 3) + 1
  // bytes); returns the text length + 1.
  static unsigned int Encode(const void* data, unsigned int length, char* out);
  // Decodes length characters in groups of four into out (at least 3 * ceil(length / 4) bytes)
  // and returns the exact number of bytes the text stands for: a group filled with "=" or cut
  // short yields only its payload bytes. Characters outside the alphabet count as 0.
  static int Decode(const char* text, unsigned int length, void* out);
  static unsigned int EncodedLength(unsigned int length);  // without the NUL
};
