// MessageParts: the bounds-checked reader of the parts of a received club message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NetMessage;

// Part i as bytes, text, whole number or real. An absent part reads as "" and 0. Numbers are
// parsed without the locale: an optional sign and decimal digits (a real may have a fraction
// and an exponent); anything else, a value beyond 32 bits or a non-finite real is refused and
// reads as 0 (the Parse forms say which). The message must outlive the reader.
class MessageParts {
 public:
  explicit MessageParts(const NetMessage& message);

  int Count() const { return m_count; }
  bool Has(int index) const { return index >= 0 && index < m_count; }
  // Every byte of the part, as for a binary part (the part's length is the byte count).
  std::string_view Raw(int index) const;
  // The part's bytes, without the terminating NUL of a text part.
  std::string_view Bytes(int index) const;
  // The part up to its first NUL.
  std::string Text(int index) const;
  std::optional<int32_t> ParseInt(int index) const;
  std::optional<double> ParseReal(int index) const;
  int Int(int index) const { return ParseInt(index).value_or(0); }
  double Real(int index) const { return ParseReal(index).value_or(0.0); }

 private:
  // The parts' buffers in order, taken once (the list is linked: reading by index would walk it).
  std::vector<std::string_view> m_parts;
  int m_count = 0;
};

// The same rules for a piece of text of our own (a table key, a seats text).
std::optional<int32_t> ParseClubInt(std::string_view text);
std::optional<double> ParseClubReal(std::string_view text);
