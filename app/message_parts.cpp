// MessageParts: bounds-checked, locale-free reading of received parts.
#include "app/message_parts.h"

#include "transport/net_message.h"

#include <charconv>
#include <cmath>
#include <cstring>

// Walks the message's linked list once and keeps a view of each part, so later reads go by index.
// Raw turns an absent index into an empty view; Bytes, Text and the Parse methods build on it,
// each narrowing the result further. The two free functions do the number parsing and accept a
// text only when it is consumed to its end. The views point into the message's own buffers.
MessageParts::MessageParts(const NetMessage& message)
    : m_count(message.GetConstDataList().GetCount()) {
  m_parts.reserve(static_cast<size_t>(m_count));
  for (const ListObjects::ListNode* node = message.GetConstDataList().GetHead(); node != nullptr; node = node->next) {
    m_parts.emplace_back(node->data != nullptr && node->length > 0 ? std::string_view(node->data, static_cast<size_t>(node->length))
                                                                   : std::string_view());
  }
  // Has tests against m_count, so it must equal the number of views stored, whatever count the
  // list reported.
  m_count = static_cast<int>(m_parts.size());
}

std::string_view MessageParts::Raw(int index) const {
  if (!Has(index)) {
    return {};
  }
  return m_parts[static_cast<size_t>(index)];
}

std::string_view MessageParts::Bytes(int index) const {
  std::string_view bytes = Raw(index);
  // Drops one NUL at most: "ab\0\0" keeps its first.
  if (!bytes.empty() && bytes.back() == '\0') {
    bytes.remove_suffix(1);
  }
  return bytes;
}

std::string MessageParts::Text(int index) const {
  std::string_view bytes = Bytes(index);
  // Without a NUL, find gives npos and substr takes the whole part.
  return std::string(bytes.substr(0, bytes.find('\0')));
}

std::optional<int32_t> MessageParts::ParseInt(int index) const {
  if (!Has(index)) {
    return std::nullopt;
  }
  return ParseClubInt(Text(index));
}

std::optional<double> MessageParts::ParseReal(int index) const {
  if (!Has(index)) {
    return std::nullopt;
  }
  return ParseClubReal(Text(index));
}

std::optional<int32_t> ParseClubInt(std::string_view text) {
  // from_chars accepts a minus but no plus, so "+12" is parsed as "12".
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '+') {
    return std::nullopt;
  }
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  // The end check refuses "12a", where from_chars stops after 12 without an error.
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> ParseClubReal(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '+') {
    return std::nullopt;
  }
  // from_chars would take "inf" and "nan"; the club writes digits only.
  for (char c : text) {
    // strchr also matches its own terminator, so a NUL passes here; from_chars then stops at it
    // and the text is refused below.
    if (!(std::strchr("0123456789.-eE+", c) != nullptr)) {
      return std::nullopt;
    }
  }
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}
